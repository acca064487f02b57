#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// Shop or customer: each card opens the registration profile for that role.
class ChooseRoleScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ChooseRoleScreen(QWidget *parent = nullptr);
    ~ChooseRoleScreen() override;

    QPushButton *shopCard() const { return m_shop; }
    QPushButton *customerCard() const { return m_customer; }

protected:
    void changeEvent(QEvent *event) override;

private:
    QPushButton *card(char16_t icon, const char *name);
    void retranslate();

    QLabel *m_title;
    QPushButton *m_shop;
    QPushButton *m_customer;
};
