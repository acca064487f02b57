/*
 * Drives the product form from typed text to the row it writes, and checks its validation rules
 * once without a window. The form tests open the add or edit screen through the router, fill it by
 * simulated typing and clicks, save, and read the products table back with SQL. A successful save
 * is awaited until the form leaves the screen. The image picker, the scanner and the print dialog
 * are fakes held by shared pointer, so a test sets their answer before the click that asks for it
 * and reads what they recorded afterwards.
 */
#include "stock_fixture.h"

#include "widget_test_support.h"

#include "core/utils/bidi.h"
#include "l10n/app_localizations.h"
#include "presentation/printing/receipt_service.h"
#include "presentation/screens/shared/photo_picker.h"
#include "presentation/screens/shop/product_expiry_picker.h"
#include "presentation/screens/shop/product_form_checks.h"
#include "presentation/screens/shop/product_form_screen.h"
#include "presentation/screens/shop/stock_date_picker.h"
#include "presentation/widgets/common/app_button.h"
#include "presentation/widgets/common/kv_text_field.h"
#include "presentation/widgets/common/material_icon.h"

#include "korvani/platform.h"

#include "kit/overlay.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace stocktest {
namespace {

// Each case starts from price 100, cost 80 and stock 3 and then breaks something. Where a case
// breaks two rules at once, the expected text shows which check runs first, so changing the order
// of the checks fails here even if the rules themselves stay the same.
TEST(ProductFormChecks, RunInOrderWithTheirTextsInBothLanguages)
{
    using ProductFormChecks::Input;
    // The checks take tomorrow as an input, so a fixed day keeps the result independent of the day
    // the test runs.
    const QDate tomorrow(2030, 5, 10);
    Input base;
    base.name = QStringLiteral("Riz");
    base.price = 100_dec;
    base.cost = 80_dec;
    base.stock = 3_dec;
    base.tomorrow = tomorrow;
    struct Case
    {
        std::function<void(Input &)> change;
        const char *fr;
        const char *ar;
    } cases[] = {
        {[](Input &i) {
             // A name of spaces only counts as missing, and it is reported before the zero price.
             i.name = QStringLiteral("  ");
             i.price = 0_dec;
         },
         "Nom du produit requis", "أدخل اسم المنتج"},
        {[](Input &i) {
             // Both amounts are zero, and the price is the one reported.
             i.price = 0_dec;
             i.cost = 0_dec;
         },
         "Le prix doit être > 0", "السعر يجب أن يكون أكبر من 0"},
        {[](Input &i) { i.cost = 0_dec; }, "Le coût doit être > 0", "التكلفة يجب أن تكون أكبر من 0"},
        {[](Input &i) { i.cost = 100_dec; }, "Le coût doit être inférieur au prix",
         "التكلفة يجب أن تكون أقل من السعر"},
        {[](Input &i) { i.stock = 0_dec; }, "Le stock doit être > 0", "المخزون يجب أن يكون أكبر من 0"},
        {[](Input &i) { i.discountActive = true; }, "La remise doit être > 0",
         "قيمة الخصم يجب أن تكون أكبر من 0"},
        {[](Input &i) {
             // A discount equal to the price is refused: 100 - 100 leaves 0. That is also below
             // the cost of 10, yet the text about the price is expected, so that check comes
             // before the one about the cost.
             i.discountActive = true;
             i.discount = 100_dec;
             i.cost = 10_dec;
         },
         "La remise doit être inférieure au prix", "قيمة الخصم يجب أن تكون أقل من سعر المنتج"},
        {[](Input &i) {
             // 100 - 20 = 80, exactly the cost. Equal is refused too: the discounted price has to
             // stay above the cost.
             i.discountActive = true;
             i.discount = 20_dec;
         },
         "La remise rend le prix inférieur au coût", "الخصم يجعل السعر أقل من التكلفة"},
        {[tomorrow](Input &i) { i.expiry = tomorrow.addDays(-1); },
         "La date d'expiration doit être dans le futur", "تاريخ انتهاء الصلاحية يجب أن يكون في المستقبل"},
    };
    for (const Case &c : cases) {
        // The change is made to a copy, so one case's broken values do not reach the next.
        Input input = base;
        c.change(input);
        EXPECT_EQ(ProductFormChecks::problem(input, AppLocalizationsFr::instance()), QString::fromUtf8(c.fr));
        EXPECT_EQ(ProductFormChecks::problem(input, AppLocalizationsAr::instance()), QString::fromUtf8(c.ar));
    }
    Input passing = base;
    passing.discountActive = true;
    // 100 - 19 = 81, one above the cost of 80. Together with the refused 20 this pins the limit
    // from both sides.
    passing.discount = 19_dec;
    EXPECT_FALSE(ProductFormChecks::problem(passing, AppLocalizationsFr::instance()));
    // Zero stock is refused in the cases above; here only the lock lets it through.
    passing.stock = 0_dec;
    passing.stockLocked = true;
    EXPECT_FALSE(ProductFormChecks::problem(passing, AppLocalizationsFr::instance()))
        << "a locked stock passes";
    // A date in the past passes when it equals the stored one, so an expired product can still be
    // edited without touching its date.
    passing.expiry = passing.storedExpiry = tomorrow.addDays(-30);
    EXPECT_FALSE(ProductFormChecks::problem(passing, AppLocalizationsFr::instance())) << "its own past date";
}

// Helpers to open, fill and save the form and to read the result. Opening can answer nullptr, so
// tests assert the pointer before using it. The pointer is good only until the form closes or the
// language changes; after that the form has to be fetched again.
class ProductFormTest : public StockTest
{
protected:
    ShopAddProductScreen *openAdd()
    {
        push(QStringLiteral("/shop/stock/add"));
        return screen<ShopAddProductScreen>();
    }
    // The edit route takes a whole ProductModel, which comes from the controller's list, so the
    // list is loaded first. An id that is not in it pushes nothing, and the answer is then
    // whatever form is already on screen, or nullptr.
    ShopAddProductScreen *openEdit(const QString &id)
    {
        if (!loadAllProducts())
            return nullptr;
        for (const ProductModel &p : controller->products()) {
            if (p.id() == id)
                push(QStringLiteral("/shop/stock/edit"), QVariant::fromValue(p));
        }
        return screen<ShopAddProductScreen>();
    }
    // Empties the field first, since typed keys would otherwise add to the value an edit form has
    // loaded. The text then goes in through the line edit as a user's would, with the field's own
    // refusal of letters applied.
    static void set(KvTextField *field, const QString &text)
    {
        field->setText(QString());
        typeText(field->lineEdit(), text);
    }
    // Clicks save and waits until the form is no longer the current screen. The form may be
    // deleted during the wait: the QPointer then turns null, where the raw pointer would dangle. A
    // save that is refused leaves the form open and ends in false.
    bool saved(ShopAddProductScreen *form)
    {
        QPointer<ShopAddProductScreen> watched(form);
        click(form->saveButton());
        return waitFor([&] { return watched.isNull() || router.currentScreen() != watched.data(); });
    }
    QJsonObject row(const QString &where = QStringLiteral("true"))
    {
        const QJsonArray rows =
            su(QStringLiteral("select id::text, name_ar, name_fr, price::float8 as price,"
                              " stock::float8 as stock, unit_type, capital_cost::float8 as cost,"
                              " profit::float8 as profit, discount_active,"
                              " discount_value::float8 as discount, sell_by_half,"
                              " low_stock_threshold, photo_url, barcode,"
                              " coalesce(expiry_date::text, 'none') as expiry"
                              " from products where %1")
                   .arg(where));
        return rows.isEmpty() ? QJsonObject() : rows.at(0).toObject();
    }
    // Deleted with the fixture object. Each test gets a new one, so the photo.png of one test
    // never meets that of another.
    QTemporaryDir dir;
};

// Follows one product through the add form: a first save is refused because of the discount, then
// the same form is corrected and saved, and the row is compared with what was typed.
TEST_F(ProductFormTest, AddingWritesOneNameTwiceLevelOneAndAFreshIdBesideThePhotos)
{
    ShopAddProductScreen *form = openAdd();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->title(), QStringLiteral("Ajouter un produit"));
    EXPECT_EQ(form->photoPicker()->fallbackGlyph(), MaterialIcon::inventory2) << "a product, not a person";
    shot(QStringLiteral("product_add_fr"));
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString path = dir.filePath(QStringLiteral("photo.png"));
    ASSERT_TRUE(image.save(path));
    // The fake picker answers this path when the form asks for an image.
    files->answer = path;
    click(form->photoPicker());
    // The picker may ask for a source first: take the gallery.
    if (QPushButton *gallery = shownButton(QStringLiteral("sourceGallery")))
        click(gallery);
    // Picking is asynchronous. Saving before the file has arrived would leave the photo checks
    // below with nothing to look at.
    ASSERT_TRUE(waitFor([&] { return !form->photoPicker()->file().isEmpty(); }, 3000));

