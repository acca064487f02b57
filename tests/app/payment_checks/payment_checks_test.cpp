// What the payment form refuses before anything is sent, in the order it checks, for a debt
// repayment, an order paid in full or in part, and the correction of a pending proof.
#include "data/models/payment_request.h"
#include "presentation/controllers/customer/payment_submission.h"

#include <gtest/gtest.h>

namespace {

// The parse result is dereferenced unchecked, so the text given here must be a valid decimal
// number.
Decimal dec(const char *text)
{
    return *Decimal::parse(QString::fromLatin1(text));
}

// An order that may go on credit; what is left of that credit is the second argument.
PaymentRequest order(const char *amount, const char *creditRemaining)
{
    PaymentRequest request;
    request.shopId = QStringLiteral("s1");
    request.amount = dec(amount);
    request.creditAvailable = true;
    request.creditRemaining = dec(creditRemaining);
    return request;
}

TEST(PaymentChecks, TheFirstFailingCheckIsTheRefusal)
{
    const PaymentRequest debt =
        PaymentRequest::debtRepayment(QStringLiteral("s1"), QStringLiteral("Alpha"), dec("12.5"));
    const PaymentRequest cash = order("100", "50");
    // A copy of the debt that differs only by its proof id, so the receipt rule alone can explain
    // a different answer.
    PaymentRequest correction = debt;
    correction.proofId = QStringLiteral("p1");
    const std::optional<QString> bank = QStringLiteral("bankily");
    const std::optional<QString> receipt = QStringLiteral("/tmp/r.png");
    using R = PaymentRefusal;
    // Most rows break one check and keep the rest valid, which ties the refusal to that check; the
    // "no bank" row breaks them all to show which comes first. The last value says whether the
    // payment is a part. A part must be below the total, and what it leaves must fit the credit
    // left: 40.75 of 100 leaves 59.25, above 50, while 50 leaves exactly 50 and passes. Paid in
    // full, even 150 is accepted.
    const struct
    {
        const char *what;
        // Held by reference, so the requests above have to be declared before the table and
        // outlive it.
        const PaymentRequest &request;
        PaymentFormValues values;
        std::optional<R> refusal;
    } cases[] = {
        {"everything given", debt, {bank, " 4600 ", receipt, dec("12.5"), false}, std::nullopt},
        {"no bank before anything else", debt, {std::nullopt, "", std::nullopt, Decimal(), false}, R::NoBank},
        {"no sender", debt, {bank, "  ", receipt, dec("12.5"), false}, R::NoSender},
        {"a sender with letters", debt, {bank, "46a0", receipt, dec("12.5"), false}, R::SenderNotDigits},
        {"Arabic-Indic digits are digits",
         debt,
         {bank, QStringLiteral("\u0664\u0666"), receipt, dec("1"), false},
         std::nullopt},
        {"no receipt for a new proof", debt, {bank, "4600", std::nullopt, dec("12.5"), false}, R::NoReceipt},
        {"a correction keeps its receipt",
         correction,
         {bank, "4600", std::nullopt, dec("12.5"), false},
         std::nullopt},
        {"no amount", debt, {bank, "4600", receipt, Decimal(), false}, R::NoAmount},
        {"a negative amount", debt, {bank, "4600", receipt, dec("-1"), false}, R::NoAmount},
        {"a repayment above the debt", debt, {bank, "4600", receipt, dec("12.51"), false}, R::AboveDebt},
        {"an order paid in full above its total",
         cash,
         {bank, "4600", receipt, dec("150"), false},
         std::nullopt},
        {"a part equal to the total", cash, {bank, "4600", receipt, dec("100"), true}, R::PartNotBelowTotal},
        {"a part leaving more than the credit left",
         cash,
         {bank, "4600", receipt, dec("40.75"), true},
         R::AboveCredit},
        {"a part leaving the credit left exactly",
         cash,
         {bank, "4600", receipt, dec("50"), true},
         std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PaymentSubmission::firstRefusal(c.request, c.values), c.refusal) << c.what;
}

TEST(PaymentChecks, TheSenderNumberIsSentInAsciiDigits)
{
    // No value means the number is refused; an empty one means nothing was typed, which is not an
    // error here but is what firstRefusal() reports as NoSender. Outer spaces are trimmed and
    // inner ones kept, while a plus sign or a dash is enough to refuse the number.
    const struct
    {
        QString typed;
        std::optional<QString> sent;
    } cases[] = {
        {QStringLiteral(" 46 00 "), QStringLiteral("46 00")},
        {QStringLiteral("\u0664\u0666\u0660\u0660"), QStringLiteral("4600")},
        {QStringLiteral("+222"), std::nullopt},
        {QStringLiteral("46-00"), std::nullopt},
        {QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PaymentSubmission::senderNumber(c.typed), c.sent) << c.typed.toStdString();
}

} // namespace
