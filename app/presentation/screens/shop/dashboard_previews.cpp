/*
 * Builds the dashboard's two preview strips, the month's best customers and best products, each a
 * tappable header over a stack of spinner, empty text and items. The base class lays out the frame
 * and fills it; each subclass fetches its rows in a coroutine spawned from its own constructor,
 * turns them into items and hands them to showItems. showItems calls back into the subclass
 * through the virtual picture, which reads m_rows, so the rows have to be stored before showItems
 * runs.
 */
#include "presentation/screens/shop/dashboard_previews.h"

#include "core/navigation/route_names.h"
#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/fmt.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_shop.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/widgets/common/help_mark.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/product_thumb.h"
#include "presentation/widgets/common/progress_spinner.h"
#include "presentation/widgets/common/tap_surface.h"
#include "presentation/widgets/common/user_avatar.h"

#include "kit/clock.h"
#include "kit/guard.h"
#include "kit/navigate.h"
#include "kit/router.h"
#include "kit/spawn.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr char16_t kChevron = 0xE5CC;
constexpr int kPicture = 52;

class HeaderRow : public TapSurface
{
public:
    HeaderRow(QString route, QWidget *parent)
        : TapSurface(
              [route = std::move(route)] {
                  kit::navigate(kit::Router::instance().toNamed(route), "preview header");
              },
              parent)
    {}
};

// The month up to now, as the previews always show it.
std::pair<QDateTime, QDateTime> thisMonth()
{
    // Converted to local time before the date is read, so the month starts at local midnight. On
    // the 17th at 14:30 the pair is the 1st at 00:00 and the 17th at 14:30; in the first minute of
    // a month it spans less than a minute.
    const QDateTime now = kit::Clock::current().now().toLocalTime();
    return {QDateTime(QDate(now.date().year(), now.date().month(), 1), QTime(0, 0)), now};
}

} // namespace

