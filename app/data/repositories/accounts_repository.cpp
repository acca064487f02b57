#include "data/repositories/accounts_repository.h"

#include "core/services/type_error.h"

#include "supabase/client.h"
#include "supabase/postgrest.h"

#include <QJsonArray>
#include <QVariantList>

using namespace Qt::StringLiterals;

namespace {

const QString kUsersTable = u"users"_s;
const QString kShopsTable = u"shops"_s;
const QString kUserFeedbackTable = u"user_feedback"_s;
const QString kBanAppealKind = u"ban_appeal"_s;

} // namespace

AccountsRepository::AccountsRepository(supabase::Client &client) : m_client(&client) {}

QCoro::Task<ShopModel> AccountsRepository::shop(QString shopId)
{
    const supabase::PostgrestResponse response = co_await m_client->from(kShopsTable)
                                                     .select(u"*, users(name, phone)"_s)
                                                     .eq(u"id"_s, shopId)
                                                     .single()
                                                     .execute();
    co_return ShopModel::fromMap(response.data.toObject());
}

QCoro::Task<> AccountsRepository::setShopOpen(QString shopId, bool open)
{
    co_await m_client->from(kShopsTable)
        .update(QJsonObject{{u"is_open"_s, open}})
        .eq(u"id"_s, shopId)
        .execute();
}

QCoro::Task<> AccountsRepository::updateShopInfo(QString shopId, QString shopName,
                                                 std::optional<QString> photoUrl)
{
    QJsonObject values{{u"shop_name"_s, shopName}};
    if (photoUrl)
        values.insert(u"photo_url"_s, *photoUrl);
    co_await m_client->from(kShopsTable).update(values).eq(u"id"_s, shopId).execute();
}

QCoro::Task<QMap<QString, QString>> AccountsRepository::bankNumbers(QString shopId)
{
    const supabase::PostgrestResponse response = co_await m_client->from(u"shop_bank_accounts"_s)
                                                     .select(u"bank, number"_s)
                                                     .eq(u"shop_id"_s, shopId)
                                                     .execute();
    QMap<QString, QString> numbers;
    for (const QJsonValue &value : response.data.toArray()) {
        const QJsonObject row = value.toObject();
        const QJsonValue bank = row.value(u"bank"_s);
        const QJsonValue number = row.value(u"number"_s);
        if (!bank.isString() || !number.isString())
            throw TypeError(u"a bank account row is not text"_s);
        numbers.insert(bank.toString(), number.toString());
    }
    co_return numbers;
}

QCoro::Task<> AccountsRepository::setPhotoUrl(QString userId, QString photoUrl, bool shop)
{
    const QJsonObject values{{u"photo_url"_s, photoUrl}};
    co_await m_client->from(kUsersTable).update(values).eq(u"id"_s, userId).execute();
    if (shop)
        co_await m_client->from(kShopsTable).update(values).eq(u"id"_s, userId).execute();
}

QCoro::Task<> AccountsRepository::setLanguage(QString userId, QString language)
{
    co_await m_client->from(kUsersTable)
        .update(QJsonObject{{u"language"_s, language}})
        .eq(u"id"_s, userId)
        .execute();
}

QCoro::Task<> AccountsRepository::updateProfile(QString userId, ProfileChanges values)
{
    co_await m_client->from(kUsersTable).update(values.columns()).eq(u"id"_s, userId).execute();
}

QCoro::Task<bool> AccountsRepository::verifyPin(QString pin)
{
    const QJsonValue verified = co_await m_client->rpc(u"verify_pin"_s, QJsonObject{{u"p_pin"_s, pin}});
    if (!verified.isBool() && !verified.isNull())
        throw TypeError(u"the PIN check answered neither true nor false"_s);
    co_return verified.toBool();
}

QCoro::Task<std::optional<Refusal>> AccountsRepository::requestAccountDeletion(QString pin)
{
    const QJsonValue answer =
        co_await m_client->rpc(u"request_account_deletion"_s, QJsonObject{{u"p_pin"_s, pin}});
    if (!answer.isString())
        throw TypeError(u"the deletion request answered no code"_s);
    const QString code = answer.toString();
    if (code == "ok"_L1)
        co_return std::nullopt;
    // The procedure answers its refusals instead of raising them, one in words of its own.
    if (code == "wrong_pin"_L1)
        co_return Refusal::PinIncorrect;
    co_return refusalFromCode(code);
}

