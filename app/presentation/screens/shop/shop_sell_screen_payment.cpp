// Payment and saving at the point of sale. The procedures check the credit again; the questions
// here only let the shop switch a sale to cash before sending it, at most once per save.
#include "data/models/json_reader.h"
#include "presentation/screens/shop/shop_sell_screen.h"

#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "core/utils/fmt.h"
#include "core/utils/friendly_error.h"
#include "data/models/order_line.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shop.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/widgets/common/app_button.h"
#include "presentation/widgets/common/decimal_field.h"
#include "presentation/widgets/common/dialog_card.h"
#include "presentation/widgets/common/kv_text_field.h"

#include "kit/clock.h"
#include "kit/overlay.h"

#include <QJsonArray>
#include <QLabel>
#include <QPushButton>

namespace {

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

QString overLimitReason(Decimal remaining, Decimal debt)
{
    return Texts::customerCreditLimitExceededDetail(AppLocalizations::current())
        .arg(Fmt::exact(remaining), Fmt::exact(debt));
}

const QString kCash = QStringLiteral("cash");

} // namespace

ShopSellScreen::Credit ShopSellScreen::credit() const
{
    const QDateTime now = kit::Clock::current().now();
    if (m_client)
        return {m_client->creditEnabled() && m_client->creditLimit() > 0, m_client->creditExpired(now),
                m_client->creditRemaining()};
    if (m_offlineCustomer)
        return {m_offlineCustomer->creditEnabled() && m_offlineCustomer->creditLimit() > 0,
                m_offlineCustomer->creditExpired(now), m_offlineCustomer->creditRemaining()};
    return {};
}

Decimal ShopSellScreen::cashValue() const
{
    return DecimalField::value(m_cashAmount->text()).value_or(Decimal());
}

std::optional<QString> ShopSellScreen::_creditBlockText() const
{
    if (m_anonymous || (!m_client && !m_offlineCustomer) || m_mode == kCash)
        return std::nullopt;
    const Credit c = credit();
    if (!c.bookOpen)
        return noBookText();
    if (c.expired)
        return expiredText();
    const Decimal total = _total();
    Decimal debt;
    if (m_mode == QLatin1String("debt")) {
        debt = total;
    } else if (m_mode == QLatin1String("part")) {
        const Decimal cash = cashValue();
        debt = cash > Decimal() && cash < total ? total - cash : Decimal();
    }
    const Decimal remaining = c.remaining;
    if (debt > Decimal() && debt > remaining)
        return Texts::creditLimitExceededDetail(AppLocalizations::current())
            .arg(Fmt::exact(c.remaining), Fmt::exact(debt));
    return std::nullopt;
}

void ShopSellScreen::_followBuyer()
{
    if (!m_ctrl || (!m_client && !m_offlineCustomer))
        return;
    if (m_client) {
        for (const ShopCustomerModel &client : m_ctrl->clients()) {
            if (client.customerId() == m_client->customerId())
                m_client = client;
        }
    } else {
        for (const OfflineCustomerModel &customer : m_ctrl->offlineCustomers()) {
            if (customer.id() == m_offlineCustomer->id())
                m_offlineCustomer = customer;
        }
    }
    drawPayment();
}

void ShopSellScreen::drawPayment()
{
    keepDraft();
    const bool shown = !m_anonymous && (m_client || m_offlineCustomer);
    m_paymentBox->setVisible(shown);
    if (!shown)
        return;
    const bool banned = _hasDebtBanned();
    m_banText->setVisible(banned);
    m_chips->setVisible(!banned);
    for (QPushButton *chip : std::as_const(m_chipButtons))
        chip->setChecked(chip->property("kind").toString() == m_mode);
    m_cashAmount->setVisible(!banned && m_mode == QLatin1String("part"));
    const std::optional<QString> warning = banned ? std::nullopt : _creditBlockText();
    m_warning->setVisible(warning.has_value());
    m_warning->setText(warning.value_or(QString()));
}

QCoro::Task<bool> ShopSellScreen::_confirmCash(QString reason)
{
    const AppLocalizations &l = AppLocalizations::current();
    auto *card = new DialogCard(Texts::cashSaleQuestion(l));
    card->setObjectName(QStringLiteral("posConfirmCash"));
    auto *text = new QLabel(reason + QStringLiteral("\n\n") + Texts::saleCompletedInCash(l));
    text->setObjectName(QStringLiteral("posConfirmText"));
    text->setWordWrap(true);
    card->addContent(text);
    QPushButton *cancel = card->addTextAction(Texts::cancel(l));
    cancel->setObjectName(QStringLiteral("posConfirmCancel"));
    QPushButton *pay = card->addRaisedAction(Texts::payCash(l));
    pay->setObjectName(QStringLiteral("posConfirmPay"));
    QObject::connect(cancel, &QPushButton::clicked, card, [card] { kit::Overlay::close(card, false); });
    QObject::connect(pay, &QPushButton::clicked, card, [card] { kit::Overlay::close(card, true); });
    const QVariant answer = co_await kit::Overlay::instance().dialog(card);
    co_return answer.isValid() && answer.toBool();
}

