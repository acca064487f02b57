#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

// Code 128 and QR symbols from zint's vector output, painted with QPainter so the same code draws
// on PDF pages and on widgets at any scale.
class Barcodes
{
public:
    Barcodes() = delete;

    // The dark modules of a symbol in module units (no quiet zone), and its size in those units.
    struct Symbol
    {
        QList<QRectF> bars;
        QSizeF size;
    };

    // Throw std::invalid_argument when zint cannot encode the text.
    static Symbol code128(const QString &text);
    // Error correction of a QR symbol; zint picks the smallest version that holds the text.
    enum class QrLevel { L = 1, M = 2 };
    static Symbol qr(const QString &text, QrLevel level = QrLevel::M);

    // Code 128 of `text` filling `box`: the bars across its width, the text centred right under
    // them (no gap) in `font`, bars and text in `ink`.
    static void paintCode128(QPainter &painter, const QRectF &box, const QString &text, const QColor &ink,
                             const QFont &font);
    // The QR symbol scaled to fit `box`, centred.
    static void paintQr(QPainter &painter, const QRectF &box, const QString &text, const QColor &ink,
                        QrLevel level = QrLevel::M);
};
