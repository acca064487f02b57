// Moving an offline book onto an app account: only onto a customer who joined this shop, who is
// told the book is now on the account; nothing moves otherwise.
#include "world.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace rulestest;

namespace {

// Runs one conversion of an offline book per target customer and checks both the answer and the
// data behind it. Each case rebuilds the world, applies its own setup SQL, calls the procedure as
// shop A and compares the outcome. A refused case must leave both debt tables and the empty
// notifications table unchanged, while the accepted one must add up the debts and leave one French
// notice.
class OfflineConversion : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // {OA} owes shop A 250,000 on its offline book.
        su("update offline_debts set amount = 250000 where offline_customer_id = '{OA}';"
           "update users set language = 'fr' where id = '{CUST}';"
           "delete from notifications");
    }
};

TEST_F(OfflineConversion, OnlyAMemberReceivesTheBookAndIsTold)
{
    struct Case
    {
        const char *name;
        const char *setup;
        const char *customer;
        const char *expected;
    };
    const QList<Case> cases{
        {"a customer who never joined the shop", "", "{STR}", "not_member"},
        {"a customer the shop removed", "update shop_customers set is_active = false where customer_id = '{CUST}'",
         "{CUST}", "not_member"},
        {"a shop's own account", "", "{A}", "not_member"},
        {"a member", "", "{CUST}", "ok"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from a fresh world, otherwise the removal in the second case would still hold
        // when the member case expects ok.
        SetUp();
        if (qstrlen(c.setup) > 0)
            su(QString::fromUtf8(c.setup));
        // Taken after the setup SQL, so a difference can only come from the call.
        const QString before = fingerprint("debts") + fingerprint("offline_debts");
        const Reply r = rest("shopA", "POST", "/rest/v1/rpc/convert_offline_to_app",
                             QStringLiteral(R"({"p_offline_customer_id": "{OA}", "p_customer_id": "%1"})")
                                 .arg(QLatin1String(c.customer)));
        EXPECT_EQ(outcomeOf(r), c.expected) << r.body.constData();
        if (QLatin1String(c.expected) != "ok") {
            EXPECT_EQ(fingerprint("debts") + fingerprint("offline_debts"), before);
            EXPECT_EQ(one("select count(*) from notifications"), "0");
            continue;
        }
        // The 250000 moved from the offline book plus the 10 the customer already owed.
        EXPECT_EQ(one("select sum(amount)::text from debts where customer_id = '{CUST}'"), "250010");
        const QJsonArray notes = su("select type, title, body, data from notifications where user_id = '{CUST}'");
        ASSERT_EQ(notes.size(), 1);
        const QJsonObject note = notes.at(0).toObject();
        // French because SetUp set the customer's language to fr.
        EXPECT_EQ(note["title"].toString(), QString::fromUtf8("Carnet transféré"));
        EXPECT_TRUE(note["body"].toString().contains(QLatin1String("A"))) << "names the shop";
        EXPECT_EQ(note["data"].toObject()["route"].toString(), "/customer/debts");
    }
}

} // namespace
