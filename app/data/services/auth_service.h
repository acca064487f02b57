#pragma once

#include "data/models/row_changes.h"
#include "data/models/user_model.h"
#include "data/refusal.h"
#include "data/repositories/auth_repository.h"

#include "supabase/session.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace supabase {
class Client;
}
class SupabaseService;

// The account as the app meets it: who is signed in, and the account calls of AuthRepository for
// the signed-in user. Holds no state: the session lives in the backend client.
class AuthService
{
public:
    // The fixed terms version sent at registration and by acceptTerms().
    static const QString termsVersion;

    using UsernameCheck = AuthRepository::UsernameCheck;
    using SignIn = AuthRepository::SignIn;
    using Registration = AuthRepository::Registration;
    using MailedCode = AuthRepository::MailedCode;

    explicit AuthService(SupabaseService &supabase);

    // The user `client`'s session names; none without a client or a session.
    static std::optional<QString> userIdOf(const supabase::Client *client);

    // Session queries.
    std::optional<supabase::Session> currentSession() const;
    std::optional<QString> currentUserId() const;
    bool isAuthenticated() const;

    // Server functions. Refusals arrive as EdgeFunctionException and are not handled here.
    QCoro::Task<UsernameCheck> checkUsername(QString username);
    QCoro::Task<SignIn> login(QString username, QString pin, std::optional<MailedCode> mailed = std::nullopt);
    QCoro::Task<UserModel> registerAccount(Registration registration);
    QCoro::Task<> changePin(QString currentPin, QString newPin);
    QCoro::Task<UserModel> changeUsername(QString username, QString pin);
    // Both optional; answers the seconds before another code may be asked for.
    QCoro::Task<int> sendEmailCode(std::optional<QString> email = std::nullopt,
                                   std::optional<QString> pin = std::nullopt);
    // `request`: the id the code is bound to; only a check naming it reaches the code.
    QCoro::Task<int> sendResetCode(QString username, std::optional<QString> request = std::nullopt);
    QCoro::Task<> verifyEmailCode(QString code);
    // Checks a reset code without using it up.
    QCoro::Task<> checkResetCode(QString username, QString code,
                                 std::optional<QString> request = std::nullopt);
    QCoro::Task<UserModel> resetPin(QString username, QString code, QString newPin,
                                    std::optional<QString> request = std::nullopt);

    // Procedures.
    QCoro::Task<std::optional<UserModel>> getCurrentUser();
    QCoro::Task<> acceptTerms();
    // Whether the PIN is the caller's (AccountsRepository::verifyPin, the one reading of its answer).
    QCoro::Task<bool> verifyPin(QString pin);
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

    // Account deletion: none once scheduled, else the refusal (AccountsRepository).
    QCoro::Task<std::optional<Refusal>> requestAccountDeletion(QString pin);
    // The user's row, `values` its columns and their new values.
    QCoro::Task<> updateProfile(QString userId, ProfileChanges values);

    // What the ban screen shows: the times of the orders the user placed (as a shop or a customer)
    // between two local times, the open ban record, whether a note was sent about it, the note.
    QCoro::Task<QList<QDateTime>> orderTimes(bool shop, QString userId, QDateTime from, QDateTime to);
    QCoro::Task<std::optional<QString>> openBanRecord(QString userId);
    QCoro::Task<bool> hasBanAppeal(QString userId, QString banRecordId);
    QCoro::Task<> sendBanAppeal(QString userId, UserRole userType, QString message,
                                std::optional<QString> banRecordId);

    // Writes to the signed-in user's row; nothing happens while signed out.
    // "last_seen" = now in UTC ("...Z"); never fails.
    QCoro::Task<> touchPresence();
    // "name" and "phone" (null when none), both always sent.
    QCoro::Task<> updateContact(QString name, std::optional<QString> phone);

    // Clears the push token (failures ignored), then signs this device out. The local session
    // is removed even when the server cannot be reached.
    QCoro::Task<> logout();

private:
    SupabaseService &m_supabase;
    AuthRepository m_repository;
};
