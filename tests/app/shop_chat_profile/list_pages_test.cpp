// The conversations and the payment proofs are read a page at a time over the real gateway: pages
// join without a gap or a repeat even where many rows share one time, scrolling reads the next
// page, and a live change moves or replaces its own row without reading the list again.
#include "shop_chat_fixture.h"

#include "widget_test_support.h"

#include "presentation/screens/shop/shop_messages_screen.h"
#include "presentation/screens/shop/shop_payments_screen.h"

#include "kit/lazy_list.h"

#include <QLabel>
#include <QScrollBar>

namespace chattest {
namespace {

constexpr int kCustomers = 120;

class ListPagesTest : public ShopChatTest
{
protected:
    // `kCustomers` customers of their own, each with one message to shop A or one repayment
    // proof (amount n) sent to it, all written at the same instant.
    void manyAtOneTime(const QString &rows)
    {
        const QString each = QStringLiteral(" from generate_series(1, %1) n").arg(kCustomers);
        su(QStringLiteral("insert into auth.users (id) select md5('pager' || n)::uuid") + each);
        su(QStringLiteral("insert into public.users (id, username, role, name)"
                          " select md5('pager' || n)::uuid, 'pager.' || n, 'customer', 'Pager ' || n") +
           each);
        if (rows == QLatin1String("messages"))
            su(QStringLiteral("insert into messages (shop_id, customer_id, sender_id, content, created_at)"
                              " select '{A}', md5('pager' || n)::uuid, md5('pager' || n)::uuid, 'hi ' || n,"
                              " now() - interval '1 hour'") +
               each);
        else
            su(QStringLiteral("insert into payment_proofs (shop_id, customer_id, type, bank, image_url,"
                              " amount, status, created_at) select '{A}', md5('pager' || n)::uuid, 'debt',"
                              " 'bankily', 'http://127.0.0.1:9/img/r.jpg', n, 'pending',"
                              " now() - interval '1 hour'") +
               each);
    }
    // Column `name` of the rows of `query`, in order.
    QStringList column(const QString &query, const QString &name)
    {
        QStringList values;
        for (const QJsonValue &row : su(query))
            values.append(row.toObject().value(name).toVariant().toString());
        return values;
    }
    static void scrollToEnd(kit::LazyList *list)
    {
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
    }
};

QStringList customersOf(const QList<MessageModel> &messages)
{
    QStringList ids;
    for (const MessageModel &message : messages)
        ids.append(message.customerId());
    return ids;
}

TEST_F(ListPagesTest, ConversationPagesJoinWithoutGapOrRepeatAtOneTime)
{
    manyAtOneTime(QStringLiteral("messages"));
    const QStringList expected = column(
        QStringLiteral("select customer_id::text as c from messages where shop_id = '{A}'"
                       " order by created_at desc, id desc"),
        QStringLiteral("c"));
    ASSERT_EQ(expected.size(), kCustomers);
    servicetest::await(controller->loadConversations());
    EXPECT_EQ(controller->conversations().size(), 50);
    EXPECT_TRUE(controller->hasMoreConversations());
    servicetest::await(controller->loadMoreConversations());
    EXPECT_EQ(controller->conversations().size(), 100);
    servicetest::await(controller->loadMoreConversations());
    EXPECT_EQ(customersOf(controller->conversations()), expected);
    EXPECT_FALSE(controller->hasMoreConversations()) << "the short page was the last";
}

TEST_F(ListPagesTest, ScrollingReadsTheNextPageAndALiveMessageMovesOnlyItsRow)
{
    manyAtOneTime(QStringLiteral("messages"));
    push(QStringLiteral("/shop/messages"));
    auto *view = screen<ShopMessagesScreen>();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitFor([&] { return view->list()->rowCount() == 50; }));
    EXPECT_LT(view->list()->builtRowCount(), 30) << "only the rows in view are built";
    scrollToEnd(view->list());
    ASSERT_TRUE(waitFor([&] { return view->list()->rowCount() == 100; }));

