/*
 * Supplies the parts and the control flow that the money record forms build on. A subclass creates
 * the chips, the free text field, the date row and the spinner, then calls finish to wrap its body
 * and add the buttons. These calls fill member pointers that setDate, markChoice and runSave use
 * without a null test, so they must come first. The save button starts the subclass's save, which
 * can hand its write to runSave for the waiting, the error message and the closing.
 */
#include "presentation/screens/shop/money_form_dialog.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "core/utils/fmt.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "presentation/errors/friendly_error.h"
#include "presentation/screens/shop/stock_date_picker.h"
#include "presentation/widgets/common/chip_row.h"
#include "presentation/widgets/common/dialog_card.h"
#include "presentation/widgets/common/kv_text_field.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/progress_spinner.h"

#include "kit/guard.h"
#include "kit/overlay.h"
#include "kit/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kMaxFormHeight = 520;
constexpr char16_t kCalendar = 0xE916;

} // namespace

MoneyFormDialog::MoneyFormDialog(const QString &prefix, QWidget *parent) : QWidget(parent), m_prefix(prefix)
{}

QStringList MoneyFormDialog::choiceCodes(std::span<const Choice> choices)
{
    QStringList codes;
    for (const Choice &c : choices)
        codes << QString::fromLatin1(c.code);
    return codes;
}

QString MoneyFormDialog::choiceLabel(std::span<const Choice> choices, const QString &code)
{
    for (const Choice &c : choices) {
        if (code == QLatin1String(c.code))
            return c.label(AppLocalizations::current());
    }
    // A text that matches no code comes back as it is, so a free text saved in place of a code can
    // be shown by the same call.
    return code;
}

QLabel *MoneyFormDialog::caption(const QString &text)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    AppStyle::setText(label, TextSize::note, TextTone::inkMuted);
    return label;
}

ChipRow *MoneyFormDialog::choiceChips(std::span<const Choice> choices,
                                      const std::function<void(const QString &)> &select)
{
    const AppLocalizations &l = AppLocalizations::current();
    auto *chips = new ChipRow;
    chips->setFixedHeight(48);
    for (const Choice &c : choices) {
        const QString code = QString::fromLatin1(c.code);
        QPushButton *chip = chips->addChip(c.label(l));
        // The click just reports the code; the chip is marked when the callback calls markChoice.
        connect(chip, &QPushButton::clicked, this, [select, code] { select(code); });
        m_chips.insert(code, chip);
    }
    return chips;
}

KvTextField *MoneyFormDialog::makeOtherField(const QString &label)
{
    KvTextField::Options options;
    options.maxLength = 40;
    m_other = new KvTextField(label, options);
    m_other->setObjectName(m_prefix + QStringLiteral("Other"));
    return m_other;
}

void MoneyFormDialog::markChoice(const QString &code)
{
    for (auto it = m_chips.cbegin(); it != m_chips.cend(); ++it)
        ChipRow::setSelected(it.value(), it.key() == code);
    // Hiding the field does not clear it, so a text typed under "other" returns when the user
    // comes back to that chip.
    m_other->setVisible(code == QLatin1String("other"));
}

QHBoxLayout *MoneyFormDialog::dateRow(QWidget *box)
{
    const AppLocalizations &l = AppLocalizations::current();
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(caption(Texts::date(l)));
    row->addStretch(1);
    m_dateButton = new QPushButton;
    m_dateButton->setObjectName(m_prefix + QStringLiteral("Date"));
    m_dateButton->setCursor(Qt::PointingHandCursor);
    m_dateButton->setIcon(MaterialIcon::icon(kCalendar, 20, AppTheme::accentStrong(), AppTheme::inkFaint()));
    m_dateButton->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; %1 }")
            .arg(AppStyle::text(TextSize::body, TextWeight::medium, AppTheme::ink())));
    connect(m_dateButton, &QPushButton::clicked, this,
            [this] { kit::spawn(pickDate(), (m_prefix + QStringLiteral(" date")).toUtf8().constData()); });
    row->addWidget(m_dateButton);
    return row;
}

ProgressSpinner *MoneyFormDialog::makeSpinner()
{
    m_spinner = new ProgressSpinner(22, 2.5, AppTheme::accentStrong());
    m_spinner->setObjectName(m_prefix + QStringLiteral("Saving"));
    m_spinner->hide();
    return m_spinner;
}

void MoneyFormDialog::finish(QVBoxLayout *column, DialogCard *card, QWidget *body)
{
    const AppLocalizations &l = AppLocalizations::current();
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("formScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("#formScroll, #formBody { background: transparent; }"));
    scroll->setWidget(body);
    // The scroll area reserves the body's full height up to the limit: a body of 380 pixels
    // reserves 380, one of 700 reserves 520 and can be scrolled for the rest.
    scroll->setMinimumHeight(std::min(body->sizeHint().height(), kMaxFormHeight));
    card->addContent(scroll);

    m_cancel = card->addTextAction(Texts::cancel(l));
    m_cancel->setObjectName(m_prefix + QStringLiteral("Cancel"));
    connect(m_cancel, &QPushButton::clicked, this, [this] { kit::Overlay::close(this, false); });
    m_save = card->addRaisedAction(Texts::save(l));
    m_save->setObjectName(m_prefix + QStringLiteral("Save"));
    connect(m_save, &QPushButton::clicked, this,
            [this] { kit::spawn(save(), (m_prefix + QStringLiteral(" save")).toUtf8().constData()); });
    column->addWidget(card);
}

void MoneyFormDialog::setDate(const QDate &date)
{
    m_date = date;
    m_dateButton->setText(Fmt::day(date));
}

QCoro::Task<> MoneyFormDialog::pickDate()
{
    const kit::Guard self(this);
    const std::optional<QDate> picked = co_await StockDatePicker::pick(
        QDate(2023, 1, 1), m_date, QDate(2100, 1, 1), AppLocalizations::current());
    // No date means the picker was left without a choice, and the old day stays.
    if (self && picked)
        setDate(*picked);
}

// Takes the write by value, so the function and what it captured live in the coroutine while it
// waits. It does not test m_saving itself; LossFormDialog::save does that before calling.
QCoro::Task<> MoneyFormDialog::runSave(std::function<QCoro::Task<>()> write)
{
    const kit::Guard self(this);
    m_saving = true;
    m_save->setEnabled(false);
    m_spinner->show();
    try {
        co_await write();
    } catch (const std::exception &error) {
        // The form may have been destroyed during the write, and its widgets with it; then nothing
        // is reset and no message appears.
        if (!self)
            co_return;
        // Puts the form back as it was before the save, with the fields untouched, so the user can
        // correct or retry.
        m_saving = false;
        m_save->setEnabled(true);
        m_spinner->hide();
        AppSnackbar::error(friendlyError(error));
        co_return;
    }
    if (!self)
        co_return;
    // After a success m_saving stays set and the button stays disabled, so a click during the
    // closing cannot start a second write.
    kit::Overlay::close(this, true);
}
