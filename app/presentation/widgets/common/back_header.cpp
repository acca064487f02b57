#include "presentation/widgets/common/back_header.h"

#include "core/theme/app_theme.h"
#include "presentation/widgets/common/material_icon.h"

#include <kit/navigator_view.h>

#include <QEvent>
#include <QLabel>
#include <QToolButton>

#include <algorithm>

namespace {

constexpr int leadingWidth = 56; // the chevron's slot
constexpr int buttonSize = 48;
constexpr int iconSize = 24;
constexpr int titleGap = 16; // between the title and the slots beside it

} // namespace

BackHeader::BackHeader(const QString &title, const QList<QWidget *> &actions, QWidget *parent)
    : QFrame(parent), m_back(new QToolButton(this)), m_title(new QLabel(title, this)), m_actions(actions)
{
    m_title->setTextFormat(Qt::PlainText);
    setProperty("variant", "appBar");
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_back->setObjectName(QStringLiteral("backHeaderBack"));
    m_back->setFixedSize(buttonSize, buttonSize);
    m_back->setIconSize(QSize(iconSize, iconSize));
    m_back->setAutoRaise(true);
    m_back->setCursor(Qt::PointingHandCursor);
    // Filled only while pressed: a fill that followed the pointer made the button look different
    // wherever the pointer happened to rest (over it in French, away from it in Arabic).
    m_back->setStyleSheet(
        QStringLiteral("QToolButton { border: none; border-radius: 24px; background: transparent; }"
                       "QToolButton:pressed { background: %1; }")
            .arg(AppTheme::surface().name()));
    connect(m_back, &QToolButton::clicked, this, [this] {
        if (kit::NavigatorView *navigator = kit::NavigatorView::of(this))
            navigator->requestBack();
    });
    updateChevron();

    m_title->setObjectName(QStringLiteral("backHeaderTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setVisible(!title.isEmpty());
    for (QWidget *action : m_actions)
        action->setParent(this);
}

void BackHeader::setTitle(const QString &title)
{
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
    place();
}

QString BackHeader::title() const
{
    return m_title->text();
}

QSize BackHeader::sizeHint() const
{
    return {QWIDGETSIZE_MAX, barHeight};
}

QSize BackHeader::minimumSizeHint() const
{
    return {leadingWidth, barHeight};
}

void BackHeader::updateChevron()
{
    // The chevron points toward the start edge: right in a right-to-left layout.
    const bool mirrored = layoutDirection() == Qt::RightToLeft;
    QIcon icon;
    icon.addPixmap(
        MaterialIcon::pixmap(MaterialIcon::arrowBackIosNew, iconSize, AppTheme::ink(), 2.0, mirrored));
    m_back->setIcon(icon);
}

// Laid out by hand: the title is centred on the bar, not on the space the slots leave.
void BackHeader::place()
{
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int w = width();
    auto fromStart = [&](int x, int width) { return rtl ? w - x - width : x; };

    m_back->move(fromStart((leadingWidth - buttonSize) / 2, buttonSize), (barHeight - buttonSize) / 2);

    int end = 4; // actions from the end edge inward
    for (auto it = m_actions.crbegin(); it != m_actions.crend(); ++it) {
        QWidget *action = *it;
        QSize hint = action->sizeHint();
        if (!hint.isValid())
            hint = action->minimumSize();
        // A fixed-size action gets its fixed size whatever its hint says: counting the hint alone
        // left it wider than its slot, over its neighbour or past the bar's edge.
        hint = hint.expandedTo(action->minimumSize()).boundedTo(action->maximumSize());
        hint = hint.boundedTo(QSize(w, barHeight));
        end += hint.width();
        action->setGeometry(fromStart(w - end, hint.width()), (barHeight - hint.height()) / 2, hint.width(),
                            hint.height());
    }
    end = std::max(end, 4);

    const int side = std::max(leadingWidth, end) + titleGap;
    const int titleWidth = std::max(0, w - 2 * side);
    m_title->setGeometry(side, 0, titleWidth, barHeight);
}

void BackHeader::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    place();
}

void BackHeader::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LayoutDirectionChange) {
        updateChevron();
        place();
    }
    QFrame::changeEvent(event);
}
