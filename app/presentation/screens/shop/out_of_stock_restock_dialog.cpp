/*
 * Builds the restock form and runs it as an overlay dialog that answers with a bool. open() awaits
 * that answer, while the buttons start save() and pickDate() as spawned coroutines. Both of these
 * suspend, so they hold a guard and check it before touching members again. The chosen date goes
 * through setChosenDate(), which keeps the stored value and the button text in step.
 */
#include "presentation/screens/shop/out_of_stock_restock_dialog.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "core/utils/fmt.h"
#include "core/utils/units.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shop.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/errors/friendly_error.h"
#include "presentation/screens/shop/stock_date_picker.h"
#include "presentation/widgets/common/decimal_field.h"
#include "presentation/widgets/common/dialog_card.h"
#include "presentation/widgets/common/kv_text_field.h"
#include "presentation/widgets/common/material_icon.h"

#include "kit/clock.h"
#include "kit/guard.h"
#include "kit/overlay.h"
#include "kit/spawn.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr char16_t kCalendar = 0xE916;

} // namespace

// Whether a date is needed is decided once, from the product as it was when the dialog was built.
// The profile texts are held by reference and must outlive the dialog.
OutOfStockRestockDialog::OutOfStockRestockDialog(ShopController &controller, const ProductModel &product,
                                                 const AppLocalizations &profile, QWidget *parent)
    : QWidget(parent), m_controller(&controller), m_product(product), m_profile(profile),
      m_needsDate(product.expiryDate().has_value())
{
    setObjectName(QStringLiteral("restockDialog"));
    const AppLocalizations &l = AppLocalizations::current();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *card = new DialogCard(Texts::restock(l));
    auto *text = new QLabel(Texts::enterRestockQuantity(l));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    AppStyle::setText(text, TextSize::body, TextTone::inkMuted);
    card->addContent(text);
    KvTextField::Options options = DecimalField::options();
    options.maxLength = 1000;
    m_quantity = new KvTextField(Texts::stock(l), options);
    m_quantity->setObjectName(QStringLiteral("restockQuantity"));
    // A product without a recorded created stock starts at zero, which save() refuses until a
    // quantity is typed.
    m_quantity->setText(formatQtyPlain(product.unitType(), product.createdStock().value_or(Decimal())));
    card->addContent(m_quantity);
    if (m_needsDate) {
        // The date texts use the profile's language, while the other texts follow the current one.
        auto *label = new QLabel(Texts::newBatchExpiry(profile));
        label->setTextFormat(Qt::PlainText);
        AppStyle::setText(label, TextSize::note, TextTone::inkMuted);
        card->addContent(label);
        m_dateButton = new QPushButton;
        m_dateButton->setObjectName(QStringLiteral("restockDate"));
        m_dateButton->setCursor(Qt::PointingHandCursor);
        m_dateButton->setIcon(MaterialIcon::icon(kCalendar, 20, AppTheme::inkMuted(), AppTheme::inkFaint()));
        m_dateButton->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; border: 1px solid %2;"
                           " border-radius: 10px; padding: 8px 12px; text-align: left;"
                           " %3 }")
                .arg(AppTheme::fieldFill().name(), AppTheme::outline().name(),
                     AppStyle::text(TextSize::body, AppTheme::ink())));
        connect(m_dateButton, &QPushButton::clicked, this,
                [this] { kit::spawn(pickDate(), "restock date"); });
        card->addContent(m_dateButton);
        // Must come after the button is created: without one, setChosenDate() returns before
        // writing the prompt.
        setChosenDate(std::nullopt);
    }
    m_cancel = card->addTextAction(Texts::cancel(l));
    m_cancel->setObjectName(QStringLiteral("restockCancel"));
    connect(m_cancel, &QPushButton::clicked, this, [this] { kit::Overlay::close(this, false); });
    m_save = card->addRaisedAction(Texts::save(l));
    m_save->setObjectName(QStringLiteral("restockSave"));
    connect(m_save, &QPushButton::clicked, this, [this] { kit::spawn(save(), "restock"); });
    column->addWidget(card);
}

// The product is taken by value so the coroutine owns its copy; the controller and the profile
// texts are references that the caller keeps alive.
QCoro::Task<bool> OutOfStockRestockDialog::open(ShopController &controller, ProductModel product,
                                                const AppLocalizations &profile)
{
    const QVariant answer =
        co_await kit::Overlay::instance().dialog(new OutOfStockRestockDialog(controller, product, profile));
    // A dismissed dialog gives an empty answer, which converts to false like a cancel.
    co_return answer.toBool();
}

void OutOfStockRestockDialog::setChosenDate(const std::optional<QDate> &date)
{
    // Stored even when there is no date button; save() leaves it out for a product that needs no
    // date.
    m_date = date;
    if (!m_dateButton)
        return;
    m_dateButton->setText(date ? Fmt::day(*date) : Texts::chooseDateRequired(m_profile));
}

QCoro::Task<> OutOfStockRestockDialog::pickDate()
{
    const kit::Guard self(this);
    const QDateTime now = kit::Clock::current().now().toLocalTime();
    // Today cannot be picked. Opened at noon on 10 March, the range starts on 11 March, the picker
    // proposes 9 April (2,592,000 s is 30 days) and ends 3,650 days ahead. A date chosen earlier
    // is proposed again instead.
    const QDate first = now.date().addDays(1);
    const QDate initial = m_date ? *m_date : now.addSecs(2'592'000).date();
    const QDate last = now.addSecs(315'360'000).date();
    const std::optional<QDate> picked = co_await StockDatePicker::pick(first, initial, last, m_profile);
    // The dialog may have been closed while the picker was open, and a picker left without a
    // choice keeps the earlier date.
    if (self && picked)
        setChosenDate(picked);
}

QCoro::Task<> OutOfStockRestockDialog::save()
{
    // Clicks are spawned, not awaited, so a second call can arrive while the first is still
    // suspended; it ends here.
    if (m_saving)
        co_return;
    const AppLocalizations &l = AppLocalizations::current();
    // An unreadable number says so under its field, and is refused below as no number.
    m_quantity->validate();
    const std::optional<Decimal> typed = DecimalField::value(m_quantity->text());
    const Decimal quantity = typed.value_or(Decimal());
    // An empty or unreadable field has become 0 by now, so this one test refuses it together with
    // typed zeros and negatives.
    if (quantity <= 0) {
        AppSnackbar::error(Texts::error(l));
        co_return;
    }
    if (m_needsDate && !m_date) {
        AppSnackbar::error(Texts::enterNewBatchExpiry(m_profile));
        co_return;
    }
    QPointer<ShopController> controller = m_controller;
    if (!controller)
        co_return;
    // Taken before the await: once the dialog is gone, even reading m_saving would touch freed
    // memory.
    const kit::Guard self(this);
    m_saving = true;
    m_save->setEnabled(false);
    try {
        co_await controller->restoreStock(m_product.id(), m_needsDate ? m_date : std::nullopt, quantity);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        // Only a failure unlocks the form for another try with the typed values intact. After
        // success the flag stays set while the dialog closes, so the same stock is not restored
        // twice.
        m_saving = false;
        m_save->setEnabled(true);
        AppSnackbar::error(friendlyError(error));
        co_return;
    }
    if (!self)
        co_return;
    AppSnackbar::success(Texts::success(l));
    kit::Overlay::close(this, true);
}
