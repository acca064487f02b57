#pragma once

#include <QFrame>
#include <QList>
#include <QString>

class NavIcon;

// The shop's bottom bar: six entries to its main screens, with a count of new pending orders, a
// count of new repayment proofs and a dot for new clients. Opening the orders or debts screen
// marks its badge seen; the bar is built when its screen first shows and when the language
// changes, not on the screen's redraws.
class ShopBottomNav : public QFrame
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

    explicit ShopBottomNav(QWidget *parent = nullptr);

    // The entry whose route is the current route when the bar was built; -1 for none.
    int currentIndex() const { return m_current; }
    NavIcon *cell(int index) const { return m_cells.value(index); }
    // The count badge's text of an entry, empty without one.
    QString badgeText(int index) const;
    bool hasDot(int index) const;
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

    QList<NavIcon *> m_cells;
    int m_current = -1;
    bool m_built = false;
};

// One entry of the bar: its icon with a badge over the icon's top corner, then its label.
class NavIcon : public QWidget
{
    Q_OBJECT
public:
    NavIcon(char16_t icon, QWidget *parent = nullptr);
    void setLabel(const QString &label);
    void setCurrent(bool current);
    void setCount(int count);
    void setDot(bool dot);
    QString label() const { return m_label; }
    bool isCurrent() const { return m_current; }
    QString badgeText() const;
    bool hasDot() const { return m_dot; }

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void _countBadge(QPainter &painter, const QRectF &icon) const;
    void _dot(QPainter &painter, const QRectF &icon) const;

    char16_t m_icon;
    QString m_label;
    bool m_current = false;
    int m_count = 0;
    bool m_dot = false;
};
