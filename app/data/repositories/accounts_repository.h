#pragma once

#include "data/models/row_changes.h"
#include "data/models/shop_model.h"
#include "data/models/user_role.h"
#include "data/refusal.h"
#include "data/repositories/live_table.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace supabase {
class Client;
}

// Accounts and what belongs to them: users' and shops' rows, bank accounts, account deletion, ban
// records and appeals, and the settings every installation reads at start.
class AccountsRepository
{
public:
    explicit AccountsRepository(supabase::Client &client);

    // The shop's row with its owner's name and phone.
    QCoro::Task<ShopModel> shop(QString shopId);
    QCoro::Task<> setShopOpen(QString shopId, bool open);
    // The photo is left as it is when none is given.
    QCoro::Task<> updateShopInfo(QString shopId, QString shopName, std::optional<QString> photoUrl);
    // Bank key -> account number; a row that is not text is a TypeError.
    QCoro::Task<QMap<QString, QString>> bankNumbers(QString shopId);

    // The user's photo, and the shop's too for a shop's owner.
    QCoro::Task<> setPhotoUrl(QString userId, QString photoUrl, bool shop);
    QCoro::Task<> setLanguage(QString userId, QString language);
    // `values`: the profile's columns and their new values.
    QCoro::Task<> updateProfile(QString userId, ProfileChanges values);

    // Whether the PIN is the caller's; an answer that is neither true, false nor null is a TypeError.
    QCoro::Task<bool> verifyPin(QString pin);
    // None once scheduled, else the refusal the procedure answered (its "wrong_pin" is PinIncorrect;
    // a code this build does not know is Unknown); an answer that is not text is a TypeError.
    QCoro::Task<std::optional<Refusal>> requestAccountDeletion(QString pin);
    // Whether a scheduled deletion was withdrawn.
    QCoro::Task<bool> cancelAccountDeletion();

    // The user's open ban record: the newest one not lifted.
    QCoro::Task<std::optional<QString>> openBanRecord(QString userId);
    QCoro::Task<bool> hasBanAppeal(QString userId, QString banRecordId);
    QCoro::Task<> sendBanAppeal(QString userId, UserRole userType, QString message,
                                std::optional<QString> banRecordId);

    // Feedback notes of `userId` created since `sinceUtc` (an ISO time in UTC).
    QCoro::Task<int> feedbackCountSince(QString userId, QString sinceUtc);
    // `row`: the note's columns as FeedbackService builds them.
    QCoro::Task<> sendFeedback(QJsonObject row);

    // Everything the backend keeps of the caller, for the export; none when it answers none, a
    // TypeError when it answers something that is no object.
    QCoro::Task<std::optional<QJsonObject>> myData();

    // The settings among `keys` as (key, value), in the order read.
    QCoro::Task<QList<std::pair<QString, QJsonValue>>> appSettings(QStringList keys);

    // The shop's own row, followed by the shop.
    static LiveTable shopRowFeed(const QString &shopId);
    // A shop's open status, followed by its customers.
    static LiveTable shopStatusFeed(const QString &shopId);
    static LiveTable appSettingsFeed();
    static LiveTable userRowFeed(const QString &userId);

private:
    supabase::Client *m_client;
};
