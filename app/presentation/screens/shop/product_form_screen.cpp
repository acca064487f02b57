/*
 * Builds the form that adds or edits a product, fills it from the product being edited and keeps
 * its labels, margin and visible rows in step with what is typed. The constructor takes the
 * product and the profile's language first, then builds the fields from top to bottom, fills them
 * and draws once. After that, changes of unit, price, cost or discount come back to redraw(),
 * which sets the varying parts from the fields and members. problem() gathers the same fields for
 * the checks. Saving and barcode printing run as coroutines started by kit::spawn.
 */
#include "presentation/screens/shop/product_form_screen.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "core/utils/fmt.h"
#include "core/utils/units.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shop.h"
#include "presentation/controllers/auth/account_language.h"
#include "presentation/controllers/session/session.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/errors/friendly_error.h"
#include "presentation/printing/receipt_service.h"
#include "presentation/screens/shared/photo_picker.h"
#include "presentation/screens/shop/product_barcode_box.h"
#include "presentation/screens/shop/product_expiry_picker.h"
#include "presentation/screens/shop/product_form_checks.h"
#include "presentation/widgets/common/app_button.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/widgets/common/decimal_field.h"
#include "presentation/widgets/common/help_mark.h"
#include "presentation/widgets/common/kv_text_field.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/text_input_formatter.h"

#include "kit/clock.h"
#include "kit/guard.h"
#include "kit/spawn.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using ProductFormChecks::number;

QLabel *note(const QString &text, const QString &name = {})
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(name);
    label->setWordWrap(true);
    AppStyle::setText(label, TextSize::small, TextTone::inkFaint);
    return label;
}

QCheckBox *toggle(const QString &title, const QString &name)
{
    auto *box = new QCheckBox(title);
    box->setObjectName(name);
    box->setCursor(Qt::PointingHandCursor);
    box->setStyleSheet(QStringLiteral("QCheckBox { %1 spacing: 10px; }")
                           .arg(AppStyle::text(TextSize::body, AppTheme::ink())));
    return box;
}

KvTextField::Options decimalField(const QString &hint = {})
{
    return DecimalField::options(hint);
}

// A typed amount exactly; 0 when the text is none (the checks then say what is missing).
Decimal typedDecimal(const KvTextField *field)
{
    return DecimalField::value(field->text()).value_or(Decimal());
}

} // namespace

ShopAddProductScreen::ShopAddProductScreen(Session &session, bool isEdit, const QVariant &argument,
                                           QWidget *parent)
    : QWidget(parent), m_session(&session), m_controller(session.shop()), m_isEdit(isEdit)
{
    setObjectName(QStringLiteral("ShopAddProductScreen"));
    // A QWidget subclass does not paint a style sheet background by itself; this attribute makes
    // it do so. The object name set above is what the selector matches.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#ShopAddProductScreen, #ShopAddProductScreen QScrollArea,"
                                 " #productFormContent { background: %1; }")
                      .arg(AppTheme::white().name()));
    // Only a QVariant holding exactly a ProductModel fills m_product. Otherwise m_isEdit can be
    // true with no product, so stockLocked() and problem() test m_product before reading it.
    if (isEdit && argument.metaType() == QMetaType::fromType<ProductModel>())
        m_product = argument.value<ProductModel>();
    // Must be read before buildForm(), which already needs profile(). The profile's texts go by
    // this kept code, while redraw() asks for the interface's language each time.
    m_profileLanguage = AccountLanguage::code();

    auto *header = new BackHeader(title(), {new HelpMark(QStringLiteral("shop_add_product"), 20)});
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("productFormScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("productFormContent"));
    buildForm(content);
    scroll->setWidget(content);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header);
    column->addWidget(scroll, 1);
    redraw();
}

ShopAddProductScreen::~ShopAddProductScreen() = default;

QString ShopAddProductScreen::title() const
{
    const AppLocalizations &l = AppLocalizations::current();
    return m_isEdit ? Texts::editProduct(l) : Texts::addProduct(l);
}

