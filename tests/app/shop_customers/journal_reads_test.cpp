// The journals of the shop's client pages (an app client's, an offline customer's) when one of
// their reads is refused by the gateway: said with a way to read again, never shown as whole.
#include "customers_fixture.h"

#include "presentation/screens/shop/client_detail_screen.h"
#include "presentation/screens/shop/client_history.h"
#include "presentation/screens/shop/offline_detail_screen.h"
#include "presentation/widgets/common/read_failure_note.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QWheelEvent>

#include <functional>

namespace shopscreens {
namespace {

class JournalReadsTest : public CustomersTest
{
protected:
    void SetUp() override
    {
        CustomersTest::SetUp();
        QList<kit::RoutePage> pages{
            {QStringLiteral("/shop/clients/detail"),
             [this](const QVariant &a) { return new ShopClientDetailScreen(session(), a); },
             {},
             {}},
            {QStringLiteral("/shop/clients/offline-detail"),
             [this](const QVariant &a) { return new ShopOfflineDetailScreen(session(), a); },
             {},
             {}}};
        for (const char *name : {"/home", "/shop/clients", "/shop/messages/chat", "/order/details"})
            pages.append({QString::fromLatin1(name),
                          [name](const QVariant &) { return new QLabel(QString::fromLatin1(name)); },
                          {},
                          {}});
        router.setPages(pages);
        offId = one(QStringLiteral("insert into offline_customers (shop_id, name, phone) values"
                                   " ('{A}', 'Karim', '22110000') returning id::text"));
    }

