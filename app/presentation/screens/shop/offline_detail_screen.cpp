#include "presentation/screens/shop/offline_detail_screen.h"

#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "core/utils/debt_entry_label.h"
#include "core/utils/friendly_error.h"
#include "l10n/app_localizations.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/screens/shared/order_details_sections.h"
#include "presentation/screens/shop/customer_log.h"
#include "presentation/screens/shop/small_button.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/widgets/common/date_range_filter.h"
#include "presentation/widgets/common/help_mark.h"
#include "presentation/widgets/common/kv_text_field.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/progress_spinner.h"
#include "presentation/widgets/common/text_input_formatter.h"

#include "kit/lazy_list.h"
#include "kit/router.h"
#include "kit/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr char16_t kAdd = 0xE145;
constexpr char16_t kRemove = 0xE15B;
constexpr char16_t kPersonRemove = 0xEF66;
constexpr char16_t kQrScanner = 0xF206;

QLabel *text(const QString &value, int size, int weight, const QColor &color, const QString &name = {})
{
    auto *label = new QLabel(value);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(
        QStringLiteral("color: %1; font-size: %2px; font-weight: %3; background: transparent;")
            .arg(color.name())
            .arg(size)
            .arg(weight));
    return label;
}

QPushButton *outlined(const QString &label, const QString &name, const QColor &color)
{
    auto *button = new QPushButton(label);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(42);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: 1.5px solid %2;"
                       " border-radius: 12px; font-size: 14px; font-weight: 600; padding: 0 8px; }"
                       "QPushButton:disabled { color: %3; border-color: %3; }")
            .arg(AppTheme::white().name(), color.name(), AppTheme::outline().name()));
    return button;
}

QString dayText(const QDate &date)
{
    return QStringLiteral("%1/%2/%3").arg(date.day()).arg(date.month()).arg(date.year());
}

} // namespace

