// The typed changes of a product, an expense, an offline book and a profile, written by their
// repositories: the set fields land, the others stay, a cleared nullable column is null.
#include "shop_fixture.h"

#include "data/repositories/accounts_repository.h"
#include "data/repositories/finance_repository.h"
#include "data/repositories/offline_books_repository.h"
#include "data/repositories/stock_repository.h"

#include <functional>

using namespace shoptest;
using namespace Qt::StringLiterals;

namespace {

// Picture addresses name the backend's own storage.
QString photos()
{
    return testsupport::Backend::instance().url().toString() + u"/storage/v1/object/public/"_s;
}

// One change of a row and what the row then holds.
template<typename Changes> struct WriteStep
{
    // Names the step in a failure's message, since the steps of one test share the same assertion.
    const char *what;
    Changes changes;
    QString held;
};

// Base of the tests below: it writes a list of changes through a repository function and compares
// the whole row after each one, so a column touched by mistake shows as well as one that was not
// written.
class TypedWritesTest : public ShopControllerTest
{
protected:
    // Writes the steps' changes in turn, each followed by what `read` answers.
    template<typename Changes>
    void runSteps(const std::function<QCoro::Task<>(Changes)> &write, const QString &read,
                  const QList<WriteStep<Changes>> &steps)
    {
        // The steps build on each other: nothing resets the row between them, so each expected
        // text includes the changes of the steps before it. Reordering them changes what they must
        // hold.
        for (const WriteStep<Changes> &step : steps) {
            servicetest::await(write(step.changes));
            // Read by SQL and not through the repository, so a fault in the repository's own
            // reading cannot hide a wrong write.
            EXPECT_EQ(one(read), step.held) << step.what;
        }
    }
    // The columns of the row, joined by '|' (a null one left out).
    QString rowOf(const QString &table, const QString &columns, const QString &id)
    {
        // concat_ws skips nulls, which would shift the later columns unnoticed. Callers therefore
        // wrap a nullable column in coalesce with a dash.
        return "select concat_ws('|', " + columns + ") from " + table + " where id = '" + id + "'";
    }
};

TEST_F(TypedWritesTest, AProductChangeWritesOnlyItsFields)
{
    // Each column starts with a value of its own, except the photo, so a column that is cleared or
    // overwritten by accident is visible in the text.
    const QString id = one("insert into products (shop_id, name_ar, name_fr, price, capital_cost, stock, "
                           "barcode, expiry_date, unit_type) values ('{A}', 'أرز', 'Riz', 20, 10, 5, '6111', "
                           "'2026-05-01', 'par_unite') returning id::text");
    const StockRepository stock(*client);
    const QString read =
        rowOf("products",
              "name_ar, name_fr, price, capital_cost, stock, coalesce(barcode, '-'), "
              "coalesce(expiry_date::text, '-'), unit_type, sell_by_half, coalesce(photo_url, '-')",
              id);
    const QString photo = photos() + u"product-images/a/p.png"_s;
    // The stock of 5 is not part of the edit and stays as inserted. The text is kept in a variable
    // because it is compared again after the write under the other shop.
    const QString edited = "سكر|Sucre|30|18.5|5|7222|2026-06-02|par_kg|f|" + photo;
    // The type is named because it cannot be deduced from a lambda passed as a std::function. In
    // the steps, a field left out keeps its column, while one given an empty optional sets the
    // column to null: the second step clears barcode and expiry and keeps the price of 12.5 from
    // the first.
    runSteps<ProductChanges>(
        [&](ProductChanges changes) { return stock.update(shopA.id, id, changes); }, read,
        {{"the price alone", {.price = 12.5_dec}, "أرز|Riz|12.5|10|5|6111|2026-05-01|par_unite|f|-"},
         {"the barcode and expiry cleared",
          {.barcode = std::optional<QString>(), .expiryDate = std::optional<QDate>()},
          "أرز|Riz|12.5|10|5|-|-|par_unite|f|-"},
         {"the form's edit",
          {.nameAr = u"سكر"_s,
           .nameFr = u"Sucre"_s,
           .price = 30_dec,
           .unitType = u"par_kg"_s,
           .barcode = u"7222"_s,
           .capitalCost = 18.5_dec,
           .sellByHalf = false,
           .expiryDate = QDate(2026, 6, 2),
           .photoUrl = photo},
          edited}});
    // Another shop's id changes nothing.
    servicetest::await(stock.update(shopB.id, id, ProductChanges{.price = 1_dec}));
    // The write with the other shop's id ends without an exception, so the unchanged row is what
    // shows that the shop is part of the condition.
    EXPECT_EQ(one(read), edited);
}

TEST_F(TypedWritesTest, AnExpenseChangeWritesOnlyItsFields)
{
    const QString id = one("insert into shop_expenses (shop_id, name, amount, expense_date, category, "
                           "description, receipt_url) values ('{A}', 'Rent', 100, '2026-03-01', 'rent', "
                           "'March', 'http://x/r.png') returning id::text");
    const FinanceRepository finance(*client);
    // Description and category are emptied differently. The empty QString is stored as an empty
    // text, seen as nothing between two bars, while the empty optionals store null, seen as
    // dashes.
    runSteps<ExpenseChanges>(
        [&](ExpenseChanges changes) { return finance.updateExpense(shopA.id, id, changes); },
        rowOf("shop_expenses",
              "name, amount, expense_date, coalesce(category, '-'), description, coalesce(receipt_url, '-')",
              id),
        {{"the amount alone", {.amount = 30.25_dec}, "Rent|30.25|2026-03-01|rent|March|http://x/r.png"},
         {"no category and no receipt",
          {.name = u"Loyer"_s,
           .amount = 30.25_dec,
           .expenseDate = QDate(2026, 3, 2),
           .description = QString(),
           .category = std::optional<QString>(),
           .receiptUrl = std::optional<QString>()},
          "Loyer|30.25|2026-03-02|-||-"}});
}

TEST_F(TypedWritesTest, AnOfflineBookChangeWritesOnlyItsFields)
{
    const QString id =
        one("insert into offline_customers (shop_id, name, credit_enabled, credit_limit, "
            "credit_expiry) values ('{A}', 'Sidi', true, 100, '2026-09-01') returning id::text");
    OfflineBooksRepository books(*client);
    // The second step sets all three columns. The third leaves out the limit, so the 50 written
    // before it must still be there when the credit is opened again.
    runSteps<OfflineBookChanges>(
        [&](OfflineBookChanges changes) { return books.updateCustomer(shopA.id, id, changes); },
        rowOf("offline_customers", "credit_enabled, credit_limit, coalesce(credit_expiry::text, '-')", id),
        {{"the limit alone", {.creditLimit = 90_dec}, "t|90|2026-09-01"},
         {"closed without expiry",
          {.creditEnabled = false, .creditLimit = 50_dec, .creditExpiry = std::optional<QDate>()},
          "f|50|-"},
         {"open until a day",
          {.creditEnabled = true, .creditExpiry = QDate(2026, 12, 31)},
          "t|50|2026-12-31"}});
}

TEST_F(TypedWritesTest, AProfileChangeWritesOnlyItsFields)
{
    const QString before = photos() + u"profile-photos/a/old.png"_s;
    const QString after = photos() + u"profile-photos/a/new.png"_s;
    // The old photo is set directly, so the first step has something to lose: it sends name and
    // phone without a photo and must leave this address in place.
    su("update users set photo_url = '" + before + "' where id = '{A}'");
    AccountsRepository accounts(*client);
    // The second step repeats the same name and phone, so the photo is the one column whose value
    // changes.
    runSteps<ProfileChanges>(
        [&](ProfileChanges changes) { return accounts.updateProfile(shopA.id, changes); },
        rowOf("users", "name, coalesce(phone, '-'), photo_url", shopA.id),
        {{"name and phone, the photo kept",
          {.name = u"Amina"_s, .phone = u"22334455"_s},
          "Amina|22334455|" + before},
         {"a new photo",
          {.name = u"Amina"_s, .phone = u"22334455"_s, .photoUrl = after},
          "Amina|22334455|" + after}});
}

} // namespace
