#include "presentation/screens/shop/client_detail_screen.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "core/utils/bidi.h"
#include "core/utils/fmt.h"
#include "data/models/ledger_balance.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shop.h"
#include "presentation/controllers/session/session.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/errors/friendly_error.h"
#include "presentation/screens/shared/order_details_sections.h"
#include "presentation/screens/shared/rating_dialog.h"
#include "presentation/screens/shared/rating_stars.h"
#include "presentation/screens/shared/report_sheet.h"
#include "presentation/screens/shop/customer_book_parts.h"
#include "presentation/screens/shop/customer_dialogs.h"
#include "presentation/screens/shop/customer_log.h"
#include "presentation/screens/shop/small_button.h"
#include "presentation/widgets/common/activity_log_list.h"
#include "presentation/widgets/common/activity_log_summary.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/widgets/common/date_range_filter.h"
#include "presentation/widgets/common/decimal_field.h"
#include "presentation/widgets/common/help_mark.h"
#include "presentation/widgets/common/icon_button.h"
#include "presentation/widgets/common/kv_text_field.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/pull_to_refresh.h"
#include "presentation/widgets/common/user_avatar.h"
#include "routes/route_arguments.h"

#include "kit/clock.h"
#include "kit/guard.h"
#include "kit/navigate.h"
#include "kit/router.h"
#include "kit/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

using Book = CustomerBookParts;

// As tall as the page it shows (the spinner, the entries at their full height, or the empty
// note), not as its tallest one.
class ClientHistoryStack : public QStackedWidget
{
public:
    ClientHistoryStack()
    {
        connect(this, &QStackedWidget::currentChanged, this, [this] { updateGeometry(); });
    }
    QSize sizeHint() const override { return currentWidget() ? currentWidget()->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override
    {
        return currentWidget() ? currentWidget()->minimumSizeHint() : QSize();
    }
    bool hasHeightForWidth() const override
    {
        return currentWidget() && currentWidget()->hasHeightForWidth();
    }
    int heightForWidth(int width) const override
    {
        return currentWidget() ? currentWidget()->heightForWidth(width) : -1;
    }
};

// The height of the spinner's and the empty note's pages.
constexpr int kClientHistoryNoteHeight = 120;

constexpr char16_t kStar = 0xE838;
constexpr char16_t kChat = 0xE0B7;
constexpr char16_t kFlag = 0xE153;
constexpr char16_t kInfo = 0xE88E;

QToolButton *barAction(const QString &name, char16_t glyph, const QString &tooltip)
{
    auto *button = new IconButton(glyph, 22, AppTheme::ink(), name);
    button->setToolTip(tooltip);
    button->setFixedSize(40, 40);
    return button;
}

} // namespace

ShopClientDetailScreen::ShopClientDetailScreen(Session &session, const QVariant &argument, QWidget *parent)
    : QWidget(parent), m_controller(session.shop()), m_client(argument.value<ShopCustomerModel>())
{
    m_controller->reloadFailed();
    setObjectName(QStringLiteral("ShopClientDetailScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("#ShopClientDetailScreen { background: %1; }").arg(AppTheme::surface().name()));
    m_creditEnabled = m_client.creditEnabled();
    if (m_client.creditExpiry())
        m_expiry = m_client.creditExpiry()->date();
    const AppLocalizations &l = AppLocalizations::current();
    m_header = buildBackHeader(l);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(buildPage(l), 1);

    m_controller->creditRequests.subscribe(this, [this] { refreshPanel(); });
    refreshBalance();
    refreshPanel();
    refreshHistory();
    kit::spawn(_loadLog(), "client history");
}

// One scroll for the whole page: the controls at their full height, then the history at its full
// height (its rows built only where the page shows them); a pull at the top reloads the history.
QWidget *ShopClientDetailScreen::buildPage(const AppLocalizations &l)
{
    m_page = new QScrollArea;
    m_page->setObjectName(QStringLiteral("clientPage"));
    m_page->setFrameShape(QFrame::NoFrame);
    m_page->setWidgetResizable(true);
    m_page->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_page->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("clientPageContent"));
    content->setAutoFillBackground(false);
    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 8, 0, 16);
    contentColumn->setSpacing(8);
    auto *top = new QVBoxLayout;
    top->setContentsMargins(16, 0, 16, 0);
    top->setSpacing(8);
    top->addWidget(buildHeader());
    top->addLayout(buildReportRow(l));
    top->addWidget(buildCloseBanner(l));
    top->addLayout(buildBookActions());
    top->addWidget(buildCreditControl());
    contentColumn->addLayout(top);
    contentColumn->addSpacing(4);
    contentColumn->addWidget(buildHistoryHead());
    buildHistory();
    contentColumn->addWidget(m_history);
    contentColumn->addStretch(1);
    m_page->setWidget(content);
    const kit::Guard self(this);
    auto *pull = new PullToRefresh(m_page, [self]() -> QCoro::Task<> {
        if (self)
            co_await self->_loadLog();
    });
    pull->setIndicatorColor(AppTheme::accent());
    m_list->followScroll(m_page);
    return pull;
}

