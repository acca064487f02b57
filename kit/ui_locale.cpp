#include "kit/ui_locale.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace kit {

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
