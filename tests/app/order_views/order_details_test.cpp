// The order details screen for both roles against the real gateway and the demo data: payment
// and party texts, which actions each role and status offer, taking back an in-shop sale, printing,
// the shop card of the customer, arguments that are not an order, the receipt picture of a proof
// and the seeded receipts.
#include "order_details_fixture.h"

#include "core/utils/bidi.h"
#include "core/utils/code_gen.h"
#include "presentation/controllers/customer/customer_controller.h"
#include "presentation/controllers/session/session.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/errors/friendly_error.h"
#include "presentation/printing/receipt_service.h"
#include "presentation/screens/shared/order_details_card.h"
#include "presentation/screens/shared/order_details_screen.h"
#include "presentation/widgets/common/image_state_view.h"
#include "presentation/widgets/common/network_image.h"
#include "presentation/widgets/common/zoomable_picture.h"

#include "widget_test_support.h"

#include "kit/overlay.h"
#include "kit/ui_locale.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QToolButton>
#include <QUrl>

namespace orderviews {
namespace {

// Puts orders on the details route and checks what the page shows, which buttons it offers and
// what the database holds afterwards. made() builds an order in memory for the tests of texts and
// buttons; tests that touch stored data pick an id by SQL, turn it into a model with orderAs() and
// push that. Signing in comes before the push, because the side the page shows follows the
// account. What a click starts ends later, so the tests wait for a route, a snackbar or a closed
// overlay before they compare results.
OrderModel made(const QString &status, double total, bool isCredit, double credit, bool manual = false,
                const QString &customerId = QStringLiteral("c1"), std::optional<QString> note = std::nullopt)
{
    OrderModel::Fields f;
    f.id = QStringLiteral("6a1b2c3d-0000-4000-8000-000000000001");
    f.shopId = QStringLiteral("s1");
    f.customerId = customerId;
    f.status = status;
    // The total is taken as given and not summed from the line below, which is 1.5 kg × 300 = 450
    // in each order made here. Cases with a total of 1000 therefore test the payment texts alone.
    f.total = Decimal::fromDouble(total);
    f.isCredit = isCredit;
    f.creditAmount = Decimal::fromDouble(credit);
    f.isManual = manual;
    f.note = std::move(note);
    f.createdAt = QDateTime(QDate(2026, 3, 5), QTime(22, 0), Qt::UTC);
    f.customerName = QStringLiteral("Mariem");
    f.shopName = QStringLiteral("Boutique Nour");
    f.orderItems = {line(QStringLiteral("Riz"), QStringLiteral("par_kg"), 1.5, 300)};
    return OrderModel(f);
}

// By the words: amounts and the parts of built lines carry directional isolates.
bool has(const QStringList &texts, const QString &text)
{
    // Isolates are stripped from the shown text and not from the expected one, so expected strings
    // must be written without them. The match is on the whole text: "POS" does not match a longer
    // line that contains it.
    for (const QString &shown : texts) {
        if (Bidi::strip(shown) == text)
            return true;
    }
    return false;
}

TEST_F(OrderDetailsTest, PaymentAndBuyerTexts)
{
    signIn(QStringLiteral("shop"));
    // The credit amount is the unpaid part: 1000 with 400 on credit reads as 600 paid and 400
    // remaining. When nothing is paid (1000 of 1000), or the order is on credit with amount 0, the
    // page has to say unpaid instead of a split, so "Payé: 0 UM" and "Payé: 1000 UM" are listed as
    // absent. A "POS" note on an in-shop sale gives an anonymous buyer, and another note there is
    // the buyer's name, trimmed; on an app order the note is shown as it is.
    const struct
    {
        const char *what;
        OrderModel order;
        QStringList shown;
        QStringList absent;
    } cases[] = {
        {"partial",
         made("ready", 1000, true, 400),
         {"Mode de paiement: Paiement partiel", "Payé: 600 UM", "Restant: 400 UM"},
         {}},
        {"credit equals total",
         made("ready", 1000, true, 1000),
         {"Mode de paiement: À crédit — non payé"},
         {"Payé: 0 UM"}},
        {"credit 0 on credit",
         made("ready", 1000, true, 0),
         {"Mode de paiement: À crédit — non payé"},
         {"Payé: 1000 UM"}},
        {"cash",
         made("ready", 1000, false, 0),
         {"Mode de paiement: Espèces — payé en totalité", "Mode de commande: Via l'application"},
         {}},
        {"POS note",
         made("completed", 450, false, 0, true, QString(), QStringLiteral("POS")),
         {"Anonyme", "Mode de commande: En boutique (hors application)"},
         {"POS"}},
        {"named note",
         made("completed", 450, false, 0, true, QString(), QStringLiteral(" Ali ")),
         {"Ali"},
         {" Ali ", "Anonyme"}},
        {"app note",
         made("ready", 450, false, 0, false, QStringLiteral("c1"), QStringLiteral("Sans sucre")),
         {"Sans sucre", "Mariem", "1.5 kg × 300 UM", "450 UM"},
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        push(QStringLiteral("/order/details"), QVariant::fromValue(c.order));
        auto *page = screen<OrderDetailsScreen>();
        ASSERT_NE(page, nullptr);
        // Read once and used for both lists, so the shown and the absent texts are judged against
        // the same state of the page.
        const QStringList texts = page->texts();
        for (const QString &text : c.shown)
            EXPECT_TRUE(has(texts, text)) << text.toStdString() << " in " << texts.join(" | ").toStdString();
        for (const QString &text : c.absent)
            EXPECT_FALSE(has(texts, text)) << text.toStdString();
        EXPECT_TRUE(has(texts, QStringLiteral("6/3/2026"))); // 22:00 UTC is the next day in Dubai
        router.back();
    }
}

TEST_F(OrderDetailsTest, ActionsByRoleAndStatus)
{
    // Three independent rules are spread over the rows. Printing is for the shop while an order is
    // accepted, preparing or ready; the star is for the customer side of a completed order; giving
    // back is for the shop's in-shop sales that are still pending or ready. The last row uses an
    // empty account name and expects the same as the customer's completed order.
    const struct
    {
        const char *account;
        const char *status;
        bool appCustomer;
        bool print, star, giveBack;
    } cases[] = {
        {"shop", "accepted", true, true, false, false},
        {"shop", "preparing", true, true, false, false},
        {"shop", "ready", false, true, false, true},
        {"shop", "pending", false, false, false, true},
        {"shop", "completed", true, false, false, false},
        {"shop", "completed", false, false, false, false},
        {"shop", "withdrawn", false, false, false, false},
        {"customer", "completed", true, false, true, false},
        {"customer", "ready", true, false, false, false},
        {"", "completed", true, false, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.account) + " " + c.status + (c.appCustomer ? " app" : " in shop"));
        signIn(QLatin1String(c.account));
        // One flag sets two fields together: an app order has customer "c1" and is not manual, an
        // in-shop sale is manual and has a null customer id.
        push(QStringLiteral("/order/details"),
             QVariant::fromValue(made(QLatin1String(c.status), 300, false, 0, !c.appCustomer,
                                      c.appCustomer ? QStringLiteral("c1") : QString())));
        auto *page = screen<OrderDetailsScreen>();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->isShopSide(), QLatin1String(c.account) == QLatin1String("shop"));
        // The button getters return null when the action is not offered, so a missing button is
        // told apart from one that is merely disabled.
        EXPECT_EQ(page->printButton() != nullptr, c.print);
        EXPECT_EQ(page->rateButton() != nullptr, c.star);
        EXPECT_EQ(page->returnButton() != nullptr, c.giveBack);
        router.back();
    }
}

TEST_F(OrderDetailsTest, TakingBackTheInShopSaleWithdrawsItReversesTheBookAndClosesTheScreen)
{
    signIn(QStringLiteral("shop"));
    // The sale must be ready and in-shop for the button to be offered, and must belong to an
    // offline customer so that there is a debt to reverse.
    const QString saleId =
        shopOrder(QStringLiteral("status = 'ready' and is_manual and offline_customer_id is not null"));
    // The sum runs over the whole table, so the test compares the change and not an absolute
    // value. coalesce turns the null that sum gives for no rows into 0.
    const QString debt = QStringLiteral("select coalesce(sum(amount), 0)::text from offline_debts");
    const QString rice = QStringLiteral("select stock::text from products where name_ar = 'أرز بسمتي'");
    // Both figures are read before the page is opened, as the starting point for the differences
    // checked at the end.
    const QString debtBefore = one(debt), riceBefore = one(rice);
    push(QStringLiteral("/order/details"), QVariant::fromValue(orderAs(saleId)));
    auto *page = screen<OrderDetailsScreen>();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->returnButton(), nullptr);

