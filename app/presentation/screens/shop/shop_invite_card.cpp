/*
 * Shows one code in three forms, as a QR symbol, as text and as bars, and offers copying and
 * printing through callbacks given by the owner. setCode() is the single way in and updates all
 * three forms together. The symbols are encoded again at every paint, so they hold no state but
 * the code itself.
 */
#include "presentation/screens/shop/shop_invite_card.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/barcodes.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_shop.h"
#include "presentation/widgets/common/icon_button.h"
#include "presentation/widgets/common/material_icon.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

constexpr char16_t kPrint = 0xE8AD;

// A symbol of the code drawn in black on white; nothing while the code cannot be encoded.
class SymbolView : public QWidget
{
public:
    SymbolView(bool qr, QSize size) : m_qr(qr)
    {
        setFixedSize(size);
        setLayoutDirection(Qt::LeftToRight);
    }
    void setCode(const QString &code)
    {
        m_code = code;
        update();
    }

protected:
    // An exception must not escape from a Qt event handler, so a code the encoder rejects with
    // std::invalid_argument is caught here and leaves just the white ground. An empty code returns
    // earlier and paints not even that.
    void paintEvent(QPaintEvent *) override
    {
        if (m_code.isEmpty())
            return;
        QPainter painter(this);
        painter.fillRect(rect(), AppTheme::white());
        try {
            if (m_qr) {
                // The margin of 6 on each side leaves 138 of the card's 150 pixels for the symbol.
                Barcodes::paintQr(painter, QRectF(rect()).adjusted(6, 6, -6, -6), m_code, AppTheme::ink());
                return;
            }
            // Bars only: the code is printed large right above.
            const Barcodes::Symbol symbol = Barcodes::code128(m_code);
            // This also protects the divisions below from a zero width or height.
            if (symbol.size.isEmpty())
                return;
            // Each axis is stretched on its own to fill the widget. A symbol 110 units wide in a
            // 220 pixel view gives sx = 2, so a bar at x 10 with width 3 is drawn at 20 with width
            // 6.
            const double sx = width() / symbol.size.width();
            const double sy = height() / symbol.size.height();
            for (const QRectF &bar : symbol.bars)
                painter.fillRect(QRectF(bar.x() * sx, bar.y() * sy, bar.width() * sx, bar.height() * sy),
                                 AppTheme::ink());
        } catch (const std::invalid_argument &) {
        }
    }

private:
    bool m_qr;
    QString m_code;
};

} // namespace

ShopInviteCard::ShopInviteCard(std::function<void()> onCopy, std::function<void()> onPrint, QWidget *parent)
    : QFrame(parent), m_onCopy(std::move(onCopy))
{
    setObjectName(QStringLiteral("inviteCard"));
    AppStyle::setBox(this, BoxFill::surface, 16);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 12);
    column->setSpacing(10);

    m_qr = new SymbolView(true, QSize(qrSize, qrSize));
    m_qr->setObjectName(QStringLiteral("inviteQr"));
    column->addWidget(m_qr, 0, Qt::AlignHCenter);

    m_label = new QLabel;
    m_label->setTextFormat(Qt::PlainText);
    m_label->setObjectName(QStringLiteral("inviteCode"));
    m_label->setAlignment(Qt::AlignCenter);
    // Keeps the code reading left to right when the interface runs right to left.
    m_label->setLayoutDirection(Qt::LeftToRight);
    m_label->setCursor(Qt::PointingHandCursor);
    QFont font = m_label->font();
    font.setPixelSize(AppStyle::px(TextSize::display));
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    m_label->setFont(font);
    AppStyle::setText(m_label, TextSize::display, TextWeight::bold, TextTone::success);
    // QLabel has no clicked signal, so the tap is picked up in eventFilter().
    m_label->installEventFilter(this);
    column->addWidget(m_label, 0, Qt::AlignHCenter);

    m_barcode = new SymbolView(false, QSize(barcodeWidth, barcodeHeight));
    m_barcode->setObjectName(QStringLiteral("inviteBarcode"));
    column->addWidget(m_barcode, 0, Qt::AlignHCenter);

    // Held as an IconButton first because setGlyph() belongs to that class, while m_print is a
    // plain QToolButton.
    auto *print = new IconButton(kPrint, 26, AppTheme::success(), QStringLiteral("invitePrint"));
    print->setGlyph(kPrint, AppTheme::success(), AppTheme::outline());
    m_print = print;
    m_print->setToolTip(Texts::printLabel(AppLocalizations::current()));
    m_print->setFixedSize(44, 44);
    // The callback lives in the connection, not in a member. It is called without a check, so it
    // must not be empty; an empty std::function throws when called.
    connect(m_print, &QToolButton::clicked, this, [onPrint = std::move(onPrint)] { onPrint(); });
    column->addWidget(m_print, 0, Qt::AlignHCenter);
}

void ShopInviteCard::setCode(const QString &code)
{
    m_code = code;
    m_label->setText(code);
    // The casts hold because the constructor makes both widgets as SymbolView. The header can name
    // them only as QWidget, since that class is local to this file.
    static_cast<SymbolView *>(m_qr)->setCode(code);
    static_cast<SymbolView *>(m_barcode)->setCode(code);
}

// Acts on the release of the left button, and does nothing extra when no copy callback was given.
// The event is passed on to the base in every case, so the label still receives it unless the base
// filters it.
bool ShopInviteCard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_label && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && m_onCopy)
        m_onCopy();
    return QFrame::eventFilter(watched, event);
}
