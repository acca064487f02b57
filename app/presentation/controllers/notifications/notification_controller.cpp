#include "presentation/controllers/notifications/notification_controller.h"

#include "core/services/supabase_service.h"

#include <QJsonObject>
#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcNotify, "korvani.notifications")
}

NotificationController::NotificationController(QObject *parent) : kit::Controller(parent) {}

NotificationController::~NotificationController() = default;

QCoro::Task<> NotificationController::send(QString userId, QString type, QString title, QString body,
                                           QVariantMap data)
{
    const QJsonObject request{{QStringLiteral("user_id"), userId},
                              {QStringLiteral("type"), type},
                              {QStringLiteral("title"), title},
                              {QStringLiteral("body"), body},
                              {QStringLiteral("data"), QJsonObject::fromVariantMap(data)}};
    try {
        co_await SupabaseService::instance().callFunction(QStringLiteral("notify"), request);
    } catch (const std::exception &failure) {
        qCDebug(lcNotify) << "notify" << type << "not sent:" << failure.what();
    }
}

QCoro::Task<> NotificationController::send(NotificationMessage message)
{
    co_await send(std::move(message.userId), std::move(message.type), std::move(message.title),
                  std::move(message.body), std::move(message.data));
}
