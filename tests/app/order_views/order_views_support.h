#pragma once

// Reading back what the order views print: PDF text and pages through QtPdf, barcodes through
// ZXing, and a print dialog that keeps what it was given.
#include "data/models/order_model.h"

#include "korvani/platform.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>

#define ZX_USE_UTF8
#include <ZXing/BarcodeFormat.h>
#include <ZXing/ReadBarcode.h>

#include <memory>

namespace orderviews {

class FakePrintDialog : public platform::PrintDialog
{
public:
    QCoro::Task<bool> printPdf(QByteArray pdf, QString jobName) override
    {
        documents.append(pdf);
        jobNames.append(jobName);
        co_return true;
    }
    QList<QByteArray> documents;
    QStringList jobNames;
};

// A loaded PDF held with its bytes.
class Pdf
{
public:
    explicit Pdf(const QByteArray &bytes) : m_bytes(bytes), m_buffer(&m_bytes)
    {
        m_buffer.open(QIODevice::ReadOnly);
        m_document.load(&m_buffer);
    }
    bool isValid() const { return m_document.status() == QPdfDocument::Status::Ready; }
    int pageCount() const { return m_document.pageCount(); }
    QSizeF pagePoints() const { return m_document.pagePointSize(0); }

    // The page's text, normalised (NFKC) and without bidi marks, so Arabic reads as typed.
    QString text() { return normalised(m_document.getAllText(0).text()); }
    static QString normalised(QString text)
    {
        static const QRegularExpression marks(
            QStringLiteral("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}]"));
        // Arabic vowel marks come out detached (after a blank): compare without them.
        static const QRegularExpression vowels(QStringLiteral("\\s?[\\x{064B}-\\x{0652}]"));
        return text.normalized(QString::NormalizationForm_KC).remove(marks).remove(vowels);
    }
    // Where a Latin run sits on the page (points); empty when not found.
    QRectF boundsOf(const QString &latin)
    {
        const QString raw = m_document.getAllText(0).text();
        const qsizetype at = raw.indexOf(latin);
        if (at < 0)
            return {};
        return m_document.getSelectionAtIndex(0, int(at), int(latin.size())).boundingRectangle();
    }
    // The page at `scale` pixels per point, on white.
    QImage render(double scale)
    {
        const QSizeF points = pagePoints();
        QPdfDocumentRenderOptions options;
        // The page is transparent where nothing is drawn: put it on white paper.
        const QImage page = m_document.render(0, (points * scale).toSize(), options);
        QImage paper(page.size(), QImage::Format_RGB32);
        paper.fill(Qt::white);
        QPainter painter(&paper);
        painter.drawImage(0, 0, page);
        return paper;
    }

private:
    QByteArray m_bytes;
    QBuffer m_buffer;
    QPdfDocument m_document;
};

// The first Code 128 symbol ZXing finds in the picture, or "" when none.
inline QString decodeCode128(const QImage &picture)
{
    QImage flat(picture.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QPainter painter(&flat);
        painter.drawImage(0, 0, picture);
    }
    const QImage grey = flat.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    const ZXing::Result result = ZXing::ReadBarcode(
        view, ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::Code128).setTryHarder(true));
    return result.isValid() ? QString::fromStdString(result.text()) : QString();
}

inline OrderItemModel line(const QString &name, const QString &unit, double quantity, double price)
{
    OrderItemModel::Fields f;
    f.productNameAr = name;
    f.productNameFr = name;
    f.unitType = unit;
    f.quantity = Decimal::fromDouble(quantity);
    f.unitPrice = Decimal::fromDouble(price);
    f.subtotal = f.quantity * f.unitPrice;
    return OrderItemModel(f);
}

} // namespace orderviews
