#pragma once

#include "data/models/user_model.h"

#include "supabase/session.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <optional>

class SupabaseService;

// The backend's account contract: who is signed in, the account server functions, the account
// procedures and the two writes to the user's own "users" row. Holds no state: the session
// lives in the backend client.
class AuthService
{
public:
    // The fixed terms version sent at registration and by acceptTerms().
    static const QString termsVersion;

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

    struct Registration
    {
        QString username;
        QString pin;
        QString role; // "shop" or "customer"
        QString name;
        std::optional<QString> phone;
        std::optional<QString> shopName;
        std::optional<QString> shopType;
        QString language; // "ar" or "fr"
    };

    static AuthService &instance();
    explicit AuthService(SupabaseService &supabase);

    // Session queries.
    std::optional<supabase::Session> currentSession() const;
    std::optional<QString> currentUserId() const;
    bool isAuthenticated() const;

    // Server functions. Refusals arrive as EdgeFunctionException and are not handled here.
    QCoro::Task<UsernameCheck> checkUsername(QString username);
    QCoro::Task<SignIn> login(QString username, QString pin);
    QCoro::Task<UserModel> registerAccount(Registration registration);
    QCoro::Task<> changePin(QString currentPin, QString newPin);
    QCoro::Task<UserModel> changeUsername(QString username, QString pin);
    // Both optional; answers the seconds before another code may be asked for.
    QCoro::Task<int> sendEmailCode(std::optional<QString> email = std::nullopt,
                                   std::optional<QString> pin = std::nullopt);
    QCoro::Task<int> sendResetCode(QString username);
    QCoro::Task<> verifyEmailCode(QString code);
    // Checks a reset code without using it up.
    QCoro::Task<> checkResetCode(QString username, QString code);
    QCoro::Task<UserModel> resetPin(QString username, QString code, QString newPin);

    // Procedures.
    QCoro::Task<std::optional<UserModel>> getCurrentUser();
    QCoro::Task<> acceptTerms();
    QCoro::Task<bool> verifyPin(QString pin);
    // False on any failure.
    QCoro::Task<bool> hasOpenSupportRequest(QString username);
    // Never throws; answers whether the request was stored.
    QCoro::Task<bool> createSupportRequest(QString username);
    QCoro::Task<> setEmailNotifications(bool enabled);
    QCoro::Task<> logoutEverywhere(QString ownerPin);
    QCoro::Task<> setStaffPin(QString ownerPin, QString staffPin);
    QCoro::Task<> clearStaffPin(QString ownerPin);
    // `accounts`: bank key -> account number.
    QCoro::Task<> setBankAccounts(QJsonObject accounts, QString ownerPin);

    // Writes to the signed-in user's row; nothing happens while signed out.
    // "last_seen" = now in UTC ("...Z"); never fails.
    QCoro::Task<> touchPresence();
    // "name" and "phone" (null when none), both always sent.
    QCoro::Task<> updateContact(QString name, std::optional<QString> phone);

    // Clears the push token (failures ignored), then signs this device out. The local session
    // is removed even when the server cannot be reached.
    QCoro::Task<> logout();

private:
    // Calls a function that answers a refresh token, signs in with it and answers the answer.
    QCoro::Task<QJsonObject> signInWith(QString function, QJsonObject body);

    SupabaseService &m_supabase;
};
