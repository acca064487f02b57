#pragma once

#include "presentation/widgets/common/dialog_card.h"

#include <QCoroTask>
#include <QList>

#include <optional>

class KvTextField;
class QPushButton;

// The preparation time chosen when an order is accepted: a chip of 15 to 120 minutes or a
// custom whole number of minutes (at least 1, no upper bound); 30 when nothing is touched. A custom
// text that is no such number keeps the dialog open with its message under the field.
class PrepTimeDialog : public DialogCard
{
    Q_OBJECT
public:
    explicit PrepTimeDialog(QWidget *parent = nullptr);

    // Opens the dialog; the minutes, or none when cancelled or dismissed.
    static QCoro::Task<std::optional<int>> ask();

    static const QList<int> &choices();
    // The chosen chip's minutes when the custom text is empty, the custom text when it reads as
    // a whole number >= 1, else none.
    static std::optional<int> minutesFor(const QString &customText, int chosen);
    // The message for a custom text that is no whole number of at least one minute; empty if fine.
    static QString customProblem(const QString &customText);

    int chosen() const { return m_chosen; }
    std::optional<int> result() const { return minutesFor(customText(), m_chosen); }
    QString customText() const;
    QPushButton *chip(int minutes) const;
    bool isChipSelected(int minutes) const;
    KvTextField *customField() const { return m_custom; }
    QPushButton *acceptButton() const { return m_accept; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    void choose(int minutes);
    void accept();
    void redraw();

    int m_chosen = 30;
    QList<QPushButton *> m_chips;
    KvTextField *m_custom;
    QPushButton *m_accept;
    QPushButton *m_cancel;
};
