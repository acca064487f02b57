/*
 * Builds one PDF page from a list of blocks, each a pair of closures: one measures the block's
 * height on a device, the other paints it at a given top. The adding methods draw nothing; they
 * capture their arguments by value and append to the list. render() first measures the list
 * against the PDF writer to fix the page height, then walks it again to paint, moving down by each
 * block's height. stamp() finally rewrites the width, date and id in the finished bytes. A block's
 * two closures must agree on the height, or the next block overlaps it or leaves a hole.
 */
#include "presentation/printing/receipt_service_page.h"

#include "core/utils/barcodes.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextOption>

#include <cmath>
#include <stdexcept>

namespace {

const QColor kInk(Qt::black);

// One strong right-to-left letter anywhere is enough. Digits, spaces and punctuation are not
// counted, so "1250" alone answers false.
bool hasRightToLeft(const QString &text)
{
    for (const QChar c : text) {
        if (c.direction() == QChar::DirR || c.direction() == QChar::DirAL)
            return true;
    }
    return false;
}

// AlignAbsolute stops Qt from swapping left and right under a right-to-left direction. Callers
// such as keyValue() have already mirrored their sides, which would otherwise be mirrored twice.
QTextOption textOption(Qt::Alignment alignment, bool rightToLeft, const QString &text, bool wrap)
{
    // Sides are fixed by the caller. On an Arabic page a text without Arabic letters (a phone
    // number, a reference, "1250 UM") still reads left to right.
    QTextOption option(alignment | Qt::AlignAbsolute);
    option.setTextDirection(rightToLeft && hasRightToLeft(text) ? Qt::RightToLeft : Qt::LeftToRight);
    option.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::NoWrap);
    return option;
}

double textHeight(QPaintDevice &device, const QFont &font, const QString &text, double width, bool wrap)
{
    // The metrics are tied to the device so that the font is measured at the writer's resolution,
    // not the screen's.
    const QFontMetricsF metrics(font, &device);
    if (!wrap)
        return metrics.height();
    // The height of 1e6 is out of reach, so only the width limits the text and the answer is its
    // full wrapped height.
    return metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text).height();
}

double textWidth(QPaintDevice &device, const QFont &font, const QString &text)
{
    return QFontMetricsF(font, &device).horizontalAdvance(text);
}

} // namespace

void ReceiptServicePage::gap(double height)
{
    m_blocks.append({[height](QPaintDevice &) { return height; }, [](QPainter &, double) {}});
}

void ReceiptServicePage::divider()
{
    constexpr double space = 5;
    // The block takes 5 + 1 + 5 = 11 points, with the line drawn 5 points below its top.
    m_blocks.append({[](QPaintDevice &) { return 2 * space + 1; },
                     [](QPainter &painter, double top) {
                         painter.fillRect(QRectF(margin, top + space, contentWidth, 1), kInk);
                     }});
}

void ReceiptServicePage::imageRow(const QImage &image, double box, const QString &text, const QFont &font,
                                  double textGap)
{
    // Copied to a local so that the closures capture the flag itself; naming the member inside
    // them would capture the page's pointer instead.
    const bool rtl = m_rightToLeft;
    auto rowHeight = [=](QPaintDevice &device) {
        // The row is as tall as the larger of the box and one text line. Without a text the font
        // plays no part.
        return text.isEmpty() ? box : qMax(box, textHeight(device, font, text, contentWidth, false));
    };
    m_blocks.append({rowHeight, [=](QPainter &painter, double top) {
                         QPaintDevice &device = *painter.device();
                         const double height = rowHeight(device);
                         // One point of slack keeps a rounded width from cutting the text.
                         const double labelWidth = text.isEmpty() ? 0 : textWidth(device, font, text) + 1;
                         const double total = box + (text.isEmpty() ? 0 : textGap + labelWidth);
                         // With a box of 24, a gap of 6 and a text of 59 + 1, the total is 90 and
                         // x is 14.17 + (198.43 - 90) / 2 = 68.39. Left to right, the image is at
                         // 68.39 and the text at 98.39; right to left, the text is at 68.39 and
                         // the image at 134.39.
                         double x = margin + (contentWidth - total) / 2;
                         // Image first at the start side: on the right in a right-to-left page.
                         const double imageX = rtl ? x + total - box : x;
                         const double textX = rtl ? x : x + box + textGap;
                         // A null image leaves its box blank, and the text keeps its place.
                         if (!image.isNull()) {
                             QSizeF size = image.size();
                             // The image keeps its proportions and is centred in what remains: 200
                             // x 100 in a box of 50 becomes 50 x 25.
                             size.scale(box, box, Qt::KeepAspectRatio);
                             painter.drawImage(QRectF(imageX + (box - size.width()) / 2,
                                                      top + (height - size.height()) / 2, size.width(),
                                                      size.height()),
                                               image);
                         }
                         if (!text.isEmpty()) {
                             painter.setFont(font);
                             painter.setPen(kInk);
                             painter.drawText(QRectF(textX, top, labelWidth, height), text,
                                              textOption(Qt::AlignLeft | Qt::AlignVCenter, rtl, text, false));
                         }
                     }});
}

