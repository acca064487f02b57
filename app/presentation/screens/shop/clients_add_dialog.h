#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class KvTextField;
class QPushButton;
class ShopController;

// Adds an offline customer: a name and an optional phone. It stays open while the customer is
// saved, so a failure keeps what was typed; a blank name closes it with nothing added.
class ClientsAddDialog : public QWidget
{
    Q_OBJECT
public:
    explicit ClientsAddDialog(ShopController &controller, QWidget *parent = nullptr);

    // Opens the dialog; true once a customer was added.
    static QCoro::Task<bool> open(ShopController &controller);

    KvTextField *nameField() const { return m_name; }
    KvTextField *phoneField() const { return m_phone; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

    QCoro::Task<> save();

private:
    QPointer<ShopController> m_controller;
    bool m_saving = false;
    KvTextField *m_name;
    KvTextField *m_phone;
    QPushButton *m_save;
    QPushButton *m_cancel;
};
