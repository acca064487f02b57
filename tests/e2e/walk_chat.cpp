// The last step: the customer writes to the shop, with a picture; the shop records a stock loss
// and an expense, answers, and sees the conversation suspended and given back by moderation.
#include "main_road.h"

#include "core/utils/fmt.h"
#include "presentation/screens/customer/customer_catalog_screen.h"
#include "presentation/screens/customer/customer_chat_screen.h"
#include "presentation/screens/customer/customer_shop_card.h"
#include "presentation/screens/customer/customer_shops_screen.h"
#include "presentation/screens/shop/client_detail_screen.h"
#include "presentation/screens/shop/client_top_bar.h"
#include "presentation/screens/shop/clients_app_card.h"
#include "presentation/screens/shop/clients_screen.h"
#include "presentation/screens/shop/dash_card.h"
#include "presentation/screens/shop/expense_form_dialog.h"
#include "presentation/screens/shop/loss_form_dialog.h"
#include "presentation/screens/shop/shop_chat_screen.h"
#include "presentation/screens/shop/shop_dashboard_screen.h"
#include "presentation/screens/shop/shop_expenses_screen.h"
#include "presentation/screens/shop/shop_losses_screen.h"
#include "presentation/screens/shop/shop_pos_screen.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/widgets/common/chat_composer.h"
#include "presentation/screens/shared/conversation_block_gate.h"
#include "presentation/widgets/common/kv_text_field.h"
#include "supabase/realtime.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QToolButton>

