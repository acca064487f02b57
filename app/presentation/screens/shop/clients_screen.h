#pragma once

#include "data/models/offline_customer_model.h"
#include "data/models/shop_customer_model.h"

#include "kit/router.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class AppClientCard;
class AppLocalizations;
class BackHeader;
class ProgressSpinner;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class ShopBottomNav;
class Session;
class ShopController;
namespace kit {
class LazyList;
}

// "/shop/clients": the shop's app clients and offline customers in two tabs, each with its own
// name search. The app tab shows the pending credit-book requests and finds a client by scanning
// the code of the customer's application; the offline tab adds offline customers. Everything is
// read live from the session's ShopController.
class ShopClientsScreen : public QWidget, public kit::ScreenState
{
    Q_OBJECT
public:
    explicit ShopClientsScreen(Session &session, QWidget *parent = nullptr);
    ~ShopClientsScreen() override;

    int currentTab() const { return m_tab; }
    void selectTab(int index);
    // The chosen tab outlives a rebuild of the screen.
    QVariant saveState() const override { return m_tab; }
    void restoreState(const QVariant &state) override { selectTab(state.toInt()); }

    // What each list shows after the search.
    const QList<ShopCustomerModel> &shownClients() const { return m_shownClients; }
    const QList<OfflineCustomerModel> &shownOffline() const { return m_shownOffline; }
    QString highlightedId() const { return m_highlighted; }

    QLineEdit *appSearch() const { return m_appSearch; }
    QLineEdit *offlineSearch() const { return m_offlineSearch; }
    QToolButton *scanButton() const { return m_scan; }
    QToolButton *addButton() const { return m_add; }
    QPushButton *tabButton(int index) const { return m_tabButtons[index]; }
    kit::LazyList *appList() const { return m_appList; }
    kit::LazyList *offlineList() const { return m_offlineList; }
    QWidget *requestsBox() const { return m_requests; }
    ProgressSpinner *spinner() const { return m_spinner; }
    QLabel *appEmptyLabel() const { return m_appEmpty; }
    ShopBottomNav *bottomNav() const { return m_nav; }
    AppClientCard *cardOf(const QString &customerId) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> _scanClient();
    QCoro::Task<> _flashCard(QString customerId);
    QCoro::Task<> _addOffline();

    // Reads the clients' sightings again unless a reading is on its way: only the recent ones on
    // opening (what can turn a dot green), all of them on the minute's timer.
    void readSightings(bool recentOnly = true);
    QCoro::Task<> _readSightings(bool recentOnly);

    QWidget *buildTabBar(const AppLocalizations &l);
    QWidget *buildAppTab(const AppLocalizations &l);
    QWidget *buildOfflineTab(const AppLocalizations &l);

    void rebuildClients();
    void rebuildOffline();
    void rebuildRequests();
    void openClient(const ShopCustomerModel &client);
    void openRequest(const QString &customerId);
    QWidget *buildClientRow(int row);
    QWidget *buildOfflineRow(int row);

    QPointer<ShopController> m_controller;
    int m_tab = 0;
    QList<ShopCustomerModel> m_shownClients;
    QList<OfflineCustomerModel> m_shownOffline;
    QString m_highlighted;
    bool m_sightingsCurrent = true;
    bool m_readingSightings = false;
    bool m_shownBefore = false;

    BackHeader *m_header;
    QPushButton *m_tabButtons[2] = {};
    QStackedWidget *m_tabs;
    QLineEdit *m_appSearch;
    QLineEdit *m_offlineSearch;
    QToolButton *m_scan;
    QToolButton *m_add;
    QWidget *m_requests;
    QVBoxLayout *m_requestRows;
    kit::LazyList *m_appList;
    kit::LazyList *m_offlineList;
    ProgressSpinner *m_spinner;
    QLabel *m_appEmpty;
    ShopBottomNav *m_nav;
};