    // A message from a customer of the second page brings that conversation to the top; an
    // answer that read the list again would hold the first page only.
    const QString moved = controller->conversations().at(80).customerId();
    su(QStringLiteral("insert into messages (shop_id, customer_id, sender_id, content) values"
                      " ('{A}', '%1', '%1', 'back again')")
           .arg(moved));
    ASSERT_TRUE(waitFor([&] { return controller->conversations().value(0).customerId() == moved; }));
    EXPECT_EQ(controller->conversations().size(), 100);
    EXPECT_EQ(customersOf(controller->conversations()).count(moved), 1);
    view->list()->scrollToRow(0);
    QCoreApplication::processEvents();
    ASSERT_NE(view->list()->rowWidget(0), nullptr);
    EXPECT_EQ(view->list()->rowWidget(0)
                  ->findChild<QLabel *>(QStringLiteral("conversationPreview"))
                  ->property("fullText")
                  .toString(),
              QStringLiteral("back again"));

    // A read stamp on a message shown replaces that row in place.
    const QString stamped = controller->conversations().at(5).id();
    su(QStringLiteral("update messages set read_at = now() where id = '%1'").arg(stamped));
    ASSERT_TRUE(waitFor([&] { return controller->conversations().at(5).readAt().has_value(); }));
    EXPECT_EQ(controller->conversations().at(5).id(), stamped);
    EXPECT_EQ(controller->conversations().size(), 100);
}

TEST_F(ListPagesTest, PaymentPagesFollowTheScrollAndLiveDecisions)
{
    manyAtOneTime(QStringLiteral("proofs"));
    const QStringList expected =
        column(QStringLiteral("select amount::int::text as a from payment_proofs where shop_id = '{A}'"
                              " order by created_at desc, id desc"),
               QStringLiteral("a"));
    push(QStringLiteral("/shop/payments"));
    auto *view = screen<ShopPaymentsScreen>();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitFor([&] { return view->isLoaded() && view->shown().size() == 50; }));
    for (int page = 0; page < 2; ++page) {
        const qsizetype before = view->shown().size();
        scrollToEnd(view->list());
        ASSERT_TRUE(waitFor([&] { return view->shown().size() > before; })) << page;
    }
    QStringList shown;
    for (const PaymentProofModel &proof : view->shown())
        shown.append(QString::number(proof.amount().roundedWhole()));
    EXPECT_EQ(shown, expected) << "no row lost or repeated at the page boundaries";
    EXPECT_FALSE(controller->hasMoreRepayments());

    // Confirmed elsewhere: it leaves the pending list, which is not read again.
    servicetest::await(controller->loadPendingPayments());
    ASSERT_EQ(controller->pendingPayments().size(), kCustomers);
    const QString decided = view->shown().at(3).id();
    su(QStringLiteral("update payment_proofs set status = 'confirmed' where id = '%1'").arg(decided));
    ASSERT_TRUE(waitFor([&] { return view->shown().size() == kCustomers - 1; }));
    EXPECT_EQ(controller->pendingPayments().size(), kCustomers - 1) << "the bar's count follows live";
    for (const PaymentProofModel &proof : controller->pendingPayments())
        EXPECT_NE(proof.id(), decided);
    EXPECT_EQ(view->shown().at(3).id(), controller->repayments().at(3).id());
    EXPECT_NE(view->shown().at(3).id(), decided);
    EXPECT_EQ(view->shown().at(0).customerName().value_or(QString()),
              QStringLiteral("Pager %1").arg(expected[0]));

    // A new proof sent now heads both lists.
    const QString sent = su(QStringLiteral("insert into payment_proofs (shop_id, customer_id, type, bank,"
                                           " image_url, amount, status) values ('{A}', md5('pager1')::uuid,"
                                           " 'debt', 'sedad', 'u', 999, 'pending') returning id::text as i"))
                             .at(0)
                             .toObject()
                             .value(QStringLiteral("i"))
                             .toString();
    ASSERT_TRUE(waitFor([&] { return controller->pendingPayments().value(0).id() == sent; }));
    EXPECT_EQ(controller->pendingPayments().size(), kCustomers);
    ASSERT_TRUE(waitFor([&] { return view->shown().value(0).id() == sent; }));
}

} // namespace
} // namespace chattest
