#pragma once

#include <QColor>
#include <QFrame>
#include <QVariantMap>

// One pending credit-book request (a row of ShopController::creditRequests): the customer and
// whether it asks to open or to close the book, red for closing and green otherwise.
class PendingRequestTile : public QFrame
{
    Q_OBJECT
public:
    explicit PendingRequestTile(const QVariantMap &request, QWidget *parent = nullptr);

    const QVariantMap &request() const { return m_request; }
    QString customerId() const;
    bool isClose() const { return m_close; }
    QColor color() const;
    QString kindText() const;

signals:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QVariantMap m_request;
    bool m_close;
};
