// Payment and saving at the point of sale. The procedures check the credit again; the questions
// here only let the shop switch a sale to cash before sending it, at most once per save.
#include "presentation/screens/shop/shop_sell_screen.h"

#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "core/utils/fmt.h"
#include "data/models/order_line.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shop.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/errors/friendly_error.h"
#include "presentation/screens/shop/pos_cash_question.h"
#include "presentation/widgets/common/app_button.h"
#include "presentation/widgets/common/kv_text_field.h"

#include "kit/clock.h"
#include "kit/guard.h"
#include "kit/overlay.h"

#include <QLabel>
#include <QPushButton>

namespace {

// Turns the sale's credit check into a warning on screen and into the payment that is sent.
// Drawing asks the sale for its current block and shows it as text, while saving runs the check
// again and puts a block to the shop as a question. A walk-in sale skips that check and goes out
// as cash. The screen can be deleted at each co_await, so what runs afterwards tests the guard
// before it touches a member. The sale and the controller are held by QPointer for the same
// reason.
QString noBookText()
{
    return Texts::customerHasNoCreditAccount(AppLocalizations::current());
}

QString expiredText()
{
    return Texts::customerCreditExpired(AppLocalizations::current());
}

QString banText()
{
    return Texts::productNotForCredit(AppLocalizations::current());
}

// The credit left fills the first place and the debt asked for the second, so with 300 left and a
// debt of 500 the text gets 300, then 500. Swapping them would still compile.
QString overLimitReason(Decimal remaining, Decimal debt)
{
    return Texts::customerCreditLimitExceededDetail(AppLocalizations::current())
        .arg(Fmt::exactMoney(remaining), Fmt::exactMoney(debt));
}

} // namespace

std::optional<QString> ShopSellScreen::_creditBlockText() const
{
    // The time is read once, so the block and the credit left quoted with it are worked out for
    // the same moment.
    const QDateTime now = kit::Clock::current().now();
    switch (m_sale->creditWarning(now)) {
    case PosSale::CreditBlock::NoBook:
        return noBookText();
    case PosSale::CreditBlock::Expired:
        return expiredText();
    case PosSale::CreditBlock::OverLimit:
        return Texts::creditLimitExceededDetail(AppLocalizations::current())
            .arg(Fmt::exactMoney(m_sale->credit(now).remaining), Fmt::exactMoney(m_sale->debtPart()));
    // These give no warning text here: a debt ban has its own label in drawPayment, and a part
    // amount that leaves nothing to owe is refused in decidePayment when saving.
    case PosSale::CreditBlock::None:
    case PosSale::CreditBlock::DebtBanned:
    case PosSale::CreditBlock::NoPartLeft:
        break;
    }
    return std::nullopt;
}

void ShopSellScreen::_followBuyer()
{
    if (m_ctrl && m_sale->followBuyer(m_ctrl->clients(), m_ctrl->offlineCustomers()))
        drawPayment();
}

void ShopSellScreen::drawPayment()
{
    const PosSale &sale = *m_sale;
    // The walk-in buyer gets no payment box because _save sends that sale as cash whatever mode is
    // set.
    const bool shown = !sale.anonymous() && (sale.client() || sale.offlineCustomer());
    m_paymentBox->setVisible(shown);
    if (!shown)
        return;
    const bool banned = sale.hasDebtBanned();
    m_banText->setVisible(banned);
    m_chips->setVisible(!banned);
    // A chip is matched by its "kind" property, which must equal salePaymentName of its mode, or
    // it would stay unchecked when that mode is chosen.
    for (QPushButton *chip : std::as_const(m_chipButtons))
        chip->setChecked(chip->property("kind").toString() == salePaymentName(sale.mode()));
    m_cashAmount->setVisible(!banned && sale.mode() == SalePayment::Part);
    // A ban hides the chips and the cash field, and it also silences the credit warning, so one
    // reason shows at a time.
    const std::optional<QString> warning = banned ? std::nullopt : _creditBlockText();
    m_warning->setVisible(warning.has_value());
    m_warning->setText(warning.value_or(QString()));
}

QCoro::Task<bool> ShopSellScreen::_confirmCash(QString reason)
{
    // A dialog that ends without a valid answer counts as a refusal, so closing it never turns the
    // sale to cash.
    const QVariant answer = co_await kit::Overlay::instance().dialog(new PosCashQuestion(reason));
    co_return answer.isValid() && answer.toBool();
}

