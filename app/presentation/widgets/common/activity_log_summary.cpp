/*
 * Adds up an activity log and shows the three sums side by side. The constructor creates the cells
 * first, then fills the labels through retranslate and the figures through setEntries, both of
 * which need the widget pointers to be set. An index from 0 to 2 means the same cell in the
 * colours, object names, widget arrays, sums and label texts, so these orders must stay in step. A
 * language change rewrites the labels alone, while the figures change only through setEntries.
 */
#include "presentation/widgets/common/activity_log_summary.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/fmt.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_shared.h"
#include "presentation/widgets/common/clamped_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {

QString css(const QColor &color)
{
    return color.name(QColor::HexRgb);
}

// One line of text drawn centred and scaled down as a whole when wider than the widget.
class FitText : public QWidget
{
public:
    explicit FitText(QWidget *parent) : QWidget(parent)
    {
        // The ignored width lets the layout make the widget narrower than its text; painting then
        // shrinks the text to fit.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

    QString text() const { return m_text; }
    void setText(const QString &text)
    {
        m_text = text;
        // The size hint depends on the text, so the layout has to hear of the change.
        updateGeometry();
        update();
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(m_text), metrics.height()};
    }
    QSize minimumSizeHint() const override { return {0, QFontMetrics(font()).height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // Money reads "50 UM" in both languages.
        painter.setLayoutDirection(Qt::LeftToRight);
        // Font and colour come from the widget itself, where the card's style sheet rule for this
        // object name puts them.
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        const QFontMetricsF metrics(font());
        const qreal natural = metrics.horizontalAdvance(m_text);
        // Text 200 wide in a widget 100 wide gets the scale 0.5. Text that fits keeps 1.0, so it
        // is never enlarged, and an empty text never reaches the division.
        const qreal scale = natural > width() && natural > 0 ? width() / natural : 1.0;
        // With the origin in the middle, scaling shrinks towards the centre: a box from -100 to
        // 100 at scale 0.5 is painted from -50 to 50.
        painter.translate(width() / 2.0, height() / 2.0);
        painter.scale(scale, scale);
        const QRectF box(-natural / 2, -height() / 2.0, natural, height());
        painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, m_text);
    }

private:
    QString m_text;
};

// Recovers the number from a formatted label by dropping spaces, currency letters and other signs:
// "1 250 UM" is parsed as "1250". Only the ASCII digits are kept, not those of other scripts.
Decimal labelNumber(const QString &label)
{
    QString kept;
    for (const QChar c : label)
        if ((c >= u'0' && c <= u'9') || c == u'.')
            kept += c;
    return Decimal::parse(kept).value_or(Decimal());
}

} // namespace

ActivityLogSummary::ActivityLogSummary(QList<ActivityLogEntry> entries, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("activitySummary"));
    // The figures are text: the orders' bright green gives way to its readable shade.
    const QColor colors[3] = {AppTheme::accentText(),
                              activityKindColor(ActivityKind::debtAdded),
                              activityKindColor(ActivityKind::debtPaid)};
    QString style = QStringLiteral("QFrame#activitySummary { background: %1; border: 1px solid %2;"
                                   " border-radius: %3px; }\n"
                                   "QFrame#activitySummaryRule { background: %2; border: none;"
                                   " min-width: 1px; max-width: 1px; }\n")
                        .arg(css(AppTheme::white()), css(AppTheme::outline()))
                        .arg(AppTheme::cardRadius);
    style += QStringLiteral("#activitySummaryLabel { %1 }\n")
                 .arg(AppStyle::text(TextSize::small, AppTheme::inkFaint()));
    // Each figure has a numbered object name because its colour differs; the labels share one name
    // and one rule.
    for (int i = 0; i < 3; ++i)
        style += QStringLiteral("#activitySummaryAmount%1 { %2 }\n")
                     .arg(i)
                     .arg(AppStyle::text(TextSize::lead, TextWeight::bold, colors[i]));
    setStyleSheet(style);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 12, 8, 12);
    row->setSpacing(8);
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            auto *rule = new QFrame(this);
            rule->setObjectName(QStringLiteral("activitySummaryRule"));
            row->addWidget(rule);
        }
        auto *cell = new QVBoxLayout;
        cell->setSpacing(2);
        auto *amount = new FitText(this);
        amount->setObjectName(QStringLiteral("activitySummaryAmount%1").arg(i));
        m_amounts[i] = amount;
        // One line, cut with an ellipsis when the cell is narrow.
        auto *label = new ClampedLabel({}, 1, this);
        label->setObjectName(QStringLiteral("activitySummaryLabel"));
        label->setAlignment(Qt::AlignHCenter);
        // A new QSizePolicy has height-for-width off, so it is switched on for the layout to ask
        // the label's height at the cell's width.
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        label->setSizePolicy(policy);
        m_labels[i] = label;
        cell->addWidget(amount);
        cell->addWidget(label);
        // Equal widths whatever the texts.
        row->addLayout(cell, 1);
    }
    retranslate();
    setEntries(std::move(entries));
}

ActivityLogTotals ActivityLogSummary::totalsOf(const QList<ActivityLogEntry> &entries)
{
    ActivityLogTotals totals;
    // Amounts of 500 and -200 and an order labelled "1 250 UM" give 500 debts added, 200
    // repayments and 1250 purchases.
    for (const ActivityLogEntry &entry : entries) {
        if (entry.amount) {
            if (*entry.amount > 0)
                totals.debtsAdded += *entry.amount;
            else
                totals.repayments -= *entry.amount;
        }
        // Separate from the amount test, so an order with both an amount and a label counts in two
        // totals. Cancelled orders and point-of-sale entries are of other kinds and add nothing to
        // the purchases.
        if (entry.kind == ActivityKind::order && entry.valueLabel)
            totals.purchases += labelNumber(*entry.valueLabel);
    }
    return totals;
}

void ActivityLogSummary::setEntries(QList<ActivityLogEntry> entries)
{
    m_totals = totalsOf(entries);
    const Decimal sums[3] = {m_totals.purchases, m_totals.debtsAdded, m_totals.repayments};
    // m_amounts holds plain QWidget pointers because FitText is known only in this file. The
    // constructor stores nothing but FitText there, which the cast relies on.
    for (int i = 0; i < 3; ++i)
        static_cast<FitText *>(m_amounts[i])->setText(Fmt::money(sums[i]));
}

QString ActivityLogSummary::amountText(int cell) const
{
    // Any other index gives an empty string instead of reading outside the array.
    if (cell < 0 || cell > 2)
        return {};
    return static_cast<FitText *>(m_amounts[cell])->text();
}

QString ActivityLogSummary::labelText(int cell) const
{
    if (cell < 0 || cell > 2)
        return {};
    return m_labels[cell]->text();
}

void ActivityLogSummary::retranslate()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const QString texts[3] = {Texts::purchases(l10n), Texts::debtsPlus(l10n), Texts::payments(l10n)};
    for (int i = 0; i < 3; ++i)
        m_labels[i]->setText(texts[i]);
}

void ActivityLogSummary::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QFrame::changeEvent(event);
}
