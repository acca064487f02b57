/*
 * Turns text into lists of dark rectangles with zint and paints them. Both symbologies go through
 * encode(), which loads the library on first use, runs it and converts its vector output to module
 * units. The paint functions then scale those units to the caller's box, so a symbol does not
 * depend on the output resolution.
 */
#include "core/utils/barcodes.h"

#include <QFontMetricsF>
#include <QLibrary>
#include <QPainter>
#include <QTextOption>

#include <zint.h>

#include <memory>
#include <stdexcept>

namespace {

// zint is loaded with the first barcode, not with the application: only a few screens and
// receipts draw one, and loading it with the rest would add to every start.
struct Zint
{
    decltype(&ZBarcode_Create) create = nullptr;
    decltype(&ZBarcode_Delete) destroy = nullptr;
    decltype(&ZBarcode_Encode) encode = nullptr;
    decltype(&ZBarcode_Buffer_Vector) bufferVector = nullptr;

    bool isLoaded() const { return create && destroy && encode && bufferVector; }
};

const Zint &zint()
{
    // The static runs the loader once, and a failure is kept as well: later calls do not try the
    // libraries again.
    static const Zint library = [] {
        Zint loaded;
        for (const QString &name : {QStringLiteral(KORVANI_ZINT_LIBRARY), QStringLiteral("zint")}) {
            // Destroying a QLibrary does not unload the library, so the resolved pointers stay
            // valid after this local object is gone.
            QLibrary file(name);
            if (!file.load())
                continue;
            loaded.create = reinterpret_cast<decltype(&ZBarcode_Create)>(file.resolve("ZBarcode_Create"));
            loaded.destroy = reinterpret_cast<decltype(&ZBarcode_Delete)>(file.resolve("ZBarcode_Delete"));
            loaded.encode = reinterpret_cast<decltype(&ZBarcode_Encode)>(file.resolve("ZBarcode_Encode"));
            loaded.bufferVector =
                reinterpret_cast<decltype(&ZBarcode_Buffer_Vector)>(file.resolve("ZBarcode_Buffer_Vector"));
            // A library that lacks one of the four functions is passed over, and the next name
            // overwrites all the pointers if it loads.
            if (loaded.isLoaded())
                break;
        }
        return loaded;
    }();
    return library;
}

using SymbolPtr = std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)>;

Barcodes::Symbol encode(int symbology, const QString &text, int qrLevel = 2)
{
    const Zint &library = zint();
    // A missing library gives a runtime_error, while text that cannot be encoded gives
    // invalid_argument, so callers can tell the two apart.
    if (!library.isLoaded())
        throw std::runtime_error("barcode: the zint library cannot be loaded");
    // The deleter is zint's own delete function, so each throw below also frees the symbol.
    SymbolPtr symbol(library.create(), library.destroy);
    if (!symbol)
        throw std::runtime_error("barcode: out of memory");
    symbol->symbology = symbology;
    symbol->show_hrt = 0; // the caller draws the text in its own font
    symbol->output_options |= BARCODE_NO_QUIET_ZONES;
    if (symbology == BARCODE_QRCODE)
        symbol->option_1 = qrLevel;
    const QByteArray data = text.toUtf8();
    if (data.isEmpty())
        throw std::invalid_argument("barcode: nothing to encode");
    int status = library.encode(symbol.get(), reinterpret_cast<const unsigned char *>(data.constData()),
                                int(data.size()));
    // Codes below ZINT_ERROR are success or warnings, and the symbol is still usable; only then is
    // the vector built, and its status replaces the first.
    if (status < ZINT_ERROR)
        status = library.bufferVector(symbol.get(), 0);
    if (status >= ZINT_ERROR || !symbol->vector)
        throw std::invalid_argument(std::string("barcode: ") + symbol->errtxt);
    // zint's vector is at scale 1 with an X-dimension of 2 units; keep it in module units.
    Barcodes::Symbol result;
    // At scale 1 the unit is 2, so a rectangle with x 22 and width 4 becomes x 11 and width 2 in
    // modules.
    const qreal unit = 2 * (symbol->scale > 0 ? symbol->scale : 1);
    result.size = QSizeF(symbol->vector->width / unit, symbol->vector->height / unit);
    // The rectangles are a linked list owned by the symbol; copying them lets the result outlive
    // it.
    for (const zint_vector_rect *r = symbol->vector->rectangles; r; r = r->next) {
        if (r->colour == -1 || r->colour == 7) // foreground or black
            result.bars.append(QRectF(r->x / unit, r->y / unit, r->width / unit, r->height / unit));
    }
    return result;
}

} // namespace

Barcodes::Symbol Barcodes::code128(const QString &text)
{
    return encode(BARCODE_CODE128, text);
}

Barcodes::Symbol Barcodes::qr(const QString &text, QrLevel level)
{
    return encode(BARCODE_QRCODE, text, int(level));
}

void Barcodes::paintCode128(QPainter &painter, const QRectF &box, const QString &text, const QColor &ink,
                            const QFont &font)
{
    // Encoding may throw, so it comes before painter.save() and a failure leaves the painter's
    // state as it was.
    const Symbol symbol = code128(text);
    const QFontMetricsF metrics(font, painter.device());
    const qreal textHeight = metrics.height();
    // The text takes its height first and the bars get the rest: a box 60 high with text 14 high
    // leaves 46. The minimum of 1 keeps the bars from vanishing or turning negative in a box lower
    // than its text.
    const qreal barsHeight = qMax<qreal>(1, box.height() - textHeight);
    // The axes scale separately because Code 128 carries its data only across the width, so
    // stretching the height does no harm.
    const qreal sx = box.width() / symbol.size.width();
    const qreal sy = barsHeight / symbol.size.height();
    painter.save();
    // A pen would outline each rectangle and thicken the bars at the expense of the gaps.
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    for (const QRectF &bar : symbol.bars)
        painter.drawRect(
            QRectF(box.left() + bar.x() * sx, box.top() + bar.y() * sy, bar.width() * sx, bar.height() * sy));
    painter.setFont(font);
    painter.setPen(ink);
    painter.setBrush(Qt::NoBrush);
    // The code is Latin text: centred left to right whatever the page's direction.
    QTextOption option(Qt::AlignHCenter | Qt::AlignTop);
    option.setTextDirection(Qt::LeftToRight);
    painter.drawText(QRectF(box.left(), box.top() + barsHeight, box.width(), textHeight), text, option);
    painter.restore();
}

void Barcodes::paintQr(QPainter &painter, const QRectF &box, const QString &text, const QColor &ink,
                       QrLevel level)
{
    const Symbol symbol = qr(text, level);
    // One scale for both axes keeps the modules square. A 21 by 21 symbol in a box of 100 by 60
    // gets 60 / 21, so it is 60 wide and starts 20 from the left.
    const qreal scale = qMin(box.width() / symbol.size.width(), box.height() / symbol.size.height());
    const QPointF origin(box.center().x() - symbol.size.width() * scale / 2,
                         box.center().y() - symbol.size.height() * scale / 2);
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    for (const QRectF &module : symbol.bars)
        painter.drawRect(QRectF(origin.x() + module.x() * scale, origin.y() + module.y() * scale,
                                module.width() * scale, module.height() * scale));
    painter.restore();
}
