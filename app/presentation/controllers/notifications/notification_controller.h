#pragma once

#include "core/services/notification_catalogue.h"

#include "kit/registry.h"

#include <QCoroTask>
#include <QString>
#include <QVariantMap>

// The signed-in user's in-app notifications, and the one way one user notifies another.
class NotificationController : public kit::Controller
{
    Q_OBJECT
public:
    explicit NotificationController(QObject *parent = nullptr);
    ~NotificationController() override;

    // Asks the "notify" server function to store the notification for its recipient. Never fails:
    // a refused or failed notice must not undo the sender's operation.
    static QCoro::Task<> send(QString userId, QString type, QString title, QString body, QVariantMap data);
    static QCoro::Task<> send(NotificationMessage message);
};
