/*
 * Runs the shared frame of the money record screens: a header, a period filter, an archive switch
 * and a body that shows either a spinner or the content. A change of period or side starts reread,
 * which fetches behind the visible content, while load covers it with the spinner. Both end in
 * rebuild, which shows the state then in force. Archiving and undoing go through writeThenReload,
 * so a successful write is followed by a load. Coroutines that touch members after a wait check a
 * guard first, because the screen may be destroyed meanwhile.
 */
#include "presentation/screens/shop/money_records_screen.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shop.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/errors/friendly_error.h"
#include "presentation/screens/shop/collapsible_section.h"
#include "presentation/screens/shop/irreversible_confirm.h"
#include "presentation/screens/shop/money_parts.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/widgets/common/date_range_filter.h"
#include "presentation/widgets/common/help_mark.h"
#include "presentation/widgets/common/icon_button.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/progress_spinner.h"

#include "kit/guard.h"

#include <QFrame>
#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr char16_t kArchive = 0xE149;
constexpr char16_t kAdd = 0xE145;

} // namespace

MoneyRecordsScreen::MoneyRecordsScreen(ShopController &controller, const Kind &kind, QWidget *parent)
    : QWidget(parent), m_controller(&controller), m_kind(kind)
{
    setObjectName(kind.objectName);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("#%1, #%1 QAbstractScrollArea, #%1 QAbstractScrollArea > QWidget { background: %2; }")
            .arg(kind.objectName, AppTheme::white().name()));
    m_archiveToggle =
        new IconButton(kArchive, 22, AppTheme::ink(), kind.namePrefix + QStringLiteral("ArchiveToggle"));
    connect(m_archiveToggle, &QToolButton::clicked, this, [this] { setShowArchived(!m_archived); });
    m_addButton = new IconButton(kAdd, 22, AppTheme::ink(), kind.namePrefix + QStringLiteral("Add"));
    connect(m_addButton, &QToolButton::clicked, this, [this] { m_kind.add(); });
    m_header = new BackHeader(kind.title, {new HelpMark(kind.helpKey, 20), m_archiveToggle, m_addButton});

    // setLoading relies on this page order: 0 is the spinner, 1 the content.
    m_body = new QStackedWidget;
    auto *spinnerPage = new QWidget;
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    spinnerLayout->addWidget(new ProgressSpinner(36, 3.5, AppTheme::accentStrong()), 0, Qt::AlignCenter);
    m_body->addWidget(spinnerPage);

    auto *content = new QWidget;
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(8);
    // One filter for the screen's life: after a reload it still shows the range in force.
    m_filter = new DateRangeFilter([this](const std::optional<DateRange> &range) { setRange(range); });
    m_body->addWidget(content);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_body, 1);
}

MoneyRecordsScreen::~MoneyRecordsScreen() = default;

void MoneyRecordsScreen::setShowArchived(bool archived)
{
    const AppLocalizations &l = AppLocalizations::current();
    // A call with the side already shown starts no read, but still refreshes the title and icon
    // and rebuilds.
    const bool changed = archived != m_archived;
    m_archived = archived;
    // Started first: the rows of the other side leave before the rebuild.
    if (changed)
        kit::spawn(reread(false), "records side");
    m_header->setTitle(archived ? m_kind.archivedTitle : m_kind.title);
    m_archiveToggle->setIcon(MaterialIcon::icon(archived ? m_kind.archivedIcon : kArchive, 22,
                                                AppTheme::ink(), AppTheme::inkFaint()));
    m_archiveToggle->setToolTip(archived ? Texts::activeRecords(l) : Texts::archivedRecords(l));
    rebuild();
}

void MoneyRecordsScreen::setRange(const std::optional<DateRange> &range)
{
    if (range == m_range)
        return;
    // The sums are asked for again with a new period, unlike in setShowArchived, which passes
    // false.
    m_range = range;
    kit::spawn(reread(true), "records period");
    rebuild();
}

QCoro::Task<> MoneyRecordsScreen::reread(bool sums)
{
    const kit::Guard self(this);
    // A counter rather than a flag, because reads can overlap: two quick changes of period raise
    // it to 2, the first to finish lowers it to 1, and the last brings it to 0. A failed read
    // lowers it too, since the catch falls through to the decrement.
    ++m_reading;
    try {
        co_await fetch(sums, false);
    } catch (const std::exception &error) {
        // Said, so an empty list or a missing total is not taken for the period's.
        if (self)
            AppSnackbar::error(friendlyError(error));
    }
    if (!self)
        co_return;
    --m_reading;
    rebuild();
}

