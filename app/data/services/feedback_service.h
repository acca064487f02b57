#pragma once

#include "data/models/user_role.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class StorageService;
class SupabaseService;

// Feedback notes with an optional screenshot (table "user_feedback").
class FeedbackService
{
public:
    FeedbackService(SupabaseService &supabase, StorageService &storage);

    // Notes of `userId` created in the last 24 hours (kit clock, sent as UTC).
    QCoro::Task<int> countLastDay(QString userId);
    // Uploads `image` first when given; a failed upload fails the call and inserts nothing.
    // "image_url" is sent only with an uploaded screenshot.
    QCoro::Task<> submit(QString message, QString userId, UserRole userType,
                         std::optional<QString> image = std::nullopt);

private:
    SupabaseService &m_supabase;
    StorageService &m_storage;
};
