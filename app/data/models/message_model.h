/*
 * Holds one chat message as a value that is filled once, by fromMap or from a Fields, and then
 * only read through const accessors. Marking a message as read therefore means building another
 * model from a changed copy of fields().
 */
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// One chat message between a shop and one of its customers ("messages").
class MessageModel
{
public:
    struct Fields
    {
        QString id;
        QString shopId;
        QString customerId;
        QString senderId;
        std::optional<QString> content;
        std::optional<QString> imageUrl;
        // Empty while the row carries no read time, so this one field gives both whether and when
        // the message was read.
        std::optional<QDateTime> readAt;
        QDateTime createdAt;

        // Includes readAt, so the same message before and after being read compares unequal.
        friend bool operator==(const Fields &, const Fields &) = default;
    };

    MessageModel() = default;
    explicit MessageModel(Fields fields) : m(std::move(fields)) {}
    static MessageModel fromMap(const QJsonObject &row);

    const QString &id() const { return m.id; }
    const QString &shopId() const { return m.shopId; }
    const QString &customerId() const { return m.customerId; }
    const QString &senderId() const { return m.senderId; }
    const std::optional<QString> &content() const { return m.content; }
    const std::optional<QString> &imageUrl() const { return m.imageUrl; }
    const std::optional<QDateTime> &readAt() const { return m.readAt; }
    const QDateTime &createdAt() const { return m.createdAt; }
    const Fields &fields() const { return m; }

    friend bool operator==(const MessageModel &, const MessageModel &) = default;

private:
    Fields m;
};
