#pragma once

#include "data/models/abuse_report.h"
#include "data/models/chat_report.h"
#include "data/models/rating_summary.h"
#include "data/models/row_changes.h"
#include "data/models/user_role.h"
#include "data/refusal.h"
#include "data/services/data_export_service.h"
#include "presentation/controllers/common/chat_drafts.h"
#include "presentation/controllers/common/conversation_feed.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QList>

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

namespace supabase {
class Client;
}
class AuthService;
class CustomerController;
class FeedbackService;
class NetworkImageCache;
class NavBadgeService;
class NotificationController;
class PosSale;
class PresenceService;
class ShopController;
class SocialService;
class StorageService;
class SupabaseService;

// What belongs to one signed-in user: made when the user enters a session, ended at sign-out and
// on a switch of account, and nothing in it outlives that user. It holds the client it was given
// for its whole life and owns, as its own members, the services over it, the chat drafts, the
// badges, the sale in progress, the notifications and the role's controller (with its areas and
// what they keep, such as receipts not sent yet). The account controller owns it and ends it; no
// part of it is registered anywhere. Screens are built with it (the route table hands it down) and
// pass what their parts need.
class Session : public QObject
{
    Q_OBJECT
public:
    Session(supabase::Client &client, QString userId, QObject *parent = nullptr);
    ~Session() override;

    // `session` while it lasts; once it ended, fails as a call without a session does
    // (AuthException "session_missing"). For work a view started that outlives its session.
    static Session &of(const QPointer<Session> &session);
    // Whether `client` still speaks for `userId` (signed in as that user): the one check that
    // what a session owns makes before it sends or listens for its user; false without a client
    // or a user.
    static bool speaksFor(const supabase::Client *client, const QString &userId);

    const QString &userId() const { return m_userId; }
    supabase::Client &client() const;

    AuthService &auth() const;
    StorageService &storage() const;
    SocialService &social() const;
    FeedbackService &feedback() const;
    DataExportService &dataExport() const;
    // The presence stamps, until the session ends.
    PresenceService &presence() const;
    ChatDrafts &drafts() { return m_drafts; }
    // When this user last opened each tab of its bottom bar.
    NavBadgeService &badges() const { return *m_badges; }
    // The point-of-sale sale in progress, kept while the session lasts.
    PosSale &sale() const { return *m_sale; }
    // The pictures this account's views downloaded, in a folder of the account's own, kept across
    // runs while it stays signed in.
    NetworkImageCache &pictures() const { return *m_pictures; }

    // The user's own operations that views start, each passed to the service that does it (see
    // there for their answers and failures).
    // Account: the ban screen's reads and note, the PIN check and deletion, the profile row.
    QCoro::Task<QList<QDateTime>> orderTimes(bool shop, QDateTime from, QDateTime to);
    QCoro::Task<std::optional<QString>> openBanRecord();
    QCoro::Task<bool> hasBanAppeal(QString banRecordId);
    QCoro::Task<> sendBanAppeal(UserRole userType, QString message, std::optional<QString> banRecordId);
    QCoro::Task<bool> verifyPin(QString pin);
    QCoro::Task<std::optional<Refusal>> requestAccountDeletion(QString pin);
    QCoro::Task<> updateProfile(ProfileChanges values);
    // Pictures: picking (none when cancelled) and the uploads, each answering the public address.
    // Picked files are kept by `session`'s storage while it lasts; picking needs no backend, so
    // without a session (a new account's photo) a picker that keeps its files for the process and
    // never uploads serves.
    static QCoro::Task<std::optional<QString>> pickImage(QPointer<Session> session, bool fromCamera = false);
    QCoro::Task<QString> uploadProfilePhoto(QString file);
    QCoro::Task<QString> uploadShopPhoto(QString file);
    QCoro::Task<QString> uploadExpenseReceipt(QString file, QString shopId);
    QCoro::Task<QString> uploadMessageImage(QString customerId, QString file, QString shopId);
    QCoro::Task<QString> uploadProductPhoto(QString file, QString productId, QString shopId);
    // The copy of the user's data, offered through the share sheet (see there for its answer).
    QCoro::Task<ExportedFile> exportData();
    // Feedback notes, ratings and abuse reports.
    QCoro::Task<int> feedbackCountLastDay();
    QCoro::Task<> submitFeedback(QString message, UserRole userType, std::optional<QString> image);
    QCoro::Task<RatingSummary> rating(QString type, QString id);
    QCoro::Task<> rate(QString type, QString id, int stars);
    QCoro::Task<> report(AbuseReport report);
    // Chats: a conversation's live messages followed by `feed`, and a report of it.
    void followChat(ConversationFeed &feed, ConversationFeed::Side side);
    QCoro::Task<> reportChat(ChatReport report);

    // Ends it (the account controller does, before letting it go): the controllers it made close,
    // so their channels close, and the presence stamps stop. What it owns stays until it is
    // deleted; a controller first asked for after the end is made but never started.
    void end();
    bool hasEnded() const { return m_ended; }
    // The account signed out on this desk: the pictures it cached are removed, and nothing is
    // cached for it after. (An end without a sign-out, as at the program's exit, keeps them.)
    void signedOut();

    // The role's controller and the notifications, made (and started) on first need over this
    // session's client for its user; the same one every time after.
    ShopController *shop();
    CustomerController *customer();
    NotificationController *notifications();

private:
    QString m_userId;
    QPointer<supabase::Client> m_client;
    // Shared with the operations still running, which may outlive the session.
    struct Services;
    std::shared_ptr<Services> m_services;
    bool m_ended = false;
    // Gone at the end, before the services.
    QPointer<PresenceService> m_presence;
    ChatDrafts m_drafts;
    // Its children, which go with it; the controllers made on first need.
    NavBadgeService *m_badges;
    PosSale *m_sale;
    NetworkImageCache *m_pictures;
    ShopController *m_shop = nullptr;
    CustomerController *m_customer = nullptr;
    NotificationController *m_notifications = nullptr;
};
