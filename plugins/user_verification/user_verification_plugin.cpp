/*
 * Answers the capability queries with false or an empty list and lets authenticate() throw, so a
 * caller can tell a missing service from a refused user.
 */
#include "user_verification_plugin.h"

#include "korvani/plugins.h"

namespace plugins {

QCoro::Task<bool> UnavailableUserVerification::isDeviceSupported()
{
    co_return false;
}

QCoro::Task<bool> UnavailableUserVerification::canCheckBiometrics()
{
    co_return false;
}

QCoro::Task<QStringList> UnavailableUserVerification::enrolledBiometrics()
{
    co_return QStringList();
}

QCoro::Task<bool> UnavailableUserVerification::authenticate(QString, platform::VerificationOptions)
{
    throw platform::PlatformException(QStringLiteral("NotAvailable"),
                                      QStringLiteral("no user verification on this system"));
    // Never reached, but it makes the function a coroutine, so the exception arrives through the
    // awaited task.
    co_return false;
}

} // namespace plugins

extern "C" void UI_CALL UserVerificationPluginRegisterWithRegistrar(UiPluginRegistrarRef registrar)
{
    if (registrar)
        platform::install<platform::UserVerification>(
            std::make_shared<plugins::UnavailableUserVerification>());
}