    set(form->nameField(), QStringLiteral("Riz"));
    // Turned on before the unit changes to kg, so that the false expected in sell_by_half shows
    // the weight unit winning over the switch.
    form->halfSwitch()->click();
    click(form->kgChip());
    set(form->priceField(), QStringLiteral("100"));
    set(form->costField(), QStringLiteral("80"));
    form->discountSwitch()->click();
    set(form->discountField(), QStringLiteral("20"));
    set(form->stockField(), QStringLiteral("2.5"));
    // 100 - 20 = 80 equals the cost, so this save must stop at the checks and leave the table
    // empty.
    click(form->saveButton());
    EXPECT_TRUE(hasBar(QStringLiteral("La remise rend le prix inférieur au coût")));
    EXPECT_EQ(row(), QJsonObject());

    set(form->discountField(), QStringLiteral("19"));
    // The label shows 100 - 80 = 20 although a discount of 19 is set.
    EXPECT_EQ(Bidi::strip(form->marginLabel()->text()), QStringLiteral("Bénéfice: 20 UM"))
        << "the discount is not in it";
    ASSERT_TRUE(saved(form));
    const QJsonObject written = row();
    EXPECT_EQ(written.value("name_ar").toString(), QStringLiteral("Riz"));
    EXPECT_EQ(written.value("name_fr").toString(), QStringLiteral("Riz"));
    // Unlike the label, the stored profit takes the discount off: 100 - 19 - 80 = 1.
    EXPECT_EQ(written.value("profit").toDouble(), 1);
    EXPECT_EQ(written.value("stock").toDouble(), 2.5);
    EXPECT_EQ(written.value("unit_type").toString(), QStringLiteral("par_kg"));
    EXPECT_FALSE(written.value("sell_by_half").toBool()) << "never by halves by weight";
    EXPECT_EQ(written.value("low_stock_threshold").toInt(), 1);
    const QString photo = written.value("photo_url").toString();
    EXPECT_FALSE(photo.isEmpty());
    {
        // The pattern has no anchors, so it finds the id anywhere inside the photo's address. The
        // fixed 4 at the start of the third group is the mark of a random (version 4) UUID.
        const QRegularExpression uuid(
            QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[0-9a-f]{4}-[0-9a-f]{12}"));
        const QRegularExpressionMatch match = uuid.match(photo);
        // Has to be fatal: without a match captured() is empty, and the comparison below would
        // pass without proving anything.
        ASSERT_TRUE(match.hasMatch()) << photo.toStdString();
        EXPECT_NE(match.captured(), written.value("id").toString()) << "the upload's id is a throw-away one";
    }
}

// Saves the same product twice, first untouched and then renamed, to separate what the form
// preserves from what it rewrites.
TEST_F(ProductFormTest, EditingKeepsDecimalsAndTheFrenchNameAndWritesTheListedColumns)
{
    const QString id = product(QStringLiteral("name_ar, name_fr, price, capital_cost, stock, unit_type"),
                               QStringLiteral("'أرز', 'Riz', 12.5, 10.25, 4, 'par_unite'"));
    ShopAddProductScreen *form = openEdit(id);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->title(), QStringLiteral("Modifier le produit"));
    EXPECT_EQ(form->priceField()->text(), QStringLiteral("12.5"));
    shot(QStringLiteral("product_edit_fr"));
    // Nothing is typed before this save, so any rounding of 12.5 or 10.25 between loading and
    // writing would show in the row.
    ASSERT_TRUE(saved(form));
    QJsonObject written = row();
    EXPECT_EQ(written.value("price").toDouble(), 12.5) << "an untouched 12.5 stays 12.5";
    EXPECT_EQ(written.value("cost").toDouble(), 10.25);
    EXPECT_EQ(written.value("name_fr").toString(), QStringLiteral("Riz")) << "not renamed: French name kept";
    EXPECT_EQ(written.value("low_stock_threshold").toInt(), 1);
    // A product without a barcode keeps a real null, not an empty string.
    EXPECT_EQ(written.value("barcode"), QJsonValue(QJsonValue::Null));

