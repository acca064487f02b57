#pragma once

#include "core/utils/request_key.h"
#include "l10n/text.h"

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <span>

class ChipRow;
class DialogCard;
class KvTextField;
class ProgressSpinner;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// What the shop's money record forms (expense, loss) share: chips of coded choices with a free text
// under "other", a day picked from a calendar, a scrolling body, and a save that runs while the form
// is open, so a refused or failed save keeps everything typed; it closes with true once saved.
class MoneyFormDialog : public QWidget
{
    Q_OBJECT
public:
    // A coded choice of the chips and its labels.
    struct Choice
    {
        const char *code;
        Text label;
    };

    QDate date() const { return m_date; }
    void setDate(const QDate &date);

    KvTextField *otherField() const { return m_other; }
    QPushButton *chip(const QString &code) const { return m_chips.value(code); }
    QPushButton *dateButton() const { return m_dateButton; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

    QCoro::Task<> pickDate();

protected:
    // `prefix` starts the object names of the shared parts ("expense" gives "expenseSave").
    MoneyFormDialog(const QString &prefix, QWidget *parent);

    static QStringList choiceCodes(std::span<const Choice> choices);
    // A code's label; any other text unchanged.
    static QString choiceLabel(std::span<const Choice> choices, const QString &code);
    static QLabel *caption(const QString &text);

    // The chips of `choices`, each calling `select` with its code.
    ChipRow *choiceChips(std::span<const Choice> choices, const std::function<void(const QString &)> &select);
    // The free text shown under "other".
    KvTextField *makeOtherField(const QString &label);
    // Marks `code`'s chip and shows the free text when it is "other".
    void markChoice(const QString &code);
    // The date caption and button, the button at the end edge.
    QHBoxLayout *dateRow(QWidget *box);
    ProgressSpinner *makeSpinner();
    // Puts `body` in a scroll area in `card`, adds cancel and save, then the card to `column`.
    void finish(QVBoxLayout *column, DialogCard *card, QWidget *body);

    // Runs `write` with the save disabled; closes with true once it is done, or says why it failed.
    QCoro::Task<> runSave(std::function<QCoro::Task<>()> write);
    virtual QCoro::Task<> save() = 0;

    bool m_saving = false;
    // The record this form creates: saved again unchanged after a failure, the same key.
    RequestKey m_requestKey;

private:
    QString m_prefix;
    QDate m_date;
    QHash<QString, QPushButton *> m_chips;
    KvTextField *m_other = nullptr;
    QPushButton *m_dateButton = nullptr;
    ProgressSpinner *m_spinner = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
};
