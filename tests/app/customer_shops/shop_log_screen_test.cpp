// The shop log: how each debt entry, order payment, order and credit-book event reads, which are
// left out, and the date filter kept through a reload, over the real gateway.
#include "shops_fixture.h"

#include "widget_test_support.h"

#include "core/utils/bidi.h"
#include "core/utils/debt_entry_label.h"
#include "presentation/screens/customer/customer_shop_log_screen.h"
#include "presentation/widgets/common/activity_log_list.h"
#include "presentation/widgets/common/activity_log_summary.h"
#include "presentation/widgets/common/date_range_filter.h"
#include "presentation/widgets/common/pull_to_refresh.h"
#include "presentation/widgets/common/read_failure_note.h"

#include "kit/spawn.h"

#include <QLabel>
#include <QPushButton>

namespace customershops {
namespace {

// Takes a day of one fixed month, at ten o'clock local time unless told otherwise. Giving each
// entry its own day leaves no ties in the newest-first order, and lets a test recognise an entry
// by its date.
QDateTime at(int day, int hour = 10)
{
    return QDateTime(QDate(2026, 5, day), QTime(hour, 0));
}

// Sets just the fields that each order here needs. A test that wants a reason, a credit part or
// the manual flag copies the fields back out with fields(), changes the copy and builds a new
// model from it.
OrderModel order(const QString &id, const QString &status, double total, int day)
{
    OrderModel::Fields f;
    f.id = id;
    f.status = status;
    f.total = Decimal::fromDouble(total);
    f.createdAt = at(day);
    return OrderModel(f);
}

// The bank and phone are the same for each proof, so both listed payments must end with the same
// description, "Bankily • 22334455". What varies is the type, the status, the amount and the day.
PaymentProofModel proof(const QString &type, const QString &status, double amount, int day)
{
    PaymentProofModel::Fields f;
    f.type = type;
    f.status = status;
    f.bank = QStringLiteral("bankily");
    f.bankPhone = QStringLiteral("22334455");
    f.amount = Decimal::fromDouble(amount);
    f.createdAt = at(day);
    return PaymentProofModel(f);
}

// Returns the first entry whose title matches once its direction marks are stripped, or null when
// there is none. The pointer leads into the caller's list, so that list must outlive it and stay
// unchanged. The wanted title is not stripped, so pass it without marks.
const ActivityLogEntry *titled(const QList<ActivityLogEntry> &entries, const QString &title)
{
    for (const ActivityLogEntry &e : entries) {
        if (Bidi::strip(e.title) == title)
            return &e;
    }
    return nullptr;
}

class ShopLogScreenTest : public ShopsScreensTest
{
};

// Feeds buildEntries() a hand-made history with no database, then checks the wording, kind and
// amount of the entries and what the summary adds up from them. Fourteen records go in and eleven
// entries come out: a debt-type proof and a limit change are left out, and so are no others, which
// the count below pins.
TEST_F(ShopLogScreenTest, EachKindOfHistoryReadsAsItShould)
{
    CustomerShopLog log;
    DebtModel::Fields debt;
    // A positive amount is a debt added and a negative one a repayment. The same fields object
    // serves both, so the description has to be reset before the second model is built or the
    // repayment would be called "Sucre" too.
    debt.amount = 300_dec;
    debt.description = QStringLiteral("Sucre");
    debt.createdAt = at(1);
    log.debts.append(DebtModel(debt));
    debt.amount = -100_dec;
    debt.description = std::nullopt;
    debt.createdAt = at(2);
    log.debts.append(DebtModel(debt));

    // The title shows the first eight characters of the id in capitals, so 1a2b3c4d-... reads as
    // #1A2B3C4D. The other orders start with a repeated letter to make their titles easy to tell
    // apart.
    OrderModel::Fields cancelled =
        order(QStringLiteral("1a2b3c4d-0000-4000-8000-000000000001"), QStringLiteral("cancelled"), 80, 3)
            .fields();
    cancelled.cancelReason = QStringLiteral("R");
    cancelled.cancelNote = QStringLiteral("N");
    OrderModel::Fields partial =
        order(QStringLiteral("aaaaaaaa-0000-4000-8000-000000000002"), QStringLiteral("completed"), 200, 4)
            .fields();
    // The credit part against the total decides the payment wording: 50 of 200 is a partial
    // payment, 150.5 of 150.5 is wholly on credit and unpaid, and no credit at all, as in the
    // manual order below, is cash paid in full.
    partial.creditAmount = 50_dec;
    partial.isCredit = true;
    OrderModel::Fields onCredit =
        order(QStringLiteral("bbbbbbbb-0000-4000-8000-000000000003"), QStringLiteral("completed"), 150.5, 5)
            .fields();
    onCredit.creditAmount = 150.5_dec;
    onCredit.isCredit = true;
    OrderModel::Fields manual =
        order(QStringLiteral("cccccccc-0000-4000-8000-000000000004"), QStringLiteral("completed"), 40, 6)
            .fields();
    manual.isManual = true;
    OrderModel::Fields withdrawn =
        order(QStringLiteral("dddddddd-0000-4000-8000-000000000005"), QStringLiteral("withdrawn"), 10, 7)
            .fields();
    log.orders = {OrderModel(cancelled), OrderModel(partial), OrderModel(onCredit), OrderModel(manual),
                  OrderModel(withdrawn)};

    // Both order proofs become entries whatever their status. The debt proof of 90 must not, and
    // its amount must not reach the repayments total either.
    log.payments = {proof(QStringLiteral("order"), QStringLiteral("pending"), 60, 8),
                    proof(QStringLiteral("order"), QStringLiteral("rejected"), 70, 9),
                    proof(QStringLiteral("debt"), QStringLiteral("confirmed"), 90, 10)};
    const auto logRow = [](const char *type, int day) {
        return BookEventModel({QString::fromLatin1(type), QStringLiteral("note"), at(day)});
    };
    // The limit change in the middle yields no entry; switching credit on and off yields one each.
    log.logs = {logRow("credit_enabled", 11), logRow("credit_limit_changed", 12),
                logRow("credit_disabled", 13)};

    const QList<ActivityLogEntry> entries = CustomerShopLogScreen::buildEntries(log);
    ASSERT_EQ(entries.size(), 11); // 2 debts, 2 order proofs, 5 orders, 2 book events
    // Comparing each neighbour with the next is enough to prove the whole list is sorted. The
    // input is grouped by kind and runs from the oldest day to the newest, so an unsorted result
    // would fail here.
    for (int i = 1; i < entries.size(); ++i)
        EXPECT_GE(entries[i - 1].at, entries[i].at) << "newest first at " << i;

    // The expected title comes from the same helper that words debt entries, called with the same
    // description and amount, so this test does not fix that wording itself.
    const DebtEntryLabel sugar = debtEntryLabel(QStringLiteral("Sucre"), 300_dec);
    const ActivityLogEntry *added = titled(entries, sugar.label);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->kind, ActivityKind::debtAdded);
    EXPECT_EQ(added->amount, 300);

