#pragma once

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>

class CustomerController;
class NavIcon;

// The customer's bottom bar: home, shops, orders and debts. The orders and debts entries carry a
// count of new pending orders and of new debts, cleared by opening their screen. The current
// entry is read from the router when the bar first shows; a tap on another entry replaces the
// route, so back does not return to the previous tab.
class CustomerBottomNav : public QFrame
{
    Q_OBJECT
public:
    struct Entry
    {
        QString route;
        char16_t icon;
        QString arabic;
        QString french;
    };
    static const QList<Entry> &entries();

    explicit CustomerBottomNav(QWidget *parent = nullptr);

    // The entry whose route was the current route when the bar was built; -1 for none.
    int currentIndex() const { return m_current; }
    NavIcon *cell(int index) const { return m_cells.value(index); }
    // The count badge's text of an entry, empty without one.
    QString badgeText(int index) const;
    QString label(int index) const;

    static constexpr int barHeight = 62;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void build();
    void markSeen();
    void refreshBadges();
    void tap(int index);

    QPointer<CustomerController> m_controller;
    QList<NavIcon *> m_cells;
    int m_current = -1;
    bool m_built = false;
};
