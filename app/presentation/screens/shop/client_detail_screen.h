#pragma once

#include "core/utils/date_range.h"
#include "core/utils/request_key.h"
#include "data/models/shop_customer_model.h"
#include "presentation/widgets/common/activity_log_entry.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

#include <functional>

class ActivityLogList;
class AppLocalizations;
class ActivityLogSummary;
class BackHeader;
class KvTextField;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class Session;
class ShopController;
class SmallButton;

// "/shop/clients/detail": one app client of the shop, its credit book and its history. The panel
// approves or refuses an opening request, saves the limit and expiry of an open book or closes
// it; the buttons ask the customer for a debt, deduct a repayment or remove the client.
class ShopClientDetailScreen : public QWidget
{
    Q_OBJECT
public:
    ShopClientDetailScreen(Session &session, const QVariant &argument, QWidget *parent = nullptr);
    ~ShopClientDetailScreen() override;

    enum class PanelState { disabled, requested, open };
    PanelState panelState() const;
    const ShopCustomerModel &client() const { return m_client; }
    Decimal balance() const { return m_balance; }
    bool isLoading() const { return m_loading; }
    bool isBusy() const { return m_busy; }
    bool creditEnabled() const { return m_creditEnabled; }
    bool closeRequested() const { return m_closeRequested; }
    const std::optional<QDate> &expiry() const { return m_expiry; }
    void setExpiry(const std::optional<QDate> &expiry);
    const QList<ActivityLogEntry> &entries() const { return m_entries; }
    void setRange(const std::optional<DateRange> &range);

    KvTextField *limitField() const { return m_limit; }
    QPushButton *expiryButton() const { return m_expiryButton; }
    QPushButton *primaryButton() const { return m_primary; }
    QPushButton *secondaryButton() const { return m_secondary; }
    QPushButton *bannerRejectButton() const { return m_bannerReject; }
    QFrame *closeBanner() const { return m_banner; }
    QLabel *panelHeading() const { return m_heading; }
    QLabel *panelNote() const { return m_note; }
    QLabel *balanceLabel() const { return m_balanceLabel; }
    QLabel *emptyLabel() const { return m_empty; }
    SmallButton *addDebtButton() const { return m_addDebt; }
    SmallButton *deductButton() const { return m_deduct; }
    SmallButton *removeButton() const { return m_remove; }
    QPushButton *reportButton() const { return m_report; }
    QToolButton *rateButton() const { return m_rate; }
    QToolButton *chatButton() const { return m_chat; }
    QStackedWidget *historyArea() const { return m_history; }
    // The page's one scroll: every control and the whole history scroll in it.
    QScrollArea *pageScroll() const { return m_page; }
    ActivityLogList *logList() const { return m_list; }
    ActivityLogSummary *logSummary() const { return m_summary; }

    // The limit field's trimmed text as a number, 0 when it is none.
    Decimal typedLimit() const;
    // The limit a new debt is checked against: the one approved or saved here, else the live
    // client's.
    Decimal currentLimit() const;

    // The one way tests reach the private parts below; defined by the tests that need it.
    struct ForTests;

private:
    QList<ActivityLogEntry> _filteredLog() const;
    // The first rule the panel's inputs break, or an empty text.
    QString _validateCreditInputs() const;

    QCoro::Task<> _loadLog();
    QCoro::Task<> _pickExpiry();
    // One book write: the panel is busy while it runs; on success the page's own state is updated,
    // the history reloaded (when asked) and `success` said; a failure is said through friendlyError.
    QCoro::Task<> _runBookWrite(std::function<QCoro::Task<>()> write, std::function<void()> applied,
                                QString success, bool reloadLog = true);
    QCoro::Task<> _approveOpen();
    QCoro::Task<> _rejectOpen();
    QCoro::Task<> _saveSettings();
    QCoro::Task<> _closeLedger();
    QCoro::Task<> _rejectClose();
    QCoro::Task<> _openDebtDialog(bool deduct);
    QCoro::Task<> _removeClient();

    BackHeader *buildBackHeader(const AppLocalizations &l);
    QWidget *buildPage(const AppLocalizations &l);
    QWidget *buildHeader();
    QHBoxLayout *buildReportRow(const AppLocalizations &l);
    QFrame *buildCloseBanner(const AppLocalizations &l);
    QHBoxLayout *buildBookActions();
    QWidget *buildCreditControl();
    QWidget *buildHistoryHead();
    void buildHistory();
    void refreshPanel();
    void refreshHistory();
    void refreshBalance();
    QCoro::Task<> openReport();
    // Approves the opening request (`approve`) or saves the open book's limit and expiry.
    QCoro::Task<> _writeSettings(bool approve);

    QPointer<ShopController> m_controller;
    ShopCustomerModel m_client;
    bool m_loading = true;
    Decimal m_balance;
    QList<ActivityLogEntry> m_entries;
    bool m_creditEnabled = false;
    bool m_closeRequested = false;
    std::optional<QDate> m_expiry;
    std::optional<Decimal> m_limitHere;
    bool m_busy = false;
    // The repayment being recorded: entered again unchanged after a failure, the same key.
    RequestKey m_repaymentKey;
    std::optional<DateRange> m_range;

    BackHeader *m_header = nullptr;
    QScrollArea *m_page = nullptr;
    QToolButton *m_rate = nullptr;
    QToolButton *m_chat = nullptr;
    QLabel *m_balanceLabel = nullptr;
    QPushButton *m_report = nullptr;
    QFrame *m_banner = nullptr;
    QPushButton *m_bannerReject = nullptr;
    SmallButton *m_addDebt = nullptr;
    SmallButton *m_deduct = nullptr;
    SmallButton *m_remove = nullptr;
    QLabel *m_heading = nullptr;
    QLabel *m_note = nullptr;
    QWidget *m_fields = nullptr;
    KvTextField *m_limit = nullptr;
    QPushButton *m_expiryButton = nullptr;
    QLabel *m_warnings = nullptr;
    QWidget *m_buttons = nullptr;
    QPushButton *m_primary = nullptr;
    QPushButton *m_secondary = nullptr;
    QStackedWidget *m_history = nullptr;
    ActivityLogSummary *m_summary = nullptr;
    ActivityLogList *m_list = nullptr;
    QLabel *m_empty = nullptr;
};
