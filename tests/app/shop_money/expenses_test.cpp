/*
 * Drives the shop's expenses screen and its form through their widgets and compares what they show
 * with the rows in the database. A small fixture opens the screen by its route, reaches rows
 * through their menus and reads the breakdown back as text. Saves and changes of view or period
 * finish later than the click, so checks on the new state follow a wait, while a few checks before
 * the wait concern what must change at once.
 */
#include "money_fixture.h"

#include "widget_test_support.h"

#include "core/utils/bidi.h"
#include "presentation/screens/shop/collapsible_section.h"
#include "presentation/screens/shop/expense_form_dialog.h"
#include "presentation/screens/shop/shop_expenses_screen.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/widgets/common/kv_text_field.h"
#include "presentation/widgets/common/pull_to_refresh.h"

#include "kit/lazy_list.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <algorithm>

namespace moneytest {
namespace {

// Null and the empty string are separate cases in storage but share one label, and a text that is
// no known key is its own label.
TEST(ExpenseLabels, KnownKeysAreTranslatedAndFreeTextShowsAsTyped)
{
    ScopedFrench french;
    struct Case
    {
        std::optional<QString> stored;
        QString label;
    } cases[] = {{QStringLiteral("rent"), "Loyer"},
                 {std::nullopt, "Autre"},
                 {QStringLiteral(""), "Autre"},
                 {QStringLiteral("Vitrine"), "Vitrine"},
                 {QStringLiteral("supplies"), "Fournitures"}};
    for (const Case &c : cases)
        EXPECT_EQ(ExpenseFormDialog::categoryLabel(c.stored), c.label);
}

// Helpers shared by the cases below. open, form and editRow give null when the widget is not
// there, so callers assert before using the result.
class ExpensesTest : public MoneyTest
{
protected:
    ShopExpensesScreen *open()
    {
        push(QStringLiteral("/shop/expenses"));
        auto *shown = screen<ShopExpensesScreen>();
        // The screen exists before its first read is over; returning it earlier would let a case
        // look at an empty list.
        if (!shown || !waitFor([&] { return !shown->isLoading(); }))
            return nullptr;
        return shown;
    }
    // Closed dialogs linger until deleted; only the open one is shown.
    // Waits for the reads a new archive side or period started.
    bool settled(ShopExpensesScreen *s) const
    {
        // Both flags are needed: switching the archive side reads without setting isLoading, so
        // waiting on that alone would pass at once.
        return waitFor([&] { return !s->isReading() && !s->isLoading(); });
    }
    ExpenseFormDialog *form() const
    {
        // Runs the pending deletions first, so a dialog closed a moment ago cannot be found in
        // place of the new one.
        flushDeletes();
        return shown<ExpenseFormDialog>(QStringLiteral("expenseForm"));
    }
    int successes() const
    {
        // Counts instead of searching: the bar of a first save stays in the list, so a second save
        // is recognised by the number reaching 2.
        return int(std::count_if(bars.begin(), bars.end(),
                                 [](const auto &bar) { return bar.second == QStringLiteral("Succès"); }));
    }
    ExpenseFormDialog *editRow(ShopExpensesScreen *s, int row)
    {
        // The list does not build a widget for every row, so the row asked for should be one in
        // view; the cases below use row 0.
        runMenuEntry(s->list()->rowWidget(row), QStringLiteral("expenseCardMenu"),
                     QStringLiteral("expenseEdit"));
        return form();
    }
    QString cardText(ShopExpensesScreen *s, int row, const QString &name)
    {
        return textIn(s->list()->rowWidget(row), name);
    }
    QStringList breakdownLines(ShopExpensesScreen *s)
    {
        QStringList lines;
        // With no expenses the screen has no breakdown at all, which reads as no lines.
        if (!s->breakdown())
            return lines;
        // Labels and values are two lists paired by position, so each section row must carry both.
        // findChildren also returns hidden widgets, which lets a collapsed breakdown be read.
        const QList<QLabel *> labels = s->breakdown()->findChildren<QLabel *>(QStringLiteral("sectionLabel"));
        const QList<QLabel *> values = s->breakdown()->findChildren<QLabel *>(QStringLiteral("sectionValue"));
        for (int i = 0; i < labels.size(); ++i)
            lines << labels[i]->text() + u'=' + Bidi::strip(values[i]->text());
        return lines;
    }
};

// The card rounds and the form does not: opening and saving at once must write back 12.5, not the
// 13 shown on the card.
TEST_F(ExpensesTest, EditingWithoutTouchingTheAmountKeepsItsFraction)
{
    expense(QStringLiteral("name, amount, expense_date, category"),
            QStringLiteral("'Loyer mars', 12.5, ") + localDay(0) + QStringLiteral(", 'rent'"));
    ShopExpensesScreen *s = open();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->listItems().size(), 1);
    EXPECT_EQ(Bidi::strip(cardText(s, 0, QStringLiteral("expenseCardAmount"))), QStringLiteral("13 UM"))
        << "halves upward";
    ExpenseFormDialog *dialog = editRow(s, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->amountField()->text(), QStringLiteral("12.5"));
    EXPECT_EQ(dialog->category(), QStringLiteral("rent"));
    click(dialog->saveButton());
    ASSERT_TRUE(waitFor([&] { return hasBar(QStringLiteral("Succès")) && !s->isLoading(); }));
    EXPECT_EQ(one(QStringLiteral("select amount::text from shop_expenses")), QStringLiteral("12.5"));
    // The amount is the same before and after, so updated_at is what proves that the save reached
    // the row.
    EXPECT_EQ(one(QStringLiteral("select (updated_at is not null)::text from shop_expenses")),
              QStringLiteral("true"));
}

// One dialog goes through the refused inputs and then a valid one, so a refusal must leave it
// usable.
TEST_F(ExpensesTest, RefusedInputKeepsTheFormOpenAndOtherWithoutTextStoresNoCategory)
{
    ShopExpensesScreen *s = open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->emptyLabel()->text(), QStringLiteral("Aucune charge"));
    EXPECT_EQ(Bidi::strip(s->totalLabel()->text()), QStringLiteral("0 UM"));
    EXPECT_EQ(s->breakdown(), nullptr);
    click(s->addButton());
    ExpenseFormDialog *dialog = form();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->category(), QStringLiteral("rent"));
    EXPECT_FALSE(dialog->otherField()->isVisible());
    // A missing name, then amounts that are malformed, missing or zero. A lone point and 1.2.3
    // consist of permitted characters, so the refusal has to come at saving.
    struct Case
    {
        QString name, amount;
    } cases[] = {{"", "5"}, {"Pain", "."}, {"Pain", "1.2.3"}, {"Pain", ""}, {"Pain", "0"}};
    for (const Case &c : cases) {
        // Without this an error bar left by the previous case would satisfy the check.
        bars.clear();
        dialog->nameField()->setText(c.name);
        dialog->amountField()->setText(c.amount);
        click(dialog->saveButton());
        EXPECT_TRUE(hasBar(QStringLiteral("Erreur")))
            << c.name.toStdString() << " " << c.amount.toStdString();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->amountField()->text(), c.amount);
    }
    // The amount field takes digits and points only.
    dialog->amountField()->setText({});
    // Unlike the setText calls above this goes through typing: the letter and the minus are
    // dropped, leaving 75.5.
    type(dialog->amountField()->lineEdit(), QStringLiteral("7a5.5-"));
    EXPECT_EQ(dialog->amountField()->text(), QStringLiteral("75.5"));
    click(dialog->chip(QStringLiteral("other")));
    EXPECT_TRUE(dialog->otherField()->isVisible());
    // Blanks only, so the category is stored as null and not as spaces or as a key. The blanks
    // around the name are trimmed too.
    dialog->otherField()->setText(QStringLiteral("   "));
    dialog->nameField()->setText(QStringLiteral("  Pain  "));
    shot(QStringLiteral("expense_form_fr"));
    click(dialog->saveButton());
    ASSERT_TRUE(waitFor(
        [&] { return hasBar(QStringLiteral("Succès")) && s->listItems().size() == 1 && !s->isLoading(); }));
    EXPECT_EQ(
        one(QStringLiteral("select name || '|' || amount || '|' || coalesce(category, 'NULL') || '|' || "
                           "expense_date from shop_expenses")),
        QStringLiteral("Pain|75.5|NULL|") + clock.now().date().toString(Qt::ISODate));
    EXPECT_EQ(cardText(s, 0, QStringLiteral("expenseCardDetail")), QStringLiteral("%1/%2/%3")
                                                                       .arg(clock.now().date().day())
                                                                       .arg(clock.now().date().month())
                                                                       .arg(clock.now().date().year()))
        << "no category on the card";
    // The breakdown must put the amount somewhere and uses Autre, while the card leaves the
    // category out.
    EXPECT_EQ(breakdownLines(s), QStringList{QStringLiteral("Autre=75.5 UM")});

    // Reopened: no category opens under other with nothing typed; a free text reopens as other.
    dialog = editRow(s, 0);
    ASSERT_NE(dialog, nullptr);
    // The form selects other both for a null category and for a text that is not one of its keys;
    // the text field tells the two apart.
    EXPECT_EQ(dialog->category(), QStringLiteral("other"));
    EXPECT_EQ(dialog->otherField()->text(), QString());
    dialog->otherField()->setText(QStringLiteral("Vitrine"));
    click(dialog->saveButton());
    ASSERT_TRUE(waitFor([&] { return successes() == 2 && !s->isLoading(); }));
    EXPECT_EQ(one(QStringLiteral("select category from shop_expenses")), QStringLiteral("Vitrine"));
    EXPECT_EQ(breakdownLines(s), QStringList{QStringLiteral("Vitrine=75.5 UM")});
    dialog = editRow(s, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->category(), QStringLiteral("other"));
    EXPECT_EQ(dialog->otherField()->text(), QStringLiteral("Vitrine"));
    click(dialog->cancelButton());
}

