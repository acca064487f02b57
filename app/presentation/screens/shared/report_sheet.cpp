/*
 * Builds the report form and sends its content as one AbuseReport through the session. Sending
 * checks the input, lets the caller's collector gather evidence if there is one, then fills in the
 * report and waits for the backend. Success closes the sheet, while a failed check, an abandoned
 * collection or a refusal leaves it open with its input. The chosen reason's key follows the combo
 * box and is copied at the start of a send, so the check, the collector and the report use the
 * same one.
 */
#include "presentation/screens/shared/report_sheet.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "l10n/interface_language.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shared.h"
#include "l10n/texts_shop.h"
#include "presentation/controllers/session/session.h"
#include "presentation/widgets/common/app_button.h"
#include "presentation/widgets/common/kv_text_field.h"

#include "kit/guard.h"
#include "kit/overlay.h"
#include "kit/spawn.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

using namespace Qt::StringLiterals;

// Arabic unless the interface is French.
QString text(const Text &entry)
{
    return entry.pick(!InterfaceLanguage::isFrench());
}

} // namespace

ReportSheet::ReportSheet(Session *session, QList<ReportReason> reasons, QString context,
                         std::optional<QString> targetUserId, Options options, QWidget *parent)
    : QWidget(parent), m_session(session), m_reasonList(std::move(reasons)), m_context(std::move(context)),
      m_targetUserId(std::move(targetUserId)), m_options(std::move(options))
{
    setObjectName(u"reportSheet"_s);
    setAttribute(Qt::WA_StyledBackground);
    AppStyle::setBox(this, BoxFill::white, 20, BoxBorder::none, BoxCorners::top);
    // Needed because the combo box selects its first item while it is being filled, before the
    // handler below is connected. An empty list leaves the key empty.
    if (!m_reasonList.isEmpty())
        m_reasonKey = m_reasonList.first().key;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(0);
    auto *title = new QLabel(text(Texts::report), this);
    title->setTextFormat(Qt::PlainText);
    title->setObjectName(u"reportTitle"_s);
    AppStyle::setText(title, TextSize::heading, TextWeight::bold, TextTone::ink);
    layout->addWidget(title);
    layout->addSpacing(14);
    auto *label = new QLabel(text(Texts::reportReasonLabel), this);
    label->setTextFormat(Qt::PlainText);
    AppStyle::setText(label, TextSize::body, TextWeight::medium, TextTone::ink);
    layout->addWidget(label);
    layout->addSpacing(6);

    m_reasons = new QComboBox(this);
    m_reasons->setObjectName(u"reportReason"_s);
    // The width hint is based on ten characters instead of the longest label, so a long reason
    // cannot widen the sheet; the Expanding policy then lets the box fill the row.
    m_reasons->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_reasons->setMinimumContentsLength(10);
    m_reasons->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Items go in list order, so an index in the box is also the index in m_reasonList, which the
    // handler relies on.
    for (const ReportReason &reason : std::as_const(m_reasonList))
        m_reasons->addItem(reason.label, reason.key);
    connect(m_reasons, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The signal carries -1 when no item is current; the last key is then kept.
        if (index >= 0 && index < m_reasonList.size())
            m_reasonKey = m_reasonList.at(index).key;
    });
    layout->addWidget(m_reasons);
    layout->addSpacing(14);

    KvTextField::Options field;
    field.keyboardType = KvKeyboardType::multiline;
    field.maxLines = 3;
    field.maxLength = maxDetails;
    m_details = new KvTextField(text(Texts::reportDetailsOptional), field, this);
    m_details->setObjectName(u"reportDetails"_s);
    layout->addWidget(m_details);
    layout->addSpacing(18);

    m_send = new AppButton(
        text(Texts::sendReport), [this] { kit::spawn(send(), "report"); }, this);
    m_send->setObjectName(u"reportSend"_s);
    layout->addWidget(m_send);
}

// Not a coroutine itself: the sheet is built at once, holding a tracked pointer to the session,
// and showSheet does the waiting.
QCoro::Task<> ReportSheet::show(Session &session, QList<ReportReason> reasons, QString context,
                                std::optional<QString> targetUserId, Options options)
{
    return showSheet(new ReportSheet(&session, std::move(reasons), std::move(context),
                                     std::move(targetUserId), std::move(options)));
}

QCoro::Task<> ReportSheet::showSheet(ReportSheet *sheet)
{
    co_await kit::Overlay::instance().bottomSheet(sheet);
}

// With both texts the summary takes the first line and the details follow; with one of them there
// is no stray line feed, and with neither the result is empty.
QString ReportSheet::detailsText(const QString &summary, const QString &details)
{
    QStringList parts;
    if (!summary.isEmpty())
        parts.append(summary);
    if (!details.isEmpty())
        parts.append(details);
    return parts.join(u'\n');
}

QCoro::Task<> ReportSheet::send()
{
    if (m_sending)
        co_return;
    const kit::Guard self(this);
    const QString details = m_details->text().trimmed();
    const QString reason = m_reasonKey;
    // This is the one key that makes the text compulsory. The text is trimmed beforehand, so
    // spaces alone count as empty; a length of 1000 passes and 1001 is refused.
    if (reason == "other"_L1) {
        if (details.isEmpty()) {
            AppSnackbar::error(text(Texts::reportReasonRequired));
            co_return;
        }
        if (details.size() > maxDetails) {
            AppSnackbar::error(text(Texts::reportReasonTooLong));
            co_return;
        }
    }
    ReportEvidence extras;
    if (m_options.collectExtras) {
        // The copy lives in this coroutine. A lambda coroutine reads its captures from its
        // function object, and m_options would take that object with it if the sheet were
        // destroyed during the wait.
        const CollectExtras collect = m_options.collectExtras;
        const std::optional<ReportEvidence> collected = co_await collect(reason);
        // The guard comes first. No evidence means the user gave up, so nothing is sent and the
        // sheet stays as it is.
        if (!self || !collected)
            co_return;
        extras = *collected;
    }
    const QString summary = extras.summary;

    AbuseReport report;
    report.context = m_context;
    report.reason = reason;
    report.details = detailsText(summary, details);
    report.contextSnapshot = extras.snapshot();
    report.orderId = m_options.orderId;
    report.paymentId = m_options.paymentId;
    report.targetUserId = m_targetUserId;

    // From here to the answer the button is off and isSending is true. The failure path at the end
    // undoes both; the success path closes the sheet instead.
    m_sending = true;
    m_send->setEnabled(false);
    const QPointer<Session> session = m_session;
    // Only the outcome is noted inside the try block, so one check of the guard below serves both
    // results. If the sheet is gone, neither message appears.
    bool sent = false;
    try {
        co_await Session::of(session).report(report);
        sent = true;
    } catch (const std::exception &) {
        // The refusal itself is not shown.
    }
    if (!self)
        co_return;
    if (sent) {
        kit::Overlay::close(this);
        AppSnackbar::success(text(Texts::reportSent));
        co_return;
    }
    // The reason and the text are left untouched, so the user can press send again.
    m_sending = false;
    m_send->setEnabled(true);
    AppSnackbar::error(text(Texts::error));
}
