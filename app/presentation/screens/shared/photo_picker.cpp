/*
 * Draws a form's round photo and runs the choice of a new one. A tap starts one coroutine, which
 * shows a two-row source sheet, passes the answer to the session's image picking and gives the
 * resulting file to the form's callback. The picker does not display that file on its own: the
 * form has to call setFile for it. The setters for file and address both end in refresh, which
 * shows or hides the network image child, while paintEvent draws the ring, the picked file or the
 * fallback glyph beneath it.
 */
#include "presentation/screens/shared/photo_picker.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "l10n/interface_language.h"
#include "presentation/controllers/session/session.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/network_image.h"
#include "presentation/widgets/common/tap_surface.h"

#include <kit/guard.h>
#include <kit/overlay.h>
#include <kit/spawn.h>

#include "korvani/picture.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Three tenths of the photo's size in whole pixels, but at least 24: a size of 100 gives 30, while
// 60 would give 18 and gets 24.
int badgeDiameter(int size)
{
    return std::max(24, size * 3 / 10);
}

// One row of the source sheet: an icon and a text; answers `camera` when chosen.
QPushButton *sourceRow(char16_t icon, const QString &text, bool camera, QWidget *parent)
{
    auto *row = new QPushButton(parent);
    row->setObjectName(camera ? QStringLiteral("sourceCamera") : QStringLiteral("sourceGallery"));
    row->setAccessibleName(text);
    row->setCursor(Qt::PointingHandCursor);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(20, 0, 20, 0);
    layout->setSpacing(20);
    auto *glyph = new QLabel(row);
    glyph->setTextFormat(Qt::PlainText);
    glyph->setPixmap(MaterialIcon::pixmap(icon, 24, AppTheme::inkMuted()));
    // Mouse events pass through the icon and the text to the button, so the whole row reacts as
    // one target.
    glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *label = new QLabel(text, row);
    label->setTextFormat(Qt::PlainText);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Latin words in a right-to-left sheet still sit beside their icon.
    label->setAlignment(Qt::AlignVCenter | Qt::AlignAbsolute |
                        (InterfaceLanguage::direction() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
    layout->addWidget(glyph);
    layout->addWidget(label, 1);
    // The value has to stay a bool: chooseSource recognises a choice by the type of the answer.
    QObject::connect(row, &QPushButton::clicked, row, [row, camera] { kit::Overlay::close(row, camera); });
    return row;
}

// The camera badge over the circle's bottom-right corner; a child, so it stays above the photo.
class CameraBadge : public QWidget
{
public:
    CameraBadge(int diameter, QWidget *parent) : QWidget(parent)
    {
        setFixedSize(diameter, diameter);
        // A tap on the badge goes to the picker under it, which does the tap handling.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(AppTheme::white(), 2));
        painter.setBrush(AppTheme::accent());
        // The pen is 2 wide and centred on the path, so one pixel of inset keeps the white edge
        // inside the widget.
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        MaterialIcon::paint(painter, MaterialIcon::cameraAlt, QRectF(rect()), width() / 2, AppTheme::ink());
    }
};

} // namespace

PhotoPicker::PhotoPicker(Session *session, const QString &file, const QString &url, OnPicked onPicked,
                         int size, QWidget *parent)
    : TapSurface(parent), m_session(session), m_url(url), m_onPicked(std::move(onPicked)), m_size(size),
      m_fallbackGlyph(MaterialIcon::personOutline), m_network(new NetworkImage(this))
{
    setFixedSize(size, size);
    // A click takes the focus too, as a field's would.
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &TapSurface::tapped, this, [this] {
        // pick sets the flag before its first wait, so a second tap cannot open another sheet
        // while a choice is still running.
        if (!m_picking)
            kit::spawn(pick(), "photo pick");
    });
    // The photo sits inside the ring: a size of 100 gives a child of 96 at offset 2, and the
    // corner radius of 48 turns that square into a circle.
    const int inner = size - 2 * borderWidth;
    m_network->setGeometry(borderWidth, borderWidth, inner, inner);
    m_network->setCornerRadius(inner / 2.0);
    m_network->setAttribute(Qt::WA_TransparentForMouseEvents);
    // An address that cannot be loaded leaves the plain circle.
    m_network->setErrorView(new QWidget);
    connect(m_network, &NetworkImage::stateChanged, this, [this] { update(); });
    auto *badge = new CameraBadge(badgeDiameter(size), this);
    badge->move(size - badge->width(), size - badge->height()); // bottom right in both directions
    badge->raise();
    // The address is already stored by the initialiser list, so the refresh in this one call
    // settles the first state for both sources.
    setFile(file);
}

void PhotoPicker::setFallbackGlyph(char16_t glyph)
{
    m_fallbackGlyph = glyph;
    update();
}

void PhotoPicker::setFile(const QString &file)
{
    m_file = file;
    // Read once here and kept, so a repaint only has to scale it. An empty name drops the previous
    // image.
    m_fileImage = file.isEmpty() ? QImage() : picture::read(file);
    refresh();
}

void PhotoPicker::setUrl(const QString &url)
{
    m_url = url;
    refresh();
}

