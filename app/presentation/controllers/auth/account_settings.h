#pragma once

#include "data/failure.h"

#include <QCoroTask>
#include <QMap>
#include <QString>

#include <optional>

class AuthController;

// The signed-in account's settings: its language, contact details, PIN and username, and those the
// owner's PIN guards (e-mail notices, the staff PIN, the bank accounts, signing out everywhere).
// Part of the account controller, which keeps their entry points and the state the screens show.
class AccountSettings
{
public:
    explicit AccountSettings(AuthController &account);

    // The interface at once, then the profile's copy when it can (its failures are not said).
    QCoro::Task<> setLanguage(QString language);
    // These answer whether it was done; a failure is the controller's error text.
    QCoro::Task<bool> updateContact(QString name, std::optional<QString> phone);
    QCoro::Task<bool> changePin(QString currentPin, QString newPin);
    QCoro::Task<bool> changeUsername(QString username, QString pin);

    // The owner-PIN group: each answers none on success, else the failure, and shows nothing
    // itself (the sheets that ask for the PIN say it under the field).
    QCoro::Task<std::optional<Failure>> setEmailNotifications(bool enabled);
    // The other devices first, then this one.
    QCoro::Task<std::optional<Failure>> logoutEverywhere(QString ownerPin);
    QCoro::Task<std::optional<Failure>> setStaffPin(QString ownerPin, QString staffPin);
    QCoro::Task<std::optional<Failure>> clearStaffPin(QString ownerPin);
    // `accounts`: bank key -> account number.
    QCoro::Task<std::optional<Failure>> setBankAccounts(QMap<QString, QString> accounts, QString ownerPin);

private:
    // What the screens see of a change while it runs: the controller's error text only, or also its
    // wait (and a PIN lock-out it reports).
    enum class Shown { ErrorOnly, Wait, WaitAndLockout };
    // Runs one change as the screens follow it: a failure becomes the controller's error text.
    // Answers whether it was done.
    QCoro::Task<bool> follow(QCoro::Task<> operation, Shown shown);
    QCoro::Task<> writeContact(QString name, std::optional<QString> phone);
    QCoro::Task<> writeUsername(QString username, QString pin);

    // Runs one operation, then (when `reload`) reads the profile again: none on success, the failure
    // otherwise.
    QCoro::Task<std::optional<Failure>> run(QCoro::Task<> operation, bool reload);

    AuthController &m_account;
};