    // Cancelled: nothing happens.
    click(page->returnButton());
    click(page->returnButton()); // a double tap opens one confirmation
    EXPECT_EQ(kit::Overlay::instance().openCount(), 1);
    click(shownButton("returnCancel"));
    ASSERT_TRUE(waitFor([] { return kit::Overlay::instance().openCount() == 0; }));
    // The cancelled round is checked in the database too: a closed dialog alone would not show
    // that the sale was left as it was.
    EXPECT_EQ(one(QStringLiteral("select status from orders where id = $1"), {saleId}), "ready");

    click(page->returnButton());
    click(shownButton("returnConfirm"));
    // The page leaves for /home once the return has gone through, and that is the signal to query.
    // Reading the order straight after the click could still find the old status.
    ASSERT_TRUE(waitFor([&] { return route() == QLatin1String("/home"); }));
    EXPECT_EQ(one(QStringLiteral("select status from orders where id = $1"), {saleId}), "withdrawn");
    // The sale carried 100 of debt and 2.5 of rice, so taking it back lowers the debt total by 100
    // and raises the stock by 2.5.
    EXPECT_EQ(one(debt).toDouble(), debtBefore.toDouble() - 100);
    EXPECT_EQ(one(rice).toDouble(), riceBefore.toDouble() + 2.5);
    // Success is shown by the closing screen alone; a snackbar here would mean an error or an
    // extra message.
    EXPECT_TRUE(bars.isEmpty());
}

