// The report sheet against the real backend: the exact rows it inserts, the "other" rule, a
// collector that gives up, and a refusal that keeps the sheet.
#include "legal_gateway_fixture.h"

#include "widget_test_support.h"

#include "presentation/controllers/session/session.h"
#include "presentation/widgets/common/app_button.h"
#include "presentation/widgets/common/fake_products_sheet.h"
#include "presentation/widgets/common/kv_text_field.h"
#include "presentation/screens/shared/report_sheet.h"

#include "kit/overlay.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>

namespace legaltest {
namespace {

// Takes its argument by value, so the coroutine's own frame holds it. A lambda written as a
// coroutine would read its captures from the lambda object, which would then have to outlive the
// task.
QCoro::Task<std::optional<ReportEvidence>> give(std::optional<ReportEvidence> extras)
{
    co_return extras;
}

// A collector that ignores the reason it is given and answers with a fresh copy of `extras` on
// each call.
ReportSheet::CollectExtras giving(std::optional<ReportEvidence> extras)
{
    return [extras](QString) { return give(extras); };
}

// Signs in a new customer, `me`, for each test; the sheets are opened with that customer's session
// unless a test connects someone else.
class ReportSheetTest : public LegalGatewayTest
{
protected:
    void SetUp() override
    {
        LegalGatewayTest::SetUp();
        me = b.createUser(QStringLiteral("customer"));
        connect(me);
    }
    // The sheet opened last, or null. It can be called right after start(), which runs the task at
    // once, and it searches the window because that is the overlay host. Taking the last match
    // matters where a test opens several sheets in turn.
    ReportSheet *sheet() const
    {
        const QList<ReportSheet *> all = window->findChildren<ReportSheet *>();
        return all.isEmpty() ? nullptr : all.last();
    }
    // Only the rows filed by `me`, oldest first, so last() is the newest. The snapshot is cast to
    // text and arrives as a string, or as null when the column is empty.
    QJsonArray reports()
    {
        return b.sql(
            QStringLiteral("SELECT context, reason, target_user_id::text AS target, details, reporter_role,"
                           " target_role, context_snapshot::text AS snapshot FROM public.reports"
                           " WHERE reporter_id = $1 ORDER BY created_at"),
            {me.id});
    }

