// The shop owner's PIN-confirmed procedures through /rest/v1/rpc: sign out everywhere, the staff
// PIN and the bank numbers. Every refusal from a fresh world, with what must not have changed;
// a wrong PIN stays counted towards the lock-out.
#include "account_world.h"

#include <cctype>

using namespace accounttest;

namespace {

// A body that is no JSON object, or has no "message", gives an empty string rather than an error.
// Each row of the table expects a non-empty message, so such a reply fails the comparison.
QString messageOf(const Reply &r)
{
    return r.json().object().value(QLatin1String("message")).toString();
}

// One refused call and the one value that must read right after it. The texts may hold
// placeholders such as {SHOP} or {STAFF_PIN}; the test hands them on unexpanded to su, rpc and
// one.
struct OwnerRefusal
{
    // Also becomes part of the test's name through rowName, so spaces and apostrophes are fine
    // here.
    const char *name;
    const char *setup; // SQL run first, or nullptr
    const char *who;
    const char *procedure;
    // The JSON body as raw text, so that a row can also send shapes the procedure must refuse,
    // such as a number where text is due.
    const char *args;
    // In this table 400 answers a wrong role, a ban or malformed input, 401 a wrong PIN, 409 a
    // staff PIN equal to the owner's, and 423 a locked account.
    int status;
    const char *message;
    const char *after; // a query whose first value must then read `afterValue`
    const char *afterValue;
};

// "<failed attempts>/<revoked sessions>" of an account.
#define COUNTS(who)                                                                                          \
    "select (select failed_attempts from private.user_secrets where user_id = '{" who "}') || '/' || "       \
    "(select count(*) from auth.sessions where revoked_at is not null)"
// "<failed attempts of the shop>/<the staff PIN is still 654321>"
#define STAFF_KEPT                                                                                           \
    "select failed_attempts || '/' || private.secret_matches('{STAFF_PIN}', staff_pin_hash) "                \
    "from private.user_secrets where user_id = '{SHOP}'"
// "<failed attempts of the shop>/<the bank rows>"
#define BANKS                                                                                                \
    "select (select failed_attempts from private.user_secrets where user_id = '{SHOP}') || '/' || "          \
    "(select string_agg(bank || '=' || number, ',' order by bank) from shop_bank_accounts)"
// The arguments must be string literals, because the pieces are joined by the compiler.
// STAFF_ARGS("123456", "777777") gives {"p_owner_pin":"123456","p_staff_pin":"777777"}.
#define STAFF_ARGS(owner, staff) R"({"p_owner_pin":")" owner R"(","p_staff_pin":")" staff R"("})"
#define OWNER_ARGS(owner) R"({"p_owner_pin":")" owner R"("})"
// Unlike the PINs, `accounts` goes in without quotes around it: it is itself JSON, usually an
// object, and an array in the row that tests for one.
#define BANK_ARGS(owner, accounts) R"({"p_owner_pin":")" owner R"(","p_accounts":)" accounts "}"

// The role rows send the caller's account's right PIN, so the refusal can only come from the role
// and the count stays 0. "1/0" from COUNTS means one counted attempt and no revoked session; its
// second half looks at the sessions of all accounts, not just the caller's. The fifth wrong PIN is
// reached by setting the count to 4 first.
const OwnerRefusal kRefusals[] = {
    // Owner sessions only.
    {"sign out everywhere as staff", nullptr, "staff", "logout_everywhere", OWNER_ARGS("123456"), 400,
     "unauthorized", COUNTS("SHOP"), "0/0"},
    {"set the staff PIN as staff", nullptr, "staff", "set_staff_pin", STAFF_ARGS("123456", "777777"), 400,
     "unauthorized", STAFF_KEPT, "0/true"},
    {"clear the staff PIN as staff", nullptr, "staff", "clear_staff_pin", OWNER_ARGS("123456"), 400,
     "unauthorized", STAFF_KEPT, "0/true"},
    {"save bank numbers as staff", nullptr, "staff", "set_bank_accounts",
     BANK_ARGS("123456", R"({"sedad":"1"})"), 400, "unauthorized", BANKS, "0/click=999"},
    {"sign out everywhere under a ban", nullptr, "banned", "logout_everywhere", OWNER_ARGS("123456"), 400,
     "account_banned", COUNTS("BANNED"), "0/0"},
    // Shops only.
    {"a customer sets a staff PIN", nullptr, "cust", "set_staff_pin", STAFF_ARGS("111111", "777777"), 400,
     "shop_only", "select staff_pin_hash is null from private.user_secrets where user_id = '{CUST}'", "true"},
    {"a customer clears a staff PIN", nullptr, "cust", "clear_staff_pin", OWNER_ARGS("111111"), 400,
     "shop_only", COUNTS("CUST"), "0/0"},
    {"a customer saves bank numbers", nullptr, "cust", "set_bank_accounts",
     BANK_ARGS("111111", R"({"sedad":"1"})"), 400, "shop_only", BANKS, "0/click=999"},
    // The owner's own PIN, counted when wrong.
    {"another user's PIN", nullptr, "cust", "logout_everywhere", OWNER_ARGS("123456"), 401, "pin_incorrect",
     COUNTS("CUST"), "1/0"},
    {"the staff PIN for the owner's", nullptr, "shop", "clear_staff_pin", OWNER_ARGS("{STAFF_PIN}"), 401,
     "pin_incorrect", STAFF_KEPT, "1/true"},
    {"a wrong PIN for the bank numbers", nullptr, "shop", "set_bank_accounts",
     BANK_ARGS("000000", R"({"sedad":"1"})"), 401, "pin_incorrect", BANKS, "1/click=999"},
    {"a wrong PIN to sign out everywhere", nullptr, "shop", "logout_everywhere", OWNER_ARGS("000000"), 401,
     "pin_incorrect", COUNTS("SHOP"), "1/0"},
    {"the fifth wrong PIN", "update private.user_secrets set failed_attempts = 4 where user_id = '{SHOP}'",
     "shop", "set_staff_pin", STAFF_ARGS("000000", "777777"), 423, "account_locked",
     "select locked_until > now() + interval '14 minutes' from private.user_secrets where user_id = '{SHOP}'",
     "true"},
    {"the right PIN while locked",
     "update private.user_secrets set locked_until = now() + interval '5 minutes' where user_id = '{SHOP}'",
     "shop", "set_staff_pin", STAFF_ARGS("123456", "777777"), 423, "account_locked", STAFF_KEPT, "0/true"},
    // Malformed input costs no attempt.
    {"a malformed owner PIN", nullptr, "shop", "logout_everywhere", OWNER_ARGS("12a456"), 400, "pin_invalid",
     COUNTS("SHOP"), "0/0"},
    {"a five-digit staff PIN", nullptr, "shop", "set_staff_pin", STAFF_ARGS("123456", "12345"), 400,
     "pin_invalid", STAFF_KEPT, "0/true"},
    {"the owner PIN as staff PIN", nullptr, "shop", "set_staff_pin", STAFF_ARGS("123456", "123456"), 409,
     "staff_pin_same_as_owner", STAFF_KEPT, "0/true"},
    {"an unknown bank", nullptr, "shop", "set_bank_accounts",
     BANK_ARGS("123456", R"({"sedad":"1","paypal":"2"})"), 400, "invalid_bank", BANKS, "0/click=999"},
    {"a number that is no text", nullptr, "shop", "set_bank_accounts",
     BANK_ARGS("123456", R"({"sedad":36000001})"), 400, "invalid_input", BANKS, "0/click=999"},
    {"accounts that are no object", nullptr, "shop", "set_bank_accounts", BANK_ARGS("123456", R"(["sedad"])"),
     400, "invalid_input", BANKS, "0/click=999"},
};

// Kept apart from AccountWorld so that the TEST_F cases below can use the plain fixture, which has
// no row to read.
class OwnerRefusals : public AccountWorld, public ::testing::WithParamInterface<OwnerRefusal>
{
};

// Plants a bank row, runs the row's setup, makes the call, and only then reads the database. The
// checks are EXPECT, so a wrong status still shows what the call changed.
TEST_P(OwnerRefusals, AnswerTheirCodeAndChangeNothingButTheCount)
{
    const OwnerRefusal &c = GetParam();
    // Gives BANKS something to lose: "click=999" must survive, whereas a save that got through
    // would replace it with the numbers sent.
    su("insert into shop_bank_accounts (shop_id, bank, number) values ('{SHOP}', 'click', '999')");
    if (c.setup)
        su(QLatin1String(c.setup));
    const Reply r = rpc(QLatin1String(c.who), QLatin1String(c.procedure), QLatin1String(c.args));
    EXPECT_EQ(r.status, c.status) << r.body.constData();
    EXPECT_EQ(messageOf(r), QLatin1String(c.message)) << r.body.constData();
    // Read in a separate query after the error reply, so a count of 1 also proves that the failed
    // attempt was kept and not rolled back with the refusal.
    EXPECT_EQ(one(QLatin1String(c.after)), QLatin1String(c.afterValue)) << c.after;
    // A logout_everywhere that goes through leaves a notification, so a refused one must leave
    // none.
    EXPECT_EQ(one("select count(*) from notifications"), "0");
}

// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique.
// The index ensures the latter: row 8, "another user's PIN", becomes "8_another_user_s_PIN".
std::string rowName(const ::testing::TestParamInfo<OwnerRefusal> &info)
{
    std::string name = std::to_string(info.index) + "_";
    // The cast matters because isalnum is undefined for negative values, which a plain char may
    // hold.
    for (const char *p = info.param.name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(OwnerPinProcedures, OwnerRefusals, ::testing::ValuesIn(kRefusals), rowName);

// Returns the body whatever the status, so a caller can look for either "access_token" or the
// error code in it.
QString refreshed(const QString &refreshToken)
{
    return QString::fromUtf8(call("POST", QStringLiteral("/auth/v1/token?grant_type=refresh_token"),
                                  QJsonDocument(QJsonObject{{"refresh_token", refreshToken}}).toJson())
                                 .body);
}

} // namespace

TEST_F(AccountWorld, OwnerPinProceduresNeedASession)
{
    // Well-formed arguments with the shop's right PIN, so that only the absent session can explain
    // the 401.
    const std::pair<const char *, const char *> calls[] = {
        {"logout_everywhere", OWNER_ARGS("123456")},
        {"set_staff_pin", STAFF_ARGS("123456", "777777")},
        {"clear_staff_pin", OWNER_ARGS("123456")},
        {"set_bank_accounts", BANK_ARGS("123456", R"({"sedad":"1"})")},
    };
    for (const auto &[procedure, args] : calls) {
        SCOPED_TRACE(procedure);
        const Reply r = rpc("anon", QLatin1String(procedure), QLatin1String(args));
        EXPECT_EQ(r.status, 401) << r.body.constData();
    }
    // No bank row is planted in this test, so 0 means that nothing was saved.
    EXPECT_EQ(one("select count(*) from shop_bank_accounts"), "0");
    EXPECT_EQ(one("select count(*) from auth.sessions where revoked_at is not null"), "0");
}

TEST_F(AccountWorld, TheStaffPinIsStoredHashedOpensStaffSessionsAndIsCleared)
{
    // Starts from three failures, so the reset to 0 is visible, yet stays below the five that
    // would lock the account.
    su("update private.user_secrets set failed_attempts = 3 where user_id = '{SHOP}'");
    const Reply set = rpc("shop", "set_staff_pin", STAFF_ARGS("123456", "777777"));
    ASSERT_EQ(set.status, 200) << set.body.constData();
    // strpos gives 0 when the text is not found, so the last part shows that the PIN does not
    // appear in the stored value.
    EXPECT_EQ(
        one("select failed_attempts || '/' || private.secret_matches('777777', staff_pin_hash) || '/' || "
            "strpos(staff_pin_hash, '777777') from private.user_secrets where user_id = '{SHOP}'"),
        "0/true/0")
        << "the right PIN resets the count; the staff PIN is kept as a hash";
    EXPECT_EQ(rpc("shop", "get_my_profile").json().object().value(QLatin1String("has_staff_pin")), true);
    // Owner and staff share the username; the PIN alone decides the mode of the session.
    const Reply staff = fn("anon", "login", R"({"username":"shop_a","pin":"777777"})");
    ASSERT_EQ(staff.status, 200) << staff.body.constData();
    EXPECT_EQ(staff.json().object().value(QLatin1String("mode")), "staff");
    EXPECT_EQ(fn("anon", "login", R"({"username":"shop_a","pin":"{STAFF_PIN}"})").status, 401)
        << "the old staff PIN is gone";

    const Reply cleared = rpc("shop", "clear_staff_pin", OWNER_ARGS("123456"));
    ASSERT_EQ(cleared.status, 200) << cleared.body.constData();
    EXPECT_EQ(rpc("shop", "get_my_profile").json().object().value(QLatin1String("has_staff_pin")), false);
    EXPECT_EQ(fn("anon", "login", R"({"username":"shop_a","pin":"777777"})").status, 401);
}

TEST_F(AccountWorld, BankNumbersReplaceTheShopsRowsAndReadBackForItsCustomers)
{
    // Two rows that the save must remove, since it sends both banks with an empty number.
    su("insert into shop_bank_accounts (shop_id, bank, number) values ('{SHOP}', 'click', '999'), "
       "('{SHOP}', 'bimbank', '5')");
    // Covers three cases at once: " 36000001 " is stored trimmed, an empty number leaves no row,
    // and "22" is stored as sent.
    const Reply r =
        rpc("shop", "set_bank_accounts",
            BANK_ARGS("123456", R"({"sedad":" 36000001 ","bankily":"","masrafi":"22","bimbank":"",)"
                                R"("click":""})"));
    ASSERT_EQ(r.status, 200) << r.body.constData();
    // The fixed order by bank lets the reply be compared as text.
    const QString path = fill("/rest/v1/shop_bank_accounts?select=bank,number&shop_id=eq.{SHOP}&order=bank");
    const QByteArray expected = R"([{"bank":"masrafi","number":"22"},{"bank":"sedad","number":"36000001"}])";
    for (const char *who : {"shop", "cust", "staff"}) {
        SCOPED_TRACE(who);
        const Reply read = call("GET", path, {}, tokenOf(QLatin1String(who)));
        ASSERT_EQ(read.status, 200) << read.body.constData();
        EXPECT_EQ(compact(read.body), expected);
    }
    EXPECT_EQ(compact(call("GET", path, {}, tokenOf("stranger")).body), "[]") << "not a customer of the shop";

    // An empty object clears the remaining rows: the call replaces the whole set, so banks left
    // out are removed too.
    ASSERT_EQ(rpc("shop", "set_bank_accounts", BANK_ARGS("123456", "{}")).status, 200);
    EXPECT_EQ(one("select count(*) from shop_bank_accounts"), "0");
}

TEST_F(AccountWorld, LogoutEverywhereEndsEverySessionOfTheAccountAndTellsItsDevices)
{
    // Uses EXPECT because ASSERT returns without a value, which a lambda returning the refresh
    // token cannot do.
    const auto signIn = [this](const char *username, const char *pin) {
        const Reply r = fn("anon", "login",
                           QStringLiteral(R"({"username":"%1","pin":"%2"})")
                               .arg(QLatin1String(username), QLatin1String(pin)));
        EXPECT_EQ(r.status, 200) << r.body.constData();
        return r.json().object().value(QLatin1String("refresh_token")).toString();
    };
    const QString otherDevice = signIn("shop_a", kShopPin);
    const QString staffDevice = signIn("shop_a", kStaffPin);
    const QString customerDevice = signIn("cust", kCustomerPin);

    const Reply r = rpc("shop", "logout_everywhere", OWNER_ARGS("123456"));
    ASSERT_EQ(r.status, 200) << r.body.constData();

    EXPECT_TRUE(refreshed(otherDevice).contains(QLatin1String("session_not_found")));
    EXPECT_TRUE(refreshed(staffDevice).contains(QLatin1String("session_not_found")));
    EXPECT_TRUE(refreshed(customerDevice).contains(QLatin1String("access_token"))) << "another account";
    // Covers the session that made the call as well; it is not spared.
    EXPECT_EQ(one("select count(*) from auth.sessions where user_id = '{SHOP}' and revoked_at is null"), "0");

    // What each device of the shop reads from its notifications, until its session is checked.
    const Reply notes =
        call("GET", fill("/rest/v1/notifications?select=type,data&user_id=eq.{SHOP}"), {}, tokenOf("shop"));
    ASSERT_EQ(notes.status, 200) << notes.body.constData();
    EXPECT_EQ(
        notes.json().array(),
        (QJsonArray{QJsonObject{{"type", "security"}, {"data", QJsonObject{{"action", "session_check"}}}}}));
    // Counted over all accounts: one notification for the shop however many sessions ended, and
    // none for the customer.
    EXPECT_EQ(one("select count(*) from notifications"), "1");
}

TEST_F(AccountWorld, ADatabaseMayLowerTheCostOfNewHashesButNeverUnderFour)
{
    // This program's databases set korvani.secret_cost to 4 (the account functions' program keeps
    // the production cost and checks it).
    ASSERT_EQ(rpc("shop", "set_staff_pin", STAFF_ARGS("123456", "777777")).status, 200);
    // A bcrypt hash opens with its version and two-digit cost, seven characters in all; "$2a$04$"
    // is cost 4.
    EXPECT_EQ(one("select substr(staff_pin_hash, 1, 7) from private.user_secrets where user_id = '{SHOP}'"),
              "$2a$04$");
    // The cost is read from the hash itself, so a cheaper hash still verifies.
    EXPECT_EQ(fn("anon", "login", R"({"username":"shop_a","pin":"777777"})").status, 200);
    struct Row
    {
        const char *setting;
        const char *prefix;
    };
    // Unset gives cost 10, "2" is raised to 4, and "12" stays at 10, so the setting can only lower
    // the cost. set_config returns the value it sets, hence the setting in front of the expected
    // prefix, as in "2$2a$04$"; its `true` limits the change to the transaction.
    for (const Row &row : {Row{"", "$2a$10$"}, Row{"2", "$2a$04$"}, Row{"12", "$2a$10$"}})
        EXPECT_EQ(one(QStringLiteral("select set_config('korvani.secret_cost', '%1', true) || "
                                     "substr(private.hash_secret('x'), 1, 7)")
                          .arg(QLatin1String(row.setting))),
                  QLatin1String(row.setting) + QLatin1String(row.prefix))
            << row.setting;
}
