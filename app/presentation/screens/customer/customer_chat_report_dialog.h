#pragma once

#include <QCoroTask>
#include <QFrame>
#include <QString>
#include <QStringList>

#include <optional>

class QButtonGroup;
class QPushButton;

// The chat report's dialog: five reasons as radio buttons, none chosen at first, "Annuler" and
// "Envoyer" (enabled once a reason is chosen). Its language is fixed when it opens.
class CustomerChatReportDialog : public QFrame
{
    Q_OBJECT
public:
    static QStringList reasons(bool arabic);
    // The chosen reason's label, or none when cancelled or dismissed.
    static QCoro::Task<std::optional<QString>> ask(bool arabic);

    QButtonGroup *choices() const { return m_choices; }
    QPushButton *sendButton() const { return m_send; }

private:
    explicit CustomerChatReportDialog(bool arabic, QWidget *parent = nullptr);

    QButtonGroup *m_choices;
    QPushButton *m_send;
};