// The back header with the rating and chat actions.
BackHeader *ShopClientDetailScreen::buildBackHeader(const AppLocalizations &l)
{
    const QString name = m_client.name().value_or(QString());

    m_rate = barAction(QStringLiteral("clientRate"), kStar, Texts::rateCustomer(l));
    connect(m_rate, &QToolButton::clicked, this, [this, name] {
        const AppLocalizations &l10n = AppLocalizations::current();
        kit::spawn(openRatingDialog(this, m_client.customerId(), Texts::ratePrefix(l10n) + name,
                                    QStringLiteral("customer")),
                   "rate client");
    });
    m_chat = barAction(QStringLiteral("clientChat"), kChat, Texts::startConversation(l));
    connect(m_chat, &QToolButton::clicked, this, [this] {
        const ShopChatArgs arguments{m_client.customerId(), m_client.name().value_or(QString())};
        kit::navigate(kit::Router::instance().toNamed(QStringLiteral("/shop/messages/chat"),
                                                      QVariant::fromValue(arguments)),
                      "open chat");
    });
    return new BackHeader(name, {new HelpMark(QStringLiteral("shop_client_detail"), 20), m_rate, m_chat});
}

QHBoxLayout *ShopClientDetailScreen::buildReportRow(const AppLocalizations &l)
{
    auto *reportRow = new QHBoxLayout;
    reportRow->addStretch(1);
    m_report = new QPushButton(Texts::report(l));
    m_report->setObjectName(QStringLiteral("clientReport"));
    m_report->setIcon(MaterialIcon::icon(kFlag, 18, AppTheme::error(), AppTheme::inkFaint()));
    m_report->setCursor(Qt::PointingHandCursor);
    m_report->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; background: transparent;"
                       " %2 padding: 2px 4px; min-height: 28px; }")
            .arg(AppTheme::error().name(), AppStyle::font(TextSize::note, TextWeight::medium)));
    connect(m_report, &QPushButton::clicked, this, [this] { kit::spawn(openReport(), "report client"); });
    reportRow->addWidget(m_report);
    return reportRow;
}

// Shown while the client asks to close the book, with the refusal.
QFrame *ShopClientDetailScreen::buildCloseBanner(const AppLocalizations &l)
{
    m_banner = new QFrame;
    m_banner->setObjectName(QStringLiteral("closeBanner"));
    AppStyle::setBox(m_banner, BoxFill::closeRequest, 12);
    auto *bannerRow = new QHBoxLayout(m_banner);
    bannerRow->setContentsMargins(12, 8, 12, 8);
    auto *bannerIcon = new QLabel;
    bannerIcon->setPixmap(MaterialIcon::icon(kInfo, 20, AppTheme::error(), AppTheme::error()).pixmap(20, 20));
    bannerRow->addWidget(bannerIcon);
    bannerRow->addWidget(
        Book::text(Texts::customerAsksToCloseBook(l), TextSize::note, TextWeight::medium, AppTheme::error()),
        1);
    m_bannerReject =
        Book::outlined(Texts::refuse(l), QStringLiteral("bannerReject"), AppTheme::error(), false);
    m_bannerReject->setMinimumHeight(34);
    m_bannerReject->setMinimumWidth(84);
    connect(m_bannerReject, &QPushButton::clicked, this,
            [this] { kit::spawn(_rejectClose(), "refuse closing"); });
    bannerRow->addWidget(m_bannerReject);
    m_banner->hide();
    return m_banner;
}

