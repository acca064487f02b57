#pragma once

#include "data/failure.h"
#include "data/models/user_model.h"

#include "kit/clock.h"
#include "kit/registry.h"
#include "kit/rx.h"

#include <QCoroTask>
#include <QDateTime>
#include <QMap>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace supabase {
class Client;
}

class AccountSettings;
class AuthService;
class Session;
class SupabaseService;

// The one account controller: the signed-in profile, the state the sign-in screens show, the
// sign-in, registration and recovery flows and the decision where a signed-in user lands; the
// account's settings (language, contact, PIN, username, owner-PIN group) are its AccountSettings
// part, reached through the entry points below. Registered by type in the
// controller registry; screens find it there.
class AuthController : public kit::Controller
{
    Q_OBJECT
public:
    // Lock-out window of a PIN flow: whole minutes left, rounded down, plus one.
    static int lockoutMinutes(const QDateTime &now, const QDateTime &lockedUntil);

    // Asks the user to consent to the terms: true accepted, false refused, none when the question
    // was closed by the app (nobody answered).
    using TermsQuestion = std::function<QCoro::Task<std::optional<bool>>()>;

    // Builds nothing and talks to nobody until registered (onInit). `backend`: the client the
    // account writes use; null when start-up made none. `askTerms`: how a user who lands without
    // having accepted the terms is asked (none: not asked).
    explicit AuthController(supabase::Client *backend, TermsQuestion askTerms = {},
                            QObject *parent = nullptr);
    ~AuthController() override;

    // The account calls over the given client, signed in or not.
    AuthService &authService() const;
    // The signed-in user's session over the given client, owned here: made on first need once the
    // client names its user, ended at sign-out and replaced on a switch of account; none while
    // signed out.
    Session *session();
    // Has every session stamp the user's presence (the running application; tests leave it off).
    void stampPresence();
    // The client given at construction; a programming error (logic_error) without one.
    supabase::Client &backend() const;

    // Observable state.
    kit::Rx<std::optional<UserModel>> currentUser;
    kit::Rx<bool> staffMode{false};
    kit::Rx<bool> isLoading{false};
    kit::Rx<QString> errorText;
    kit::Rx<std::optional<QDateTime>> lockedUntil;

    // The username typed on the username screen; every sign-in, registration and reset uses it.
    std::optional<QString> pendingUsername;
    // The PIN chosen during registration (written by the PIN setup screen).
    std::optional<QString> pendingPin;
    // Re-entry guard of logout().
    bool loggingOut = false;
    // Seconds before another e-mail code may be asked for, as the server last answered.
    int resendSeconds = 60;
    // Why the last sign-in or unlock failed (none while one runs and after one succeeded): its
    // screen reads it to know what to empty, the PIN or the mailed code it brought, and whether the
    // account asks for the code mailed to its address (EmailCodeRequired), which sendSignInCode()
    // then mails to that account.
    std::optional<Failure> signInFailure;

    void onInit() override;
    void onClose() override;

    // Sign-in, registration and session.
    QCoro::Task<> checkUsername(QString username, bool create);
    // `mailedCode`: the code mailed to the account's address, once a sign-in asked for it.
    QCoro::Task<> login(QString pin, std::optional<QString> mailedCode = std::nullopt);
    // `photo` a picked image file.
    QCoro::Task<> registerAccount(QString name, std::optional<QString> phone, std::optional<QString> photo,
                                  UserRole role, std::optional<QString> shopName,
                                  std::optional<QString> shopType);
    // None on success, else the failure; all but a rate limit (whose wait the screen counts down)
    // and a missing owner PIN (which the screen asks for) are shown here too.
    QCoro::Task<std::optional<Failure>> sendEmailCode(std::optional<QString> email = std::nullopt,
                                                      std::optional<QString> ownerPin = std::nullopt);
    QCoro::Task<bool> confirmEmail(QString code);
    QCoro::Task<> finishOnboarding();
    // None on success, else the failure (an Unknown one without a username typed); the server
    // function's refusals are left to the recovery screen, any other failure is shown here too.
    QCoro::Task<std::optional<Failure>> sendResetCode();
    // Mails the code a sign-in or an unlock asked for to the address of the account it named (the
    // PIN reset's code, bound to this app). None on success (resendSeconds holds the wait), else
    // the failure; shows nothing, and an Unknown failure when no sign-in asked.
    QCoro::Task<std::optional<Failure>> sendSignInCode();
    // None for a valid code, else the failure (WrongCode with the attempts left where told).
    QCoro::Task<std::optional<Failure>> checkResetCode(QString code);
    QCoro::Task<> resetPin(QString code, QString newPin);
    // Whether the pending name's support request waits; throws when it cannot be read.
    QCoro::Task<bool> hasOpenSupportRequest();
    // Answers whether the request was stored.
    QCoro::Task<bool> requestSupport();
    QCoro::Task<> refreshUser();
    void clearError();