    // The first form closed with its save. Opening again reloads the list, so the new form starts
    // from the product as it is now.
    form = openEdit(id);
    ASSERT_NE(form, nullptr);
    set(form->nameField(), QStringLiteral("Blé"));
    ASSERT_TRUE(saved(form));
    written = row();
    EXPECT_EQ(written.value("name_ar").toString(), QStringLiteral("Blé"));
    EXPECT_EQ(written.value("name_fr").toString(), QStringLiteral("Blé")) << "a new name goes into both";
}

// Amounts typed with a comma, or with Arabic digits and separator, must reach the database as the
// same numbers whichever language the form is in.
TEST_F(ProductFormTest, ADecimalCommaAndArabicDigitsAreSavedAsTypedInBothLanguages)
{
    for (const QString &code : {QStringLiteral("fr"), QStringLiteral("ar")}) {
        language(code);
        ShopAddProductScreen *form = openAdd();
        ASSERT_NE(form, nullptr);
        set(form->nameField(), QStringLiteral("Riz ") + code);
        // The kg unit is needed for the stock of 2.5; a stock in pieces is rounded.
        click(form->kgChip());
        set(form->priceField(), QStringLiteral("12,5"));
        EXPECT_EQ(form->priceField()->text(), QStringLiteral("12,5")) << "the comma is kept";
        // ١٠٫٢٥ and ٢٫٥ in Arabic-Indic digits with the Arabic decimal separator.
        set(form->costField(), QStringLiteral("\u0661\u0660\u066B\u0662\u0665"));
        set(form->stockField(), QStringLiteral("\u0662\u066B\u0665"));
        ASSERT_TRUE(saved(form)) << code.toStdString();
        // The product of the first pass is still in the table during the second, so the language
        // code in the name picks the right row.
        const QJsonObject written = row(QStringLiteral("name_fr = 'Riz %1'").arg(code));
        EXPECT_EQ(written.value("price").toDouble(), 12.5) << code.toStdString();
        EXPECT_EQ(written.value("cost").toDouble(), 10.25);
        EXPECT_EQ(written.value("stock").toDouble(), 2.5);
        // 12.5 - 10.25 = 2.25, worked out from amounts typed in two different notations.
        EXPECT_EQ(written.value("profit").toDouble(), 2.25);
    }
}

