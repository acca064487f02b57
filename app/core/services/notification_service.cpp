/*
 * Hands the notification part of a push message to a LocalNotifier, with the message's data as
 * compact JSON, through one service that is created on first use and only when a default app
 * exists.
 */
#include "core/services/notification_service.h"

#include "core/services/local_notifier.h"

#include "korvani/platform.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonDocument>
#include <QPointer>

NotificationService &NotificationService::instance()
{
    static QPointer<NotificationService> service;
    // The application owns the service and the QPointer turns null when it is destroyed. A failed
    // check stores nothing, so the next call looks for the app again.
    if (!service) {
        const auto cloud = platform::find<platform::CloudCore>();
        if (!cloud || !cloud->app(QString::fromLatin1(platform::CloudCore::defaultAppName)))
            throw platform::PlatformException(QStringLiteral("no-app"),
                                              QStringLiteral("no app named \"[DEFAULT]\" has been created"));
        service = new NotificationService(nullptr, QCoreApplication::instance());
    }
    return *service;
}

NotificationService::NotificationService(std::unique_ptr<LocalNotifier> notifier, QObject *parent)
    : QObject(parent), m_notifier(notifier ? std::move(notifier) : std::make_unique<TrayNotifier>())
{}

NotificationService::~NotificationService() = default;

QCoro::Task<> NotificationService::registerDevice()
{
    co_return;
}

int NotificationService::notificationId(const PushMessage::Notification &notification)
{
    // The fixed seed 0 keeps the id independent of Qt's per-process hash seed, and the mask clears
    // the sign bit, so the id is never negative. Equal title and body give the same id.
    return int(qHashMulti(0, notification.title, notification.body) & 0x7fffffff);
}

QCoro::Task<> NotificationService::_showLocalNotification(PushMessage message)
{
    if (!message.notification)
        co_return;
    const PushMessage::Notification &part = *message.notification;
    m_notifier->show(notificationId(part), part.title, part.body,
                     QString::fromUtf8(QJsonDocument(message.data).toJson(QJsonDocument::Compact)));
}