// Archiving moves a row between the two lists while the sums take both sides; deleting takes it
// out of everything. One row of each kind is seeded: 300 active, 200 archived, 999 deleted.
TEST_F(ExpensesTest, ArchivedExpensesCountInBothViewsAndDeletionLeavesBoth)
{
    expense(QStringLiteral("name, amount, expense_date, category"),
            QStringLiteral("'Courant', 300, ") + localDay(0) + QStringLiteral(", 'electricity'"));
    expense(QStringLiteral("name, amount, expense_date, category, is_archived, description"),
            QStringLiteral("'Ancien', 200, ") + localDay(-1) + QStringLiteral(", 'rent', true, 'janvier'"));
    expense(QStringLiteral("name, amount, expense_date, is_deleted"),
            QStringLiteral("'Effacé', 999, ") + localDay(0) + QStringLiteral(", true"));
    ShopExpensesScreen *s = open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->header()->title(), QStringLiteral("Dépenses"));
    ASSERT_EQ(s->listItems().size(), 1);
    // 300 + 200 although the list holds one row: the total does not come from the rows on screen.
    EXPECT_EQ(Bidi::strip(s->totalLabel()->text()), QStringLiteral("500 UM"));
    EXPECT_EQ(breakdownLines(s), (QStringList{"Électricité=300 UM", "Loyer=200 UM"}));
    EXPECT_FALSE(s->breakdown()->isOpen());
    click(s->breakdown()->toggle());
    EXPECT_TRUE(s->breakdown()->isOpen());
    shot(QStringLiteral("expenses_fr"));

    // Counts every row of the table, archived and deleted ones included: 3 here. Compared again
    // after the deletion to show that the row is kept.
    const QString loadsBefore = one(QStringLiteral("select count(*) from shop_expenses"));
    click(s->archiveToggle());
    EXPECT_FALSE(s->isLoading()) << "switching the view reads the other side without the spinner";
    EXPECT_EQ(s->header()->title(), QStringLiteral("Dépenses archivées"));
    EXPECT_TRUE(s->listItems().isEmpty()) << "the active side's rows leave at once";
    ASSERT_TRUE(settled(s));
    ASSERT_EQ(s->listItems().size(), 1);
    EXPECT_EQ(s->listItems().first().name(), QStringLiteral("Ancien"));
    EXPECT_EQ(cardText(s, 0, QStringLiteral("expenseCardDetail")),
              QStringLiteral("Loyer · %1 · janvier")
                  .arg(QStringLiteral("%1/%2/%3")
                           .arg(clock.now().date().addDays(-1).day())
                           .arg(clock.now().date().addDays(-1).month())
                           .arg(clock.now().date().addDays(-1).year())));
    EXPECT_EQ(Bidi::strip(s->totalLabel()->text()), QStringLiteral("500 UM")) << "same sums in both views";
    EXPECT_EQ(breakdownLines(s), (QStringList{"Électricité=300 UM", "Loyer=200 UM"}));

    // Restore brings it back to the active view.
    runMenuEntry(s->list()->rowWidget(0), QStringLiteral("expenseCardMenu"),
                 QStringLiteral("expenseArchive"));
    // The menu entry that archives on the active side restores on this one.
    ASSERT_TRUE(waitFor([&] { return hasBar(QStringLiteral("Restauré")); }));
    EXPECT_TRUE(s->listItems().isEmpty());
    EXPECT_EQ(s->emptyLabel()->text(), QStringLiteral("Aucune dépense archivée"));
    click(s->archiveToggle());
    ASSERT_TRUE(settled(s));
    ASSERT_EQ(s->listItems().size(), 2);

    // Deleting asks first; "Annuler" keeps it.
    runMenuEntry(s->list()->rowWidget(0), QStringLiteral("expenseCardMenu"), QStringLiteral("expenseUndo"));
    // Row 0 is Courant, as the list runs newest first and the restored expense is dated yesterday.
    auto *text = shown<QLabel>(QStringLiteral("irreversibleText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(),
              QStringLiteral("« Courant » sera supprimée définitivement de la liste et de tous les "
                             "rapports et statistiques. Action irréversible."));
    answerConfirm(false);
    // 2, since the row seeded as deleted is not counted: cancelling changed nothing.
    EXPECT_EQ(one(QStringLiteral("select count(*) from shop_expenses where not is_deleted")),
              QStringLiteral("2"));
    runMenuEntry(s->list()->rowWidget(0), QStringLiteral("expenseCardMenu"), QStringLiteral("expenseUndo"));
    answerConfirm(true);
    ASSERT_TRUE(waitFor([&] { return hasBar(QStringLiteral("Supprimée définitivement")); }));
    EXPECT_EQ(s->listItems().size(), 1);
    EXPECT_EQ(Bidi::strip(s->totalLabel()->text()), QStringLiteral("200 UM"));
    click(s->archiveToggle());
    ASSERT_TRUE(settled(s));
    // Ancien was restored, so the archive is empty, yet the total is still that of both sides.
    EXPECT_TRUE(s->listItems().isEmpty());
    EXPECT_EQ(Bidi::strip(s->totalLabel()->text()), QStringLiteral("200 UM"));
    EXPECT_EQ(one(QStringLiteral("select count(*) from shop_expenses")), loadsBefore)
        << "deleted, not removed";

    // A range that ends yesterday leaves today's expenses out.
    click(s->archiveToggle());
    ASSERT_TRUE(settled(s));
    s->setRange(DateRange{QDateTime(clock.now().date().addDays(-1), QTime(0, 0)),
                          QDateTime(clock.now().date().addDays(-1), QTime(23, 59, 59))});
    EXPECT_EQ(s->totalLabel()->text(), QString()) << "no total of the old period while the new one is read";
    ASSERT_TRUE(settled(s));
    EXPECT_EQ(Bidi::strip(s->totalLabel()->text()), QStringLiteral("200 UM"));
    ASSERT_EQ(s->listItems().size(), 1);
    EXPECT_EQ(s->listItems().first().name(), QStringLiteral("Ancien")) << "the restored one, of yesterday";
}

