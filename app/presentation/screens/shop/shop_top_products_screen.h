/*
 * Declares a ranking page that keeps its fetched products in one list, which rowCount() and
 * buildRow() both read.
 */
#pragma once

#include "data/models/top_product_stat.h"
#include "presentation/screens/shop/ranking_screen.h"

#include <QList>

class Session;

// The shop's products ranked by sales in the period, by payment.
class ShopTopProductsScreen : public RankingScreen
{
    Q_OBJECT
public:
    // The filter's position in the list the constructor gives to RankingScreen.
    enum FilterRow { Payment = 0 };

    explicit ShopTopProductsScreen(Session &session, QWidget *parent = nullptr);

    const QList<TopProductStat> &rows() const { return m_rows; }

protected:
    QCoro::Task<std::function<void()>> fetch() override;
    int rowCount() const override { return int(m_rows.size()); }
    QWidget *buildRow(int row) override;

private:
    QList<TopProductStat> m_rows;
};
