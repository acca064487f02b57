// The signed-in user's operations: logout, unlocking, ban refresh, and the entry points of the
// account's settings (AccountSettings).
#include "presentation/controllers/auth/auth_controller.h"

#include "presentation/controllers/auth/account_settings.h"
#include "presentation/controllers/auth/auth_navigation.h"

#include "data/backend/supabase_service.h"
#include "data/services/auth_service.h"
#include "presentation/controllers/auth/lock_service.h"
#include "presentation/controllers/session/session.h"

#include "kit/guard.h"
#include "kit/router.h"

#include "supabase/client.h"
#include "supabase/postgrest.h"

#include <QSettings>

using namespace Qt::StringLiterals;
using namespace AuthNavigation;

// Signs out in a fixed order: the backend session, the kept username, the controller's own state,
// the session object and last the route. If the backend logout throws, none of the later steps
// run, so the user, the session and the kept username stay as they were and the exception goes on
// to the caller.
QCoro::Task<> AuthController::logout()
{
    // A second call while the first is still suspended returns at once, so the session is not
    // ended twice.
    if (loggingOut)
        co_return;
    loggingOut = true;
    const kit::Guard self(this);
    try {
        // Completes offline too: the client forgets the session even when the server is away.
        co_await authService().logout();
        // LockService swallows failures of its store, so this step cannot stop the sign-out half
        // way.
        co_await LockService::instance().clearUsername();
        // The controller may have been destroyed during the awaits above, and the lines below
        // touch its members.
        if (!self)
            co_return;
        _clearPendingState();
        co_await _setStaffMode(false);
        currentUser = std::nullopt;
        // Its controllers close with it, and their channels; its pictures leave the disk.
        if (m_session)
            m_session->signedOut();
        _endSession();
        replaceAll(usernameRoute);
    } catch (...) {
        // Released before the rethrow: left set, the flag would turn later calls of logout() into
        // no-ops.
        if (self)
            loggingOut = false;
        throw;
    }
    if (self)
        loggingOut = false;
}

// Signs in again with the username LockService kept and the typed PIN. savedUsername() answers
// none for an unreadable store as well as for a missing name; both return false before the loading
// state is touched.
QCoro::Task<bool> AuthController::unlockWithPin(QString pin, std::optional<QString> mailedCode)
{
    const kit::Guard self(this);
    signInFailure.reset();
    const std::optional<QString> username = co_await LockService::instance().savedUsername();
    if (!self || !username)
        co_return false;
    _setLoading(true);
    clearError();
    bool unlocked = false;
    std::exception_ptr failure;
    try {
        // The unlock is a sign-in: past the account's ceiling it brings the mailed code as well.
        std::optional<AuthService::MailedCode> mailed;
        // _codeRequest() hands back the id it already holds for this username, so the code travels
        // with the request it was mailed for.
        if (mailedCode)
            mailed = AuthService::MailedCode{*mailedCode, _codeRequest(*username)};
        const AuthService::SignIn signIn = co_await authService().login(*username, pin, mailed);
        if (!self)
            co_return false;
        _clearSignInState();
        co_await _enterSession(signIn.user, *username, signIn.isStaff, true);
        if (!self)
            co_return false;
        _navigateByRole(signIn.user);
        // Set last, so an exception while entering the session or opening the route still reports
        // false.
        unlocked = true;
    } catch (...) {
        // Kept for later instead of handled here, so that the check of self below comes before
        // _signInFailed() touches the controller.
        failure = std::current_exception();
    }
    if (!self)
        co_return unlocked;
    if (failure)
        _signInFailed(failure, *username);
    // Reached after success and failure alike, so the loading state does not stay on.
    _setLoading(false);
    co_return unlocked;
}