    testsupport::TestUser me;
    // The order matters: the sheet starts on the first reason, and the test of "other" picks it by
    // its index, 2.
    const QList<ReportReason> reasons{{QStringLiteral("fake_products"), QStringLiteral("Produits fictifs")},
                                      {QStringLiteral("impersonation"), QStringLiteral("Usurpation")},
                                      {QStringLiteral("other"), QStringLiteral("Autre")}};
};

// Each case sends one report and compares the stored row. The summary goes on the first line and
// the trimmed details on the next; a part that is empty adds neither text nor a line feed, and
// when both are empty the column is null, not an empty text.
TEST_F(ReportSheetTest, TheSummaryComesFirstAndEmptyPartsAreLeftOut)
{
    struct Case
    {
        const char *name;
        std::optional<ReportEvidence> extras; // none: no collector
        QString details;
        QJsonValue sentDetails;
        QJsonValue snapshot;
    };
    const QJsonArray ids{QStringLiteral("p1")};
    ReportEvidence products;
    products.summary = QStringLiteral("Produits signalés : Lait");
    products.productIds = {QStringLiteral("p1")};
    ReportEvidence code;
    code.summary = QStringLiteral("Code : KV-1");
    code.impersonatedShopCode = QStringLiteral("KV-1");
    ReportEvidence summaryOnly;
    summaryOnly.summary = QStringLiteral("S");
    // "  vu hier  " is stored as "Produits signalés : Lait\nvu hier". Only the product ids and the
    // shop code reach the snapshot, so evidence with just a summary leaves it null. The last case
    // has a collector that returns evidence with nothing in it, which must be stored like a report
    // without one.
    const Case cases[] = {
        {"summary and details", products, QStringLiteral("  vu hier  "),
         QStringLiteral("Produits signalés : Lait\nvu hier"),
         QJsonObject{{QStringLiteral("product_ids"), ids}}},
        {"summary only", code, QString(), QStringLiteral("Code : KV-1"),
         QJsonObject{{QStringLiteral("impersonated_shop_code"), QStringLiteral("KV-1")}}},
        {"neither", std::nullopt, QStringLiteral("   "), QJsonValue::Null, QJsonValue::Null},
        {"only the summary collected", summaryOnly, QStringLiteral("D"), QStringLiteral("S\nD"),
         QJsonValue::Null},
        {"an empty map", ReportEvidence(), QStringLiteral("D"), QStringLiteral("D"), QJsonValue::Null},
    };
    setLanguage(QStringLiteral("fr"));
    int sent = 0;
    for (const Case &c : cases) {
        // A new shop for each case, because the backend refuses the same report twice in a day.
        const testsupport::TestUser shop = b.createUser(QStringLiteral("shop"));
        ReportSheet::Options options;
        // Left unset when the case has no evidence. A collector that returned nothing would mean
        // something else: the user gave up, and the report is not sent.
        if (c.extras)
            options.collectExtras = giving(c.extras);
        const auto done =
            start(ReportSheet::show(session(), reasons, QStringLiteral("report_shop"), shop.id, options));
        ReportSheet *report = sheet();
        ASSERT_NE(report, nullptr) << c.name;
        EXPECT_EQ(report->reasonKey(), QStringLiteral("fake_products"));
        report->detailsField()->setText(c.details);
        if (sent == 0)
            shot(QStringLiteral("report_sheet_fr"));
        QTest::mouseClick(report->sendButton(), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return *done; })) << c.name;
        EXPECT_EQ(lastBar(AppSnackbar::Kind::Success), QStringLiteral("Signalement envoyé"));
        const QJsonArray rows = reports();
        // Exactly one more row than before, which ties the row read below to this case.
        ASSERT_EQ(rows.size(), ++sent) << c.name;
        const QJsonObject row = rows.last().toObject();
        EXPECT_EQ(row[QStringLiteral("context")].toString(), QStringLiteral("report_shop")) << c.name;
        EXPECT_EQ(row[QStringLiteral("reason")].toString(), QStringLiteral("fake_products")) << c.name;
        EXPECT_EQ(row[QStringLiteral("target")].toString(), shop.id) << c.name;
        EXPECT_EQ(row[QStringLiteral("reporter_role")].toString(), QStringLiteral("customer")) << c.name;
        EXPECT_EQ(row[QStringLiteral("target_role")].toString(), QStringLiteral("shop")) << c.name;
        EXPECT_EQ(row[QStringLiteral("details")], c.sentDetails) << c.name;
        // Parsed before the comparison, so that the spacing and key order of the database's text
        // do not matter. A null column stays null and is not taken for an empty object.
        const QJsonValue snapshot =
            row[QStringLiteral("snapshot")].isString()
                ? QJsonValue(
                      QJsonDocument::fromJson(row[QStringLiteral("snapshot")].toString().toUtf8()).object())
                : QJsonValue(QJsonValue::Null);
        EXPECT_EQ(snapshot, c.snapshot) << c.name;
    }
}

// With "other" chosen, details of blanks and line feeds count as missing: an error is shown, the
// task goes on and the sheet stays open.
TEST_F(ReportSheetTest, OtherNeedsDetailsAndABlankOneSendsNothing)
{
    setLanguage(QStringLiteral("fr"));
    const testsupport::TestUser shop = b.createUser(QStringLiteral("shop"));
    const auto done = start(ReportSheet::show(session(), reasons, QStringLiteral("report_shop"), shop.id));
    ReportSheet *report = sheet();
    ASSERT_NE(report, nullptr);
    report->reasonBox()->setCurrentIndex(2);
    EXPECT_EQ(report->reasonKey(), QStringLiteral("other"));
    report->detailsField()->setText(QStringLiteral("  \n  "));
    QTest::mouseClick(report->sendButton(), Qt::LeftButton);
    // There is no signal for "nothing was sent", so a fixed wait gives a wrong insert the time to
    // show up in the checks below.
    QTest::qWait(100);
    EXPECT_EQ(lastBar(AppSnackbar::Kind::Error), QStringLiteral("Veuillez préciser le motif"));
    EXPECT_FALSE(*done);
    EXPECT_EQ(kit::Overlay::instance().openCount(), 1);
    EXPECT_TRUE(reports().isEmpty());
}

