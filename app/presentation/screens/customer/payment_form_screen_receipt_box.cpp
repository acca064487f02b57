/*
 * Draws one box of fixed height whose content follows from two strings, the picked file and the
 * stored address. The constructor and setFile both end in refresh, which asks showing for the
 * current state and shows the matching child, or neither when paintEvent is to draw the picked
 * image itself. A file wins over an address, and an address over the placeholder. Taps are taken
 * by the box as a whole and handed to the callback given at construction.
 */
#include "presentation/screens/customer/payment_form_screen_receipt_box.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/network_image.h"

#include "korvani/picture.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
constexpr char16_t kAddPhoto = 0xE439;
constexpr int kRadius = 12;
} // namespace

PaymentReceiptBox::PaymentReceiptBox(const QString &url, const QString &caption, std::function<void()> onTap,
                                     QWidget *parent)
    : TapSurface(parent), m_url(url), m_onTap(std::move(onTap))
{
    connect(this, &TapSurface::tapped, this, [this] {
        if (m_onTap)
            m_onTap();
    });
    setObjectName(QStringLiteral("paymentReceipt"));
    setFixedHeight(boxHeight);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("QFrame#paymentReceipt { background: %1; border: 1px solid %2; border-radius: %3px; }")
            .arg(AppTheme::fieldFill().name(), AppTheme::outline().name())
            .arg(kRadius));
    m_network = new NetworkImage(this);
    m_network->setCornerRadius(kRadius);
    m_network->setFit(NetworkImage::Fit::Contain);
    // Presses go to the box underneath instead of the child covering it, so the whole area stays
    // one tap target.
    m_network->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_placeholder = new QWidget(this);
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *column = new QVBoxLayout(m_placeholder);
    column->addStretch(1);
    auto *icon = new QLabel;
    icon->setTextFormat(Qt::PlainText);
    icon->setPixmap(MaterialIcon::pixmap(kAddPhoto, 40, AppTheme::inkFaint()));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto *text = new QLabel(caption);
    text->setTextFormat(Qt::PlainText);
    text->setObjectName(QStringLiteral("paymentReceiptCaption"));
    text->setStyleSheet(AppStyle::text(TextSize::note, AppTheme::inkMuted()) +
                        QStringLiteral(" background: transparent; border: none;"));
    column->addWidget(text, 0, Qt::AlignHCenter);
    column->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_network);
    layout->addWidget(m_placeholder);
    refresh();
}

void PaymentReceiptBox::setFile(const QString &file)
{
    m_file = file;
    // Decoded once and kept, so a repaint does not read the file again.
    m_image = picture::read(file);
    refresh();
}

QString PaymentReceiptBox::showing() const
{
    if (!m_file.isEmpty())
        return QStringLiteral("file");
    return m_url.isEmpty() ? QStringLiteral("placeholder") : QStringLiteral("url");
}

void PaymentReceiptBox::refresh()
{
    const QString what = showing();
    m_network->setVisible(what == QLatin1String("url"));
    // An address already set is not set again, so refresh can run any number of times.
    if (what == QLatin1String("url") && m_network->url() != m_url)
        m_network->setUrl(m_url);
    m_placeholder->setVisible(what == QLatin1String("placeholder"));
    update();
}

void PaymentReceiptBox::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (m_file.isEmpty() || m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.setClipPath(clip);
    // The whole picture fits inside the box, centred: 1000 by 2000 in a box 360 wide and 180 high
    // becomes 90 by 180, starting at x = (360 - 90) / 2 = 135 and y = 0.
    const QSize fitted = m_image.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    painter.drawImage(target, m_image);
}
