#pragma once

#include "data/models/top_customer_stat.h"
#include "presentation/screens/shop/ranking_screen.h"

#include <QList>

class Session;

// The shop's customers ranked by what they bought in the period, by payment and by kind of
// customer (with an app account or kept by the shop).
class ShopTopCustomersScreen : public RankingScreen
{
    Q_OBJECT
public:
    enum FilterRow { Payment = 0, Kind = 1 };

    explicit ShopTopCustomersScreen(Session &session, QWidget *parent = nullptr);

    const QList<TopCustomerStat> &rows() const { return m_rows; }

protected:
    QCoro::Task<std::function<void()>> fetch() override;
    int rowCount() const override { return int(m_rows.size()); }
    QWidget *buildRow(int row) override;

private:
    QList<TopCustomerStat> m_rows;
};
