#pragma once

#include "kit/rx.h"

#include <QLocale>
#include <QObject>
#include <QString>

class QTranslator;

namespace kit {

// The interface language. Switching it sets the default QLocale, loads Qt's own translations for
// it (the file and print dialogs' texts), turns the whole application right to left for "ar"
// (left to right otherwise) and sends every widget a LanguageChange so views re-pick their
// texts; layouts re-lay themselves for the new direction. The router then builds its screens
// again and the overlay closes its dialogs and sheets.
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
    // Where Qt's translations are read ("qtbase_<code>.qm"): Qt's own folder unless set.
    static QString qtTranslationsPath();
    static void setQtTranslationsPath(const QString &path);
    // The file of Qt's translations installed for the language, empty when none is.
    QString qtTranslationFile() const { return m_qtTranslationFile; }

signals:
    void changed(const QString &language);

private:
    void loadQtTranslations(const QString &code);

    Rx<QString> m_language;
    QTranslator *m_qtTranslator = nullptr;
    QString m_qtTranslationFile;
};

} // namespace kit