namespace e2e {

// Runs on what earlier steps left: the customer is signed in, the ids in m_walk are set, and the
// milk's stock stands at 16. The conversation, the expenses and the losses must still be empty,
// because the counts below are absolute. Actions go through the widgets and are then checked on
// the screen, in the database or both. ASSERT guards the pointers that later lines use; EXPECT
// lets the walk go on.
void MainRoad::chatLossAndExpense()
{
    // The customer (signed in) writes from the shop's catalogue, then sends a picture.
    const QString hello = pick(QStringLiteral("السلام عليكم، هل الحليب متوفر؟"),
                               QStringLiteral("Bonjour, le lait est-il là ?"));
    tapNav(1);
    auto *shops = waitForScreen<CustomerShopsScreen>(QStringLiteral("/customer/shops"));
    ASSERT_TRUE(shops);
    CustomerShopCard *card = nullptr;
    // The lambda stores the card as it tests it, so the pointer is already set when the wait ends.
    ASSERT_TRUE(waitFor([&] { return (card = shops->cardOf(m_walk.shopId)) != nullptr; }));
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, 12));
    auto *catalog = waitForScreen<CustomerCatalogScreen>(QStringLiteral("/customer/catalog"));
    ASSERT_TRUE(catalog);
    click(catalog->chatButton());
    auto *chat = waitForScreen<CustomerChatScreen>(QStringLiteral("/customer/messages/chat"));
    ASSERT_TRUE(chat);
    // The history must be in before the first send, since the counts that follow take an empty
    // conversation as their start: the text makes 1, the picture 2.
    ASSERT_TRUE(waitFor([&] { return chat->isLoaded(); }));
    type(chat->inputBar()->field()->editor(), hello);
    click(chat->inputBar()->sendButton());
    ASSERT_TRUE(waitFor([&] { return chat->messages().size() == 1; }));
    // The file to hand over is set before the click, because the click is what asks for it. The
    // picture goes out without the send button: the count reaches 2 from this click.
    m_files->answer = writeImage(QStringLiteral("shelf"), Qt::yellow);
    click(chat->inputBar()->imageButton());
    ASSERT_TRUE(waitFor([&] { return chat->messages().size() == 2; }));
    // The text was waited for before the picture was sent, so ordering by created_at puts the text
    // at 0 and the picture at 1.
    const QJsonArray sent =
        sql(QStringLiteral("SELECT content, image_url FROM public.messages WHERE customer_id = $1"
                           " ORDER BY created_at"),
            {m_walk.customerId});
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent.at(0)[QStringLiteral("content")], hello);
    // The row must hold a web address, not the path of the local file that was written for the
    // test.
    EXPECT_TRUE(sent.at(1)[QStringLiteral("image_url")].toString().startsWith(QStringLiteral("http")));
    EXPECT_TRUE(shows(hello));
    shot(QStringLiteral("08_customer_chat"));

    logout();
    signIn(m_shop.username);
    // A fatal assertion inside a helper returns from that helper alone, so the failure has to be
    // asked for here. Without it the walk would go on under the wrong account.
    if (HasFatalFailure())
        return;

    // An expense of 500 and the loss of one milk, from the shop's hub.
    tapNav(5);
    auto *hub = waitForScreen<ShopPosScreen>(QStringLiteral("/shop/pos"));
    ASSERT_TRUE(hub);
    // The hub's cards are taken by position: 1 opens the expenses and 2, further down, the losses.
    // Reordering the hub breaks these clicks.
    click(hub->cards().at(1));
    auto *expenses = waitForScreen<ShopExpensesScreen>(QStringLiteral("/shop/expenses"));
    ASSERT_TRUE(expenses);
    ASSERT_TRUE(waitFor([&] { return !expenses->isLoading(); }));
    click(expenses->addButton());
    ExpenseFormDialog *expense = nullptr;
    ASSERT_TRUE(waitFor([&] { return (expense = shown<ExpenseFormDialog>()) != nullptr; }));
    const QString expenseName = pick(QStringLiteral("كراء المحل"), QStringLiteral("Loyer du local"));
    type(expense->nameField()->lineEdit(), expenseName);
    type(expense->amountField()->lineEdit(), QStringLiteral("500"));
    click(expense->saveButton());
    // One row in the list is not enough: the reload must be over too, so the checks and the
    // screenshot see a settled screen.
    ASSERT_TRUE(waitFor([&] { return expenses->listItems().size() == 1 && !expenses->isLoading(); }));
    EXPECT_TRUE(shows(expenseName));
    // The sum also catches a double save, which would give 1000.
    EXPECT_EQ(
        number(QStringLiteral("SELECT sum(amount)::float8 FROM public.shop_expenses WHERE shop_id = $1"),
               {m_walk.shopId}),
        500);
    shot(QStringLiteral("08_expenses"));
    click(expenses->header()->backButton());
    ASSERT_TRUE(waitForRoute(QStringLiteral("/shop/pos")));

    // The hub is asked for again after the return, so nothing depends on the earlier screen object
    // having lasted through the visit to the expenses.
    hub = top<ShopPosScreen>();
    click(hub->cards().at(2));
    auto *losses = waitForScreen<ShopLossesScreen>(QStringLiteral("/shop/losses"));
    ASSERT_TRUE(losses);
    ASSERT_TRUE(waitFor([&] { return !losses->isLoading(); }));
    click(losses->addButton());
    LossFormDialog *loss = nullptr;
    ASSERT_TRUE(waitFor([&] { return (loss = shown<LossFormDialog>()) != nullptr; }));
    click(loss->productButton());
    QListView *products = nullptr;
    ASSERT_TRUE(waitFor([&] { return (products = shown<QListView>(QStringLiteral("lossProductList"))); }));
    const QString milk = pick(QStringLiteral("حليب"), QStringLiteral("Lait"));
    // A row's text holds the name on its first line, so section() cuts at the first newline before
    // comparing. With no match, row stays at -1 and the assertion stops the walk before an invalid
    // index is clicked.
    int row = -1;
    for (int r = 0; r < products->model()->rowCount(); ++r)
        if (products->model()->index(r, 0).data().toString().section(u'\n', 0, 0) == milk)
            row = r;
    ASSERT_GE(row, 0);
    // An item view takes its mouse events on the viewport, and visualRect() is in viewport
    // coordinates, so the click must be sent there and not to the list itself.
    QTest::mouseClick(products->viewport(), Qt::LeftButton, {},
                      products->visualRect(products->model()->index(row, 0)).center());
    ASSERT_TRUE(waitFor([&] { return loss->product().has_value(); }));
    retype(loss->quantityField()->lineEdit(), QStringLiteral("1"));
    click(loss->saveButton());
    ASSERT_TRUE(waitFor([&] { return losses->shownLosses().size() == 1 && !losses->isLoading(); }));
    const double lossValue = number(
        QStringLiteral(
            "SELECT sum(quantity * cost_price)::float8 FROM public.inventory_losses WHERE shop_id = $1"),
        {m_walk.shopId});
    // The loss is valued at cost price: 1 milk × 100 = 100, and not the 150 it sells for.
    EXPECT_EQ(lossValue, 100);
    // The sales at the counter left 16 milks; the loss takes one more, 16 - 1 = 15. This figure
    // ties the step to the counter step having run before it.
    EXPECT_EQ(
        number(QStringLiteral("SELECT stock::float8 FROM public.products WHERE id = $1"), {m_walk.pieceId}),
        15);
    shot(QStringLiteral("08_losses"));

    // The dashboard counts each once.
    tapNav(0);
    auto *dashboard = waitForScreen<ShopDashboardScreen>(QStringLiteral("/shop/dashboard"));
    ASSERT_TRUE(dashboard);
    // Waits for the figure itself besides the loading flags, since the finance may be loaded
    // before the new expense is counted in it. Card 8 holds the expenses: 500 means counted once,
    // 1000 would mean twice.
    ASSERT_TRUE(waitFor([&] {
        return !dashboard->isLoadingFinance() && dashboard->finance().has_value() &&
               dashboard->periodCards().at(8)->figure() == Fmt::money(500.0_dec);
    })) << dashboard->periodCards().at(8)->figure().toStdString();
    // Card 4 holds the losses and is compared with the sum read from the database above, so screen
    // and table must agree. No wait is needed: the finance was already in.
    EXPECT_EQ(dashboard->periodCards().at(4)->figure(), Fmt::money(Decimal::fromDouble(lossValue)));
    shot(QStringLiteral("08_dashboard"));

    // The shop reads the conversation and answers from the customer's page.
    tapNav(3);
    auto *clients = waitForScreen<ShopClientsScreen>(QStringLiteral("/shop/clients"));
    ASSERT_TRUE(clients);
    AppClientCard *client = nullptr;
    ASSERT_TRUE(waitFor([&] { return (client = clients->cardOf(m_walk.customerId)) != nullptr; }));
    click(client);
    auto *detail = waitForScreen<ShopClientDetailScreen>(QStringLiteral("/shop/clients/detail"));
    ASSERT_TRUE(detail);
    click(detail->topBar()->chatButton());
    auto *shopChat = waitForScreen<ShopChatScreen>(QStringLiteral("/shop/messages/chat"));
    ASSERT_TRUE(shopChat);
    ASSERT_TRUE(waitFor([&] { return shopChat->messages().size() == 2; }));
    EXPECT_TRUE(shows(hello));
    // The picture shows in its bubble.
    EXPECT_TRUE(waitFor([&] {
        // The picture may arrive after its message, hence the wait around this loop. A visible
        // image taller than its parent does not count, since the bubble would cut it off.
        for (QWidget *image : shopChat->findChildren<QWidget *>(QStringLiteral("bubbleImage")))
            if (image->isVisible() && image->parentWidget()->height() >= image->height())
                return true;
        return false;
    })) << "the customer's picture is not shown to the shop";
    const QString answer = pick(QStringLiteral("نعم، متوفر"), QStringLiteral("Oui, il y en a"));
    // The first try fails (the backend refuses the write): the answer stays typed, and the retry
    // once the backend takes writes again sends it.
    const QString columns = QStringLiteral("(shop_id, customer_id, sender_id, content, image_url)");
    // The privilege is withdrawn on the same list of columns that is granted back below, so one
    // shared string keeps the two statements matched.
    sql(QStringLiteral("REVOKE INSERT %1 ON public.messages FROM authenticated").arg(columns));
    type(shopChat->inputBar()->field()->editor(), answer);
    // The number of bars is noted before the click, so that a bar from an earlier step cannot pass
    // for the refusal.
    const qsizetype before = m_bars.size();
    click(shopChat->inputBar()->sendButton());
    // The result is kept instead of asserted at once: a failed ASSERT would return before the
    // GRANT, and later writes would stay refused.
    const bool refused = waitFor([&] { return m_bars.size() > before; });
    sql(QStringLiteral("GRANT INSERT %1 ON public.messages TO authenticated").arg(columns));
    ASSERT_TRUE(refused);
    EXPECT_EQ(m_bars.last().first, AppSnackbar::Kind::Error);
    EXPECT_EQ(shopChat->inputBar()->text(), answer);
    // A refused message must not stay in the list: the count is still the customer's two.
    EXPECT_EQ(shopChat->messages().size(), 2);
    // The text is not typed again, so the third message can come only from what the composer kept.
    click(shopChat->inputBar()->sendButton());
    ASSERT_TRUE(waitFor([&] { return shopChat->messages().size() == 3; }));
    EXPECT_TRUE(waitFor([&] { return shopChat->inputBar()->text().isEmpty(); }));
    shot(QStringLiteral("08_shop_chat"));

    // Moderation suspends the conversation (the app only reads blocks): the composer gives way to
    // the notice, live, and comes back when the block is lifted, with what was typed still there.
    const QString draft = pick(QStringLiteral("مسودة"), QStringLiteral("Brouillon"));
    // The draft is typed before the block and left unsent; it is what shows, at the end, that
    // hiding the composer does not empty it.
    type(shopChat->inputBar()->field()->editor(), draft);
    // The end lies two hours ahead so that the block is still in force while the screen is
    // checked. The row is written straight to the database, with no action in the app.
    sql(QStringLiteral("INSERT INTO public.conversation_blocks (shop_id, customer_id, blocked_until)"
                       " VALUES ($1, $2, now() + interval '2 hours')"),
        {m_walk.shopId, m_walk.customerId});
    ASSERT_TRUE(waitFor([&] { return shopChat->gate()->isSuspended(); }));
    // Read without a wait: by the time the gate reports the suspension, the notice and the
    // composer must already have changed places.
    EXPECT_TRUE(shopChat->gate()->noticeLabel()->isVisible());
    EXPECT_FALSE(shopChat->inputBar()->isVisible());
    shot(QStringLiteral("08_blocked"));
    // Lifting is done by deleting the row, not by letting the time run out, so this covers the
    // live removal and not the expiry.
    sql(QStringLiteral("DELETE FROM public.conversation_blocks WHERE shop_id = $1"), {m_walk.shopId});
    ASSERT_TRUE(waitFor([&] { return !shopChat->gate()->isSuspended(); }));
    ASSERT_TRUE(waitFor([&] { return shopChat->inputBar()->isVisible(); }));
    EXPECT_EQ(shopChat->inputBar()->text(), draft);
}

} // namespace e2e
