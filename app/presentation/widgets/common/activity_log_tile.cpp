/*
 * Builds one log entry as a row of three parts, icon, texts and value over time, and supplies the
 * style sheet that colours them. The two halves meet only through object names and the dynamic
 * properties "kind" and "tone": the constructor sets them and the selectors in styleSheet() match
 * them. A name changed on one side alone leaves the widget without its rule. The constructor reads
 * the entry once and keeps nothing of it, so a changed entry needs a new tile.
 */
#include "presentation/widgets/common/activity_log_tile.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/fmt.h"
#include "presentation/widgets/common/clamped_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Side of the square icon label in pixels. The style sheet uses half of it, 20, as the corner
// radius, which turns the square into a circle.
constexpr int iconCircle = 40;

// The key is written to the icon's "kind" property and into the matching selector, so both sides
// take it from here. A new kind needs a case here and a place in the list that styleSheet() loops
// over.
QString kindKey(ActivityKind kind)
{
    switch (kind) {
    case ActivityKind::order:
        return QStringLiteral("order");
    case ActivityKind::orderCancelled:
        return QStringLiteral("orderCancelled");
    case ActivityKind::debtAdded:
        return QStringLiteral("debtAdded");
    case ActivityKind::debtPaid:
        return QStringLiteral("debtPaid");
    case ActivityKind::cashPayment:
        return QStringLiteral("cashPayment");
    case ActivityKind::bookEvent:
        return QStringLiteral("bookEvent");
    case ActivityKind::posSale:
        return QStringLiteral("posSale");
    }
    return {};
}

// Drops the alpha channel and gives "#rrggbb"; a translucent colour has to be written as HexArgb
// instead.
QString css(const QColor &color)
{
    return color.name(QColor::HexRgb);
}

} // namespace

