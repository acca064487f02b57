#pragma once

#include "data/models/user_model.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>

class SupabaseService;

// The account server functions and procedures: signing in and up, the PIN and username changes,
// the e-mail codes, the profile, the terms, the PIN-recovery support request and the owner-PIN
// group, and the writes to the signed-in user's own "users" row. Refusals arrive as the
// functions' and procedures' own failures (see data/refusal.h); nothing is handled here.
class AuthRepository
{
public:
    struct UsernameCheck
    {
        bool exists = false;
        bool onboardingCompleted = false;
    };

    struct SignIn
    {
        bool isStaff = false;
        bool onboardingCompleted = false;
        UserModel user;
    };

    // The code mailed to the account's address, with the request id it was asked under: what a
    // sign-in brings once the account's wrong PINs of the day reached their ceiling.
    struct MailedCode
    {
        QString code;
        QString request;
    };

    struct Registration
    {
        QString username;
        QString pin;
        UserRole role = UserRole::Customer;
        QString name;
        std::optional<QString> phone;
        std::optional<QString> shopName;
        std::optional<QString> shopType;
        QString language; // "ar" or "fr"
    };

    explicit AuthRepository(SupabaseService &supabase);

    // Server functions. The sign-ins store the session they answer in the client.
    QCoro::Task<UsernameCheck> checkUsername(QString username);
    QCoro::Task<SignIn> login(QString username, QString pin, std::optional<MailedCode> mailed = std::nullopt);
    QCoro::Task<UserModel> registerAccount(Registration registration, QString termsVersion);
    QCoro::Task<> changePin(QString currentPin, QString newPin);
    QCoro::Task<UserModel> changeUsername(QString username, QString pin);
    // Both optional; answers the seconds before another code may be asked for.
    QCoro::Task<int> sendEmailCode(std::optional<QString> email, std::optional<QString> pin);
    // `request`: the id the code is bound to; only a check naming it reaches the code.
    QCoro::Task<int> sendResetCode(QString username, std::optional<QString> request = std::nullopt);
    QCoro::Task<> verifyEmailCode(QString code);
    // Checks a reset code without using it up.
    QCoro::Task<> checkResetCode(QString username, QString code,
                                 std::optional<QString> request = std::nullopt);
    QCoro::Task<UserModel> resetPin(QString username, QString code, QString newPin,
                                    std::optional<QString> request = std::nullopt);

    // Procedures. The profile is none when the backend answers none.
    QCoro::Task<std::optional<UserModel>> profile();
    QCoro::Task<> acceptTerms(QString version);
    // Throws when it cannot be read: false is no request waiting.
    QCoro::Task<bool> hasOpenSupportRequest(QString username);
    // Never throws; answers whether the request was stored.
    QCoro::Task<bool> createSupportRequest(QString username);
    QCoro::Task<> setEmailNotifications(bool enabled);
    QCoro::Task<> logoutEverywhere(QString ownerPin);
    QCoro::Task<> setStaffPin(QString ownerPin, QString staffPin);
    QCoro::Task<> clearStaffPin(QString ownerPin);
    // `accounts`: bank key -> account number.
    QCoro::Task<> setBankAccounts(QMap<QString, QString> accounts, QString ownerPin);

    // The user's own row. "last_seen" = now in UTC ("...Z"); never fails.
    QCoro::Task<> touchPresence(QString userId);
    // "name" and "phone" (null when none), both always sent.
    QCoro::Task<> updateContact(QString userId, QString name, std::optional<QString> phone);
    // Clears the push token; failures are ignored.
    QCoro::Task<> clearPushToken(QString userId);
    // Signs this device out; the client forgets the session even when the server is away.
    QCoro::Task<> signOut();

private:
    // Calls a function that answers a refresh token, signs in with it and answers the answer.
    QCoro::Task<QJsonObject> signInWith(QString function, QJsonObject body);

    SupabaseService &m_supabase;
};
