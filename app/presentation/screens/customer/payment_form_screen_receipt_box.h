#pragma once

#include "presentation/widgets/common/tap_surface.h"

#include <QImage>
#include <QString>

#include <functional>

class NetworkImage;
class QLabel;

// The payment form's receipt box, 180 high: the picked image, else the stored receipt at its
// address, else an add-photo icon over its caption. A tap anywhere asks for an image.
class PaymentReceiptBox : public TapSurface
{
    Q_OBJECT
public:
    PaymentReceiptBox(const QString &url, const QString &caption, std::function<void()> onTap,
                      QWidget *parent = nullptr);

    void setFile(const QString &file);
    QString file() const { return m_file; }
    // What it shows: "file", "url" or "placeholder".
    QString showing() const;

    static constexpr int boxHeight = 180;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    QString m_file;
    QImage m_image;
    QString m_url;
    std::function<void()> m_onTap;
    NetworkImage *m_network;
    QWidget *m_placeholder;
};
