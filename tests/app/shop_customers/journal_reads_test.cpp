// The journals of the shop's client pages (an app client's, an offline customer's) when one of
// their reads is refused by the gateway: said with a way to read again, never shown as whole.
#include "customers_fixture.h"

#include "core/utils/bidi.h"
#include "presentation/screens/shop/client_book_actions.h"
#include "presentation/screens/shop/client_credit_panel.h"
#include "presentation/screens/shop/client_detail_screen.h"
#include "presentation/screens/shop/client_history.h"
#include "presentation/screens/shop/client_profile_section.h"
#include "presentation/screens/shop/offline_detail_screen.h"
#include "presentation/screens/shop/small_button.h"
#include "presentation/widgets/common/kv_text_field.h"
#include "presentation/widgets/common/read_failure_note.h"

#include "kit/lazy_list.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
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

// The client's debts cannot be read as the page opens: the balance is said unknown beside the
// journal's note, never a figure; closing the book, once the gateway answers again, reads the
// balance first and refuses on what the book holds. A refusal by the backend itself names the
// book, not a neighbour's operation.
TEST_F(JournalReadsTest, ABalanceThatCouldNotBeReadIsUnknownAndClosingWaitsForARead)
{
    su(QStringLiteral("update shop_customers set credit_enabled = true, credit_limit = 5000,"
                      " credit_expiry = $1 where customer_id = '{U}'"),
       {today(20)});
    su(QStringLiteral("insert into debts (shop_id, customer_id, amount) values ('{A}', '{U}', 2185)"));
    const struct
    {
        QString language;
        QString unknown;
        QString refusal;
    } cases[] = {{QStringLiteral("fr"), QStringLiteral("Inconnu"),
                  QStringLiteral("Impossible de fermer le carnet : une dette est due")},
                 {QStringLiteral("ar"), QStringLiteral("غير معروف"),
                  QStringLiteral("لا يمكن إغلاق الدفتر مع وجود دين مستحق")}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language.toStdString());
        language(c.language);
        ShopClientDetailScreen *detail =
            openClient([this] { su(QStringLiteral("revoke select on public.debts from authenticated")); });
        ASSERT_NE(detail, nullptr);
        EXPECT_EQ(detail->balance(), std::nullopt);
        QLabel *balance = detail->profile()->balanceLabel();
        EXPECT_EQ(balance->text(), c.unknown);
        EXPECT_FALSE(balance->text().contains(QLatin1Char('0')));
        EXPECT_TRUE(detail->history()->failureNote()->isVisibleTo(detail));
        snap(QStringLiteral("client_detail_balance_unread_") + c.language);

        // Still refused: the book is not closed on an unknown balance, and nothing is written.
        bars.clear();
        click(detail->creditPanel()->secondaryButton());
        ASSERT_TRUE(testsupport::waitFor([&] { return !bars.isEmpty() && !detail->history()->isLoading(); }));
        EXPECT_EQ(bars.last().first, AppSnackbar::Kind::Error);
        EXPECT_NE(bars.last().second, c.refusal);
        EXPECT_EQ(detail->balance(), std::nullopt);
        EXPECT_EQ(one(QStringLiteral("select credit_enabled from shop_customers where customer_id = '{U}'")),
                  QStringLiteral("true"));

        // The gateway answers again: the close reads the balance first and refuses on it.
        su(QStringLiteral("grant select on public.debts to authenticated"));
        bars.clear();
        click(detail->creditPanel()->secondaryButton());
        ASSERT_TRUE(testsupport::waitFor([&] { return !bars.isEmpty(); }));
        EXPECT_EQ(bars.last(), error(c.refusal));
        EXPECT_EQ(detail->balance(), std::optional<Decimal>(2185_dec));
        EXPECT_EQ(Bidi::strip(balance->text()), QStringLiteral("2185 UM"));
        EXPECT_FALSE(detail->history()->failureNote()->isVisibleTo(detail));
        EXPECT_EQ(one(QStringLiteral("select credit_enabled from shop_customers where customer_id = '{U}'")),
                  QStringLiteral("true"));
    }

    // A debt written after the page read the balance: the backend refuses, in the book's words.
    su(QStringLiteral("delete from debts"));
    ShopClientDetailScreen *detail = openClient();
    ASSERT_NE(detail, nullptr);
    ASSERT_EQ(detail->balance(), std::optional<Decimal>(0_dec));
    su(QStringLiteral("insert into debts (shop_id, customer_id, amount) values ('{A}', '{U}', 40)"));
    bars.clear();
    click(detail->creditPanel()->secondaryButton());
    ASSERT_TRUE(testsupport::waitFor([&] { return !bars.isEmpty(); }));
    EXPECT_EQ(bars.last(), error(QStringLiteral("لا يمكن إغلاق الدفتر مع وجود دين مستحق")));
    EXPECT_EQ(one(QStringLiteral("select credit_enabled from shop_customers where customer_id = '{U}'")),
              QStringLiteral("true"));
}

