#include "kit/ui_locale.h"

#include "kit/log.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>
#include <QWidget>

namespace kit {
namespace {

QString &qtTranslationsFolder()
{
    static QString folder;
    return folder;
}

} // namespace

// No language until one is set: the system's locale is not the user's choice.
Locale::Locale(QObject *parent) : QObject(parent) {}

Locale &Locale::instance()
{
    static QPointer<Locale> locale;
    if (!locale)
        locale = new Locale(QCoreApplication::instance());
    return *locale;
}

Qt::LayoutDirection Locale::directionOf(const QString &code)
{
    return code == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight;
}

QString Locale::qtTranslationsPath()
{
    const QString &folder = qtTranslationsFolder();
    return folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
}

void Locale::setQtTranslationsPath(const QString &path)
{
    qtTranslationsFolder() = path;
}

void Locale::loadQtTranslations(const QString &code)
{
    if (!QCoreApplication::instance())
        return;
    if (m_qtTranslator) {
        QCoreApplication::removeTranslator(m_qtTranslator);
        delete m_qtTranslator;
        m_qtTranslator = nullptr;
        m_qtTranslationFile.clear();
    }
    auto *translator = new QTranslator(this);
    const QString file = QStringLiteral("qtbase_") + code;
    const QString folder = qtTranslationsPath();
    // Qt's folder, else a "translations" folder beside the program (where a host ships them).
    if (!translator->load(file, folder) &&
        !translator->load(file, QCoreApplication::applicationDirPath() + QStringLiteral("/translations"))) {
        qCDebug(lcKit) << "no Qt translations for" << code << "in" << folder;
        delete translator;
        return;
    }
    QCoreApplication::installTranslator(translator);
    m_qtTranslator = translator;
    m_qtTranslationFile = translator->filePath();
}

void Locale::setLanguage(const QString &code)
{
    const bool sameLanguage = code == m_language();
    QLocale::setDefault(QLocale(code));
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    // Propagates a LayoutDirectionChange to every widget that did not fix its own direction.
    if (app)
        app->setLayoutDirection(directionOf(code));
    if (sameLanguage)
        return;
    loadQtTranslations(code);
    // Installing a translator posts a LanguageChange to every window; the one sent below, once
    // the language is stored, stands for it.
    QCoreApplication::removePostedEvents(nullptr, QEvent::LanguageChange);
    // Stored before anyone hears of the change: views re-pick their texts from language().
    m_language.set(code);
    if (app) {
        // Top levels only: a widget hands LanguageChange on to its children. Guarded, since a
        // view that rebuilds on the event may delete other windows (popups) of the list.
        QList<QPointer<QWidget>> tops;
        for (QWidget *top : QApplication::topLevelWidgets())
            tops.append(top);
        for (const QPointer<QWidget> &top : tops) {
            if (!top)
                continue;
            QEvent change(QEvent::LanguageChange);
            QCoreApplication::sendEvent(top, &change);
        }
        for (const QPointer<QWidget> &top : tops)
            if (top)
                top->updateGeometry();
    }
    emit changed(code);
}

} // namespace kit
