/*
 * Shows the customer's payment proofs as a lazily built list of cards under a row of status
 * filters. The controller owns the data: its payments and orders are observed, and a change in
 * either runs rebuild(), which copies the proofs matching the current filter into m_shown. The
 * list then asks its row builder for cards by index into m_shown. Opening the screen and pulling
 * the list both ask the controller to load the payments again, and the result comes back through
 * the same subscription.
 */
#include "presentation/screens/customer/customer_payments_screen.h"

#include "core/navigation/route_names.h"
#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_customer.h"
#include "presentation/controllers/customer/customer_controller.h"
#include "presentation/controllers/session/session.h"
#include "presentation/screens/customer/customer_payments_screen_card.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/widgets/common/chip_row.h"
#include "presentation/widgets/common/help_mark.h"
#include "presentation/widgets/common/pull_to_refresh.h"

#include "kit/lazy_list.h"
#include "kit/navigate.h"
#include "kit/router.h"
#include "kit/spawn.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The order matters: the constructor pairs these keys by index with the chip texts, and chip() and
// setFilter() use the same index into m_chips. Except for "all", each key is also what rebuild()
// hands to parseProofStatus().
const QStringList &CustomerPaymentsScreen::filterKeys()
{
    static const QStringList keys{QStringLiteral("all"), QStringLiteral("pending"),
                                  QStringLiteral("confirmed"), QStringLiteral("rejected")};
    return keys;
}

CustomerPaymentsScreen::CustomerPaymentsScreen(Session &session, QWidget *parent)
    : QWidget(parent), m_controller(session.customer())
{
    setObjectName(QStringLiteral("CustomerPaymentsScreen"));
    setAttribute(Qt::WA_StyledBackground);
    AppStyle::setPage(this, PageFill::surface, PageParts::lists);
    const AppLocalizations &l = AppLocalizations::current();

    auto *header =
        new BackHeader(Texts::myPayments(l), {new HelpMark(QStringLiteral("customer_payments"), 20)});
    auto *chips = new ChipRow;
    chips->setObjectName(QStringLiteral("paymentFilters"));
    // Must stay in step with filterKeys(): the text at index i labels the chip for key i.
    const QStringList texts{Texts::all(l), Texts::paymentPending(l), Texts::confirmed(l), Texts::refused(l)};
    for (int i = 0; i < filterKeys().size(); ++i) {
        QPushButton *chip = chips->addChip(texts[i]);
        // The chip keeps the row's object name: its selected look is styled by that name.
        chip->setProperty("filterKey", filterKeys()[i]);
        // A copy for the lambda to capture, since the click comes long after the loop has ended.
        const QString key = filterKeys()[i];
        connect(chip, &QPushButton::clicked, this, [this, key] { setFilter(key); });
        m_chips.append(chip);
    }

    m_list = new kit::LazyList;
    m_list->setObjectName(QStringLiteral("paymentsList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setPadding(QMargins(16, 8, 16, 16));
    m_list->setSpacing(12);
    m_list->setEstimatedRowHeight(120);
    auto *empty = new QLabel(Texts::noPendingPayments(l));
    empty->setTextFormat(Qt::PlainText);
    empty->setObjectName(QStringLiteral("paymentsEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    AppStyle::setText(empty, TextSize::label, TextTone::inkFaint);
    m_list->setEmptyView(empty);
    m_list->setRowBuilder([this](int row) -> QWidget * {
        // Copied rather than referenced, because the click handler below keeps it and rebuild()
        // may have refilled m_shown by then.
        const PaymentProofModel proof = m_shown.at(row);
        auto *card = new CustomerPaymentCard(proof, modifiable(proof));
        connect(card, &CustomerPaymentCard::modifyRequested, this, [proof] {
            kit::navigate(
                kit::Router::instance().toNamed(Routes::customerPayment, _modifyArguments(proof).toVariant()),
                "payment form");
        });
        return card;
    });
    // The pull handler captures this guarded pointer, so a refresh after the controller is gone
    // does nothing.
    QPointer<CustomerController> controller = m_controller;
    auto *pull = new PullToRefresh(m_list, [controller]() -> QCoro::Task<> {
        if (controller)
            co_await controller->loadMyPayments();
    });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(header);
    column->addWidget(chips);
    column->addWidget(pull, 1);

    // Orders are watched as well as payments because modifiable() asks the controller about the
    // order: a card can gain or lose its edit button with no change to the payment.
    m_controller->myPayments.subscribe(this, [this] { rebuild(); });
    m_controller->myOrders.subscribe(this, [this] { rebuild(); });
    // Comes after the chips and the list exist, since it touches both. It shows what the
    // controller already holds while the load started below is still running.
    setFilter(QStringLiteral("all"));
    kit::spawn(m_controller->loadMyPayments(), "customer payments");
}

QPushButton *CustomerPaymentsScreen::chip(const QString &key) const
{
    // An unknown key gives index -1, for which value() returns a null pointer instead of failing
    // as operator[] would.
    return m_chips.value(int(filterKeys().indexOf(key)));
}

void CustomerPaymentsScreen::setFilter(const QString &key)
{
    m_filter = key;
    for (int i = 0; i < m_chips.size(); ++i)
        ChipRow::setSelected(m_chips[i], filterKeys()[i] == key);
    rebuild();
}

// m_shown has to be complete before the row count is set, as the row builder indexes into it.
void CustomerPaymentsScreen::rebuild()
{
    m_shown.clear();
    for (const PaymentProofModel &proof : m_controller->myPayments()) {
        // "all" is tested first, so it is not passed to the status parser.
        if (m_filter == QLatin1String("all") || proof.proofStatus() == parseProofStatus(m_filter))
            m_shown.append(proof);
    }
    m_list->setRowCount(int(m_shown.size()));
}

bool CustomerPaymentsScreen::modifiable(const PaymentProofModel &proof) const
{
    // A debt repayment, or an order payment with no order id, passes straight away; otherwise the
    // order must still be waiting for its receipt. The order of the tests also keeps an absent id
    // from being dereferenced.
    return !proof.isOrder() || !proof.orderId() || m_controller->waitsForReceipt(*proof.orderId());
}

PaymentRequest CustomerPaymentsScreen::_modifyArguments(const PaymentProofModel &proof)
{
    return PaymentRequest::correction(proof);
}