QCoro::Task<bool> AccountsRepository::cancelAccountDeletion()
{
    const QJsonValue cancelled = co_await m_client->rpc(u"cancel_account_deletion"_s);
    co_return cancelled.isBool() && cancelled.toBool();
}

QCoro::Task<std::optional<QString>> AccountsRepository::openBanRecord(QString userId)
{
    const supabase::PostgrestResponse answer = co_await m_client->from(u"ban_history"_s)
                                                   .select(u"id"_s)
                                                   .eq(u"user_id"_s, userId)
                                                   .is(u"lifted_at"_s, QVariant())
                                                   .order(u"created_at"_s, {false, false, {}})
                                                   .limit(1)
                                                   .maybeSingle()
                                                   .execute();
    const QJsonValue id = answer.data.toObject().value("id"_L1);
    if (!id.isString())
        co_return std::nullopt;
    co_return id.toString();
}

QCoro::Task<bool> AccountsRepository::hasBanAppeal(QString userId, QString banRecordId)
{
    const supabase::PostgrestResponse note = co_await m_client->from(kUserFeedbackTable)
                                                 .select(u"id"_s)
                                                 .eq(u"user_id"_s, userId)
                                                 .eq(u"ban_history_id"_s, banRecordId)
                                                 .eq(u"kind"_s, kBanAppealKind)
                                                 .limit(1)
                                                 .maybeSingle()
                                                 .execute();
    co_return note.data.isObject();
}

QCoro::Task<> AccountsRepository::sendBanAppeal(QString userId, UserRole userType, QString message,
                                                std::optional<QString> banRecordId)
{
    QJsonObject row{{u"user_id"_s, userId},
                    {u"user_type"_s, userRoleName(userType)},
                    {u"message"_s, message},
                    {u"kind"_s, kBanAppealKind}};
    if (banRecordId)
        row.insert(u"ban_history_id"_s, *banRecordId);
    co_await m_client->from(kUserFeedbackTable).insert(row).execute();
}

QCoro::Task<int> AccountsRepository::feedbackCountSince(QString userId, QString sinceUtc)
{
    const supabase::PostgrestResponse rows = co_await m_client->from(kUserFeedbackTable)
                                                 .select(u"id"_s)
                                                 .eq(u"user_id"_s, userId)
                                                 .gte(u"created_at"_s, sinceUtc)
                                                 .execute();
    co_return int(rows.data.toArray().size());
}

QCoro::Task<> AccountsRepository::sendFeedback(QJsonObject row)
{
    co_await m_client->from(kUserFeedbackTable).insert(row).execute();
}

QCoro::Task<std::optional<QJsonObject>> AccountsRepository::myData()
{
    const QJsonValue answer = co_await m_client->rpc(u"export_my_data"_s);
    if (answer.isNull() || answer.isUndefined())
        co_return std::nullopt;
    if (!answer.isObject())
        throw TypeError(u"the export is not an object"_s);
    co_return answer.toObject();
}

QCoro::Task<QList<std::pair<QString, QJsonValue>>> AccountsRepository::appSettings(QStringList keys)
{
    QVariantList wanted;
    for (const QString &key : std::as_const(keys))
        wanted.append(key);
    const supabase::PostgrestResponse response =
        co_await m_client->from(u"app_settings"_s).select(u"key, value"_s).in(u"key"_s, wanted).execute();
    QList<std::pair<QString, QJsonValue>> settings;
    for (const QJsonValue &row : response.data.toArray()) {
        const QJsonObject setting = row.toObject();
        settings.append({setting.value(u"key"_s).toString(), setting.value(u"value"_s)});
    }
    co_return settings;
}

LiveTable AccountsRepository::shopRowFeed(const QString &shopId)
{
    return {u"shop-data-"_s + shopId, kShopsTable, u"UPDATE"_s, u"id=eq."_s + shopId};
}

LiveTable AccountsRepository::shopStatusFeed(const QString &shopId)
{
    return {u"customer-shop-"_s + shopId, kShopsTable, u"UPDATE"_s, u"id=eq."_s + shopId};
}

LiveTable AccountsRepository::appSettingsFeed()
{
    return {u"app_gate"_s, u"app_settings"_s, u"*"_s, QString()};
}

LiveTable AccountsRepository::userRowFeed(const QString &userId)
{
    return {u"user_gate"_s, kUsersTable, u"UPDATE"_s, u"id=eq."_s + userId};
}
