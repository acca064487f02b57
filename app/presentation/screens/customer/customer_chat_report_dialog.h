#pragma once

#include <QFrame>

class QButtonGroup;
class QPushButton;

// The chat report's dialog: five reasons as radio buttons, none chosen at first, "Annuler" and
// "Envoyer" (enabled once a reason is chosen; it closes with the reason's label). Its language is
// fixed when it opens.
class CustomerChatReportDialog : public QFrame
{
    Q_OBJECT
public:
    explicit CustomerChatReportDialog(bool arabic, QWidget *parent = nullptr);

    QButtonGroup *choices() const { return m_choices; }
    QPushButton *sendButton() const { return m_send; }

private:
    QButtonGroup *m_choices;
    QPushButton *m_send;
};