TEST_F(OrderDetailsTest, AFailedReturnShowsWhyAndKeepsTheButton)
{
    signIn(QStringLiteral("shop"));
    const QString saleId =
        shopOrder(QStringLiteral("status = 'ready' and is_manual and offline_customer_id is not null"));
    push(QStringLiteral("/order/details"), QVariant::fromValue(orderAs(saleId)));
    auto *page = screen<OrderDetailsScreen>();
    ASSERT_NE(page, nullptr);
    // Taken back meanwhile on another device.
    backend.sql(QStringLiteral("update orders set status = 'withdrawn' where id = $1"), {saleId});
    // The update above ran after the page received its order, so the page still holds the status
    // "ready" and offers the button. The refusal has to come from the backend.
    click(page->returnButton());
    click(shownButton("returnConfirm"));
    ASSERT_TRUE(waitFor([&] { return !bars.isEmpty(); }));
    EXPECT_EQ(bars.first().first, AppSnackbar::Kind::Error);
    EXPECT_EQ(bars.first().second, friendlyError(Failure::refused(Refusal::OrderFinalized)));
    EXPECT_EQ(route(), QStringLiteral("/order/details"));
    // Waited for instead of checked at once, since the snackbar may appear before the button is
    // enabled again. The page stays on its route, so the same pointer is still usable.
    ASSERT_TRUE(waitFor([&] { return page->returnButton()->isEnabled(); }));
}

TEST_F(OrderDetailsTest, ArabicSumAndPrintTexts)
{
    // Created before the push, so that the page is built with Arabic texts from the start.
    LanguageGuard arabic(QStringLiteral("ar"));
    signIn(QStringLiteral("shop"));
    const QString orderId = shopOrder(QStringLiteral("status = 'accepted'"));
    push(QStringLiteral("/order/details"), QVariant::fromValue(orderAs(orderId)));
    auto *page = screen<OrderDetailsScreen>();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->printButton(), nullptr);
    EXPECT_EQ(page->printButton()->toolTip(), QStringLiteral("طباعة الفاتورة"));
    EXPECT_TRUE(showsText(page, QStringLiteral("المجموع")));
}

