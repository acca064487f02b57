/*
 * Carries out changes to the signed-in account for its controller, calling the controller's auth
 * service and writing results into the controller's state. Most operations go through one of two
 * wrappers: run hands a failure back as a value, while follow records it on the controller and
 * returns only whether the operation succeeded. The language change uses neither. The controller
 * can go away while a coroutine waits, so guards on it are taken before the first co_await.
 */
#include "presentation/controllers/auth/account_settings.h"

#include "data/services/auth_service.h"
#include "presentation/controllers/auth/auth_controller.h"
#include "presentation/controllers/auth/auth_navigation.h"
#include "presentation/controllers/auth/lock_service.h"

#include "data/repositories/accounts_repository.h"

#include "kit/guard.h"
#include "kit/ui_locale.h"

#include <QSettings>

using namespace Qt::StringLiterals;
using namespace AuthNavigation;

AccountSettings::AccountSettings(AuthController &account) : m_account(account) {}

// An empty result means success; an exception from the operation comes back as a Failure instead
// of reaching the caller.
QCoro::Task<std::optional<Failure>> AccountSettings::run(QCoro::Task<> operation, bool reload)
{
    // This part lives as long as its controller: the controller's guard covers both.
    const kit::Guard account(&m_account);
    try {
        co_await std::move(operation);
        // The refresh sits in the same try, so if it throws, a failure is returned although the
        // operation itself has gone through.
        if (reload && account)
            co_await m_account.refreshUser();
    } catch (...) {
        co_return currentFailure();
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<Failure>> AccountSettings::setEmailNotifications(bool enabled)
{
    co_return co_await run(m_account.authService().setEmailNotifications(enabled), true);
}

QCoro::Task<std::optional<Failure>> AccountSettings::logoutEverywhere(QString ownerPin)
{
    const kit::Guard account(&m_account);
    const std::optional<Failure> refused =
        co_await run(m_account.authService().logoutEverywhere(ownerPin), false);
    // A refusal leaves this device signed in. If the controller has gone meanwhile, the empty
    // result is returned and no local logout is tried.
    if (refused || !account)
        co_return refused;
    // The other devices are out; this one follows.
    co_return co_await run(m_account.logout(), false);
}

QCoro::Task<std::optional<Failure>> AccountSettings::setStaffPin(QString ownerPin, QString staffPin)
{
    co_return co_await run(m_account.authService().setStaffPin(ownerPin, staffPin), true);
}

QCoro::Task<std::optional<Failure>> AccountSettings::clearStaffPin(QString ownerPin)
{
    co_return co_await run(m_account.authService().clearStaffPin(ownerPin), true);
}

QCoro::Task<std::optional<Failure>> AccountSettings::setBankAccounts(QMap<QString, QString> accounts,
                                                                     QString ownerPin)
{
    // No reload here, unlike the staff PIN changes: the user held by the controller stays as it
    // was.
    co_return co_await run(m_account.authService().setBankAccounts(accounts, ownerPin), false);
}

QCoro::Task<> AccountSettings::setLanguage(QString language)
{
    const kit::Guard self(&m_account);
    {
        // Stored and synced before any wait, so the choice does not depend on the backend
        // answering.
        QSettings preferences;
        preferences.setValue(languagePreference, language);
        preferences.sync();
    }
    const QString code = language == "ar"_L1 ? u"ar"_s : u"fr"_s;
    // The profile's language is the one written below: taken at once, so the screens built again
    // for the new language pick their (profile) texts in it too, not in the one being left.
    if (m_account.currentUser() && m_account.currentUser()->language() != code &&
        m_account.authService().currentUserId()) {
        UserModel::Fields fields = m_account.currentUser()->fields();
        fields.language = code;
        m_account.currentUser = UserModel(std::move(fields));
    }
    kit::Locale::instance().setLanguage(code);
    const std::optional<QString> userId = m_account.authService().currentUserId();
    // With nobody signed in there is no profile to write: the stored preference and the interface
    // are all that change.
    if (!userId)
        co_return;
    // The interface has switched already; the profile's copy follows when it can.
    try {
        co_await AccountsRepository(m_account.backend()).setLanguage(*userId, language);
        const std::optional<UserModel> user = co_await m_account.authService().getCurrentUser();
        if (self && m_account._isSessionUser(user))
            m_account.currentUser = user;
    } catch (...) {
        // Not said: the interface and the profile held here speak the new language already; only the
        // backend's notices keep the old one until the next session's entry writes it again.
    }
}

// ErrorOnly leaves the loading state and any earlier error alone at the start; the other modes
// clear the error and show loading until the end. A failed PIN change, for example, captures the
// lockout, sets the error, ends loading and returns false.
QCoro::Task<bool> AccountSettings::follow(QCoro::Task<> operation, Shown shown)
{
    const kit::Guard self(&m_account);
    if (shown != Shown::ErrorOnly) {
        m_account._setLoading(true);
        m_account.clearError();
    }
    // Kept past the handler so that success and failure share the same guard check below.
    std::exception_ptr failure;
    try {
        co_await std::move(operation);
    } catch (...) {
        failure = std::current_exception();
    }
    // False here says nothing of the outcome: the operation may have succeeded, but no controller
    // is left to update.
    if (!self)
        co_return false;
    if (failure) {
        if (shown == Shown::WaitAndLockout)
            m_account._captureLockout(failure);
        m_account._setError(Failure::of(failure));
    }
    if (shown != Shown::ErrorOnly)
        m_account._setLoading(false);
    co_return !failure;
}

QCoro::Task<bool> AccountSettings::updateContact(QString name, std::optional<QString> phone)
{
    co_return co_await follow(writeContact(std::move(name), std::move(phone)), Shown::ErrorOnly);
}

// Joins the write and the refresh into one operation for follow, so a refresh that throws also
// makes updateContact return false.
QCoro::Task<> AccountSettings::writeContact(QString name, std::optional<QString> phone)
{
    const kit::Guard self(&m_account);
    co_await m_account.authService().updateContact(name, phone);
    if (self)
        co_await m_account.refreshUser();
}

QCoro::Task<bool> AccountSettings::changePin(QString currentPin, QString newPin)
{
    co_return co_await follow(m_account.authService().changePin(currentPin, newPin), Shown::WaitAndLockout);
}

QCoro::Task<bool> AccountSettings::changeUsername(QString username, QString pin)
{
    co_return co_await follow(writeUsername(std::move(username), std::move(pin)), Shown::Wait);
}

QCoro::Task<> AccountSettings::writeUsername(QString username, QString pin)
{
    const kit::Guard self(&m_account);
    const UserModel user = co_await m_account.authService().changeUsername(username, pin);
    if (!self)
        co_return;
    // Reached only once the service has accepted the name; a refusal throws above and leaves the
    // user, the lock service and the preference unchanged.
    m_account.currentUser = user;
    co_await LockService::instance().saveUsername(user.username());
    // Needs no second guard check, as it uses only the local user. It is skipped if saveUsername
    // throws, though the controller already holds the new name.
    QSettings().setValue(lastUsernamePreference, user.username());
}
