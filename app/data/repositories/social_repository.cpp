/*
 * Files reports and reads or sets star ratings through the client, which is held by pointer and
 * must outlive the repository and its running calls.
 */
#include "data/repositories/social_repository.h"

#include "core/services/type_error.h"

#include "supabase/client.h"
#include "supabase/postgrest.h"

using namespace Qt::StringLiterals;

SocialRepository::SocialRepository(supabase::Client &client) : m_client(&client) {}

QCoro::Task<> SocialRepository::report(QJsonObject row)
{
    co_await m_client->from(u"reports"_s).insert(row).execute();
}

QCoro::Task<RatingSummary> SocialRepository::rating(QString type, QString id)
{
    const QJsonValue rating =
        co_await m_client->rpc(u"get_rating"_s, QJsonObject{{u"p_type"_s, type}, {u"p_id"_s, id}});
    // Null or an array must stop here, since toObject() would turn either into an empty object and
    // fromMap would get a rating without fields.
    if (!rating.isObject())
        throw TypeError(u"the rating is not an object"_s);
    co_return RatingSummary::fromMap(rating.toObject());
}

QCoro::Task<> SocialRepository::rate(QString type, QString id, int stars)
{
    co_await m_client->rpc(u"rate"_s,
                           QJsonObject{{u"p_type"_s, type}, {u"p_id"_s, id}, {u"p_stars"_s, stars}});
}