TEST_F(OrderDetailsTest, PrintingHandsTheReceiptToThePrintDialogAndAFailureIsShown)
{
    signIn(QStringLiteral("shop"));
    const QString orderId = shopOrder(QStringLiteral("status = 'accepted'"));
    const OrderModel order = orderAs(orderId);
    push(QStringLiteral("/order/details"), QVariant::fromValue(order));
    auto *page = screen<OrderDetailsScreen>();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->printButton(), nullptr);
    click(page->printButton());
    // FakePrintDialog appends the document before the job name, so once a name is there the
    // document read below is there as well.
    ASSERT_TRUE(waitFor([&] { return !printer->jobNames.isEmpty(); }));
    // The reference is the first block of the id in capitals: an id starting with 3f2a9c1e- gives
    // receipt_3F2A9C1E.
    EXPECT_EQ(printer->jobNames.first(), QStringLiteral("receipt_") + CodeGen::refFromId(orderId));
    const QString text = Pdf(printer->documents.first()).text();
    EXPECT_TRUE(text.contains(QStringLiteral("+22236000001"))) << text.toStdString(); // the shop's phone
    // An order without a customer name would make this look for "?", so the chosen order needs a
    // name for the check to mean something.
    EXPECT_TRUE(text.contains(order.customerName().value_or(QStringLiteral("?"))));

    // An empty pointer takes the dialog away. The page is still open, so the second click runs the
    // same path as the first and fails at the point where the document would be handed over.
    platform::install(std::shared_ptr<platform::PrintDialog>());
    click(page->printButton());
    ASSERT_TRUE(waitFor([&] { return !bars.isEmpty(); }));
    EXPECT_EQ(bars.first().first, AppSnackbar::Kind::Error);
    EXPECT_EQ(bars.first().second,
              friendlyError(Failure{.text = QStringLiteral("print dialog unavailable")}));
}

TEST_F(OrderDetailsTest, AnythingButAnOrderShowsNothingAndCloses)
{
    signIn(QStringLiteral("shop"));
    // A map with an id is not an OrderModel, so the page has nothing to show. The test waits for
    // /home because the page closes itself without a call to back().
    push(QStringLiteral("/order/details"), QVariantMap{{QStringLiteral("id"), QStringLiteral("x")}});
    ASSERT_TRUE(waitFor([&] { return route() == QLatin1String("/home"); }));
}

TEST_F(OrderDetailsTest, WithoutTheProfileShowsTheCustomerLayoutInTheLocaleLanguage)
{
    // Signed in, but the account controller holds no profile.
    signIn(QStringLiteral("customer"));
    // Cleared after signing in and before the push, so the page finds a session without a profile
    // when it is built.
    auth->currentUser = std::nullopt;
    // The lines of made() have the same name in both languages. This one is given "أرز" and "Riz",
    // so the text found below tells which language was picked; its amounts agree, 2 × 150 = 300.
    OrderModel::Fields f = made("completed", 300, false, 0).fields();
    f.orderItems = {OrderItemModel({std::nullopt, QStringLiteral("أرز"), QStringLiteral("Riz"),
                                    QStringLiteral("par_unite"), 2_dec, 150_dec, 300_dec, std::nullopt})};
    push(QStringLiteral("/order/details"), QVariant::fromValue(OrderModel(f)));
    auto *page = screen<OrderDetailsScreen>();
    ASSERT_NE(page, nullptr);
    // With no profile to tell the role, the page has to fall back to the customer side, which also
    // explains the rating button and the shop's name in the checks below.
    EXPECT_FALSE(page->isShopSide());
    EXPECT_EQ(page->documentLanguage(), QStringLiteral("fr"));
    EXPECT_TRUE(page->texts().contains(QStringLiteral("Riz")));
    EXPECT_TRUE(page->texts().contains(QStringLiteral("Boutique Nour")));
    EXPECT_NE(page->rateButton(), nullptr);
}

