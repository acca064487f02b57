/*
 * Takes an invitation code from the text field or the scanner and, if the backend knows it and the
 * customer is not yet in that shop, opens the shop's preview. Both ways end in _openPreview(),
 * which differs for them only in the isQr flag it passes on. Progress and errors are written to
 * the shared CustomerController, not to the widgets; the screen subscribes to the two values and
 * redraws the button and message from them in refresh(). Coroutines outlive the click that starts
 * them, so what they use after a wait is tested again.
 */
#include "presentation/screens/customer/join_shop_screen.h"

#include "core/navigation/route_names.h"
#include "core/services/code_scanner.h"
#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "core/utils/input_sanitizer.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_customer.h"
#include "presentation/controllers/customer/customer_controller.h"
#include "presentation/controllers/session/session.h"
#include "presentation/errors/friendly_error.h"
#include "presentation/screens/customer/icon_text_button.h"
#include "presentation/widgets/common/app_button.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/widgets/common/help_mark.h"
#include "presentation/widgets/common/kv_text_field.h"
#include "presentation/widgets/common/material_icon.h"
#include "routes/route_arguments.h"

#include "kit/guard.h"
#include "kit/router.h"
#include "kit/spawn.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr char16_t kStoreIcon = 0xE8D1;
constexpr char16_t kQrIcon = 0xF206;
// One cap for both ways in: the field's maxLength when typing and the cut made in _scan().
constexpr int kMaxCode = 1000;

// Returns a frame without a parent; the layout it is added to gives it one. The "OR" row needs
// two, since a widget can sit in one place only.
QFrame *dividerLine()
{
    auto *line = new QFrame;
    line->setFixedHeight(1);
    line->setProperty("variant", QStringLiteral("divider"));
    return line;
}

} // namespace

