#pragma once

#include "presentation/screens/shop/pos_sheet.h"

#include <QList>
#include <QPointer>

class PosRowsModel;
class QLabel;
class QListView;
class ShopController;

// The point of sale's sheet of the shop's offline customers or app clients, searched with the
// people search and sorted by name, following the controller's lists while open. A tap on a row
// closes it and signals that person's id.
class PosPeopleSheet : public PosSheet
{
    Q_OBJECT
public:
    enum class People { Offline, Clients };

    PosPeopleSheet(ShopController &controller, People people, QWidget *parent = nullptr);

    QListView *list() const { return m_list; }

signals:
    void chosen(const QString &id);

private:
    struct Row
    {
        QString id, name, phone;
    };
    QList<Row> matches(const QString &query) const;
    void fill();

    QPointer<ShopController> m_controller;
    People m_people;
    QList<Row> m_rows;
    PosRowsModel *m_model = nullptr;
    QListView *m_list = nullptr;
    QLabel *m_empty = nullptr;
};
