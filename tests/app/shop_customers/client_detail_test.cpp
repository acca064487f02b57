// The app client's page: the credit panel's states and rules, debts, closing, removal and the
// history, against the gateway.
#include "customers_fixture.h"

#include "core/utils/bidi.h"
#include "presentation/screens/shop/client_book_actions.h"
#include "presentation/screens/shop/client_close_banner.h"
#include "presentation/screens/shop/client_credit_panel.h"
#include "presentation/screens/shop/client_detail_screen.h"
#include "presentation/screens/shop/client_history.h"
#include "presentation/screens/shop/client_profile_section.h"
#include "presentation/screens/shop/customer_log.h"
#include "presentation/screens/shop/small_button.h"
#include "presentation/widgets/common/activity_log_list.h"
#include "presentation/widgets/common/activity_log_summary.h"
#include "presentation/widgets/common/kv_text_field.h"

#include "l10n/app_localizations.h"

#include "kit/lazy_list.h"
#include "kit/spawn.h"

#include <QApplication>
#include <QJsonObject>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QWheelEvent>

// The class's private parts these tests reach, through its one seam for tests.
struct ShopClientDetailScreen::ForTests
{
    // As a nested struct it may call the screen's private methods. decltype(auto) hands back
    // exactly what the method returns, so a test can await the work or spawn it beside other work.
    template<typename... A> static decltype(auto) approveOpen(ShopClientDetailScreen *self, A &&...a)
    {
        return self->approveOpen(std::forward<A>(a)...);
    }
    template<typename... A> static decltype(auto) loadLog(ShopClientDetailScreen *self, A &&...a)
    {
        return self->loadLog(std::forward<A>(a)...);
    }
};

namespace shopscreens {
namespace {

// Runs the real detail screen inside the router, with plain labels behind the other routes, so a
// test can follow navigation by route without building those screens. Tests write rows through
// su(), open the page with openDetail(), press its buttons, and then check the messages in `bars`
// and the rows in the database.
class ClientDetailTest : public CustomersTest
{
protected:
    void SetUp() override
    {
        CustomersTest::SetUp();
        QList<kit::RoutePage> pages{
            {QStringLiteral("/shop/clients/detail"),
             [this](const QVariant &a) { return new ShopClientDetailScreen(session(), a); },
             {},
             {}}};
        // The lambda keeps the pointer `name` by value; it points to a string literal, which lives
        // as long as the program, so the page may be built at any later time.
        for (const char *name : {"/home", "/shop/clients", "/shop/messages/chat", "/shop/dashboard",
                                 "/shop/orders", "/shop/stock", "/shop/debts", "/shop/sell", "/shop/pos"})
            pages.append({QString::fromLatin1(name),
                          [name](const QVariant &) { return new QLabel(QString::fromLatin1(name)); },
                          {},
                          {}});
        router.setPages(pages);
    }

    // Reads the lists again first, so rows written through su() beforehand are known to the page.
    // The clients' route lies under the detail page, which is where a removal returns to. Answers
    // null when the page did not open, so callers assert on it; otherwise the first history load
    // has ended.
    ShopClientDetailScreen *openDetail()
    {
        reloadLists();
        openOnly(QStringLiteral("/shop/clients"));
        push(QStringLiteral("/shop/clients/detail"), QVariant::fromValue(waitClient(customer.id)));
        auto *detail = screen<ShopClientDetailScreen>();
        if (detail)
            EXPECT_TRUE(testsupport::waitFor([&] { return !detail->history()->isLoading(); }));
        return detail;
    }
    // Opens the credit book directly in the database and, for a positive balance, writes it as one
    // debt entry. Call it before openDetail(), which is what reads the rows.
    void openBook(double limit, int balance)
    {
        su(QStringLiteral("update shop_customers set credit_enabled = true, credit_limit = $1,"
                          " credit_expiry = $2 where customer_id = '{U}'"),
           {limit, today(20)});
        if (balance > 0)
            su(QStringLiteral("insert into debts (shop_id, customer_id, amount) values ('{A}', '{U}', $1)"),
               {balance});
    }
    // Opens the debt dialog, types the amount and confirms.
    void enterDebt(ShopClientDetailScreen *detail, bool deduct, const QString &amount)
    {
        click(deduct ? detail->bookActions()->deductButton() : detail->bookActions()->addDebtButton());
        // The page may refuse the tap with a message instead of opening the dialog. Returning here
        // lets the test check that message, where looking for the dialog's field would fail.
        if (dialogsOpen() == 0)
            return;
        typeInto(QStringLiteral("debtAmount"), amount);
        click(dialogButton(QStringLiteral("debtConfirm")));
    }
    // A query without rows gives an empty string and therefore 0, so use it with count(*), which
    // always answers a row.
    int count(const QString &query) { return one(query).toInt(); }
};

// Takes one open page through the panel's three states, disabled, requested and open, checking
// after each step both what is shown and what was written.
TEST_F(ClientDetailTest, PanelStatesValidationAndASingleApproval)
{
    ShopClientDetailScreen *detail = openDetail();
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->creditPanel()->state(), ClientCreditPanel::State::disabled);
    EXPECT_EQ(detail->creditPanel()->heading()->text(), QStringLiteral("Carnet de dette — Désactivé"));
    EXPECT_TRUE(detail->creditPanel()->note()->isVisibleTo(detail));
    EXPECT_FALSE(detail->creditPanel()->primaryButton()->isVisibleTo(detail));
    // With the book closed the tap is answered by exactly one message, and the dialog for the
    // amount does not open.
    click(detail->bookActions()->addDebtButton());
    ASSERT_EQ(bars.size(), 1);
    EXPECT_EQ(bars[0], error(QStringLiteral("Activez d'abord le carnet de dette pour ce client")));
    EXPECT_EQ(dialogsOpen(), 0);
    snap(QStringLiteral("client_detail_disabled_fr"));

