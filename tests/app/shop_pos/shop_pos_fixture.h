/*
 * Puts a live sell screen in front of each test, backed by rows a test writes straight into the
 * database. The order matters: product() and offline() write their rows and then wait until the
 * controller's lists hold them, since the screen works on models taken from those lists and not on
 * ids. open() pushes the sell page over the home page and leave() drops it again. A test drives
 * the screen through the ForTests forwarders and its visible buttons, then reads the outcome from
 * the screen, from the recorded bars or from the database.
 */
#pragma once

// The point of sale over shop A, opened through the router, with products and offline customers
// written as the superuser and loaded into the controller.
#include "shop_orders_fixture.h"
#include "widget_test_support.h"

#include "core/utils/bidi.h"
#include "presentation/controllers/session/session.h"
#include "presentation/screens/shop/pos_people_sheet.h"
#include "presentation/screens/shop/shop_sell_screen.h"
#include "presentation/widgets/common/app_button.h"
#include "presentation/widgets/common/kv_text_field.h"

#include "kit/spawn.h"
#include "supabase/auth.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QToolButton>

// The screen's private parts these tests reach, through its one seam for tests.
struct ShopSellScreen::ForTests
{
    // As a nested type this struct may call the screen's private methods. Each forwarder passes
    // its arguments on unchanged, and decltype(auto) keeps the exact return type, references
    // included, so a test sees what the screen's own code would see.
    template<typename... A> static decltype(auto) addProduct(ShopSellScreen *self, A &&...a)
    {
        return self->_addProduct(std::forward<A>(a)...);
    }
    template<typename... A> static decltype(auto) chooseAnonymous(ShopSellScreen *self, A &&...a)
    {
        return self->_chooseAnonymous(std::forward<A>(a)...);
    }
    template<typename... A> static decltype(auto) chooseClient(ShopSellScreen *self, A &&...a)
    {
        return self->_chooseClient(std::forward<A>(a)...);
    }
    template<typename... A> static decltype(auto) chooseOffline(ShopSellScreen *self, A &&...a)
    {
        return self->_chooseOffline(std::forward<A>(a)...);
    }
    template<typename... A> static decltype(auto) clearCustomer(ShopSellScreen *self, A &&...a)
    {
        return self->_clearCustomer(std::forward<A>(a)...);
    }
    template<typename... A> static decltype(auto) plus(ShopSellScreen *self, A &&...a)
    {
        return self->_plus(std::forward<A>(a)...);
    }
    template<typename... A> static decltype(auto) setMode(ShopSellScreen *self, A &&...a)
    {
        return self->_setMode(std::forward<A>(a)...);
    }
    template<typename... A> static decltype(auto) stockLeftMsg(ShopSellScreen *self, A &&...a)
    {
        return self->_stockLeftMsg(std::forward<A>(a)...);
    }
};

