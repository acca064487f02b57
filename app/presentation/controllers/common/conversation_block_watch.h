#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

namespace supabase {
class Client;
class RealtimeChannel;
} // namespace supabase
class ChatRepository;
class Session;

// An administrator's suspension of one shop-customer pair, read and followed over the client of
// the session it is given: what the chat's block gate shows, without the gate knowing the backend.
// Does nothing once that client is gone.
class ConversationBlockWatch : public QObject
{
    Q_OBJECT
public:
    ConversationBlockWatch(Session &session, QString shopId, QString customerId, QObject *parent = nullptr);
    // Closes the channel it opened.
    ~ConversationBlockWatch() override;

    // Whether it has a client to read through.
    bool isActive() const { return !m_client.isNull(); }

    // The suspension's end (none when there is none), or nothing when the answer cannot be used:
    // a failure or an end that cannot be read. Safe to await after the watch is gone.
    QCoro::Task<std::optional<std::optional<QDateTime>>> read();
    // Follows every change of the pair's suspension (and every rejoin): changed() each time.
    void follow();

Q_SIGNALS:
    void changed();

private:
    QString m_shopId;
    QString m_customerId;
    QPointer<supabase::Client> m_client;
    QPointer<supabase::RealtimeChannel> m_channel;
};
