/*
 * Reads a pair's suspension on request and signals when it may have changed. The signal carries no
 * value: a listener calls read() again for the new state. The client is held weakly, so each use
 * checks it first.
 */
#include "presentation/controllers/common/conversation_block_watch.h"

#include "data/repositories/chat_repository.h"
#include "data/repositories/live_channel.h"
#include "presentation/controllers/session/session.h"

#include "kit/guard.h"
#include "kit/spawn.h"

#include "supabase/client.h"
#include "supabase/realtime.h"

#include <exception>
#include <utility>

ConversationBlockWatch::ConversationBlockWatch(Session &session, QString shopId, QString customerId,
                                               QObject *parent)
    : QObject(parent), m_shopId(std::move(shopId)), m_customerId(std::move(customerId)),
      m_client(&session.client())
{}

ConversationBlockWatch::~ConversationBlockWatch()
{
    // The removal is spawned because a destructor cannot await; it runs on the client, which
    // outlives this object here.
    supabase::RealtimeChannel *channel = std::exchange(m_channel, nullptr);
    if (channel && m_client)
        kit::spawn(m_client->removeChannel(channel), "closing a conversation block channel");
}

QCoro::Task<std::optional<std::optional<QDateTime>>> ConversationBlockWatch::read()
{
    if (!m_client)
        co_return std::nullopt;
    // A copy: the watch may go while the read is on its way.
    ChatRepository chat(*m_client);
    const QString shopId = m_shopId;
    const QString customerId = m_customerId;
    try {
        const ChatRepository::BlockAnswer answer = co_await chat.conversationBlock(shopId, customerId);
        // An unreadable answer falls through to the outer none, like a failure. A readable one
        // without an end gives an outer value holding none, meaning not suspended.
        if (answer.readable)
            co_return std::optional<std::optional<QDateTime>>(
                answer.until ? std::optional<QDateTime>(answer.until->toLocalTime()) : std::nullopt);
    } catch (const std::exception &) {
        // Silent: the caller keeps what it knows.
    }
    co_return std::nullopt;
}

void ConversationBlockWatch::follow()
{
    if (!m_client)
        return;
    // The channel closes asynchronously, so a callback may still come after the watch is gone; the
    // guard then drops it.
    const kit::Guard self(this);
    const auto reload = [self] {
        if (self)
            emit self->changed();
    };
    m_channel = ChatRepository(*m_client).openConversationBlocks(m_shopId, m_customerId, reload);
    // Changes may have been missed while the channel was down, so a rejoin counts as a change.
    onRejoin(m_channel, reload);
}
