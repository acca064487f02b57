// User verification on Linux: no system service offers it, so it reports itself unavailable.
#pragma once

#include "korvani/platform.h"

namespace plugins {

class UnavailableUserVerification final : public platform::UserVerification
{
public:
    QCoro::Task<bool> isDeviceSupported() override;
    QCoro::Task<bool> canCheckBiometrics() override;
    QCoro::Task<QStringList> enrolledBiometrics() override;
    QCoro::Task<bool> authenticate(QString reason, platform::VerificationOptions options) override;
};

} // namespace plugins
