#pragma once

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

namespace supabase {
class Client;
class RealtimeChannel;
} // namespace supabase

// The realtime channels one area of the shop holds; closed with it.
class AreaChannels
{
public:
    struct Binding
    {
        // The channel's topic, as its feed names it.
        QString topic;
        // Opens and joins the channel.
        std::function<supabase::RealtimeChannel *()> open;
    };

    // Opens the channels of `bindings` on `client`, unless those held are them and still joined or
    // joining: joining them again would lose the changes made meanwhile.
    void open(supabase::Client &client, const QList<Binding> &bindings);
    void close(const char *what);
    // Channels currently held; with `joinedOnly`, those of them joined.
    int count(bool joinedOnly = false) const;

private:
    // The client the channels were opened on, which removes them.
    QPointer<supabase::Client> m_client;
    QList<QPointer<supabase::RealtimeChannel>> m_channels;
};