namespace shoppos {

using Sell = ShopSellScreen::ForTests;

class ShopPosTest : public shopscreens::ShopScreensTest
{
protected:
    void SetUp() override
    {
        ShopScreensTest::SetUp();
        // The sell page's factory calls session() when the page is built, not here, so a screen
        // opened after a test has ended and renewed its session works with the new one.
        router.setPages(
            {{QStringLiteral("/home"), [](const QVariant &) { return new QLabel("home"); }, {}, {}},
             {QStringLiteral("/shop/sell"),
              [this](const QVariant &) { return new ShopSellScreen(session()); },
              {},
              {}}});
        openOnly(QStringLiteral("/home"));
    }
    // Uses EXPECT because ASSERT cannot return from a function with a result: a missing screen is
    // reported here and null is returned, so callers check it before use.
    ShopSellScreen *open()
    {
        push(QStringLiteral("/shop/sell"));
        auto *sell = screen<ShopSellScreen>();
        EXPECT_NE(sell, nullptr);
        return sell;
    }
    void leave()
    {
        openOnly(QStringLiteral("/home"));
        // Qt widgets are often deleted later, from the event loop; this carries out what is
        // pending, so the old screen is gone before the test goes on.
        flushDeletes();
    }
    // A product of shop A; answers its id.
    QString product(const QString &name, const QString &unit, double price, double stock,
                    const QString &columns = {}, const QString &values = {})
    {
        // `columns` and `values` extend the insert in step: "debt_banned" with "true" gives
        // "stock, debt_banned" and "5, true". The texts are spliced in as they are, so they must
        // hold no single quote and no %n marker, which a later arg() would fill.
        const QString id =
            su(QStringLiteral("insert into products (shop_id, name_ar, name_fr, price, unit_type, "
                              "stock%1) values ('{A}', '%2', '%2', %3, '%4', %5%6) returning id::text")
                   .arg(columns.isEmpty() ? QString() : ", " + columns, name)
                   .arg(price)
                   .arg(unit)
                   .arg(stock)
                   .arg(values.isEmpty() ? QString() : ", " + values))
                .at(0)
                .toObject()
                .value("id")
                .toString();
        // A live reload started by the insert can supersede this load: wait for the list itself.
        servicetest::await(controller->loadProducts());
        EXPECT_TRUE(waitFor([&] { return has(controller->products(), id); })) << name.toStdString();
        return id;
    }
    // Returns a copy, so it stays valid when the controller reloads its list. An unknown id is
    // recorded as a failure and answered with an empty model, which lets the test run on to its
    // next check.
    ProductModel productOf(const QString &id) const
    {
        for (const ProductModel &p : controller->products())
            if (p.id() == id)
                return p;
        ADD_FAILURE() << "no product " << id.toStdString();
        return ProductModel(ProductModel::Fields{});
    }
    QString offline(const QString &name, const QString &phone, const QString &extra = {})
    {
        // %2 has no quotes of its own because the value brings them: an empty phone becomes SQL
        // null and not an empty text.
        const QString id = su(QStringLiteral("insert into offline_customers (shop_id, name, phone) values "
                                             "('{A}', '%1', %2) returning id::text")
                                  .arg(name, phone.isEmpty() ? "null" : "'" + phone + "'"))
                               .at(0)
                               .toObject()
                               .value("id")
                               .toString();
        // `extra` is the text of a SET clause, so it may name several columns separated by commas.
        if (!extra.isEmpty())
            su(QStringLiteral("update offline_customers set %1 where id = '%2'").arg(extra, id));
        // Read back from the row because `extra` may have changed it; without `extra` this is the
        // column's default.
        const Decimal limit = *Decimal::parse(
            one(QStringLiteral("select credit_limit::text from offline_customers where id = '%1'").arg(id)));
        servicetest::await(controller->loadOfflineCustomers());
        // The id alone is not enough: a list loaded between the insert and the update already
        // holds the customer, but with the old limit.
        EXPECT_TRUE(waitFor([&] {
            const QList<OfflineCustomerModel> &all = controller->offlineCustomers();
            return std::any_of(all.cbegin(), all.cend(), [&](const OfflineCustomerModel &c) {
                return c.id() == id && c.creditLimit() == limit;
            });
        })) << name.toStdString();
        return id;
    }
    template<typename Model> static bool has(const QList<Model> &list, const QString &id)
    {
        return std::any_of(list.cbegin(), list.cend(), [&](const Model &m) { return m.id() == id; });
    }
    // The line's quantity as exact text, "" without that line.
    static QString quantity(ShopSellScreen *sell, int line = 0)
    {
        return line < sell->lines().size() ? sell->lines().at(line).quantity().toString() : QString();
    }
    // The names a people sheet over the controller lists for `query` typed in its search field.
    QStringList sheetNames(PosPeopleSheet::People people, const QString &query)
    {
        // The sheet is never shown. Its rows are read right after the text is set, so the filter
        // has to take effect within setText. The name is the first line of a row's text, compared
        // without its direction marks.
        PosPeopleSheet sheet(*controller, people);
        sheet.searchField()->setText(query);
        QStringList names;
        const QAbstractItemModel *rows = sheet.list()->model();
        for (int row = 0; row < rows->rowCount(); ++row)
            names << Bidi::strip(rows->index(row, 0).data().toString().section(u'\n', 0, 0));
        return names;
    }
    QString lastBar() const { return bars.isEmpty() ? QString() : bars.last().second; }
    // The shown dialog's button (the cash question's).
    QPushButton *waitButton(const QString &name)
    {
        // Each poll stores its result in `found`, so the last one is what comes back: the button,
        // or null once the time is up. The timeout is no failure here, which is why callers assert
        // on the result.
        QPushButton *found = nullptr;
        waitFor([&] { return (found = shownButton(name)) != nullptr; }, 4000);
        return found;
    }
};

} // namespace shoppos
