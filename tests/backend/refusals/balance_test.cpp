// The balance and the membership lock every procedure uses, on the rule tests' world: shop A's
// customer CUST owes 10; STR is shop B's customer and a stranger to A.
#include "world.h"

using namespace rulestest;

namespace {

class BalanceTest : public WorldTest
{
protected:
    QString balance(const char *shop, const char *customer)
    {
        return one(QStringLiteral("select private.balance('%1', '%2')")
                       .arg(QLatin1String(shop), QLatin1String(customer)));
    }
    // Runs `call` and answers "" when it raised `code` with the refusals' state, else what happened.
    QString refusedWith(const QString &call, const QString &code)
    {
        return refusal(
            QStringLiteral("do $$ begin perform %1; raise exception 'no refusal'; "
                           "exception when sqlstate 'KR001' then "
                           "if sqlerrm <> '%2' then raise exception 'refused with %', sqlerrm; end if; "
                           "end $$")
                .arg(call, code));
    }
};

TEST_F(BalanceTest, TheBalanceIsTheSumOfTheLedger)
{
    EXPECT_EQ(balance("{A}", "{CUST}"), QStringLiteral("10"));
    su(QStringLiteral("insert into debts (customer_id, shop_id, amount, description) values "
                      "('{CUST}', '{A}', 25.50, 'manual_debt'), ('{CUST}', '{A}', -5.25, 'repayment'), "
                      "('{STR}', '{B}', 7, 'manual_debt')"));
    EXPECT_EQ(balance("{A}", "{CUST}"), QStringLiteral("30.25"));
    // Another shop's book and another customer's rows stay apart; no rows owe nothing.
    EXPECT_EQ(balance("{B}", "{STR}"), QStringLiteral("7"));
    EXPECT_EQ(balance("{B}", "{CUST}"), QStringLiteral("0"));
    EXPECT_EQ(balance("{A}", "{STR}"), QStringLiteral("0"));
    // More paid than owed reads as credit.
    su(QStringLiteral("insert into debts (customer_id, shop_id, amount, description) "
                      "values ('{CUST}', '{A}', -40, 'repayment')"));
    EXPECT_EQ(balance("{A}", "{CUST}"), QStringLiteral("-9.75"));
}

TEST_F(BalanceTest, AClosedBookKeepsItsBalance)
{
    su(QStringLiteral("update shop_customers set credit_enabled = false, is_active = false "
                      "where shop_id = '{A}' and customer_id = '{CUST}'"));
    EXPECT_EQ(balance("{A}", "{CUST}"), QStringLiteral("10"));
}

TEST_F(BalanceTest, TheLockAnswersTheActiveMembershipOrRefuses)
{
    EXPECT_EQ(one(QStringLiteral("select m.customer_id from private.lock_membership('{A}', '{CUST}') m")),
              idOf(QStringLiteral("customer")));
    EXPECT_EQ(
        refusedWith(QStringLiteral("private.lock_membership('{A}', '{STR}')"), QStringLiteral("not_member")),
        QString());
    EXPECT_EQ(refusedWith(QStringLiteral("private.lock_membership('{A}', '{STR}', 'credit_not_allowed')"),
                          QStringLiteral("credit_not_allowed")),
              QString());
    // Asked without a refusal, a missing membership is an empty row.
    EXPECT_EQ(one(QStringLiteral("select m.id is null from private.lock_membership('{A}', '{STR}', null) m")),
              QStringLiteral("true"));
    su(QStringLiteral(
        "update shop_customers set is_active = false where shop_id = '{A}' and customer_id = '{CUST}'"));
    EXPECT_EQ(
        refusedWith(QStringLiteral("private.lock_membership('{A}', '{CUST}')"), QStringLiteral("not_member")),
        QString());
}

} // namespace
