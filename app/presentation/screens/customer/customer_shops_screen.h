#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

class AppLocalizations;
class CustomerBottomNav;
class CustomerController;
class CustomerShopCard;
class QLabel;
class QPushButton;
class QStackedWidget;
class Session;
namespace kit {
class LazyList;
}

// "/customer/shops": a card per joined shop with its open state and credit book; from a card the
// customer opens the catalogue or the history, pays, asks for, answers or closes a credit book,
// or leaves the shop. Everything shown is read from the controller and redrawn when it changes.
class CustomerShopsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit CustomerShopsScreen(Session &session, QWidget *parent = nullptr);

    // 0 spinner, 1 list, 2 empty.
    int bodyState() const;
    kit::LazyList *list() const { return m_list; }
    QPushButton *addButton() const { return m_add; }
    CustomerBottomNav *bottomNav() const { return m_nav; }
    // The built card of a shop, null when it is not shown.
    CustomerShopCard *cardOf(const QString &shopId) const;

    // The one way tests reach the private parts below; defined by the tests that need it.
    struct ForTests;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> _leaveShop(QString shopId);
    QCoro::Task<> _refresh();

    QWidget *buildBar(const AppLocalizations &l);
    // The spinner, list and empty pages of the body.
    void buildBody(const AppLocalizations &l);
    QWidget *buildEmptyPage(const AppLocalizations &l);
    // The floating button over the list.
    void buildAddButton();
    void scheduleRebuild();
    void rebuild();
    CustomerShopCard *buildCard(int row);
    // Runs one action of a shop with its button held disabled until the call ends.
    QCoro::Task<> _closeBook(QString shopId);
    QCoro::Task<> _requestBook(QString shopId);
    QCoro::Task<> _answerOffer(QString shopId, QString requestId, bool accept);
    void setBusy(const QString &shopId, const QString &action, bool busy);

    // Kept for the shop logs it opens.
    QPointer<Session> m_session;
    QPointer<CustomerController> m_controller;
    QStackedWidget *m_body;
    kit::LazyList *m_list;
    QPushButton *m_add;
    CustomerBottomNav *m_nav;
    // "action:shopId" of the calls running.
    QSet<QString> m_busy;
    bool m_rebuildQueued = false;
};