    // Each page opens from the clients list, loaded; `beforeOpening` runs just before it opens. The
    // page is returned once its first read has ended.
    ShopClientDetailScreen *openClient(const std::function<void()> &beforeOpening = {})
    {
        reloadLists();
        openOnly(QStringLiteral("/shop/clients"));
        const ShopCustomerModel client = waitClient(customer.id);
        if (beforeOpening)
            beforeOpening();
        push(QStringLiteral("/shop/clients/detail"), QVariant::fromValue(client));
        auto *detail = screen<ShopClientDetailScreen>();
        if (detail)
            EXPECT_TRUE(testsupport::waitFor([&] { return !detail->history()->isLoading(); }));
        return detail;
    }
    ShopOfflineDetailScreen *openOffline(const std::function<void()> &beforeOpening = {})
    {
        reloadLists();
        openOnly(QStringLiteral("/shop/clients"));
        const OfflineCustomerModel customer = waitOffline(offId);
        if (beforeOpening)
            beforeOpening();
        push(QStringLiteral("/shop/clients/offline-detail"), QVariant::fromValue(customer));
        auto *page = screen<ShopOfflineDetailScreen>();
        if (page)
            EXPECT_TRUE(testsupport::waitFor([&] { return !page->isLoading(); }));
        return page;
    }
    // A pull at the page's top: the wheel turned upwards there.
    void pullPage(ShopClientDetailScreen *detail)
    {
        QWidget *view = detail->pageScroll()->viewport();
        const QPointF at(200, 40);
        for (int i = 0; i < 3; ++i) {
            QWheelEvent wheel(at, view->mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton, {},
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(view, &wheel);
        }
    }
    // A repayment of the offline customer through its dialog: written, then the history read again.
    void repay(ShopOfflineDetailScreen *page, const QString &amount)
    {
        click(page->deductButton());
        typeInto(QStringLiteral("debtAmount"), amount);
        click(dialogButton(QStringLiteral("debtConfirm")));
        ASSERT_TRUE(testsupport::waitFor([&] { return dialogsOpen() == 0; }));
        finishClosing();
    }
    void addEntry(double amount, const QString &when)
    {
        su(QStringLiteral("insert into offline_debts (offline_customer_id, shop_id, amount, created_at)"
                          " values ($1, '{A}', $2, %1)")
               .arg(when),
           {offId, amount});
    }

    QString offId;
};

// The orders' read refused by the gateway: the page says so instead of showing a journal without
// its purchases, keeps what it showed before, and reads again when asked.
TEST_F(JournalReadsTest, AClientsFailedOrdersReadIsSaidAndTheEntriesShownStay)
{
    su(QStringLiteral("insert into orders (shop_id, customer_id, status, total) values ('{A}', '{U}',"
                      " 'completed', 1250)"));
    su(QStringLiteral(
        "insert into debts (shop_id, customer_id, amount, created_at) values ('{A}', '{U}', 300,"
        " now() - interval '1 day')"));
    ShopClientDetailScreen *detail = openClient();
    ASSERT_NE(detail, nullptr);
    ClientHistory *history = detail->history();
    ASSERT_EQ(history->entries().size(), 2);
    EXPECT_FALSE(history->failureNote()->isVisibleTo(detail));

    su(QStringLiteral("revoke select on public.orders from authenticated"));
    bars.clear();
    pullPage(detail);
    ASSERT_TRUE(testsupport::waitFor([&] { return history->isFailed() && !history->isLoading(); }));
    ASSERT_EQ(bars.size(), 1);
    EXPECT_EQ(bars[0].first, AppSnackbar::Kind::Error);
    EXPECT_EQ(history->entries().size(), 2);
    EXPECT_EQ(history->pages()->currentIndex(), 1);
    EXPECT_TRUE(history->failureNote()->isVisibleTo(detail));
    EXPECT_EQ(history->failureNote()->textLabel()->text(),
              QStringLiteral("Impossible de charger le journal du client"));
    EXPECT_EQ(history->failureNote()->tryAgainButton()->text(), QStringLiteral("Réessayer"));
    detail->pageScroll()->ensureWidgetVisible(history->failureNote());
    snap(QStringLiteral("client_detail_history_unread_fr"));

    // Read again once the orders can be read: the note goes, the journal is whole and fresh.
    su(QStringLiteral("grant select on public.orders to authenticated"));
    su(QStringLiteral("insert into debts (shop_id, customer_id, amount) values ('{A}', '{U}', 20)"));
    click(history->failureNote()->tryAgainButton());
    ASSERT_TRUE(testsupport::waitFor([&] { return !history->isFailed() && !history->isLoading(); }));
    EXPECT_EQ(history->entries().size(), 3);
    EXPECT_FALSE(history->failureNote()->isVisibleTo(detail));
}

// Opened while the orders cannot be read: the note in place of the journal, never "none", which
// would read as a book without entries.
TEST_F(JournalReadsTest, AClientsPageOpenedWhileTheOrdersCannotBeReadInArabic)
{
    su(QStringLiteral("insert into orders (shop_id, customer_id, status, total) values ('{A}', '{U}',"
                      " 'completed', 1250)"));
    language(QStringLiteral("ar"));
    ShopClientDetailScreen *detail =
        openClient([this] { su(QStringLiteral("revoke select on public.orders from authenticated")); });
    ASSERT_NE(detail, nullptr);
    ClientHistory *history = detail->history();
    ASSERT_TRUE(history->isFailed());
    EXPECT_TRUE(history->failureNote()->isVisibleTo(detail));
    EXPECT_FALSE(history->pages()->isVisibleTo(detail));
    EXPECT_EQ(history->failureNote()->textLabel()->text(), QStringLiteral("تعذّر تحميل سجل العميل"));
    EXPECT_EQ(history->failureNote()->tryAgainButton()->text(), QStringLiteral("إعادة المحاولة"));
    detail->pageScroll()->ensureWidgetVisible(history->failureNote());
    snap(QStringLiteral("client_detail_history_unread_ar"));

    su(QStringLiteral("grant select on public.orders to authenticated"));
    click(history->failureNote()->tryAgainButton());
    ASSERT_TRUE(testsupport::waitFor([&] { return !history->isFailed() && !history->isLoading(); }));
    EXPECT_EQ(history->entries().size(), 1);
    EXPECT_TRUE(history->pages()->isVisibleTo(detail));
    EXPECT_EQ(history->pages()->currentIndex(), 1);
}

// The purchases' or the book events' read refused by the gateway after a repayment: the page says
// so instead of showing a history without them, keeps the lines it showed, and reads again when
// asked.
TEST_F(JournalReadsTest, AnOfflineCustomersFailedReadIsSaidAndTheLinesShownStay)
{
    addEntry(250, QStringLiteral("now() - interval '3 days'"));
    su(QStringLiteral("insert into offline_logs (offline_customer_id, shop_id, type, created_at) values"
                      " ($1, '{A}', 'credit_enabled', now() - interval '4 days')"),
       {offId});
    su(QStringLiteral(
           "insert into orders (shop_id, offline_customer_id, status, total, is_manual, created_at)"
           " values ('{A}', $1, 'completed', 80, true, now() - interval '1 day')"),
       {offId});
    ShopOfflineDetailScreen *page = openOffline();
    ASSERT_NE(page, nullptr);
    const auto titles = [&] {
        QStringList shown;
        for (const CustomerLogLine &line : page->ledger())
            shown.append(line.entry.title);
        return shown;
    };
    ASSERT_EQ(titles().size(), 3);
    EXPECT_FALSE(page->failureNote()->isVisibleTo(page));
    const QList<std::pair<const char *, const char *>> reads{{"purchases", "public.orders"},
                                                             {"book events", "public.offline_logs"}};
    int repayments = 0;
    for (const auto &[what, table] : reads) {
        SCOPED_TRACE(what);
        const QStringList before = titles();
        su(QStringLiteral("revoke select on %1 from authenticated").arg(QLatin1String(table)));
        bars.clear();
        // A repayment: written, then the history read again.
        repay(page, QStringLiteral("5"));
        ++repayments;
        ASSERT_TRUE(testsupport::waitFor([&] { return page->isFailed() && !page->isLoading(); }));
        ASSERT_EQ(bars.size(), 1);
        EXPECT_EQ(bars[0].first, AppSnackbar::Kind::Error);
        EXPECT_EQ(titles(), before);
        EXPECT_EQ(page->ordersLabel()->text(), QStringLiteral("Commandes: 1"));
        EXPECT_EQ(page->historyArea()->currentIndex(), 1);
        EXPECT_TRUE(page->failureNote()->isVisibleTo(page));
        EXPECT_EQ(page->failureNote()->textLabel()->text(),
                  QStringLiteral("Impossible de charger le journal du client"));
        snap(QStringLiteral("offline_detail_unread_fr"));

        su(QStringLiteral("grant select on %1 to authenticated").arg(QLatin1String(table)));
        click(page->failureNote()->tryAgainButton());
        ASSERT_TRUE(testsupport::waitFor([&] { return !page->isFailed() && !page->isLoading(); }));
        EXPECT_EQ(titles().size(), 3 + repayments);
        EXPECT_FALSE(page->failureNote()->isVisibleTo(page));
    }
}

// Opened while the purchases cannot be read: the note in place of the history, no "none" and no
// count of orders, which would read as a customer who never bought.
TEST_F(JournalReadsTest, AnOfflineCustomersPageOpenedWhileThePurchasesCannotBeReadInArabic)
{
    addEntry(250, QStringLiteral("now()"));
    su(QStringLiteral("insert into orders (shop_id, offline_customer_id, status, total, is_manual)"
                      " values ('{A}', $1, 'completed', 80, true)"),
       {offId});
    language(QStringLiteral("ar"));
    ShopOfflineDetailScreen *page =
        openOffline([this] { su(QStringLiteral("revoke select on public.orders from authenticated")); });
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->isFailed());
    EXPECT_TRUE(page->failureNote()->isVisibleTo(page));
    EXPECT_EQ(page->failureNote()->textLabel()->text(), QStringLiteral("تعذّر تحميل سجل العميل"));
    EXPECT_EQ(page->historyArea()->currentIndex(), 2);
    EXPECT_FALSE(page->ordersLabel()->isVisibleTo(page));
    snap(QStringLiteral("offline_detail_unread_ar"));

    su(QStringLiteral("grant select on public.orders to authenticated"));
    click(page->failureNote()->tryAgainButton());
    ASSERT_TRUE(testsupport::waitFor([&] { return !page->isFailed() && !page->isLoading(); }));
    EXPECT_EQ(page->ledger().size(), 2);
    EXPECT_EQ(page->historyArea()->currentIndex(), 1);
    EXPECT_TRUE(page->ordersLabel()->isVisibleTo(page));
}

} // namespace
} // namespace shopscreens
