#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// One in-app notification of a user ("notifications"); `data` is its navigation payload.
class NotificationModel
{
public:
    struct Fields
    {
        QString id;
        QString userId;
        QString type = QStringLiteral("general");
        QString title;
        QString body;
        QJsonObject data;
        bool isRead = false;
        QDateTime createdAt;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    NotificationModel() = default;
    explicit NotificationModel(Fields fields) : m(std::move(fields)) {}
    static NotificationModel fromMap(const QJsonObject &row);

    const QString &id() const { return m.id; }
    const QString &userId() const { return m.userId; }
    const QString &type() const { return m.type; }
    const QString &title() const { return m.title; }
    const QString &body() const { return m.body; }
    const QJsonObject &data() const { return m.data; }
    // What the data points to, each a text or nothing (another user wrote it: a key of another
    // type counts as absent).
    std::optional<QString> targetOrderId() const;
    QString targetRoute() const;
    QString targetCustomerId() const;
    bool isRead() const { return m.isRead; }
    const QDateTime &createdAt() const { return m.createdAt; }
    const Fields &fields() const { return m; }

    NotificationModel copyWith(bool isRead) const;

    friend bool operator==(const NotificationModel &, const NotificationModel &) = default;

private:
    Fields m;
};