TEST_F(OrderDetailsTest, TheCustomersShopCardOpensTheCatalogueOfThatShop)
{
    signIn(QStringLiteral("customer"));
    CustomerController *customer = session().customer();
    // The customer's shops load after sign-in. The test waits for them first, so that the tap on
    // the card meets a controller that knows the shops.
    ASSERT_TRUE(waitFor([&] { return !customer->myShops().isEmpty(); }));
    const QString orderId = one("select o.id::text from orders o join users u on u.id = o.customer_id "
                                "where u.username = 'demo_customer' and o.status = 'completed' "
                                "order by o.created_at desc limit 1");
    const OrderModel order = orderAs(orderId);
    push(QStringLiteral("/order/details"), QVariant::fromValue(order));
    auto *page = screen<OrderDetailsScreen>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->partyCard()->isTappable());
    click(page->partyCard());
    ASSERT_TRUE(waitFor([&] { return route() == QLatin1String("/customer/catalog"); }));
    // The route changes before the catalogue has to be there, so the shop and its products are
    // waited for separately. Without this, first() below could run on an empty list.
    ASSERT_TRUE(waitFor([&] { return customer->activeShop() && !customer->catalog().isEmpty(); }));
    // Both the active shop and the products must belong to the shop of the order, since a
    // catalogue left from another shop would also be non-empty.
    EXPECT_EQ(customer->activeShop()->id(), order.shopId());
    EXPECT_EQ(customer->catalog().first().shopId(), order.shopId());
}

// The receipt of the order's proof, from the backend's storage: the picture when the object is
// stored, else the broken-picture sign; never an empty block.
TEST_F(OrderDetailsTest, TheProofsReceiptShowsThePictureOrTheBrokenSign)
{
    signIn(QStringLiteral("shop"));
    const QString orderId = one(QStringLiteral("select o.id::text from orders o join payment_proofs p "
                                               "on p.order_id = o.id where o.shop_id = $1::uuid "
                                               "order by p.created_at desc limit 1"),
                                {idOf(QStringLiteral("shop"))});
    const OrderModel order = orderAs(orderId);
    // An order can have several proofs, so the newest is taken here, as in the query that chose
    // the order. The page is expected to show that same one.
    const QUrl url(one(QStringLiteral("select image_url from payment_proofs where order_id = $1::uuid "
                                      "order by created_at desc limit 1"),
                       {orderId}));
    const QString prefix = QStringLiteral("/storage/v1/object/public/");
    ASSERT_TRUE(url.path().startsWith(prefix)) << url.toString().toStdString();
    // What follows the public prefix is the object's path under the storage directory:
    // /storage/v1/object/public/a/b.png becomes a/b.png there.
    const QString stored = QDir(backend.storageDir()).filePath(url.path().mid(prefix.size()));
    // Missing first: a failure is not remembered, a picture once loaded is.
    for (const bool present : {false, true}) {
        SCOPED_TRACE(present ? "stored" : "missing");
        // Runs in both rounds: the first needs the file gone, and in the second QFile::copy would
        // refuse to overwrite a file that exists. Removing a file that is not there just returns
        // false.
        QFile::remove(stored);
        if (present) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(stored).absolutePath()));
            ASSERT_TRUE(
                QFile::copy(QStringLiteral(KORVANI_SOURCE_DIR "/backend/seed/images/receipt.png"), stored));
        }
        push(QStringLiteral("/order/details"), QVariant::fromValue(order));
        auto *details = screen<OrderDetailsScreen>();
        ASSERT_NE(details, nullptr);
        // The order's proof is read when the page opens.
        ASSERT_TRUE(waitFor([&] { return details->isProofRead(); }));
        // Looked up only after the proof has been read, because before that the page does not yet
        // know which picture to show.
        auto *receipt = details->findChild<NetworkImage *>(QStringLiteral("proofImage"));
        ASSERT_NE(receipt, nullptr);
        EXPECT_NE(qobject_cast<ZoomablePicture *>(receipt), nullptr) << "a tap opens it zoomable";
        EXPECT_EQ(receipt->url(), url.toString());
        // Either final state ends the wait, so a wrong outcome fails in the comparison below with
        // its state shown, and not as a timeout.
        ASSERT_TRUE(waitFor([&] {
            return receipt->state() == NetworkImage::State::Loaded ||
                   receipt->state() == NetworkImage::State::Failed;
        }));
        EXPECT_EQ(receipt->state(), present ? NetworkImage::State::Loaded : NetworkImage::State::Failed);
        auto *broken = receipt->findChild<ImageStateView *>(QStringLiteral("imageBroken"));
        // The sign may be missing or merely hidden when the picture loads; both count as not
        // shown. When the file is missing it has to exist and be visible.
        EXPECT_EQ(broken && broken->isVisible(), !present);
        // The block has the same height in both rounds, so a failed picture does not change the
        // layout.
        EXPECT_EQ(receipt->height(), 150);
        saveShot(
            window.get(),
            QStringLiteral("order_details_receipt_%1").arg(QLatin1String(present ? "stored" : "missing")));
        router.back();
        settle();
        flushDeletes(); // the closed screen and its picture go before the next one opens
    }
}

