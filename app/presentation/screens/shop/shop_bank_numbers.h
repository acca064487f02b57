#pragma once

#include <QCoroTask>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

class AppButton;
class AuthController;
class KvTextField;
class ReadFailureNote;
class ShopController;

// The profile's bank numbers: the title and hint, then the five numbers and their save. Saving sends
// all five and a bank sent empty loses its number, so the form is offered only once the numbers were
// read: until then a spinner, or the note that the read failed with its button to read again. A save
// sends a number the shop did not change as it is stored at that moment, so a number stored since the
// form was filled (from another device) stays.
class ShopBankNumbers : public QWidget
{
    Q_OBJECT
public:
    enum class State { reading, failed, read };

    ShopBankNumbers(QPointer<ShopController> shop, QPointer<AuthController> auth, QWidget *parent = nullptr);

    State state() const { return m_state; }
    bool isSaving() const { return m_saving; }
    KvTextField *field(const QString &key) const { return m_fields.value(key); }
    AppButton *saveButton() const { return m_save; }
    ReadFailureNote *failureNote() const { return m_failure; }

    // Reads the numbers; on success fills the fields with them, replacing what was typed.
    QCoro::Task<> load();

private:
    QCoro::Task<> save();
    void setState(State state);
    void setSaving(bool saving);
    // Fills the fields from `numbers`, the numbers the shop's changes are measured from.
    void fill(const QMap<QString, QString> &numbers);
    // What a save sends: each number the shop changed as typed (trimmed), the others as `stored`.
    QMap<QString, QString> toSend(const QMap<QString, QString> &stored) const;
    // After `sent` was saved: the fields the shop did not change show it, and it is what later
    // changes are measured from.
    void saved(const QMap<QString, QString> &sent);
    bool changedByShop(const QString &key) const;

    QPointer<ShopController> m_shop;
    QPointer<AuthController> m_auth;
    State m_state = State::reading;
    bool m_saving = false;
    QMap<QString, QString> m_filled;

    QWidget *m_reading = nullptr;
    ReadFailureNote *m_failure = nullptr;
    QWidget *m_form = nullptr;
    QMap<QString, KvTextField *> m_fields;
    AppButton *m_save = nullptr;
};
