/*
 * Builds the labels, icons, rows and style strings that order cards are put together from.
 * Everything is static and keeps no state: a builder returns new widgets or layouts without a
 * parent, so the caller must place them in a parent's layout, which then owns them. Labels are set
 * to plain text, so a name or reason that contains markup is shown as typed. The text side and
 * colours are fixed when a piece is built and don't follow a later change of language.
 */
#include "presentation/screens/shared/order_card_parts.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/code_gen.h"
#include "core/utils/fmt.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_shared.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/network_image.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr char16_t kTimer = 0xE425;
constexpr char16_t kImage = 0xE3F4;
constexpr char16_t kForward = 0xE5E1;

} // namespace

// Resolves the start side to a real left or right at the moment of the call. AlignAbsolute keeps
// Qt from mirroring that side again in a right-to-left label, which would send Arabic text to the
// left.
Qt::Alignment OrderCardParts::startAligned()
{
    return (QGuiApplication::isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute |
           Qt::AlignVCenter;
}

void OrderCardParts::styleCard(QFrame *card, const QString &objectName)
{
    card->setObjectName(objectName);
    card->setAttribute(Qt::WA_StyledBackground);
    // The selector carries the object name so that the background and border stay on the card:
    // QLabel is a QFrame too, and a bare QFrame rule would box the labels inside it.
    card->setStyleSheet(
        QStringLiteral("QFrame#%1 { background: %2; border-radius: %3px; border: 1px solid %4; }")
            .arg(objectName, AppTheme::white().name())
            .arg(AppTheme::cardRadius)
            .arg(AppTheme::outline().name()));
}

QLabel *OrderCardParts::title(const QString &text, const QString &objectName)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(objectName);
    label->setAlignment(startAligned());
    AppStyle::setText(label, TextSize::label, TextWeight::bold, TextTone::ink);
    return label;
}

QString OrderCardParts::pillStyle(const QColor &colour)
{
    QColor tint = colour;
    tint.setAlphaF(0.15f);
    // HexArgb keeps the alpha, which plain name() drops: 0.15 becomes the leading byte 26, so
    // #ff0000 turns into #26ff0000. The text colour is worked out for the same 0.15, so change
    // both together.
    return QStringLiteral("background: %1; color: %2; border-radius: 10px; padding: 2px 10px; %3")
        .arg(tint.name(QColor::HexArgb), AppTheme::textOnTint(colour, 0.15).name(),
             AppStyle::font(TextSize::small, TextWeight::medium));
}

QLabel *OrderCardParts::pill(const QString &text, const QColor &colour, const QString &objectName)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(objectName);
    label->setStyleSheet(pillStyle(colour));
    return label;
}

QLabel *OrderCardParts::reference(const QString &orderId, const QString &objectName)
{
    auto *label = new QLabel(CodeGen::shownRef(orderId));
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(objectName);
    label->setAlignment(startAligned());
    AppStyle::setText(label, TextSize::note, TextTone::inkMuted);
    return label;
}

QLabel *OrderCardParts::amount(Decimal value, const QString &objectName, int pixelSize, const QColor &colour)
{
    auto *label = new QLabel(Fmt::wholeMoney(value));
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(objectName);
    label->setStyleSheet(
        QStringLiteral("font-size: %1px; font-weight: 700; color: %2;").arg(pixelSize).arg(colour.name()));
    return label;
}

QLabel *OrderCardParts::reason(const QString &reason, const QString &objectName, int pixelSize,
                               const AppLocalizations &l)
{
    auto *label = new QLabel(Texts::reason(l) + QStringLiteral(": ") + reason);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setStyleSheet(
        QStringLiteral("font-size: %1px; color: %2;").arg(pixelSize).arg(AppTheme::error().name()));
    return label;
}

QLabel *OrderCardParts::icon(char16_t glyph, int size, const QColor &colour)
{
    auto *label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setFixedSize(size, size);
    label->setPixmap(MaterialIcon::pixmap(glyph, size, colour));
    return label;
}

