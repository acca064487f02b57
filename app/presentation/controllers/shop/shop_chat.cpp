// The shop's conversations: the inbox read a page at a time as its screen scrolls, a live change
// merged into the rows held instead of reading them all again; one conversation's messages, their
// read stamps and the shop's replies.
#include "presentation/controllers/shop/shop_chat.h"

#include "core/services/notification_catalogue.h"
#include "data/repositories/chat_repository.h"
#include "data/repositories/live_channel.h"
#include "presentation/controllers/common/role_controller_support.h"
#include "presentation/controllers/notifications/notification_controller.h"
#include "presentation/controllers/shop/page_rows.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/controllers/shop/shop_name.h"

#include "kit/clock.h"
#include "kit/guard.h"
#include "kit/spawn.h"

#include <QScopeGuard>

#include <algorithm>

namespace {

// 86400 seconds are 24 hours. The start is worked out anew at each call, so the window slides: at
// 10:00 it begins at 10:00 the day before, and a page read at 11:00 begins an hour later.
QDateTime conversationsSince()
{
    return kit::Clock::current().now().addSecs(-86400);
}

} // namespace

// The stored callback holds a guard, not a bare `this`, so a reload that runs after this object is
// gone does nothing.
ShopChat::ShopChat(ShopController &shop) : QObject(&shop), m_shop(shop), m_chatRepo(shop.backendOrNull())
{
    const kit::Guard self(this);
    m_reload = roles::coalescedReload(
        [self]() -> QCoro::Task<> { return self ? self->loadConversations() : roles::nothing(); },
        QStringLiteral("live conversations reload"));
}

// A change that could be decoded is merged into the rows held; one that could not falls back to
// reading the first page again. The opener holds `client` by reference, so the client must live as
// long as the opener may be called.
void ShopChat::openChannels(supabase::Client &client, const QString &shopId)
{
    const kit::Guard self(this);
    const LiveTable feed = ChatRepository::shopInboxLive(shopId);
    m_channels.open(client,
                    {{feed.topic, [&client, feed, self] {
                          return openDecodedChannel<ChatChange>(
                              client, feed, &ChatRepository::decode,
                              [self](const std::optional<ChatChange> &change) {
                                  if (!self)
                                      return;
                                  if (change)
                                      self->mergeConversation(*change);
                                  else
                                      self->m_reload();
                              });
                      }}});
}

// The ticket is taken before the wait, so when two loads overlap the one started last is stored,
// whichever answers first. A failed read throws before anything is stored, leaving the rows and
// the cursor as they were.
QCoro::Task<> ShopChat::loadConversations()
{
    const QString shopId = m_shop.shopId();
    const quint64 ticket = m_load.start();
    const kit::Guard self(this);
    RowPage<MessageModel> page =
        co_await m_chatRepo()->shopConversations(shopId, conversationsSince(), std::nullopt);
    if (!self || !self->m_load.isLatest(ticket))
        co_return;
    // The cursor goes in ahead of the rows, so whoever reacts to the new list already finds the
    // matching `hasMoreConversations()`.
    self->m_conversationsNext = page.next;
    self->conversations = std::move(page.rows);
}

QCoro::Task<> ShopChat::loadMoreConversations()
{
    if (!m_conversationsNext || m_loadingMoreConversations)
        co_return;
    const QString shopId = m_shop.shopId();
    const PageCursor after = *m_conversationsNext;
    // Uses `latest()` and not `start()`: reading a further page must not make a first page under
    // way look outdated, while a first page started later does outdate this one.
    const quint64 ticket = m_load.latest();
    m_loadingMoreConversations = true;
    const kit::Guard self(this);
    // Lowers the flag on a throw or an early return as well; left up, it would block further
    // pages.
    const auto done = qScopeGuard([self] {
        if (self)
            self->m_loadingMoreConversations = false;
    });
    RowPage<MessageModel> page =
        co_await m_chatRepo()->shopConversations(shopId, conversationsSince(), after);
    // A first page read meanwhile replaced the list this page would extend.
    if (!self || !self->m_load.isLatest(ticket))
        co_return;
    // Free before the rows land: the list they grow may ask for the next page at once.
    self->m_loadingMoreConversations = false;
    self->m_conversationsNext = page.next;
    self->conversations.update([&page](QList<MessageModel> &rows) {
        for (MessageModel &message : page.rows) {
            // The customer may be held already, for instance when a live message brought the row
            // up after the cursor was taken. The held row stays and the page's is skipped, which
            // keeps one row per customer.
            const bool held = std::any_of(rows.begin(), rows.end(), [&message](const MessageModel &row) {
                return row.customerId() == message.customerId();
            });
            if (!held)
                rows.append(std::move(message));
        }
    });
}

