/*
 * Builds the bottom sheet for one help topic and paints the round badge used in its title row.
 * HelpSheet::open picks the title and body for a language, and the constructor stacks the rows
 * from them. The button then closes the sheet, which lets the waiting coroutine finish. Height is
 * settled in two steps: heightForWidth adds up the rows with the full text, and the body area
 * takes whatever height the sheet really gets. The event filter calls fitBody on each resize of
 * that area, so the text is wrapped again and scrolls when it is too tall.
 */
#include "presentation/widgets/common/help_sheet.h"

#include "core/help/help_entry.h"
#include "core/theme/app_theme.h"
#include "l10n/texts_shared.h"

#include "kit/overlay.h"
#include "kit/ui_locale.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QFontMetricsF>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The constructor lays the rows out with these sizes and HelpSheet::heightForWidth adds the same
// ones up, so a gap changed in only one of the two places makes the sheet too short or too tall.
constexpr int kPadding = 16;
constexpr int kBadge = 28;
constexpr int kBadgeGlyph = 16;
constexpr int kTitleGap = 10;
constexpr int kDividerGap = 12;
constexpr int kButtonGap = 16;
constexpr double kBodyPixelSize = 14.5;
// Lines 1.7 times the font size apart, as a multiple of the size and not of Cairo's own (taller)
// line spacing.
constexpr double kLineHeight = 1.7;

// Material Icons' rounded question mark; Cairo's "?" where the icon font lacks it.
constexpr char32_t kQuestionMark = 0xEB8B;

// The body as a text document: 14.5 px Cairo, lines 1.7 high, in the language's direction.
class BodyText : public QWidget
{
public:
    // The font and text option are set before the text, and the line height after it, because
    // setPlainText replaces the blocks and would drop a block format merged earlier.
    BodyText(const QString &text, Qt::LayoutDirection direction, QWidget *parent)
        : QWidget(parent), m_text(text)
    {
        setLayoutDirection(direction);
        QFont font(AppTheme::fontFamily());
        // Fractional pixel sizes need the point size: 14.5 logical pixels at 96 dpi.
        font.setPointSizeF(kBodyPixelSize * 72.0 / 96.0);
        // The size works out as 14.5 * 72 / 96 = 10.875 points; setPixelSize takes whole pixels
        // only.
        m_document.setDefaultFont(font);
        m_document.setDocumentMargin(0);
        QTextOption option;
        option.setTextDirection(direction);
        option.setAlignment(Qt::AlignLeading);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        m_document.setDefaultTextOption(option);
        m_document.setPlainText(text);
        QTextCursor cursor(&m_document);
        cursor.select(QTextCursor::Document);
        QTextBlockFormat block;
        // 1.7 * 14.5 = 24.65, rounded to 25 px for each line whatever the font's own metrics say.
        block.setLineHeight(std::round(kLineHeight * kBodyPixelSize), QTextBlockFormat::FixedHeight);
        block.setLayoutDirection(direction);
        cursor.mergeBlockFormat(block);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }

    // Returns the string as it was given; the document's own plain text would turn no-break spaces
    // into ordinary ones.
    QString text() const { return m_text; }

    // Wraps the document at this width and rounds its height up, so that the last line is not cut.
    // It changes the document's text width although it is const, hence the mutable member.
    int heightForWidth(int width) const override
    {
        m_document.setTextWidth(width);
        return int(std::ceil(m_document.size().height()));
    }
    bool hasHeightForWidth() const override { return true; }
    QSize sizeHint() const override { return {320, heightForWidth(320)}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The last height query may have left another wrap width behind, such as the 320 of
        // sizeHint, so the real width is set again before drawing.
        m_document.setTextWidth(width());
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette = palette();
        context.palette.setColor(QPalette::Text, AppTheme::ink());
        m_document.documentLayout()->draw(&painter, context);
    }

private:
    QString m_text;
    mutable QTextDocument m_document;
};

