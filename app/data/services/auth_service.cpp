/*
 * Answers who is signed in from the backend client's session and passes account calls on to
 * repositories. Most go to the AuthRepository member; PIN checks, deletion, profile and ban calls
 * use an AccountsRepository made for that one call, and order times an OrdersRepository made the
 * same way. Methods that write to the signed-in user's own row first take the id from the session
 * and do nothing without one. Coroutine parameters are taken by value, so they stay valid while a
 * call is suspended.
 */
#include "data/services/auth_service.h"

#include "data/backend/supabase_service.h"
#include "data/repositories/accounts_repository.h"
#include "data/repositories/orders_repository.h"

#include "supabase/auth.h"
#include "supabase/client.h"

using namespace Qt::StringLiterals;

// Registration and acceptTerms() both send this one constant, so an account accepts the same
// version by either path.
const QString AuthService::termsVersion = u"2026-07"_s;

// Keeps the service and not a client, so each call looks up the client there is at that moment.
// The service must outlive this object.
AuthService::AuthService(SupabaseService &supabase) : m_supabase(supabase), m_repository(supabase) {}

std::optional<supabase::Session> AuthService::currentSession() const
{
    // The client is asked for only once hasClient() has confirmed it; having none reads the same
    // as being signed out.
    if (!m_supabase.hasClient())
        return std::nullopt;
    return m_supabase.client().auth().currentSession();
}

std::optional<QString> AuthService::userIdOf(const supabase::Client *client)
{
    if (!client)
        return std::nullopt;
    const std::optional<supabase::Session> &session = client->auth().currentSession();
    // A session whose user id is empty counts as no user, so callers never filter or write by an
    // empty id.
    if (!session || session->user.id.isEmpty())
        return std::nullopt;
    return session->user.id;
}

std::optional<QString> AuthService::currentUserId() const
{
    // A null pointer stands for "no client", which leaves both missing cases to userIdOf.
    return userIdOf(m_supabase.hasClient() ? &m_supabase.client() : nullptr);
}

bool AuthService::isAuthenticated() const
{
    // Looks only for a session, not for its user id: one with an empty id counts here, while
    // currentUserId() answers none.
    return currentSession().has_value();
}

QCoro::Task<AuthService::UsernameCheck> AuthService::checkUsername(QString username)
{
    co_return co_await m_repository.checkUsername(username);
}

QCoro::Task<AuthService::SignIn> AuthService::login(QString username, QString pin,
                                                    std::optional<MailedCode> mailed)
{
    co_return co_await m_repository.login(username, pin, std::move(mailed));
}

QCoro::Task<UserModel> AuthService::registerAccount(Registration registration)
{
    co_return co_await m_repository.registerAccount(std::move(registration), termsVersion);
}

QCoro::Task<> AuthService::changePin(QString currentPin, QString newPin)
{
    co_await m_repository.changePin(currentPin, newPin);
}

QCoro::Task<UserModel> AuthService::changeUsername(QString username, QString pin)
{
    co_return co_await m_repository.changeUsername(username, pin);
}

QCoro::Task<int> AuthService::sendEmailCode(std::optional<QString> email, std::optional<QString> pin)
{
    co_return co_await m_repository.sendEmailCode(email, pin);
}

QCoro::Task<int> AuthService::sendResetCode(QString username, std::optional<QString> request)
{
    // A reset runs from here through checkResetCode, if wanted, to resetPin. The same username and
    // `request` have to be given at each step.
    co_return co_await m_repository.sendResetCode(username, request);
}

QCoro::Task<> AuthService::verifyEmailCode(QString code)
{
    co_await m_repository.verifyEmailCode(code);
}

QCoro::Task<> AuthService::checkResetCode(QString username, QString code, std::optional<QString> request)
{
    co_await m_repository.checkResetCode(username, code, request);
}

QCoro::Task<UserModel> AuthService::resetPin(QString username, QString code, QString newPin,
                                             std::optional<QString> request)
{
    co_return co_await m_repository.resetPin(username, code, newPin, request);
}

QCoro::Task<std::optional<UserModel>> AuthService::getCurrentUser()
{
    // Signed out, this answers none without a request. A failure while reading the profile is not
    // caught, so it is not mistaken for being signed out.
    if (!isAuthenticated())
        co_return std::nullopt;
    co_return co_await m_repository.profile();
}