TEST_F(OrderDetailsTest, PicturesOfBothRolesAndTheSeededReceipts)
{
    // When the variable is unset the string is empty and the receipt pictures at the end are
    // skipped. The PDF files are written either way.
    const QString shots = qEnvironmentVariable("KORVANI_WIDGET_SHOTS");
    for (const QString &account : {QStringLiteral("shop"), QStringLiteral("customer")}) {
        signIn(account);
        // The shop gets an accepted order, which has the print button, and the customer a
        // cancelled one with a note, so the two pictures cover different parts of the page.
        const QString orderId = account == QLatin1String("shop")
                                    ? shopOrder(QStringLiteral("status = 'accepted'"))
                                    : one("select id::text from orders where status = 'cancelled' "
                                          "and cancel_note is not null");
        const OrderModel order = orderAs(orderId);
        for (const QString &language : {QStringLiteral("ar"), QStringLiteral("fr")}) {
            // Set before the push, so the page is built in that language; the order itself stays
            // the same for both pictures.
            kit::Locale::instance().setLanguage(language);
            push(QStringLiteral("/order/details"), QVariant::fromValue(order));
            ASSERT_NE(screen<OrderDetailsScreen>(), nullptr);
            settle();
            QTest::qWait(200);
            saveShot(window.get(), QStringLiteral("order_details_%1_%2").arg(account, language));
            router.back();
        }
        if (account == QLatin1String("shop")) {
            // The open in-shop sale of the demo data, as the shop prints it, kept for review.
            const OrderModel sale = orderAs(shopOrder(QStringLiteral("status = 'ready' and is_manual")));
            for (const QString &language : {QStringLiteral("ar"), QStringLiteral("fr")}) {
                // The parties are the buyer's display name, no buyer phone and the shop's phone,
                // the phone being the one the printing test expects on the paper.
                const QByteArray pdf = ReceiptService::instance().orderReceipt(
                    sale, language, QStringLiteral("Boutique Nour"),
                    {sale.displayCustomerName(), std::nullopt, QStringLiteral("+22236000001")});
                QFile file(QStringLiteral(KORVANI_TEST_OUTPUT_DIR "/receipt_%1.pdf").arg(language));
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(pdf);
                Pdf read(pdf);
                // Scanned at 4 pixels per point, so the bars are wide enough to read; the saved
                // picture below uses 3. The code must be the sale's reference in both languages.
                EXPECT_EQ(decodeCode128(read.render(4)), CodeGen::refFromId(sale.id()));
                if (!shots.isEmpty())
                    read.render(3).save(shots + QStringLiteral("/receipt_%1.png").arg(language));
            }
        }
    }
    // The locale is one shared object, so the language set in the loops would otherwise carry over
    // into the tests that follow.
    kit::Locale::instance().setLanguage(QStringLiteral("fr"));
}

} // namespace
} // namespace orderviews