class Badge : public QWidget
{
public:
    // The fixed size matches the kBadge that heightForWidth reserves beside and below the title.
    explicit Badge(QWidget *parent) : QWidget(parent) { setFixedSize(kBadge, kBadge); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintHelpBadge(painter, QRectF(rect()), kBadgeGlyph);
    }
};

} // namespace

// Draws the disc first and the glyph centred on top, and leaves the caller's painter state as it
// was.
void paintHelpBadge(QPainter &painter, const QRectF &circle, double glyphSize, bool pressed)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = AppTheme::accent();
    // The accent colour is see-through: 28 % opaque at rest and 55 % while pressed, so the shade
    // also depends on what lies behind.
    fill.setAlphaF(pressed ? 0.55 : 0.28);
    painter.setBrush(fill);
    painter.setPen(QPen(AppTheme::accentStrong(), 1.0));
    // A 1 px outline is centred on its path, so the half-pixel inset keeps all of it inside
    // `circle`: a 28 px badge gets a 27 px ellipse.
    painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));

    // Font pixel sizes must be above zero, so a tiny glyph size still gives 1.
    QFont font = AppTheme::iconFont(std::max(1, int(std::lround(glyphSize))));
    QString glyph = QString::fromUcs4(&kQuestionMark, 1);
    if (!QFontMetricsF(font).inFontUcs4(kQuestionMark)) {
        font = QFont(AppTheme::fontFamily());
        font.setPixelSize(std::max(1, int(std::lround(glyphSize))));
        font.setWeight(QFont::Bold);
        glyph = QStringLiteral("?");
    }
    painter.setFont(font);
    painter.setPen(AppTheme::accentStrong());
    painter.drawText(circle, Qt::AlignCenter, glyph);
    painter.restore();
}

