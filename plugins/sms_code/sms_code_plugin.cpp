/*
 * Registers a code listener that finishes at once with no value, so a caller awaiting it is not
 * held up.
 */
#include "sms_code_plugin.h"

#include "korvani/plugins.h"

namespace plugins {

QCoro::Task<std::optional<QString>> DesktopSmsCode::listenForCode()
{
    co_return std::nullopt;
}

} // namespace plugins

extern "C" void UI_CALL SmsCodePluginRegisterWithRegistrar(UiPluginRegistrarRef registrar)
{
    if (registrar)
        platform::install<platform::SmsCode>(std::make_shared<plugins::DesktopSmsCode>());
}