// Any code but "fr" gives Arabic, an empty one included, so there is always a language to write
// in.
const AppLocalizations &ShopAddProductScreen::profile() const
{
    if (m_profileLanguage == QLatin1String("fr"))
        return AppLocalizationsFr::instance();
    return AppLocalizationsAr::instance();
}

void ShopAddProductScreen::buildForm(QWidget *content)
{
    const AppLocalizations &l = AppLocalizations::current();
    const AppLocalizations &p = profile();
    auto *form = new QVBoxLayout(content);
    form->setContentsMargins(16, 12, 16, 24);
    form->setSpacing(12);

    buildPhotoAndName(form, p);
    buildSaleMode(form, l);
    buildPrices(form);
    buildStock(form, l, p);
    buildExpiry(form, p);
    buildOptions(form, l, p);
    m_barcodeBox = new ProductBarcodeBox(l);
    connect(m_barcodeBox, &ProductBarcodeBox::printAsked, this,
            [this](const QString &code) { kit::spawn(printBarcode(code), "barcode print"); });
    form->addWidget(m_barcodeBox);

    m_save = new AppButton(m_isEdit ? Texts::save(l) : Texts::addProduct(l),
                           [this] { kit::spawn(_submit(), "save product"); });
    m_save->setObjectName(QStringLiteral("productSave"));
    form->addWidget(m_save);
    form->addStretch(1);
    // Filling comes after every widget exists: ticking the discount box emits toggled, which runs
    // redraw(), and that reaches the barcode box and the save button, made last.
    fillFromProduct();
}

void ShopAddProductScreen::buildPhotoAndName(QVBoxLayout *form, const AppLocalizations &p)
{
    m_photo = new PhotoPicker(
        m_session, QString(), m_product ? m_product->photoUrl().value_or(QString()) : QString(),
        [this](const QString &file) {
            // The lambda reaches m_photo through this when a photo is picked, by which time the
            // assignment is done. The new file is held apart from the stored photo's URL, which
            // stays in m_product.
            m_pickedPhoto = file;
            m_photo->setFile(file);
        },
        100);
    m_photo->setObjectName(QStringLiteral("productPhoto"));
    m_photo->setFallbackGlyph(MaterialIcon::inventory2);
    form->addWidget(m_photo, 0, Qt::AlignHCenter);

    KvTextField::Options nameOptions;
    nameOptions.hint = Texts::productNameExample(p);
    nameOptions.maxLength = 30;
    m_name = new KvTextField(Texts::productName(p), nameOptions);
    m_name->setObjectName(QStringLiteral("productName"));
    form->addWidget(m_name);
}

void ShopAddProductScreen::buildSaleMode(QVBoxLayout *form, const AppLocalizations &l)
{
    auto *modeTitle = new QLabel(Texts::saleMode(l));
    modeTitle->setTextFormat(Qt::PlainText);
    AppStyle::setText(modeTitle, TextSize::body, TextWeight::medium, TextTone::ink);
    form->addWidget(modeTitle);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(10);
    m_unitChip = new QPushButton(Texts::perUnit(l));
    m_kgChip = new QPushButton(Texts::perKilo(l));
    m_unitChip->setObjectName(QStringLiteral("productUnitChip"));
    m_kgChip->setObjectName(QStringLiteral("productKgChip"));
    for (QPushButton *chip : {m_unitChip, m_kgChip}) {
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(
            QStringLiteral(
                "QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 10px;"
                " padding: 8px; %5 }"
                "QPushButton:checked { background: %4; color: %6; font-weight: 700;"
                " border-color: %4; }")
                .arg(AppTheme::fieldFill().name(), AppTheme::ink().name(), AppTheme::outline().name(),
                     AppTheme::success().name(), AppStyle::font(TextSize::body), AppTheme::white().name()));
        chips->addWidget(chip, 1);
    }
    // The chips are checkable but in no button group. A click on the chip already chosen unchecks
    // it, and the redraw() behind setUnitType() checks it again. setChecked() emits no clicked, so
    // this does not loop.
    connect(m_unitChip, &QPushButton::clicked, this, [this] { setUnitType(ProductModel::unitByPiece); });
    connect(m_kgChip, &QPushButton::clicked, this, [this] { setUnitType(ProductModel::unitByWeight); });
    form->addLayout(chips);
    m_unitNote = note(QString(), QStringLiteral("productUnitNote"));
    form->addWidget(m_unitNote);
}

