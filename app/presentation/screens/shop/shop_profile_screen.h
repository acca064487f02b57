/*
 * Shows the shop's details or a form to edit them, and starts the account actions. Each action is
 * a coroutine that waits for dialogs or a controller and then brings the screen up to date if it
 * still exists. A picked photo stays with the screen until a save has stored it. The controllers
 * and the session are held weakly, because they can go away while an action is waiting.
 */
#pragma once

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>

class AppButton;
class AuthController;
class BackHeader;
class EmailStatusRow;
class KvTextField;
class PhotoPicker;
class QAbstractButton;
class QLabel;
class QPushButton;
class QVBoxLayout;
class Session;
class ShopBankNumbers;
class ShopController;
class ShopInviteCard;
class UserAvatar;

// "/shop/profile": the shop's identity and the account's settings. A staff session sees only what
// changes nothing of the account or the shop (the backend refuses the rest to it as well).
class ShopProfileScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ShopProfileScreen(Session &session, const QVariant &argument = {}, QWidget *parent = nullptr);

    bool isEditing() const { return m_editing; }
    bool isStaff() const { return m_staff; }
    // What the photo picker hands over: kept until a save has stored it.
    void pickPhoto(const QString &file);
    QString pickedPhoto() const { return m_pickedPhoto; }

    BackHeader *header() const { return m_header; }
    QPushButton *editToggle() const { return m_editToggle; }
    KvTextField *nameField() const { return m_nameField; }
    KvTextField *shopNameField() const { return m_shopNameField; }
    KvTextField *phoneField() const { return m_phoneField; }
    AppButton *saveButton() const { return m_saveButton; }
    KvTextField *bankField(const QString &key) const;
    AppButton *saveBanksButton() const;
    ShopInviteCard *inviteCard() const { return m_invite; }
    ShopBankNumbers *bankSection() const { return m_banks; }
    QWidget *detailsView() const { return m_detailsView; }
    QWidget *usernameTile() const { return m_usernameTile; }
    QLabel *staffStatus() const { return m_staffStatus; }
    QAbstractButton *emailSwitch() const { return m_emailSwitch; }
    // Rows and buttons by object name: "languageRow", "pinRow", "staffPinRow", "emailSwitchRow",
    // "usernameRow", "emailChangeRow", "helpRow", "logoutButton", "logoutEverywhereButton",
    // "deleteAccountButton".
    QWidget *item(const QString &name) const;

private:
    QWidget *buildDetails();
    QWidget *buildEditForm();
    QWidget *buildInvite();
    QWidget *buildSettings();
    QWidget *buildAccountButtons();
    QWidget *row(const QString &name, char16_t icon, const QString &title, QWidget *trailing,
                 std::function<void()> onTap, const QString &helpTopic = {}, QWidget *subtitle = nullptr);

    // _save() calls this with false only after the shop and the contact have both been stored, so
    // a failed save leaves the form open with what was typed.
    void setEditing(bool editing);
    void refreshUser();
    void refreshShop();

    // These may still be waiting when the screen is deleted. After a wait, a body may touch
    // members only behind a live kit::Guard; otherwise it must work from locals or QPointer copies
    // taken before the wait.
    QCoro::Task<> _save();
    QCoro::Task<> _changeLanguageDialog();
    QCoro::Task<> _manageStaffPin();
    QCoro::Task<> _setEmailNotifications(bool enabled);
    QCoro::Task<> _changeEmail();
    QCoro::Task<> _logout();
    QCoro::Task<> _logoutEverywhere();

    // Turns null when the controller is deleted, so a check made before a wait does not hold after
    // it.
    QPointer<AuthController> m_auth;
    // For the shop photo's upload.
    QPointer<Session> m_session;
    QPointer<ShopController> m_shop;
    bool m_staff = false;
    bool m_editing = false;
    // Empty when no photo is waiting. _save() clears it only if it still equals the file that save
    // started with.
    QString m_pickedPhoto;

    BackHeader *m_header;
    QPushButton *m_editToggle = nullptr;
    UserAvatar *m_avatar = nullptr;
    PhotoPicker *m_picker = nullptr;
    QWidget *m_usernameTile = nullptr;
    QLabel *m_usernameValue = nullptr;
    QWidget *m_detailsView = nullptr;
    QVBoxLayout *m_detailsColumn = nullptr;
    EmailStatusRow *m_emailRow = nullptr;
    QWidget *m_editView = nullptr;
    // _save() reads the three text fields without a null check, so they must exist before a save
    // can start.
    KvTextField *m_nameField = nullptr;
    KvTextField *m_shopNameField = nullptr;
    KvTextField *m_phoneField = nullptr;
    AppButton *m_saveButton = nullptr;
    ShopInviteCard *m_invite = nullptr;
    ShopBankNumbers *m_banks = nullptr;
    QLabel *m_staffStatus = nullptr;
    QAbstractButton *m_emailSwitch = nullptr;
    QHash<QString, QWidget *> m_items;
};