    const ActivityLogEntry *c = titled(entries, QStringLiteral("Annulé – Commande #1A2B3C4D"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->description, QStringLiteral("R · N"));
    EXPECT_EQ(c->kind, ActivityKind::orderCancelled);
    EXPECT_EQ(Bidi::strip(c->valueLabel.value_or(QString())), QStringLiteral("80 UM"));
    // An entry without an amount still shows its value as text but stays out of the totals. That
    // is how the cancelled 80 is readable in the log and yet missing from the purchases below.
    EXPECT_FALSE(c->amount);

    // The rows follow the partial, credit and manual orders above. The value is shown in whole
    // units, so 150.5 reads as 151.
    const struct
    {
        const char *title, *description, *value;
    } orders[] = {
        {"Commande #AAAAAAAA", "Paiement partiel · Via l'application", "200 UM"},
        {"Commande #BBBBBBBB", "À crédit — non payé · Via l'application", "151 UM"},
        {"Commande #CCCCCCCC", "Espèces — payé en totalité · En boutique (hors application)", "40 UM"},
    };
    for (const auto &o : orders) {
        const ActivityLogEntry *e = titled(entries, QString::fromUtf8(o.title));
        ASSERT_NE(e, nullptr) << o.title;
        EXPECT_EQ(e->description, QString::fromUtf8(o.description));
        EXPECT_EQ(Bidi::strip(e->valueLabel.value_or(QString())), QString::fromUtf8(o.value));
        EXPECT_EQ(e->kind, ActivityKind::order);
    }
    const ActivityLogEntry *w = titled(entries, QStringLiteral("Rétractée – Commande #DDDDDDDD"));
    ASSERT_NE(w, nullptr);
    // No reason or note was given for this order, so the description must be unset rather than an
    // empty text.
    EXPECT_FALSE(w->description);

    // Both payments carry the same title, so titled() would find just the first of them. The loop
    // goes by kind and tells the two apart by their day.
    int proofs = 0;
    for (const ActivityLogEntry &e : entries) {
        if (e.kind != ActivityKind::cashPayment)
            continue;
        ++proofs;
        EXPECT_EQ(e.title, QStringLiteral("Paiement en espèces"));
        EXPECT_EQ(Bidi::strip(e.description.value_or(QString())), QStringLiteral("Bankily • 22334455"));
        if (e.at == at(8)) {
            EXPECT_EQ(e.amount, -60); // pending: counted as paid
        } else {
            EXPECT_FALSE(e.amount); // refused: listed, not counted
            EXPECT_EQ(Bidi::strip(e.valueLabel.value_or(QString())), QStringLiteral("70 UM"));
        }
    }
    EXPECT_EQ(proofs, 2);
    EXPECT_NE(titled(entries, QStringLiteral("Achat à crédit activé")), nullptr);
    EXPECT_NE(titled(entries, QStringLiteral("Achat à crédit désactivé")), nullptr);

    // Purchases come to 391: the cancelled 80 and the withdrawn 10 are out, and the credit order
    // counts as its rounded 151. Repayments come to 160, from the 100 repaid and the pending 60;
    // the rejected 70 adds nothing.
    const ActivityLogTotals totals = ActivityLogSummary::totalsOf(entries);
    EXPECT_EQ(totals.purchases, 200 + 151 + 40);
    EXPECT_EQ(totals.debtsAdded, 300);
    EXPECT_EQ(totals.repayments, 100 + 60);
}

TEST_F(ShopLogScreenTest, RangeStaysChosenAndAppliedThroughAPull)
{
    // Written in UTC, the text carries a Z, so the database reads the same instant whatever its
    // time zone. The second date lies 40 days back, well outside the "today" range.
    const QString today = clock.now().toUTC().toString(Qt::ISODateWithMs);
    const QString old = clock.now().addDays(-40).toUTC().toString(Qt::ISODateWithMs);
    su(QStringLiteral(
           "insert into debts (customer_id, shop_id, amount, description, created_at) values "
           "('{U}', '{A}', 300, 'Sucre', $1::timestamptz), ('{U}', '{A}', 50, 'Riz', $2::timestamptz)"),
       {today, old});
    // A limit change must be dropped on the real path as well: three rows are stored, and the
    // screen is expected to hold two entries.
    su(QStringLiteral("insert into customer_logs (shop_id, customer_id, type, created_at) values "
                      "('{A}', '{U}', 'credit_limit_changed', $1::timestamptz)"),
       {today});
    auto *log = new CustomerShopLogScreen(session(), shopA.id, QStringLiteral("Alpha"));
    // The screen is passed as a parameter, not captured. A coroutine keeps its parameters in its
    // own frame, while captures belong to the temporary lambda, which is gone once this statement
    // ends.
    kit::spawn([](QWidget *s) -> QCoro::Task<> { co_await kit::Router::instance().push(s); }(log), "log");
    ASSERT_TRUE(waitFor([&] { return !log->isLoading(); }, 8000));
    EXPECT_EQ(log->entries().size(), 2);
    shot(QStringLiteral("shop_log_fr"));

    // The range narrows what is visible, not what was read: entries() keeps both debts, while the
    // list and the summary follow the choice and see just the 300 of today.
    log->dateFilter()->chip(DatePreset::today)->click();
    EXPECT_EQ(log->visibleEntries().size(), 1);
    EXPECT_EQ(log->summary()->totals().debtsAdded, 300);

    su(QStringLiteral("insert into debts (customer_id, shop_id, amount, created_at) values "
                      "('{U}', '{A}', -20, $1::timestamptz)"),
       {today});
    log->logList()->refreshFrame()->refresh();
    // Waiting for the third entry as well as for the end of loading matters, because isLoading()
    // alone could be false before the pull has begun.
    ASSERT_TRUE(waitFor([&] { return !log->isLoading() && log->entries().size() == 3; }, 8000));
    EXPECT_EQ(log->dateFilter()->selected(), DatePreset::today);
    EXPECT_TRUE(log->dateFilter()->isVisible());
    // The pull brings the total to three entries, and the 40-day-old one is still filtered out. A
    // range lost in the reload would show all three.
    EXPECT_EQ(log->visibleEntries().size(), 2);
    EXPECT_EQ(log->logList()->entries().size(), 2);

    // A range with nothing in it: the empty text, the filter still there.
    su(QStringLiteral(
        "delete from debts where customer_id = '{U}' and created_at > now() - interval '1 day'"));
    // Both of today's debts are now deleted and the old one remains, so the history has one entry
    // while the chosen range has none.
    log->logList()->refreshFrame()->refresh();
    ASSERT_TRUE(waitFor([&] { return !log->isLoading() && log->entries().size() == 1; }, 8000));
    EXPECT_TRUE(log->emptyLabel()->isVisible());
    EXPECT_EQ(log->emptyLabel()->text(), QStringLiteral("Aucune dette"));
    EXPECT_TRUE(log->dateFilter()->isVisible());
    language(QStringLiteral("ar"));
    auto *arabic = new CustomerShopLogScreen(session(), shopA.id, QStringLiteral("Alpha"));
    kit::spawn([](QWidget *s) -> QCoro::Task<> { co_await kit::Router::instance().push(s); }(arabic), "log");
    ASSERT_TRUE(waitFor([&] { return !arabic->isLoading(); }, 8000));
    shot(QStringLiteral("shop_log_ar"));
}

// Each part of the history refused by the gateway on a pull: the screen says the history could not
// be read instead of showing it without that part, keeps the entries it showed, and reads again
// when asked.
TEST_F(ShopLogScreenTest, AFailedReadOfAnyPartIsSaidAndTheEntriesShownStay)
{
    // One row for each of the four parts, so the starting count is four and a part silently
    // missing would show as three.
    su(QStringLiteral(
        "insert into debts (customer_id, shop_id, amount, description) values ('{U}', '{A}', 300, 'Sucre');"
        "insert into payment_proofs (shop_id, customer_id, type, bank, image_url, amount) values "
        "('{A}', '{U}', 'order', 'sedad', 'u', 10);"
        "insert into orders (shop_id, customer_id, status, total) values ('{A}', '{U}', 'completed', 5);"
        "insert into customer_logs (shop_id, customer_id, type) values ('{A}', '{U}', 'credit_enabled')"));
    auto *log = new CustomerShopLogScreen(session(), shopA.id, QStringLiteral("Alpha"));
    kit::spawn([](QWidget *s) -> QCoro::Task<> { co_await kit::Router::instance().push(s); }(log), "log");
    ASSERT_TRUE(waitFor([&] { return !log->isLoading(); }, 8000));
    ASSERT_EQ(log->entries().size(), 4);
    EXPECT_FALSE(log->failureNote()->isVisibleTo(log));

    const char *tables[] = {"public.debts", "public.payment_proofs", "public.orders", "public.customer_logs"};
    // Each round adds a debt that stays for the following rounds, so the expected count grows from
    // 4 to 8 over the loop.
    int added = 0;
    for (const char *table : tables) {
        SCOPED_TRACE(table);
        // One table is refused at a time and granted again before the next round, so each failure
        // can be traced to a single part of the history.
        su(QStringLiteral("revoke select on %1 from authenticated").arg(QLatin1String(table)));
        // Messages from earlier rounds are dropped, so the size check below proves that one failed
        // pull gives exactly one message.
        bars.clear();
        log->logList()->refreshFrame()->refresh();
        ASSERT_TRUE(waitFor([&] { return log->isFailed() && !log->isLoading(); }, 8000));
        ASSERT_EQ(bars.size(), 1);
        EXPECT_EQ(bars[0].first, AppSnackbar::Kind::Error);
        EXPECT_EQ(log->entries().size(), 4 + added);
        EXPECT_EQ(log->logList()->entries().size(), 4 + added);
        EXPECT_TRUE(log->failureNote()->isVisibleTo(log));
        EXPECT_TRUE(log->logList()->isVisibleTo(log));
        EXPECT_EQ(log->failureNote()->textLabel()->text(),
                  QStringLiteral("Impossible de charger l'historique du magasin"));
        EXPECT_EQ(log->failureNote()->tryAgainButton()->text(), QStringLiteral("Réessayer"));

        // Read again once the part can be read: the note goes, the history is whole and fresh.
        su(QStringLiteral("grant select on %1 to authenticated").arg(QLatin1String(table)));
        // This debt is stored while the old entries are still on screen. Reaching the higher count
        // after the click therefore proves a new read; merely hiding the note would leave the
        // count one short.
        su(QStringLiteral("insert into debts (customer_id, shop_id, amount) values ('{U}', '{A}', 20)"));
        ++added;
        log->failureNote()->tryAgainButton()->click();
        ASSERT_TRUE(waitFor([&] { return !log->isFailed() && !log->isLoading(); }, 8000));
        EXPECT_EQ(log->entries().size(), 4 + added);
        EXPECT_FALSE(log->failureNote()->isVisibleTo(log));
    }
}

// Opened while the orders cannot be read: the note in place of the history, never "none", which
// would read as no dealings with the shop.
TEST_F(ShopLogScreenTest, OpenedWhileThePurchasesCannotBeReadInArabic)
{
    su(QStringLiteral(
        "insert into orders (shop_id, customer_id, status, total) values ('{A}', '{U}', 'completed', 5)"));
    // The refusal is in place before the screen exists, so unlike the pull above there are no
    // earlier entries to keep, and the list itself must be hidden.
    su(QStringLiteral("revoke select on public.orders from authenticated"));
    language(QStringLiteral("ar"));
    auto *log = new CustomerShopLogScreen(session(), shopA.id, QStringLiteral("Alpha"));
    kit::spawn([](QWidget *s) -> QCoro::Task<> { co_await kit::Router::instance().push(s); }(log), "log");
    ASSERT_TRUE(waitFor([&] { return !log->isLoading(); }, 8000));
    ASSERT_TRUE(log->isFailed());
    EXPECT_TRUE(log->failureNote()->isVisibleTo(log));
    EXPECT_FALSE(log->emptyLabel()->isVisibleTo(log));
    EXPECT_FALSE(log->logList()->isVisibleTo(log));
    EXPECT_EQ(log->failureNote()->textLabel()->text(), QStringLiteral("تعذّر تحميل سجل المحل"));
    EXPECT_EQ(log->failureNote()->tryAgainButton()->text(), QStringLiteral("إعادة المحاولة"));
    shot(QStringLiteral("shop_log_unread_ar"));

    // Trying again has to recover from a first read that failed, not just from a failed pull: the
    // list appears for the first time here.
    su(QStringLiteral("grant select on public.orders to authenticated"));
    log->failureNote()->tryAgainButton()->click();
    ASSERT_TRUE(waitFor([&] { return !log->isFailed() && !log->isLoading(); }, 8000));
    EXPECT_EQ(log->entries().size(), 1);
    EXPECT_FALSE(log->failureNote()->isVisibleTo(log));
    EXPECT_TRUE(log->logList()->isVisibleTo(log));
}

TEST_F(ShopLogScreenTest, ClosingDuringALoadDiscardsTheResult)
{
    auto *log = new CustomerShopLogScreen(session(), shopA.id, QStringLiteral("Alpha"));
    QPointer<CustomerShopLogScreen> guard(log);
    delete log;
    // Lets the client finish whatever it still has under way after the screen is gone. An answer
    // handled as if the screen were alive would touch freed memory at this point.
    servicetest::settle(client.get());
    EXPECT_TRUE(guard.isNull());
}

} // namespace
} // namespace customershops
