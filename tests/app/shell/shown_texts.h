#pragma once

// What a screen shows in words, read off its widget tree, and the checks that none of it is in
// the language not in use: Arabic script in French, a French text of the catalogue in Arabic.
// Runs of words found in the demo data are the users' own (names, notes) and never count, nor do
// notifications, which show in their sender's language.
#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace shelltest {

struct ShownText
{
    QString text;
    QString where; // class and object name of the widget that shows it
};

// Every text shown in `root`'s visible widgets: labels, button texts, field placeholders, tab
// texts and the bottom bars' labels.
QList<ShownText> shownTexts(const QWidget *root);

class LanguageCheck
{
public:
    // Reads the catalogue (app/l10n/texts_*.h) and the demo data (backend/seed) under `sourceDir`.
    explicit LanguageCheck(const QString &sourceDir);

    // The texts of `shown` that belong to the other language than `language`, as "where: text".
    QStringList strays(const QList<ShownText> &shown, const QString &language) const;

    int catalogueSize() const { return int(m_french.size()); }

private:
    bool isUserData(const QString &run) const;
    QString frenchStray(const QString &text) const;
    QString arabicStray(const QString &text) const;

    QStringList m_french;       // French fragments of the catalogue that a text in Arabic never holds
    QString m_frenchRenderings; // every French text of the catalogue, one a line
    QString m_seed;
};

} // namespace shelltest
