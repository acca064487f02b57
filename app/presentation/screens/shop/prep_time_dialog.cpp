/*
 * Lets either a chip or a typed number set the minutes, with minutesFor() as the one rule for
 * both. Tapping a chip stores its minutes and empties the field; typing leaves the stored chip
 * alone but takes its mark away. Accepting validates the field and closes the overlay with an int,
 * which ask() turns into the caller's result.
 */
#include "presentation/screens/shop/prep_time_dialog.h"

#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shop.h"
#include "presentation/widgets/common/decimal_field.h"
#include "presentation/widgets/common/kv_text_field.h"

#include "kit/overlay.h"

#include <QGridLayout>
#include <QPointer>
#include <QPushButton>

#include <climits>

PrepTimeDialog::PrepTimeDialog(QWidget *parent)
    : DialogCard(Texts::choosePrepTime(AppLocalizations::current()), parent)
{
    setObjectName(QStringLiteral("prepTimeDialog"));
    const AppLocalizations &l = AppLocalizations::current();
    auto *chips = new QWidget;
    auto *grid = new QGridLayout(chips);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    for (int minutes : choices()) {
        auto *chip = new QPushButton(QStringLiteral("%1 %2").arg(minutes).arg(Texts::minutes(l)));
        chip->setObjectName(QStringLiteral("prepChip%1").arg(minutes));
        chip->setProperty("variant", "chip");
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [this, minutes] { choose(minutes); });
        // The chip isn't appended yet, so the size is its index, laid out three to a row: 45 has
        // index 2 and goes to row 0, column 2; 60 has index 3 and goes to row 1, column 0.
        grid->addWidget(chip, int(m_chips.size()) / 3, int(m_chips.size()) % 3);
        // Kept in the order of choices(), which chip() relies on to find a button by its minutes.
        m_chips.append(chip);
    }
    addContent(chips);

    KvTextField::Options options = DecimalField::options({}, DecimalField::Kind::whole);
    options.validator = &PrepTimeDialog::customProblem;
    // Unmarks the chip once something is typed, and marks it again when the field is emptied.
    options.onChanged = [this](const QString &) { redraw(); };
    m_custom = new KvTextField(Texts::customDurationMinutes(l), options);
    m_custom->setObjectName(QStringLiteral("prepCustom"));
    addContent(m_custom);

    m_cancel = addTextAction(Texts::cancel(l));
    m_cancel->setObjectName(QStringLiteral("prepCancel"));
    // Closes without an answer, which ask() reads as none.
    connect(m_cancel, &QPushButton::clicked, this, [this] { kit::Overlay::close(this); });
    m_accept = addRaisedAction(Texts::accept(l));
    m_accept->setObjectName(QStringLiteral("prepAccept"));
    connect(m_accept, &QPushButton::clicked, this, [this] { accept(); });
    // Marks the default chip; needs the chips and the field to exist.
    redraw();
}

const QList<int> &PrepTimeDialog::choices()
{
    static const QList<int> list{15, 30, 45, 60, 90, 120};
    return list;
}

std::optional<int> PrepTimeDialog::minutesFor(const QString &customText, int chosen)
{
    // A text of spaces counts as empty.
    if (customText.trimmed().isEmpty())
        return chosen;
    const std::optional<Decimal> custom = DecimalField::value(customText, DecimalField::Kind::whole);
    // The upper bound keeps the conversion below within an int: 2147483647 passes, 2147483648
    // gives none, and so does 0.
    if (!custom || *custom < Decimal::fromInteger(1) || *custom > Decimal::fromInteger(INT_MAX))
        return std::nullopt;
    // Both sides are in the same scale, so the division gives whole minutes: 45 over 1 is 45.
    return int(custom->millionths() / Decimal::fromInteger(1).millionths());
}

QString PrepTimeDialog::customProblem(const QString &customText)
{
    // Tests whether there is a value, not what it is: an empty text gives the 0 passed here, which
    // counts as no problem.
    if (minutesFor(customText, 0))
        return {};
    return Texts::prepMinutesAtLeastOne(AppLocalizations::current());
}

void PrepTimeDialog::accept()
{
    if (!m_custom->validate())
        return;
    if (const std::optional<int> minutes = result())
        kit::Overlay::close(this, *minutes);
}

QCoro::Task<std::optional<int>> PrepTimeDialog::ask()
{
    const QVariant result = co_await kit::Overlay::instance().dialog(new PrepTimeDialog);
    // A dismissed dialog answers with no int; toInt() would turn that into 0 minutes.
    if (result.typeId() != QMetaType::Int)
        co_return std::nullopt;
    co_return result.toInt();
}

QString PrepTimeDialog::customText() const
{
    return m_custom->text();
}

QPushButton *PrepTimeDialog::chip(int minutes) const
{
    const qsizetype at = choices().indexOf(minutes);
    // Minutes that are not among the choices have no chip.
    return at < 0 ? nullptr : m_chips.at(at);
}

bool PrepTimeDialog::isChipSelected(int minutes) const
{
    // With 60 chosen and "20" typed, no chip is selected; clearing the text selects 60 again.
    return minutes == m_chosen && customText().isEmpty();
}

void PrepTimeDialog::choose(int minutes)
{
    m_chosen = minutes;
    // Set after m_chosen, so a redraw started by the text change already sees the new choice.
    m_custom->setText(QString());
    // Removes a message left by an earlier refused accept.
    m_custom->clearError();
    // Needed even if the field was already empty, when no text change would cause a redraw.
    redraw();
}

void PrepTimeDialog::redraw()
{
    // A click toggles a checkable chip by itself; the choice decides, a tap on the chosen one included.
    for (int minutes : choices())
        chip(minutes)->setChecked(isChipSelected(minutes));
}