DashboardPreview::DashboardPreview(const QString &title, const QString &helpTopic, const QString &route,
                                   const QString &emptyText, QWidget *parent)
    : QWidget(parent)
{
    const bool arabic = !AppLocalizations::current().isFrench();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_header = new HeaderRow(route, this);
    m_header->setObjectName(QStringLiteral("previewHeader"));
    auto *headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(6);
    auto *titleLabel = new QLabel(title, m_header);
    titleLabel->setTextFormat(Qt::PlainText);
    AppStyle::setText(titleLabel, TextSize::subtitle, TextWeight::bold, TextTone::ink);
    headerRow->addWidget(titleLabel);
    headerRow->addWidget(new HelpMark(helpTopic, 20, m_header));
    headerRow->addStretch(1);
    auto *chevron = new QLabel(m_header);
    chevron->setTextFormat(Qt::PlainText);
    chevron->setPixmap(MaterialIcon::pixmap(kChevron, 22, AppTheme::inkMuted(), 2.0, arabic));
    headerRow->addWidget(chevron);
    column->addWidget(m_header);

    // The order in which the pages are added is a rule: 0 is the spinner, 1 the empty text, 2 the
    // strip. showItems, isLoaded and isShowingEmpty use these numbers, and a QStackedWidget starts
    // on the first page added, so the spinner is up from the start.
    m_body = new QStackedWidget(this);
    column->addWidget(m_body);
    auto *spinnerBox = new QWidget(m_body);
    auto *spinnerLayout = new QVBoxLayout(spinnerBox);
    spinnerLayout->addWidget(new ProgressSpinner(22, 2.5, AppTheme::accentStrong(), spinnerBox), 0,
                             Qt::AlignCenter);
    m_body->addWidget(spinnerBox);
    auto *empty = new QLabel(emptyText, m_body);
    empty->setTextFormat(Qt::PlainText);
    empty->setObjectName(QStringLiteral("previewEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    AppStyle::setText(empty, TextSize::note, TextTone::inkFaint);
    m_body->addWidget(empty);
    auto *scroll = new QScrollArea(m_body);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Five cells of 76 with four gaps of 14 need 436 pixels, which can be more than the preview's
    // width; the strip then scrolls with no bars drawn.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    // Empty as it goes in; the items are made in it.
    auto *strip = new QWidget;
    m_row = new QHBoxLayout(strip);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(14);
    scroll->setWidget(strip);
    m_body->addWidget(scroll);
    m_body->setFixedHeight(96);
}

// Ends the loading state. Cells are appended to m_row and none are removed, so it must run once
// per widget; a second call would add its cells after the old ones.
void DashboardPreview::showItems(const std::optional<QList<Item>> &items)
{
    // No value (a failed load) and an empty list become the same empty m_items, so names() and
    // values() then return empty lists too.
    m_items = items.value_or(QList<Item>());
    if (m_items.isEmpty()) {
        m_body->setCurrentIndex(1);
        m_body->setFixedHeight(60);
        return;
    }
    for (int i = 0; i < m_items.size(); ++i) {
        auto *cell = new QWidget;
        cell->setObjectName(QStringLiteral("previewItem"));
        cell->setFixedWidth(76);
        auto *cellColumn = new QVBoxLayout(cell);
        cellColumn->setContentsMargins(0, 0, 0, 0);
        cellColumn->setSpacing(4);
        cellColumn->addWidget(picture(i), 0, Qt::AlignHCenter);
        auto *name = new QLabel;
        name->setTextFormat(Qt::PlainText);
        name->setAlignment(Qt::AlignCenter);
        AppStyle::setText(name, TextSize::small, TextWeight::medium, TextTone::ink);
        name->setText(name->fontMetrics().elidedText(m_items.at(i).name, Qt::ElideRight, 76));
        cellColumn->addWidget(name);
        auto *value = new QLabel;
        value->setTextFormat(Qt::PlainText);
        value->setAlignment(Qt::AlignCenter);
        AppStyle::setText(value, TextSize::caption, TextTone::inkMuted);
        value->setText(value->fontMetrics().elidedText(m_items.at(i).value, Qt::ElideRight, 76));
        cellColumn->addWidget(value);
        m_row->addWidget(cell);
    }
    // Takes up the width left over, so that one or two cells stay together at the start and don't
    // spread out.
    m_row->addStretch(1);
    m_body->setCurrentIndex(2);
    m_body->setFixedHeight(104);
}

bool DashboardPreview::isLoaded() const
{
    // Also true after a failed load, which leaves the spinner for page 1.
    return m_body->currentIndex() != 0;
}

QStringList DashboardPreview::names() const
{
    QStringList list;
    for (const Item &item : m_items)
        list.append(item.name);
    return list;
}

QStringList DashboardPreview::values() const
{
    QStringList list;
    for (const Item &item : m_items)
        list.append(item.value);
    return list;
}

bool DashboardPreview::isShowingEmpty() const
{
    return m_body->currentIndex() == 1;
}

TopCustomersPreview::TopCustomersPreview(ShopController &controller, QWidget *parent)
    : DashboardPreview(Texts::topCustomers(AppLocalizations::current()), QStringLiteral("shop_top_customers"),
                       Routes::shopTopCustomers, Texts::noPurchasesThisMonth(AppLocalizations::current()),
                       parent)
{
    setObjectName(QStringLiteral("topCustomersPreview"));
    // Spawned in this constructor and not in the base one: load ends in calls to the virtual
    // picture, which is this class's version only once the base part is built.
    kit::spawn(load(controller), "best customers preview");
}

QCoro::Task<> TopCustomersPreview::load(ShopController &controller)
{
    // The widget may be destroyed while the query runs; the guard tells that after the await.
    // Until it is checked only locals are touched, in the catch branch too.
    const kit::Guard self(this);
    const auto [from, to] = thisMonth();
    std::optional<QList<Item>> items;
    QList<TopCustomerStat> rows;
    try {
        rows = co_await controller.topCustomers(from, to, QStringLiteral("all"), QStringLiteral("all"), 5);
        const AppLocalizations &l = AppLocalizations::current();
        items.emplace();
        // One item for each row, in the same order, so an index into the items also fits m_rows.
        for (const TopCustomerStat &row : rows) {
            const QString name =
                row.customerName().isEmpty() ? Texts::unnamedCustomer(l) : row.customerName();
            items->append({row.photoUrl().value_or(QString()), name, Fmt::money(row.totalPurchases())});
        }
    } catch (...) {
        // Drops whatever was filled in before the exception, so a failure halfway can't show part
        // of the list.
        rows.clear();
        items.reset();
    }
    if (!self)
        co_return;
    m_rows = rows;
    showItems(items);
}

// Works from m_rows, since an Item does not say whether the customer is offline, which decides the
// icon given to the avatar.
QWidget *TopCustomersPreview::picture(int index) const
{
    const TopCustomerStat &row = m_rows.at(index);
    return new UserAvatar(row.photoUrl().value_or(QString()), kPicture,
                          row.isOffline() ? MaterialIcon::storefront : MaterialIcon::personOutline);
}

TopProductsPreview::TopProductsPreview(ShopController &controller, QWidget *parent)
    : DashboardPreview(Texts::bestSellers(AppLocalizations::current()), QStringLiteral("shop_top_products"),
                       Routes::shopTopProducts, Texts::noSalesThisMonth(AppLocalizations::current()), parent)
{
    setObjectName(QStringLiteral("topProductsPreview"));
    kit::spawn(load(controller), "best sellers preview");
}

// Follows the same steps as the customers' load: guard, fetch, build the items in locals, check
// the guard, store, show. The names are picked for the language in use when the answer arrives.
QCoro::Task<> TopProductsPreview::load(ShopController &controller)
{
    const kit::Guard self(this);
    const auto [from, to] = thisMonth();
    std::optional<QList<Item>> items;
    QList<TopProductStat> rows;
    try {
        rows = co_await controller.topProducts(from, to, QStringLiteral("all"), 5);
        const QString language = AppLocalizations::current().localeName();
        items.emplace();
        for (const TopProductStat &row : rows)
            items->append(
                {row.photoUrl().value_or(QString()), row.nameFor(language), Fmt::money(row.totalAmount())});
    } catch (...) {
        rows.clear();
        items.reset();
    }
    if (!self)
        co_return;
    m_rows = rows;
    showItems(items);
}

QWidget *TopProductsPreview::picture(int index) const
{
    return new ProductThumb(m_rows.at(index).photoUrl(), kPicture);
}
