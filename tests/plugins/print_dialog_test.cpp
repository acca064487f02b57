// The print dialog's page drawing: pages keep their own size and reach the printer as vector.
#include "pdf_printer.h"
#include "print_dialog_plugin.h"

#include <poppler-qt6.h>

#include <QBuffer>
#include <QCoroTask>
#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// A receipt page of 80 mm x 120 mm, then an A6 label page, each with a text and a line.
QByteArray receiptThenLabelPdf()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block matters: the painter is destroyed first and ends the document, then the
        // writer goes, and only then are the bytes complete enough to return.
        QPdfWriter writer(&buffer);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setPageSize(QPageSize(QSizeF(80, 120), QPageSize::Millimeter));
        QPainter painter(&writer);
        const auto drawPage = [&](const QString &text) {
            // Distances scale with the writer's resolution. At 1200 dots per inch, dots is 300:
            // the text sits at (300, 600) and the line runs from 300 to 2400 at height 900, two
            // inches from the left edge and so inside both page widths.
            const int dots = writer.resolution() / 4; // a quarter of an inch
            painter.drawText(dots, 2 * dots, text);
            painter.drawLine(dots, 3 * dots, 8 * dots, 3 * dots);
        };
        drawPage(QStringLiteral("receipt"));
        // The size must change before newPage, since it applies to the page started next; the
        // receipt page keeps its own.
        writer.setPageSize(QPageSize(QPageSize::A6));
        writer.newPage();
        drawPage(QStringLiteral("label"));
    }
    return bytes;
}

QSizeF pointsOf(const QPageSize &size)
{
    return size.size(QPageSize::Point);
}

// One point of slack absorbs rounding to whole points: 80 mm is about 226.8 pt, so 227 passes,
// while A4's 595 is far off.
bool within1pt(const QSizeF &a, const QSizeF &b)
{
    return qAbs(a.width() - b.width()) <= 1 && qAbs(a.height() - b.height()) <= 1;
}

std::string sizeText(const QSizeF &size)
{
    return QStringLiteral("%1 x %2 pt").arg(size.width()).arg(size.height()).toStdString();
}

int darkPixels(const QImage &image)
{
    int dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        // A blank page counts 0, and so does a null image, whose width and height are 0; either
        // fails the caller's check.
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    }
    return dark;
}

// QCoro::waitFor never returns when the task throws: caught inside, handed back here.
std::exception_ptr failureOfPrinting(QCoro::Task<bool> task)
{
    std::exception_ptr error;
    // The closure and the locals it refers to outlive the coroutine, because waitFor returns only
    // when it has finished. The task is moved in since it cannot be copied.
    QCoro::waitFor([&]() -> QCoro::Task<> {
        try {
            co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
    }());
    // Null when printing finished without throwing, which the caller's assertion relies on.
    return error;
}

} // namespace

TEST(PrintDialog, PagesKeepTheirOwnSizesAndStayVector)
{
    const QByteArray pdf = receiptThenLabelPdf();
    const std::unique_ptr<Poppler::Document> input = Poppler::Document::loadFromData(pdf);
    ASSERT_TRUE(input);
    ASSERT_EQ(input->numPages(), 2);
    const QSizeF expected[] = {pointsOf(QPageSize(QSizeF(80, 120), QPageSize::Millimeter)),
                               pointsOf(QPageSize(QPageSize::A6))};

    QTemporaryDir dir;
    const QString outPath = dir.filePath(QStringLiteral("out.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(outPath);
    printer.setPageSize(QPageSize(QPageSize::A4)); // the printer's own paper is not the pages'
    // The file is read back while the printer still exists, so printDocument must have ended its
    // painting by the time it returns.
    plugins::pdf_printer::printDocument(*input, printer);

    QFile outFile(outPath);
    ASSERT_TRUE(outFile.open(QIODevice::ReadOnly));
    const QByteArray printed = outFile.readAll();
    const std::unique_ptr<Poppler::Document> output = Poppler::Document::loadFromData(printed);
    ASSERT_TRUE(output);
    ASSERT_EQ(output->numPages(), 2);
    for (int i = 0; i < 2; ++i) {
        const QSizeF source = input->page(i)->pageSizeF();
        const QSizeF out = output->page(i)->pageSizeF();
        // The source is checked first, so that a match between output and source cannot hide a
        // wrongly made input.
        EXPECT_TRUE(within1pt(source, expected[i])) << i << ": source " << sizeText(source);
        EXPECT_TRUE(within1pt(out, source)) << i << ": printed " << sizeText(out) << ", source "
                                            << sizeText(source);
        EXPECT_GT(darkPixels(output->page(i)->renderToImage(72, 72)), 0) << i << ": nothing was drawn";
    }
    // Image objects are "/Subtype /Image"; every page's /ProcSet names /ImageB and /ImageC alike.
    EXPECT_FALSE(printed.contains("/Subtype /Image")) << "a page went to the printer as a bitmap";
    // Finding this name shows that dictionaries are readable as plain bytes; were they compressed,
    // the missing image marker above would prove nothing.
    EXPECT_TRUE(printed.contains("/ProcSet")) << "the check reads the writer's own dictionaries";
}

TEST(PrintDialog, WhatIsNotAPdfIsRefusedBeforeAnyDialog)
{
    plugins::DesktopPrintDialog dialog;
    // Nothing here answers a dialog, so the refusal has to come without one, or the wait would not
    // end.
    const std::exception_ptr failure = failureOfPrinting(dialog.printPdf("not a pdf", "receipt"));
    ASSERT_TRUE(failure);
    try {
        // An exception_ptr reveals its type only when rethrown; the catch-all turns any other type
        // into a test failure.
        std::rethrow_exception(failure);
    } catch (const platform::PlatformException &e) {
        EXPECT_EQ(e.code(), "invalid_pdf");
    } catch (...) {
        FAIL() << "not a platform failure";
    }
}
