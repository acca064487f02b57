// The account's remote procedures through /rest/v1/rpc, ratings, and the report and feedback
// rules the account services rely on.
#include "account_world.h"

#include <functional>

using namespace accounttest;

namespace {

// Procedure errors are told apart by the "message" field of the JSON body. A body without such a
// string gives an empty QString, so a call that wrongly succeeds cannot match an expected code.
QString messageOf(const Reply &r)
{
    return r.json().object().value(QLatin1String("message")).toString();
}

// Fixed ids let the same order be named in the insert and in the request. The tests insert this
// one as 'completed' and the other as 'preparing'.
const QString kOrderDone = QStringLiteral("00000000-0000-4000-8000-00000000000d");
const QString kOrderOpen = QStringLiteral("00000000-0000-4000-8000-00000000000e");

} // namespace

TEST_F(AccountWorld, TheProfileIsTheWholeRowOrNull)
{
    const Reply shop = rpc("shop", "get_my_profile");
    ASSERT_EQ(shop.status, 200) << shop.body.constData();
    const QJsonObject profile = shop.json().object();
    EXPECT_EQ(profile.value(QLatin1String("id")), idOf("shop"));
    EXPECT_EQ(profile.value(QLatin1String("has_staff_pin")), true);
    EXPECT_EQ(profile.value(QLatin1String("email")), kShopEmail);
    EXPECT_TRUE(profile.value(QLatin1String("created_at")).isString());
    // The expected size comes from the catalogue, not from a fixed number: if users had 20
    // columns, the profile would need 21 keys. A column added to the table but not returned by the
    // procedure fails here.
    EXPECT_EQ(profile.size(), one("select count(*) + 1 from information_schema.columns "
                                  "where table_schema = 'public' and table_name = 'users'")
                                  .toInt());
    // An account without a staff PIN must get an explicit false. A missing key would read as
    // Undefined, which does not equal false.
    EXPECT_EQ(rpc("cust", "get_my_profile").json().object().value(QLatin1String("has_staff_pin")), false);

    // A signed-out caller gets a plain null with status 200, not an error. The raw text is
    // compared because a QJsonDocument holds an object or an array, not a bare null.
    const Reply anon = rpc("anon", "get_my_profile");
    EXPECT_EQ(anon.status, 200);
    EXPECT_EQ(anon.body.trimmed(), "null");
}

TEST_F(AccountWorld, AcceptTermsStampsTheTimeAndTheVersion)
{
    // Every stamp is cleared first, so the count of 1 further down proves that the call stamped
    // the caller's row and no other.
    su("update users set terms_accepted_at = null");
    const Reply r = rpc("cust", "accept_terms", R"({"p_version":"2026-07"})");
    EXPECT_LT(r.status, 300) << r.body.constData();
    // The server sets the time, so the test accepts a window of one minute instead of an exact
    // value.
    EXPECT_EQ(one("select terms_accepted_at > now() - interval '1 minute' from users where id = '{CUST}'"),
              "true");
    EXPECT_EQ(one("select terms_version from private.user_secrets where user_id = '{CUST}'"), "2026-07");
    EXPECT_EQ(one("select count(*) from users where terms_accepted_at is not null"), "1");

    // A ban is refused with its own code, while for a signed-out caller only the failure itself is
    // fixed, not its code.
    EXPECT_EQ(messageOf(rpc("banned", "accept_terms", R"({"p_version":"2026-07"})")), "account_banned");
    EXPECT_GE(rpc("anon", "accept_terms", R"({"p_version":"2026-07"})").status, 400);
}

