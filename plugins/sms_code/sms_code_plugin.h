// One-time-code autofill: desktops receive no text messages.
#pragma once

#include "korvani/platform.h"

namespace plugins {

class DesktopSmsCode final : public platform::SmsCode
{
public:
    bool isAvailable() const override { return false; }
    QCoro::Task<std::optional<QString>> listenForCode() override;
};

} // namespace plugins
