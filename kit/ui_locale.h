#pragma once

#include "kit/rx.h"

#include <QLocale>
#include <QObject>
#include <QString>

namespace kit {

// The interface language. Switching it sets the default QLocale, turns the whole application
// right to left for "ar" (left to right otherwise) and sends every widget a LanguageChange so
// views re-pick their texts; layouts re-lay themselves for the new direction.
class Locale : public QObject
{
    Q_OBJECT
public:
    explicit Locale(QObject *parent = nullptr);

    static Locale &instance();

    // Empty until setLanguage() is first called.
    QString language() const { return m_language(); }
    // Readers that rebuild on a switch subscribe here.
    const Rx<QString> &languageRx() const { return m_language; }
    Qt::LayoutDirection direction() const { return directionOf(m_language()); }
    bool isRightToLeft() const { return direction() == Qt::RightToLeft; }

    void setLanguage(const QString &code);

    static Qt::LayoutDirection directionOf(const QString &code);

signals:
    void changed(const QString &language);

private:
    Rx<QString> m_language;
};

} // namespace kit