// The total covers the whole period while the list arrives in pages, so both are checked when the
// list is only partly read.
TEST_F(ExpensesTest, AListOfManyReadsItsPagesAsItScrollsAndAPeriodReadsItsOwn)
{
    // Integer division spreads the dates: g 1 to 19 gives today, 20 to 39 yesterday, and 120 alone
    // six days back. Many rows share a date, so their order rests on the later sort keys.
    su(QStringLiteral("insert into shop_expenses (shop_id, name, amount, expense_date, category) "
                      "select '{A}', 'Charge ' || g, 10, %1 - g / 20, 'rent' from generate_series(1, 120) g")
           .arg(localDay(0)));
    ShopExpensesScreen *s = open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->listItems().size(), 50) << "the first page";
    // 120 x 10 = 1200; summing the first page alone would give 500.
    EXPECT_EQ(Bidi::strip(s->totalLabel()->text()), QStringLiteral("1.2K UM")) << "all 120 summed";
    EXPECT_LT(s->list()->builtRowCount(), 50);
    // Scrolling to the last row asks for the next page. With pages of 50 two turns reach 120; the
    // limit of five ends the loop if the list never fills.
    for (int step = 0; step < 5 && s->listItems().size() < 120; ++step) {
        const qsizetype before = s->listItems().size();
        s->list()->scrollToRow(s->list()->rowCount() - 1);
        ASSERT_TRUE(waitFor([&] { return s->listItems().size() > before; })) << before;
    }
    ASSERT_EQ(s->listItems().size(), 120);
    EXPECT_EQ(s->list()->rowCount(), 120);
    QStringList names;
    for (const ExpenseModel &e : s->listItems())
        names << e.name();
    // The joined pages must equal one query over all the rows: a row repeated or skipped at a page
    // edge would show. The id settles the order where date and creation time are equal.
    EXPECT_EQ(
        names.join(u','),
        one(QStringLiteral("select string_agg(name, ',' order by expense_date desc, created_at desc, id "
                           "desc) from shop_expenses")));

    // Today alone: the rows of days 1 to 19 (120 / 20 = 6 days back at most).
    s->setRange(DateRange{QDateTime(clock.now().date(), QTime(0, 0)),
                          QDateTime(clock.now().date(), QTime(23, 59, 59))});
    ASSERT_TRUE(settled(s));
    EXPECT_EQ(s->listItems().size(), 19);
    EXPECT_EQ(Bidi::strip(s->totalLabel()->text()), QStringLiteral("190 UM"));
    s->setRange(std::nullopt);
    ASSERT_TRUE(settled(s));
    EXPECT_EQ(s->listItems().size(), 50) << "a new period starts from its first page";
}

