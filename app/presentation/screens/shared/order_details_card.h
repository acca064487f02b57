#pragma once

#include <QFrame>

class QVBoxLayout;

// One section of the order details: a white box with corner radius 14 and inner padding 14,
// tappable when it leads somewhere.
class OrderDetailsCard : public QFrame
{
    Q_OBJECT
public:
    explicit OrderDetailsCard(QWidget *parent = nullptr);

    QVBoxLayout *column() const { return m_column; }
    void setTappable(bool tappable);
    bool isTappable() const { return m_tappable; }

signals:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QVBoxLayout *m_column;
    bool m_tappable = false;
};