void ReceiptServicePage::centredText(const QString &text, const QFont &font)
{
    const bool rtl = m_rightToLeft;
    m_blocks.append({[=](QPaintDevice &device) { return textHeight(device, font, text, contentWidth, true); },
                     [=](QPainter &painter, double top) {
                         painter.setFont(font);
                         painter.setPen(kInk);
                         // The rectangle is far taller than the text so that no line is cut; the
                         // top alignment keeps the text inside the measured height.
                         painter.drawText(QRectF(margin, top, contentWidth, 1e4), text,
                                          textOption(Qt::AlignHCenter | Qt::AlignTop, rtl, text, true));
                     }});
}

void ReceiptServicePage::keyValue(const QString &label, const QFont &labelFont, const QString &value,
                                  const QFont &valueFont, double padding)
{
    const bool rtl = m_rightToLeft;
    // The value keeps its own width; the label takes what is left and wraps in it.
    auto widths = [=](QPaintDevice &device) {
        // The value gets at most half the row, about 99 points, and wraps beyond that. A value of
        // 59 points takes 60 and leaves 198.43 - 60 - 4 = 134.43 for the label, the 4 being the
        // space between them.
        const double valueWidth = qMin(contentWidth / 2, textWidth(device, valueFont, value) + 1);
        return std::pair{contentWidth - valueWidth - 4, valueWidth};
    };
    auto rowHeight = [=](QPaintDevice &device) {
        const auto [labelWidth, valueWidth] = widths(device);
        // Both texts may wrap, so the taller one sets the row's height.
        return 2 * padding + qMax(textHeight(device, labelFont, label, labelWidth, true),
                                  textHeight(device, valueFont, value, valueWidth, true));
    };
    m_blocks.append({rowHeight, [=](QPainter &painter, double top) {
                         const auto [labelWidth, valueWidth] = widths(*painter.device());
                         const Qt::Alignment start = rtl ? Qt::AlignRight : Qt::AlignLeft;
                         const Qt::Alignment end = rtl ? Qt::AlignLeft : Qt::AlignRight;
                         const double labelX = rtl ? margin + contentWidth - labelWidth : margin;
                         const double valueX = rtl ? margin : margin + contentWidth - valueWidth;
                         painter.setPen(kInk);
                         painter.setFont(labelFont);
                         painter.drawText(QRectF(labelX, top + padding, labelWidth, 1e4), label,
                                          textOption(start | Qt::AlignTop, rtl, label, true));
                         painter.setFont(valueFont);
                         painter.drawText(QRectF(valueX, top + padding, valueWidth, 1e4), value,
                                          textOption(end | Qt::AlignTop, rtl, value, true));
                     }});
}

void ReceiptServicePage::code128(const QString &text, double width, double height, const QFont &font)
{
    // The height is the caller's and is not measured. A width of 170 is centred by starting at
    // 14.17 + (198.43 - 170) / 2 = 28.39.
    m_blocks.append({[height](QPaintDevice &) { return height; },
                     [=](QPainter &painter, double top) {
                         Barcodes::paintCode128(
                             painter, QRectF(margin + (contentWidth - width) / 2, top, width, height), text,
                             kInk, font);
                     }});
}