void ShopAddProductScreen::buildPrices(QVBoxLayout *form)
{
    auto *prices = new QHBoxLayout;
    prices->setSpacing(10);
    // Both fields share these options, so an edit to either one recomputes the margin. Their
    // labels start empty because they depend on the unit; redraw() sets them.
    KvTextField::Options priceOptions = decimalField();
    priceOptions.onChanged = [this](const QString &) { redraw(); };
    m_price = new KvTextField(QString(), priceOptions);
    m_price->setObjectName(QStringLiteral("productPrice"));
    m_cost = new KvTextField(QString(), priceOptions);
    m_cost->setObjectName(QStringLiteral("productCost"));
    prices->addWidget(m_price, 1);
    prices->addWidget(m_cost, 1);
    form->addLayout(prices);
    m_margin = new QLabel;
    m_margin->setTextFormat(Qt::PlainText);
    m_margin->setObjectName(QStringLiteral("productMargin"));
    form->addWidget(m_margin);
}

void ShopAddProductScreen::buildStock(QVBoxLayout *form, const AppLocalizations &l, const AppLocalizations &p)
{
    KvTextField::Options stockOptions = DecimalField::options(Texts::availableQuantity(l));
    // The accepted characters follow the unit chosen at the time of the edit.
    stockOptions.inputFormatters = {[this](const TextEditingValue &before, const TextEditingValue &after) {
        // m_unitType is read at each edit, so one field serves both units: decimals by weight,
        // whole numbers by piece. A formatter chosen once here would keep the unit the form was
        // built with.
        const auto kind = m_unitType == ProductModel::unitByWeight ? DecimalField::Kind::decimal
                                                                   : DecimalField::Kind::whole;
        return DecimalField::characters(kind)(before, after);
    }};
    m_stock = new KvTextField(QString(), stockOptions);
    m_stock->setObjectName(QStringLiteral("productStock"));
    form->addWidget(m_stock);
    m_lockedNote = note(Texts::productOutOfStockHint(p), QStringLiteral("productLockedNote"));
    form->addWidget(m_lockedNote);
    // Shown once a save found the stock moved since the form opened.
    m_stockNow = new QLabel;
    m_stockNow->setTextFormat(Qt::PlainText);
    m_stockNow->setObjectName(QStringLiteral("productStockNow"));
    AppStyle::setText(m_stockNow, TextSize::small, TextWeight::medium, TextTone::warning);
    form->addWidget(m_stockNow);
    form->addWidget(note(Texts::stockAlertHint(p)));
}

void ShopAddProductScreen::buildExpiry(QVBoxLayout *form, const AppLocalizations &p)
{
    auto *expiryLabel = new QLabel(Texts::expiryDateOptional(p));
    expiryLabel->setTextFormat(Qt::PlainText);
    AppStyle::setText(expiryLabel, TextSize::note, TextTone::inkMuted);
    form->addWidget(expiryLabel);
    m_expiryPicker = new ProductExpiryPicker(p, std::nullopt);
    form->addWidget(m_expiryPicker);
}

