/*
 * Files abuse reports and reads and writes star ratings, each through a SocialRepository made for
 * that call. report() takes the reporter from the session, then reportRow() builds the row, with
 * both parties' roles worked out from the report's context. The two rating methods pass their
 * arguments on unchanged.
 */
#include "data/services/social_service.h"

#include "data/backend/supabase_service.h"
#include "data/repositories/social_repository.h"
#include "data/services/auth_service.h"

#include "supabase/errors.h"

namespace {

using namespace Qt::StringLiterals;

struct Roles
{
    QString reporter;
    QString target;
};

// Roles follow from the context text alone, not from the accounts involved: "report_order" gives
// reporter "shop" and target "customer". A context added elsewhere is stored with both roles
// "unknown" until it is listed here.
Roles rolesOf(const QString &context)
{
    if (context == "report_shop"_L1)
        return {u"customer"_s, u"shop"_s};
    if (context == "report_customer"_L1 || context == "report_repayment"_L1 || context == "report_order"_L1)
        return {u"shop"_s, u"customer"_s};
    return {u"unknown"_s, u"unknown"_s};
}

} // namespace

SocialService::SocialService(SupabaseService &supabase, AuthService &auth)
    : m_supabase(supabase), m_auth(auth)
{}

QJsonObject SocialService::reportRow(const QString &reporterId, const Report &report)
{
    const Roles roles = rolesOf(report.context);
    QJsonObject row{{u"reporter_id"_s, reporterId},
                    {u"context"_s, report.context},
                    {u"reason"_s, report.reason},
                    {u"reporter_role"_s, roles.reporter},
                    {u"target_role"_s, roles.target}};
    if (report.targetUserId)
        row.insert(u"target_user_id"_s, *report.targetUserId);
    if (report.orderId)
        row.insert(u"order_id"_s, *report.orderId);
    if (report.paymentId)
        row.insert(u"payment_id"_s, *report.paymentId);
    // Details are a plain string, so empty text is what stands for not given.
    if (!report.details.isEmpty())
        row.insert(u"details"_s, report.details);
    // A snapshot that is present but has no keys is left out too.
    if (report.contextSnapshot && !report.contextSnapshot->isEmpty())
        row.insert(u"context_snapshot"_s, *report.contextSnapshot);
    return row;
}

QCoro::Task<> SocialService::report(Report report)
{
    const auto reporterId = m_auth.currentUserId();
    // Checked before the row is built, since the id is dereferenced below; signed out, nothing is
    // sent.
    if (!reporterId)
        throw supabase::AuthException(u"Auth session missing!"_s, 401, u"session_missing"_s);
    co_await SocialRepository(m_supabase.client()).report(reportRow(*reporterId, report));
}

QCoro::Task<RatingSummary> SocialService::getRating(QString type, QString id)
{
    co_return co_await SocialRepository(m_supabase.client()).rating(type, id);
}

QCoro::Task<> SocialService::rate(QString type, QString id, int stars)
{
    co_await SocialRepository(m_supabase.client()).rate(type, id, stars);
}
