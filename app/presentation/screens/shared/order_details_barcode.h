#pragma once

#include <QString>
#include <QWidget>

// The order's reference as a Code 128 barcode, 200 x 64, with the reference under the bars; the
// shop scans it when the customer collects the order.
class OrderDetailsBarcode : public QWidget
{
    Q_OBJECT
public:
    explicit OrderDetailsBarcode(QString reference, QWidget *parent = nullptr);

    QString reference() const { return m_reference; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_reference;
};
