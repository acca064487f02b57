// Account calls sent at once: two registrations of one name make one account, two username
// changes inside the cooldown make one change, and first e-mail code requests make one code.
#include "world.h"

#include <QJsonObject>

using namespace rulestest;

namespace {

TEST_F(WorldTest, RegistrationsRacingForOneNameMakeOneAccount)
{
    // The four requests share the username and differ only in the display name, %1 becoming 0 to
    // 3, so whichever one wins, the other three must lose on the username alone.
    const QString body = QStringLiteral(R"({"username": "race_name", "pin": "123456", "role": "customer",
                                            "name": "%1", "terms_accepted": true})");
    QList<BatchCall> calls;
    for (int i = 0; i < 4; ++i)
        calls.append({"anon", "POST", "/functions/v1/register", body.arg(i)});
    // The count before the race, so the last check can ask for growth by exactly one whatever
    // accounts the world starts with.
    const QString authUsers = one("select count(*) from auth.users");
    int made = 0;
    // Share row exclusive mode still lets plain reads of users through but holds back inserts, so
    // while it is held several calls can find the name free before any of them writes it.
    for (const Reply &r : atOnce(calls, "lock table public.users in share row exclusive mode", 2)) {
        if (r.status == 200) {
            ++made;
            continue;
        }
        EXPECT_EQ(r.status, 409) << r.body.constData();
        EXPECT_EQ(r.json().object().value(QLatin1String("error")).toString(), "username_exists");
    }
    EXPECT_EQ(made, 1);
    EXPECT_EQ(one("select count(*) from users where username = 'race_name'"), "1");
    EXPECT_EQ(one("select count(*) from auth.users").toInt(), authUsers.toInt() + 1)
        << "the refused ones leave no auth user behind";
}

TEST_F(WorldTest, UsernameChangesAtOnceMakeOneChange)
{
    // Each call asks for its own name, cust_0 to cust_3, so no call can fail because another took
    // its name and only the cooldown can refuse the losers.
    QList<BatchCall> calls;
    for (int i = 0; i < 4; ++i)
        calls.append({"customer", "POST", "/functions/v1/change-username",
                      QStringLiteral(R"({"username": "cust_%1", "pin": "123456"})").arg(i)});
    int changed = 0;
    for (const Reply &r : atOnce(calls, "lock table private.user_secrets in exclusive mode", 2)) {
        if (r.status == 200) {
            ++changed;
            continue;
        }
        EXPECT_EQ(r.json().object().value(QLatin1String("error")).toString(), "username_cooldown")
            << r.body.constData();
    }
    EXPECT_EQ(changed, 1);
    // The escaped underscore matches a literal one; unescaped, LIKE would let it stand for any
    // character.
    EXPECT_EQ(one("select count(*) from users where username like 'cust\\_%'"), "1");
}

// A first request has no code to wait behind yet: requests at once still make one code a minute.
TEST_F(WorldTest, FirstEmailCodeRequestsAtOnceMakeOneCode)
{
    QList<BatchCall> calls;
    for (int i = 0; i < 6; ++i)
        calls.append({"customer", "POST", "/functions/v1/send-email-otp",
                      QStringLiteral(R"({"mode": "verify", "email": "race@example.com"})")});
    QStringList outcomes;
    for (const Reply &r : atOnce(calls, "lock table private.email_codes in exclusive mode", 2))
        outcomes << (r.status == 200 ? QStringLiteral("ok")
                                     : r.json().object().value(QLatin1String("error")).toString());
    // One ok and five rate_limited account for all six calls, so any other error fails the test;
    // the joined list shows what came instead.
    EXPECT_EQ(outcomes.count(QStringLiteral("ok")), 1) << outcomes.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(outcomes.count(QStringLiteral("rate_limited")), 5) << outcomes.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(one("select count(*) from private.mail_outbox where to_address = 'race@example.com'"), "1");
    EXPECT_EQ(one("select count(*) from private.email_code_sends"), "1");
}

} // namespace
