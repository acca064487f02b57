#pragma once

#include "data/models/row_changes.h"
#include "data/models/user_model.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class AppButton;
class AppLocalizations;
class AuthController;
class EmailStatusRow;
class KvTextField;
class PhotoPicker;
class QLabel;
class QPushButton;
class QVBoxLayout;
class Session;
class ToggleSwitch;

// "/customer/profile": the signed-in customer's photo, name and phone (edited here and written to
// "users"), username and e-mail status, the customer's own QR code, and the entries to the
// language, PIN, username, e-mail, e-mail notifications, terms, logout and account deletion.
class CustomerProfileScreen : public QWidget
{
    Q_OBJECT
public:
    explicit CustomerProfileScreen(Session &session, QWidget *parent = nullptr);

    bool isEditing() const { return m_editing; }
    void setEditing(bool editing);
    bool isSaving() const { return m_saving; }
    void setPickedFile(const QString &file);

    // What `_save` writes: the trimmed name and phone, and the photo address when one is known.
    static ProfileChanges updateValues(const QString &name, const QString &phone,
                                       const std::optional<QString> &photoUrl);

    QPushButton *editButton() const { return m_editButton; }
    KvTextField *nameField() const { return m_nameField; }
    KvTextField *phoneField() const { return m_phoneField; }
    AppButton *saveButton() const { return m_saveButton; }
    ToggleSwitch *emailSwitch() const { return m_emailSwitch; }
    EmailStatusRow *emailRow() const;
    QWidget *qrCode() const { return m_qr; }
    QWidget *body() const { return m_body; }

protected:
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> _save();
    QCoro::Task<> _chooseLanguage();
    QCoro::Task<> _confirmLogout();
    QCoro::Task<> _setEmailNotifications(bool enabled);

    void rebuild();
    // The parts of the body, top to bottom.
    void buildIdentity(QVBoxLayout *column, const std::optional<UserModel> &user, const AppLocalizations &l);
    void buildQrSection(QVBoxLayout *column, const std::optional<UserModel> &user, const AppLocalizations &l);
    void buildEntries(QVBoxLayout *column, const AppLocalizations &l);
    QWidget *buildNotifyRow(const AppLocalizations &l);
    // Log out, delete the account, and the tag under them.
    void buildAccountActions(QVBoxLayout *column, const AppLocalizations &l);
    void syncEmailSwitch();
    // The shown account's lines follow the account's current state (a changed address, a saved name).
    void syncUser();

    QPointer<AuthController> m_auth;
    // Kept for the photo upload and the profile write.
    QPointer<Session> m_session;
    bool m_editing = false;
    bool m_saving = false;
    QString m_pickedFile;

    QPushButton *m_editButton;
    KvTextField *m_nameField;
    KvTextField *m_phoneField;
    AppButton *m_saveButton;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_bodyHost;
    ToggleSwitch *m_emailSwitch = nullptr;
    QPointer<EmailStatusRow> m_emailRow;
    QWidget *m_qr = nullptr;
};
