#pragma once

#include "core/services/local_notifier.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

// A push message as the messaging platform hands it over.
struct PushMessage
{
    struct Notification
    {
        QString title;
        QString body;
    };
    std::optional<Notification> notification;
    QJsonObject data;
};

// The device side of push messaging and on-device notifications. It exists only where the
// messaging platform has a default app; on the desktop none is ever initialised, so creating it
// fails with "no app" and callers ignore that.
class NotificationService : public QObject
{
    Q_OBJECT
public:
    // Throws platform::PlatformException (code "no-app") without a default app.
    static NotificationService &instance();
    // `notifier` null: the tray notifier.
    explicit NotificationService(std::unique_ptr<LocalNotifier> notifier = nullptr,
                                 QObject *parent = nullptr);
    ~NotificationService() override;

    // Registers the device for push delivery: nothing to do on the desktop.
    QCoro::Task<> registerDevice();

    // Shows a message's notification part on the device; a message without one shows nothing.
    QCoro::Task<> _showLocalNotification(PushMessage message);

    // The on-device notification id of a notification part.
    static int notificationId(const PushMessage::Notification &notification);

private:
    std::unique_ptr<LocalNotifier> m_notifier;
};