// A trigger makes the database refuse the insert, so the failure comes after the form's own checks
// have passed. Removing it and saving again from the same dialog shows that the input was kept.
TEST_F(ExpensesTest, AFailedSaveKeepsEverythingAndAReceiptGoesUnderTheShop)
{
    su(QStringLiteral("create function refuse_expense() returns trigger language plpgsql as "
                      "$$ begin raise exception 'refused_for_test'; end $$"));
    su(QStringLiteral("create trigger refuse_expense before insert on shop_expenses "
                      "for each row execute function refuse_expense()"));
    // The directory is removed with its contents when this object goes, so it has to live until
    // the receipt has been sent.
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("ticket.png"));
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture));
    files->answer = picture;

    ShopExpensesScreen *s = open();
    ASSERT_NE(s, nullptr);
    click(s->addButton());
    ExpenseFormDialog *dialog = form();
    ASSERT_NE(dialog, nullptr);
    click(dialog->chip(QStringLiteral("transport")));
    dialog->nameField()->setText(QStringLiteral("Taxi"));
    dialog->amountField()->setText(QStringLiteral("150"));
    dialog->descriptionField()->setText(QStringLiteral("livraison"));
    click(dialog->receiptButton());
    ASSERT_TRUE(waitFor([&] { return dialog->receiptFile().has_value(); }));
    click(dialog->saveButton());
    // A bar alone is not enough: the second attempt clicks the same button, which must be enabled
    // again by then.
    ASSERT_TRUE(waitFor([&] { return !bars.isEmpty() && dialog->saveButton()->isEnabled(); }));
    EXPECT_EQ(bars.last().first, AppSnackbar::Kind::Error);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->nameField()->text(), QStringLiteral("Taxi"));
    EXPECT_EQ(dialog->amountField()->text(), QStringLiteral("150"));
    EXPECT_EQ(dialog->category(), QStringLiteral("transport"));

    su(QStringLiteral("drop trigger refuse_expense on shop_expenses"));
    click(dialog->saveButton());
    ASSERT_TRUE(waitFor(
        [&] { return hasBar(QStringLiteral("Succès")) && s->listItems().size() == 1 && !s->isLoading(); }));
    const QString url = one(QStringLiteral("select receipt_url from shop_expenses"));
    // The receipt was picked once, before the failed save, so a URL here also shows that the form
    // kept the file.
    EXPECT_TRUE(url.contains(QStringLiteral("/payment-receipts/shops/") + fill(QStringLiteral("{A}")) +
                             QStringLiteral("/expenses/")))
        << url.toStdString();
    EXPECT_TRUE(url.endsWith(QStringLiteral(".png")));
    EXPECT_EQ(one(QStringLiteral("select category || '|' || description from shop_expenses")),
              QStringLiteral("transport|livraison"));
    EXPECT_NE(s->list()->rowWidget(0)->findChild<QToolButton *>(QStringLiteral("expenseCardReceipt")),
              nullptr);
}

