#pragma once

#include <QColor>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

// QPointer needs the complete type wherever this header is used.
#include "kit/clock.h"

// The small tag a product card shows while its expiry is less than 48 hours away or past. It
// refreshes itself every minute on the kit clock and takes no space when there is nothing to say.
class ExpiryBadge : public QWidget
{
    Q_OBJECT
public:
    struct Look
    {
        bool visible = false;
        QString text;
        QColor background;
    };

    ExpiryBadge(std::optional<QDateTime> expiryDate, int fontSize, QWidget *parent = nullptr);
    ~ExpiryBadge() override;

    // What the badge shows for an expiry date at `now` (local time).
    static Look lookAt(const std::optional<QDateTime> &expiryDate, const QDateTime &now, bool arabic);
    Look look() const { return m_look; }
    kit::ClockTimer *timer() const { return m_timer; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    QFont textFont() const;

    std::optional<QDateTime> m_expiryDate;
    int m_fontSize;
    Look m_look;
    QPointer<kit::ClockTimer> m_timer;
};