TEST_F(AccountWorld, VerifyPinKnowsOnlyTheOwnerPinAndCountsWrongOnes)
{
    // The rows run in order and build on each other, so moving one changes the expected counts.
    // For the shop the counter goes 0, 1, 2, stays at 2 for the malformed "12", falls back to 0
    // when staff give the right PIN, then rises to 1. The customer has a counter of his own, still
    // at 0.
    const struct
    {
        const char *who, *pin, *answer;
        int failed;
    } cases[] = {
        {"shop", "123456", "true", 0}, {"shop", "654321", "false", 1}, {"shop", "000000", "false", 2},
        {"shop", "12", "false", 2},    {"staff", "123456", "true", 0}, {"staff", "654321", "false", 1},
        {"cust", "111111", "true", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.who) + " " + c.pin);
        const Reply r =
            rpc(QLatin1String(c.who), "verify_pin", QStringLiteral(R"({"p_pin":"%1"})").arg(c.pin));
        // A wrong PIN is an answer, not an error: the status stays 200 and the body says false.
        EXPECT_EQ(r.status, 200) << r.body.constData();
        EXPECT_EQ(r.body.trimmed(), QByteArray(c.answer));
        // Staff have no counter of their own here. Their tries are looked up on the shop's row,
        // which is why "staff" is mapped to the shop's id.
        EXPECT_EQ(one("select failed_attempts from private.user_secrets where user_id = $1",
                      {idOf(QLatin1String(c.who) == QLatin1String("staff") ? "shop" : c.who)})
                      .toInt(),
                  c.failed);
    }
    EXPECT_GE(rpc("anon", "verify_pin", R"({"p_pin":"123456"})").status, 400);
}

TEST_F(AccountWorld, EmailNotificationsAreTheOwnersChoice)
{
    // Switching off and then on again checks both directions whatever the starting value, and
    // leaves the shop switched on for the last count.
    EXPECT_LT(rpc("shop", "set_email_notifications", R"({"p_enabled":false})").status, 300);
    EXPECT_EQ(one("select email_notifications from users where id = '{SHOP}'"), "false");
    EXPECT_LT(rpc("shop", "set_email_notifications", R"({"p_enabled":true})").status, 300);
    EXPECT_EQ(one("select email_notifications from users where id = '{SHOP}'"), "true");

    // A JSON null is refused instead of being taken as false. Staff, whose PIN tries do count on
    // the shop's row, may not change this setting for the owner.
    EXPECT_EQ(messageOf(rpc("shop", "set_email_notifications", R"({"p_enabled":null})")), "invalid_input");
    EXPECT_EQ(messageOf(rpc("staff", "set_email_notifications", R"({"p_enabled":false})")), "unauthorized");
    EXPECT_EQ(messageOf(rpc("banned", "set_email_notifications", R"({"p_enabled":false})")),
              "account_banned");
    // The refused calls from staff and the banned account asked for false, so a row found switched
    // off here would mean that one of them got through.
    EXPECT_EQ(one("select count(*) from users where not email_notifications"), "0");
}

TEST_F(AccountWorld, SupportRequestsAnswerAnUnknownNameLikeAKnownOne)
{
    // Both lambdas call as anon, since somebody who has lost his PIN cannot sign in.
    const auto ask = [this](const QString &name) {
        return rpc("anon", "has_open_support_request", QStringLiteral(R"({"p_username":"%1"})").arg(name));
    };
    const auto create = [this](const QString &name) {
        return rpc("anon", "create_support_request",
                   QStringLiteral(R"({"p_username":"%1","p_reason":"pin_recovery"})").arg(name));
    };
    // The first name belongs to an account and the second to none. A signed-out caller must not be
    // able to tell which is which.
    const QString known = QStringLiteral("shop_a"), unknown = QStringLiteral("ghost_1");
    // Each lambda has its own type, so std::function gives the array a common one. The order
    // covers four states: no request yet, a first request, an open request, and a repeated one.
    const std::function<Reply(const QString &)> steps[] = {ask, create, ask, create};
    for (const auto &step : steps) {
        const Reply a = step(known);
        const Reply b = step(unknown);
        EXPECT_LT(a.status, 300) << a.body.constData();
        // Status and body must both agree at every step. A difference in either would tell the
        // caller whether the name exists.
        EXPECT_EQ(a.status, b.status);
        EXPECT_EQ(a.body, b.body);
    }
    // By now each name has been asked for twice and requested twice, so an open request must be
    // reported.
    EXPECT_EQ(ask(known).body.trimmed(), "true");
    // The difference is kept only inside the table: the unknown name has a null user_id. Two
    // create calls for each name leave one open row, so a repeat adds nothing.
    EXPECT_EQ(one("select string_agg(username || ':' || (user_id is not null)::text || ':' || reason, ',' "
                  "order by username) from private.support_requests where status = 'open'"),
              "ghost_1:false:pin_recovery,shop_a:true:pin_recovery");

    EXPECT_EQ(
        messageOf(rpc("anon", "create_support_request", R"({"p_username":"shop_a","p_reason":"other"})")),
        "invalid_input");
    EXPECT_EQ(messageOf(ask(QStringLiteral("No Such Name"))), "username_invalid");
    EXPECT_EQ(messageOf(rpc("banned", "create_support_request",
                            R"({"p_username":"banned","p_reason":"pin_recovery"})")),
              "account_banned");
}