ShopOfflineDetailScreen::ShopOfflineDetailScreen(const QVariant &argument, QWidget *parent)
    : QWidget(parent), m_controller(ShopController::to())
{
    setObjectName(QStringLiteral("ShopOfflineDetailScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("#ShopOfflineDetailScreen { background: %1; }").arg(AppTheme::surface().name()));
    const auto customer = argument.value<OfflineCustomerModel>();
    m_id = customer.id();
    m_creditEnabled = customer.creditEnabled();
    if (customer.creditExpiry())
        m_expiry = customer.creditExpiry()->date();
    const AppLocalizations &l = AppLocalizations::current();

    m_header = new BackHeader(QString(), {new HelpMark(QStringLiteral("shop_offline_detail"), 20)});
    // The book controls keep their height; the history takes what is left.
    auto *top = new QWidget;
    top->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *topColumn = new QVBoxLayout(top);
    topColumn->setContentsMargins(16, 8, 16, 0);
    topColumn->setSpacing(8);
    topColumn->addWidget(buildCustomerCard());

    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    m_addDebt = new SmallButton(l.pick(QStringLiteral("إضافة دين"), QStringLiteral("Ajouter une dette")),
                                kAdd, false);
    m_deduct = new SmallButton(l.pick(QStringLiteral("خصم الدين"), QStringLiteral("Déduire la dette")),
                               kRemove, false);
    m_remove = new SmallButton(l.pick(QStringLiteral("إزالة العميل"), QStringLiteral("Supprimer le client")),
                               kPersonRemove, true);
    m_addDebt->setObjectName(QStringLiteral("offlineAddDebt"));
    m_deduct->setObjectName(QStringLiteral("offlineDeduct"));
    m_remove->setObjectName(QStringLiteral("offlineRemove"));
    connect(m_addDebt, &QToolButton::clicked, this,
            [this] { kit::spawn(_openEntry(false), "offline debt"); });
    connect(m_deduct, &QToolButton::clicked, this,
            [this] { kit::spawn(_openEntry(true), "offline repayment"); });
    connect(m_remove, &QToolButton::clicked, this,
            [this] { kit::spawn(_remove(), "remove offline customer"); });
    for (SmallButton *button : {m_addDebt, m_deduct, m_remove})
        actions->addWidget(button, 1);
    topColumn->addLayout(actions);

    auto *convertRow = new QHBoxLayout;
    m_convert = outlined(
        l.pick(QStringLiteral("تحويل إلى زبون تطبيق"), QStringLiteral("Convertir en client application")),
        QStringLiteral("offlineConvert"), AppTheme::accentStrong());
    m_convert->setIcon(MaterialIcon::icon(kQrScanner, 20, AppTheme::accentStrong(), AppTheme::inkFaint()));
    connect(m_convert, &QPushButton::clicked, this,
            [this] { kit::spawn(_convertToApp(), "convert offline customer"); });
    convertRow->addWidget(m_convert, 1);
    convertRow->addWidget(new HelpMark(QStringLiteral("shop_convert_offline"), 20));
    topColumn->addLayout(convertRow);
    topColumn->addWidget(buildCreditControl());
    if (customer.creditLimit() > 0)
        m_limit->setText(QString::number(std::llround(customer.creditLimit())));
    topColumn->addWidget(text(l.pick(QStringLiteral("سجل العميل"), QStringLiteral("Journal du client")), 16,
                              700, AppTheme::ink()));
    topColumn->addWidget(
        new DateRangeFilter([this](const std::optional<DateRange> &range) { setRange(range); }));

    m_history = new QStackedWidget;
    auto *spinnerPage = new QWidget;
    auto *spinnerColumn = new QVBoxLayout(spinnerPage);
    spinnerColumn->addWidget(new ProgressSpinner(32, 3, AppTheme::accentStrong()), 0, Qt::AlignCenter);
    m_list = new kit::LazyList;
    m_list->setObjectName(QStringLiteral("offlineLedger"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setPadding(QMargins(16, 4, 16, 16));
    m_list->setSpacing(8);
    m_list->setEstimatedRowHeight(70);
    m_list->setRowBuilder([this](int row) { return buildLine(row); });
    auto *empty = text(l.pick(QStringLiteral("لا توجد ديون"), QStringLiteral("Aucune dette")), 15, 400,
                       AppTheme::inkFaint(), QStringLiteral("offlineLedgerEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    m_list->setEmptyView(empty);
    m_history->addWidget(spinnerPage);
    m_history->addWidget(m_list);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(m_header);
    column->addWidget(top);
    column->addWidget(m_history, 1);

    refreshCustomer();
    refreshBook();
    refreshLedger();
    kit::spawn(
        [](QPointer<ShopOfflineDetailScreen> self) -> QCoro::Task<> {
            if (self)
                co_await self->_loadLedger();
        }(this),
        "offline history");
}

ShopOfflineDetailScreen::~ShopOfflineDetailScreen() = default;

QWidget *ShopOfflineDetailScreen::buildCustomerCard()
{
    const AppLocalizations &l = AppLocalizations::current();
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("offlineCard"));
    card->setStyleSheet(QStringLiteral("#offlineCard { background: %1; border-radius: %2px; }")
                            .arg(AppTheme::white().name())
                            .arg(AppTheme::cardRadius));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    auto *avatar = new QLabel;
    avatar->setFixedSize(52, 52);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setPixmap(
        MaterialIcon::icon(MaterialIcon::personOutline, 28, AppTheme::inkMuted(), AppTheme::inkMuted())
            .pixmap(28, 28));
    avatar->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 26px;").arg(AppTheme::fieldFill().name()));
    row->addWidget(avatar, 0, Qt::AlignTop);
    auto *who = new QVBoxLayout;
    who->setSpacing(2);
    m_name = text(QString(), 16, 700, AppTheme::ink(), QStringLiteral("offlineName"));
    m_phone = text(QString(), 13, 400, AppTheme::inkMuted(), QStringLiteral("offlinePhone"));
    m_joined = text(QString(), 12, 400, AppTheme::inkMuted(), QStringLiteral("offlineJoined"));
    m_orders = text(QString(), 12, 400, AppTheme::inkMuted(), QStringLiteral("offlineOrders"));
    for (QLabel *label : {m_name, m_phone, m_joined, m_orders})
        who->addWidget(label);
    row->addLayout(who, 1);
    auto *money = new QVBoxLayout;
    money->setSpacing(2);
    m_balanceLabel = text(QString(), 18, 800, AppTheme::success(), QStringLiteral("offlineBalance"));
    m_balanceLabel->setAlignment(Qt::AlignCenter);
    money->addWidget(m_balanceLabel);
    auto *caption = text(l.pick(QStringLiteral("الرصيد الحالي"), QStringLiteral("Solde actuel")), 11, 400,
                         AppTheme::inkFaint());
    caption->setAlignment(Qt::AlignCenter);
    money->addWidget(caption);
    money->addStretch(1);
    row->addLayout(money);
    return card;
}

QWidget *ShopOfflineDetailScreen::buildCreditControl()
{
    const AppLocalizations &l = AppLocalizations::current();
    auto *panel = new QFrame;
    panel->setObjectName(QStringLiteral("offlineBook"));
    panel->setStyleSheet(QStringLiteral("#offlineBook { background: %1; border-radius: %2px; }")
                             .arg(AppTheme::white().name())
                             .arg(AppTheme::cardRadius));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);
    m_bookTitle = text(QString(), 14, 700, AppTheme::inkFaint(), QStringLiteral("offlineBookTitle"));
    column->addWidget(m_bookTitle);
    auto *fields = new QHBoxLayout;
    fields->setSpacing(8);
    KvTextField::Options limit;
    limit.keyboardType = KvKeyboardType::number;
    limit.textDirection = Qt::LeftToRight;
    limit.inputFormatters.append(TextInputFormatters::allow(QRegularExpression(QStringLiteral("[0-9.]"))));
    m_limit = new KvTextField(l.pick(QStringLiteral("حد الدين المسموح"), QStringLiteral("Limite de crédit")),
                              limit);
    m_limit->setObjectName(QStringLiteral("offlineLimit"));
    fields->addWidget(m_limit, 1);
    auto *expiryColumn = new QVBoxLayout;
    expiryColumn->setSpacing(6);
    expiryColumn->addWidget(
        text(l.pick(QStringLiteral("تاريخ انتهاء الدين"), QStringLiteral("Date d'expiration du crédit")), 15,
             600, AppTheme::ink()));
    m_expiryButton = new QPushButton;
    m_expiryButton->setObjectName(QStringLiteral("offlineExpiry"));
    m_expiryButton->setCursor(Qt::PointingHandCursor);
    m_expiryButton->setMinimumHeight(44);
    m_expiryButton->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border: none; border-radius: %2px;"
                       " color: %3; font-size: 14px; }")
            .arg(AppTheme::fieldFill().name())
            .arg(AppTheme::fieldRadius)
            .arg(AppTheme::ink().name()));
    connect(m_expiryButton, &QPushButton::clicked, this,
            [this] { kit::spawn(_pickExpiry(), "pick expiry"); });
    expiryColumn->addWidget(m_expiryButton);
    fields->addLayout(expiryColumn, 1);
    column->addLayout(fields);

    m_saveRow = new QWidget;
    auto *saveRow = new QHBoxLayout(m_saveRow);
    saveRow->setContentsMargins(0, 0, 0, 0);
    saveRow->setSpacing(8);
    m_save = outlined(l.pick(QStringLiteral("حفظ"), QStringLiteral("Enregistrer")),
                      QStringLiteral("offlineSave"), AppTheme::accentStrong());
    m_close = outlined(l.pick(QStringLiteral("إغلاق الدفتر"), QStringLiteral("Fermer le carnet")),
                       QStringLiteral("offlineCloseBook"), AppTheme::error());
    connect(m_save, &QPushButton::clicked, this,
            [this] { kit::spawn(_saveBook(true), "save offline book"); });
    connect(m_close, &QPushButton::clicked, this, [this] { kit::spawn(_closeBook(), "close offline book"); });
    saveRow->addWidget(m_save, 1);
    saveRow->addWidget(m_close, 1);
    column->addWidget(m_saveRow);
    m_openRow = new QWidget;
    auto *openRow = new QHBoxLayout(m_openRow);
    openRow->setContentsMargins(0, 0, 0, 0);
    m_open = outlined(QString(), QStringLiteral("offlineOpenBook"), AppTheme::accentStrong());
    connect(m_open, &QPushButton::clicked, this,
            [this] { kit::spawn(_saveBook(true), "open offline book"); });
    openRow->addWidget(m_open, 1);
    column->addWidget(m_openRow);
    return panel;
}

std::optional<OfflineCustomerModel> ShopOfflineDetailScreen::_customer() const
{
    if (m_controller) {
        for (const OfflineCustomerModel &customer : m_controller->offlineCustomers()) {
            if (customer.id() == m_id)
                return customer;
        }
    }
    return std::nullopt;
}

double ShopOfflineDetailScreen::_balance() const
{
    const auto customer = _customer();
    return customer ? customer->balance() : 0;
}

void ShopOfflineDetailScreen::refreshCustomer()
{
    const AppLocalizations &l = AppLocalizations::current();
    const auto customer = _customer();
    m_header->setTitle(customer ? customer->name() : QString());
    m_name->setText(customer ? customer->name() : QString());
    const QString phone = customer ? customer->phone().value_or(QString()) : QString();
    m_phone->setText(phone);
    m_phone->setVisible(!phone.isEmpty());
    m_joined->setVisible(customer.has_value());
    m_orders->setVisible(customer.has_value());
    if (customer) {
        m_joined->setText(l.pick(QStringLiteral("تاريخ الانضمام"), QStringLiteral("Date d'adhésion")) +
                          QStringLiteral(": ") + OrderDetailsSections::date(customer->createdAt()));
        m_orders->setText(l.pick(QStringLiteral("الطلبات"), QStringLiteral("Commandes")) +
                          QStringLiteral(": ") + QString::number(m_completedOrders));
    }
    const double balance = _balance();
    m_balanceLabel->setText(QString::number(std::llround(balance)) + QStringLiteral(" UM"));
    m_balanceLabel->setStyleSheet(QStringLiteral("color: %1; font-size: 18px; font-weight: 800;")
                                      .arg((balance > 0 ? AppTheme::error() : AppTheme::success()).name()));
}

void ShopOfflineDetailScreen::refreshBook()
{
    const AppLocalizations &l = AppLocalizations::current();
    m_bookTitle->setText(l.pick(QStringLiteral("دفتر الدين"), QStringLiteral("Carnet de dette")) +
                         QStringLiteral(" — ") +
                         (m_creditEnabled ? l.pick(QStringLiteral("مفعّل"), QStringLiteral("Activé"))
                                          : l.pick(QStringLiteral("غير مفعّل"), QStringLiteral("Désactivé"))));
    m_bookTitle->setStyleSheet(
        QStringLiteral("color: %1; font-size: 14px; font-weight: 700;")
            .arg((m_creditEnabled ? AppTheme::success() : AppTheme::inkFaint()).name()));
    m_expiryButton->setText(m_expiry
                                ? dayText(*m_expiry)
                                : l.pick(QStringLiteral("اختر التاريخ"), QStringLiteral("Choisir une date")));
    m_saveRow->setVisible(m_creditEnabled);
    m_openRow->setVisible(!m_creditEnabled);
    m_save->setEnabled(!m_saving);
    m_close->setEnabled(!m_saving);
    m_open->setEnabled(!m_saving);
    m_open->setText(m_saving ? QStringLiteral("…")
                             : l.pick(QStringLiteral("فتح الدفتر"), QStringLiteral("Ouvrir le carnet")));
}

void ShopOfflineDetailScreen::setExpiry(const std::optional<QDate> &expiry)
{
    m_expiry = expiry;
    refreshBook();
}

void ShopOfflineDetailScreen::setRange(const std::optional<DateRange> &range)
{
    m_range = range;
    refreshLedger();
}

QList<OffLog> ShopOfflineDetailScreen::_filteredLedger() const
{
    QList<OffLog> kept;
    for (const OffLog &line : m_ledger) {
        if (dateInRange(line.createdAt, m_range))
            kept.append(line);
    }
    return kept;
}

void ShopOfflineDetailScreen::refreshLedger()
{
    m_history->setCurrentIndex(m_loading ? 0 : 1);
    m_shown = _filteredLedger();
    m_list->setRowCount(int(m_shown.size()));
    m_list->reload();
}

QWidget *ShopOfflineDetailScreen::buildLine(int row)
{
    if (row < 0 || row >= m_shown.size())
        return new QWidget;
    const OffLog line = m_shown.at(row);
    auto *tile = new OfflineLedgerTile(line);
    if (line.order) {
        const OrderModel order = *line.order;
        connect(tile, &OfflineLedgerTile::tapped, this,
                [this, order] { kit::spawn(openOrder(order), "open order"); });
    }
    return tile;
}

QCoro::Task<> ShopOfflineDetailScreen::openOrder(OrderModel order)
{
    QPointer<ShopOfflineDetailScreen> self(this);
    co_await kit::Router::instance().toNamed(QStringLiteral("/order/details"), QVariant::fromValue(order));
    // The order may have been returned there.
    if (self)
        co_await _loadLedger();
}

QCoro::Task<bool> ShopOfflineDetailScreen::_loadLedger()
{
    QPointer<ShopOfflineDetailScreen> self(this);
    QPointer<ShopController> controller = m_controller;
    m_loading = true;
    refreshLedger();
    try {
        const QList<QVariantMap> debts = co_await controller->getOfflineDebts(m_id);
        if (!self || !controller)
            co_return false;
        const QList<QVariantMap> logs = co_await controller->getOfflineLogs(m_id);
        if (!self || !controller)
            co_return false;
        const QList<OrderModel> orders = co_await controller->getOfflineCustomerOrders(m_id);
        if (!self || !controller)
            co_return false;
        const AppLocalizations &l = AppLocalizations::current();
        QList<OffLog> lines;
        for (const QVariantMap &row : logs) {
            const QString title =
                CustomerLog::bookEventTitle(row.value(QStringLiteral("type")).toString(), l);
            const std::optional<QDateTime> at = CustomerLog::rowTime(row);
            if (!title.isEmpty() && at)
                lines.append({*at, title, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
        }
        for (const QVariantMap &row : debts) {
            const QVariant note = row.value(QStringLiteral("description"));
            const double amount = row.value(QStringLiteral("amount")).toDouble();
            const DebtEntryLabel label = debtEntryLabel(
                note.isNull() ? std::nullopt : std::optional<QString>(note.toString()), amount);
            lines.append({CustomerLog::rowTime(row).value_or(QDateTime()), label.label, label.note, amount,
                          std::nullopt, std::nullopt});
        }
        int completed = 0;
        for (const OrderModel &order : orders) {
            if (order.isCompleted())
                ++completed;
            lines.append({order.createdAt(), CustomerLog::orderTitle(order, l),
                          CustomerLog::orderSubtitle(order, l), std::nullopt,
                          OrderDetailsSections::amount(order.total()), order});
        }
        std::stable_sort(lines.begin(), lines.end(),
                         [](const OffLog &a, const OffLog &b) { return a.createdAt > b.createdAt; });
        m_ledger = lines;
        m_completedOrders = completed;
    } catch (...) {
        // The lines already shown stay; the indicator must not spin forever.
        if (!self)
            co_return false;
        AppSnackbar::error(friendlyError(std::current_exception()));
        m_loading = false;
        refreshCustomer();
        refreshLedger();
        co_return false;
    }
    m_loading = false;
    refreshCustomer();
    refreshLedger();
    co_return true;
}
