// The conversation block gate over the real backend and its live channel, on the manual clock:
// the countdown and its end without any event, a row changed or deleted in the backend, and
// another customer's suspension reaching the shop's gate only.
#include "legal_gateway_fixture.h"

#include "gateway_client.h"

#include "presentation/screens/shared/conversation_block_gate.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>

namespace legaltest {
namespace {

// Runs ConversationBlockGate for one shop and customer pair against rows written straight into
// conversation_blocks, and checks its labels, its child widget and its loaded signal. A test
// writes a row with block(), signs in with connect(), and only then calls gate(), which takes the
// current session(). Loading is asynchronous, so results are awaited with waitFor. End times are
// counted from the manual clock, so the time left moves only when a test advances that clock.
class BlockGateTest : public LegalGatewayTest
{
protected:
    void SetUp() override
    {
        LegalGatewayTest::SetUp();
        shop = b.createUser(QStringLiteral("shop"));
        customer = b.createUser(QStringLiteral("customer"));
    }
    // The end is derived from the manual clock, so at(90 * 60) still reads 01:30:00 however long
    // the load takes in real time. A negative value gives an end already past.
    QString at(qint64 secondsFromNow) const
    {
        return clock.now().addSecs(secondsFromNow).toUTC().toString(Qt::ISODateWithMs);
    }
    // The upsert lets a test call this again for the same customer to change the row, which then
    // reaches the gate as an update. An empty until binds a null value and stores a row without an
    // end.
    void block(const QString &customerId, const std::optional<QString> &until)
    {
        b.sql(QStringLiteral("INSERT INTO public.conversation_blocks (shop_id, customer_id, blocked_until) "
                             "VALUES ($1, $2, $3::timestamptz) ON CONFLICT (shop_id, customer_id) "
                             "DO UPDATE SET blocked_until = excluded.blocked_until"),
              {shop.id, customerId, until ? QVariant(*until) : QVariant()});
    }
    // The spy is attached before control returns to the event loop, so the first load is counted
    // too. The caller owns the spy. The pair is the same whichever account is signed in.
    ConversationBlockGate *gate(QSignalSpy **spy = nullptr)
    {
        auto *made = new ConversationBlockGate(session(), shop.id, customer.id, new QLineEdit);
        if (spy)
            *spy = new QSignalSpy(made, &ConversationBlockGate::loaded);
        return made;
    }

