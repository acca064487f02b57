/*
 * Styles widgets in two ways. The font() and text() functions return declarations for a style
 * sheet; the set functions mark a widget with dynamic properties, and textRules(), boxRules() and
 * pageRules() write the rules that match those marks. The two halves meet only in the property
 * values, so both take them from the same helpers, such as toneName() and pageName(). A mark shows
 * only while the generated rules are in a style sheet that applies to the widget.
 */
#include "core/theme/app_style.h"

#include "core/theme/app_theme.h"

#include <QStyle>
#include <QVariant>
#include <QWidget>

namespace AppStyle {

// The enumerator's value is the pixel size itself, so one number serves as the font size and as
// the "textSize" property.
int px(TextSize size)
{
    return static_cast<int>(size);
}

QString font(TextSize size)
{
    return QStringLiteral("font-size: %1px;").arg(px(size));
}

QString font(TextSize size, TextWeight weight)
{
    return QStringLiteral("font-size: %1px; font-weight: %2;").arg(px(size)).arg(static_cast<int>(weight));
}

QString text(TextSize size, const QColor &color)
{
    return QStringLiteral("font-size: %1px; color: %2;").arg(px(size)).arg(color.name());
}

QString text(TextSize size, TextWeight weight, const QColor &color)
{
    return QStringLiteral("font-size: %1px; font-weight: %2; color: %3;")
        .arg(px(size))
        .arg(static_cast<int>(weight))
        .arg(color.name());
}

QColor color(TextTone tone)
{
    switch (tone) {
    case TextTone::ink:
        return AppTheme::ink();
    case TextTone::inkMuted:
        return AppTheme::inkMuted();
    case TextTone::inkFaint:
        return AppTheme::inkFaint();
    case TextTone::error:
        return AppTheme::error();
    case TextTone::success:
        return AppTheme::success();
    case TextTone::warning:
        return AppTheme::warning();
    case TextTone::accentText:
        return AppTheme::accentText();
    case TextTone::shopClosedInk:
        return AppTheme::shopClosedInk();
    }
    return AppTheme::ink();
}

namespace {

// textRules() writes one rule per entry: a size missing here could still be set on a widget, but
// no rule would match it. The weights and tones below work the same way.
constexpr TextSize kSizes[] = {
    TextSize::micro, TextSize::tiny,       TextSize::caption, TextSize::small,        TextSize::note,
    TextSize::body,  TextSize::label,      TextSize::lead,    TextSize::subtitle,     TextSize::heading,
    TextSize::title, TextSize::titleLarge, TextSize::display, TextSize::displayLarge, TextSize::hero};
constexpr TextWeight kWeights[] = {TextWeight::regular, TextWeight::medium, TextWeight::bold,
                                   TextWeight::heavy};
constexpr TextTone kTones[] = {TextTone::ink,        TextTone::inkMuted,     TextTone::inkFaint,
                               TextTone::error,      TextTone::success,      TextTone::warning,
                               TextTone::accentText, TextTone::shopClosedInk};

QString toneName(TextTone tone)
{
    switch (tone) {
    case TextTone::ink:
        return QStringLiteral("ink");
    case TextTone::inkMuted:
        return QStringLiteral("inkMuted");
    case TextTone::inkFaint:
        return QStringLiteral("inkFaint");
    case TextTone::error:
        return QStringLiteral("error");
    case TextTone::success:
        return QStringLiteral("success");
    case TextTone::warning:
        return QStringLiteral("warning");
    case TextTone::accentText:
        return QStringLiteral("accentText");
    case TextTone::shopClosedInk:
        return QStringLiteral("shopClosedInk");
    }
    return QStringLiteral("ink");
}

// Qt matches property selectors when a widget is polished, so a later change needs this unpolish
// and polish to show. A widget not polished yet is skipped: its first polish reads the properties
// as they are then.
void repolish(QWidget *widget)
{
    if (!widget->testAttribute(Qt::WA_WState_Polished))
        return;
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

// Returns whether the property changed, so callers restyle only when needed. An unset property
// reads as an empty string, so asking for an empty value on a fresh widget changes nothing;
// setBox() meets this case when it has no radius or border.
bool setIfChanged(QWidget *widget, const char *name, const QString &value)
{
    if (widget->property(name).toString() == value)
        return false;
    widget->setProperty(name, value);
    return true;
}

} // namespace

void setText(QWidget *widget, TextSize size, TextTone tone)
{
    bool changed = setIfChanged(widget, "textSize", QString::number(px(size)));
    // The call has to stand left of `||`: the other way round, a changed size would skip setting
    // the tone.
    changed = setIfChanged(widget, "textTone", toneName(tone)) || changed;
    // This form has no weight, so one left by an earlier call is removed. Setting an invalid
    // QVariant deletes a dynamic property, and the weight rule stops matching.
    if (widget->property("textWeight").isValid()) {
        widget->setProperty("textWeight", QVariant());
        changed = true;
    }
    if (changed)
        repolish(widget);
}

void setText(QWidget *widget, TextSize size, TextWeight weight, TextTone tone)
{
    bool changed = setIfChanged(widget, "textSize", QString::number(px(size)));
    changed = setIfChanged(widget, "textWeight", QString::number(static_cast<int>(weight))) || changed;
    changed = setIfChanged(widget, "textTone", toneName(tone)) || changed;
    if (changed)
        repolish(widget);
}

void setTextSize(QWidget *widget, TextSize size)
{
    // Unlike setText() without a weight, this leaves an earlier weight and tone in place.
    if (setIfChanged(widget, "textSize", QString::number(px(size))))
        repolish(widget);
}

void setTextSize(QWidget *widget, TextSize size, TextWeight weight)
{
    bool changed = setIfChanged(widget, "textSize", QString::number(px(size)));
    changed = setIfChanged(widget, "textWeight", QString::number(static_cast<int>(weight))) || changed;
    if (changed)
        repolish(widget);
}

void setTextTone(QWidget *widget, TextTone tone)
{
    if (setIfChanged(widget, "textTone", toneName(tone)))
        repolish(widget);
}

namespace {

// Joins both choices in one value, such as "whiteLists" or "surfaceScrolled", which setPage()
// stores and pageRules() selects by.
QString pageName(PageFill fill, PageParts parts)
{
    return (fill == PageFill::white ? QStringLiteral("white") : QStringLiteral("surface")) +
           (parts == PageParts::lists ? QStringLiteral("Lists") : QStringLiteral("Scrolled"));
}

} // namespace

void setPage(QWidget *screen, PageFill fill, PageParts parts)
{
    if (setIfChanged(screen, "page", pageName(fill, parts)))
        repolish(screen);
}

QString pageRules()
{
    // One property: below the boxes' and texts' rules, above the type rules (fields, scroll bars)
    // that the screen's own style sheet used to outrank.
    QString rules;
    for (const PageFill fill : {PageFill::white, PageFill::surface}) {
        const QString colour = (fill == PageFill::white ? AppTheme::white() : AppTheme::surface()).name();
        const QString lists = QStringLiteral("QWidget[page=\"%1\"]").arg(pageName(fill, PageParts::lists));
        rules += QStringLiteral(
                     "%1, %1 QAbstractScrollArea, %1 QAbstractScrollArea > QWidget { background: %2; }\n")
                     .arg(lists, colour);
        // The lists form above stops at the scroll area's direct children, the viewport among
        // them. This one goes a level deeper, to the content widget inside the viewport, and
        // matches only QScrollArea, not other scrolling views.
        const QString scrolled =
            QStringLiteral("QWidget[page=\"%1\"]").arg(pageName(fill, PageParts::scrolled));
        rules +=
            QStringLiteral("%1, %1 QScrollArea, %1 QScrollArea > QWidget > QWidget { background: %2; }\n")
                .arg(scrolled, colour);
    }
    return rules;
}

namespace {

constexpr BoxFill kFills[] = {BoxFill::white, BoxFill::surface, BoxFill::fieldFill, BoxFill::creditOffer,
                              BoxFill::closeRequest};
// Every radius a box is drawn with.
constexpr int kRadii[] = {8, 10, 12, 14, 16, 20};

QString fillName(BoxFill fill)
{
    switch (fill) {
    case BoxFill::white:
        return QStringLiteral("white");
    case BoxFill::surface:
        return QStringLiteral("surface");
    case BoxFill::fieldFill:
        return QStringLiteral("fieldFill");
    case BoxFill::creditOffer:
        return QStringLiteral("creditOffer");
    case BoxFill::closeRequest:
        return QStringLiteral("closeRequest");
    }
    return QStringLiteral("white");
}

// A new fill needs an entry in kFills, in fillName() and here; without its name it would be marked
// as white.
QColor fillColour(BoxFill fill)
{
    switch (fill) {
    case BoxFill::white:
        return AppTheme::white();
    case BoxFill::surface:
        return AppTheme::surface();
    case BoxFill::fieldFill:
        return AppTheme::fieldFill();
    case BoxFill::creditOffer:
        return AppTheme::creditOfferFill();
    case BoxFill::closeRequest:
        return AppTheme::closeRequestBackground();
    }
    return AppTheme::white();
}

} // namespace

void setBox(QWidget *box, BoxFill fill, int radius, BoxBorder border, BoxCorners corners)
{
    bool changed = setIfChanged(box, "boxFill", fillName(fill));
    // A radius of 0 or less is tested first and gives an empty value whatever the corners are; 12
    // gives "12", or "top12" for the top corners only. The number has to be in kRadii, since
    // boxRules() writes no rule for others.
    const QString corner = radius <= 0                  ? QString()
                           : corners == BoxCorners::top ? QStringLiteral("top%1").arg(radius)
                                                        : QString::number(radius);
    changed = setIfChanged(box, "boxRadius", corner) || changed;
    // No border is an empty value, so when a box goes from an outline to none the old rule stops
    // matching.
    const QString line = border == BoxBorder::outline      ? QStringLiteral("outline")
                         : border == BoxBorder::outlineTop ? QStringLiteral("outlineTop")
                                                           : QString();
    changed = setIfChanged(box, "boxBorder", line) || changed;
    if (changed)
        repolish(box);
}

QString boxRules()
{
    QString rules;
    // Naming the property twice raises the selector's specificity: two attributes outrank the
    // single one in a page rule, however many types that rule names, so a box keeps its own fill
    // on a coloured page.
    for (const BoxFill fill : kFills)
        rules += QStringLiteral("*[boxFill=\"%1\"][boxFill=\"%1\"] { background: %2; }\n")
                     .arg(fillName(fill), fillColour(fill).name());
    for (const int radius : kRadii) {
        rules +=
            QStringLiteral("*[boxRadius=\"%1\"][boxRadius=\"%1\"] { border-radius: %1px; }\n").arg(radius);
        rules += QStringLiteral("*[boxRadius=\"top%1\"][boxRadius=\"top%1\"] { border-top-left-radius: %1px;"
                                " border-top-right-radius: %1px; }\n")
                     .arg(radius);
    }
    rules += QStringLiteral(
                 "*[boxBorder=\"outline\"][boxBorder=\"outline\"] { border: 1px solid %1; }\n"
                 "*[boxBorder=\"outlineTop\"][boxBorder=\"outlineTop\"] { border-top: 1px solid %1; }\n")
                 .arg(AppTheme::outline().name());
    return rules;
}

// Each property gets its own rules, so size, weight and tone combine freely on one widget. The
// selectors are doubled for the same precedence as in boxRules().
QString textRules()
{
    QString rules;
    for (const TextSize size : kSizes)
        rules += QStringLiteral("*[textSize=\"%1\"][textSize=\"%1\"] { font-size: %1px; }\n").arg(px(size));
    for (const TextWeight weight : kWeights)
        rules += QStringLiteral("*[textWeight=\"%1\"][textWeight=\"%1\"] { font-weight: %1; }\n")
                     .arg(static_cast<int>(weight));
    for (const TextTone tone : kTones)
        rules += QStringLiteral("*[textTone=\"%1\"][textTone=\"%1\"] { color: %2; }\n")
                     .arg(toneName(tone), color(tone).name());
    return rules;
}

} // namespace AppStyle