// Runs after each change of file or address. Clearing the file while an address is stored brings
// the network photo back.
void PhotoPicker::refresh()
{
    // The file picked in this form wins over the current photo; the photo is not even fetched.
    const bool showUrl = m_file.isEmpty() && !m_url.isEmpty();
    m_network->setUrl(showUrl ? m_url : QString());
    m_network->setVisible(showUrl);
    update();
}

void PhotoPicker::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Inset by half the border, because the pen is centred on the path and its outer half would
    // otherwise be cut off at the widget's edge.
    const QRectF circle =
        QRectF(rect()).adjusted(borderWidth / 2.0, borderWidth / 2.0, -borderWidth / 2.0, -borderWidth / 2.0);
    painter.setPen(QPen(AppTheme::outline(), borderWidth));
    painter.setBrush(AppTheme::surface());
    painter.drawEllipse(circle);

    // Same precedence as in refresh. A file whose image is null leaves the empty circle, without
    // the glyph; with only an address nothing more is painted here, as the child shows it.
    if (!m_file.isEmpty()) {
        if (!m_fileImage.isNull()) {
            const QRectF inner =
                QRectF(rect()).adjusted(borderWidth, borderWidth, -borderWidth, -borderWidth);
            const qreal ratio = devicePixelRatioF();
            // Scaling is done in device pixels to stay sharp: an inner circle of 96 at ratio 2
            // asks for 192. A 400 by 200 image then covers it as 384 by 192, which is 192 by 96 in
            // logical units, and centring lets 48 units overhang on the left and on the right.
            const QSize target = (inner.size() * ratio).toSize();
            QPixmap cover =
                QPixmap::fromImage(picture::scaled(m_fileImage, target, Qt::KeepAspectRatioByExpanding));
            cover.setDevicePixelRatio(ratio);
            const QSizeF logical = QSizeF(cover.size()) / ratio;
            const QPointF origin(inner.center().x() - logical.width() / 2,
                                 inner.center().y() - logical.height() / 2);
            QBrush brush(cover);
            // A texture brush starts at the widget's origin, so it is moved to where the centred
            // image begins. Filling an ellipse with it crops the photo to a circle with a smooth
            // edge.
            brush.setTransform(QTransform::fromTranslate(origin.x(), origin.y()));
            painter.setPen(Qt::NoPen);
            painter.setBrush(brush);
            painter.drawEllipse(inner);
        }
    } else if (m_url.isEmpty()) {
        MaterialIcon::paint(painter, m_fallbackGlyph, QRectF(rect()), m_size / 2, AppTheme::inkFaint());
    }
}

QCoro::Task<std::optional<bool>> PhotoPicker::chooseSource()
{
    auto *sheet = new QFrame;
    sheet->setObjectName(QStringLiteral("photoSourceSheet"));
    sheet->setAttribute(Qt::WA_StyledBackground);
    // Each arg call fills the lowest marker left, so the calls follow the numbering. The radius
    // goes into both places marked %2, and the last call fills %3 and %4 together.
    sheet->setStyleSheet(
        QStringLiteral("QFrame#photoSourceSheet { background: %1; border-top-left-radius: %2px;"
                       " border-top-right-radius: %2px; }\n"
                       "QFrame#photoSourceSheet QPushButton { background: transparent; border-radius: 0;"
                       " min-height: 56px; padding: 0; }\n"
                       "QFrame#photoSourceSheet QPushButton:hover { background: %3; }\n"
                       "QFrame#photoSourceSheet QLabel { %4 background: transparent; }\n")
            .arg(AppTheme::white().name())
            .arg(AppTheme::dialogRadius)
            .arg(AppTheme::surface().name(), AppStyle::text(TextSize::lead, AppTheme::ink())));
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 12, 0, 12);
    layout->setSpacing(0);
    // The same two words in both languages.
    layout->addWidget(sourceRow(MaterialIcon::cameraAlt, QStringLiteral("Camera"), true, sheet));
    layout->addWidget(sourceRow(MaterialIcon::photoLibrary, QStringLiteral("Gallery"), false, sheet));
    const QVariant answer = co_await kit::Overlay::instance().bottomSheet(sheet);
    // The type is tested before the value: an invalid QVariant converts to false, so a dismissed
    // sheet would otherwise count as a choice of the gallery.
    if (answer.metaType() != QMetaType::fromType<bool>())
        co_return std::nullopt;
    co_return answer.toBool();
}

QCoro::Task<> PhotoPicker::pick()
{
    // The picker can be destroyed during either wait below, so the guard is checked after each one
    // before a member is touched.
    const kit::Guard self(this);
    m_picking = true;
    const std::optional<bool> fromCamera = co_await chooseSource();
    if (!self)
        co_return;
    // A dismissed sheet must release the flag too, or later taps would be ignored for good.
    if (!fromCamera) {
        m_picking = false;
        co_return;
    }
    // Stays empty when the call throws, so a failure still reaches the lines that clear the flag,
    // and the callback is skipped.
    std::optional<QString> file;
    try {
        file = co_await Session::pickImage(m_session, *fromCamera);
    } catch (...) {
        // Wrong type, empty, too large, no camera: nothing is said and nothing changes.
    }
    if (!self)
        co_return;
    // Cleared before the callback, so the form's code already finds the picker ready for another
    // tap.
    m_picking = false;
    if (file && m_onPicked)
        m_onPicked(*file);
}

QSize PhotoPicker::sizeHint() const
{
    return {m_size, m_size};
}
