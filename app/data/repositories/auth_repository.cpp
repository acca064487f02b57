/*
 * Carries account actions to the backend through server functions, database procedures and direct
 * updates of a "users" row. Calls that start a session go through signInWith, which stores the
 * session before its caller reads the user from the same answer. Answers are read strictly: a
 * missing user or token raises TypeError, and a flag counts as set only when it is JSON true.
 * Failures pass on to the caller, except in createSupportRequest, touchPresence and
 * clearPushToken, which swallow them. Arguments are taken by value because the tasks suspend, and
 * a reference could dangle before they resume.
 */
#include "data/repositories/auth_repository.h"

#include "core/services/type_error.h"
#include "data/backend/supabase_service.h"

#include "kit/clock.h"

#include "supabase/auth.h"
#include "supabase/client.h"
#include "supabase/postgrest.h"

#include <QJsonValue>

#include <cmath>

namespace {

using namespace Qt::StringLiterals;

// Text "true", the number 1, null and an absent key all give false, so a flag the backend leaves
// out reads as not set.
bool exactlyTrue(const QJsonValue &value)
{
    return value.isBool() && value.toBool();
}

// Gives an explicit JSON null, so the key stays in the object. In updateContact this is what
// empties the stored phone; leaving the key out would keep the old number.
QJsonValue orNull(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

QJsonObject objectAt(const QJsonObject &answer, const QString &key)
{
    const QJsonValue value = answer.value(key);
    // An absent key reads as Undefined, which is no object either, so a missing user fails here
    // instead of reaching UserModel::fromMap as an empty object.
    if (!value.isObject())
        throw TypeError(u"\"%1\" of the answer is not an object"_s.arg(key));
    return value.toObject();
}

// The resend delay: a number truncated to whole seconds; absent or null means 60.
int retrySeconds(const QJsonObject &answer)
{
    const QJsonValue value = answer.value("next_retry_in"_L1);
    if (value.isUndefined() || value.isNull())
        return 60;
    // Text such as "30" is refused, not converted; only the two cases above fall back to 60.
    if (!value.isDouble())
        throw TypeError(u"\"next_retry_in\" of the answer is not a number"_s);
    // The fraction is dropped, not rounded: 59.9 gives 59.
    return int(std::trunc(value.toDouble()));
}

} // namespace

// The service is not owned. It must outlive this object, and both must outlive the running tasks:
// signInWith reads m_supabase again after its first wait.
AuthRepository::AuthRepository(SupabaseService &supabase) : m_supabase(supabase) {}

QCoro::Task<QJsonObject> AuthRepository::signInWith(QString function, QJsonObject body)
{
    const QJsonObject answer = co_await m_supabase.callFunction(function, body);
    const QJsonValue token = answer.value("refresh_token"_L1);
    // Checked before setSession, so an answer without a token leaves the client's session as it
    // was.
    if (!token.isString())
        throw TypeError(u"\"refresh_token\" of the answer is not text"_s);
    // The client exchanges the token for a fresh session and stores it.
    co_await m_supabase.client().auth().setSession(token.toString());
    // The whole answer goes back because login also reads its flags and mode. The session is
    // already in place by then, so a TypeError the caller raises over the user does not undo it.
    co_return answer;
}

QCoro::Task<AuthRepository::UsernameCheck> AuthRepository::checkUsername(QString username)
{
    const QJsonObject answer =
        co_await m_supabase.callFunction(u"check-username"_s, QJsonObject{{u"username"_s, username}});
    co_return UsernameCheck{exactlyTrue(answer.value("exists"_L1)),
                            exactlyTrue(answer.value("onboarding_completed"_L1))};
}

QCoro::Task<AuthRepository::SignIn> AuthRepository::login(QString username, QString pin,
                                                          std::optional<MailedCode> mailed)
{
    QJsonObject body{{u"username"_s, username}, {u"pin"_s, pin}};
    // Code and request id go in together or not at all; a plain sign-in sends just the username
    // and PIN.
    if (mailed) {
        body.insert(u"code"_s, mailed->code);
        body.insert(u"request"_s, mailed->request);
    }
    const QJsonObject answer = co_await signInWith(u"login"_s, body);
    SignIn result;
    result.user = UserModel::fromMap(objectAt(answer, u"user"_s));
    result.onboardingCompleted = exactlyTrue(answer.value("onboarding_completed"_L1));
    // Compared as a JSON value, so an absent mode or one of another type simply means not staff.
    result.isStaff = answer.value("mode"_L1) == QJsonValue(u"staff"_s);
    co_return result;
}

QCoro::Task<UserModel> AuthRepository::registerAccount(Registration registration, QString termsVersion)
{
    // The three optional fields are sent as null when empty, so the body has the same keys for
    // customers and shops. "terms_accepted" is a constant, so calling this method is itself the
    // statement that the user accepted `termsVersion`.
    const QJsonObject body{
        {u"username"_s, registration.username},
        {u"pin"_s, registration.pin},
        {u"role"_s, userRoleName(registration.role)},
        {u"name"_s, registration.name},
        {u"phone"_s, orNull(registration.phone)},
        {u"shop_name"_s, orNull(registration.shopName)},
        {u"shop_type"_s, orNull(registration.shopType)},
        {u"language"_s, registration.language},
        {u"terms_accepted"_s, true},
        {u"terms_version"_s, termsVersion},
    };
    const QJsonObject answer = co_await signInWith(u"register"_s, body);
    co_return UserModel::fromMap(objectAt(answer, u"user"_s));
}

// The answer is not read: returning normally means the call succeeded, and a refusal arrives as
// the exception callFunction throws.
QCoro::Task<> AuthRepository::changePin(QString currentPin, QString newPin)
{
    co_await m_supabase.callFunction(u"change-pin"_s,
                                     QJsonObject{{u"current_pin"_s, currentPin}, {u"new_pin"_s, newPin}});
}

QCoro::Task<UserModel> AuthRepository::changeUsername(QString username, QString pin)
{
    const QJsonObject answer = co_await m_supabase.callFunction(
        u"change-username"_s, QJsonObject{{u"username"_s, username}, {u"pin"_s, pin}});
    co_return UserModel::fromMap(objectAt(answer, u"user"_s));
}

// An argument not given is left out of the body altogether, unlike the nulls registerAccount
// sends. With neither, the body holds just the mode.
QCoro::Task<int> AuthRepository::sendEmailCode(std::optional<QString> email, std::optional<QString> pin)
{
    QJsonObject body{{u"mode"_s, u"verify"_s}};
    if (email)
        body.insert(u"email"_s, *email);
    if (pin)
        body.insert(u"pin"_s, *pin);
    const QJsonObject answer = co_await m_supabase.callFunction(u"send-email-otp"_s, body);
    co_return retrySeconds(answer);
}

QCoro::Task<int> AuthRepository::sendResetCode(QString username, std::optional<QString> request)
{
    QJsonObject body{{u"mode"_s, u"reset"_s}, {u"username"_s, username}};
    if (request)
        body.insert(u"request"_s, *request);
    const QJsonObject answer = co_await m_supabase.callFunction(u"send-email-otp"_s, body);
    co_return retrySeconds(answer);
}

QCoro::Task<> AuthRepository::verifyEmailCode(QString code)
{
    co_await m_supabase.callFunction(u"verify-email-otp"_s,
                                     QJsonObject{{u"mode"_s, u"verify"_s}, {u"code"_s, code}});
}

// Uses the same function and mode as resetPin, but with "check_only" and no new PIN. It does not
// go through signInWith, so no session starts here.
QCoro::Task<> AuthRepository::checkResetCode(QString username, QString code, std::optional<QString> request)
{
    QJsonObject body{
        {u"mode"_s, u"reset"_s}, {u"check_only"_s, true}, {u"username"_s, username}, {u"code"_s, code}};
    if (request)
        body.insert(u"request"_s, *request);
    co_await m_supabase.callFunction(u"verify-email-otp"_s, body);
}

// Goes through signInWith, so the answer must bring a refresh token and the user ends up signed in
// with the new PIN. `request` must be the id given to sendResetCode, if one was given there.
QCoro::Task<UserModel> AuthRepository::resetPin(QString username, QString code, QString newPin,
                                                std::optional<QString> request)
{
    QJsonObject body{
        {u"mode"_s, u"reset"_s}, {u"username"_s, username}, {u"code"_s, code}, {u"new_pin"_s, newPin}};
    if (request)
        body.insert(u"request"_s, *request);
    const QJsonObject answer = co_await signInWith(u"verify-email-otp"_s, body);
    co_return UserModel::fromMap(objectAt(answer, u"user"_s));
}

QCoro::Task<std::optional<UserModel>> AuthRepository::profile()
{
    const QJsonValue profile = co_await m_supabase.client().rpc(u"get_my_profile"_s);
    // No profile is a normal outcome and gives none; other non-objects, such as a list, are an
    // error.
    if (profile.isNull() || profile.isUndefined())
        co_return std::nullopt;
    if (!profile.isObject())
        throw TypeError(u"the profile is not an object"_s);
    co_return UserModel::fromMap(profile.toObject());
}

QCoro::Task<> AuthRepository::acceptTerms(QString version)
{
    co_await m_supabase.client().rpc(u"accept_terms"_s, QJsonObject{{u"p_version"_s, version}});
}

QCoro::Task<bool> AuthRepository::hasOpenSupportRequest(QString username)
{
    const QJsonValue result = co_await m_supabase.client().rpc(u"has_open_support_request"_s,
                                                               QJsonObject{{u"p_username"_s, username}});
    co_return exactlyTrue(result);
}

// The flag turns true only after the call has come back, so a network failure and a refusal both
// answer false and cannot be told apart.
QCoro::Task<bool> AuthRepository::createSupportRequest(QString username)
{
    bool stored = false;
    try {
        co_await m_supabase.client().rpc(
            u"create_support_request"_s,
            QJsonObject{{u"p_username"_s, username}, {u"p_reason"_s, u"pin_recovery"_s}});
        stored = true;
    } catch (...) {
        // The recovery screen tells the user from the answer; nothing to raise here.
        stored = false;
    }
    co_return stored;
}

QCoro::Task<> AuthRepository::setEmailNotifications(bool enabled)
{
    co_await m_supabase.client().rpc(u"set_email_notifications"_s, QJsonObject{{u"p_enabled"_s, enabled}});
}

QCoro::Task<> AuthRepository::logoutEverywhere(QString ownerPin)
{
    co_await m_supabase.client().rpc(u"logout_everywhere"_s, QJsonObject{{u"p_owner_pin"_s, ownerPin}});
}

QCoro::Task<> AuthRepository::setStaffPin(QString ownerPin, QString staffPin)
{
    co_await m_supabase.client().rpc(u"set_staff_pin"_s,
                                     QJsonObject{{u"p_owner_pin"_s, ownerPin}, {u"p_staff_pin"_s, staffPin}});
}

QCoro::Task<> AuthRepository::clearStaffPin(QString ownerPin)
{
    co_await m_supabase.client().rpc(u"clear_staff_pin"_s, QJsonObject{{u"p_owner_pin"_s, ownerPin}});
}

// Sends the whole map as one JSON object in a single call; an empty map goes out as an empty
// object.
QCoro::Task<> AuthRepository::setBankAccounts(QMap<QString, QString> accounts, QString ownerPin)
{
    QJsonObject numbers;
    for (auto account = accounts.cbegin(); account != accounts.cend(); ++account)
        numbers.insert(account.key(), account.value());
    co_await m_supabase.client().rpc(u"set_bank_accounts"_s,
                                     QJsonObject{{u"p_owner_pin"_s, ownerPin}, {u"p_accounts"_s, numbers}});
}

QCoro::Task<> AuthRepository::touchPresence(QString userId)
{
    // Converted to UTC first, because ISODateWithMs then ends the text in "Z"; a plain local time
    // would carry no zone.
    const QString now = kit::Clock::current().now().toUTC().toString(Qt::ISODateWithMs);
    try {
        // The filter on "id" limits the update to this user's row; without it the request would
        // address the whole table.
        co_await m_supabase.client()
            .from(u"users"_s)
            .update(QJsonObject{{u"last_seen"_s, now}})
            .eq(u"id"_s, userId)
            .execute();
    } catch (...) {
        // A missed stamp is made good by the next one.
    }
}

// Both columns are overwritten on each call, so a caller changing just the name must pass the
// current phone too. Failures are thrown, unlike in touchPresence.
QCoro::Task<> AuthRepository::updateContact(QString userId, QString name, std::optional<QString> phone)
{
    co_await m_supabase.client()
        .from(u"users"_s)
        .update(QJsonObject{{u"name"_s, name}, {u"phone"_s, orNull(phone)}})
        .eq(u"id"_s, userId)
        .execute();
}

QCoro::Task<> AuthRepository::clearPushToken(QString userId)
{
    // The wait is inside the try block, since a failed request throws when it is awaited.
    try {
        co_await m_supabase.client()
            .from(u"users"_s)
            .update(QJsonObject{{u"fcm_token"_s, QJsonValue(QJsonValue::Null)}})
            .eq(u"id"_s, userId)
            .execute();
    } catch (...) {
        // Signing out must not depend on this write.
    }
}

QCoro::Task<> AuthRepository::signOut()
{
    co_await m_supabase.client().auth().signOut();
}