    // Signed-in account operations, lock, staff mode and logout.
    QCoro::Task<> logout();
    QCoro::Task<bool> unlockWithPin(QString pin, std::optional<QString> mailedCode = std::nullopt);
    QCoro::Task<> unlockBiometric();
    QCoro::Task<> refreshBanState();
    QCoro::Task<> setLanguage(QString language);
    QCoro::Task<bool> updateContact(QString name, std::optional<QString> phone);
    QCoro::Task<std::optional<UserModel>> getCurrentUser();
    QCoro::Task<std::optional<QString>> getLastUsername();
    QCoro::Task<bool> changePin(QString currentPin, QString newPin);
    QCoro::Task<bool> verifyCurrentPin(QString pin);
    QCoro::Task<bool> changeUsername(QString username, QString pin);

    // Owner-PIN group (AccountSettings): none on success, the failure otherwise; shows nothing itself.
    QCoro::Task<std::optional<Failure>> setEmailNotifications(bool enabled);
    QCoro::Task<std::optional<Failure>> logoutEverywhere(QString ownerPin);
    QCoro::Task<std::optional<Failure>> setStaffPin(QString ownerPin, QString staffPin);
    QCoro::Task<std::optional<Failure>> clearStaffPin(QString ownerPin);
    // `accounts`: bank key -> account number.
    QCoro::Task<std::optional<Failure>> setBankAccounts(QMap<QString, QString> accounts, QString ownerPin);

    // Ends once the deletion withdrawal a sign-in started has answered: a deletion asked for
    // right after signing in must not be withdrawn by a reply still on its way.
    QCoro::Task<> deletionWithdrawalSettled();

Q_SIGNALS:
    void deletionWithdrawalFinished();

private:
    // The account's settings part shares the flow's state (loading, error, lock-out, the user held).
    friend class AccountSettings;

    QPointer<supabase::Client> m_backend;
    std::unique_ptr<SupabaseService> m_supabase;
    std::unique_ptr<AuthService> m_auth;
    std::unique_ptr<AccountSettings> m_settings;
    QPointer<Session> m_session;
    bool m_stampsPresence = false;
    TermsQuestion m_askTerms;

    // Ends the session: its controllers and what they keep.
    void _endSession();

    // The id the codes mailed for `username` are bound to: 128 random bits made once per username,
    // so that no other client, at this address or elsewhere, reaches or replaces them.
    QString _codeRequest(const QString &username);
    // The account being signed in, when its sign-in asked for the mailed code.
    QString m_mailedCodeUsername;
    QString m_codeRequestUsername;
    QString m_codeRequest;
    // What a failed sign-in or unlock of `username` leaves: its failure, the lock-out time, the
    // request for the mailed code, the message.
    void _signInFailed(const std::exception_ptr &failure, const QString &username);
    void _clearSignInState();

    QCoro::Task<> _restoreSession();
    void _setLoading(bool value);
    void _setError(const Failure &failure);
    void _captureLockout(const std::exception_ptr &error);
    QCoro::Task<> _setStaffMode(bool value);
    void _clearPendingState();
    void _navigateByRole(const std::optional<UserModel> &user);
    bool _isSessionUser(const std::optional<UserModel> &user) const;
    QCoro::Task<> _cancelDeletionIfScheduled();
    void _promptTermsIfNeeded(const UserModel &user);

    // What every way into a session does once the backend named its user: the user held, the staff
    // mode, the name the lock screen offers, the account's language, then (unless the session was
    // kept from an earlier run) this device's push registration.
    QCoro::Task<> _enterSession(UserModel user, QString username, bool staff, bool registerDevice);
    // Writes the interface language to the signed-in account when it holds another one: the
    // backend writes its notices in the account's language. Its failures are ignored.
    QCoro::Task<> _tellAccountLanguage();
    // Device registration after a sign-in; its failures are ignored.
    QCoro::Task<> _registerDevice();
    QCoro::Task<> _askTerms();
    bool m_askingTerms = false;

    QPointer<kit::ClockTimer> _errorTimer;
    int m_withdrawalsRunning = 0;
};
