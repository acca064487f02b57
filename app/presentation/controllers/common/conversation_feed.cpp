/*
 * Holds one conversation's messages in order of creation, merging a loaded list with live changes
 * that may arrive before, during or after the load. Live changes pass through apply() and merge(),
 * loaded rows through applyLoaded(), and both announce what happened with changed(). Deleted ids
 * and early updates are remembered so that a load cannot bring back a removed message or an older
 * text.
 */
#include "presentation/controllers/common/conversation_feed.h"

#include "data/repositories/live_channel.h"

#include "kit/guard.h"
#include "kit/spawn.h"

#include "supabase/client.h"
#include "supabase/realtime.h"

#include <algorithm>

namespace {

// Equal but for the read stamp, which no bubble shows.
bool showsTheSame(const MessageModel &a, const MessageModel &b)
{
    // The stamp is levelled and the rest compared whole, so a difference in any other compared
    // field counts as visible.
    MessageModel::Fields left = a.fields();
    left.readAt = b.readAt();
    return left == b.fields();
}

} // namespace

ConversationFeed::ConversationFeed(QString shopId, QString customerId, QObject *parent)
    : QObject(parent), m_shopId(std::move(shopId)), m_customerId(std::move(customerId))
{}

ConversationFeed::~ConversationFeed()
{
    supabase::RealtimeChannel *channel = m_channel.data();
    m_channel = nullptr;
    if (channel && m_client)
        kit::spawn(m_client->removeChannel(channel), "closing the chat channel");
}

supabase::RealtimeChannel *ConversationFeed::channel() const
{
    return m_channel;
}

void ConversationFeed::follow(ChatRepository repository, Side side)
{
    if (m_channel)
        return;
    // The repository is a parameter and ends with this call; the destructor needs the client to
    // close the channel.
    m_client = &repository.client();
    const kit::Guard self(this);
    const auto onChange = [self](const ChatChange &change) {
        if (self)
            self->apply(change);
    };
    m_channel = side == Side::Shop ? repository.openShopConversation(m_customerId, onChange)
                                   : repository.openCustomerConversation(m_shopId, onChange);
    onRejoin(m_channel, [self] {
        if (self)
            emit self->rejoined();
    });
}

// A row already held wins over its loaded copy, and a pending update wins over the loaded row, as
// either may have arrived after the load read its data. Deleted and repeated ids are skipped.
ConversationFeed::Change ConversationFeed::applyLoaded(QList<MessageModel> rows)
{
    QList<MessageModel> merged;
    QSet<QString> ids;
    for (MessageModel &loaded : rows) {
        const QString id = loaded.id();
        if (m_deleted.contains(id) || ids.contains(id))
            continue;
        ids.insert(id);
        const int live = indexOf(id);
        if (live >= 0)
            merged.append(m_rows.at(live));
        else
            merged.append(m_pending.value(id, std::move(loaded)));
    }
    // Messages that came live and are not among the loaded rows are kept.
    for (const MessageModel &live : std::as_const(m_rows))
        if (!ids.contains(live.id()))
            merged.append(live);
    m_rows = std::move(merged);
    // Updates still waiting here belong to rows the load did not bring, or were used above.
    m_pending.clear();
    m_loaded = true;
    sort();
    emit changed(Change::Reset, -1);
    return Change::Reset;
}

// Emits only for a real change. With Reset from a live change, the row is the position before
// sorting and does not locate the message.
ConversationFeed::Change ConversationFeed::apply(const ChatChange &change)
{
    int row = -1;
    const Change result = merge(change, &row);
    if (result != Change::None)
        emit changed(result, row);
    return result;
}

ConversationFeed::Change ConversationFeed::merge(const ChatChange &change, int *row)
{
    if (change.kind == ChatChange::Kind::Delete) {
        // Remembered even when the row is not held: a load already under way may still contain it.
        m_deleted.insert(change.id);
        m_pending.remove(change.id);
        const int index = indexOf(change.id);
        if (index < 0)
            return Change::None;
        m_rows.removeAt(index);
        *row = index;
        return Change::Removed;
    }
    const MessageModel &message = change.message;
    // Rows of another pair are ignored, and so is a late change to a message already deleted.
    if (message.shopId() != m_shopId || message.customerId() != m_customerId ||
        m_deleted.contains(message.id()))
        return Change::None;
    const int index = indexOf(message.id());
    // An insert for a known id is handled as an edit, so a message delivered twice does not appear
    // twice.
    if (index >= 0)
        return replace(index, message, row);
    if (change.kind == ChatChange::Kind::Update) {
        // An update of a row the list does not hold: one the first load may bring, or one outside
        // the conversation's window, which stays out.
        if (!m_loaded)
            m_pending.insert(message.id(), message);
        return Change::None;
    }
    // A message arriving late may belong further up, so the list is sorted first and the row
    // looked up afterwards.
    m_rows.append(message);
    sort();
    *row = indexOf(message.id());
    return Change::Added;
}

ConversationFeed::Change ConversationFeed::replace(int index, const MessageModel &message, int *row)
{
    const MessageModel before = m_rows.at(index);
    if (before == message)
        return Change::None;
    m_rows[index] = message;
    *row = index;
    // Only the read stamp differs: the row is stored, but reported apart from a visible edit.
    if (showsTheSame(before, message))
        return Change::Restamped;
    // A new creation time may move the message, so one row number no longer describes the change.
    if (before.createdAt() != message.createdAt()) {
        sort();
        return Change::Reset;
    }
    return Change::Edited;
}

int ConversationFeed::indexOf(const QString &id) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).id() == id)
            return i;
    return -1;
}

void ConversationFeed::sort()
{
    // The stable sort leaves messages with equal times in the order they already had, so they do
    // not swap places when the list is sorted again.
    std::stable_sort(m_rows.begin(), m_rows.end(), [](const MessageModel &a, const MessageModel &b) {
        return a.createdAt() < b.createdAt();
    });
}
