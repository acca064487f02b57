#pragma once

#include "data/models/shop_model.h"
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
    // Over the process's client (a logic_error before start-up made it).
    AccountsRepository();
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
    QCoro::Task<> updateProfile(QString userId, QJsonObject values);

    // Whether the PIN is the caller's; an answer that is neither true, false nor null is a TypeError.
    QCoro::Task<bool> verifyPin(QString pin);
    // "ok" once scheduled, else the refusal's code; an answer that is not text is a TypeError.
    QCoro::Task<QString> requestAccountDeletion(QString pin);
    // Whether a scheduled deletion was withdrawn.
    QCoro::Task<bool> cancelAccountDeletion();

    // The user's open ban record: the newest one not lifted.
    QCoro::Task<std::optional<QString>> openBanRecord(QString userId);
    QCoro::Task<bool> hasBanAppeal(QString userId, QString banRecordId);
    QCoro::Task<> sendBanAppeal(QString userId, QString userType, QString message,
                                std::optional<QString> banRecordId);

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
