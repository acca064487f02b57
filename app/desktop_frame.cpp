/*
 * Paints the window background and keeps a centred column that holds the child. A layout inside
 * the column sizes the child, while the column itself is in no layout and is placed by
 * resizeEvent().
 */
#include "desktop_frame.h"

#include "core/theme/app_theme.h"

#include <QVBoxLayout>

DesktopFrame::DesktopFrame(QWidget *child, QWidget *parent)
    : QWidget(parent), m_column(new QWidget(this)), m_child(child)
{
    setObjectName(QStringLiteral("DesktopFrame"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, AppTheme::surface());
    setPalette(palette);
    m_column->setObjectName(QStringLiteral("DesktopColumn"));
    auto *layout = new QVBoxLayout(m_column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Adding the child to this layout reparents it to the column, which then deletes it.
    layout->addWidget(child);
}

void DesktopFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A window 1000 wide gives a column of 480 at x = 260; one 360 wide gives 360 at x = 0.
    const int columnWidth = std::min(width(), maxColumnWidth);
    m_column->setGeometry((width() - columnWidth) / 2, 0, columnWidth, height());
}
