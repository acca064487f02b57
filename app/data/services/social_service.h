#pragma once

#include "data/models/abuse_report.h"
#include "data/models/rating_summary.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <optional>

class AuthService;
class SupabaseService;

// Abuse reports (table "reports") and star ratings (procedures "get_rating" and "rate").
class SocialService
{
public:
    using Report = AbuseReport;

    SocialService(SupabaseService &supabase, AuthService &auth);

    // Fails when nobody is signed in and when the insert fails.
    QCoro::Task<> report(Report report);
    // The stars of the rated thing ("order", "customer" or "shop").
    QCoro::Task<RatingSummary> getRating(QString type, QString id);
    QCoro::Task<> rate(QString type, QString id, int stars);

    // The row report() inserts: optional keys are left out when not given (or empty).
    static QJsonObject reportRow(const QString &reporterId, const Report &report);

private:
    SupabaseService &m_supabase;
    AuthService &m_auth;
};
