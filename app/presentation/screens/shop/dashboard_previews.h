#pragma once

#include "data/models/top_customer_stat.h"
#include "data/models/top_product_stat.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QStackedWidget;
class QHBoxLayout;
class ShopController;

// A tappable header (title, help mark, chevron in the reading direction) over a strip of the
// month's five best: a spinner until the load ends, then the empty text or the items side by side.
// Loads once, when built; a failed load shows the empty text.
class DashboardPreview : public QWidget
{
    Q_OBJECT
public:
    struct Item
    {
        QString photoUrl;
        QString name;
        QString value;
    };

    bool isLoaded() const;
    // The names shown, in order.
    QStringList names() const;
    QStringList values() const;
    bool isShowingEmpty() const;
    QWidget *header() const { return m_header; }

protected:
    DashboardPreview(const QString &title, const QString &helpTopic, const QString &route,
                     const QString &emptyText, QWidget *parent);
    // The items, or none on failure.
    void showItems(const std::optional<QList<Item>> &items);
    // The picture of one item, 52 across.
    virtual QWidget *picture(int index) const = 0;

private:
    QWidget *m_header;
    QStackedWidget *m_body;
    QHBoxLayout *m_row;
    QList<Item> m_items;
};

class TopCustomersPreview : public DashboardPreview
{
    Q_OBJECT
public:
    explicit TopCustomersPreview(ShopController &controller, QWidget *parent = nullptr);

protected:
    QWidget *picture(int index) const override;

private:
    QCoro::Task<> load(ShopController &controller);
    QList<TopCustomerStat> m_rows;
};

class TopProductsPreview : public DashboardPreview
{
    Q_OBJECT
public:
    explicit TopProductsPreview(ShopController &controller, QWidget *parent = nullptr);

protected:
    QWidget *picture(int index) const override;

private:
    QCoro::Task<> load(ShopController &controller);
    QList<TopProductStat> m_rows;
};