ActivityLogTile::ActivityLogTile(const ActivityLogEntry &entry, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("activityTile"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);

    auto *icon = new QLabel(QString(activityKindIcon(entry.kind)), this);
    icon->setTextFormat(Qt::PlainText);
    icon->setObjectName(QStringLiteral("activityIcon"));
    // Qt matches property selectors when it polishes a widget, so the property is set while the
    // tile is being built; a later change would need the style applied again.
    icon->setProperty("kind", kindKey(entry.kind));
    icon->setFixedSize(iconCircle, iconCircle);
    icon->setAlignment(Qt::AlignCenter);
    row->addWidget(icon, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // Together with the stretch after the texts, this centres them vertically beside the icon.
    texts->addStretch();
    auto *title = new ClampedLabel(entry.title, 2, this);
    title->setObjectName(QStringLiteral("activityTitle"));
    texts->addWidget(title);
    // An empty description is treated like a missing one, so it leaves no blank line or spacing
    // under the title.
    if (entry.description && !entry.description->isEmpty()) {
        auto *description = new ClampedLabel(*entry.description, 2, this);
        description->setObjectName(QStringLiteral("activityDescription"));
        texts->addWidget(description);
    }
    texts->addStretch();
    row->addLayout(texts, 1);

    auto *side = new QVBoxLayout;
    side->setSpacing(2);
    side->addStretch();
    QLabel *value = nullptr;
    // The amount wins over the value label when an entry has both. With neither, the side column
    // holds only the time.
    if (entry.amount) {
        value = new QLabel(amountText(*entry.amount), this);
        value->setTextFormat(Qt::PlainText);
        value->setProperty("tone", *entry.amount > 0 ? "debt" : "paid");
    } else if (entry.valueLabel) {
        value = new QLabel(*entry.valueLabel, this);
        value->setTextFormat(Qt::PlainText);
        value->setProperty("tone", entry.kind == ActivityKind::orderCancelled ? "cancelled" : "value");
    }
    if (value) {
        value->setObjectName(QStringLiteral("activityValue"));
        // The sign stays before the number in a right-to-left row.
        value->setLayoutDirection(Qt::LeftToRight);
        // Trailing alignment follows the layout direction: right in French, left in Arabic.
        side->addWidget(value, 0, Qt::AlignTrailing);
    }
    auto *time = new QLabel(timeText(entry.at), this);
    time->setTextFormat(Qt::PlainText);
    time->setObjectName(QStringLiteral("activityTime"));
    side->addWidget(time, 0, Qt::AlignTrailing);
    side->addStretch();
    row->addLayout(side);
}

// The sign is chosen here and the number is made non-negative before formatting, so a debt change
// of -200 gets one minus sign, not two.
QString ActivityLogTile::amountText(Decimal amount)
{
    // The sign inside the run, so it stays in front of the number in Arabic.
    return Fmt::withCurrency((amount > 0 ? QStringLiteral("+") : QString(QChar(0x2212))) +
                             Fmt::compact(amount.isNegative() ? -amount : amount));
}

// Converts to local time first, so the hour agrees with the day header above the tile: 23:30 UTC
// reads 01:30 in a zone two hours ahead.
QString ActivityLogTile::timeText(const QDateTime &at)
{
    return at.toLocalTime().time().toString(QStringLiteral("HH:mm"));
}

QString ActivityLogTile::styleSheet()
{
    QString s;
    s +=
        QStringLiteral("QFrame#activityTile { background: %1; border: 1px solid %2; border-radius: %3px; }\n")
            .arg(css(AppTheme::white()), css(AppTheme::outline()))
            .arg(AppTheme::cardRadius);
    // One rule for each kind, so the icon's colours follow from its property alone.
    for (ActivityKind kind :
         {ActivityKind::order, ActivityKind::orderCancelled, ActivityKind::debtAdded, ActivityKind::debtPaid,
          ActivityKind::cashPayment, ActivityKind::bookEvent, ActivityKind::posSale}) {
        const QColor color = activityKindColor(kind);
        // The first arg call fills %1 to %3 together; each later call fills the lowest markers
        // still left, so the calls must keep the order of the numbers. The disc colour is written
        // with its alpha, the glyph colour without.
        s += QStringLiteral("QLabel#activityIcon[kind=\"%1\"] { background: %2; color: %3;"
                            " border-radius: %4px; font-family: \"%5\"; %6 }\n")
                 .arg(kindKey(kind), AppTheme::activityIconDisc(color).name(QColor::HexArgb), css(color))
                 .arg(iconCircle / 2)
                 .arg(AppTheme::iconFontFamily(), AppStyle::font(TextSize::titleLarge));
    }
    s += QStringLiteral("#activityTitle { %1 }\n"
                        "#activityDescription { %2 }\n"
                        "QLabel#activityTime { %3 }\n")
             .arg(AppStyle::text(TextSize::body, TextWeight::bold, AppTheme::ink()),
                  AppStyle::text(TextSize::small, AppTheme::inkMuted()),
                  AppStyle::text(TextSize::small, AppTheme::inkFaint()));
    // The font is common to all values; the rules with a tone, being more specific, add only the
    // colour and, for a cancelled order, the strike-through.
    s +=
        QStringLiteral("QLabel#activityValue { %1 }\n").arg(AppStyle::font(TextSize::body, TextWeight::bold));
    s += QStringLiteral(
             "QLabel#activityValue[tone=\"debt\"] { color: %1; }\n"
             "QLabel#activityValue[tone=\"paid\"] { color: %2; }\n"
             "QLabel#activityValue[tone=\"cancelled\"] { color: %3; text-decoration: line-through; }\n"
             "QLabel#activityValue[tone=\"value\"] { color: %4; }\n")
             .arg(css(activityKindColor(ActivityKind::debtAdded)),
                  css(activityKindColor(ActivityKind::debtPaid)), css(AppTheme::inkFaint()),
                  css(AppTheme::accentText()));
    // These last two rules are for the day headers that ActivityLogList builds, not for anything
    // inside a tile.
    s += QStringLiteral("QLabel#activityDay { %1 }\n")
             .arg(AppStyle::text(TextSize::small, TextWeight::heavy, AppTheme::inkFaint()));
    s += QStringLiteral("QFrame#activityDayRule { background: %1; border: none; min-height: 1px;"
                        " max-height: 1px; }\n")
             .arg(css(AppTheme::outline()));
    return s;
}
