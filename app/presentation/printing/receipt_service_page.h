#pragma once

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QList>
#include <QString>

#include <functional>

class QPainter;
class QPaintDevice;

// One 80-mm page laid out as a single column, as tall as its content: blocks are added top to
// bottom, measured, then painted on one PDF page of that height.
class ReceiptServicePage
{
public:
    static constexpr double pageWidth = 226.7716535433071; // 80 mm
    static constexpr double margin = 14.173228346456694;   // 5 mm
    static constexpr double contentWidth = pageWidth - 2 * margin;

    explicit ReceiptServicePage(bool rightToLeft) : m_rightToLeft(rightToLeft) {}

    void gap(double height);
    void divider();
    // A centred image in a box (scaled to fit), optionally followed on the same row by a gap and
    // a text.
    void imageRow(const QImage &image, double box, const QString &text = {}, const QFont &font = {},
                  double textGap = 0);
    void centredText(const QString &text, const QFont &font);
    // Label at the start side, value at the end side; `padding` above and below.
    void keyValue(const QString &label, const QFont &labelFont, const QString &value, const QFont &valueFont,
                  double padding);
    void code128(const QString &text, double width, double height, const QFont &font);

    // The PDF bytes of the page, stamped with `created` (UTC) and an id made from the content,
    // so the same content at the same time gives the same bytes.
    QByteArray render(const QDateTime &created) const;

private:
    struct Block
    {
        std::function<double(QPaintDevice &)> measure;
        std::function<void(QPainter &, double top)> paint;
    };
    static QByteArray stamp(QByteArray pdf, const QDateTime &created, double height);

    bool m_rightToLeft;
    QList<Block> m_blocks;
};
