/*
 * Builds the frame the pickers share. The constructor makes the heading and the search field; a
 * derived sheet then adds its list and footer with setBody(). present() gives the sheet to the
 * overlay and waits until closeWith(), or a dismissal, ends the wait. Whether the answer is valid
 * tells the two apart.
 */
#include "presentation/screens/shop/pos_sheet.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/input_sanitizer.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_shop.h"
#include "presentation/screens/shop/pos_rows_model.h"
#include "presentation/widgets/common/material_icon.h"

#include "kit/overlay.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr char16_t kPosSheetSearchGlyph = 0xE8B6;
// The least height of a row, and the height assumed when there is no row to measure.
constexpr int kPosSheetRowHeight = 52;

} // namespace

PosSheet::PosSheet(const QString &title, const QString &hint, QWidget *parent) : QFrame(parent)
{
    // Styled by a property: each sheet names its card for itself.
    setProperty("posSheet", true);
    // Matches on the property, set just before, so the card's background and round corners don't
    // reach the heading, which is a QFrame too.
    setStyleSheet(QStringLiteral("QFrame[posSheet=\"true\"] { background: %1; border-top-left-radius: 20px;"
                                 " border-top-right-radius: 20px; }")
                      .arg(AppTheme::white().name()));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(16, 16, 16, 16);
    m_column->setSpacing(10);
    auto *heading = new QLabel(title);
    heading->setTextFormat(Qt::PlainText);
    AppStyle::setText(heading, TextSize::subtitle, TextWeight::bold, TextTone::ink);
    m_column->addWidget(heading);
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("posSheetSearch"));
    SanitizingFormatter::install(m_search);
    m_search->setPlaceholderText(hint);
    m_search->addAction(
        MaterialIcon::icon(kPosSheetSearchGlyph, 20, AppTheme::inkFaint(), AppTheme::inkFaint()),
        QLineEdit::LeadingPosition);
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: none; border-radius: %2px;"
                                           " padding: 8px; font-size: %3px; }")
                                .arg(AppTheme::fieldFill().name())
                                .arg(AppTheme::fieldRadius)
                                .arg(AppStyle::px(TextSize::body)));
    m_column->addWidget(m_search);
}

void PosSheet::setBody(QWidget *body, QWidget *footer)
{
    // The body takes the spare height; a footer keeps its own and stays at the bottom.
    m_column->addWidget(body, 1);
    if (footer)
        m_column->addWidget(footer);
}

QCoro::Task<> PosSheet::present()
{
    // The overlay deletes the sheet once closed, later: an answer found it still there.
    const QPointer<PosSheet> self(this);
    const QVariant answer = co_await kit::Overlay::instance().bottomSheet(this);
    // An invalid answer means the sheet was closed without a choice. The pointer is tested first,
    // since emitting on a deleted sheet would crash.
    if (self && !answer.isValid())
        emit cancelled();
}

void PosSheet::closeWith(const QVariant &answer)
{
    kit::Overlay::close(this, answer);
}

// The list is returned without a parent, for the caller's layout to take.
QListView *PosSheet::makeList(const QString &name, PosRowsModel *model)
{
    auto *list = new QListView;
    list->setObjectName(name);
    // setModel() doesn't take ownership; as a child, the model is deleted with the list.
    model->setParent(list);
    list->setModel(model);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setFrameShape(QFrame::NoFrame);
    list->setUniformItemSizes(true);
    list->setIconSize(QSize(22, 22));
    list->setStyleSheet(
        QStringLiteral("QListView { background: %1; %3 }"
                       "QListView::item { padding: 6px 4px; border-bottom: 1px solid %2; }")
            .arg(AppTheme::white().name(), AppTheme::surface().name(), AppStyle::font(TextSize::body)));
    // Rows of one height, that of a two-line row: a name without its phone line keeps the height
    // of the rows that have one.
    list->ensurePolished();
    // A sample two-line row, there only to be measured with the list's own font and padding. No
    // row height is set yet, so the delegate measures the text itself.
    model->setSource({1, [](int) { return QString(); }, [](int) { return QStringLiteral("A\n1"); }, {}});
    // A measured 60 is kept, a measured 44 is raised to 52.
    model->setRowHeight(std::max(list->sizeHintForRow(0), kPosSheetRowHeight));
    // Removes the sample; the list stays empty until the sheet's first fill.
    model->setSource({});
    return list;
}

void PosSheet::fitHeight(QListView *list, int rows)
{
    // `rows` must match the model's source, already set: with no row in the model the size hint is
    // -1.
    const int row = rows > 0 ? list->sizeHintForRow(0) : kPosSheetRowHeight;
    // Room for at least 1 row and at most 12. With rows of 52, 3 rows ask for 156, 40 rows for 624
    // and then scroll, and none for 52.
    list->setMinimumHeight(std::clamp(rows, 1, 12) * row + 2 * list->frameWidth());
}

QLabel *PosSheet::makeEmptyNote(const QString &name)
{
    auto *note = new QLabel(Texts::noResults(AppLocalizations::current()));
    note->setTextFormat(Qt::PlainText);
    note->setObjectName(name);
    note->setAlignment(Qt::AlignCenter);
    note->setStyleSheet(AppStyle::text(TextSize::body, AppTheme::inkFaint()) + QStringLiteral(" padding: 24px;"));
    return note;
}

// Doesn't choose between the two: the sheet's fill() hides one, and a hidden widget takes no room
// in the column.
QWidget *PosSheet::listOrNote(QListView *list, QLabel *note)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(list, 1);
    column->addWidget(note);
    return body;
}
