#pragma once

#include <QWidget>

class SmallButton;

// The row of the client's three book actions. It only says which one was asked for: the page
// checks the book and runs it.
class ClientBookActions : public QWidget
{
    Q_OBJECT
public:
    explicit ClientBookActions(QWidget *parent = nullptr);

    SmallButton *addDebtButton() const { return m_addDebt; }
    SmallButton *deductButton() const { return m_deduct; }
    SmallButton *removeButton() const { return m_remove; }

signals:
    void addDebtAsked();
    void deductAsked();
    void removeAsked();

private:
    SmallButton *m_addDebt = nullptr;
    SmallButton *m_deduct = nullptr;
    SmallButton *m_remove = nullptr;
};
