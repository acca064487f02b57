#pragma once

#include "data/models/rating_summary.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

namespace supabase {
class Client;
}

// Abuse reports (table "reports") and star ratings (procedures "get_rating" and "rate").
class SocialRepository
{
public:
    explicit SocialRepository(supabase::Client &client);

    // Stores a report row as SocialService builds it.
    QCoro::Task<> report(QJsonObject row);
    // The stars of the rated thing; an answer that is no object is a TypeError.
    QCoro::Task<RatingSummary> rating(QString type, QString id);
    QCoro::Task<> rate(QString type, QString id, int stars);

private:
    supabase::Client *m_client;
};
