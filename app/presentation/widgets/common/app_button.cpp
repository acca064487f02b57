#include "presentation/widgets/common/app_button.h"

#include "core/theme/app_theme.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/progress_spinner.h"

#include <QStyleOptionButton>
#include <QStylePainter>

AppButton::AppButton(const QString &label, std::function<void()> onPressed, const Options &options,
                     QWidget *parent)
    : QPushButton(parent), m_label(label), m_onPressed(std::move(onPressed)), m_options(options),
      m_spinner(new ProgressSpinner(spinnerSize, 2.5, AppTheme::ink(), this))
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumHeight(AppTheme::buttonHeight);
    setIconSize(QSize(iconSize, iconSize));
    connect(this, &QPushButton::clicked, this, [this] {
        // A press that slipped in before the button turned busy does nothing.
        if (!m_options.loading && m_onPressed)
            m_onPressed();
    });
    refresh();
}

AppButton::AppButton(const QString &label, std::function<void()> onPressed, QWidget *parent)
    : AppButton(label, std::move(onPressed), Options{}, parent)
{}

void AppButton::setLabel(const QString &label)
{
    m_label = label;
    refresh();
}

void AppButton::setOnPressed(std::function<void()> onPressed)
{
    m_onPressed = std::move(onPressed);
    refresh();
}

void AppButton::setLoading(bool loading)
{
    m_options.loading = loading;
    refresh();
}

void AppButton::setColor(const QColor &color)
{
    m_options.color = color;
    refresh();
}

void AppButton::refresh()
{
    const bool loading = m_options.loading;
    setEnabled(!loading && m_onPressed);
    setText(loading ? QString() : m_label);
    setIcon(loading || !m_options.icon
                ? QIcon()
                : MaterialIcon::icon(m_options.icon, iconSize, AppTheme::ink(), AppTheme::inkFaint()));
    m_spinner->setVisible(loading);
    // A disabled button keeps the theme's disabled look even with its own colour.
    setStyleSheet(m_options.color.isValid() ? QStringLiteral("QPushButton:enabled { background: %1; }")
                                                  .arg(m_options.color.name(QColor::HexArgb))
                                            : QString());
    // Read by accessibility tools while the label is hidden.
    setAccessibleName(m_label);
}

void AppButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    m_spinner->move((width() - spinnerSize) / 2, (height() - spinnerSize) / 2);
}

// The theme draws the button; the content row (icon, gap, label) is drawn here so it stays
// centred as one piece in both directions.
void AppButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButton, option);
    if (m_options.loading)
        return;

    // A deep fill of its own (the error red, the warning orange) carries white, as the theme's
    // other deep fills do; the pale ones keep the ink.
    const bool deep = m_options.color.isValid() && AppTheme::contrast(AppTheme::white(), m_options.color) >
                                                      AppTheme::contrast(AppTheme::ink(), m_options.color);
    const QColor foreground = !isEnabled() ? AppTheme::inkFaint() : deep ? AppTheme::white() : AppTheme::ink();
    const QFontMetrics metrics(font());
    const bool hasIcon = m_options.icon != 0;
    const int textWidth = metrics.horizontalAdvance(m_label);
    const int total = textWidth + (hasIcon ? iconSize + iconGap : 0);
    const int left = std::max(16, (width() - total) / 2);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int iconX = rtl ? left + total - iconSize : left;
    const int textX = rtl ? left : left + (hasIcon ? iconSize + iconGap : 0);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (hasIcon)
        MaterialIcon::paint(painter, m_options.icon,
                            QRectF(iconX, (height() - iconSize) / 2.0, iconSize, iconSize), iconSize,
                            foreground);
    painter.setPen(foreground);
    painter.setFont(font());
    const int available = std::max(0, width() - 16 - textX);
    painter.drawText(QRect(textX, 0, available, height()),
                     Qt::AlignVCenter | Qt::AlignLeft | Qt::AlignAbsolute | Qt::TextSingleLine,
                     metrics.elidedText(m_label, Qt::ElideRight, available));
}