    testsupport::TestUser shop;
    testsupport::TestUser customer;
};

TEST_F(BlockGateTest, NinetyMinutesCountDownAndTheComposerComesBackWithoutAnyEvent)
{
    block(customer.id, at(90 * 60));
    connect(customer);
    QSignalSpy *loads = nullptr;
    ConversationBlockGate *shown = gate(&loads);
    std::unique_ptr<QSignalSpy> owned(loads);
    show(shown);
    // Until the first load has answered, the child stays visible; only a row that has been read
    // hides it.
    EXPECT_TRUE(shown->child()->isVisible());
    ASSERT_TRUE(waitFor([&] { return shown->isSuspended(); }));
    EXPECT_FALSE(shown->child()->isVisible());
    EXPECT_EQ(shown->noticeLabel()->text(), QStringLiteral("جمّد المشرف هذه المحادثة مؤقتاً"));
    EXPECT_EQ(shown->remainingLabel()->text(), QStringLiteral("01:30:00"));
    shot(QStringLiteral("block_gate_ar"));
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(shown->remainingLabel()->text(), QStringLiteral("01:29:59"));
    setLanguage(QStringLiteral("fr"));
    EXPECT_EQ(shown->noticeLabel()->text(), QStringLiteral("L'administrateur a suspendu cette conversation"));
    shot(QStringLiteral("block_gate_fr"));
    // Of the 5400 seconds, 1 has gone already and 5398 go here, which leaves 00:00:01. The next
    // second ends the suspension.
    clock.advance(std::chrono::seconds(90 * 60 - 2));
    EXPECT_EQ(shown->remainingLabel()->text(), QStringLiteral("00:00:01"));
    clock.advance(std::chrono::seconds(1));
    EXPECT_FALSE(shown->isSuspended());
    EXPECT_TRUE(shown->child()->isVisible());
    // Still the first load: the end came from the countdown and not from a reload.
    EXPECT_EQ(loads->size(), 1);
}

TEST_F(BlockGateTest, WholeDaysAreWrittenInTheInterfaceLanguage)
{
    struct Case
    {
        qint64 seconds;
        const char *french;
        const char *arabic;
    };
    // A day is split off from 86400 seconds on, so 86399 has no day part while 86400 reads one day
    // and 00:00:00. The first case is 183845 seconds.
    const Case cases[] = {
        {2 * 86400 + 3 * 3600 + 4 * 60 + 5, "2 j 03:04:05", "2 يوم و 03:04:05"},
        {86400, "1 j 00:00:00", "1 يوم و 00:00:00"},
        {86399, "23:59:59", "23:59:59"},
        {0, "00:00:00", "00:00:00"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ConversationBlockGate::remainingText(c.seconds, false), QString::fromUtf8(c.french));
        EXPECT_EQ(ConversationBlockGate::remainingText(c.seconds, true), QString::fromUtf8(c.arabic));
    }
    setLanguage(QStringLiteral("fr"));
    block(customer.id, at(2 * 86400 + 3 * 3600 + 4 * 60 + 5));
    connect(customer);
    ConversationBlockGate *shown = gate();
    show(shown);
    ASSERT_TRUE(waitFor([&] { return shown->isSuspended(); }));
    EXPECT_EQ(shown->remainingLabel()->text(), QStringLiteral("2 j 03:04:05"));
}

TEST_F(BlockGateTest, ChangesInTheBackendReachTheGateAndBadRowsKeepItsState)
{
    block(customer.id, at(-60));
    connect(customer);
    QSignalSpy *loads = nullptr;
    ConversationBlockGate *shown = gate(&loads);
    std::unique_ptr<QSignalSpy> owned(loads);
    show(shown);
    ASSERT_TRUE(waitFor([&] { return loads->size() == 1; }));
    EXPECT_FALSE(shown->isSuspended()); // already past
    // The changes below reach the gate through the live channel alone, so the channel has to be
    // joined before the row is touched.
    ASSERT_TRUE(waitForChannels());

    block(customer.id, at(3600));
    ASSERT_TRUE(waitFor([&] { return shown->isSuspended(); }));
    EXPECT_EQ(shown->remainingLabel()->text(), QStringLiteral("01:00:00"));

    // A row without an end is ignored: the suspension shown stays.
    const qsizetype before = loads->size();
    block(customer.id, std::nullopt);
    // Waiting for one more load proves the row without an end was read; otherwise the next check
    // could pass on the old state.
    ASSERT_TRUE(waitFor([&] { return loads->size() > before; }));
    EXPECT_TRUE(shown->isSuspended());

    // The delete carries the service key and no user token. Filtering on the shop is enough, as
    // this test wrote a single row for it.
    const Reply removed =
        call("DELETE", QStringLiteral("/rest/v1/conversation_blocks?shop_id=eq.") + shop.id, {}, QString(),
             {{"apikey", b.serviceKey().toUtf8()}, {"Prefer", "return=minimal"}});
    ASSERT_LT(removed.status, 300) << removed.body.constData();
    ASSERT_TRUE(waitFor([&] { return !shown->isSuspended(); }));
    EXPECT_TRUE(shown->child()->isVisible());
}

TEST_F(BlockGateTest, AnotherCustomersSuspensionReloadsTheShopOnlyAndChangesNothing)
{
    const testsupport::TestUser other = b.createUser(QStringLiteral("customer"));
    connect(customer);
    QSignalSpy *customerLoads = nullptr;
    ConversationBlockGate *customerGate = gate(&customerLoads);
    std::unique_ptr<QSignalSpy> ownedCustomer(customerLoads);
    show(customerGate);
    // gate() reads session() when it is called, so this order puts the first gate on the
    // customer's session and the second on the shop's.
    connect(shop);
    QSignalSpy *shopLoads = nullptr;
    std::unique_ptr<ConversationBlockGate> shopGate(gate(&shopLoads));
    std::unique_ptr<QSignalSpy> ownedShop(shopLoads);
    ASSERT_TRUE(waitFor([&] { return customerLoads->size() == 1 && shopLoads->size() == 1; }));
    ASSERT_TRUE(waitForChannels());

    block(other.id, at(3600));
    ASSERT_TRUE(waitFor([&] { return shopLoads->size() == 2; }));
    // Absence cannot be awaited, so half a second of real time lets an extra reload on either side
    // show up in the counts.
    QTest::qWait(500);
    EXPECT_EQ(shopLoads->size(), 2);
    EXPECT_EQ(customerLoads->size(), 1);
    EXPECT_FALSE(shopGate->isSuspended());
    EXPECT_FALSE(customerGate->isSuspended());

    // Only the pair reads a suspension.
    const QString rows = QStringLiteral("/rest/v1/conversation_blocks?select=customer_id");
    // The query has no customer filter, so the token alone decides which rows come back: none for
    // this customer, the same one for the other two.
    EXPECT_EQ(compact(call("GET", rows, {}, customer.accessToken).body), QByteArray("[]"));
    EXPECT_EQ(compact(call("GET", rows, {}, other.accessToken).body),
              QByteArray("[{\"customer_id\":\"") + other.id.toUtf8() + "\"}]");
    EXPECT_EQ(compact(call("GET", rows, {}, shop.accessToken).body),
              QByteArray("[{\"customer_id\":\"") + other.id.toUtf8() + "\"}]");
}

} // namespace
} // namespace legaltest