// Deletes, updates and new messages take separate ways. A delete matters only when the message
// shown is the one deleted, an update only replaces that same message, and a new message takes the
// place of the customer's row.
void ShopChat::mergeConversation(const ChatChange &change)
{
    if (change.kind == ChatChange::Kind::Delete) {
        // The customer's conversation may fall back to an older message: only a read knows which.
        if (page_rows::indexOfId(conversations(), change.id) >= 0)
            kit::spawn(loadConversations(), "conversations after a deleted message");
        return;
    }
    const MessageModel &message = change.message;
    const bool morePages = m_conversationsNext.has_value();
    conversations.update([&](QList<MessageModel> &rows) {
        const auto it = std::find_if(rows.begin(), rows.end(), [&message](const MessageModel &row) {
            return row.customerId() == message.customerId();
        });
        const qsizetype at = it == rows.end() ? -1 : qsizetype(it - rows.begin());
        if (change.kind == ChatChange::Kind::Update) {
            // A stamp on the message shown; one on an older message changes nothing on screen.
            if (at >= 0 && rows.at(at).id() == message.id())
                rows[at] = message;
            return;
        }
        if (at >= 0) {
            // Live messages may come out of order: with one from 10:05 held, one from 10:03
            // changes nothing.
            if (page_rows::comesBefore(rows.at(at), message))
                return;
            rows.removeAt(at);
        }
        // A message already outside the window gets no row. The customer's former row is gone by
        // then, rightly, since it did not come before this message.
        if (message.createdAt() >= conversationsSince())
            page_rows::place(rows, message, morePages, at >= 0);
    });
}

// The id is taken by value because the coroutine outlives the call: a reference could dangle once
// it waits. The messages go to the caller and are not kept here.
QCoro::Task<QList<MessageModel>> ShopChat::getChatMessages(QString customerId)
{
    const QString shopId = m_shop.shopId();
    co_return co_await m_chatRepo()->conversation(shopId, customerId,
                                                  kit::Clock::current().now().addSecs(-86400));
}

QCoro::Task<> ShopChat::markChatRead(QString customerId)
{
    const QString shopId = m_shop.shopId();
    const kit::Guard self(this);
    // A failed stamp throws here, so the reload runs only after the stamps are stored.
    co_await m_chatRepo()->markRead(shopId, customerId, shopId, kit::Clock::current().now());
    if (self)
        co_await self->loadConversations();
}

QCoro::Task<> ShopChat::sendMessage(QString customerId, std::optional<QString> content,
                                    std::optional<QString> imageUrl)
{
    // Read before any wait: the notice still goes out when the area is gone by then.
    const QPointer<supabase::Client> sender = m_shop.backendOrNull();
    const QString shopId = m_shop.shopId();
    const kit::Guard self(this);
    co_await m_chatRepo()->send(shopId, customerId, shopId, content, imageUrl);
    const QString name = self ? shopNameOf(self->m_shop.shop()) : QString();
    // Reached only once the send has succeeded. The notice is spawned, not awaited, so the caller
    // does not wait for it. When this object is gone the name is empty, and a message with an
    // image alone passes an empty text with the image flag set.
    kit::spawn(NotificationController::send(
                   sender, notification_catalogue::shopMessage(
                               customerId, shopId, name, content.value_or(QString()), imageUrl.has_value())),
               "chat message notification");
}
