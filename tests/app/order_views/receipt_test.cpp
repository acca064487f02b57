// The receipts and labels as PDF bytes: page size and margins, rows and their order, amounts and
// quantities, sides by language, barcodes that scan, identical bytes at one clock time, and the
// print dialog's job names.
#include "order_views_support.h"
#include "test_environment.h"

#include "presentation/printing/receipt_service.h"

#include "kit/clock.h"

#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <QCoroTask>

using namespace orderviews;

namespace {

// Renders receipts and labels to PDF and reads them back as text, positions, pixels and scanned
// barcodes. order() and twoLines() supply the input, ReceiptService turns it into bytes, and Pdf
// and decodeCode128() take those apart again. The fixture's manual clock stands still unless a
// test moves it, which is what makes documents comparable byte for byte. Printing is asynchronous,
// so run() waits for a task and returns its exception, with null meaning success.
constexpr double kWidth = 226.7716535433071;
// PDF points, 72 to the inch: 80 mm / 25.4 × 72 = 226.77 for the width and 5 mm / 25.4 × 72 =
// 14.17 for the margin.
constexpr double kMargin = 14.173228346456694;
constexpr double kScale = 4; // pixels per point when a page is rendered

const QString kOrderId = QStringLiteral("3f2a9c1e-1111-4222-8333-944445555666");
// The reference printed and encoded on the receipt: the first eight characters of the id above, in
// capitals.
const QString kRef = QStringLiteral("3F2A9C1E");

OrderModel order(QList<OrderItemModel> lines, bool isCredit = false, double credit = 0, double total = 1249.6)
{
    OrderModel::Fields f;
    f.id = kOrderId;
    f.shopId = QStringLiteral("shop");
    f.status = QStringLiteral("accepted");
    // Independent of the lines, which may be empty or add up to something else. The default 1249.6
    // is not a whole number on purpose of the check: it has to be printed as "1250 UM".
    f.total = Decimal::fromDouble(total);
    f.isCredit = isCredit;
    f.creditAmount = Decimal::fromDouble(credit);
    // Late on 5 March in UTC: already 6 March in Dubai, where the tests run.
    f.createdAt = QDateTime(QDate(2026, 3, 5), QTime(23, 30), Qt::UTC);
    f.orderItems = std::move(lines);
    return OrderModel(f);
}

QList<OrderItemModel> twoLines()
{
    // line() gives both languages the same name, so the French one is replaced to see which is
    // printed. The subtotals are 0.25 × 40 = 10 and 3 × 60 = 180.
    OrderItemModel::Fields rice = line(QStringLiteral("أرز"), QStringLiteral("par_kg"), 0.25, 40).fields();
    rice.productNameFr = QStringLiteral("Riz");
    return {OrderItemModel(rice), line(QStringLiteral("Thé"), QStringLiteral("par_unite"), 3, 60)};
}

// Rows of the page where ink covers nearly the whole printable width: the dividers.
QList<int> dividerRows(const QImage &page)
{
    QList<int> rows;
    // Two pixels are left out at both ends, where the edge of a divider may be blurred. At 4
    // pixels per point this scans columns 58 to 847.
    const int from = int(kMargin * kScale) + 2, to = int((kWidth - kMargin) * kScale) - 2;
    // Starts at -2 so that a divider on row 0 would count as new, as -2 < -1 holds.
    int previous = -2;
    for (int y = 0; y < page.height(); ++y) {
        int dark = 0;
        for (int x = from; x < to; ++x)
            dark += qGray(page.pixel(x, y)) < 128 ? 1 : 0;
        if (dark > (to - from) * 0.98) {
            // A divider is several pixels thick; only the first of its adjoining rows is recorded,
            // so the list has one entry per divider.
            if (previous < y - 1)
                rows.append(y);
            previous = y;
        }
    }
    return rows;
}

// Runs a task to its end (bounded); its failure, if any.
std::exception_ptr run(QCoro::Task<> task)
{
    // Shared by this function and the wrapper, so the wrapper can still write to it if the wait
    // below gives up first.
    auto state = std::make_shared<std::pair<bool, std::exception_ptr>>();
    // Task and state are passed as parameters, which live in the coroutine's own frame. Captures
    // would live in the lambda object, which is gone once this function returns.
    auto wrapper = [](QCoro::Task<> inner,
                      std::shared_ptr<std::pair<bool, std::exception_ptr>> out) -> QCoro::Task<> {
        try {
            co_await std::move(inner);
        } catch (...) {
            out->second = std::current_exception();
        }
        // Set last, so that the exception is already in place when the wait sees the flag.
        out->first = true;
    };
    wrapper(std::move(task), state);
    EXPECT_TRUE(QTest::qWaitFor([&] { return state->first; }, 5000));
    return state->second;
}

class ReceiptTest : public ::testing::Test
{
protected:
    testsupport::TestEnvironment environment; // first: restored after every other member is gone
    ReceiptService &receipts = ReceiptService::instance();
    kit::ManualClock clock{QDateTime(QDate(2026, 3, 7), QTime(9, 15, 30))};
    // Holds a pointer to the clock and is declared after it: members are destroyed in reverse
    // order, so the clock outlives its use here.
    kit::ScopedClock scoped{&clock};
};

TEST_F(ReceiptTest, PageIsEightyMillimetresWideWithFiveMillimetreMarginsAndAsTallAsItsContent)
{
    QList<OrderItemModel> many;
    for (int i = 0; i < 20; ++i)
        many.append(line(QStringLiteral("Article %1").arg(i), QStringLiteral("par_unite"), 1, 10));
    Pdf one(
        receipts.orderReceipt(order({twoLines().first()}), QStringLiteral("fr"), QStringLiteral("Boutique")));
    Pdf twenty(receipts.orderReceipt(order(many), QStringLiteral("fr"), QStringLiteral("Boutique")));
    ASSERT_TRUE(one.isValid());
    ASSERT_TRUE(twenty.isValid());
    EXPECT_EQ(one.pageCount(), 1);
    EXPECT_NEAR(one.pagePoints().width(), kWidth, 0.01);
    EXPECT_NEAR(twenty.pagePoints().width(), kWidth, 0.01);
    // Nineteen more lines have to add more than 10 points each, which proves that the page grows
    // with its content while pageCount() above stays at 1.
    EXPECT_GT(twenty.pagePoints().height(), one.pagePoints().height() + 19 * 10);

    // The dividers run exactly from margin to margin; nothing is drawn in the margins.
    const QImage page = one.render(kScale);
    // The bounds start inverted, so the first dark pixel sets all four. right and bottom are the
    // last inked pixels, hence the + 1 when they are turned into distances.
    int left = page.width(), right = -1, top = page.height(), bottom = -1;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 200) {
                left = qMin(left, x), right = qMax(right, x), top = qMin(top, y), bottom = qMax(bottom, y);
            }
    EXPECT_NEAR(left / kScale, kMargin, 0.5);
    EXPECT_NEAR((right + 1) / kScale, kWidth - kMargin, 0.5);
    EXPECT_GE(top / kScale, kMargin - 0.5);
    EXPECT_GE(one.pagePoints().height() - (bottom + 1) / kScale, kMargin - 0.5);
    EXPECT_LE(one.pagePoints().height() - (bottom + 1) / kScale, kMargin + 10); // no trailing space
}

