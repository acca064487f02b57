// The two evidence pickers of a shop report: what each answers, and how the shop choice and the
// typed code exclude each other.
#include "legal_test_support.h"
#include "widget_test_support.h"
#include "test_environment.h"

#include "presentation/widgets/common/app_button.h"
#include "presentation/widgets/common/fake_products_sheet.h"
#include "presentation/widgets/common/impersonated_shop_sheet.h"
#include "presentation/widgets/common/kv_text_field.h"

#include "kit/overlay.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Answer = std::shared_ptr<std::optional<std::optional<ReportEvidence>>>;

// Opens each picker as a sheet over a LanguageColumn, clicks and types in it, and reads what its
// coroutine gives back. run() spawns the picker through this coroutine, which stores the result in
// a shared Answer while the test goes on working the sheet. The outer optional stays empty as long
// as the picker is open; the inner one is empty when it closed without a choice. open() has to
// come first, since it gives the overlay its host.
QCoro::Task<> keep(QCoro::Task<std::optional<ReportEvidence>> task, Answer answer)
{
    // emplace fills the outer optional even when the picker gave nothing, which is how a test sees
    // that it has ended.
    answer->emplace(co_await std::move(task));
}

// Tests look for the sheet right after this returns, without waiting, so the picker must have
// opened it by then. The answer is shared, so it outlives whichever of the test and the coroutine
// ends first.
Answer run(QCoro::Task<std::optional<ReportEvidence>> task)
{
    auto answer = std::make_shared<std::optional<std::optional<ReportEvidence>>>();
    kit::spawn(keep(std::move(task), answer), "picker");
    return answer;
}

// The evidence as one map: its snapshot's keys and its summary as "_summary".
QJsonObject asMap(const ReportEvidence &evidence)
{
    // Evidence without a snapshot becomes a map holding only its summary.
    QJsonObject map = evidence.snapshot().value_or(QJsonObject());
    map.insert(QStringLiteral("_summary"), evidence.summary);
    return map;
}

ProductModel product(const char *id, const char *ar, const char *fr)
{
    ProductModel::Fields fields;
    fields.id = QString::fromUtf8(id);
    fields.nameAr = QString::fromUtf8(ar);
    fields.nameFr = QString::fromUtf8(fr);
    return ProductModel(fields);
}

class PickersTest : public ::testing::Test
{
protected:
    void open(const QString &language)
    {
        applyTheme();
        column = std::make_unique<LanguageColumn>(language);
        ASSERT_TRUE(column->show());
        kit::Overlay::instance().setHost(&column->column);
    }
    // Runs by hand after each case of a loop and again from the framework, so each step has to
    // bear being repeated.
    void TearDown() override
    {
        // Sheets are closed before the column goes away, because the column is their host.
        // closeTop() returns false once nothing is open.
        while (kit::Overlay::instance().closeTop())
            ;
        environment.restore();
        column.reset();
        // Deferred deletions are carried out now, so no widget of one case lives on into the next.
        flushDeletes();
    }
    // Gives null when no such sheet is in the column, which the tests assert against before using
    // it.
    template<typename Sheet> Sheet *sheet() const
    {
        const QList<Sheet *> all = column->column.findChildren<Sheet *>();
        return all.isEmpty() ? nullptr : all.last();
    }

    testsupport::TestEnvironment environment; // first: restored after every other member is gone
    std::unique_ptr<LanguageColumn> column;
    const QList<ProductModel> products{product("p1", "حليب", "Lait"), product("p2", "خبز", "Pain"),
                                       product("p3", "سكر", "Sucre")};
};

TEST_F(PickersTest, FakeProductsAnswerIdsInTickOrderAndNamesInListOrder)
{
    struct Case
    {
        const char *language;
        QList<int> ticks; // a second tick of a row unticks it
        QStringList ids;
        QString summary;
    };
    // Ticking rows 2 and 0 gives the ids p3, p1, but the summary follows the list: Lait, then
    // Sucre. In the Arabic case the second click on row 0 unticks it, which leaves p2 and p3.
    const Case cases[] = {
        {"fr",
         {2, 0},
         {QStringLiteral("p3"), QStringLiteral("p1")},
         QStringLiteral("Produits signalés : Lait، Sucre")},
        {"ar",
         {1, 0, 2, 0},
         {QStringLiteral("p2"), QStringLiteral("p3")},
         QStringLiteral("المنتجات المبلغ عنها: خبز، سكر")},
    };
    for (const Case &c : cases) {
        open(QString::fromLatin1(c.language));
        const Answer answer = run(pickFakeProducts(products, QString::fromLatin1(c.language)));
        FakeProductsSheet *picker = sheet<FakeProductsSheet>();
        ASSERT_NE(picker, nullptr);
        ASSERT_EQ(picker->rows().size(), 3);
        // With nothing ticked there is nothing to confirm.
        EXPECT_FALSE(picker->confirmButton()->isEnabled());
        for (const int row : c.ticks)
            QTest::mouseClick(picker->rows().at(row), Qt::LeftButton);
        // Both cases end with two rows ticked; the four clicks of the second one count as two.
        EXPECT_EQ(picker->confirmButton()->label(), QString::fromLatin1(c.language) == QStringLiteral("ar")
                                                        ? QStringLiteral("تأكيد (2)")
                                                        : QStringLiteral("Confirmer (2)"));
        saveShot(&column->column, QStringLiteral("fake_products_%1").arg(QString::fromLatin1(c.language)));
        QTest::mouseClick(picker->confirmButton(), Qt::LeftButton);
        ASSERT_TRUE(legaltest::waitFor([&] { return answer->has_value(); })) << c.language;
        ASSERT_TRUE(answer->value().has_value());
        // Comparing the whole map also catches a key the snapshot should not have.
        EXPECT_EQ(asMap(*answer->value()),
                  (QJsonObject{{QStringLiteral("product_ids"), QJsonArray::fromStringList(c.ids)},
                               {QStringLiteral("_summary"), c.summary}}))
            << c.language;
        // The next pass opens a new column in another language, so this one's sheet and column
        // have to be gone first.
        TearDown();
    }
}