// A stranger's lookups of a name leave its owner's own: the name's count is kept per address.
TEST_F(AccountWorld, SupportCallsNamingAnAccountFromElsewhereLeaveItsOwnerIn)
{
    const QString args = QStringLiteral(R"({"p_username":"shop_a"})");
    // Ten lookups use up what one address may ask about one name. ASSERT stops at the first
    // refusal, because the checks below mean nothing unless all ten were accepted.
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(rpcAt(QStringLiteral("127.0.0.22"), "anon", "has_open_support_request", args).status, 200)
            << i;
    EXPECT_EQ(rpcAt(QStringLiteral("127.0.0.22"), "anon", "has_open_support_request", args).status, 429);
    const Reply own =
        rpc("anon", "create_support_request", R"({"p_username":"shop_a","p_reason":"pin_recovery"})");
    EXPECT_LT(own.status, 300) << own.body.constData();
    EXPECT_EQ(rpc("anon", "has_open_support_request", args).body.trimmed(), "true");
}

TEST_F(AccountWorld, SupportRequestsAreThrottledPerNameAndPerAddress)
{
    const auto ask = [this](const QString &name) {
        return rpc("anon", "has_open_support_request", QStringLiteral(R"({"p_username":"%1"})").arg(name));
    };
    // The limit for one name is reached exactly here: calls 1 to 10 pass and the eleventh is
    // refused.
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(ask(QStringLiteral("shop_a")).status, 200);
    const Reply refused = ask(QStringLiteral("shop_a"));
    EXPECT_EQ(refused.status, 429) << refused.body.constData();
    EXPECT_EQ(messageOf(refused), "rate_limited");
    // The details must be a string holding a positive whole number. A JSON number would make
    // toString() empty, which toInt() turns into 0, and the check would fail.
    EXPECT_GT(refused.json().object().value(QLatin1String("details")).toString().toInt(), 0);
    // 30 from one address in an hour, whatever the names.
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(ask(QStringLiteral("name_%1").arg(i)).status, 200) << i;
    // Ten accepted lookups of shop_a and twenty of other names make thirty, so this one is over
    // the limit although its name is new. The refused eleventh lookup takes no share, or name_19
    // would already have been turned away.
    EXPECT_EQ(ask(QStringLiteral("another")).status, 429);
    // The address counters must be filed under the caller's address. A single distinct subject
    // shows that the changing names did not split the count.
    EXPECT_EQ(one("select string_agg(distinct subject, ',') from private.rate_counters "
                  "where bucket = 'support:address'"),
              "127.0.0.1");
}