// Covers two separate barriers. Typing drops a letter, while "1,2,5" consists of allowed
// characters and gets into the field, so it can only be refused as a whole when saving.
TEST_F(ProductFormTest, AMalformedNumberIsRefusedUnderItsFieldAndNothingIsWritten)
{
    ShopAddProductScreen *form = openAdd();
    ASSERT_NE(form, nullptr);
    set(form->nameField(), QStringLiteral("Riz"));
    set(form->priceField(), QStringLiteral("12a,5"));
    EXPECT_EQ(form->priceField()->text(), QStringLiteral("12,5")) << "a letter is refused, the rest stays";
    set(form->priceField(), QStringLiteral("1,2,5"));
    set(form->costField(), QStringLiteral("10"));
    set(form->stockField(), QStringLiteral("3"));
    click(form->saveButton());
    EXPECT_EQ(form->priceField()->errorText(),
              QStringLiteral("Saisissez un nombre, par exemple 12.5 ou 12,5"));
    EXPECT_EQ(row(), QJsonObject()) << "never saved as another number";

    language(QStringLiteral("ar"));
    // The switch builds the form again in Arabic, with what was typed.
    form = screen<ShopAddProductScreen>();
    // The pointer from before the switch must not be used any more; the rest of the test works on
    // the rebuilt form.
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->priceField()->text(), QStringLiteral("1,2,5"));
    click(form->saveButton());
    EXPECT_EQ(form->priceField()->errorText(), QString::fromUtf8("أدخل رقماً صالحاً، مثل 12.5 أو 12,5"));
    EXPECT_EQ(row(), QJsonObject());

    set(form->priceField(), QStringLiteral("12.5"));
    // Correcting the field is enough: the earlier refusals do not block the same form from saving.
    ASSERT_TRUE(saved(form));
    EXPECT_EQ(row().value("price").toDouble(), 12.5);
}