// Uses the real product sheet as the collector. Closing it unconfirmed has to return the user to
// the report as it was, with the reason and the text kept and the send button ready for another
// try.
TEST_F(ReportSheetTest, AProductSheetClosedUnconfirmedSendsNothingAndKeepsTheReport)
{
    setLanguage(QStringLiteral("fr"));
    const testsupport::TestUser shop = b.createUser(QStringLiteral("shop"));
    ProductModel::Fields fields;
    fields.id = QStringLiteral("p1");
    fields.nameAr = QStringLiteral("حليب");
    fields.nameFr = QStringLiteral("Lait");
    const QList<ProductModel> products{ProductModel(fields)};
    ReportSheet::Options options;
    // The products are captured by value, as the collector runs only later, when the send button
    // is clicked.
    options.collectExtras = [products](QString) { return pickFakeProducts(products, QStringLiteral("fr")); };
    const auto done =
        start(ReportSheet::show(session(), reasons, QStringLiteral("report_shop"), shop.id, options));
    ReportSheet *report = sheet();
    ASSERT_NE(report, nullptr);
    report->detailsField()->setText(QStringLiteral("faux lait"));
    QTest::mouseClick(report->sendButton(), Qt::LeftButton);
    // Two overlays are now open, the product sheet over the report, so closeTop() below closes the
    // product sheet alone.
    ASSERT_TRUE(waitFor([&] { return kit::Overlay::instance().openCount() == 2; }));
    ASSERT_FALSE(window->findChildren<FakeProductsSheet *>().isEmpty());
    kit::Overlay::instance().closeTop();
    QTest::qWait(200);
    EXPECT_FALSE(*done);
    EXPECT_EQ(kit::Overlay::instance().openCount(), 1);
    EXPECT_EQ(report->reasonKey(), QStringLiteral("fake_products"));
    EXPECT_EQ(report->detailsField()->text(), QStringLiteral("faux lait"));
    EXPECT_FALSE(report->isSending());
    EXPECT_TRUE(report->sendButton()->isEnabled());
    EXPECT_TRUE(reports().isEmpty());
}

// Sends the same report twice. The first goes through and its sheet finishes; the second is
// refused, and its sheet must stay open and usable, with only the general error text. The texts
// are Arabic because the language from SetUp is kept.
TEST_F(ReportSheetTest, ARefusalShowsOnlyErrorAndKeepsTheSheet)
{
    const testsupport::TestUser shop = b.createUser(QStringLiteral("shop"));
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto done =
            start(ReportSheet::show(session(), reasons, QStringLiteral("report_shop"), shop.id));
        ReportSheet *report = sheet();
        ASSERT_NE(report, nullptr);
        QTest::mouseClick(report->sendButton(), Qt::LeftButton);
        if (attempt == 0) {
            ASSERT_TRUE(waitFor([&] { return *done; }));
            EXPECT_EQ(lastBar(AppSnackbar::Kind::Success), QStringLiteral("تم إرسال البلاغ"));
            continue;
        }
        // The same report twice in a day: the backend refuses it.
        ASSERT_TRUE(waitFor([&] { return !lastBar(AppSnackbar::Kind::Error).isEmpty(); }));
        EXPECT_EQ(lastBar(AppSnackbar::Kind::Error), QStringLiteral("خطأ"));
        EXPECT_FALSE(*done);
        EXPECT_FALSE(report->isSending());
        EXPECT_TRUE(report->sendButton()->isEnabled());
        shot(QStringLiteral("report_sheet_ar"));
    }
    // Only the first attempt left a row.
    EXPECT_EQ(reports().size(), 1);
}

// The sheet is opened with the first customer's session, then another customer signs in before the
// click. The send has to fail visibly instead of going out under the new account.
TEST_F(ReportSheetTest, ASheetLeftOpenAcrossASwitchOfAccountFilesNothingAsTheNextUser)
{
    const testsupport::TestUser shop = b.createUser(QStringLiteral("shop"));
    const auto done = start(ReportSheet::show(session(), reasons, QStringLiteral("report_shop"), shop.id));
    ReportSheet *report = sheet();
    ASSERT_NE(report, nullptr);
    const testsupport::TestUser next = b.createUser(QStringLiteral("customer"));
    connect(next);
    // The next user's session replaces the first one, as on a switch of account.
    ASSERT_EQ(session().userId(), next.id);
    // Runs the deletions still queued from the switch, so the click below meets the state after
    // the old session has gone.
    flushDeletes();
    QTest::mouseClick(report->sendButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !lastBar(AppSnackbar::Kind::Error).isEmpty(); }));
    EXPECT_EQ(lastBar(AppSnackbar::Kind::Error), QStringLiteral("خطأ"));
    EXPECT_FALSE(*done);
    EXPECT_TRUE(report->sendButton()->isEnabled());
    // Looks at the whole table, not through reports(), which sees only the rows of `me` and would
    // miss one filed as `next`. SetUp reset the database, so any row here would come from this
    // test.
    EXPECT_TRUE(b.sql(QStringLiteral("SELECT reporter_id::text AS id FROM public.reports")).isEmpty());
}

} // namespace
} // namespace legaltest
