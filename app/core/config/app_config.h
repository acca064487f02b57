#pragma once

#include <QString>
#include <QUrl>

// The application's build-time settings. The backend address, its publishable key and the
// maker's web address may be overridden by KORVANI_BACKEND_URL, KORVANI_PUBLISHABLE_KEY and
// KORVANI_WEB_URL in the environment (an empty variable counts as unset).
class AppConfig
{
public:
    AppConfig() = delete;

    static QUrl backendUrl();
    static QString publishableKey();
    // Without a trailing "/": pages are this address followed by their path ("/conditions").
    static QString webUrl();

    static QString creditText();
    static QString creditUrl();
    static QString supportPhone();
    static QString supportEmail();
};
