/*
 * Supplies the ranking page with products: fetch() reads the rows for the period and payment
 * filter, and buildRow() draws one with its picture, quantity, order count and amount.
 */
#include "presentation/screens/shop/shop_top_products_screen.h"

#include "core/utils/fmt.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_shop.h"
#include "presentation/controllers/session/session.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/screens/shop/ranking_filters.h"
#include "presentation/widgets/common/product_thumb.h"

ShopTopProductsScreen::ShopTopProductsScreen(Session &session, QWidget *parent)
    : RankingScreen(*session.shop(), QStringLiteral("ShopTopProductsScreen"),
                    Texts::bestSellers(AppLocalizations::current()),
                    Texts::noSalesInPeriod(AppLocalizations::current()), {paymentFilter()}, parent)
{
    // Started once the base is fully built, so virtual calls reach the overrides below.
    start();
}

QCoro::Task<std::function<void()>> ShopTopProductsScreen::fetch()
{
    QList<TopProductStat> rows = co_await m_controller->topProducts(from(), to(), filterValue(Payment));
    // Hands back the storing step with its own copy of the rows, so the list on show stays
    // untouched until that step runs.
    co_return [this, rows] { m_rows = rows; };
}

// row must be below rowCount(); the rank on the card is one higher.
QWidget *ShopTopProductsScreen::buildRow(int row)
{
    const AppLocalizations &l = AppLocalizations::current();
    const TopProductStat &stat = m_rows.at(row);
    auto *thumb = new ProductThumb(stat.photoUrl(), 44);
    const QString detail = Texts::quantityPrefix(l) + Fmt::qty(stat.totalQty()) + QStringLiteral(" · ") +
                           Fmt::compact(stat.ordersCount()) + Texts::ordersSuffix(l);
    return rowCard(row + 1, thumb, stat.nameFor(l.localeName()), detail, Fmt::money(stat.totalAmount()));
}
