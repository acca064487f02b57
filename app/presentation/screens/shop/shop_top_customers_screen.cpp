/*
 * Supplies the ranking page with customers: the base class gets the titles and filters, fetch()
 * reads the rows for the chosen period and filters, and buildRow() turns one stored row into a
 * card.
 */
#include "presentation/screens/shop/shop_top_customers_screen.h"

#include "core/utils/fmt.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_shop.h"
#include "presentation/controllers/session/session.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/screens/shop/ranking_filters.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/user_avatar.h"

// The filters must be in FilterRow order, payment then kind. The shop controller is dereferenced,
// so it must exist.
ShopTopCustomersScreen::ShopTopCustomersScreen(Session &session, QWidget *parent)
    : RankingScreen(*session.shop(), QStringLiteral("ShopTopCustomersScreen"),
                    Texts::topCustomers(AppLocalizations::current()),
                    Texts::noPurchasesInPeriod(AppLocalizations::current()),
                    {paymentFilter(), customerKindFilter()}, parent)
{
    // Called here rather than in the base constructor, where virtual calls would not reach this
    // class's overrides.
    start();
}

QCoro::Task<std::function<void()>> ShopTopCustomersScreen::fetch()
{
    QList<TopCustomerStat> rows =
        co_await m_controller->topCustomers(from(), to(), filterValue(Payment), filterValue(Kind));
    // m_rows changes only when this function is called, which must be while the screen still
    // exists.
    co_return [this, rows] { m_rows = rows; };
}

QWidget *ShopTopCustomersScreen::buildRow(int row)
{
    const AppLocalizations &l = AppLocalizations::current();
    const TopCustomerStat &stat = m_rows.at(row);
    auto *avatar = new UserAvatar(stat.photoUrl().value_or(QString()), 44,
                                  stat.isOffline() ? MaterialIcon::storefront : MaterialIcon::personOutline);
    avatar->setObjectName(QStringLiteral("rankingAvatar"));
    const QString name = stat.customerName().isEmpty() ? Texts::unnamedCustomer(l) : stat.customerName();
    const QString detail = Fmt::compact(stat.ordersCount()) +
                           (stat.isOffline() ? Texts::ordersLocalSuffix(l) : Texts::ordersAppSuffix(l));
    // Rows count from 0 and ranks from 1.
    return rowCard(row + 1, avatar, name, detail, Fmt::money(stat.totalPurchases()));
}