    su(QStringLiteral(
        "insert into credit_requests (shop_id, customer_id, kind) values ('{A}', '{U}', 'open')"));
    // The request was written behind the controller's back, so it is read explicitly. The open
    // page must then follow the controller's list without being opened again.
    servicetest::await(controller->loadCreditRequests());
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return detail->creditPanel()->state() == ClientCreditPanel::State::requested; }));
    EXPECT_EQ(detail->creditPanel()->heading()->text(),
              QStringLiteral("Ce client demande l'ouverture du carnet de dette"));
    EXPECT_EQ(detail->creditPanel()->primaryButton()->text(), QStringLiteral("Approuver"));
    EXPECT_EQ(detail->creditPanel()->secondaryButton()->text(), QStringLiteral("Refuser"));

    const QString limitRule = QStringLiteral("Saisissez un plafond de dette valide (> 0)");
    const QString dateRule = QStringLiteral("Choisissez une date d'expiration");
    // Each case breaks one rule only: an empty limit and "0" fail the limit rule, while no date
    // and today's date fail the date rule. Today is therefore already too early. The last case
    // leaves "500" in the field, which the approval below relies on.
    const QList<std::tuple<QString, std::optional<QDate>, QString>> cases{
        {QString(), clock.now().date().addDays(5), limitRule},
        {QStringLiteral("0"), clock.now().date().addDays(5), limitRule},
        {QStringLiteral("500"), std::nullopt, dateRule},
        {QStringLiteral("500"), clock.now().date(), dateRule}};
    for (const auto &[limit, expiry, message] : cases) {
        bars.clear();
        detail->creditPanel()->limitField()->setText(limit);
        detail->creditPanel()->setExpiry(expiry);
        click(detail->creditPanel()->primaryButton());
        ASSERT_EQ(bars.size(), 1) << limit.toStdString();
        EXPECT_EQ(bars[0], error(message));
    }
    // The request is still pending, so none of the four refused taps got as far as the database.
    EXPECT_EQ(count(QStringLiteral("select count(*) from credit_requests where status = 'pending'")), 1);

    // A double tap approves once: the second tap meets a busy, disabled panel.
    bars.clear();
    // Only the date is replaced; the limit is still the 500 typed by the last case. Tomorrow is
    // the nearest date the rule lets through.
    detail->creditPanel()->setExpiry(clock.now().date().addDays(1));
    click(detail->creditPanel()->primaryButton());
    EXPECT_TRUE(detail->isBusy());
    EXPECT_FALSE(detail->creditPanel()->primaryButton()->isEnabled());
    // A click cannot reach a disabled button, so the second tap calls the method itself. It has to
    // give up on its own because the page is busy; otherwise a second message would show up below.
    kit::spawn(ShopClientDetailScreen::ForTests::approveOpen(detail), "second tap");
    ASSERT_TRUE(waitBar());
    EXPECT_EQ(bars, (QList<QPair<AppSnackbar::Kind, QString>>{success(QStringLiteral("Succès"))}));
    EXPECT_FALSE(detail->isBusy());
    EXPECT_EQ(one(QStringLiteral("select status from credit_requests")), QStringLiteral("approved"));
    // Joining with || turns the boolean into text, so both columns come back as the single value
    // "true/500".
    EXPECT_EQ(one(QStringLiteral("select credit_enabled || '/' || credit_limit from shop_customers"
                                 " where customer_id = '{U}'")),
              QStringLiteral("true/500"));
    EXPECT_EQ(detail->creditPanel()->state(), ClientCreditPanel::State::open);
    EXPECT_EQ(detail->creditPanel()->heading()->text(), QStringLiteral("Carnet de dette — Activé"));
    EXPECT_EQ(detail->creditPanel()->primaryButton()->text(), QStringLiteral("Enregistrer"));

    // A debt within the limit just approved is asked for, not refused against the old 0.
    bars.clear();
    // 200 on an empty balance is within the new limit of 500. The page must be using the limit it
    // has just saved, since it was not opened again in between.
    enterDebt(detail, false, QStringLiteral("200"));
    ASSERT_TRUE(waitBar());
    EXPECT_EQ(bars[0], success(QStringLiteral("Demande de dette envoyée au client")));
    // The amount is stored as a request awaiting the client's answer.
    EXPECT_EQ(one(QStringLiteral("select amount || '/' || status from debt_requests")),
              QStringLiteral("200/pending"));
    snap(QStringLiteral("client_detail_open_fr"));
}

