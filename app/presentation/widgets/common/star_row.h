#pragma once

#include <QList>
#include <QString>
#include <QWidget>

// An average rating as five stars (full, half or empty) at a size, optionally followed by the
// average with one decimal and the number of ratings ("—" while there is none).
class StarRow : public QWidget
{
    Q_OBJECT
public:
    enum class Star { Full, Half, Empty };

    StarRow(double value, double size, int count, bool showCount, QWidget *parent = nullptr);

    void setValue(double value, int count);
    double value() const { return m_value; }
    int count() const { return m_count; }

    static QList<Star> stars(double value);
    static QString countText(double value, int count);
    QList<Star> stars() const { return stars(m_value); }
    // The text after the stars; empty when it is not shown.
    QString text() const { return m_showCount ? countText(m_value, m_count) : QString(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Amber of the filled and outlined stars.
    static QColor starColor();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont textFont() const;

    double m_value;
    double m_size;
    int m_count;
    bool m_showCount;
};
