#pragma once

#include "data/models/user_role.h"

#include <QCoroTask>
#include <QPointer>
#include <QVariant>
#include <QWidget>

class AppButton;
class AuthController;
class KvTextField;
class PhotoPicker;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The last step of registration: name, optional phone and photo, and for a shop its name and
// type; after the terms are accepted the controller creates the account with the pending
// username and PIN. The route's argument names the role (a customer without one).
class RegisterProfileScreen : public QWidget
{
    Q_OBJECT
public:
    explicit RegisterProfileScreen(const QVariant &argument = {}, QWidget *parent = nullptr);
    ~RegisterProfileScreen() override;

    static constexpr int phoneDigits = 8;
    static inline const QString phonePrefix = QStringLiteral("+222");
    static inline const QString groceryType = QStringLiteral("grocery");

    UserRole role() const { return m_role; }
    QString photoFile() const { return m_photo; }
    PhotoPicker *photoPicker() const { return m_picker; }
    KvTextField *nameField() const { return m_name; }
    KvTextField *phoneField() const { return m_phone; }
    // None for a customer.
    KvTextField *shopNameField() const { return m_shopName; }
    QPushButton *shopTypeChip() const { return m_typeChip; }
    AppButton *createButton() const { return m_create; }

private:
    QHBoxLayout *buildPhotoRow();
    KvTextField *buildNameField();
    KvTextField *buildPhoneField();
    void buildShopFields(QVBoxLayout *column);
    QCoro::Task<> submit();
    void retranslate();

    QPointer<AuthController> m_auth;
    UserRole m_role;
    QString m_photo;
    QString m_shopType = groceryType;
    bool m_submitting = false;
    QLabel *m_title;
    PhotoPicker *m_picker;
    KvTextField *m_name;
    KvTextField *m_phone;
    KvTextField *m_shopName = nullptr;
    QLabel *m_typeLabel = nullptr;
    QPushButton *m_typeChip = nullptr;
    AppButton *m_create;
};