// 2.5 kg becomes 3 pieces. The half goes up: cutting off the decimals, or rounding halves to the
// even number, would give 2.
TEST_F(ProductFormTest, AWeighedStockSwitchedToPiecesIsRounded)
{
    const QString id = product(QStringLiteral("name_ar, name_fr, price, capital_cost, stock, unit_type"),
                               QStringLiteral("'أرز', 'Riz', 20, 10, 2.5, 'par_kg'"));
    ShopAddProductScreen *form = openEdit(id);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->stockField()->text(), QStringLiteral("2.5"));
    click(form->unitChip());
    ASSERT_TRUE(saved(form));
    EXPECT_EQ(row().value("stock").toDouble(), 3);
    EXPECT_EQ(row().value("unit_type").toString(), QStringLiteral("par_unite"));
}

// The expiry part: its button opens the day picker from tomorrow on, the day picked is signalled,
// shown with its clear button, and saved.
TEST_F(ProductFormTest, TheExpiryPickedIsSignalledShownAndSaved)
{
    const QString id = product(QStringLiteral("name_ar, name_fr, price, capital_cost, stock"),
                               QStringLiteral("'أرز', 'Riz', 20, 10, 4"));
    ShopAddProductScreen *form = openEdit(id);
    ASSERT_NE(form, nullptr);
    auto *part = form->findChild<ProductExpiryPicker *>();
    ASSERT_NE(part, nullptr);
    // The spy is connected before the picker opens, so that the count of 1 below covers the whole
    // exchange.
    QSignalSpy changed(part, &ProductExpiryPicker::expiryChanged);
    EXPECT_FALSE(form->expiryClear()->isVisible());

    click(form->expiryButton());
    QCoreApplication::processEvents();
    auto *picker = shown<StockDatePicker>(QStringLiteral("stockDatePicker"));
    ASSERT_NE(picker, nullptr);
    // Today comes from the fixture's clock, turned into a local date, so that the expected days
    // are counted from the test's own time.
    const QDate today = clock.now().toLocalTime().date();
    EXPECT_EQ(picker->calendar()->minimumDate(), today.addDays(1));
    picker->calendar()->setSelectedDate(today.addDays(60));
    click(picker->okButton());
    ASSERT_TRUE(waitFor([&] { return changed.count() == 1; }));
    // The signal carries an optional day, so the argument has to be taken out of the QVariant as
    // exactly that type.
    EXPECT_EQ(changed.at(0).at(0).value<std::optional<QDate>>(), std::optional<QDate>(today.addDays(60)));
    EXPECT_EQ(form->expiry(), std::optional<QDate>(today.addDays(60)));
    // The button and the row are both compared as ISO text, year first.
    EXPECT_EQ(form->expiryButton()->text(), today.addDays(60).toString(Qt::ISODate));
    EXPECT_TRUE(form->expiryClear()->isVisible());
    ASSERT_TRUE(saved(form));
    EXPECT_EQ(row().value("expiry").toString(), today.addDays(60).toString(Qt::ISODate));
}

