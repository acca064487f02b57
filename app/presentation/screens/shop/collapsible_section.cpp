/*
 * Builds a framed block with a clickable header and a body that a click shows or hides. The
 * constructor sets up the header button and an empty body, and setOpen is the one place that
 * changes the open flag, the body's visibility and the header's icon together. Lines added by the
 * other methods go to the end of the body in call order, whether the section is open or closed at
 * the time.
 */
#include "presentation/screens/shop/collapsible_section.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "presentation/widgets/common/material_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Glyph codes for MaterialIcon::icon: this one shows while the body is hidden, the next while it
// is open.
constexpr char16_t kExpandMore = 0xE5CF;
constexpr char16_t kExpandLess = 0xE5CE;

} // namespace

CollapsibleSection::CollapsibleSection(const QString &title, QWidget *parent) : QFrame(parent)
{
    // Selecting by class name keeps the background and the rounded corners off the child widgets.
    setStyleSheet(QStringLiteral("CollapsibleSection { background: %1; border-radius: 12px; }")
                      .arg(AppTheme::surface().name()));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_toggle = new QToolButton;
    m_toggle->setObjectName(QStringLiteral("sectionToggle"));
    m_toggle->setText(title);
    m_toggle->setCursor(Qt::PointingHandCursor);
    m_toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toggle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_toggle->setStyleSheet(
        QStringLiteral("QToolButton { border: none; background: transparent; padding: 10px 14px; %1 }")
            .arg(AppStyle::text(TextSize::body, TextWeight::bold, AppTheme::ink())));
    column->addWidget(m_toggle);
    m_body = new QWidget;
    m_lines = new QVBoxLayout(m_body);
    m_lines->setContentsMargins(14, 0, 14, 10);
    m_lines->setSpacing(6);
    column->addWidget(m_body);
    connect(m_toggle, &QToolButton::clicked, this, [this] { setOpen(!m_open); });
    // The flag is already false here; the call is needed to hide the body and to give the header
    // its first icon.
    setOpen(false);
}

void CollapsibleSection::setOpen(bool open)
{
    m_open = open;
    m_body->setVisible(open);
    m_toggle->setIcon(
        MaterialIcon::icon(open ? kExpandLess : kExpandMore, 20, AppTheme::inkMuted(), AppTheme::inkFaint()));
}

void CollapsibleSection::addLine(QWidget *line)
{
    m_lines->addWidget(line);
}

void CollapsibleSection::addRow(const QString &label, const QString &value, const QString &objectName)
{
    auto *line = new QWidget;
    if (!objectName.isEmpty())
        line->setObjectName(objectName);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    auto *name = new QLabel(label);
    name->setTextFormat(Qt::PlainText);
    name->setObjectName(QStringLiteral("sectionLabel"));
    AppStyle::setText(name, TextSize::note, TextTone::inkMuted);
    auto *amount = new QLabel(value);
    amount->setTextFormat(Qt::PlainText);
    amount->setObjectName(QStringLiteral("sectionValue"));
    AppStyle::setText(amount, TextSize::note, TextWeight::bold, TextTone::ink);
    // The stretch gives the label all spare width, so the value keeps its own width at the end
    // edge.
    row->addWidget(name, 1);
    row->addWidget(amount);
    m_lines->addWidget(line);
}

void CollapsibleSection::addHeading(const QString &text)
{
    auto *heading = new QLabel(text);
    heading->setTextFormat(Qt::PlainText);
    heading->setObjectName(QStringLiteral("sectionHeading"));
    heading->setStyleSheet(AppStyle::text(TextSize::note, TextWeight::bold, AppTheme::ink()) + QStringLiteral(" padding-top: 4px;"));
    m_lines->addWidget(heading);
}