QHBoxLayout *ShopClientDetailScreen::buildBookActions()
{
    const Book::BookActions actions = Book::bookActions(QStringLiteral("client"));
    m_addDebt = actions.addDebt;
    m_deduct = actions.deduct;
    m_remove = actions.remove;
    connect(m_addDebt, &QToolButton::clicked, this,
            [this] { kit::spawn(_openDebtDialog(false), "add debt"); });
    connect(m_deduct, &QToolButton::clicked, this,
            [this] { kit::spawn(_openDebtDialog(true), "deduct debt"); });
    connect(m_remove, &QToolButton::clicked, this, [this] { kit::spawn(_removeClient(), "remove client"); });
    return actions.row;
}

QWidget *ShopClientDetailScreen::buildHistoryHead()
{
    auto *historyHead = new QWidget;
    auto *headColumn = new QVBoxLayout(historyHead);
    headColumn->setContentsMargins(16, 0, 16, 0);
    headColumn->setSpacing(8);
    headColumn->addWidget(Book::historyTitle());
    headColumn->addWidget(
        new DateRangeFilter([this](const std::optional<DateRange> &range) { setRange(range); }));
    return historyHead;
}

// The history's pages: loading, the entries with their summary, none.
void ShopClientDetailScreen::buildHistory()
{
    m_history = new ClientHistoryStack;
    m_history->setObjectName(QStringLiteral("clientHistory"));
    auto *content = new QWidget;
    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(16, 0, 16, 0);
    contentColumn->setSpacing(6);
    m_summary = new ActivityLogSummary;
    contentColumn->addWidget(m_summary);
    m_list = new ActivityLogList;
    contentColumn->addWidget(m_list);
    m_empty = Book::emptyHistory(QStringLiteral("clientHistoryEmpty"));
    m_empty->setMinimumHeight(kClientHistoryNoteHeight);
    QWidget *spinner = Book::spinnerPage();
    spinner->setMinimumHeight(kClientHistoryNoteHeight);
    m_history->addWidget(spinner);
    m_history->addWidget(content);
    m_history->addWidget(m_empty);
}

ShopClientDetailScreen::~ShopClientDetailScreen() = default;

QWidget *ShopClientDetailScreen::buildHeader()
{
    const AppLocalizations &l = AppLocalizations::current();
    auto *who = new QVBoxLayout;
    who->setSpacing(2);
    who->addWidget(Book::text(m_client.name().value_or(QString()), TextSize::lead, TextWeight::bold,
                              AppTheme::ink(), QStringLiteral("clientName")));
    QLabel *phone = Book::text(Bidi::ltr(m_client.phone().value_or(QString())), TextSize::note,
                               TextWeight::regular, AppTheme::inkMuted(), QStringLiteral("clientPhone"));
    phone->setHidden(phone->text().isEmpty());
    who->addWidget(phone);
    who->addWidget(new RatingStars(QStringLiteral("customer"), m_client.customerId(), 15));
    const QDate joined = m_client.joinedAt().toLocalTime().date();
    who->addWidget(Book::text(
        Texts::joinDate(l) + QStringLiteral(": ") + (joined.isValid() ? Fmt::day(joined) : QString()),
        TextSize::small, TextWeight::regular, AppTheme::inkMuted(), QStringLiteral("clientJoined")));
    who->addWidget(Book::text(
        Texts::orderCount(l) + QStringLiteral(": ") + QString::number(m_client.orderCount().value_or(0)),
        TextSize::small, TextWeight::regular, AppTheme::inkMuted(), QStringLiteral("clientOrders")));
    const Book::CustomerCard card = Book::customerCard(
        QStringLiteral("clientHeader"),
        new UserAvatar(m_client.photoUrl().value_or(QString()), 64, MaterialIcon::personOutline), who, true,
        QStringLiteral("clientBalance"));
    m_balanceLabel = card.balance;
    return card.frame;
}

