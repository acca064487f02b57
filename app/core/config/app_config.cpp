/*
 * Works out each setting anew on every call and keeps no state. The backend address, the key and
 * the web address pass through setting(), which prefers the environment; the rest are plain
 * conversions of the compiled UTF-8 text.
 */
#include "core/config/app_config.h"

#include "core/config/build_settings.h"

namespace {

QString setting(const char *variable, const char *compiled)
{
    // Trimming first makes a variable of only spaces count as unset.
    const QString value = qEnvironmentVariable(variable).trimmed();
    return value.isEmpty() ? QString::fromUtf8(compiled) : value;
}

QString withoutTrailingSlash(QString address)
{
    // A loop, so "host//" becomes "host"; an empty string ends it at once.
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}

} // namespace

QUrl AppConfig::backendUrl()
{
    return QUrl(withoutTrailingSlash(setting("KORVANI_BACKEND_URL", buildsettings::backendUrl)));
}

QString AppConfig::publishableKey()
{
    return setting("KORVANI_PUBLISHABLE_KEY", buildsettings::publishableKey);
}

QString AppConfig::webUrl()
{
    return withoutTrailingSlash(setting("KORVANI_WEB_URL", buildsettings::webUrl));
}

QString AppConfig::creditText()
{
    return QString::fromUtf8(buildsettings::creditText);
}

QString AppConfig::creditUrl()
{
    return QString::fromUtf8(buildsettings::creditUrl);
}

QString AppConfig::supportPhone()
{
    return QString::fromUtf8(buildsettings::supportPhone);
}

QString AppConfig::supportEmail()
{
    return QString::fromUtf8(buildsettings::supportEmail);
}