TEST_F(AccountWorld, RatingsAreGivenOnceAndReadByWhoeverSeesTheTarget)
{
    // One completed order between the two is the ground for all three ratings below: the order,
    // the shop by its customer, and the customer by the shop.
    su("insert into orders (id, shop_id, customer_id, status, total) values ($1, '{SHOP}', '{CUST}', "
       "'completed', 10)",
       {kOrderDone});
    // The two-argument arg() fills %1 and %2 in one pass, then the second call puts the stars in
    // %3, outside quotes so that they travel as a number.
    const auto rate = [this](const char *who, const char *type, const QString &id, int stars) {
        return rpc(QLatin1String(who), "rate",
                   QStringLiteral(R"({"p_type":"%1","p_id":"%2","p_stars":%3})").arg(type, id).arg(stars));
    };
    const auto rating = [this](const char *who, const char *type, const QString &id) {
        return rpc(QLatin1String(who), "get_rating",
                   QStringLiteral(R"({"p_type":"%1","p_id":"%2"})").arg(type, id));
    };
    // A target without ratings answers zeros, not null or an error. Comparing whole objects also
    // fails on an extra key.
    EXPECT_EQ(rating("cust", "order", kOrderDone).json().object(),
              (QJsonObject{{"avg", 0}, {"count", 0}, {"mine", 0}}));
    EXPECT_LT(rate("cust", "order", kOrderDone, 4).status, 300);
    EXPECT_LT(rate("cust", "shop", idOf("shop"), 5).status, 300);
    EXPECT_LT(rate("shop", "customer", idOf("cust"), 2).status, 300);
    EXPECT_EQ(rating("cust", "order", kOrderDone).json().object(),
              (QJsonObject{{"avg", 4}, {"count", 1}, {"mine", 4}}));
    // The average and the count are the same for both readers, but "mine" belongs to the caller.
    // The shop did not rate this order and so gets 0.
    EXPECT_EQ(rating("shop", "order", kOrderDone).json().object(),
              (QJsonObject{{"avg", 4}, {"count", 1}, {"mine", 0}}));
    EXPECT_EQ(rating("shop", "shop", idOf("shop")).json().object().value(QLatin1String("avg")), 5);
    // The customer was given 2 stars by the shop, yet his own "mine" is 0 because he is the one
    // rated, not the one rating.
    EXPECT_EQ(rating("cust", "customer", idOf("cust")).json().object().value(QLatin1String("mine")), 0);

    // The second try carries other stars on purpose: the stored value must stay 4, so a repeat
    // neither adds to a rating nor replaces it.
    const Reply again = rate("cust", "order", kOrderDone, 1);
    EXPECT_EQ(messageOf(again), "already_rated") << again.body.constData();
    EXPECT_EQ(one("select stars from private.ratings where kind = 'order'"), "4");
}

TEST_F(AccountWorld, RatingRefusalsAnswerTheirCode)
{
    // Both orders link the same shop and customer and differ in status. The completed one entitles
    // this customer to rate the shop, so the rows with 0 and 6 stars can fail only on their range.
    su("insert into orders (id, shop_id, customer_id, status, total) values ($1, '{SHOP}', '{CUST}', "
       "'completed', 10), ($2, '{SHOP}', '{CUST}', 'preparing', 5)",
       {kOrderDone, kOrderOpen});
    // The stars in the get_rating rows are just fillers and are not sent. An unknown kind answers
    // "unauthorized", the same as a target the caller has no link to, while stars outside 1 to 5
    // answer "invalid_input".
    const struct
    {
        const char *name, *who, *procedure, *type, *target;
        int stars;
        const char *error;
    } cases[] = {
        {"an order not completed yet", "cust", "rate", "order", "{OPEN}", 5, "unauthorized"},
        {"another customer's order", "stranger", "rate", "order", "{DONE}", 5, "unauthorized"},
        {"the shop rates its own order", "shop", "rate", "order", "{DONE}", 5, "unauthorized"},
        {"a shop of which he is no customer", "stranger", "rate", "shop", "{SHOP}", 5, "unauthorized"},
        {"a customer not of his shop", "shop", "rate", "customer", "{STRANGER}", 5, "unauthorized"},
        {"a customer rates a customer", "cust", "rate", "customer", "{STRANGER}", 5, "unauthorized"},
        {"an unknown kind", "cust", "rate", "product", "{SHOP}", 5, "unauthorized"},
        {"no star", "cust", "rate", "shop", "{SHOP}", 0, "invalid_input"},
        {"six stars", "cust", "rate", "shop", "{SHOP}", 6, "invalid_input"},
        {"under a ban", "banned", "rate", "shop", "{SHOP}", 5, "account_banned"},
        {"a stranger reads a shop", "stranger", "get_rating", "shop", "{SHOP}", 0, "unauthorized"},
        {"a stranger reads an order", "stranger", "get_rating", "order", "{DONE}", 0, "unauthorized"},
        {"a stranger reads a customer", "stranger", "get_rating", "customer", "{CUST}", 0, "unauthorized"},
        {"a shop reads a customer not its own", "shop", "get_rating", "customer", "{STRANGER}", 0,
         "unauthorized"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The account placeholders are filled first. {DONE} and {OPEN} exist only in this table
        // and are replaced on the next line.
        QString target = fill(QLatin1String(c.target));
        target.replace(QLatin1String("{DONE}"), kOrderDone).replace(QLatin1String("{OPEN}"), kOrderOpen);
        QJsonObject args{{"p_type", c.type}, {"p_id", target}};
        // get_rating takes only the type and the id, so the stars are added for rate alone.
        if (QLatin1String(c.procedure) == QLatin1String("rate"))
            args.insert(QStringLiteral("p_stars"), c.stars);
        const Reply r = rpc(QLatin1String(c.who), QLatin1String(c.procedure),
                            QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact)));
        EXPECT_GE(r.status, 400);
        EXPECT_EQ(messageOf(r), QLatin1String(c.error)) << r.body.constData();
    }
    // Checked once after all rows: a refusal that answered its code but still stored a rating
    // would show up here.
    EXPECT_EQ(one("select count(*) from private.ratings"), "0");
    EXPECT_GE(rpc("anon", "rate", R"({"p_type":"shop","p_id":"{SHOP}","p_stars":5})").status, 400);
}