// The panel on its own: what a tap asks for follows the state it shows, and it writes nothing.
TEST_F(ClientDetailTest, CreditPanelSaysWhatWasAskedAndWritesNothing)
{
    reloadLists();
    // Built straight on the controller, without the detail page, so nobody acts on its signals and
    // a change in the database could only come from the panel itself.
    ClientCreditPanel panel(*controller, waitClient(customer.id));
    panel.resize(440, 320);
    panel.show();
    QStringList asked;
    // `what` is captured by value because this call has returned by the time a signal fires;
    // `asked` is shared by reference so that all four signals write to one list in order.
    const auto record = [&](const char *what) {
        return [&asked, what] { asked.append(QLatin1String(what)); };
    };
    QObject::connect(&panel, &ClientCreditPanel::approveAsked, record("approve"));
    QObject::connect(&panel, &ClientCreditPanel::refuseAsked, record("refuse"));
    QObject::connect(&panel, &ClientCreditPanel::saveAsked, record("save"));
    QObject::connect(&panel, &ClientCreditPanel::closeAsked, record("close"));
    EXPECT_EQ(panel.state(), ClientCreditPanel::State::disabled);
    EXPECT_FALSE(panel.primaryButton()->isVisibleTo(&panel));

    // Sets only what the panel shows. The stored flag stays false, as the last check of the test
    // confirms.
    panel.setCreditEnabled(true);
    EXPECT_EQ(panel.state(), ClientCreditPanel::State::open);
    // The same two buttons serve both states: save and close while the book is open, approve and
    // refuse while a request waits.
    click(panel.primaryButton());
    click(panel.secondaryButton());
    EXPECT_EQ(asked, (QStringList{QStringLiteral("save"), QStringLiteral("close")}));

    su(QStringLiteral(
        "insert into credit_requests (shop_id, customer_id, kind) values ('{A}', '{U}', 'open')"));
    servicetest::await(controller->loadCreditRequests());
    // A waiting request to open takes precedence over the enabled flag: setCreditEnabled(true) is
    // still in force, and yet the state becomes requested.
    ASSERT_TRUE(testsupport::waitFor([&] { return panel.state() == ClientCreditPanel::State::requested; }));
    EXPECT_EQ(panel.heading()->text(), QStringLiteral("Ce client demande l'ouverture du carnet de dette"));
    asked.clear();
    click(panel.primaryButton());
    click(panel.secondaryButton());
    EXPECT_EQ(asked, (QStringList{QStringLiteral("approve"), QStringLiteral("refuse")}));

    // Busy: nothing more is asked for.
    panel.setBusy(true);
    EXPECT_EQ(panel.primaryButton()->text(), QStringLiteral("…"));
    asked.clear();
    click(panel.primaryButton());
    EXPECT_TRUE(asked.isEmpty());
    // After all these taps the request is still pending, because the panel only emits signals and
    // leaves the writing to its owner.
    EXPECT_EQ(one(QStringLiteral("select status from credit_requests")), QStringLiteral("pending"));
    EXPECT_EQ(one(QStringLiteral("select credit_enabled from shop_customers where customer_id = '{U}'")),
              QStringLiteral("false"));
}

// Whether `widget` lies whole inside the page's viewport.
bool shownWhole(QScrollArea *page, QWidget *widget)
{
    // The widget's corner is expressed in viewport coordinates, so it goes negative once the
    // widget has scrolled off the top. The whole rectangle must fit: one row of pixels cut off
    // already counts as not shown. The widget has to be a descendant of the viewport for mapTo()
    // to work.
    const QRect at(widget->mapTo(page->viewport(), QPoint()), widget->size());
    return page->viewport()->rect().contains(at);
}

