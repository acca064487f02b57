// The debt rules of a credit book without a screen: the customer's card and leaving a shop, and
// what the shop may write to a book.
#include "presentation/controllers/customer/membership_book.h"
#include "presentation/controllers/shop/book_rules.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Dereferences the parse result without looking at it, so the text has to be a literal that
// Decimal can read.
Decimal dec(const char *text)
{
    return *Decimal::parse(QString::fromLatin1(text));
}

// Starts from a plain member row with no credit keys and lays `extra` over it. Inserting a key
// that exists replaces its value, so a test can also override a base field.
std::optional<ShopCustomerModel> membership(const QJsonObject &extra)
{
    QJsonObject row{{"id", "m-1"},
                    {"shop_id", "shop-a"},
                    {"customer_id", "c-1"},
                    {"joined_via", "qr"},
                    {"joined_at", "2026-01-05T08:00:00Z"},
                    {"name", "Client"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        row.insert(it.key(), it.value());
    return ShopCustomerModel::fromMap(row);
}

TEST(BookRulesTest, TheCustomersCardReadsItsBook)
{
    // A fixed clock keeps the expiry case stable: 2026-03-01 lies nine days before this instant,
    // whatever day the test runs.
    const QDateTime now = QDateTime::fromString("2026-03-10T12:00:00Z", Qt::ISODate);
    const struct
    {
        const char *what;
        std::optional<ShopCustomerModel> member;
        const char *balance;
        // Expected answers in the order the rows give them; six bare booleans in a line are easy
        // to swap, so keep this order when adding a case.
        bool owes, creditOn, expired, limitReached, mayClose, section;
        // No value stands for a book without a ceiling as well as for no book, which is why an
        // enabled book without credit_limit expects std::nullopt and not zero.
        std::optional<Decimal> limit;
    } cases[] = {
        {"not a member", std::nullopt, "0", false, false, false, false, false, false, std::nullopt},
        {"member, no book, nothing owed", membership({}), "0", false, false, false, false, false, false,
         std::nullopt},
        {"member owing without a book", membership({{"debt_balance", 0.01}}), "0.01", true, false, false,
         false, false, true, std::nullopt},
        {"a book with room",
         membership({{"credit_enabled", true}, {"credit_limit", 500}, {"debt_balance", 200}}), "200", true,
         true, false, false, false, true, dec("500")},
        {"a book at its limit",
         membership({{"credit_enabled", true}, {"credit_limit", 500}, {"debt_balance", 500}}), "500", true,
         true, false, true, false, true, dec("500")},
        {"a book repaid, expired",
         membership(
             {{"credit_enabled", true}, {"debt_balance", 0}, {"credit_expiry", "2026-03-01T00:00:00Z"}}),
         "0", false, true, true, false, true, true, std::nullopt},
        {"a book in credit", membership({{"credit_enabled", true}, {"debt_balance", -20}}), "-20", false,
         true, false, false, true, true, std::nullopt},
    };
    for (const auto &row : cases) {
        const MembershipBook book(row.member, now);
        EXPECT_EQ(book.balance(), dec(row.balance)) << row.what;
        EXPECT_EQ(book.owes(), row.owes) << row.what;
        EXPECT_EQ(book.creditOn(), row.creditOn) << row.what;
        EXPECT_EQ(book.expired(), row.expired) << row.what;
        EXPECT_EQ(book.limit(), row.limit) << row.what;
        // The limit counts as reached on equality: 500 owed of 500 is true, 200 of 500 is false.
        // Without a limit it stays false.
        EXPECT_EQ(book.limitReached(), row.limitReached) << row.what;
        // Closing needs an enabled book and nothing owed. The member without a book owes 0 and
        // still gets false, while balances of 0 and -20 on an enabled book give true, expired or
        // not.
        EXPECT_EQ(book.mayClose(), row.mayClose) << row.what;
        // With no offer and no request, the section depends on the book alone: a debt of 0.01 is
        // enough to show it even when credit is off.
        EXPECT_EQ(book.showsSection(false, false), row.section) << row.what;
        EXPECT_TRUE(book.showsSection(true, false)) << row.what << ": an offer always shows";
        EXPECT_TRUE(book.showsSection(false, true)) << row.what << ": a request always shows";
        // Leaving is judged from the balance alone, so 0.01 holds the customer back and -20 does
        // not.
        EXPECT_EQ(MembershipBook::mayLeave(book.balance()), !row.owes) << row.what;
    }
}

TEST(BookRulesTest, TheShopsWritesFollowTheBalanceAndTheLimit)
{
    using R = BookRules::Refusal;
    // Passed as the third argument, this is the earliest expiry date the terms accept.
    const QDate tomorrow(2026, 3, 11);
    // The date is valid here, so the refusal can come only from the zero limit.
    EXPECT_EQ(BookRules::bookTerms(dec("0"), tomorrow, tomorrow), R::NoLimit);
    EXPECT_EQ(BookRules::bookTerms(dec("100"), std::nullopt, tomorrow), R::NoExpiry);
    // One day before the earliest date is refused with the same answer as a missing date; the next
    // check shows that the earliest date itself passes.
    EXPECT_EQ(BookRules::bookTerms(dec("100"), QDate(2026, 3, 10), tomorrow), R::NoExpiry);
    EXPECT_EQ(BookRules::bookTerms(dec("100"), tomorrow, tomorrow), R::None);

    const struct
    {
        const char *what;
        bool deduct;
        const char *amount, *balance;
        bool creditEnabled;
        std::optional<Decimal> limit;
        // The three rules are asked separately, so one row can expect different refusals:
        // deducting 10 from a balance of 0 is NothingDue for the entry and AboveDue for the
        // amount, yet the book may close.
        R entry, amountRule, close;
    } cases[] = {
        {"deduct with nothing due", true, "10", "0", true, std::nullopt, R::NothingDue, R::AboveDue, R::None},
        {"deduct all that is due", true, "50", "50", true, std::nullopt, R::None, R::None, R::StillOwes},
        {"deduct more than is due", true, "50.01", "50", true, std::nullopt, R::None, R::AboveDue,
         R::StillOwes},
        {"add to a closed book", false, "10", "0", false, std::nullopt, R::BookClosed, R::None, R::None},
        {"add up to the limit", false, "100", "400", true, dec("500"), R::None, R::None, R::StillOwes},
        {"add past the limit", false, "100.01", "400", true, dec("500"), R::None, R::AboveLimit,
         R::StillOwes},
        {"add when no limit counts", false, "1000", "400", true, std::nullopt, R::None, R::None,
         R::StillOwes},
        {"a book in credit closes", false, "1", "-5", true, std::nullopt, R::None, R::None, R::None},
    };
    for (const auto &row : cases) {
        // The entry rule gets no amount: it tells whether this kind of entry can be made at all,
        // before a sum is known.
        EXPECT_EQ(BookRules::entry(row.deduct, dec(row.balance), row.creditEnabled), row.entry) << row.what;
        // Adding compares balance plus amount with the limit, equality allowed: 400 + 100 = 500
        // passes and 400 + 100.01 = 500.01 is AboveLimit. Deducting compares the amount with the
        // balance, so 50 of 50 passes and 50.01 does not.
        EXPECT_EQ(BookRules::amount(row.deduct, dec(row.amount), dec(row.balance), row.limit), row.amountRule)
            << row.what;
        EXPECT_EQ(BookRules::close(dec(row.balance)), row.close) << row.what;
    }
}

} // namespace