// Uses the user already in memory and asks the backend only when there is none. That answer may be
// empty too; it is stored and passed to _navigateByRole() as it is. Exceptions go to the caller,
// with no error state set here.
QCoro::Task<> AuthController::unlockBiometric()
{
    const kit::Guard self(this);
    std::optional<UserModel> user = currentUser();
    if (!user) {
        user = co_await authService().getCurrentUser();
        if (!self)
            co_return;
    }
    currentUser = user;
    co_await _registerDevice();
    if (self)
        _navigateByRole(user);
}

// Reads the account again and navigates just when its ban and the current route disagree. A banned
// user on the home screen goes to the ban screen, and a user whose ban is over leaves it for the
// role's home; in the other two cases the route stays.
QCoro::Task<> AuthController::refreshBanState()
{
    if (!authService().currentSession())
        co_return;
    const kit::Guard self(this);
    const std::optional<UserModel> user = co_await authService().getCurrentUser();
    // The session may have changed while the read was on its way, so an answer for another account
    // is dropped. As user is dereferenced below, _isSessionUser() has to answer false for an empty
    // one.
    if (!self || !_isSessionUser(user))
        co_return;
    currentUser = user;
    const bool banned = user->isActivelyBanned(kit::Clock::current().now());
    const bool onBanScreen = kit::Router::instance().currentRoute() == bannedRoute;
    if (banned && !onBanScreen)
        replaceAll(bannedRoute);
    else if (!banned && onBanScreen)
        _navigateByRole(user);
}

// Passes the answer through without storing it: currentUser keeps its value.
QCoro::Task<std::optional<UserModel>> AuthController::getCurrentUser()
{
    co_return co_await authService().getCurrentUser();
}

// Read from the plain settings, apart from the name LockService keeps in the secure store for
// unlocking.
QCoro::Task<std::optional<QString>> AuthController::getLastUsername()
{
    const QVariant stored = QSettings().value(lastUsernamePreference);
    if (!stored.isValid() || stored.isNull())
        co_return std::nullopt;
    co_return stored.toString();
}

// A plain function, not a coroutine: it returns the task of m_settings itself, so result and
// failure reach the caller unchanged. No guard is needed, as nothing of this object is touched
// after the call.
QCoro::Task<> AuthController::setLanguage(QString language)
{
    return m_settings->setLanguage(std::move(language));
}

QCoro::Task<bool> AuthController::updateContact(QString name, std::optional<QString> phone)
{
    return m_settings->updateContact(std::move(name), std::move(phone));
}

QCoro::Task<bool> AuthController::changePin(QString currentPin, QString newPin)
{
    return m_settings->changePin(std::move(currentPin), std::move(newPin));
}

// Goes straight to the auth service instead of m_settings, and sets neither loading nor error
// state here.
QCoro::Task<bool> AuthController::verifyCurrentPin(QString pin)
{
    return authService().verifyPin(std::move(pin));
}

QCoro::Task<bool> AuthController::changeUsername(QString username, QString pin)
{
    return m_settings->changeUsername(std::move(username), std::move(pin));
}

QCoro::Task<std::optional<Failure>> AuthController::setEmailNotifications(bool enabled)
{
    return m_settings->setEmailNotifications(enabled);
}

QCoro::Task<std::optional<Failure>> AuthController::logoutEverywhere(QString ownerPin)
{
    return m_settings->logoutEverywhere(std::move(ownerPin));
}

// Both PINs are plain strings, so swapped arguments would still compile: the owner's comes first.
QCoro::Task<std::optional<Failure>> AuthController::setStaffPin(QString ownerPin, QString staffPin)
{
    return m_settings->setStaffPin(std::move(ownerPin), std::move(staffPin));
}

QCoro::Task<std::optional<Failure>> AuthController::clearStaffPin(QString ownerPin)
{
    return m_settings->clearStaffPin(std::move(ownerPin));
}

QCoro::Task<std::optional<Failure>> AuthController::setBankAccounts(QMap<QString, QString> accounts,
                                                                    QString ownerPin)
{
    return m_settings->setBankAccounts(std::move(accounts), std::move(ownerPin));
}