TEST_F(PickersTest, FakeProductsClosedWithoutConfirmingAnswerNone)
{
    open(QStringLiteral("fr"));
    const Answer answer = run(pickFakeProducts(products, QStringLiteral("fr")));
    FakeProductsSheet *picker = sheet<FakeProductsSheet>();
    ASSERT_NE(picker, nullptr);
    // A row is ticked first, so closing the sheet has a choice to discard.
    QTest::mouseClick(picker->rows().at(0), Qt::LeftButton);
    kit::Overlay::instance().closeTop();
    ASSERT_TRUE(legaltest::waitFor([&] { return answer->has_value(); }));
    EXPECT_FALSE(answer->value().has_value());
}

TEST_F(PickersTest, ChoosingAShopEmptiesTheCodeAndTypingACodeUnchoosesTheShop)
{
    open(QStringLiteral("fr"));
    const Answer answer = run(pickImpersonatedShop({{QStringLiteral("s1"), QStringLiteral("Boutique Nour")},
                                                    {QStringLiteral("s2"), QStringLiteral("Épicerie")}}));
    ImpersonatedShopSheet *picker = sheet<ImpersonatedShopSheet>();
    ASSERT_NE(picker, nullptr);
    ASSERT_EQ(picker->rows().size(), 2);
    QLineEdit *code = picker->codeField()->lineEdit();
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->layoutDirection(), Qt::LeftToRight);

    code->setFocus();
    typeText(code, QStringLiteral("kv-a"));
    // Choosing a row wipes the code typed just before, so the two are never given together.
    QTest::mouseClick(picker->rows().at(0), Qt::LeftButton);
    EXPECT_EQ(picker->chosenShopId(), QStringLiteral("s1"));
    EXPECT_EQ(picker->codeField()->text(), QString());

    // A single typed character is enough to drop the chosen shop.
    typeText(code, QStringLiteral("x"));
    EXPECT_FALSE(picker->chosenShopId().has_value());

    QTest::mouseClick(picker->rows().at(1), Qt::LeftButton);
    EXPECT_EQ(picker->chosenShopId(), QStringLiteral("s2"));
    // A second click on the chosen row takes the choice back.
    QTest::mouseClick(picker->rows().at(1), Qt::LeftButton);
    EXPECT_FALSE(picker->chosenShopId().has_value());

    // The earlier clicks left nothing chosen, so a shop is picked again before confirming. The
    // snapshot then has its id and name and no code.
    QTest::mouseClick(picker->rows().at(0), Qt::LeftButton);
    saveShot(&column->column, QStringLiteral("impersonated_shop_fr"));
    QTest::mouseClick(picker->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(legaltest::waitFor([&] { return answer->has_value(); }));
    ASSERT_TRUE(answer->value().has_value());
    EXPECT_EQ(
        asMap(*answer->value()),
        (QJsonObject{{QStringLiteral("impersonated_shop_id"), QStringLiteral("s1")},
                     {QStringLiteral("impersonated_shop_name"), QStringLiteral("Boutique Nour")},
                     {QStringLiteral("_summary"), QStringLiteral("Vrai magasin usurpé : Boutique Nour")}}));
}

TEST_F(PickersTest, ATypedCodeIsTrimmedAndUpperCasedAndNothingGivenDoesNothing)
{
    open(QStringLiteral("ar"));
    // Without shops to list, the code field is the only way to answer.
    const Answer answer = run(pickImpersonatedShop({}));
    ImpersonatedShopSheet *picker = sheet<ImpersonatedShopSheet>();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->rows().isEmpty());
    saveShot(&column->column, QStringLiteral("impersonated_shop_ar"));

    QTest::mouseClick(picker->confirmButton(), Qt::LeftButton);
    // Lets a close or an answer that was queued take effect, so the two checks below cannot pass
    // merely by being early.
    QCoreApplication::processEvents();
    EXPECT_EQ(kit::Overlay::instance().openCount(), 1);
    EXPECT_FALSE(answer->has_value());

    picker->codeField()->lineEdit()->setFocus();
    // The outer spaces go and the letters are raised: "  kv-ab12-cd34 " becomes "KV-AB12-CD34" in
    // both the snapshot and the summary.
    typeText(picker->codeField()->lineEdit(), QStringLiteral("  kv-ab12-cd34 "));
    QTest::mouseClick(picker->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(legaltest::waitFor([&] { return answer->has_value(); }));
    ASSERT_TRUE(answer->value().has_value());
    EXPECT_EQ(
        asMap(*answer->value()),
        (QJsonObject{{QStringLiteral("impersonated_shop_code"), QStringLiteral("KV-AB12-CD34")},
                     {QStringLiteral("_summary"), QStringLiteral("رمز دعوة المحل الحقيقي: KV-AB12-CD34")}}));
}

} // namespace