// Checks the titles, category names and sums in Arabic, where amounts keep Latin digits and the UM
// suffix.
TEST_F(ExpensesTest, ArabicScreenAndForm)
{
    // Set before opening, so the screen is built in Arabic from the start.
    language(QStringLiteral("ar"));
    expense(QStringLiteral("name, amount, expense_date, category, description"),
            QStringLiteral("'إيجار المحل', 15000, ") + localDay(0) + QStringLiteral(", 'rent', 'شهر مارس'"));
    expense(QStringLiteral("name, amount, expense_date, category, receipt_url"),
            QStringLiteral("'كهرباء', 2300.5, ") + localDay(-2) +
                QStringLiteral(", 'electricity', 'http://127.0.0.1:9/x.png'"));
    ShopExpensesScreen *s = open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->header()->title(), QStringLiteral("المصاريف"));
    // 15000 + 2300.5 = 17300.5, shown in thousands with one decimal. The breakdown below drops the
    // decimal when it is zero, 15K beside 2.3K.
    EXPECT_EQ(Bidi::strip(s->totalLabel()->text()), QStringLiteral("17.3K UM"));
    click(s->breakdown()->toggle());
    EXPECT_EQ(breakdownLines(s), (QStringList{"إيجار=15K UM", "كهرباء=2.3K UM"}));
    shot(QStringLiteral("expenses_ar"));
    ExpenseFormDialog *dialog = editRow(s, 0);
    ASSERT_NE(dialog, nullptr);
    shot(QStringLiteral("expense_form_ar"));
    click(dialog->cancelButton());
}

} // namespace
} // namespace moneytest