TEST_F(ReceiptTest, RowsComeInOrderWithTheOptionalOnesOnlyWhenGiven)
{
    // French reads in page order; the Arabic rows come out in visual order, so only each row's
    // presence is checked there.
    const struct
    {
        const char *language;
        bool ordered;
        QStringList rows;
    } cases[] = {
        {"fr", true, {"Korvani",  "Boutique Nour", "+22236000001", "Commande",  kRef,           "Date",
                      "6/3/2026", "Client",        "Ali",          "Téléphone", "+22246000002", "Paiement",
                      "Espèces",  "Riz",           "x0.25",        "10 UM",     "Thé",          "x3",
                      "180 UM",   "Total",         "1250 UM",      kRef}},
        {"ar",
         false,
         {"Korvani", "Boutique Nour", "+22236000001", "رقم الطلب", kRef, "التاريخ", "6/3/2026", "الزبون",
          "Ali", "الهاتف", "22246000002", "الدفع", "نقدًا", "أرز", "x0.25", "Thé", "x3", "الإجمالي",
          "1250 UM"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        ReceiptService::Parties parties{QStringLiteral("Ali"), QStringLiteral("+22246000002"),
                                        QStringLiteral("+22236000001")};
        Pdf pdf(receipts.orderReceipt(order(twoLines()), QLatin1String(c.language),
                                      QStringLiteral("Boutique Nour"), parties));
        const QString text = pdf.text();
        qsizetype at = 0;
        for (const QString &expected : c.rows) {
            // For French the search starts where the previous row ended, so a row in the wrong
            // place is not found. For Arabic it starts at 0 each time.
            const qsizetype found = text.indexOf(Pdf::normalised(expected), c.ordered ? at : 0);
            EXPECT_GE(found, 0) << expected.toStdString() << " after " << at << " in\n" << text.toStdString();
            // A missing row leaves the position where it was, so the rows after it are still
            // checked properly.
            if (found >= 0 && c.ordered)
                at = found + expected.size();
        }
    }
    // The customer's own copy: no phone under the shop name, no customer rows.
    Pdf bare(receipts.orderReceipt(order(twoLines()), QStringLiteral("fr"), QStringLiteral("Boutique Nour"),
                                   {QString(), std::nullopt, QString()}));
    const QString text = bare.text();
    for (const char *absent : {"Client", "Téléphone", "+222"})
        EXPECT_FALSE(text.contains(QLatin1String(absent))) << absent;
    // The quantity 0.25 must be printed without a padding zero.
    EXPECT_FALSE(text.contains(QStringLiteral("x0.250")));
}

TEST_F(ReceiptTest, PaymentRowFollowsTheCreditFlagAlone)
{
    // Flag and amount are combined freely: on credit with amount 0 still reads "Crédit", and a
    // cash order with a credit amount of 400 still reads "Espèces".
    const struct
    {
        bool isCredit;
        double credit;
        const char *french;
        const char *arabic;
    } cases[] = {{true, 400, "Crédit", "دين"},
                 {true, 0, "Crédit", "دين"},
                 {false, 400, "Espèces", "نقدًا"},
                 {false, 0, "Espèces", "نقدًا"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.french);
        Pdf fr(receipts.orderReceipt(order({}, c.isCredit, c.credit, 1000), QStringLiteral("fr"), QString()));
        Pdf ar(receipts.orderReceipt(order({}, c.isCredit, c.credit, 1000), QStringLiteral("ar"), QString()));
        const QString frText = fr.text(), arText = ar.text();
        EXPECT_TRUE(frText.contains(QString::fromUtf8(c.french))) << frText.toStdString();
        EXPECT_FALSE(frText.contains(QString::fromUtf8(c.isCredit ? "Espèces" : "Crédit")));
        EXPECT_FALSE(frText.contains(QStringLiteral("Payé")));
        // The expected word is normalised like the page text, which has lost its vowel marks;
        // "نقدًا" as typed would not match.
        EXPECT_TRUE(arText.contains(Pdf::normalised(QString::fromUtf8(c.arabic)))) << arText.toStdString();
    }
}

TEST_F(ReceiptTest, WithoutLinesTheTwoDividersFollowEachOther)
{
    const QList<int> bare = dividerRows(
        Pdf(receipts.orderReceipt(order({}), QStringLiteral("fr"), QStringLiteral("B"))).render(kScale));
    const QList<int> oneLine = dividerRows(
        Pdf(receipts.orderReceipt(order({twoLines().first()}), QStringLiteral("fr"), QStringLiteral("B")))
            .render(kScale));
    // Checked before indexing. Entries 1 and 2 are the dividers around the item lines, so the gap
    // between them is what the lines take up.
    ASSERT_EQ(bare.size(), 3);
    ASSERT_EQ(oneLine.size(), 3);
    // One divider's own height (5 + 1 + 5 points) apart, against a line's height more with one line.
    EXPECT_NEAR((bare[2] - bare[1]) / kScale, 11, 0.6);
    // An item line must add more than 8 points to the bare gap of 11, which is 44 rows at this
    // scale.
    EXPECT_GT((oneLine[2] - oneLine[1]) / kScale, 11 + 8);
}

TEST_F(ReceiptTest, LabelsSitAtTheStartSideAndValuesAtTheEnd)
{
    Pdf fr(receipts.orderReceipt(order(twoLines()), QStringLiteral("fr"), QStringLiteral("B")));
    Pdf ar(receipts.orderReceipt(order(twoLines()), QStringLiteral("ar"), QStringLiteral("B")));
    const double middle = kWidth / 2;
    const QRectF frLabel = fr.boundsOf(QStringLiteral("Commande"));
    const QRectF frValue = fr.boundsOf(QStringLiteral("1250 UM"));
    const QRectF arValue = ar.boundsOf(QStringLiteral("1250 UM"));
    // boundsOf() gives an empty rectangle for text it does not find, and its right edge of 0 would
    // pass the "left of the middle" checks below.
    ASSERT_FALSE(frLabel.isEmpty());
    ASSERT_FALSE(frValue.isEmpty());
    ASSERT_FALSE(arValue.isEmpty());
    EXPECT_LT(frLabel.right(), middle);
    EXPECT_GT(frValue.left(), middle);
    EXPECT_LT(arValue.right(), middle);
    // The Arabic labels hold the right half: there is ink right of the Arabic value's row centre.
    const QImage page = ar.render(kScale);
    const int y = int(arValue.center().y() * kScale);
    int rightInk = 0;
    // Counts dark pixels in a band nine rows high, from the middle to the right margin. Ink is
    // used because boundsOf() looks for Latin runs in the raw text and the label here is Arabic.
    for (int x = int(middle * kScale); x < int((kWidth - kMargin) * kScale); ++x)
        for (int dy = -4; dy <= 4; ++dy)
            rightInk += qGray(page.pixel(x, y + dy)) < 128 ? 1 : 0;
    EXPECT_GT(rightInk, 10);
}

TEST_F(ReceiptTest, BarcodesOnThePagesScanToTheirCodes)
{
    EXPECT_EQ(
        decodeCode128(Pdf(receipts.orderReceipt(order(twoLines()), QStringLiteral("ar"), QStringLiteral("B")))
                          .render(kScale)),
        kRef);
    EXPECT_EQ(decodeCode128(Pdf(receipts.storeLabel(QStringLiteral("KV-AB12-CD34"))).render(kScale)),
              QStringLiteral("KV-AB12-CD34"));
    // The thirteen digits have to be printed as Code 128, since decodeCode128() accepts no other
    // format. The price 249.5 is rounded to 250 UM.
    Pdf product(receipts.productLabel(QStringLiteral("6281006123457"), 249.5_dec));
    EXPECT_EQ(decodeCode128(product.render(kScale)), QStringLiteral("6281006123457"));
    EXPECT_TRUE(product.text().contains(QStringLiteral("250 UM")));
}

TEST_F(ReceiptTest, SameOrderAtOneClockTimeGivesTheSameBytesAndTheDialogGetsTheJobName)
{
    const QByteArray first =
        receipts.orderReceipt(order(twoLines()), QStringLiteral("ar"), QStringLiteral("B"));
    // Holds because the clock has not moved between the two calls: the creation time is part of
    // the bytes.
    EXPECT_EQ(receipts.orderReceipt(order(twoLines()), QStringLiteral("ar"), QStringLiteral("B")), first);
    EXPECT_TRUE(first.contains("/CreationDate (D:20260307"));

    auto dialog = std::make_shared<FakePrintDialog>();
    platform::install<platform::PrintDialog>(dialog);
    // run() returns the failure, so false means that the print went through.
    EXPECT_FALSE(
        run(receipts.printOrderReceipt(order(twoLines()), QStringLiteral("ar"), QStringLiteral("B"))));
    EXPECT_FALSE(run(receipts.printStoreLabel(QStringLiteral("KV-AB12-CD34"))));
    EXPECT_FALSE(run(receipts.printProductBarcode(QStringLiteral("6281006123457"), 250_dec)));
    EXPECT_EQ(dialog->jobNames,
              (QStringList{QStringLiteral("receipt_") + kRef, QStringLiteral("label_KV-AB12-CD34"),
                           QStringLiteral("barcode_6281006123457")}));
    ASSERT_EQ(dialog->documents.size(), 3);
    // The printed document equals the one made directly, which needs the clock to stand still
    // until here.
    EXPECT_EQ(dialog->documents[0], first);

    // One second is enough to change the bytes, which shows that the time comes from this clock.
    clock.advance(std::chrono::seconds(1));
    EXPECT_NE(receipts.orderReceipt(order(twoLines()), QStringLiteral("ar"), QStringLiteral("B")), first);

    // No dialog to print with: the print fails and the caller decides what to show.
    platform::install(std::shared_ptr<platform::PrintDialog>());
    // Here true is expected: the task ends with an exception, which run() catches and returns.
    EXPECT_TRUE(run(receipts.printStoreLabel(QStringLiteral("KV-AB12-CD34"))));
}

} // namespace
