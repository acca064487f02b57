/*
 * Shows the customers' repayment proofs in a list under a row of filter chips and keeps that list
 * in step with the controller's repayments. Choosing a chip stores the filter, redraws from the
 * proofs already held, then reads the first page for that status. Changes in the controller's
 * repayments come back through rebuild, which works out m_shown again and gives the list the old
 * and the new rows. Rows are built by index from m_shown, so the two must change together.
 * m_loaded holds back further pages until the current filter's first page has answered.
 */
#include "presentation/screens/shop/shop_payments_screen.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shop.h"
#include "presentation/controllers/session/session.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/screens/shared/busy_ids.h"
#include "presentation/screens/shop/shop_back_button.h"
#include "presentation/screens/shop/shop_bottom_nav.h"
#include "presentation/screens/shop/shop_payment_card.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/widgets/common/chip_row.h"
#include "presentation/widgets/common/help_mark.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/pull_to_refresh.h"

#include "kit/guard.h"
#include "kit/lazy_list.h"
#include "kit/spawn.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr char16_t kNoPaymentsIcon = 0xE8B0;

QWidget *emptyView()
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("paymentsEmpty"));
    auto *column = new QVBoxLayout(view);
    column->addStretch(1);
    auto *icon = new QLabel;
    icon->setTextFormat(Qt::PlainText);
    icon->setPixmap(MaterialIcon::pixmap(kNoPaymentsIcon, 64, AppTheme::inkFaint()));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    auto *label = new QLabel(Texts::noPendingPayments(AppLocalizations::current()));
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QStringLiteral("paymentsEmptyText"));
    label->setAlignment(Qt::AlignCenter);
    AppStyle::setText(label, TextSize::label, TextTone::inkFaint);
    column->addWidget(label);
    column->addStretch(1);
    return view;
}

// "all" reads every status.
std::optional<ProofStatus> statusOfFilter(const QString &filter)
{
    // Caught before parsing: "all" is a filter key, not a status, and no value stands for no
    // condition on the status.
    if (filter == QLatin1String("all"))
        return std::nullopt;
    return parseProofStatus(filter);
}

} // namespace

// The order is shared: the constructor's labels and m_chips are matched to these keys by index, so
// a new key needs its label at the same place.
const QStringList &ShopPaymentsScreen::filters()
{
    static const QStringList keys{QStringLiteral("pending"), QStringLiteral("confirmed"),
                                  QStringLiteral("rejected"), QStringLiteral("all")};
    return keys;
}

