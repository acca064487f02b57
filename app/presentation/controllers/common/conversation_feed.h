#pragma once

#include "data/models/message_model.h"
#include "data/repositories/chat_repository.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

namespace supabase {
class Client;
class RealtimeChannel;
} // namespace supabase

// The messages of one shop-customer conversation, oldest first: the first load and the live rows
// merged by id. The channel opens before the first load answers, so a row delivered meanwhile is
// kept once, whether the load saw it or not; a live row wins over the loaded one (it is as new or
// newer), and a row deleted live stays out.
class ConversationFeed : public QObject
{
    Q_OBJECT
public:
    enum class Side { Shop, Customer };
    // What a merge did to the list.
    enum class Change {
        None,      // nothing shown changed
        Reset,     // the whole list
        Added,     // a new row
        Edited,    // one row shows differently (at `row`)
        Restamped, // one row's read stamp only: nothing shown changed
        Removed,
    };
    Q_ENUM(Change)

    ConversationFeed(QString shopId, QString customerId, QObject *parent = nullptr);
    ~ConversationFeed() override;

    // Opens this side's live channel on the repository's client.
    void follow(ChatRepository repository, Side side);
    // Merges the first load's rows (any order) with the live rows already held.
    Change applyLoaded(QList<MessageModel> rows);
    // Merges one live change; rows of another pair are left out.
    Change apply(const ChatChange &change);

    const QList<MessageModel> &messages() const { return m_rows; }
    bool isLoaded() const { return m_loaded; }
    supabase::RealtimeChannel *channel() const;

signals:
    void changed(ConversationFeed::Change change, int row);
    // The channel joined again after a lost link: messages sent meanwhile are read with a new load.
    void rejoined();

private:
    Change merge(const ChatChange &change, int *row);
    Change replace(int index, const MessageModel &message, int *row);
    int indexOf(const QString &id) const;
    void sort();

    QString m_shopId;
    QString m_customerId;
    QList<MessageModel> m_rows;
    // Updates of rows not held yet: the first load may still bring them.
    QHash<QString, MessageModel> m_pending;
    QSet<QString> m_deleted;
    bool m_loaded = false;
    QPointer<supabase::Client> m_client;
    QPointer<supabase::RealtimeChannel> m_channel;
};
