#pragma once

#include "presentation/widgets/common/dialog_card.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class QLabel;
class QPushButton;

// The language dialog of both profile screens: titled "اللغة" / "Langue", one line per language,
// "العربية" / "Arabe" then "الفرنسية" / "Français". The current language's line is marked (the
// theme's chosen-line fill and a check at its end); every label sits at the start side of the
// screen's direction. A tap on a line closes the dialog with its code; there are no buttons, and a
// tap outside closes it with nothing.
class LanguageDialog : public DialogCard
{
    Q_OBJECT
public:
    // `current`: the code of the language in use, "ar" or "fr".
    explicit LanguageDialog(const QString &current, QWidget *parent = nullptr);

    // Opens the dialog over the app for the interface language; the code of the tapped line.
    static QCoro::Task<std::optional<QString>> choose();

    QPushButton *line(const QString &code) const;
    QLabel *lineLabel(const QString &code) const;
    // The check at the end of the line, shown only on the current language's.
    QLabel *lineCheck(const QString &code) const;

private:
    QPushButton *addLine(const QString &code, const QString &label, bool current);
};
