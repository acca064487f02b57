// Every refusal of the account functions, one row each, from a fresh world: the status, the
// error code, and what must (not) have changed — a refused PIN or code stays counted.
#include "account_world.h"

#include <cctype>

using namespace accounttest;

namespace {

// Rows are plain aggregates of string literals, so a table entry may stop after `error` when there
// is nothing to check afterwards.
struct Refusal
{
    // Becomes part of the test's name through rowName. It need not be unique: "verify signed out"
    // stands for two functions, and the row's index keeps them apart.
    const char *name;
    const char *setup; // SQL run first, or nullptr
    const char *who;
    const char *function;
    // For "register" this holds only the fields that differ from kRegistration. For the other
    // functions it is the whole request.
    const char *body;
    // Status and code are both needed, as one code can come with two statuses: "unauthorized" is
    // 401 for a signed-out caller and 403 for staff.
    int status;
    const char *error;
    const char *after = nullptr; // a query whose first value must then read `afterValue`
    const char *afterValue = nullptr;
};

// A reset code "246810" for the shop, as send-email-otp would have stored it.
#define SHOP_CODE(purpose, extra)                                                                            \
    "insert into private.email_codes (user_id, purpose, code_hash, email" extra                              \
    ") select '{SHOP}', '" purpose "', private.hash_secret('246810', 4), 'shop@example.com'"
// Wrong PINs given while signed in share this counter, whether the call changes the PIN, the
// username or the email address. Each such row starts from 0 and expects 1.
#define FAILED "select failed_attempts from private.user_secrets where user_id = '{SHOP}'"
// Failed sign-ins are counted in a table of their own. Before the first failure there is no row to
// add up and sum() gives NULL, which coalesce turns into 0. A malformed PIN must leave the 0,
// while a well-formed wrong one makes it 1.
#define SIGN_IN_FAILED "select coalesce(sum(failed), 0) from private.pin_tries where user_id = '{SHOP}'"
// Tries are kept on the code itself. A wrong code raises the count to 1, but a reset with a
// malformed new PIN leaves it at 0, so a slip in the new PIN does not cost a try.
#define ATTEMPTS "select attempts from private.email_codes where user_id = '{SHOP}'"
// A registration in which every field is acceptable, so that a row which changes one value is
// refused for that value alone. The shop fields are null because the role is customer.
const QJsonObject kRegistration{
    {"username", "new_one"},  {"pin", "222222"},           {"role", "customer"},        {"name", "New"},
    {"phone", QJsonValue()},  {"shop_name", QJsonValue()}, {"shop_type", QJsonValue()}, {"language", "fr"},
    {"terms_accepted", true}, {"terms_version", "2026-07"}};

const Refusal kRefusals[] = {
    {"check a malformed name", nullptr, "anon", "check-username", R"({"username":"a b"})", 400,
     "username_invalid"},
    // login
    {"sign in an unknown name", nullptr, "anon", "login", R"({"username":"nobody","pin":"123456"})", 404,
     "user_not_found"},
    {"sign in with a malformed PIN", nullptr, "anon", "login", R"({"username":"shop_a","pin":"12a456"})", 400,
     "pin_invalid", SIGN_IN_FAILED, "0"},
    {"sign in with a wrong PIN", nullptr, "anon", "login", R"({"username":"shop_a","pin":"000000"})", 401,
     "pin_incorrect", SIGN_IN_FAILED, "1"},
    {"sign in while locked", "update private.user_secrets set locked_until = now() + interval '5 minutes'",
     "anon", "login", R"({"username":"shop_a","pin":"123456"})", 423, "account_locked"},
    // register
    {"register a malformed name", nullptr, "anon", "register", R"({"username":"No Way!"})", 400,
     "username_invalid", "select count(*) from users", "4"},
    {"register a five-digit PIN", nullptr, "anon", "register", R"({"pin":"22222"})", 400, "pin_invalid"},
    {"register a taken name", nullptr, "anon", "register", R"({"username":"cust"})", 409, "username_exists"},
    {"register a taken phone", "update users set phone = '+22233334444' where id = '{CUST}'", "anon",
     "register", R"({"phone":"+22233334444"})", 409, "phone_exists", "select count(*) from users", "4"},
    {"register a foreign phone", nullptr, "anon", "register", R"({"phone":"+22112345"})", 400,
     "invalid_input"},
    {"register a phone of nine digits", nullptr, "anon", "register", R"({"phone":"+222123456789"})", 400,
     "invalid_input"},
    {"register an unknown role", nullptr, "anon", "register", R"({"role":"admin"})", 400, "invalid_input"},
    {"register a blank name", nullptr, "anon", "register", R"({"name":"  "})", 400, "invalid_input"},
    {"register a shop without its name", nullptr, "anon", "register", R"({"role":"shop","shop_name":" "})",
     400, "invalid_input"},
    {"register without the terms", nullptr, "anon", "register", R"({"terms_accepted":false})", 400,
     "terms_not_accepted", "select count(*) from auth.users", "4"},
    // change-pin
    {"change the PIN signed out", nullptr, "anon", "change-pin",
     R"({"current_pin":"123456","new_pin":"222222"})", 401, "unauthorized"},
    {"change the PIN as staff", nullptr, "staff", "change-pin",
     R"({"current_pin":"123456","new_pin":"222222"})", 403, "unauthorized",
     "select private.secret_matches('123456', pin_hash) from private.user_secrets where user_id = '{SHOP}'",
     "true"},
    {"change the PIN under a ban", nullptr, "banned", "change-pin",
     R"({"current_pin":"123456","new_pin":"222222"})", 403, "account_banned"},
    {"change to a short PIN", nullptr, "shop", "change-pin", R"({"current_pin":"123456","new_pin":"12345"})",
     400, "pin_invalid"},
    {"change with a wrong PIN", nullptr, "shop", "change-pin",
     R"({"current_pin":"000000","new_pin":"222222"})", 401, "pin_incorrect", FAILED, "1"},
    {"change to the staff PIN", nullptr, "shop", "change-pin",
     R"({"current_pin":"123456","new_pin":"{STAFF_PIN}"})", 409, "staff_pin_same_as_owner",
     "select private.secret_matches('123456', pin_hash) from private.user_secrets where user_id = '{SHOP}'",
     "true"},
    // change-username
    {"rename as staff", nullptr, "staff", "change-username", R"({"username":"shop_b","pin":"123456"})", 403,
     "unauthorized", "select username from users where id = '{SHOP}'", "shop_a"},
    {"rename to a malformed name", nullptr, "shop", "change-username", R"({"username":"x","pin":"123456"})",
     400, "username_invalid"},
    {"rename with a wrong PIN", nullptr, "shop", "change-username", R"({"username":"shop_b","pin":"000000"})",
     401, "pin_incorrect", FAILED, "1"},
    {"rename to the same name", nullptr, "shop", "change-username", R"({"username":"SHOP_A","pin":"123456"})",
     400, "username_same"},
    {"rename within 60 days", "update users set username_changed_at = now() - interval '59 days'", "shop",
     "change-username", R"({"username":"shop_b","pin":"123456"})", 403, "username_cooldown",
     "select username from users where id = '{SHOP}'", "shop_a"},
    {"rename to a taken name", nullptr, "shop", "change-username", R"({"username":"cust","pin":"123456"})",
     409, "username_exists"},
    // send-email-otp
    {"verify signed out", nullptr, "anon", "send-email-otp", R"({"mode":"verify","email":"a@b.co"})", 401,
     "unauthorized"},
    {"verify a malformed address", nullptr, "cust", "send-email-otp", R"({"mode":"verify","email":"a@b"})",
     400, "email_invalid"},
    {"verify without any address", nullptr, "cust", "send-email-otp", R"({"mode":"verify"})", 400,
     "no_email"},
    {"replace a verified address without PIN", nullptr, "shop", "send-email-otp",
     R"({"mode":"verify","email":"new@example.com"})", 403, "pin_required",
     "select count(*) from private.mail_outbox", "0"},
    {"replace a verified address with a wrong PIN", nullptr, "shop", "send-email-otp",
     R"({"mode":"verify","email":"new@example.com","pin":"000000"})", 401, "pin_incorrect", FAILED, "1"},
    {"replace a verified address twice in a week",
     "insert into private.email_changes (user_id, changed_at) values ('{SHOP}', now() - interval '6 days')",
     "shop", "send-email-otp", R"({"mode":"verify","email":"new@example.com","pin":"123456"})", 403,
     "email_change_too_soon"},
    {"replace a verified address as staff", nullptr, "staff", "send-email-otp",
     R"({"mode":"verify","email":"new@example.com","pin":"123456"})", 403, "unauthorized"},
    {"verify under a ban", nullptr, "banned", "send-email-otp", R"({"mode":"verify","email":"a@b.co"})", 403,
     "account_banned"},
    {"resend within a minute", SHOP_CODE("verify", ""), "shop", "send-email-otp", R"({"mode":"verify"})", 429,
     "rate_limited", "select count(*) from private.mail_outbox", "0"},
    {"reset an unknown name", nullptr, "anon", "send-email-otp", R"({"mode":"reset","username":"nobody"})",
     404, "user_not_found"},
    {"reset an account without address", nullptr, "anon", "send-email-otp",
     R"({"mode":"reset","username":"cust"})", 400, "no_email"},
    {"reset to an unverified address", "update users set email = 'c@example.com' where id = '{CUST}'", "anon",
     "send-email-otp", R"({"mode":"reset","username":"cust"})", 403, "email_not_verified"},
    {"send in an unknown mode", nullptr, "shop", "send-email-otp", R"({"mode":"other"})", 400,
     "invalid_input"},
    // verify-email-otp
    {"verify signed out", nullptr, "anon", "verify-email-otp", R"({"mode":"verify","code":"246810"})", 401,
     "unauthorized"},
    {"verify before any code", nullptr, "cust", "verify-email-otp", R"({"mode":"verify","code":"246810"})",
     404, "no_code"},
    {"verify an old code", SHOP_CODE("verify", ", expires_at") ", now() - interval '1 second'", "shop",
     "verify-email-otp", R"({"mode":"verify","code":"246810"})", 410, "code_expired"},
    {"verify a wrong code", SHOP_CODE("verify", ""), "shop", "verify-email-otp",
     R"({"mode":"verify","code":"135790"})", 400, "wrong_code", ATTEMPTS, "1"},
    {"verify after five wrong codes", SHOP_CODE("verify", ", attempts") ", 5", "shop", "verify-email-otp",
     R"({"mode":"verify","code":"246810"})", 403, "too_many_attempts",
     "select consumed_at is null from private.email_codes", "true"},
    {"reset an unknown name", nullptr, "anon", "verify-email-otp",
     R"({"mode":"reset","username":"nobody","code":"246810","new_pin":"222222"})", 404, "user_not_found"},
    {"reset to a malformed PIN", SHOP_CODE("reset", ""), "anon", "verify-email-otp",
     R"({"mode":"reset","username":"shop_a","code":"246810","new_pin":"abc"})", 400, "pin_invalid", ATTEMPTS,
     "0"},
    {"reset to the staff PIN", SHOP_CODE("reset", ""), "anon", "verify-email-otp",
     R"({"mode":"reset","username":"shop_a","code":"246810","new_pin":"{STAFF_PIN}"})", 409,
     "staff_pin_same_as_owner", "select consumed_at is null from private.email_codes", "true"},
};

// Joins the world's fixture with the row parameter, as TEST_P requires. Every row runs as a test
// of its own, which the expected counts rely on: a failure left over from another row would turn a
// 1 into a 2.
class Refusals : public AccountWorld, public ::testing::WithParamInterface<Refusal>
{
};

// One body serves all rows: prepare the database, complete the request, call the function, then
// compare the reply and finally the stored state.
TEST_P(Refusals, AnswerTheirCodeAndStatusAndKeepTheCount)
{
    const Refusal &c = GetParam();
    // Must come before the call, since it creates the state that causes the refusal, such as a
    // lock, a taken phone or an expired code.
    if (c.setup)
        su(QLatin1String(c.setup));
    QString body = QLatin1String(c.body);
    if (QLatin1String(c.function) == QLatin1String("register")) {
        // Register rows name only what differs from a valid registration.
        QJsonObject merged = kRegistration;
        // A body that is not valid JSON would parse to an empty object. The untouched valid
        // registration would then be sent, and the row would fail on its status.
        const QJsonObject overrides = QJsonDocument::fromJson(body.toUtf8()).object();
        // insert() replaces the value of a key that is already there. {"pin":"22222"} therefore
        // keeps the name, role and terms and changes only the PIN.
        for (auto it = overrides.begin(); it != overrides.end(); ++it)
            merged.insert(it.key(), it.value());
        body = QString::fromUtf8(QJsonDocument(merged).toJson(QJsonDocument::Compact));
    }
    const Reply r = fn(QLatin1String(c.who), QLatin1String(c.function), body);
    EXPECT_EQ(r.status, c.status) << r.body.constData();
    EXPECT_EQ(errorOf(r), QLatin1String(c.error)) << r.body.constData();
    // Only the start is compared, so a charset after the type is accepted.
    EXPECT_TRUE(r.header("content-type").startsWith("application/json"));
    EXPECT_FALSE(r.json().object().contains(QLatin1String("status"))) << "the status travels as HTTP status";
    // Read after the call and even if the reply was wrong, as the checks above do not stop the
    // test. It shows whether the refusal left the data alone or, for a wrong PIN or code, kept its
    // count.
    if (c.after)
        EXPECT_EQ(one(QLatin1String(c.after)), QLatin1String(c.afterValue)) << c.after;
}

// GoogleTest accepts only letters, digits and underscores in these names and wants each to be
// unique. Row 6, "register a five-digit PIN", becomes 6_register_a_five_digit_PIN.
std::string rowName(const ::testing::TestParamInfo<Refusal> &info)
{
    // The index makes equal row names distinct. It also means that a row inserted in the middle
    // renames all the tests after it, which matters to filters that use full names.
    std::string name = std::to_string(info.index) + "_";
    // The cast is needed because isalnum() is undefined for negative values, which a plain char
    // can hold for characters outside ASCII.
    for (const char *p = info.param.name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

// ValuesIn copies the rows, but their pointers refer to string literals, which live as long as the
// program.
INSTANTIATE_TEST_SUITE_P(AccountFunctions, Refusals, ::testing::ValuesIn(kRefusals), rowName);

} // namespace
