#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// One abuse report as the user fills it in (table "reports").
struct AbuseReport
{
    QString context; // "report_shop", "report_customer", "report_repayment", "report_order"
    QString reason;
    QString details; // may be empty
    std::optional<QJsonObject> contextSnapshot;
    std::optional<QString> orderId;
    std::optional<QString> paymentId;
    std::optional<QString> targetUserId;
};