ShopPaymentsScreen::ShopPaymentsScreen(Session &session, const QVariant &, QWidget *parent)
    : QWidget(parent), m_session(&session), m_controller(session.shop()), m_busy(std::make_shared<BusyIds>())
{
    m_controller->reloadFailed();
    setObjectName(QStringLiteral("ShopPaymentsScreen"));
    setAttribute(Qt::WA_StyledBackground);
    AppStyle::setPage(this, PageFill::white, PageParts::lists);
    const AppLocalizations &l = AppLocalizations::current();
    BackHeader *header =
        ShopBackButton::header(Texts::paymentHistory(l), {new HelpMark(QStringLiteral("shop_payments"), 20)});

    auto *chips = new ChipRow;
    const QStringList labels{Texts::paymentPending(l), Texts::confirmed(l), Texts::refused(l), Texts::all(l)};
    for (int i = 0; i < filters().size(); ++i) {
        QPushButton *chip = chips->addChip(labels[i]);
        // Copied for the lambda, which runs long after this turn of the loop.
        const QString key = filters()[i];
        connect(chip, &QPushButton::clicked, this, [this, key] { setFilter(key); });
        m_chips.append(chip);
    }

    m_list = new kit::LazyList;
    m_list->setObjectName(QStringLiteral("paymentsList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setPadding(QMargins(16, 8, 16, 16));
    m_list->setSpacing(12);
    m_list->setEstimatedRowHeight(380);
    m_list->setEmptyView(emptyView());
    m_list->setRowBuilder([this](int row) { return buildRow(row); });
    // Without the m_loaded test, a short list that is near its end while a filter's first page is
    // being read could ask for a further page too early.
    connect(m_list, &kit::LazyList::nearEnd, this, [this] {
        if (m_loaded && m_controller && m_controller->hasMoreRepayments())
            kit::spawn(m_controller->loadMoreRepayments(), "more payments");
    });
    QPointer<ShopController> controller = m_controller;
    const kit::Guard self(this);
    auto *refresh = new PullToRefresh(m_list, [controller, self]() -> QCoro::Task<> {
        if (!controller || !self)
            co_return;
        // Asked for by hand: the pending proofs the bar counts are read again too.
        kit::spawn(controller->loadPendingPayments(), "pending payments");
        // This read alone is awaited, so the refresh ends with the list's page, whether or not the
        // pending proofs have answered.
        co_await controller->loadRepayments(statusOfFilter(self->filter()));
    });
    m_nav = new ShopBottomNav(session);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header);
    column->addWidget(chips);
    column->addWidget(refresh, 1);
    column->addWidget(m_nav);

    // Subscribed before setFilter starts the first read, so that what the read brings in reaches
    // the list.
    m_controller->repayments.subscribe(this, [this] { rebuild(); });
    // The pending proofs are held live since sign-in: opening reads only the list's first page.
    setFilter(m_filter);
}

// Null for a key that is not in filters().
QPushButton *ShopPaymentsScreen::chip(const QString &filter) const
{
    const qsizetype index = filters().indexOf(filter);
    return index < 0 ? nullptr : m_chips.value(index);
}

// The filter is stored first because rebuild and load both read it.
void ShopPaymentsScreen::setFilter(const QString &filter)
{
    m_filter = filter;
    for (int i = 0; i < m_chips.size(); ++i)
        ChipRow::setSelected(m_chips[i], filters()[i] == filter);
    rebuild();
    load();
}

// The filter's first page; until it answers, the rows held that pass the filter stay shown.
void ShopPaymentsScreen::load()
{
    m_loaded = false;
    const QString filter = m_filter;
    // The lambda captures nothing and takes its state as parameters: a coroutine keeps its
    // parameters for its whole run, while captures would go with the temporary lambda at the first
    // wait.
    kit::spawn(
        [](QPointer<ShopPaymentsScreen> self, QPointer<ShopController> controller,
           QString filter) -> QCoro::Task<> {
            if (!controller)
                co_return;
            co_await controller->loadRepayments(statusOfFilter(filter));
            // The screen may have closed, or another chip been chosen, during the wait. If
            // "pending" answers once "confirmed" is selected, m_loaded stays false until the read
            // for "confirmed" answers.
            if (self && self->m_filter == filter) {
                self->m_loaded = true;
                self->rebuild();
            }
        }(this, m_controller, filter),
        "payments");
}

void ShopPaymentsScreen::rebuild()
{
    // Takes the old rows out for the comparison below and leaves m_shown empty to be filled again.
    QList<PaymentProofModel> before = std::exchange(m_shown, {});
    for (const PaymentProofModel &proof : m_controller->repayments()) {
        if (proof.isOrder())
            continue;
        // With "confirmed" chosen, a pending proof and two confirmed ones, one of which paid an
        // order, give a single row.
        if (m_filter == QLatin1String("all") || proof.proofStatus() == parseProofStatus(m_filter))
            m_shown.append(proof);
    }
    // Called once m_shown is complete, since buildRow reads the new rows from it.
    kit::showRows(m_list, before, m_shown);
}

QWidget *ShopPaymentsScreen::buildRow(int row)
{
    // An index outside the rows gets an empty widget instead of a read past the end of m_shown.
    if (row < 0 || row >= m_shown.size())
        return new QWidget;
    return new ShopPaymentCard(m_shown.at(row), m_busy, *m_session);
}