void ShopAddProductScreen::buildOptions(QVBoxLayout *form, const AppLocalizations &l,
                                        const AppLocalizations &p)
{
    // One parent for the box and its hint lets redraw() hide both at once when the product is sold
    // by weight. Hiding leaves the box's tick as it was.
    m_halfRow = new QWidget;
    auto *halfColumn = new QVBoxLayout(m_halfRow);
    halfColumn->setContentsMargins(0, 0, 0, 0);
    halfColumn->setSpacing(2);
    m_half = toggle(Texts::sellByHalfUnit(p), QStringLiteral("productHalf"));
    halfColumn->addWidget(m_half);
    halfColumn->addWidget(note(Texts::halfStepHint(p)));
    form->addWidget(m_halfRow);

    m_discountOn = toggle(Texts::enableDiscount(l), QStringLiteral("productDiscountOn"));
    connect(m_discountOn, &QCheckBox::toggled, this, [this] { redraw(); });
    form->addWidget(m_discountOn);
    KvTextField::Options discountOptions = decimalField(QStringLiteral("0"));
    discountOptions.onChanged = [this](const QString &) { redraw(); };
    m_discount = new KvTextField(Texts::discountValue(l), discountOptions);
    m_discount->setObjectName(QStringLiteral("productDiscount"));
    form->addWidget(m_discount);

    m_creditBan = toggle(Texts::forbidCreditForProduct(l), QStringLiteral("productCreditBan"));
    // setStyleSheet() replaces the whole sheet, so the rule for the ticked state is appended to
    // the one toggle() set.
    m_creditBan->setStyleSheet(
        m_creditBan->styleSheet() +
        QStringLiteral("QCheckBox:checked { color: %1; }").arg(AppTheme::error().name()));
    form->addWidget(m_creditBan);

    m_notify = toggle(Texts::notifyShopCustomers(p), QStringLiteral("productNotify"));
    form->addWidget(m_notify);
    form->addWidget(note(Texts::notifyCustomersHint(p)));
}

// The edited product's values in the fields, as stored.
void ShopAddProductScreen::fillFromProduct()
{
    if (m_product) {
        const ProductModel &product = *m_product;
        m_prefillName = product.nameAr();
        m_name->setText(product.nameAr());
        // Plain decimals: a price of 12.5 stays 12.5 when saved untouched.
        m_price->setText(trimNum(product.price()));
        m_cost->setText(trimNum(product.capitalCost()));
        m_discount->setText(trimNum(product.discountValue()));
        m_prefillStock = trimNum(product.stock());
        m_seenStock = product.stock();
        m_stock->setText(m_prefillStock);
        m_barcodeBox->setValue(product.barcode().value_or(QString()));
        // A stored unit other than by weight is taken as by piece, so the form is always in one of
        // its two modes. It is set before the discount box below, whose toggled signal may redraw
        // the form from it.
        m_unitType = product.unitType() == ProductModel::unitByWeight ? ProductModel::unitByWeight
                                                                      : ProductModel::unitByPiece;
        m_discountOn->setChecked(product.discountActive());
        m_creditBan->setChecked(product.debtBanned());
        m_half->setChecked(product.sellByHalf());
        // Only the day is taken. problem() compares it with the same stored day, so a past expiry
        // left alone is accepted.
        if (product.expiryDate())
            m_expiryPicker->setExpiry(product.expiryDate()->date());
    }
    // Runs for a new product too, where stockLocked() is false and the field stays editable.
    m_stock->lineEdit()->setReadOnly(stockLocked());
}

bool ShopAddProductScreen::stockLocked() const
{
    // Goes by the product's stock, not the typed one: a product at 0 is locked and its stock skips
    // the check, while one at 3 whose field is changed to 0 stays unlocked and is refused by
    // problem().
    return m_isEdit && m_product && m_product->stock() <= 0;
}

void ShopAddProductScreen::setUnitType(const QString &unitType)
{
    // Amounts already typed are kept as they are: 12.5 per unit becomes 12.5 per kilo, with only
    // the labels, notes and rows around it changing.
    m_unitType = unitType;
    redraw();
}

void ShopAddProductScreen::setExpiry(const std::optional<QDate> &expiry)
{
    m_expiryPicker->setExpiry(expiry);
}

std::optional<QDate> ShopAddProductScreen::expiry() const
{
    return m_expiryPicker->expiry();
}

QPushButton *ShopAddProductScreen::expiryButton() const
{
    return m_expiryPicker->button();
}

QToolButton *ShopAddProductScreen::expiryClear() const
{
    return m_expiryPicker->clearButton();
}

std::optional<QString> ShopAddProductScreen::barcodeValue() const
{
    return m_barcodeBox->value();
}

KvTextField *ShopAddProductScreen::barcodeField() const
{
    return m_barcodeBox->field();
}

