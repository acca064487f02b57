#pragma once

#include "l10n/text.h"

#include <QFrame>
#include <QList>
#include <QString>

class NavIcon;

// A role's bottom bar: one cell per main screen, icon over label, with badges. The current entry is
// read from the router when the bar first shows (its route is on top by then) and again when the
// language changes, not on the screen's redraws; a tap on another entry replaces the route, so back
// does not return to the previous tab. What the badges count is the role's own.
class BottomNavBar : public QFrame
{
    Q_OBJECT
public:
    struct Entry
    {
        QString route;
        char16_t icon;
        Text label;
    };

    // The entry whose route was the current route when the bar was built; -1 for none.
    int currentIndex() const { return m_current; }
    NavIcon *cell(int index) const { return m_cells.value(index); }
    // The count badge's text of an entry, empty without one.
    QString badgeText(int index) const;
    bool hasDot(int index) const;
    QString label(int index) const;

    static constexpr int barHeight = 62;

protected:
    BottomNavBar(const QList<Entry> &entries, const QString &cellPrefix, QWidget *parent);

    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

    // The entry just built as current has been seen.
    virtual void markSeen() = 0;
    virtual void refreshBadges() = 0;

private:
    void build();
    void tap(int index);

    const QList<Entry> &m_entries;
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