QJsonArray ShopSellScreen::orderLines() const
{
    QJsonArray items;
    for (const PosLinePtr &line : m_lines)
        items.append(orderLineMap(line->product, line->quantity, line->unitPrice, line->unitType));
    return items;
}

QUuid ShopSellScreen::saleKey(const QString &buyer, const QString &kind, Decimal debt) const
{
    // What makes the sale: the buyer, each line's product and quantity, and the payment. A reload
    // of the products between two tries changes nothing of it.
    QJsonArray lines;
    for (const PosLinePtr &line : m_lines)
        lines.append(QJsonArray{line->product.id(), JsonReader::toJson(line->quantity), line->unitType});
    return _PosDraft::saleKey.forDraft(QJsonArray{buyer, lines, kind, JsonReader::toJson(debt)});
}

QCoro::Task<std::optional<std::pair<QString, Decimal>>> ShopSellScreen::decidePayment()
{
    QPointer<ShopSellScreen> self(this);
    if (m_mode != kCash && _hasDebtBanned()) {
        const bool accepted = co_await _confirmCash(banText());
        if (!self || !accepted)
            co_return std::nullopt;
        _setMode(kCash);
    }
    if (m_mode != kCash) {
        const Credit c = credit();
        const std::optional<QString> reason = !c.bookOpen ? std::optional(noBookText())
                                              : c.expired ? std::optional(expiredText())
                                                          : std::nullopt;
        if (reason) {
            const bool accepted = co_await _confirmCash(*reason);
            if (!self || !accepted)
                co_return std::nullopt;
            _setMode(kCash);
        }
    }
    if (m_mode == kCash)
        co_return std::pair(kCash, Decimal());
    const Decimal total = _total();
    Decimal debt = total;
    if (m_mode == QLatin1String("part")) {
        // An unreadable amount says so under the field, and is refused below as no amount.
        m_cashAmount->validate();
        const Decimal cash = cashValue();
        if (cash <= Decimal() || cash >= total) {
            AppSnackbar::error(Texts::partialAmountBelowTotal(AppLocalizations::current()));
            co_return std::nullopt;
        }
        debt = total - cash;
    }
    const Decimal remaining = credit().remaining;
    if (debt > remaining) {
        const bool accepted = co_await _confirmCash(overLimitReason(remaining, debt));
        if (!self || !accepted)
            co_return std::nullopt;
        _setMode(kCash);
        co_return std::pair(kCash, Decimal());
    }
    co_return std::pair(m_mode, debt);
}

QCoro::Task<> ShopSellScreen::_save()
{
    const AppLocalizations &l = AppLocalizations::current();
    if (m_saving)
        co_return;
    if (!hasBuyer()) {
        AppSnackbar::error(Texts::chooseCustomer(l));
        co_return;
    }
    if (m_lines.isEmpty()) {
        AppSnackbar::error(Texts::addProduct(l));
        co_return;
    }
    const QJsonArray items = orderLines();
    QPointer<ShopSellScreen> self(this);
    QPointer<ShopController> ctrl = m_ctrl;
    setSaving(true);
    const bool walkIn = m_anonymous;
    bool recorded = false;
    std::exception_ptr failure;
    try {
        if (walkIn) {
            if (!ctrl)
                throw std::runtime_error("shop controller gone");
            co_await ctrl->posSale(std::nullopt, items, kCash, Decimal(),
                                   saleKey(QString(), kCash, Decimal()));
            recorded = true;
        } else {
            const std::optional<std::pair<QString, Decimal>> payment = co_await decidePayment();
            if (self && payment) {
                if (!ctrl)
                    throw std::runtime_error("shop controller gone");
                const QString buyer = m_client ? m_client->customerId() : m_offlineCustomer->id();
                const QUuid key = saleKey(buyer, payment->first, payment->second);
                if (m_client)
                    co_await ctrl->posSale(buyer, items, payment->first, payment->second, key);
                else
                    co_await ctrl->offlineSale(items, buyer, payment->first, payment->second, key);
                recorded = true;
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (recorded) {
        AppSnackbar::success(Texts::saleRecorded(l));
        _PosDraft::clear();
        if (self) {
            m_lines.clear();
            if (!m_anonymous) {
                m_client.reset();
                m_offlineCustomer.reset();
            }
            m_mode = kCash;
            m_cashAmount->setText(QString());
        }
    } else if (failure) {
        AppSnackbar::error(friendlyError(failure));
    }
    if (self) {
        setSaving(false);
        redraw();
    }
}