// Guards the layout rule that the page itself is the only thing that scrolls. The book, the
// closing request and the 60 extra debts make every section appear and the history longer than the
// window.
TEST_F(ClientDetailTest, EveryControlIsWholeAndReachedByThePageOneScroll)
{
    openBook(500, 120);
    su(QStringLiteral(
        "insert into credit_requests (shop_id, customer_id, kind) values ('{A}', '{U}', 'close')"));
    // One entry of 1 for each of the last 60 days, enough rows for the history to reach well below
    // the visible part.
    su(QStringLiteral(
        "insert into debts (shop_id, customer_id, amount, created_at)"
        " select '{A}', '{U}', 1, now() - make_interval(days => n) from generate_series(1, 60) n"));
    ShopClientDetailScreen *detail = openDetail();
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(detail->closeBanner()->isVisibleTo(detail));
    QScrollArea *page = detail->pageScroll();
    ASSERT_NE(page, nullptr);
    const QList<QWidget *> controls{detail->closeBanner(),
                                    detail->closeBanner()->refuseButton(),
                                    detail->bookActions()->addDebtButton(),
                                    detail->bookActions()->deductButton(),
                                    detail->bookActions()->removeButton(),
                                    detail->creditPanel()->limitField(),
                                    detail->creditPanel()->limitField()->lineEdit(),
                                    detail->creditPanel()->expiryButton(),
                                    detail->creditPanel()->primaryButton(),
                                    detail->creditPanel()->secondaryButton()};
    // The window keeps its width and takes three heights, so controls squeezed only on a small
    // screen are noticed as well.
    for (const int height : {560, 640, 800}) {
        SCOPED_TRACE(height);
        window->resize(480, height);
        snap(QStringLiteral("client_detail_%1_fr").arg(height));
        // No scroll inside the page: whatever else could scroll has nothing to scroll.
        for (QAbstractScrollArea *area : detail->findChildren<QAbstractScrollArea *>()) {
            // A visible area with a scroll range above 0 would hide content of its own and catch
            // the wheel before the page does.
            if (area != page && area->isVisibleTo(detail))
                EXPECT_EQ(area->verticalScrollBar()->maximum(), 0) << area->metaObject()->className();
        }
        for (QWidget *control : controls) {
            SCOPED_TRACE(control->objectName().toStdString());
            // A layout short of space squeezes widgets below their size hint; being at least that
            // high shows the page grew instead.
            EXPECT_GE(control->height(), control->sizeHint().height());
            // Scrolls with no margin, then lets pending layout and move events run, since the
            // position is measured right after.
            page->ensureWidgetVisible(control, 0, 0);
            QCoreApplication::processEvents();
            EXPECT_TRUE(shownWhole(page, control));
        }
    }

    // The history follows at its full height, its rows built only where the page shows them.
    kit::LazyList *rows = detail->history()->list()->list();
    page->verticalScrollBar()->setValue(0);
    QCoreApplication::processEvents();
    // Fewer rows built than exist shows that the list is lazy although it has its full height. The
    // last row, far below the viewport, has no widget yet.
    EXPECT_LT(rows->builtRowCount(), rows->rowCount());
    EXPECT_EQ(rows->rowWidget(rows->rowCount() - 1), nullptr);
    page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    // At the bottom the last row has been built and is whole, while the panel's button has gone
    // out of view: it was the page that moved, not a scroll inside the history.
    QWidget *last = rows->rowWidget(rows->rowCount() - 1);
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(shownWhole(page, last));
    EXPECT_FALSE(shownWhole(page, detail->creditPanel()->primaryButton()));

    // A wheel turned over the history is left to the page.
    const QPointF over = rows->viewport()->rect().center();
    // 120 is one notch of a wheel in Qt's units.
    QWheelEvent wheel(over, rows->viewport()->mapToGlobal(over), {}, QPoint(0, 120), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(rows->viewport(), &wheel);
    // An event left unaccepted is what Qt passes on to the parent widget, which is how the page
    // gets to scroll.
    EXPECT_FALSE(wheel.isAccepted());
}

// With a limit of 100 and a balance of 60 there is room for 40 more and 60 to deduct. The steps
// try both borders: one beyond each is refused, and exactly on each is accepted.
TEST_F(ClientDetailTest, DebtDialogRules)
{
    openBook(100, 60);
    ShopClientDetailScreen *detail = openDetail();
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->balance(), 60_dec);
    EXPECT_EQ(Bidi::strip(detail->profile()->balanceLabel()->text()), QStringLiteral("60 UM"));

    struct Step
    {
        bool deduct;
        QString amount;
        QString message; // empty: silent
        bool staysOpen;
    };
    // 61 is more than the 60 due, and 60 + 41 = 101 passes the limit of 100; both are told by a
    // message. Zero and an empty amount are turned down without one.
    const QList<Step> refused{
        {true, QStringLiteral("0"), {}, true},
        {false, QString(), {}, true},
        {true, QStringLiteral("61"), QStringLiteral("Le montant dépasse la dette due"), true},
        {false, QStringLiteral("41"), QStringLiteral("Limite de crédit dépassée"), true}};
    for (const Step &step : refused) {
        bars.clear();
        enterDebt(detail, step.deduct, step.amount);
        if (step.message.isEmpty())
            EXPECT_TRUE(bars.isEmpty()) << step.amount.toStdString();
        else
            EXPECT_EQ(bars.value(0), error(step.message)) << step.amount.toStdString();
        // A refused amount leaves the dialog open so that it can be corrected.
        EXPECT_EQ(dialogsOpen(), 1) << step.amount.toStdString();
        click(dialogButton(QStringLiteral("debtCancel")));
        // The dialog must be gone before the next step, or that step's count of open dialogs would
        // include this one.
        ASSERT_TRUE(testsupport::waitFor([&] { return dialogsOpen() == 0; }));
        finishClosing();
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from debt_requests")), 0);

    // Exactly up to the limit is asked for; deducting the whole balance is written.
    bars.clear();
    // 60 + 40 = 100, exactly the limit. It becomes a request and does not change the balance,
    // which is why the full 60 can still be deducted next.
    enterDebt(detail, false, QStringLiteral("40"));
    ASSERT_TRUE(waitBar());
    EXPECT_EQ(bars[0], success(QStringLiteral("Demande de dette envoyée au client")));
    EXPECT_EQ(one(QStringLiteral("select amount from debt_requests")), QStringLiteral("40"));
    finishClosing();
    bars.clear();
    // Unlike adding a debt, a deduction is written to the ledger at once: 60 - 60 leaves a sum of
    // 0.
    enterDebt(detail, true, QStringLiteral("60"));
    ASSERT_TRUE(waitBar());
    EXPECT_EQ(bars[0], success(QStringLiteral("Succès")));
    // The page updates its balance and history asynchronously, so both are waited for before the
    // next tap, which depends on the balance being 0.
    EXPECT_TRUE(
        testsupport::waitFor([&] { return detail->balance() == 0 && !detail->history()->isLoading(); }));
    EXPECT_EQ(one(QStringLiteral("select sum(amount) from debts where customer_id = '{U}'")),
              QStringLiteral("0"));

    bars.clear();
    // With nothing due the page refuses before any dialog opens.
    click(detail->bookActions()->deductButton());
    EXPECT_EQ(bars.value(0), error(QStringLiteral("Aucune dette à déduire")));
    EXPECT_EQ(dialogsOpen(), 0);
}

// The book cannot be closed while 20 is due. Once the debt is settled, the shop's own close button
// must also answer the client's waiting request, so that it does not stay pending for a book
// already closed.
TEST_F(ClientDetailTest, ClosingWithAPendingClosingRequestApprovesIt)
{
    openBook(100, 20);
    su(QStringLiteral(
        "insert into credit_requests (shop_id, customer_id, kind) values ('{A}', '{U}', 'close')"));
    ShopClientDetailScreen *detail = openDetail();
    ASSERT_NE(detail, nullptr);
    EXPECT_TRUE(detail->closeRequested());
    EXPECT_TRUE(detail->closeBanner()->isVisibleTo(detail));
    snap(QStringLiteral("client_detail_closing_fr"));
    click(detail->creditPanel()->secondaryButton());
    EXPECT_EQ(bars.value(0), error(QStringLiteral("Impossible de fermer le carnet : une dette est due")));

    // An entry of -20 brings the sum to 0. The page is then opened again, which reads the new
    // balance and builds it in Arabic; `detail` must be taken anew, as it pointed to the earlier
    // page.
    su(QStringLiteral("insert into debts (shop_id, customer_id, amount) values ('{A}', '{U}', -20)"));
    language(QStringLiteral("ar"));
    detail = openDetail();
    ASSERT_NE(detail, nullptr);
    bars.clear();
    click(detail->creditPanel()->secondaryButton());
    ASSERT_TRUE(waitBar());
    EXPECT_EQ(bars[0], success(QStringLiteral("تم إغلاق دفتر الدين")));
    EXPECT_EQ(one(QStringLiteral("select credit_enabled from shop_customers where customer_id = '{U}'")),
              QStringLiteral("false"));
    // One tap did both: the book is disabled and the closing request is marked as approved.
    EXPECT_EQ(one(QStringLiteral("select status from credit_requests")), QStringLiteral("approved"));
    EXPECT_FALSE(detail->closeRequested());
    EXPECT_FALSE(detail->closeBanner()->isVisibleTo(detail));
    EXPECT_FALSE(detail->creditEnabled());
}

// Removal is refused at two levels: by the page, from the balance it knows and without a dialog,
// and by the backend after the confirmation. Both are covered before the removal that succeeds.
TEST_F(ClientDetailTest, RemovalRefusalsAndSuccess)
{
    su(QStringLiteral("insert into debts (shop_id, customer_id, amount) values ('{A}', '{U}', 5)"));
    ShopClientDetailScreen *detail = openDetail();
    ASSERT_NE(detail, nullptr);
    click(detail->bookActions()->removeButton());
    EXPECT_EQ(bars.value(0), error(QStringLiteral("Impossible de retirer un client endetté")));
    EXPECT_EQ(dialogsOpen(), 0);

    // Each refusal the backend gives is told in its words and the page stays.
    su(QStringLiteral("delete from debts"));
    // Brings the page's own balance back to 0. The rows inserted below are then unknown to the
    // page, so it lets the tap through to the confirmation and the refusal comes from the backend.
    servicetest::await(ShopClientDetailScreen::ForTests::loadLog(detail));
    // Each setup first deletes the cause left by the one before, so the message can only come from
    // the new cause: a debt, then a pending order, then a pending payment.
    const QList<std::pair<QString, QString>> refusals{
        {QStringLiteral("insert into debts (shop_id, customer_id, amount) values ('{A}', '{U}', 5)"),
         QStringLiteral("Impossible de retirer un client endetté")},
        {QStringLiteral("delete from debts; insert into orders (shop_id, customer_id, status, total)"
                        " values ('{A}', '{U}', 'pending', 10)"),
         QStringLiteral("Des commandes en cours — terminez-les d’abord")},
        {QStringLiteral("delete from orders; insert into payment_proofs (shop_id, customer_id, type, bank,"
                        " image_url, amount) values ('{A}', '{U}', 'debt', 'bankily', 'x.png', 5)"),
         QStringLiteral("Des paiements en attente — traitez-les d’abord")}};
    for (const auto &[setup, message] : refusals) {
        su(setup);
        bars.clear();
        click(detail->bookActions()->removeButton());
        click(dialogButton(QStringLiteral("confirmYes")));
        ASSERT_TRUE(waitBar()) << message.toStdString();
        EXPECT_EQ(bars[0], error(message));
        // The same pointer as before: the page was neither left nor rebuilt after the refusal.
        EXPECT_EQ(screen<ShopClientDetailScreen>(), detail);
    }
    su(QStringLiteral("delete from payment_proofs"));
    // "Annuler" sends nothing.
    click(detail->bookActions()->removeButton());
    click(dialogButton(QStringLiteral("confirmNo")));
    EXPECT_TRUE(testsupport::waitFor([&] { return dialogsOpen() == 0; }));
    EXPECT_EQ(one(QStringLiteral("select is_active from shop_customers where customer_id = '{U}'")),
              QStringLiteral("true"));

    click(detail->bookActions()->removeButton());
    click(dialogButton(QStringLiteral("confirmYes")));
    ASSERT_TRUE(testsupport::waitFor([&] { return screen<ShopClientDetailScreen>() == nullptr; }));
    EXPECT_EQ(router.currentRoute(), QStringLiteral("/shop/clients"));
    // bool_or over no rows is null, which the coalesce turns into false. The check thus holds
    // whether the membership row is kept as inactive or is gone.
    EXPECT_NE(one(QStringLiteral("select coalesce(bool_or(is_active), false) from shop_customers"
                                 " where customer_id = '{U}'")),
              QStringLiteral("true"));
}

// Gives the history every kind of source row at once (order, debts, proofs and log lines) and
// checks which become entries, how they read, how a date range narrows them and what a failed load
// leaves behind.
TEST_F(ClientDetailTest, HistoryEntriesRangeAndFailedLoad)
{
    const QString orderId =
        one(QStringLiteral("insert into orders (shop_id, customer_id, status, total, is_credit,"
                           " credit_amount) values ('{A}', '{U}', 'completed', 1250, true, 500)"
                           " returning id::text"));
    su(QStringLiteral(
        "insert into debts (shop_id, customer_id, amount, description, created_at) values"
        " ('{A}', '{U}', 300, 'sucre', now() - interval '3 days'), ('{A}', '{U}', -100, null, now() - "
        "interval '2 days');"
        "insert into payment_proofs (shop_id, customer_id, type, bank, bank_phone, image_url, amount, "
        "status) values"
        " ('{A}', '{U}', 'order', 'bankily', '22334455', 'a.png', 70, 'confirmed'),"
        " ('{A}', '{U}', 'order', 'sedad', '1', 'b.png', 40, 'rejected'),"
        " ('{A}', '{U}', 'debt', 'sedad', '1', 'c.png', 30, 'pending');"
        "insert into customer_logs (shop_id, customer_id, type, description) values"
        " ('{A}', '{U}', 'credit_enabled', null), ('{A}', '{U}', 'credit_limit_changed', '500'),"
        " ('{A}', '{U}', 'credit_expiry_changed', null), ('{A}', '{U}', 'pos_sale', 'ticket')"));
    ShopClientDetailScreen *detail = openDetail();
    ASSERT_NE(detail, nullptr);
    // 300 - 100 = 200. Only the ledger counts: neither the order's credit of 500 nor the confirmed
    // proof of 70 changes it.
    EXPECT_EQ(detail->balance(), 200_dec);
    // Inserting replaces an entry of the same title, so the map is for looking entries up, and the
    // number of entries is checked on the list itself.
    QMap<QString, ActivityLogEntry> byTitle;
    for (const ActivityLogEntry &entry : detail->history()->entries())
        byTitle.insert(entry.title, entry);
    // The reference reads "#" first in either language: one left-to-right run.
    const QString orderTitle = QStringLiteral("Commande ") + Bidi::ltr(QStringLiteral("#") +
                               QString(orderId).remove(QLatin1Char('-')).left(8).toUpper());
    // Six of the ten rows give an entry: the order, both debts, the confirmed proof, the opening
    // of the book and the till sale. The rejected and pending proofs and the changes of limit and
    // expiry give none.
    EXPECT_EQ(detail->history()->entries().size(), 6) << byTitle.keys().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(byTitle.contains(QStringLiteral("Paiement en espèces")));
    const ActivityLogEntry payment = byTitle.value(QStringLiteral("Paiement en espèces"));
    EXPECT_EQ(Bidi::strip(payment.description.value_or(QString())), QStringLiteral("Bankily • 22334455"));
    // A payment received is shown as a negative amount, like a deduction.
    EXPECT_EQ(payment.amount, -70_dec);
    EXPECT_EQ(byTitle.value(QStringLiteral("Achat à crédit activé")).kind, ActivityKind::bookEvent);
    EXPECT_EQ(byTitle.value(QStringLiteral("POS")).kind, ActivityKind::posSale);
    ASSERT_TRUE(byTitle.contains(orderTitle));
    const ActivityLogEntry orderEntry = byTitle.value(orderTitle);
    EXPECT_EQ(orderEntry.description, QStringLiteral("Paiement partiel · Via l'application"));
    EXPECT_EQ(Bidi::strip(orderEntry.valueLabel.value_or(QString())), QStringLiteral("1250 UM"));
    // Newest first. Equal times are allowed because rows written in one transaction share the same
    // now().
    for (int i = 1; i < detail->history()->entries().size(); ++i)
        EXPECT_GE(detail->history()->entries()[i - 1].at, detail->history()->entries()[i].at);
    EXPECT_EQ(detail->history()->pages()->currentIndex(), 1);
    // 100 deducted from the debt plus the confirmed payment of 70; the pending 30 and the rejected
    // 40 are not counted.
    EXPECT_EQ(detail->history()->summary()->totals().repayments, 170);
    snap(QStringLiteral("client_detail_history_fr"));

    // A range before everything: "Aucune dette", the balance unchanged.
    const QDateTime start = clock.now().addDays(-40);
    // The range covers one day that ended 39 days ago, and the oldest entry is three days old, so
    // nothing falls inside it. The balance must stay at 200, as it does not depend on the range.
    detail->history()->setRange(DateRange{start, start.addDays(1)});
    EXPECT_EQ(detail->history()->pages()->currentIndex(), 2);
    EXPECT_EQ(detail->history()->emptyLabel()->text(), QStringLiteral("Aucune dette"));
    EXPECT_EQ(Bidi::strip(detail->profile()->balanceLabel()->text()), QStringLiteral("200 UM"));
    detail->history()->setRange(std::nullopt);

    // A proof row the client cannot read fails the load: a message, no spinner, entries kept.
    su(QStringLiteral("alter table payment_proofs rename column image_url to image_url_moved"));
    bars.clear();
    servicetest::await(ShopClientDetailScreen::ForTests::loadLog(detail));
    // The column gets its name back before any assertion, since a failing ASSERT leaves the test
    // at once and the table would stay altered.
    su(QStringLiteral("alter table payment_proofs rename column image_url_moved to image_url"));
    ASSERT_EQ(bars.size(), 1);
    EXPECT_EQ(bars[0].first, AppSnackbar::Kind::Error);
    EXPECT_FALSE(detail->history()->isLoading());
    // Index 1 is the page with the entries, 2 the empty one: a failed load must not look like a
    // client without history.
    EXPECT_EQ(detail->history()->pages()->currentIndex(), 1);
    EXPECT_EQ(detail->history()->entries().size(), 6);
}

// Tests the text functions directly on orders built from JSON, so no page or row in the database
// is needed. The expected texts are the French ones.
TEST_F(ClientDetailTest, OrderTitlesAndSecondLines)
{
    const AppLocalizations &l = AppLocalizations::current();
    // Builds an order from just the fields that affect the texts; the rest is fixed. The id starts
    // with ab12cd34, and its first eight characters in upper case form the reference in the
    // titles.
    auto make = [](const QString &status, double total, double credit, bool isCredit, bool manual,
                   const QJsonValue &reason, const QJsonValue &note) {
        return OrderModel::fromMap(QJsonObject{{"id", "ab12cd34-ef56-0000-0000-000000000000"},
                                               {"shop_id", "s"},
                                               {"customer_id", "c"},
                                               {"status", status},
                                               {"total", total},
                                               {"credit_amount", credit},
                                               {"is_credit", isCredit},
                                               {"is_manual", manual},
                                               {"cancel_reason", reason},
                                               {"cancel_note", note},
                                               {"created_at", "2026-03-05T10:00:00Z"},
                                               {"updated_at", "2026-03-05T10:00:00Z"}});
    };
    const QJsonValue none;
    // The reference with its sign is one left-to-right run, so "#" stays before it in Arabic.
    const QString ref = Bidi::ltr(QStringLiteral("#AB12CD34"));
    // The credit share picks the wording: 500 of 1250 is partly paid, 1250 of 1250 is unpaid, and
    // 0 is paid in cash. A cancelled order shows its reason and note instead, skipping whichever
    // is null or empty; with neither there is no second line. Withdrawn orders have a title prefix
    // of their own.
    const QList<std::tuple<OrderModel, QString, std::optional<QString>>> cases{
        {make("completed", 1250, 500, true, false, none, none), QStringLiteral("Commande ") + ref,
         QStringLiteral("Paiement partiel · Via l'application")},
        {make("completed", 1250, 1250, true, true, none, none), QStringLiteral("Commande ") + ref,
         QStringLiteral("À crédit — non payé · En boutique (hors application)")},
        {make("pending", 1250, 0, false, false, none, none), QStringLiteral("Commande ") + ref,
         QStringLiteral("Espèces — payé en totalité · Via l'application")},
        {make("cancelled", 10, 0, false, false, "stock", ""), QStringLiteral("Annulé – Commande ") + ref,
         QStringLiteral("stock")},
        {make("cancelled", 10, 0, false, false, "stock", "vide"), QStringLiteral("Annulé – Commande ") + ref,
         QStringLiteral("stock · vide")},
        {make("cancelled", 10, 0, false, false, none, none), QStringLiteral("Annulé – Commande ") + ref, std::nullopt},
        {make("withdrawn", 10, 0, false, false, "", none), QStringLiteral("Rétractée – Commande ") + ref, std::nullopt}};
    for (const auto &[order, title, subtitle] : cases) {
        EXPECT_EQ(CustomerLog::orderTitle(order, l), title);
        EXPECT_EQ(CustomerLog::orderSubtitle(order, l), subtitle) << title.toStdString();
    }
    EXPECT_EQ(CustomerLog::bookEventTitle("credit_disabled", l), QStringLiteral("Achat à crédit désactivé"));
    // An empty title marks a log type that has no line in the history, which is why the change of
    // limit added no entry in the test above.
    EXPECT_TRUE(CustomerLog::bookEventTitle("credit_limit_changed", l).isEmpty());
}

// Opens the same page in Arabic and checks the direction, the panel's texts and the dialog's
// placeholder.
TEST_F(ClientDetailTest, ArabicRendering)
{
    openBook(500, 120);
    // Chosen before the page is opened, so that its widgets are built with the Arabic texts and
    // laid out from right to left.
    language(QStringLiteral("ar"));
    ShopClientDetailScreen *detail = openDetail();
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(detail->creditPanel()->heading()->text(), QStringLiteral("دفتر الدين — مفعّل"));
    EXPECT_EQ(detail->creditPanel()->primaryButton()->text(), QStringLiteral("حفظ"));
    snap(QStringLiteral("client_detail_open_ar"));
    click(detail->bookActions()->addDebtButton());
    // Stops here if the dialog did not open, since the lines below look for widgets inside it.
    ASSERT_EQ(dialogsOpen(), 1);
    auto *note = window->findChild<KvTextField *>(QStringLiteral("debtNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->lineEdit()->placeholderText(), QStringLiteral("ملاحظة (اختياري)"));
    click(dialogButton(QStringLiteral("debtCancel")));
}

} // namespace
} // namespace shopscreens
