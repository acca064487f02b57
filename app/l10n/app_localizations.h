#pragma once

#include <QList>
#include <QLocale>
#include <QString>

class QWidget;

// The localisation object of a view. There is no message catalogue: views carry their texts as
// Arabic/French pairs and pick one with this object. Exactly two variants exist.
class AppLocalizations
{
public:
    virtual ~AppLocalizations() = default;
    AppLocalizations(const AppLocalizations &) = delete;
    AppLocalizations &operator=(const AppLocalizations &) = delete;

    // Canonical locale name: "ar" or "fr".
    QString localeName() const { return m_localeName; }

    // French when this is the French variant, Arabic otherwise.
    bool isFrench() const;
    QString pick(const QString &arabic, const QString &french) const { return isFrench() ? french : arabic; }

    // The localisation of the nearest locale set on the view or an ancestor; without one (or when
    // it is neither Arabic nor French), that of the interface language.
    static const AppLocalizations &of(const QWidget *view);

    // The localisation of the current interface language (no view needed).
    static const AppLocalizations &current();

protected:
    explicit AppLocalizations(QString localeName) : m_localeName(std::move(localeName)) {}

private:
    QString m_localeName;
};

class AppLocalizationsAr final : public AppLocalizations
{
public:
    static const AppLocalizationsAr &instance();

private:
    AppLocalizationsAr() : AppLocalizations(QStringLiteral("ar")) {}
};

class AppLocalizationsFr final : public AppLocalizations
{
public:
    static const AppLocalizationsFr &instance();

private:
    AppLocalizationsFr() : AppLocalizations(QStringLiteral("fr")) {}
};

// Arabic for "ar", French for "fr"; any other language throws std::invalid_argument (never
// reached through the delegate, which admits only these two).
const AppLocalizations &lookupAppLocalizations(const QLocale &locale);
const AppLocalizations &lookupAppLocalizations(const QString &localeName);

// What the root application installs: which locales load, in which order, and the fallback.
class AppLocalizationsDelegate
{
public:
    static bool isSupported(const QLocale &locale);
    static bool isSupported(const QString &localeName);
    static const AppLocalizations &load(const QLocale &locale) { return lookupAppLocalizations(locale); }
    static bool shouldReload() { return false; }
    static QList<QLocale> supportedLocales(); // "ar" then "fr"
    static QLocale fallbackLocale();          // "ar"
};
