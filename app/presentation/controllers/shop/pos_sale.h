#pragma once

#include "presentation/controllers/common/product_lines.h"

#include "core/utils/decimal.h"
#include "core/utils/request_key.h"
#include "data/models/offline_customer_model.h"
#include "data/models/order_line.h"
#include "data/models/product_model.h"
#include "data/models/sale_payment.h"
#include "data/models/shop_customer_model.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

// One line of a sale at the counter: a line of goods like a cart's, always in the product's own
// unit at its effective price when made.
using PosLine = ProductLine;

// The sale under way at the point of sale: buyer, lines, payment mode and the cash typed for a
// part payment. It outlives the screen (leaving and coming back, a language switch that builds the
// screen again) and belongs to the shop that opened it: another shop opening the point of sale on
// the same device finds it empty. Amounts and quantities are exact; no widget, no backend.
class PosSale : public QObject
{
    Q_OBJECT
public:
    // The buyer's credit book, from the app client, else the offline customer; all off without one.
    struct Credit
    {
        // Enabled with a limit above 0.
        bool bookOpen = false;
        bool expired = false;
        Decimal remaining;
    };

    explicit PosSale(QObject *parent = nullptr);

    // The point of sale opens for `shopId`: a sale of another shop is dropped, and so are a mode and
    // a cash text kept without a buyer or a line. The sale belongs to `shopId` from then on.
    void openFor(const std::optional<QString> &shopId);
    const std::optional<QString> &shopId() const { return m_shopId; }

    // The buyer: the walk-in buyer, an app client or an offline customer.
    bool anonymous() const { return m_anonymous; }
    const std::optional<ShopCustomerModel> &client() const { return m_client; }
    const std::optional<OfflineCustomerModel> &offlineCustomer() const { return m_offlineCustomer; }
    bool hasBuyer() const { return m_anonymous || m_client || m_offlineCustomer; }
    // Leaves the mode as it is.
    void chooseAnonymous();
    // Each drops the other kind of buyer and sets the mode back to cash.
    void chooseClient(const ShopCustomerModel &client);
    void chooseOffline(const OfflineCustomerModel &customer);
    // No buyer and the mode back to cash; the lines and the cash text stay.
    void clearBuyer();
    // Takes the chosen buyer's record from fresh lists (a balance that moved changes the credit
    // left); a buyer missing from them stays as it was. Answers whether an app client or an
    // offline customer is chosen.
    bool followBuyer(const QList<ShopCustomerModel> &clients, const QList<OfflineCustomerModel> &offline);
    // The book's figures at `now` (a book expires from the first instant of its expiry day).
    Credit credit(const QDateTime &now) const;

    // The payment: all in cash, all on the buyer's book, or cash plus the rest on the book.
    SalePayment mode() const { return m_mode; }
    void setMode(SalePayment mode) { m_mode = mode; }
    // The cash amount field's text, kept as typed.
    const QString &cashText() const { return m_cashText; }
    void setCashText(const QString &text) { m_cashText = text; }
    // The cash text read as the amount fields read it; 0 when empty or no number.
    Decimal cashAmount() const;
    // What goes on the book for the mode: the total for Debt; for Part the total less the cash
    // when the cash is above 0 and below the total, else 0; 0 for Cash.
    Decimal debtPart() const;

    // What keeps the sale off the buyer's book as it stands.
    enum class CreditBlock {
        None,
        // Some line may not be bought on credit.
        DebtBanned,
        // No book (disabled or no limit).
        NoBook,
        Expired,
        // Part mode with no cash above 0 and below the total.
        NoPartLeft,
        // The part for the book is above what the book has left.
        OverLimit,
    };
    // The sale as it would be sent at `now`: what blocks it first, and otherwise the payment and
    // the part for the book. Cash mode is never blocked (and sends no debt); the procedures check
    // the book again.
    struct PaymentCheck
    {
        CreditBlock block = CreditBlock::None;
        SalePayment payment = SalePayment::Cash;
        Decimal debt;
        // What the book has left, with NoPartLeft, OverLimit and None.
        Decimal remaining;
    };
    PaymentCheck checkPayment(const QDateTime &now) const;
    // The warning shown under the payment modes (a credit ban aside, which shows on its own): none
    // without an app client or offline customer, in cash mode, or for a part that is no debt yet;
    // else NoBook, Expired or OverLimit.
    CreditBlock creditWarning(const QDateTime &now) const;

    const QList<PosLine> &lines() const { return m_lines.lines(); }
    // One more step on the product's line of that unit type, else a new line of one unit (or the
    // stock, when less). False, and nothing changes, when the stock leaves no room for it.
    [[nodiscard]] bool addLine(const ProductModel &product, const QString &unitType, Decimal unitPrice);
    // In the product's own unit, at its effective price.
    [[nodiscard]] bool addProduct(const ProductModel &product);
    // The line of the same product and unit type. False, and nothing changes, past the stock.
    [[nodiscard]] bool plus(const PosLine &line);
    // One step off; a line that would go below one step goes.
    void minus(const PosLine &line);
    void remove(const PosLine &line);
    // The lines against the shop's current products: a product gone or out of stock drops its
    // line; the others take the fresh record and price, their quantity kept within the stock.
    // Answers whether a line was dropped or shows something else (quantity, price, name).
    bool reconcile(const QList<ProductModel> &products);
    Decimal total() const;
    // Some line's product may not be bought on credit.
    bool hasDebtBanned() const;

    // The lines as the sale procedures take them, in line order.
    QList<OrderLine> orderLines() const;
    // The key for sending the sale as it is now to `buyer` (empty: the walk-in buyer): the same
    // sale sent again after a failure is the same action, a changed one a new action.
    QUuid requestKey(const QString &buyer, SalePayment payment, Decimal debt);

    // A buyer or a line (the mode and the cash text alone do not count).
    bool hasData() const { return hasBuyer() || !m_lines.isEmpty(); }
    // Everything back to its start, the shop forgotten.
    void clear();
    // After a recorded sale: no lines, the buyer gone unless `keepWalkIn` and it is the walk-in
    // buyer, the mode cash and no cash text; the next sale is a new action.
    void clearAfterSale(bool keepWalkIn);

signals:
    // clear() or clearAfterSale() emptied the sale, maybe under a screen other than the one that
    // recorded it.
    void cleared();

private:
    void reset();

    std::optional<QString> m_shopId;
    bool m_anonymous = false;
    std::optional<ShopCustomerModel> m_client;
    std::optional<OfflineCustomerModel> m_offlineCustomer;
    SalePayment m_mode = SalePayment::Cash;
    QString m_cashText;
    ProductLines m_lines;
    RequestKey m_requestKey;
};