QWidget *ShopClientDetailScreen::buildCreditControl()
{
    const AppLocalizations &l = AppLocalizations::current();
    QFrame *panel = nullptr;
    QVBoxLayout *column = Book::bookPanel(QStringLiteral("creditPanel"), &panel);
    m_heading = Book::text(QString(), TextSize::body, TextWeight::bold, AppTheme::inkFaint(),
                           QStringLiteral("creditHeading"));
    column->addWidget(m_heading);
    m_note = Book::text(Texts::waitingForCustomerBookRequest(l), TextSize::small, TextWeight::regular,
                        AppTheme::inkMuted(), QStringLiteral("creditNote"));
    column->addWidget(m_note);

    const Book::BookFields fields =
        Book::bookFields(QStringLiteral("creditLimit"), QStringLiteral("creditExpiry"),
                         [this](const QString &) { refreshPanel(); });
    m_limit = fields.limit;
    m_expiryButton = fields.expiry;
    if (m_client.creditLimit() > 0)
        m_limit->setText(Fmt::whole(m_client.creditLimit()));
    connect(m_expiryButton, &QPushButton::clicked, this,
            [this] { kit::spawn(_pickExpiry(), "pick expiry"); });
    m_fields = new QWidget;
    fields.row->setContentsMargins(0, 0, 0, 0);
    m_fields->setLayout(fields.row);
    column->addWidget(m_fields);

    m_warnings = Book::text(QString(), TextSize::small, TextWeight::bold, AppTheme::error(),
                            QStringLiteral("creditWarnings"));
    column->addWidget(m_warnings);

    m_buttons = new QWidget;
    auto *buttons = new QHBoxLayout(m_buttons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    m_primary = Book::outlined(QString(), QStringLiteral("creditPrimary"), AppTheme::accentText(), false);
    m_secondary = Book::outlined(QString(), QStringLiteral("creditSecondary"), AppTheme::error(), false);
    buttons->addWidget(m_primary, 1);
    buttons->addWidget(m_secondary, 1);
    connect(m_primary, &QPushButton::clicked, this, [this] {
        if (panelState() == PanelState::requested)
            kit::spawn(_approveOpen(), "approve book");
        else
            kit::spawn(_saveSettings(), "save book");
    });
    connect(m_secondary, &QPushButton::clicked, this, [this] {
        if (panelState() == PanelState::requested)
            kit::spawn(_rejectOpen(), "refuse book");
        else
            kit::spawn(_closeLedger(), "close book");
    });
    column->addWidget(m_buttons);
    return panel;
}

ShopClientDetailScreen::PanelState ShopClientDetailScreen::panelState() const
{
    if (m_controller && m_controller->hasPendingCreditRequest(m_client.customerId()))
        return PanelState::requested;
    return m_creditEnabled ? PanelState::open : PanelState::disabled;
}

void ShopClientDetailScreen::setExpiry(const std::optional<QDate> &expiry)
{
    m_expiry = expiry;
    refreshPanel();
}

Decimal ShopClientDetailScreen::typedLimit() const
{
    return Book::typedLimit(m_limit);
}

Decimal ShopClientDetailScreen::currentLimit() const
{
    if (m_limitHere)
        return *m_limitHere;
    if (m_controller) {
        for (const ShopCustomerModel &client : m_controller->clients()) {
            if (client.customerId() == m_client.customerId())
                return client.creditLimit();
        }
    }
    return m_client.creditLimit();
}

void ShopClientDetailScreen::refreshBalance()
{
    Book::showBalance(m_balanceLabel, m_balance);
}

void ShopClientDetailScreen::refreshPanel()
{
    const AppLocalizations &l = AppLocalizations::current();
    const PanelState state = panelState();
    if (state == PanelState::requested)
        m_heading->setText(Texts::customerAsksToOpenBook(l));
    else
        m_heading->setText(Book::bookStateText(state == PanelState::open));
    m_heading->setStyleSheet(
        Book::headingStyle(state == PanelState::disabled ? AppTheme::inkFaint() : AppTheme::accentText()));
    m_note->setVisible(state == PanelState::disabled);
    m_fields->setVisible(state != PanelState::disabled);
    m_buttons->setVisible(state != PanelState::disabled);
    m_expiryButton->setText(Book::expiryText(m_expiry));

    QStringList warnings;
    if (m_creditEnabled && state != PanelState::disabled) {
        if (m_expiry && m_expiry->startOfDay() < kit::Clock::current().now())
            warnings.append(Texts::debtOverdue(l));
        const std::optional<Decimal> typed = DecimalField::value(m_limit->text());
        const Decimal limit = typed ? *typed : m_client.creditLimit();
        if (limit > 0 && m_balance >= limit)
            warnings.append(Texts::ceilingExceeded(l));
    }
    m_warnings->setText(warnings.join(QStringLiteral("   ")));
    m_warnings->setVisible(!warnings.isEmpty());

    if (state == PanelState::requested) {
        m_primary->setText(m_busy ? QStringLiteral("…") : Texts::approve(l));
        m_secondary->setText(Texts::refuse(l));
    } else {
        m_primary->setText(Texts::save(l));
        m_secondary->setText(Texts::closeBook(l));
    }
    m_primary->setEnabled(!m_busy);
    m_secondary->setEnabled(!m_busy);
    m_banner->setVisible(m_closeRequested);
}

void ShopClientDetailScreen::setRange(const std::optional<DateRange> &range)
{
    m_range = range;
    refreshHistory();
}

QList<ActivityLogEntry> ShopClientDetailScreen::_filteredLog() const
{
    QList<ActivityLogEntry> kept;
    for (const ActivityLogEntry &entry : m_entries) {
        if (dateInRange(entry.at, m_range))
            kept.append(entry);
    }
    return kept;
}

void ShopClientDetailScreen::refreshHistory()
{
    if (m_loading) {
        m_history->setCurrentIndex(0);
        return;
    }
    const QList<ActivityLogEntry> shown = _filteredLog();
    if (shown.isEmpty()) {
        m_history->setCurrentIndex(2);
        return;
    }
    m_summary->setEntries(shown);
    m_list->setEntries(shown);
    m_history->setCurrentIndex(1);
}

QCoro::Task<> ShopClientDetailScreen::_loadLog()
{
    const kit::Guard self(this);
    QPointer<ShopController> controller = m_controller;
    const QString id = m_client.customerId();
    m_loading = true;
    refreshHistory();
    try {
        const QList<DebtModel> debts = co_await controller->getClientDebts(id);
        if (!self || !controller)
            co_return;
        m_balance = LedgerBalance::of(debts).balance();
        refreshBalance();
        const QList<BookEventModel> logs = co_await controller->getCustomerLogs(id);
        if (!self || !controller)
            co_return;
        const QList<PaymentProofModel> proofs = co_await controller->getCustomerPayments(id);
        if (!self || !controller)
            co_return;
        const QList<OrderModel> orders = co_await controller->getCustomerOrders(id);
        if (!self || !controller)
            co_return;
        m_entries = CustomerLog::clientEntries(debts, proofs, logs, orders, AppLocalizations::current());
        m_closeRequested = controller->hasPendingCloseRequest(id);
    } catch (...) {
        // The previous entries stay; the indicator must not spin forever.
        if (!self)
            co_return;
        AppSnackbar::error(friendlyError(std::current_exception()));
    }
    m_loading = false;
    refreshPanel();
    refreshHistory();
}
