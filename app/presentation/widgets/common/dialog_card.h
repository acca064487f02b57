#pragma once

#include <QFrame>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The white rounded card of a dialog: the title, the content, then the action buttons at the
// end edge.
class DialogCard : public QFrame
{
    Q_OBJECT
public:
    explicit DialogCard(const QString &title, QWidget *parent = nullptr);

    // Takes ownership.
    void addContent(QWidget *content, Qt::Alignment alignment = {});
    // A flat button in the muted ink.
    QPushButton *addTextAction(const QString &label);
    // A filled button in the accent colour.
    QPushButton *addRaisedAction(const QString &label);

    QLabel *titleLabel() const { return m_title; }

private:
    QVBoxLayout *m_content;
    QHBoxLayout *m_actions;
    QLabel *m_title;
};