HelpSheet::HelpSheet(const QString &title, const QString &body, const QString &languageCode, QWidget *parent)
    : QWidget(parent)
{
    // Only "fr" gives the French button label; every other code gets the Arabic one. The direction
    // is looked up separately from the same code.
    const bool french = languageCode == u"fr";
    const Qt::LayoutDirection direction = kit::Locale::directionOf(languageCode);
    setLayoutDirection(direction);
    setObjectName(QStringLiteral("helpSheet"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(kTitleGap);
    m_badge = new Badge(this);
    m_title = new QLabel(title, this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_title->setFont(AppTheme::titleMedium().font());
    QPalette titlePalette = m_title->palette();
    titlePalette.setColor(QPalette::WindowText, AppTheme::titleMedium().color);
    m_title->setPalette(titlePalette);
    // Leading alignment follows the layout direction, so the title starts next to the badge in
    // both directions.
    m_title->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    header->addWidget(m_badge, 0, Qt::AlignVCenter);
    header->addWidget(m_title, 1);
    layout->addLayout(header);

    layout->addSpacing(kDividerGap);
    auto *divider = new QFrame(this);
    divider->setProperty("variant", QStringLiteral("divider"));
    divider->setFixedHeight(1);
    layout->addWidget(divider);
    layout->addSpacing(kDividerGap);

    m_bodyArea = new QScrollArea(this);
    m_bodyArea->setFrameShape(QFrame::NoFrame);
    m_bodyArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // fitBody sets the body's size itself; a resizable area would overrule it.
    m_bodyArea->setWidgetResizable(false);
    m_bodyArea->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_bodyArea->viewport()->setAutoFillBackground(false);
    m_bodyText = new BodyText(body, direction, m_bodyArea);
    m_bodyText->setAutoFillBackground(false);
    m_bodyArea->setWidget(m_bodyText);
    // Both are watched because a scroll bar that comes or goes resizes the viewport while the area
    // keeps its size.
    m_bodyArea->installEventFilter(this);
    m_bodyArea->viewport()->installEventFilter(this);
    // The body takes what the other rows leave: the sheet's height already counts its text.
    m_bodyArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    // With its size hint ignored the area could shrink to nothing; this keeps nearly two 25 px
    // lines in view.
    m_bodyArea->setMinimumHeight(48);
    layout->addWidget(m_bodyArea, 1);

    layout->addSpacing(kButtonGap);
    m_button = new QPushButton(Texts::gotIt.pick(!french), this);
    m_button->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, [this] { kit::Overlay::close(this, true); });
}

// The entry is read completely before the co_await, so it isn't needed while the sheet is open.
QCoro::Task<> HelpSheet::open(const HelpEntry &entry, QString languageCode)
{
    auto *sheet = new HelpSheet(entry.title(languageCode), entry.body(languageCode), languageCode);
    kit::SheetOptions options;
    options.maxHeightRatio = maxHeightRatio;
    co_await kit::Overlay::instance().bottomSheet(sheet, options);
}

QString HelpSheet::title() const
{
    return m_title->text();
}

QString HelpSheet::body() const
{
    // The cast holds because the constructor always stores a BodyText here; the member is a plain
    // QWidget because that class is local to this source.
    return static_cast<BodyText *>(m_bodyText)->text();
}

// Adds up the rows in the constructor's order. At width 480 the inner width is 448 and the title
// gets 448 - 28 - 10 = 410; with a title no taller than the badge the fixed parts come to 16 + 28
// + 24 + 1 + 16 + 16 = 101, plus the body and the button.
int HelpSheet::heightForWidth(int width) const
{
    const int inner = std::max(0, width - 2 * kPadding);
    const int titleWidth = std::max(1, inner - kBadge - kTitleGap);
    const int header = std::max(kBadge, m_title->heightForWidth(titleWidth));
    return kPadding + header + 2 * kDividerGap + 1 + m_bodyText->heightForWidth(inner) + kButtonGap +
           m_button->sizeHint().height() + kPadding;
}

QSize HelpSheet::sizeHint() const
{
    return {480, heightForWidth(480)};
}

// Only the top corners are rounded. Arc angles run counter-clockwise from the right, so the first
// arc goes from 180 (left) to 90 (top) and the second from 90 to 0 (right).
void HelpSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double r = AppTheme::dialogRadius;
    const QRectF box(rect());
    QPainterPath path;
    path.moveTo(box.left(), box.bottom() + 1);
    path.lineTo(box.left(), box.top() + r);
    path.arcTo(QRectF(box.left(), box.top(), 2 * r, 2 * r), 180, -90);
    path.lineTo(box.right() + 1 - r, box.top());
    path.arcTo(QRectF(box.right() + 1 - 2 * r, box.top(), 2 * r, 2 * r), 90, -90);
    path.lineTo(box.right() + 1, box.bottom() + 1);
    path.closeSubpath();
    painter.fillPath(path, AppTheme::white());
}

// The event is passed on after fitBody, so the area still does its own resize work.
bool HelpSheet::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_bodyArea || watched == m_bodyArea->viewport()) && event->type() == QEvent::Resize)
        fitBody();
    return QWidget::eventFilter(watched, event);
}

void HelpSheet::fitBody()
{
    // The whole width when the text fits, so that no scroll bar comes and narrows it; otherwise
    // the width beside the scroll bar, and the area scrolls the rest.
    int width = m_bodyArea->width();
    int height = m_bodyText->heightForWidth(width);
    // For example, 14 lines of 25 px need 350 px; in a 300 px area the text is made narrower by
    // the scroll bar and measured again, as it may now wrap into more lines.
    if (height > m_bodyArea->height()) {
        width = std::max(1, width - m_bodyArea->verticalScrollBar()->sizeHint().width());
        height = m_bodyText->heightForWidth(width);
    }
    // Resizing the body can toggle the scroll bar and so bring another viewport resize back here.
    // The sizes come from the area and not the viewport, so that second pass finds nothing to
    // change and the loop ends.
    if (m_bodyText->size() != QSize(width, height))
        m_bodyText->resize(width, height);
}