// The stored product breaks two rules for new input, with a stock of 0 and an expiry five days
// ago. It must still save, because the stock is locked and the date is unchanged.
TEST_F(ProductFormTest, ALockedStockAndAPastStoredExpiryAreKept)
{
    const QString id = product(QStringLiteral("name_ar, name_fr, price, capital_cost, stock, expiry_date"),
                               QStringLiteral("'أرز', 'Riz', 20, 10, 0, current_date - 5"));
    ShopAddProductScreen *form = openEdit(id);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->stockLocked());
    EXPECT_TRUE(form->stockField()->lineEdit()->isReadOnly());
    EXPECT_TRUE(form->lockedNote()->isVisible());
    // On failure the last message bar is added to the output, as it tells why the form stayed
    // open. last() needs a list that is not empty, hence the test before it.
    ASSERT_TRUE(saved(form)) << (bars.isEmpty() ? std::string() : bars.last().second.toStdString());
    EXPECT_EQ(row().value("stock").toDouble(), 0);
    EXPECT_NE(row().value("expiry").toString(), QStringLiteral("none"));

    form = openEdit(id);
    ASSERT_NE(form, nullptr);
    click(form->expiryClear());
    EXPECT_FALSE(form->expiry());
    ASSERT_TRUE(saved(form));
    // Clearing the date writes null, which row() reads as 'none'.
    EXPECT_EQ(row().value("expiry").toString(), QStringLiteral("none"));
}

TEST_F(ProductFormTest, TheNoticeReachesEveryMembership)
{
    const QString id = product(QStringLiteral("name_ar, name_fr, price, capital_cost, stock"),
                               QStringLiteral("'أرز', 'Riz', 20, 10, 4"));
    ShopAddProductScreen *form = openEdit(id);
    ASSERT_NE(form, nullptr);
    form->notifySwitch()->click();
    ASSERT_TRUE(saved(form));
    // The notices arrive some time after the save, so each recipient's are awaited. Two different
    // users are checked, so a notice sent to one of them alone fails.
    EXPECT_EQ(waitForNotifications(customer.id, 1).size(), 1);
    EXPECT_EQ(waitForNotifications(stranger.id, 1).size(), 1);
}

// The photo is uploaded as part of saving. When that fails the product must not be written without
// its photo, and the form must stay open for another try.
TEST_F(ProductFormTest, AFailedUploadSaysWhyAndWritesNothing)
{
    ShopAddProductScreen *form = openAdd();
    ASSERT_NE(form, nullptr);
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QString path = dir.filePath(QStringLiteral("photo.png"));
    ASSERT_TRUE(image.save(path));
    files->answer = path;
    click(form->photoPicker());
    if (QPushButton *gallery = shownButton(QStringLiteral("sourceGallery")))
        click(gallery);
    ASSERT_TRUE(waitFor([&] { return !form->photoPicker()->file().isEmpty(); }, 3000));
    // The picked file is gone by the time of saving: the upload cannot read it.
    QFile::remove(form->photoPicker()->file());
    // The picker's file need not be the path it was given, so both are removed.
    QFile::remove(path);
    set(form->nameField(), QStringLiteral("Riz"));
    set(form->priceField(), QStringLiteral("20"));
    set(form->costField(), QStringLiteral("10"));
    set(form->stockField(), QStringLiteral("3"));
    click(form->saveButton());
    // Waits for the bar and for the end of the save together, so that the form and the table are
    // looked at once the attempt is over.
    ASSERT_TRUE(waitFor([&] { return !bars.isEmpty() && !form->isSaving(); }));
    EXPECT_EQ(bars.last().first, AppSnackbar::Kind::Error);
    EXPECT_EQ(router.currentScreen(), form) << "the form stays open";
    EXPECT_EQ(row(), QJsonObject());
}