QByteArray ReceiptServicePage::render(const QDateTime &created) const
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // Kept outside the inner scope because stamp() needs the rounded height to find the page box
    // in the bytes.
    double height = 0;
    {
        // One device unit is one point.
        QPdfWriter writer(&buffer);
        writer.setResolution(72);
        writer.setCreator(QStringLiteral("Korvani"));
        for (const Block &block : m_blocks)
            height += block.measure(writer);
        // The writer keeps whole points for the page size: round the height up, and write the
        // exact width afterwards (stamp).
        height = std::ceil(height + 2 * margin);
        // The layout has to be set before painting begins, since the first page takes its size
        // then. The page margins are zero because the blocks add their own.
        writer.setPageLayout(QPageLayout(QPageSize(QSizeF(pageWidth, height), QPageSize::Point),
                                         QPageLayout::Portrait, QMarginsF()));
        QPainter painter;
        if (!painter.begin(&writer))
            throw std::runtime_error("receipt: the PDF page cannot be painted");
        painter.setRenderHint(QPainter::Antialiasing);
        double top = margin;
        for (const Block &block : m_blocks) {
            // Measured on the same writer as in the first pass, so the steps add up to the page
            // height.
            const double blockHeight = block.measure(writer);
            block.paint(painter, top);
            top += blockHeight;
        }
        // Ending the painter completes the document, so the buffer must not be read before this.
        painter.end();
    }
    return stamp(buffer.data(), created, height);
}

QByteArray ReceiptServicePage::stamp(QByteArray pdf, const QDateTime &created, double height)
{
    // Every rewrite keeps the length of what it replaces, so the cross-reference offsets hold.
    auto replaceSame = [&pdf](const QByteArray &from, const QByteArray &to) {
        if (from.size() != to.size())
            throw std::logic_error("receipt: a rewrite must keep the length");
        // Only the first occurrence is rewritten; when the text is absent the bytes stay as they
        // are.
        const qsizetype at = pdf.indexOf(from);
        if (at >= 0)
            pdf.replace(at, from.size(), to);
    };
    const QByteArray box = "/MediaBox [0 0 ";
    // The width is 227.000000 in the writer's bytes and becomes 226.771654, ten characters both
    // times.
    replaceSame(box + QByteArray::number(std::round(pageWidth), 'f', 6) + ' ' +
                    QByteArray::number(height, 'f', 6),
                box + QByteArray::number(pageWidth, 'f', 6) + ' ' + QByteArray::number(height, 'f', 6));
    // The writer stamps its own clock, in UTC ("Z") or with the local offset ("+04'00'"): write the
    // kit clock's time in the same form.
    static const QRegularExpression date(
        QStringLiteral("/CreationDate \\(D:[0-9]{14}(Z|([+-])([0-9]{2})'([0-9]{2})'?)\\)"));
    // Latin-1 maps each byte to one character and back, so binary streams in the PDF do not
    // disturb the match or the captured text.
    const QRegularExpressionMatch dateMatch = date.match(QString::fromLatin1(pdf));
    if (dateMatch.hasMatch()) {
        int offset = 0;
        // "+04'00'" gives 4 * 3600 = 14400 seconds, and "-03'30'" gives -12600. "Z" leaves the
        // offset at 0.
        if (dateMatch.captured(1) != QLatin1String("Z"))
            offset = (dateMatch.captured(3).toInt() * 3600 + dateMatch.captured(4).toInt() * 60) *
                     (dateMatch.captured(2) == QLatin1String("-") ? -1 : 1);
        const QString time = created.toOffsetFromUtc(offset).toString(QStringLiteral("yyyyMMddhhmmss"));
        replaceSame(dateMatch.captured().toLatin1(),
                    ("/CreationDate (D:" + time + dateMatch.captured(1) + ")").toLatin1());
    }
    // A document id, when the writer adds one, is random: make it a hash of the content.
    static const QRegularExpression id(
        QStringLiteral("/ID \\[\\s*<([0-9a-fA-F]+)>\\s*<([0-9a-fA-F]+)>\\s*\\]"));
    const QRegularExpressionMatch idMatch = id.match(QString::fromLatin1(pdf));
    if (idMatch.hasMatch()) {
        // The random id is taken out before hashing, or the hash would differ on each run. The
        // date has been rewritten by now, so it counts towards the hash.
        QByteArray content = pdf;
        content.replace(idMatch.captured().toLatin1(), QByteArray());
        const QByteArray hash = QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex();
        // A SHA-256 hash has 64 hex digits: an id of 32 digits takes the first 32, and a longer
        // one than 64 is filled with zeros to keep its length.
        const QByteArray first =
            hash.left(idMatch.capturedLength(1)).leftJustified(idMatch.capturedLength(1), '0');
        const QByteArray second =
            hash.left(idMatch.capturedLength(2)).leftJustified(idMatch.capturedLength(2), '0');
        QByteArray replaced = idMatch.captured().toLatin1();
        replaced.replace(idMatch.captured(1).toLatin1(), first);
        replaced.replace(idMatch.captured(2).toLatin1(), second);
        replaceSame(idMatch.captured().toLatin1(), replaced);
    }
    return pdf;
}