QCoro::Task<std::optional<std::pair<SalePayment, Decimal>>> ShopSellScreen::decidePayment()
{
    const kit::Guard self(this);
    // A block the shop accepts turns the sale to cash, which nothing blocks: one question at most.
    for (;;) {
        // Checked afresh on each round. With 500 of credit left and a part payment leaving 600
        // owed, the first round gives OverLimit and asks; if the shop accepts, the mode becomes
        // cash and the second round returns the pair from the None case.
        const PosSale::PaymentCheck check = m_sale->checkPayment(kit::Clock::current().now());
        std::optional<QString> reason;
        switch (check.block) {
        case PosSale::CreditBlock::None:
            if (check.payment == SalePayment::Part)
                m_cashAmount->validate();
            co_return std::pair(check.payment, check.debt);
        case PosSale::CreditBlock::NoPartLeft:
            // An unreadable amount says so under the field, and is refused here as no amount.
            m_cashAmount->validate();
            AppSnackbar::error(Texts::partialAmountBelowTotal(AppLocalizations::current()));
            co_return std::nullopt;
        case PosSale::CreditBlock::DebtBanned:
            reason = banText();
            break;
        case PosSale::CreditBlock::NoBook:
            reason = noBookText();
            break;
        case PosSale::CreditBlock::Expired:
            reason = expiredText();
            break;
        case PosSale::CreditBlock::OverLimit:
            if (check.payment == SalePayment::Part)
                m_cashAmount->validate();
            reason = overLimitReason(check.remaining, check.debt);
            break;
        }
        // The reason is set by now: the two cases that leave it empty have already returned.
        const bool accepted = co_await _confirmCash(*reason);
        // The guard comes first because the screen may have gone while the question was open, and
        // _setMode below works on its members.
        if (!self || !accepted)
            co_return std::nullopt;
        // This changes the sale itself and not just this attempt, so the sale stays on cash if
        // sending it then fails.
        _setMode(SalePayment::Cash);
    }
}

QCoro::Task<> ShopSellScreen::_save()
{
    const AppLocalizations &l = AppLocalizations::current();
    // The flag is raised below before the first co_await, so a second press during the question or
    // the request returns here and sends nothing.
    if (m_saving)
        co_return;
    if (!m_sale->hasBuyer()) {
        AppSnackbar::error(Texts::chooseCustomer(l));
        co_return;
    }
    if (m_sale->lines().isEmpty()) {
        AppSnackbar::error(Texts::addProduct(l));
        co_return;
    }
    // The lines are taken before any wait, so what is sent is the sale as it stood when the button
    // was pressed.
    const QList<OrderLine> items = m_sale->orderLines();
    const kit::Guard self(this);
    QPointer<ShopController> ctrl = m_ctrl;
    // Recorded or not, the outcome is the sale's, also once the screen is gone.
    QPointer<PosSale> sale = m_sale;
    setSaving(true);
    const bool walkIn = sale->anonymous();
    bool recorded = false;
    std::exception_ptr failure;
    try {
        if (walkIn) {
            if (!ctrl)
                throw std::runtime_error("shop controller gone");
            const QUuid key = sale->requestKey(QString(), SalePayment::Cash, Decimal());
            co_await ctrl->posSale(std::nullopt, items, SalePayment::Cash, Decimal(), key);
            recorded = true;
        } else {
            const std::optional<std::pair<SalePayment, Decimal>> payment = co_await decidePayment();
            // A declined question or a refused amount leaves both recorded and failure unset, so
            // the method ends below without a message of its own and the sale is kept.
            if (self && payment) {
                if (!ctrl || !sale)
                    throw std::runtime_error("shop controller gone");
                const std::optional<ShopCustomerModel> &client = sale->client();
                const QString buyer = client ? client->customerId() : sale->offlineCustomer()->id();
                // The key is asked for only after the payment is decided, because the kind and the
                // debt are part of what it is made from.
                const QUuid key = sale->requestKey(buyer, payment->first, payment->second);
                const Decimal debt = payment->second;
                if (client)
                    co_await ctrl->posSale(buyer, items, payment->first, debt, key);
                else
                    co_await ctrl->offlineSale(items, buyer, payment->first, debt, key);
                recorded = true;
            }
        }
    } catch (...) {
        // The error is carried out of the handler so that a recorded, failed or stopped save
        // passes through the same closing steps.
        failure = std::current_exception();
    }
    if (recorded) {
        AppSnackbar::success(Texts::saleRecorded(l));
        // Left while recording: the next opening starts empty. Still shown: the walk-in buyer
        // stays chosen for the next sale.
        if (sale)
            sale->clearAfterSale(bool(self));
        if (self)
            m_cashAmount->setText(QString());
    } else if (failure) {
        AppSnackbar::error(friendlyError(failure));
    }
    if (self) {
        // Each path after setSaving(true) reaches this while the screen exists, since errors are
        // caught above. An early return in between would leave the screen refusing further saves.
        setSaving(false);
        redraw();
    }
}
