// The typed values read from the backend's texts: order status, payment kind, proof status, the
// payment form's request, and the ledger's balance.
#include "data/models/debt_model.h"
#include "data/models/ledger_balance.h"
#include "data/models/order_model.h"
#include "data/models/payment_proof_model.h"
#include "data/models/payment_request.h"

#include <QJsonDocument>
#include <QList>
#include <QVariant>

#include <gtest/gtest.h>

namespace {

// Text that does not parse, or whose root is no object, gives an empty QJsonObject here, so a typo
// in a literal shows up as missing fields and not as a parse error.
QJsonObject row(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// The other fields keep the defaults of Fields, so tests built on this order can judge only what
// follows from its status text.
OrderModel orderIn(const QString &status)
{
    OrderModel::Fields f;
    f.status = status;
    return OrderModel(f);
}

// Just the type and the status vary. The order id, bank and image are filled in even for a debt or
// an unknown type, so a kind that reads correctly must come from the type text and not from which
// fields are present.
PaymentProofModel proofOf(const QString &type, const QString &status)
{
    PaymentProofModel::Fields f;
    f.id = QStringLiteral("p1");
    f.shopId = QStringLiteral("s1");
    f.orderId = QStringLiteral("o1");
    f.type = type;
    f.bank = QStringLiteral("sedad");
    f.bankPhone = QStringLiteral("22223333");
    f.imageUrl = QStringLiteral("http://x/r.png");
    f.amount = 80_dec;
    f.status = status;
    f.shopName = QStringLiteral("Alpha");
    return PaymentProofModel(f);
}

// The sign carries the meaning: a positive amount adds to the debt and a negative one is a
// repayment, as the sums in LedgerBalanceSum show.
DebtModel debtOf(Decimal amount)
{
    DebtModel::Fields f;
    f.amount = amount;
    return DebtModel(f);
}

TEST(OrderStatusText, EveryStoredStatusAndAnythingElse)
{
    // The last three rows must all give Unknown: a word outside the set, a known word in another
    // case (matching is case-sensitive) and the empty text.
    const struct
    {
        const char *text;
        OrderStatus status;
    } cases[] = {
        {"pending", OrderStatus::Pending},     {"accepted", OrderStatus::Accepted},
        {"preparing", OrderStatus::Preparing}, {"ready", OrderStatus::Ready},
        {"completed", OrderStatus::Completed}, {"cancelled", OrderStatus::Cancelled},
        {"withdrawn", OrderStatus::Withdrawn}, {"delivered", OrderStatus::Unknown},
        {"Pending", OrderStatus::Unknown},     {"", OrderStatus::Unknown},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(parseOrderStatus(text), c.status) << c.text;
        const OrderModel order = orderIn(text);
        EXPECT_EQ(order.orderStatus(), c.status) << c.text;
        // Parsing must not replace the text. An order in "delivered" has the status Unknown, yet
        // its own word is still there to be shown.
        EXPECT_EQ(order.status(), text) << "the backend's text stays as it came";
        // The way back exists just for known statuses: "delivered" parses to Unknown, whose name
        // is empty, so the original word cannot be rebuilt from the enum.
        if (c.status != OrderStatus::Unknown)
            EXPECT_EQ(orderStatusName(c.status), text) << c.text;
    }
    EXPECT_EQ(orderStatusName(OrderStatus::Unknown), QString());
    // For a status it does not know, the label falls back to the raw text, so a new backend word
    // appears as it is and not as a blank.
    EXPECT_EQ(OrderModel::statusLabel(QStringLiteral("delivered"), false, false),
              QStringLiteral("delivered"));
}

TEST(OrderStatusText, ReadFromTheRowAndWrittenBack)
{
    const OrderModel order = OrderModel::fromMap(
        row(R"({"id": "o1", "shop_id": "s1", "status": "preparing", "total": 10,
                "created_at": "2024-03-01T10:00:00Z", "updated_at": "2024-03-01T10:00:00Z"})"));
    EXPECT_EQ(order.orderStatus(), OrderStatus::Preparing);
    // The copy takes the enum, but status() returns text, so copyWith has to write the status name
    // as well. If the two went apart, isReady() and status() could disagree on the same order.
    const OrderModel ready = order.copyWith(OrderStatus::Ready);
    EXPECT_EQ(ready.status(), QStringLiteral("ready"));
    EXPECT_TRUE(ready.isReady());
    EXPECT_EQ(ready.id(), order.id());
}

TEST(PaymentKindText, OrderDebtAndAnythingElse)
{
    const struct
    {
        const char *text;
        PaymentKind kind;
    } kinds[] = {{"order", PaymentKind::Order}, {"debt", PaymentKind::Debt},
                 {"refund", PaymentKind::Unknown}, {"", PaymentKind::Unknown}};
    for (const auto &c : kinds) {
        EXPECT_EQ(parsePaymentKind(QString::fromLatin1(c.text)), c.kind) << c.text;
        // This proof carries order id "o1" in each round, so isOrder() has to stay false for
        // "debt", "refund" and the empty text despite that id.
        const PaymentProofModel proof = proofOf(QString::fromLatin1(c.text), QStringLiteral("pending"));
        EXPECT_EQ(proof.kind(), c.kind) << c.text;
        EXPECT_EQ(proof.isOrder(), c.kind == PaymentKind::Order) << c.text;
    }
    EXPECT_EQ(paymentKindName(PaymentKind::Order), QStringLiteral("order"));
    EXPECT_EQ(paymentKindName(PaymentKind::Debt), QStringLiteral("debt"));
    EXPECT_EQ(paymentKindName(PaymentKind::Unknown), QString());

    // An unlisted word such as "approved" is neither pending nor rejected, and must not pass for
    // confirmed either: it reads as Unknown and both predicates give false.
    const struct
    {
        const char *text;
        ProofStatus status;
    } statuses[] = {{"pending", ProofStatus::Pending}, {"confirmed", ProofStatus::Confirmed},
                    {"rejected", ProofStatus::Rejected}, {"approved", ProofStatus::Unknown}};
    for (const auto &c : statuses) {
        const PaymentProofModel proof = proofOf(QStringLiteral("debt"), QString::fromLatin1(c.text));
        EXPECT_EQ(proof.proofStatus(), c.status) << c.text;
        EXPECT_EQ(proof.isPending(), c.status == ProofStatus::Pending) << c.text;
        EXPECT_EQ(proof.isRejected(), c.status == ProofStatus::Rejected) << c.text;
    }
}

TEST(PaymentRequestValue, TravelsInAVariantAndReadsAsItsNamedValues)
{
    PaymentRequest repay =
        PaymentRequest::debtRepayment(QStringLiteral("s1"), QStringLiteral("Alpha"), 250_dec);
    repay.payDebtFirst = true;
    const QVariant carried = repay.toVariant();
    // The variant holds the PaymentRequest itself, not a map made from it, which is why value()
    // gives back an equal object.
    EXPECT_EQ(carried.metaType(), QMetaType::fromType<PaymentRequest>());
    EXPECT_EQ(carried.value<PaymentRequest>(), repay);
    // QVariant::toMap() yields entries for a custom type only if the meta-type system knows a
    // conversion, so this checks that too. The whole map is compared: a stray key would fail it,
    // payDebtFirst travels as the text "pay_debt_first" under "warning", and the amount is
    // compared with a plain number.
    EXPECT_EQ(carried.toMap(), (QVariantMap{{QStringLiteral("type"), QStringLiteral("debt")},
                                            {QStringLiteral("shopId"), QStringLiteral("s1")},
                                            {QStringLiteral("amount"), 250.0},
                                            {QStringLiteral("shopName"), QStringLiteral("Alpha")},
                                            {QStringLiteral("warning"), QStringLiteral("pay_debt_first")}}));

    // A correction starts from an existing proof and takes over its ids, bank details, image and
    // amount, so the form can open with what was sent before.
    const PaymentRequest fix =
        PaymentRequest::correction(proofOf(QStringLiteral("order"), QStringLiteral("pending")));
    EXPECT_TRUE(fix.isOrder());
    EXPECT_TRUE(fix.isCorrection());
    EXPECT_EQ(fix.orderId, QStringLiteral("o1"));
    // The proof has the shop name "Alpha", but the correction does not take it. The unset optional
    // then leaves no "shopName" key in the map checked below.
    EXPECT_EQ(fix.shopName, std::nullopt);
    QStringList keys = fix.toMap().keys();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"amount", "bank", "bankPhone", "imageUrl", "orderId", "proofId", "shopId",
                                 "type"}));

    // No type is set here, and the map still says "order", so an order is what a default request
    // stands for. Flags left false, such as editing, get no key at all, so readers must treat a
    // missing key as false.
    PaymentRequest draft;
    draft.shopId = QStringLiteral("s1");
    draft.amount = 100_dec;
    draft.draft = true;
    draft.creditAvailable = true;
    draft.creditRemaining = 500_dec;
    const QVariantMap map = draft.toMap();
    EXPECT_EQ(map.value(QStringLiteral("type")), QStringLiteral("order"));
    EXPECT_EQ(map.value(QStringLiteral("draft")), true);
    EXPECT_EQ(map.value(QStringLiteral("creditRemaining")), 500.0);
    EXPECT_FALSE(map.contains(QStringLiteral("editing")));
}

