#pragma once

#include "core/utils/date_range.h"
#include "data/models/offline_customer_model.h"
#include "presentation/screens/shop/customer_log.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class BackHeader;
class KvTextField;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class ReadFailureNote;
class Session;
class ShopController;
class SmallButton;
namespace kit {
class LazyList;
}

// "/shop/clients/offline-detail": an offline customer the shop keeps the book of itself. The
// header reads the live entry of the controller's list; the book state, limit text and expiry
// are the screen's own until saved. A failed read of the history is said above the lines read
// before, until a read succeeds.
class ShopOfflineDetailScreen : public QWidget
{
    Q_OBJECT
public:
    ShopOfflineDetailScreen(Session &session, const QVariant &argument, QWidget *parent = nullptr);
    ~ShopOfflineDetailScreen() override;

    bool creditEnabled() const { return m_creditEnabled; }
    bool isSaving() const { return m_saving; }
    bool isLoading() const { return m_loading; }
    bool isFailed() const { return m_failed; }
    int completedOrders() const { return m_completedOrders; }
    const QList<CustomerLogLine> &ledger() const { return m_ledger; }
    void setRange(const std::optional<DateRange> &range);
    const std::optional<QDate> &expiry() const { return m_expiry; }
    void setExpiry(const std::optional<QDate> &expiry);

    BackHeader *header() const { return m_header; }
    QLabel *nameLabel() const { return m_name; }
    QLabel *balanceLabel() const { return m_balanceLabel; }
    QLabel *ordersLabel() const { return m_orders; }
    QLabel *bookTitle() const { return m_bookTitle; }
    KvTextField *limitField() const { return m_limit; }
    QPushButton *expiryButton() const { return m_expiryButton; }
    QPushButton *openButton() const { return m_open; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *closeButton() const { return m_close; }
    QPushButton *convertButton() const { return m_convert; }
    SmallButton *addDebtButton() const { return m_addDebt; }
    SmallButton *deductButton() const { return m_deduct; }
    SmallButton *removeButton() const { return m_remove; }
    kit::LazyList *ledgerList() const { return m_list; }
    QStackedWidget *historyArea() const { return m_history; }
    // The page's one scroll: every control and the whole history scroll in it.
    QScrollArea *pageScroll() const { return m_page; }
    ReadFailureNote *failureNote() const { return m_failure; }

    Decimal typedLimit() const;

    // The one way tests reach the private parts below; defined by the tests that need it.
    struct ForTests;

private:
    // The live entry of the controller's list; none once removed.
    std::optional<OfflineCustomerModel> _customer() const;
    // None while the list does not hold the customer: not read, never taken for 0.
    std::optional<Decimal> _balance() const;
    // The balance for an action that weighs it: the list read again first while it does not hold
    // the customer; none (said) when that read failed too.
    QCoro::Task<std::optional<Decimal>> _knownBalance();
    QList<CustomerLogLine> _filteredLedger() const;

    // The first rule the book inputs break, or an empty text.
    QString _validate() const;

    // True when it completed; a failure is shown and the indicator cleared.
    QCoro::Task<bool> _loadLedger();
    // Reads the ledger in the background, for the opening and for a retry.
    void _startLedgerLoad();
    QCoro::Task<> _saveBook(bool open);
    QCoro::Task<> _closeBook();
    QCoro::Task<> _pickExpiry();
    QCoro::Task<> _openEntry(bool deduct);
    QCoro::Task<> _convertToApp();
    QCoro::Task<> _remove();

    // The page's one scroll: the controls, then the history.
    QWidget *buildPage(const OfflineCustomerModel &customer);
    // The customer card, book actions, conversion, credit control and history filter.
    QWidget *buildBookControls(const OfflineCustomerModel &customer);
    // The spinner while the history loads, then the history's list; a blank page while a failed
    // read has nothing to show.
    QStackedWidget *buildHistory();
    QWidget *buildCustomerCard();
    QWidget *buildCreditControl();
    QWidget *buildLine(int row);
    void refreshCustomer();
    void refreshBook();
    void refreshLedger();
    QCoro::Task<> openOrder(OrderModel order);

    QPointer<ShopController> m_controller;
    QString m_id;
    bool m_creditEnabled = false;
    std::optional<QDate> m_expiry;
    bool m_saving = false;
    QList<CustomerLogLine> m_ledger;
    QList<CustomerLogLine> m_shown;
    bool m_loading = true;
    bool m_failed = false;
    // Whether the history was ever read: before that no line and no orders count is known.
    bool m_read = false;
    std::optional<DateRange> m_range;
    int m_completedOrders = 0;

    BackHeader *m_header = nullptr;
    QScrollArea *m_page = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_phone = nullptr;
    QLabel *m_joined = nullptr;
    QLabel *m_orders = nullptr;
    QLabel *m_balanceLabel = nullptr;
    SmallButton *m_addDebt = nullptr;
    SmallButton *m_deduct = nullptr;
    SmallButton *m_remove = nullptr;
    QPushButton *m_convert = nullptr;
    QLabel *m_bookTitle = nullptr;
    KvTextField *m_limit = nullptr;
    QPushButton *m_expiryButton = nullptr;
    QWidget *m_openRow = nullptr;
    QWidget *m_saveRow = nullptr;
    QPushButton *m_open = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_close = nullptr;
    QStackedWidget *m_history = nullptr;
    kit::LazyList *m_list = nullptr;
    ReadFailureNote *m_failure = nullptr;
};