TEST_F(AccountWorld, ReportsAndFeedbackKeepTheirRules)
{
    // Reports and feedback are written straight to their tables through the REST endpoint, not by
    // a procedure, so the rules under test must hold for a plain insert. The Prefer header asks
    // for no row in the reply.
    const auto post = [this](const char *who, const char *table, const QString &body) {
        return call("POST", QStringLiteral("/rest/v1/%1").arg(QLatin1String(table)), fill(body).toUtf8(),
                    tokenOf(QLatin1String(who)), {{"Prefer", "return=minimal"}});
    };
    // The roles are wrong on purpose: a customer reports a shop, but the body claims the reverse.
    // arg() sets the reporter, and {SHOP} is left for fill() in post.
    const QString report = QStringLiteral(
        R"({"reporter_id":"%1","context":"report_shop","reason":"other","reporter_role":"shop",)"
        R"("target_role":"customer","target_user_id":"{SHOP}"})");
    EXPECT_EQ(post("cust", "reports", report.arg(idOf("stranger"))).status, 403)
        << "the reporter is the caller";
    EXPECT_EQ(post("cust", "reports", report.arg(idOf("cust"))).status, 201);
    // The stored roles are the true ones, so what the client claimed about them was overwritten.
    EXPECT_EQ(one("select reporter_role || '>' || target_role from reports"), "customer>shop");
    EXPECT_EQ(messageOf(post("cust", "reports", report.arg(idOf("cust")))), "duplicate_report");

    // Three notes are accepted and the fourth is refused. Each has its own text, so the refusal
    // comes from their number and not from a repeated message.
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(post("cust", "user_feedback",
                       QStringLiteral(R"({"user_id":"{CUST}","message":"note %1"})").arg(i))
                      .status,
                  201);
    const Reply fourth = post("cust", "user_feedback", R"({"user_id":"{CUST}","message":"note 4"})");
    EXPECT_EQ(messageOf(fourth), "rate_limited") << fourth.body.constData();
    EXPECT_EQ(one("select count(*) from user_feedback"), "3");

    // Presence and the push token stay writable under a ban.
    const Reply presence =
        call("PATCH", QStringLiteral("/rest/v1/users?id=eq.%1").arg(idOf("banned")),
             R"({"last_seen":"2026-01-02T00:00:00Z","fcm_token":null})", tokenOf("banned"));
    // A 204 has no body to inspect, so the write is confirmed by reading the table.
    EXPECT_EQ(presence.status, 204) << presence.body.constData();
    EXPECT_EQ(one("select last_seen is not null from users where id = '{BANNED}'"), "true");
}
