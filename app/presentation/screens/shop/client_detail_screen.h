#pragma once

#include "core/utils/decimal.h"
#include "core/utils/request_key.h"
#include "data/models/shop_customer_model.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class ClientBookActions;
class ClientCloseBanner;
class ClientCreditPanel;
class ClientHistory;
class ClientProfileSection;
class ClientTopBar;
class QScrollArea;
class Session;
class ShopController;

// "/shop/clients/detail": one app client of the shop, its credit book and its history. The page
// is made of its parts (top bar, profile card, closing banner, book actions, credit panel,
// journal); it loads the client's book and history, runs what the parts ask for (approving or
// refusing an opening request, saving or closing the book, refusing a closing request, asking
// for a debt, deducting a repayment, removing the client) and tells each part the outcome.
class ShopClientDetailScreen : public QWidget
{
    Q_OBJECT
public:
    ShopClientDetailScreen(Session &session, const QVariant &argument, QWidget *parent = nullptr);
    ~ShopClientDetailScreen() override;

    const ShopCustomerModel &client() const { return m_client; }
    // None until a read of the client's debts succeeded, and again after one failed: never taken
    // for a figure.
    const std::optional<Decimal> &balance() const { return m_balance; }
    bool isBusy() const { return m_busy; }
    bool creditEnabled() const { return m_creditEnabled; }
    bool closeRequested() const { return m_closeRequested; }

    ClientTopBar *topBar() const { return m_topBar; }
    ClientProfileSection *profile() const { return m_profile; }
    ClientCloseBanner *closeBanner() const { return m_banner; }
    ClientBookActions *bookActions() const { return m_actions; }
    ClientCreditPanel *creditPanel() const { return m_panel; }
    ClientHistory *history() const { return m_history; }
    // The page's one scroll: every control and the whole history scroll in it.
    QScrollArea *pageScroll() const { return m_page; }

    // The one way tests reach the private parts below; defined by the tests that need it.
    struct ForTests;

private:
    QWidget *buildPage(Session &session);
    void connectParts();
    void setBusy(bool busy);
    void setCreditEnabled(bool enabled);
    void showBalance();
    // The limit a new debt is checked against: the one approved or saved here, else the live
    // client's.
    Decimal currentLimit() const;
    void openChat();

    QCoro::Task<> loadLog();
    // The balance for an action that weighs it: read again first while unknown; none when that
    // read failed too (said by the read).
    QCoro::Task<std::optional<Decimal>> knownBalance();
    // One book write: the panel is busy while it runs; on success the page's own state is updated,
    // the history reloaded (when asked) and `success` said; a failure is said through friendlyError.
    // `owesText`: what the backend's refusal of a client who owes says here.
    QCoro::Task<> runBookWrite(std::function<QCoro::Task<>()> write, std::function<void()> applied,
                               QString success, bool reloadLog = true, QString owesText = {});
    // Approves the opening request (`approve`) or saves the open book's limit and expiry.
    QCoro::Task<> writeTerms(bool approve);
    QCoro::Task<> approveOpen();
    QCoro::Task<> rejectOpen();
    QCoro::Task<> closeBook();
    QCoro::Task<> rejectClose();
    QCoro::Task<> enterDebt(bool deduct);
    QCoro::Task<> removeClient();

    QPointer<ShopController> m_controller;
    ShopCustomerModel m_client;
    std::optional<Decimal> m_balance;
    bool m_creditEnabled = false;
    bool m_closeRequested = false;
    std::optional<Decimal> m_limitHere;
    bool m_busy = false;
    // The repayment being recorded: entered again unchanged after a failure, the same key.
    RequestKey m_repaymentKey;

    ClientTopBar *m_topBar = nullptr;
    QScrollArea *m_page = nullptr;
    ClientProfileSection *m_profile = nullptr;
    ClientCloseBanner *m_banner = nullptr;
    ClientBookActions *m_actions = nullptr;
    ClientCreditPanel *m_panel = nullptr;
    ClientHistory *m_history = nullptr;
};
