/*
 * Draws one statistic as a card whose colours all derive from a single stored accent. The
 * constructor builds the badge, the optional chevron, the value and the label, then passes "0"
 * through setValue(). That method stores the text and hands over to paintAccent(), which works out
 * the badge tint, the glyph colour and the ink of the figure. A new colour therefore takes effect
 * only through setValue().
 */
#include "presentation/screens/shop/stats_box.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "presentation/widgets/common/clamped_label.h"
#include "presentation/widgets/common/material_icon.h"

#include "kit/navigate.h"
#include "kit/router.h"
#include "kit/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

constexpr char16_t kChevron = 0xE5CC;
constexpr int kBadge = 34;

} // namespace

StatsBox::StatsBox(char16_t icon, const QString &label, const QColor &accent, const QString &route,
                   QWidget *parent)
    : TapSurface(parent), m_icon(icon), m_accent(accent), m_route(route)
{
    setObjectName(QStringLiteral("statsBox"));
    setAttribute(Qt::WA_StyledBackground);
    AppStyle::setBox(this, BoxFill::fieldFill, 14);
    setFixedHeight(122);
    m_badge = new QLabel;
    m_badge->setTextFormat(Qt::PlainText);
    m_badge->setFixedSize(kBadge, kBadge);
    m_badge->setAlignment(Qt::AlignCenter);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(m_badge);
    top->addStretch(1);
    // The handler connected next does not check the route itself, so this flag is what marks a box
    // without a route as not tappable.
    setTappable(!m_route.isEmpty());
    connect(this, &TapSurface::tapped, this,
            [this] { kit::navigate(kit::Router::instance().toNamed(m_route), "statistics box"); });
    if (!m_route.isEmpty()) {
        m_chevron = new QLabel;
        m_chevron->setTextFormat(Qt::PlainText);
        m_chevron->setObjectName(QStringLiteral("statsChevron"));
        // Forward is to the left in Arabic.
        m_chevron->setPixmap(MaterialIcon::pixmap(kChevron, 20, AppTheme::inkFaint(), 2.0,
                                                  !AppLocalizations::current().isFrench()));
        top->addWidget(m_chevron, 0, Qt::AlignTop);
    }
    m_value = new QLabel;
    m_value->setTextFormat(Qt::PlainText);
    m_value->setObjectName(QStringLiteral("statsValue"));
    // One line: a long figure is clipped by the box rather than widening it.
    m_value->setMinimumWidth(1);
    m_value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_label = new ClampedLabel(label, 2);
    m_label->setObjectName(QStringLiteral("statsLabel"));
    AppStyle::setText(m_label, TextSize::small, TextTone::inkMuted);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 8);
    column->setSpacing(2);
    column->addLayout(top);
    column->addWidget(m_value);
    column->addWidget(m_label);
    column->addStretch(1);
    // This has to follow the creation of the badge and the value, because paintAccent() writes to
    // both. No colour is passed, so the constructor's accent stays.
    setValue(QStringLiteral("0"));
}

void StatsBox::setValue(const QString &value, const QColor &accent)
{
    // A default-constructed QColor is invalid, so setValue(text) alone keeps the current accent. A
    // valid colour persists until another valid one replaces it.
    if (accent.isValid())
        m_accent = accent;
    m_value->setText(value);
    paintAccent();
}

QString StatsBox::value() const
{
    return m_value->text();
}

QString StatsBox::label() const
{
    return m_label->text();
}

void StatsBox::paintAccent()
{
    QColor tint = m_accent;
    // 46 out of 255 is about 18% opacity. The HexArgb name below carries that alpha into the
    // stylesheet, while a plain name() would drop it.
    tint.setAlpha(46);
    // Half of the 34-pixel side gives a 17-pixel radius, which turns the square label into a
    // circle.
    m_badge->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                               .arg(tint.name(QColor::HexArgb))
                               .arg(kBadge / 2));
    // The mint accent is too pale on its own tint: the badge's glyph takes the strong green.
    const QColor glyph = m_accent == AppTheme::accent() ? AppTheme::accentStrong() : m_accent;
    m_badge->setPixmap(MaterialIcon::pixmap(m_icon, 20, glyph));
    // A large figure: its accent's own hue, dark enough to read on the box.
    m_value->setStyleSheet(AppStyle::text(TextSize::title, TextWeight::bold,
                                          AppTheme::shadeFor(m_accent, AppTheme::fieldFill(), 3.0)));
}
