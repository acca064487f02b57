#pragma once

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

namespace supabase {
class RealtimeChannel;
}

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

    // Opens the channels of `bindings`, unless those held are them and still joined or joining:
    // joining them again would lose the changes made meanwhile.
    void open(const QList<Binding> &bindings);
    void close(const char *what);
    // Channels currently held.
    int count() const;

private:
    QList<QPointer<supabase::RealtimeChannel>> m_channels;
};