// Texts are left empty here and filled by retranslate() at the end, so first display and language
// change share one path. That call reaches m_join and m_message through refresh(), so it has to
// come after every widget is built.
JoinShopScreen::JoinShopScreen(Session &session, QWidget *parent)
    : QWidget(parent), m_controller(session.customer())
{
    setObjectName(QStringLiteral("JoinShopScreen"));
    m_header = new BackHeader(QString(), {new HelpMark(QStringLiteral("customer_join_shop"), 20)}, this);

    auto *content = new QWidget;
    auto *form = new QVBoxLayout(content);
    form->setContentsMargins(24, 24, 24, 24);
    form->setSpacing(16);

    auto *store = new QLabel;
    store->setTextFormat(Qt::PlainText);
    store->setPixmap(MaterialIcon::pixmap(kStoreIcon, 80, AppTheme::accentStrong()));
    store->setAlignment(Qt::AlignCenter);
    form->addWidget(store);

    m_scan = new IconTextButton(QStringLiteral("joinScanButton"), kQrIcon, AppTheme::ink());
    m_scan->setProperty("variant", QStringLiteral("outlined"));
    m_scan->setMinimumHeight(AppTheme::buttonHeight);
    connect(m_scan, &QPushButton::clicked, this, [this] { kit::spawn(_scan(), "join scan"); });
    form->addWidget(m_scan);

    auto *orRow = new QHBoxLayout;
    orRow->setSpacing(12);
    orRow->addWidget(dividerLine(), 1);
    auto *orText = new QLabel(QStringLiteral("OR"));
    orText->setTextFormat(Qt::PlainText);
    AppStyle::setText(orText, TextSize::note, TextTone::inkFaint);
    orRow->addWidget(orText);
    orRow->addWidget(dividerLine(), 1);
    form->addLayout(orRow);

    KvTextField::Options options;
    options.keyboardType = KvKeyboardType::text;
    options.textDirection = Qt::LeftToRight;
    options.maxLength = kMaxCode;
    m_code = new KvTextField(QString(), options);
    m_code->setObjectName(QStringLiteral("joinCodeField"));
    form->addWidget(m_code);

    // The field is read at the moment of the click, and false marks the code as typed.
    m_join =
        new AppButton(QString(), [this] { kit::spawn(_openPreview(m_code->text(), false), "join preview"); });
    m_join->setObjectName(QStringLiteral("joinButton"));
    form->addWidget(m_join);

    m_message = new QLabel;
    m_message->setTextFormat(Qt::PlainText);
    m_message->setObjectName(QStringLiteral("joinMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    AppStyle::setText(m_message, TextSize::body, TextTone::error);
    form->addWidget(m_message);
    form->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(scroll, 1);

    // Either value may change first, so both lead to the same refresh(), which reads the two
    // together.
    m_controller->isLoading.subscribe(this, [this] { refresh(); });
    m_controller->error.subscribe(this, [this] { refresh(); });
    retranslate();
}

// For example, " ab 12 " becomes "AB 12": the outer blanks go, the inner one stays.
QString JoinShopScreen::normalizeCode(const QString &code)
{
    return code.trimmed().toUpper();
}

// Two refusals have wording of their own for this screen; any other failure falls through to the
// general friendlyError() text.
QString JoinShopScreen::messageFor(const std::optional<Failure> &error, bool french)
{
    if (!error)
        return {};
    if (error->is(Refusal::InvalidCode))
        return Texts::invalidCodeOrShopNotFound.pick(!french);
    if (error->is(Refusal::AlreadyJoined))
        return Texts::alreadyLinkedToShop.pick(!french);
    return friendlyError(*error);
}

// The code is taken by value because the coroutine's frame must own it across the wait. An
// exception, an unknown code and an already joined shop all end as an error on the controller, and
// only the remaining case opens the preview.
QCoro::Task<> JoinShopScreen::_openPreview(QString code, bool isQr)
{
    const QString normalized = normalizeCode(code);
    // Stops before the controller is touched, so an empty field sends no request and leaves an
    // earlier message in place.
    if (normalized.isEmpty())
        co_return;
    const kit::Guard self(this);
    // A local copy, so that the tests after the wait read the coroutine's own frame and not a
    // member of a screen that may be gone.
    QPointer<CustomerController> controller = m_controller;
    if (!controller)
        co_return;
    // The old error is cleared first, so it does not stay under the button while the new code is
    // checked.
    controller->error = std::nullopt;
    controller->isLoading = true;
    std::optional<ShopPreviewModel> preview;
    try {
        preview = co_await controller->getShopPreview(normalized);
    } catch (const std::exception &e) {
        // The error's text only: the code itself never reaches the log.
        qCDebug(lcCustomer).noquote() << "[getShopPreview] ERROR: " + QString::fromUtf8(e.what());
        // The controller can be destroyed during the wait, and the QPointer then reads as null.
        if (controller) {
            controller->isLoading = false;
            controller->error = Failure::of(e);
        }
        co_return;
    }
    if (!controller)
        co_return;
    // Loading is ended before the result is judged, so none of the exits below can leave the
    // button busy.
    controller->isLoading = false;
    // No preview without an exception means the request worked but the code matched no shop.
    if (!preview) {
        controller->error = Failure::refused(Refusal::InvalidCode);
        co_return;
    }
    // Compared by shop id, not by code, against the list the controller already holds, so no
    // further request is made.
    for (const ShopModel &shop : controller->myShops()) {
        if (shop.id() == preview->id()) {
            controller->error = Failure::refused(Refusal::AlreadyJoined);
            co_return;
        }
    }
    // Spawned apart, so this coroutine ends without waiting for the route to finish. The route
    // task is passed as a parameter, which lives in the coroutine's frame; a capture would die
    // with the temporary lambda.
    kit::spawn(
        [](QCoro::Task<QVariant> route) -> QCoro::Task<> {
            co_await std::move(route);
        }(kit::Router::instance().toNamed(Routes::customerJoinPreview,
                                          QVariant::fromValue(JoinPreviewArgs{normalized, *preview, isQr}))),
        "join preview route");
}

QCoro::Task<> JoinShopScreen::_scan()
{
    CodeScanner &scanner = CodeScanner::instance();
    if (!scanner.hasCamera()) {
        // The field below takes the code by hand.
        AppSnackbar::info(Texts::noCameraTypeTheCode(AppLocalizations::of(this)));
        m_code->editor()->setFocus(Qt::OtherFocusReason);
        co_return;
    }
    const kit::Guard self(this);
    const std::optional<QString> result = co_await scanner.scan();
    // The screen may have closed while the scanner was open, so self is tested before any member
    // is used. No result leaves the field as it was.
    if (!self || !result)
        co_return;
    // Untrusted text: it goes through what typing goes through, and is never upper-cased here.
    const QString text = InputSanitizer::cleanKeepEdges(*result).left(kMaxCode);
    // The field shows the scanned text, so it can be corrected and sent by hand; _openPreview()
    // normalizes its own copy.
    m_code->setText(text);
    co_await _openPreview(text, true);
}

// A controller that is gone counts as idle and without error. The label is hidden when there is no
// error, so it takes no room in the form.
void JoinShopScreen::refresh()
{
    const bool loading = m_controller && m_controller->isLoading();
    m_join->setLoading(loading);
    const std::optional<Failure> error = m_controller ? m_controller->error() : std::nullopt;
    m_message->setText(messageFor(error, AppLocalizations::of(this).isFrench()));
    m_message->setVisible(error.has_value());
}

// Ends with refresh() because the error message depends on the language too.
void JoinShopScreen::retranslate()
{
    const AppLocalizations &l = AppLocalizations::of(this);
    const QString title = Texts::joinShop(l);
    m_header->setTitle(title);
    m_scan->setText(Texts::scanQr(l));
    m_code->setLabel(Texts::inviteCode(l));
    m_code->setHint(Texts::inviteCodeExample(l));
    m_join->setLabel(title);
    refresh();
}

// The base class handles the event first; the two event types both mean that the texts must be
// read again.
void JoinShopScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange)
        retranslate();
}
