/*
 * Lays out receipts and labels as PDF bytes and hands them to the platform's print dialog. The
 * print methods build the whole document first and then await the dialog, so a layout failure
 * shows no dialog. Each layout method loads the logo and fonts before drawing, fills a page from
 * top to bottom and renders it with the current time. The single instance keeps those assets, so
 * later documents reuse them.
 */
#include "presentation/printing/receipt_service.h"

#include "core/theme/app_theme.h"
#include "core/utils/bidi.h"
#include "core/utils/code_gen.h"
#include "core/utils/fmt.h"
#include "core/utils/units.h"
#include "l10n/texts_common.h"
#include "l10n/texts_notices.h"
#include "presentation/printing/receipt_service_page.h"

#include "korvani/picture.h"
#include "korvani/platform.h"

#include "kit/clock.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>

#include <cmath>
#include <stdexcept>

namespace {

// The page gives each text its direction itself.
QString amount(Decimal value)
{
    return Bidi::strip(Fmt::wholeMoney(value));
}

// An absent value and an empty one are treated alike, so the receipt leaves the line out instead
// of printing a blank one.
bool given(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

// Registers the font file with the application and returns the family name Qt found in it, which
// is what QFont needs. A negative id means that loading failed; it ends in the same exception as a
// file without families.
QString loadFamily(const QString &file)
{
    const QString path = QDir(AppTheme::fontsDir()).filePath(file);
    const int id = QFontDatabase::addApplicationFont(path);
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty())
        throw std::runtime_error(("receipt: cannot load the font " + path).toStdString());
    return families.first();
}

} // namespace

ReceiptService &ReceiptService::instance()
{
    static ReceiptService service;
    return service;
}

// Must run before font() or m_logo is used. Each asset is checked on its own, so after an
// exception the ones already loaded are kept and the next call tries only those still lacking.
void ReceiptService::_ensureAssets()
{
    if (m_logo.isNull()) {
        const QImage logo = picture::read(AppTheme::logoPath());
        if (logo.isNull())
            throw std::runtime_error("receipt: cannot load the logo");
        m_logo = logo;
    }
    if (m_regularFamily.isEmpty())
        m_regularFamily = loadFamily(QStringLiteral("Cairo_400Regular.ttf"));
    if (m_boldFamily.isEmpty())
        m_boldFamily = loadFamily(QStringLiteral("Cairo_700Bold.ttf"));
}

QFont ReceiptService::font(double size, bool bold) const
{
    QFont font(bold ? m_boldFamily : m_regularFamily);
    font.setPixelSize(int(size)); // one pixel is one point on the page
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QString ReceiptService::receiptJobName(const OrderModel &order)
{
    return QStringLiteral("receipt_") + CodeGen::refFromId(order.id());
}

// Rows appear in the order of the calls below, so moving a call moves the line on paper. Languages
// other than "ar" use the non-Arabic labels and layout.
QByteArray ReceiptService::orderReceipt(const OrderModel &order, const QString &language,
                                        const QString &shopName, const Parties &parties)
{
    _ensureAssets();
    const bool ar = language == QLatin1String("ar");
    const QString ref = CodeGen::refFromId(order.id());

    ReceiptServicePage page(ar);
    page.imageRow(m_logo, 38, QStringLiteral("Korvani"), font(18, true), 8);
    page.gap(6);
    page.centredText(shopName, font(13, true));
    if (given(parties.storePhone))
        page.centredText(*parties.storePhone, font(9, false));
    page.divider();
    auto kv = [&](const QString &label, const QString &value) {
        page.keyValue(label, font(9, false), value, font(9, true), 1);
    };
    kv(Texts::receiptOrderNumber.pick(ar), ref);
    kv(Texts::date.pick(ar), Fmt::day(order.createdAt()));
    if (given(parties.customerName))
        kv(Texts::receiptCustomer.pick(ar), *parties.customerName);
    if (given(parties.customerPhone))
        kv(Texts::receiptPhone.pick(ar), *parties.customerPhone);
    kv(Texts::receiptPayment.pick(ar), order.isCredit() ? Texts::credit.pick(ar) : Texts::cash.pick(ar));
    page.divider();
    // One line per item, with the quantity after the name: a quantity of 2 reads "name  x2", and
    // the item's subtotal stands as the value.
    for (const OrderItemModel &item : order.orderItems())
        page.keyValue(item.localName(language) + QStringLiteral("  x") + trimNum(item.quantity()),
                      font(9, false), amount(item.subtotal()), font(9, false), 1);
    page.divider();
    page.keyValue(Texts::total.pick(ar), font(12, true), amount(order.total()), font(12, true), 0);
    page.gap(10);
    // The bars encode the same reference that is printed as the order number and used in the job
    // name, so all three lead to one order.
    page.code128(ref, 180, 50, font(10, false));
    return page.render(kit::Clock::current().now());
}

// Does not check for a blank code itself; printStoreLabel() does that before calling it.
QByteArray ReceiptService::storeLabel(const QString &inviteCode)
{
    _ensureAssets();
    ReceiptServicePage page(false);
    page.imageRow(m_logo, 38);
    page.gap(14);
    page.code128(inviteCode, 200, 70, font(10, false));
    page.gap(6);
    QFont code = font(16, true);
    code.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    page.centredText(inviteCode, code);
    return page.render(kit::Clock::current().now());
}

QByteArray ReceiptService::productLabel(const QString &barcode, Decimal price)
{
    _ensureAssets();
    ReceiptServicePage page(false);
    page.imageRow(m_logo, 32);
    page.gap(6);
    page.centredText(amount(price), font(16, true));
    page.gap(8);
    page.code128(barcode, 200, 70, font(10, false));
    return page.render(kit::Clock::current().now());
}

// The dialog is held by a shared_ptr in the coroutine's frame, so it stays alive while the print
// is suspended. A platform without one raises an exception.
QCoro::Task<> ReceiptService::print(QByteArray pdf, QString jobName)
{
    const std::shared_ptr<platform::PrintDialog> dialog = platform::find<platform::PrintDialog>();
    if (!dialog)
        throw std::runtime_error("print dialog unavailable");
    co_await dialog->printPdf(std::move(pdf), std::move(jobName));
}

// The arguments are taken by value because a coroutine can outlive the caller's variables; the
// order is still needed here for the job name.
QCoro::Task<> ReceiptService::printOrderReceipt(OrderModel order, QString language, QString shopName,
                                                Parties parties)
{
    QByteArray pdf = orderReceipt(order, language, shopName, parties);
    co_await print(std::move(pdf), receiptJobName(order));
}

QCoro::Task<> ReceiptService::printStoreLabel(QString inviteCode)
{
    // Trimming serves only this test: a code of spaces is refused, while any other code is encoded
    // and named exactly as given.
    if (inviteCode.trimmed().isEmpty())
        throw NothingToPrint();
    QByteArray pdf = storeLabel(inviteCode);
    co_await print(std::move(pdf), QStringLiteral("label_") + inviteCode);
}

// The blank check comes first, so a product without a barcode raises NothingToPrint before any
// asset is loaded.
QCoro::Task<> ReceiptService::printProductBarcode(QString barcode, Decimal price)
{
    if (barcode.trimmed().isEmpty())
        throw NothingToPrint();
    QByteArray pdf = productLabel(barcode, price);
    co_await print(std::move(pdf), QStringLiteral("barcode_") + barcode);
}
