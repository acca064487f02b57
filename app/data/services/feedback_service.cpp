/*
 * Counts a user's recent feedback notes and inserts new ones, each through an AccountsRepository
 * built for that one call. A screenshot goes through StorageService first, and the address it
 * answers becomes part of the row. submit() does not consult countLastDay(), so a caller that
 * wants a daily limit asks for the count itself.
 */
#include "data/services/feedback_service.h"

#include "data/backend/supabase_service.h"
#include "data/repositories/accounts_repository.h"
#include "data/services/storage_service.h"

#include "kit/clock.h"

#include <QJsonObject>

namespace {
using namespace Qt::StringLiterals;
}

FeedbackService::FeedbackService(SupabaseService &supabase, StorageService &storage)
    : m_supabase(supabase), m_storage(storage)
{}

QCoro::Task<int> FeedbackService::countLastDay(QString userId)
{
    // A rolling window of 86400 seconds, not a calendar day: at 15:00 UTC it reaches back to 15:00
    // UTC yesterday.
    const QString since = kit::Clock::current().now().toUTC().addSecs(-86400).toString(Qt::ISODateWithMs);
    co_return co_await AccountsRepository(m_supabase.client()).feedbackCountSince(userId, since);
}

QCoro::Task<> FeedbackService::submit(QString message, QString userId, UserRole userType,
                                      std::optional<QString> image)
{
    QJsonObject row{
        {u"user_id"_s, userId}, {u"user_type"_s, userRoleName(userType)}, {u"message"_s, message}};
    if (image) {
        const QString address = co_await m_storage.uploadFeedbackImage(*image, userId);
        row.insert(u"image_url"_s, address);
    }
    co_await AccountsRepository(m_supabase.client()).sendFeedback(row);
}