void MoneyRecordsScreen::setLoading(bool loading)
{
    m_loading = loading;
    m_body->setCurrentIndex(loading ? 0 : 1);
}

QCoro::Task<> MoneyRecordsScreen::load()
{
    const kit::Guard self(this);
    setLoading(true);
    try {
        co_await fetch(true, true);
    } catch (const std::exception &) {
        // What was shown before stays; nothing is said.
    }
    if (!self)
        co_return;
    // Rebuilt while the spinner still covers the content, so the old rows are not seen between the
    // two steps.
    rebuild();
    setLoading(false);
}

QVBoxLayout *MoneyRecordsScreen::bannerBlock(const QString &title, QLabel *total, const QColor &colour,
                                             const QString &bannerName)
{
    auto *block = new QVBoxLayout;
    block->setContentsMargins(16, 0, 16, 0);
    block->setSpacing(8);
    block->addWidget(MoneyParts::banner(title, total, colour, bannerName));
    // Left empty here; setBreakdown puts its section in this layout, so bannerBlock has to run
    // before the first section is set.
    m_breakdownBox = new QVBoxLayout;
    m_breakdownBox->setContentsMargins(0, 0, 0, 0);
    block->addLayout(m_breakdownBox);
    return block;
}

void MoneyRecordsScreen::setBreakdown(CollapsibleSection *section)
{
    // The open state is read before the old section is deleted and passed to the new one, so a
    // rebuild does not fold what the user opened. Passing null removes the section, and the next
    // one starts closed.
    const bool wasOpen = m_breakdown && m_breakdown->isOpen();
    delete m_breakdown;
    m_breakdown = section;
    if (section) {
        section->setOpen(wasOpen);
        m_breakdownBox->addWidget(section);
    }
}

kit::LazyList *MoneyRecordsScreen::makeList(const QString &name, int estimatedRowHeight)
{
    auto *list = new kit::LazyList;
    list->setObjectName(name);
    list->setFrameShape(QFrame::NoFrame);
    list->setPadding(QMargins(16, 4, 16, 16));
    list->setSpacing(10);
    list->setEstimatedRowHeight(estimatedRowHeight);
    return list;
}

QLabel *MoneyRecordsScreen::makeEmptyLabel(const QString &name)
{
    auto *label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    AppStyle::setText(label, TextSize::label, TextTone::inkFaint);
    return label;
}

QStackedWidget *MoneyRecordsScreen::listStack(QWidget *list, QLabel *empty)
{
    // The list is page 0 and so shows first; the empty label is page 1.
    auto *stack = new QStackedWidget;
    stack->addWidget(list);
    stack->addWidget(empty);
    return stack;
}

QCoro::Task<> MoneyRecordsScreen::reloadWhenSaved(QCoro::Task<bool> form)
{
    const kit::Guard self(this);
    const bool saved = co_await std::move(form);
    if (!self || !saved)
        co_return;
    // Announced before the reload, since load stays silent on failure and the record is saved
    // either way.
    AppSnackbar::success(Texts::success(AppLocalizations::current()));
    co_await load();
}

QCoro::Task<bool> MoneyRecordsScreen::writeThenReload(std::function<QCoro::Task<>()> write)
{
    const kit::Guard self(this);
    try {
        co_await write();
    } catch (const std::exception &error) {
        // Said, so the unchanged list is not taken for a done change.
        if (self)
            AppSnackbar::error(friendlyError(error));
        co_return false;
    }
    if (!self)
        co_return false;
    co_await load();
    // True means the write went through and the screen still exists. It says nothing about the
    // reload, because load swallows its exceptions.
    co_return !self.isNull();
}

QCoro::Task<> MoneyRecordsScreen::archiveRecord(bool archiving, std::function<QCoro::Task<>()> write)
{
    // Holds no guard of its own: a true result means the screen was still there, and nothing below
    // touches a member.
    if (!co_await writeThenReload(std::move(write)))
        co_return;
    const AppLocalizations &l = AppLocalizations::current();
    AppSnackbar::success(archiving ? Texts::hiddenKeptInReports(l) : Texts::restored(l));
}

// The arguments are taken by value because they must last through the confirmation and the write,
// when the caller's own strings may be gone.
QCoro::Task<> MoneyRecordsScreen::undoRecord(QString title, QString text,
                                             std::function<QCoro::Task<>()> write, QString done)
{
    const kit::Guard self(this);
    const bool confirmed = co_await confirmIrreversible(title, text);
    if (!self || !confirmed)
        co_return;
    // The write function is first called here, after the user has confirmed; a refusal drops it
    // unused.
    if (co_await writeThenReload(std::move(write)))
        AppSnackbar::success(done);
}