TEST(LedgerBalanceSum, DecimalAmountsRepaymentsAndNothing)
{
    EXPECT_TRUE(LedgerBalance().isEmpty());
    EXPECT_EQ(LedgerBalance().balance(), 0.0_dec);
    EXPECT_EQ(LedgerBalance::of(QList<DebtModel>{}).repaid(), 0.0_dec);

    // Binary addition would give 0.30000000000000004.
    const LedgerBalance cents = LedgerBalance::of(QList<DebtModel>{debtOf(0.1_dec), debtOf(0.2_dec)});
    EXPECT_EQ(cents.balance(), 0.3_dec);
    EXPECT_EQ(cents.repaid(), 0.0_dec);
    EXPECT_FALSE(cents.isEmpty());

    // The debts add up to 1500 + 12.5 = 1512.5 and the repayments to 500.25 + 0.1 = 500.35, which
    // leaves 1512.5 - 500.35 = 1012.15. The repaid total is kept as a positive number although its
    // entries are negative.
    const LedgerBalance book = LedgerBalance::of(
        QList<DebtModel>{debtOf(1500_dec), debtOf(12.5_dec), debtOf(-500.25_dec), debtOf(-0.1_dec)});
    EXPECT_EQ(book.balance(), 1012.15_dec);
    EXPECT_EQ(book.repaid(), 500.35_dec);

    // Entries can also be added one at a time. With doubles, ten additions of 0.1 stop just short
    // of 1, and the repayment would leave a tiny negative balance instead of zero.
    LedgerBalance settled;
    for (int i = 0; i < 10; ++i)
        settled.add(0.1_dec);
    settled.add(-1_dec);
    EXPECT_EQ(settled.balance(), 0.0_dec) << "ten dimes repaid by one";
    EXPECT_EQ(settled.repaid(), 1.0_dec);
}

} // namespace
