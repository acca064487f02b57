/*
 * Shows an optional expiry day on a button and lets the person change or remove it. A click on the
 * button runs pick(), whose chosen day goes through setExpiry(); the clear button calls the same
 * method with no day. setExpiry() stores the day, redraws and signals, so that both buttons and
 * the listeners stay in step.
 */
#include "presentation/screens/shop/product_expiry_picker.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shop.h"
#include "presentation/screens/shop/stock_date_picker.h"
#include "presentation/widgets/common/icon_button.h"
#include "presentation/widgets/common/material_icon.h"

#include "kit/clock.h"
#include "kit/guard.h"
#include "kit/spawn.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace {

constexpr char16_t kExpiryCalendarGlyph = 0xE916;
constexpr char16_t kExpiryClearGlyph = 0xE5CD;

} // namespace

// The texts are kept by reference and must outlive the picker. The starting day is drawn without a
// signal.
ProductExpiryPicker::ProductExpiryPicker(const AppLocalizations &texts, std::optional<QDate> expiry,
                                         QWidget *parent)
    : QWidget(parent), m_texts(texts), m_expiry(expiry)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_button = new QPushButton;
    m_button->setObjectName(QStringLiteral("productExpiry"));
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setIcon(
        MaterialIcon::icon(kExpiryCalendarGlyph, 20, AppTheme::inkMuted(), AppTheme::inkFaint()));
    m_button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius:"
                       " 10px; padding: 10px 12px; %3"
                       " text-align: left; }")
            .arg(AppTheme::fieldFill().name(), AppTheme::outline().name(),
                 AppStyle::text(TextSize::body, AppTheme::ink())));
    connect(m_button, &QPushButton::clicked, this, [this] { kit::spawn(pick(), "expiry"); });
    row->addWidget(m_button, 1);
    m_clear =
        new IconButton(kExpiryClearGlyph, 20, AppTheme::inkMuted(), QStringLiteral("productExpiryClear"));
    m_clear->setIconSize(QSize());
    m_clear->setFixedSize(24, 23);
    connect(m_clear, &QToolButton::clicked, this, [this] { setExpiry(std::nullopt); });
    row->addWidget(m_clear);
    draw();
}

// Signals even when the day is the one already set. Drawing comes first, so a listener finds the
// buttons up to date.
void ProductExpiryPicker::setExpiry(const std::optional<QDate> &expiry)
{
    m_expiry = expiry;
    draw();
    emit expiryChanged(m_expiry);
}

void ProductExpiryPicker::draw()
{
    m_button->setText(m_expiry ? m_expiry->toString(Qt::ISODate) : Texts::noneFeminine(m_texts));
    m_clear->setVisible(m_expiry.has_value());
}

QCoro::Task<> ProductExpiryPicker::pick()
{
    const kit::Guard self(this);
    const QDateTime now = kit::Clock::current().now().toLocalTime();
    const QDate tomorrow = now.date().addDays(1);
    // A day still allowed is offered again; a missing one, or one before tomorrow, gives way to 30
    // days ahead (2'592'000 seconds): at noon on 10 March, 9 April.
    const QDate initial = m_expiry && *m_expiry >= tomorrow ? *m_expiry : now.addSecs(2'592'000).date();
    const QDate last(now.date().year() + 10, 1, 1);
    const std::optional<QDate> picked = co_await StockDatePicker::pick(tomorrow, initial, last, m_texts);
    // The widget may be destroyed while the date picker is open, so the guard is tested before any
    // member is touched. No day picked keeps the old one.
    if (self && picked)
        setExpiry(picked);
}