QCoro::Task<> AuthService::acceptTerms()
{
    co_await m_repository.acceptTerms(termsVersion);
}

QCoro::Task<bool> AuthService::verifyPin(QString pin)
{
    // The temporary repository lives until the whole co_await expression ends, so it is still
    // there when the call resumes. hasClient() is not checked here or in the other calls built
    // this way: a client has to exist already.
    co_return co_await AccountsRepository(m_supabase.client()).verifyPin(pin);
}

QCoro::Task<std::optional<Refusal>> AuthService::requestAccountDeletion(QString pin)
{
    co_return co_await AccountsRepository(m_supabase.client()).requestAccountDeletion(pin);
}

QCoro::Task<> AuthService::updateProfile(QString userId, ProfileChanges values)
{
    co_await AccountsRepository(m_supabase.client()).updateProfile(userId, values);
}

QCoro::Task<QList<QDateTime>> AuthService::orderTimes(bool shop, QString userId, QDateTime from, QDateTime to)
{
    // The side decides whether `userId` is looked up as the shop or as the customer of the orders.
    const OrdersRepository::Side side =
        shop ? OrdersRepository::Side::Shop : OrdersRepository::Side::Customer;
    co_return co_await OrdersRepository(m_supabase.client()).creationTimes(side, userId, from, to);
}

QCoro::Task<std::optional<QString>> AuthService::openBanRecord(QString userId)
{
    co_return co_await AccountsRepository(m_supabase.client()).openBanRecord(userId);
}

QCoro::Task<bool> AuthService::hasBanAppeal(QString userId, QString banRecordId)
{
    co_return co_await AccountsRepository(m_supabase.client()).hasBanAppeal(userId, banRecordId);
}

QCoro::Task<> AuthService::sendBanAppeal(QString userId, UserRole userType, QString message,
                                         std::optional<QString> banRecordId)
{
    // `banRecordId` may be none, so a message can be sent even when openBanRecord found nothing;
    // hasBanAppeal, by contrast, needs an id.
    co_await AccountsRepository(m_supabase.client()).sendBanAppeal(userId, userType, message, banRecordId);
}

QCoro::Task<bool> AuthService::hasOpenSupportRequest(QString username)
{
    co_return co_await m_repository.hasOpenSupportRequest(username);
}

QCoro::Task<bool> AuthService::createSupportRequest(QString username)
{
    co_return co_await m_repository.createSupportRequest(username);
}

QCoro::Task<> AuthService::setEmailNotifications(bool enabled)
{
    co_await m_repository.setEmailNotifications(enabled);
}

QCoro::Task<> AuthService::logoutEverywhere(QString ownerPin)
{
    co_await m_repository.logoutEverywhere(ownerPin);
}

QCoro::Task<> AuthService::setStaffPin(QString ownerPin, QString staffPin)
{
    co_await m_repository.setStaffPin(ownerPin, staffPin);
}

QCoro::Task<> AuthService::clearStaffPin(QString ownerPin)
{
    co_await m_repository.clearStaffPin(ownerPin);
}

QCoro::Task<> AuthService::setBankAccounts(QMap<QString, QString> accounts, QString ownerPin)
{
    co_await m_repository.setBankAccounts(accounts, ownerPin);
}

QCoro::Task<> AuthService::touchPresence()
{
    // The id is a copy taken before the request starts, so a sign-out in the meantime does not
    // change which row is written.
    if (const auto userId = currentUserId())
        co_await m_repository.touchPresence(*userId);
}

QCoro::Task<> AuthService::updateContact(QString name, std::optional<QString> phone)
{
    if (const auto userId = currentUserId())
        co_await m_repository.updateContact(*userId, name, phone);
}

QCoro::Task<> AuthService::logout()
{
    // The token has to go first: after signOut() there is no session left to name the user. An
    // exception leaving this call would skip the sign-out, so clearPushToken must keep its
    // failures to itself.
    if (const auto userId = currentUserId())
        co_await m_repository.clearPushToken(*userId);
    // The client forgets this device's session even when the server cannot be reached.
    co_await m_repository.signOut();
}