// The barcode controls depend on whether the field holds a code. With one set, the field is
// read-only, scanning is disabled and printing is offered; clearing it makes scanning possible
// again.
TEST_F(ProductFormTest, BarcodesAreGeneratedAndScannedOnlyIntoAnEmptyField)
{
    ShopAddProductScreen *form = openAdd();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->generateButton()->isEnabled());
    EXPECT_FALSE(form->printButton()->isVisible());
    click(form->generateButton());
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d{13}$")).match(form->barcodeField()->text()).hasMatch());
    EXPECT_TRUE(form->barcodeField()->lineEdit()->isReadOnly());
    EXPECT_FALSE(form->scanButton()->isEnabled());
    EXPECT_TRUE(form->printButton()->isVisible());

    click(form->barcodeClear());
    EXPECT_TRUE(form->barcodeField()->text().isEmpty());
    scanner->next = QStringLiteral("6131234567890");
    click(form->scanButton());
    ASSERT_TRUE(waitFor([&] { return !form->barcodeField()->text().isEmpty(); }));
    EXPECT_EQ(form->barcodeField()->text(), QStringLiteral("6131234567890"));
    EXPECT_FALSE(form->scanButton()->isEnabled()) << "a set field takes no scan";

    // Without a camera the scan points to the field instead.
    click(form->barcodeClear());
    scanner->camera = false;
    // Remembers the count so that the check below proves the scanner was not called at all, rather
    // than called without a result.
    const int scans = scanner->scans;
    // Emptied so that the last bar can only come from the click that follows.
    bars.clear();
    click(form->scanButton());
    QCoreApplication::processEvents();
    EXPECT_EQ(scanner->scans, scans);
    ASSERT_FALSE(bars.isEmpty());
    EXPECT_EQ(bars.last(), qMakePair(AppSnackbar::Kind::Info,
                                     QStringLiteral("Aucune caméra trouvée. Saisissez le code à la main.")));
    EXPECT_EQ(QApplication::focusWidget(), form->barcodeField()->lineEdit());
}

// Records what reaches the print dialog; can refuse like a machine without a printer system.
class RecordingPrinter : public platform::PrintDialog
{
public:
    // The arguments are taken by value, so the coroutine owns them. A refusal thrown in here is
    // kept in the task and reaches the caller when it awaits the result, and nothing is recorded
    // for it.
    QCoro::Task<bool> printPdf(QByteArray pdf, QString jobName) override
    {
        if (refuse)
            throw platform::PlatformException(QStringLiteral("no_printer"), QStringLiteral("No printer"));
        documents.append(pdf);
        jobNames.append(jobName);
        co_return true;
    }
    // Can be switched between two prints, as the test keeps its own pointer to the printer.
    bool refuse = false;
    // Filled together with jobNames, so one index describes the same print in both lists.
    QList<QByteArray> documents;
    QStringList jobNames;
};

// Prints twice from one form, first with a working printer and then with a refusing one.
TEST_F(ProductFormTest, PrintingSendsTheBarcodeAndThePriceAndAFailureIsSaid)
{
    auto printer = std::make_shared<RecordingPrinter>();
    // Installed before the first print is asked for; the shared pointer stays with the test, which
    // reads the records through it.
    platform::install<platform::PrintDialog>(printer);
    ShopAddProductScreen *form = openAdd();
    ASSERT_NE(form, nullptr);
    set(form->priceField(), QStringLiteral("249.5"));
    scanner->next = QStringLiteral("6131234567890");
    click(form->scanButton());
    ASSERT_TRUE(waitFor([&] { return form->printButton()->isVisible(); }));

    click(form->printButton());
    // The job name is recorded after the document, so once it is there documents.at(0) exists as
    // well.
    ASSERT_TRUE(waitFor([&] { return !printer->jobNames.isEmpty(); }));
    EXPECT_EQ(printer->jobNames, QStringList{QStringLiteral("barcode_6131234567890")});
    // Compares the whole PDF byte for byte with a label built here from the same code and price.
    EXPECT_EQ(printer->documents.at(0),
              ReceiptService::instance().productLabel(QStringLiteral("6131234567890"), 249.5_dec))
        << "the label carries the typed price";

    printer->refuse = true;
    click(form->printButton());
    // The exception must end in a message for the user, with the form still on screen.
    ASSERT_TRUE(waitFor([&] { return !bars.isEmpty(); }));
    EXPECT_EQ(bars.last().first, AppSnackbar::Kind::Error);
    EXPECT_EQ(router.currentScreen(), form);
    // SetUp puts in a new scanner and file dialog for each test but no print dialog, so this test
    // takes its own out again.
    platform::install<platform::PrintDialog>(nullptr);
}

} // namespace
} // namespace stocktest