QToolButton *ShopAddProductScreen::barcodeClear() const
{
    return m_barcodeBox->clearButton();
}

QToolButton *ShopAddProductScreen::generateButton() const
{
    return m_barcodeBox->generateButton();
}

QToolButton *ShopAddProductScreen::scanButton() const
{
    return m_barcodeBox->scanButton();
}

QToolButton *ShopAddProductScreen::printButton() const
{
    return m_barcodeBox->printButton();
}

// Sets the varying parts from the current state, so it can be called as often as needed once
// buildForm() has made the widgets. It leaves the amounts' texts alone, so a field's onChanged can
// call it while the person types.
void ShopAddProductScreen::redraw()
{
    const AppLocalizations &l = AppLocalizations::current();
    const AppLocalizations &p = profile();
    const bool byWeight = m_unitType == ProductModel::unitByWeight;
    m_unitChip->setChecked(!byWeight);
    m_kgChip->setChecked(byWeight);
    m_unitNote->setText(byWeight ? Texts::pricesPerKilo(p) : Texts::pricesPerUnit(p));
    m_price->setLabel(byWeight ? Texts::pricePerKilo(l) : Texts::price(l));
    m_cost->setLabel(byWeight ? Texts::costPerKilo(l) : Texts::productCost(l));
    // An amount that cannot be read counts as 0, so with only a price of 12.5 typed the profit is
    // the full 12.5. A cost of 10 then gives 2.5 in the success tone; equal amounts give 0, shown
    // in the error tone. The discount is not taken off here.
    const Decimal margin = typedDecimal(m_price) - typedDecimal(m_cost);
    m_margin->setText(Texts::profit(l) + QStringLiteral(": ") + Fmt::wholeMoney(margin));
    AppStyle::setText(m_margin, TextSize::body, TextWeight::medium,
                      margin > Decimal() ? TextTone::success : TextTone::error);
    m_stock->setLabel(byWeight ? Texts::stockKilos(l) : Texts::stock(l));
    m_lockedNote->setVisible(stockLocked());
    m_stockNow->setVisible(m_stockMoved && m_product);
    if (m_stockMoved && m_product) {
        // m_seenStock is counted in the product's stored unit, so that unit formats it, not the
        // chip chosen now.
        m_stockNow->setText(Texts::currentStock(l) + QStringLiteral(": ") +
                            formatQty(m_product->unitType(), l, m_seenStock));
    }
    m_halfRow->setVisible(!byWeight);
    m_discount->setVisible(m_discountOn->isChecked());
    m_barcodeBox->draw();
    // With m_saving set the button is disabled, so a second click cannot start another save.
    m_save->setLoading(m_saving);
    m_save->setEnabled(!m_saving);
}

// Reads the fields afresh at each call and changes nothing. The discount's text is passed even
// when its box is unticked; discountActive then makes the checks skip it, so a hidden bad amount
// does not block the save.
std::optional<QString> ShopAddProductScreen::problem() const
{
    ProductFormChecks::Input input;
    input.name = m_name->text();
    input.price = number(m_price->text());
    input.cost = number(m_cost->text());
    input.stockLocked = stockLocked();
    input.stock = number(m_stock->text());
    input.discountActive = m_discountOn->isChecked();
    input.discount = number(m_discount->text());
    input.expiry = expiry();
    if (m_product && m_product->expiryDate())
        input.storedExpiry = m_product->expiryDate()->date();
    input.tomorrow = kit::Clock::current().now().date().addDays(1);
    return ProductFormChecks::problem(input, AppLocalizations::current());
}

// The code is taken by value because the coroutine can outlast the signal's argument. The price is
// the one typed now, saved or not, and is read before the first suspension; text that is no number
// gives 0.
QCoro::Task<> ShopAddProductScreen::printBarcode(QString code)
{
    const kit::Guard self(this);
    try {
        co_await ReceiptService::instance().printProductBarcode(code, number(m_price->text()));
    } catch (const std::exception &error) {
        // If the screen is gone by the time printing fails, the error is dropped rather than shown
        // over another screen.
        if (self)
            AppSnackbar::error(friendlyError(error));
    }
}
