#pragma once

#include "data/models/notification_model.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QWidget>

class AppLocalizations;
class BackHeader;
class NotificationController;
class PullToRefresh;
class QLabel;
class QStackedWidget;
class QToolButton;
class Session;
namespace kit {
class LazyList;
}

// "/notifications", for both roles: the signed-in user's notifications, marked all read when
// the screen opens (after a load that succeeded); a swipe deletes one, the menu marks all read
// or deletes all, a tap opens what the notification points to.
class NotificationsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit NotificationsScreen(Session &session, QWidget *parent = nullptr);
    ~NotificationsScreen() override;

    static constexpr char16_t bellIcon = 0xE7F5; // the outlined bell

    // Parts for tests and screenshots.
    kit::LazyList *list() const { return m_list; }
    QToolButton *menuButton() const { return m_menuButton; }
    QWidget *emptyView() const { return m_empty; }
    QWidget *currentBody() const;
    // Opens the menu and answers its two entries ("mark all read", "delete all").
    QCoro::Task<> openMenu();

    // The one way tests reach the private parts below; defined by the tests that need it.
    struct ForTests;

protected:
    void changeEvent(QEvent *event) override;

private:
    static QCoro::Task<> _onTap(QPointer<Session> session, NotificationModel notification);
    // "الآن" / "À l'instant" under a minute (and for times ahead), then 5m, 3h, 2d.
    static QString _timeAgo(const QDateTime &createdAt, const AppLocalizations &l);
    // The icon glyph of a notification type; the bell for any type it does not know.
    static char16_t _iconFor(const QString &type);

    void buildHeader();
    QWidget *buildList();
    QWidget *buildEmptyView();
    QCoro::Task<> _openingLoad();
    void rebuild();
    void retranslate();

    // Taken when the screen is built: the rows are built later, as they come into view.
    QPointer<Session> m_session;
    QPointer<NotificationController> m_controller;
    BackHeader *m_header;
    QToolButton *m_menuButton;
    QStackedWidget *m_body;
    QWidget *m_spinnerPage;
    PullToRefresh *m_refresh;
    kit::LazyList *m_list;
    QWidget *m_empty;
    QLabel *m_emptyText;
};
