/*
 * Stores a user's feedback as a "user_feedback" row and counts the rows the same user added
 * lately. submit() does not consult countLastDay(), so applying a limit is up to the caller.
 */
#include "core/services/feedback_service.h"

#include "core/services/storage_service.h"
#include "core/services/supabase_service.h"

#include "kit/clock.h"

#include "supabase/client.h"
#include "supabase/postgrest.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {
using namespace Qt::StringLiterals;
}

FeedbackService &FeedbackService::instance()
{
    static FeedbackService service(SupabaseService::instance(), StorageService::instance());
    return service;
}

FeedbackService::FeedbackService(SupabaseService &supabase, StorageService &storage)
    : m_supabase(supabase), m_storage(storage)
{}

QCoro::Task<int> FeedbackService::countLastDay(QString userId)
{
    // 86400 seconds make a sliding window of 24 hours, not a calendar day: at 15:00 UTC it reaches
    // back to 15:00 the day before.
    const QString since = kit::Clock::current().now().toUTC().addSecs(-86400).toString(Qt::ISODateWithMs);
    const supabase::PostgrestResponse rows = co_await m_supabase.client()
                                                 .from(u"user_feedback"_s)
                                                 .select(u"id"_s)
                                                 .eq(u"user_id"_s, userId)
                                                 .gte(u"created_at"_s, since)
                                                 .execute();
    co_return int(rows.data.toArray().size());
}

QCoro::Task<> FeedbackService::submit(QString message, QString userId, QString userType,
                                      std::optional<QString> image)
{
    QJsonObject row{{u"user_id"_s, userId}, {u"user_type"_s, userType}, {u"message"_s, message}};
    if (image) {
        // The upload comes first because the row carries its address; if it throws, no row is
        // written. Without an image the row has no "image_url" member at all.
        const QString address = co_await m_storage.uploadFeedbackImage(*image, userId);
        row.insert(u"image_url"_s, address);
    }
    co_await m_supabase.client().from(u"user_feedback"_s).insert(row).execute();
}
