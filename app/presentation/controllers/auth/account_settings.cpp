#include "presentation/controllers/auth/account_settings.h"

#include "data/services/auth_service.h"
#include "presentation/controllers/auth/auth_controller.h"

#include "kit/guard.h"

AccountSettings::AccountSettings(AuthController &account) : m_account(account) {}

QCoro::Task<std::optional<Failure>> AccountSettings::run(QCoro::Task<> operation, bool reload)
{
    // This part lives as long as its controller: the controller's guard covers both.
    const kit::Guard account(&m_account);
    try {
        co_await std::move(operation);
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
    co_return co_await run(m_account.authService().setBankAccounts(accounts, ownerPin), false);
}