// Whether `widget` lies whole inside the viewport of `page`.
bool wholeIn(QScrollArea *page, QWidget *widget)
{
    const QRect at(widget->mapTo(page->viewport(), QPoint()), widget->size());
    return page->viewport()->rect().contains(at);
}

QRect inPage(QScrollArea *page, QWidget *widget)
{
    return QRect(widget->mapTo(page->widget(), QPoint()), widget->size());
}

// One client page as the geometry checks see it.
struct PageParts
{
    QScrollArea *scroll;
    QWidget *note;
    QWidget *history;
    int historyRows;
    QList<QWidget *> fields;
    QList<QWidget *> buttons;
};

// Every field and button at its full height and reached whole by the page's one scroll, no field
// under a button, the note as asked, and the history at its full height below them with the
// window's height to show it in.
void expectWhole(const PageParts &page, bool noteShown)
{
    EXPECT_EQ(page.note->isVisibleTo(page.scroll), noteShown);
    EXPECT_GE(page.scroll->viewport()->height(), 560);
    for (QWidget *widget : page.fields + page.buttons) {
        SCOPED_TRACE(widget->objectName().toStdString());
        EXPECT_GE(widget->height(), widget->sizeHint().height());
        page.scroll->ensureWidgetVisible(widget, 0, 0);
        QCoreApplication::processEvents();
        EXPECT_TRUE(wholeIn(page.scroll, widget));
    }
    for (QWidget *field : page.fields) {
        for (QWidget *button : page.buttons)
            EXPECT_FALSE(inPage(page.scroll, field).intersects(inPage(page.scroll, button)))
                << field->objectName().toStdString() << " under " << button->objectName().toStdString();
    }
    EXPECT_GE(page.history->height(), page.history->sizeHint().height());
    // Four rows at the least: never a strip of one.
    if (page.historyRows > 0)
        EXPECT_GE(page.history->height(), 4 * 50);
}

// Both client pages at 480 x 720, in both languages, with the journal's note and without it.
TEST_F(JournalReadsTest, BothClientPagesLayOutWholeAt480By720)
{
    su(QStringLiteral("update shop_customers set credit_enabled = true, credit_limit = 3000,"
                      " credit_expiry = $1 where customer_id = '{U}'"),
       {today(20)});
    su(QStringLiteral("update offline_customers set credit_enabled = true, credit_limit = 3000,"
                      " credit_expiry = $2 where id = $1"),
       {offId, today(20)});
    su(QStringLiteral(
        "insert into debts (shop_id, customer_id, amount, created_at)"
        " select '{A}', '{U}', 10, now() - make_interval(days => n) from generate_series(1, 12) n"));
    for (int n = 1; n <= 12; ++n)
        addEntry(10, QStringLiteral("now() - interval '%1 days'").arg(n));
    window->resize(480, 720);
    const std::function<void()> revokeOrders = [this] {
        su(QStringLiteral("revoke select on public.orders from authenticated"));
    };
    for (const QString &lang : {QStringLiteral("fr"), QStringLiteral("ar")}) {
        for (const bool failed : {false, true}) {
            SCOPED_TRACE((lang + (failed ? QStringLiteral(" with the note") : QString())).toStdString());
            const QString suffix = lang + (failed ? QStringLiteral("_unread") : QString());
            language(lang);
            ShopClientDetailScreen *detail = openClient(failed ? revokeOrders : nullptr);
            ASSERT_NE(detail, nullptr);
            ClientCreditPanel *panel = detail->creditPanel();
            snap(QStringLiteral("client_detail_720_") + suffix);
            {
                SCOPED_TRACE("app client");
                expectWhole({detail->pageScroll(), detail->history()->failureNote(), detail->history(),
                             failed ? 0 : 12,
                             {panel->limitField(), panel->limitField()->lineEdit(), panel->expiryButton()},
                             {panel->primaryButton(), panel->secondaryButton(),
                              detail->bookActions()->addDebtButton(), detail->bookActions()->deductButton(),
                              detail->bookActions()->removeButton()}},
                            failed);
            }

            ShopOfflineDetailScreen *offline = openOffline(failed ? revokeOrders : nullptr);
            ASSERT_NE(offline, nullptr);
            offline->pageScroll()->verticalScrollBar()->setValue(0);
            snap(QStringLiteral("offline_detail_720_") + suffix);
            {
                SCOPED_TRACE("offline customer");
                expectWhole({offline->pageScroll(), offline->failureNote(), offline->historyArea(),
                             failed ? 0 : 12,
                             {offline->limitField(), offline->limitField()->lineEdit(), offline->expiryButton()},
                             {offline->saveButton(), offline->closeButton(), offline->convertButton(),
                              offline->addDebtButton(), offline->deductButton(), offline->removeButton()}},
                            failed);
                if (!failed)
                    EXPECT_EQ(offline->ledgerList()->rowCount(), 12);
            }
            if (failed)
                su(QStringLiteral("grant select on public.orders to authenticated"));
        }
    }
}

} // namespace
} // namespace shopscreens
