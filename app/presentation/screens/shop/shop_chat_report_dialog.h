#pragma once

#include "presentation/widgets/common/dialog_card.h"

#include <QList>
#include <QStringList>

class QPushButton;

// The chat's report dialog: five reasons in its own language, none chosen at first; "Envoyer"
// closes it with the chosen reason's text once one is chosen, "Annuler" with nothing.
class ShopChatReportDialog : public DialogCard
{
    Q_OBJECT
public:
    explicit ShopChatReportDialog(bool arabic, QWidget *parent = nullptr);

    void choose(int index);
    int chosen() const { return m_chosen; }
    QList<QPushButton *> reasonRows() const { return m_rows; }
    QPushButton *sendButton() const { return m_send; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    QStringList m_reasons;
    QList<QPushButton *> m_rows;
    QPushButton *m_send;
    QPushButton *m_cancel;
    int m_chosen = -1;
};