QWidget *OrderCardParts::thumb(const QList<OrderItemModel> &items, int size)
{
    // Only the first item counts: an empty list, a missing URL and an empty URL all lead to the
    // placeholder, even when later items have photos.
    const QString photo = items.isEmpty() ? QString() : items.first().photoUrl().value_or(QString());
    if (photo.isEmpty()) {
        auto *placeholder = new QLabel;
        placeholder->setTextFormat(Qt::PlainText);
        placeholder->setObjectName(QStringLiteral("orderPhotoPlaceholder"));
        placeholder->setFixedSize(size, size);
        placeholder->setAlignment(Qt::AlignCenter);
        placeholder->setPixmap(MaterialIcon::pixmap(kImage, 24, AppTheme::inkFaint()));
        placeholder->setStyleSheet(
            QStringLiteral("background: %1; border-radius: 8px;").arg(AppTheme::fieldFill().name()));
        return placeholder;
    }
    auto *image = new NetworkImage;
    image->setObjectName(QStringLiteral("orderPhoto"));
    image->setFixedSize(size, size);
    image->setCornerRadius(8);
    image->setUrl(photo);
    return image;
}

void OrderCardParts::styleLine(QWidget *line)
{
    line->setObjectName(QStringLiteral("orderLine"));
    AppStyle::setText(line, TextSize::note, TextTone::inkMuted);
    line->setMinimumWidth(10);
    // Ignored drops the text's own width from the layout, so a long line can't widen the card; it
    // gets the width that is left, down to the minimum of 10 set above.
    line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QHBoxLayout *OrderCardParts::linesRow(const QList<OrderItemModel> &items, int thumbSize,
                                      const QList<QWidget *> &lines, QLabel *total)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(thumb(items, thumbSize), 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    for (QWidget *line : lines)
        column->addWidget(line);
    // Takes up the spare height when the photo is taller than the lines, which keeps them at the
    // top.
    column->addStretch(1);
    row->addLayout(column, 1);
    row->addWidget(total, 0, Qt::AlignTop);
    return row;
}

QHBoxLayout *OrderCardParts::countdownRow(QLabel *&countdown)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(icon(kTimer, 18, AppTheme::warning()));
    // Overwrites the caller's pointer with a label that is still empty; its text is left to the
    // caller.
    countdown = new QLabel;
    countdown->setTextFormat(Qt::PlainText);
    countdown->setObjectName(QStringLiteral("orderCountdown"));
    countdown->setAlignment(startAligned());
    AppStyle::setText(countdown, TextSize::note, TextWeight::medium, TextTone::warning);
    row->addWidget(countdown, 1);
    return row;
}

QHBoxLayout *OrderCardParts::detailsLink(const AppLocalizations &l)
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *text = new QLabel(Texts::orderDetails(l));
    text->setTextFormat(Qt::PlainText);
    text->setObjectName(QStringLiteral("orderDetailsLink"));
    AppStyle::setText(text, TextSize::small, TextTone::inkFaint);
    row->addWidget(text);
    auto *arrow = new QLabel;
    arrow->setTextFormat(Qt::PlainText);
    // A layout doesn't mirror a pixmap, so the arrow is flipped here for Arabic to keep it
    // pointing at the end edge.
    arrow->setPixmap(MaterialIcon::pixmap(kForward, 12, AppTheme::inkFaint(), 2.0, l.localeName() == u"ar"));
    row->addWidget(arrow);
    return row;
}

QString OrderCardParts::remaining(qint64 seconds, const AppLocalizations &l)
{
    // Tested first because integer division rounds toward zero: -5 would otherwise give 0 hours, 0
    // minutes and -5 seconds. Zero still shows as 0:00.
    if (seconds < 0)
        return Texts::timeUp(l);
    const qint64 h = seconds / 3600;
    const qint64 m = (seconds / 60) % 60;
    const qint64 s = seconds % 60;
    // Minutes are unpadded here: 65 gives 1:05 and 3599 gives 59:59. From 3600 on the hours lead,
    // so 3725 gives 1:02:05.
    if (h == 0)
        return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
}
