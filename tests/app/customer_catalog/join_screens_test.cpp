/*
 * Follows a customer joining a shop, from the typed or scanned code through the preview to the
 * membership row. The join screen cleans the code, asks for the shop and hands the code, the
 * preview and the way it was read to the preview page, which does the actual joining. Tests feed
 * the scanner through the fake detector and check the route, the stack, the messages and the
 * database. The last test stands outside the fixture and checks only how an outcome is worded.
 */
#include "catalog_fixture.h"

#include "core/utils/bidi.h"
#include "presentation/errors/friendly_error.h"
#include "presentation/screens/customer/icon_text_button.h"
#include "presentation/screens/customer/join_preview_screen.h"
#include "presentation/screens/customer/join_shop_screen.h"
#include "presentation/screens/customer/scan_qr_screen.h"
#include "presentation/widgets/common/app_button.h"
#include "presentation/widgets/common/kv_text_field.h"
#include "presentation/widgets/common/star_row.h"
#include "routes/route_arguments.h"

#include "widget_test_support.h"

#include "kit/spawn.h"
#include "kit/ui_locale.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace catalogtest {
namespace {

// The code in its cleaned form; tests type or scan it in lower case to see that it arrives like
// this.
const QString northCode = QStringLiteral("KV-NORD-2929");

class JoinScreensTest : public CatalogTest
{
protected:
    JoinShopScreen *openJoin()
    {
        // The shops are loaded first because the join screen compares the code with them. The
        // shops page goes under the join page, as it would when the customer comes from there.
        servicetest::await(customer()->loadMyShops());
        push(QStringLiteral("/customer/shops"));
        push(QStringLiteral("/customer/join"));
        return screen<JoinShopScreen>();
    }
    void type(JoinShopScreen *join, const QString &text)
    {
        // Adds to what the field holds, so callers that type more than once empty it first.
        QLineEdit *field = join->codeField()->lineEdit();
        field->setFocus();
        typeText(field, text);
    }
    QString message(JoinShopScreen *join) const
    {
        // A hidden label counts as no message, whatever text it still carries.
        return join->messageLabel()->isVisibleTo(join) ? join->messageLabel()->text() : QString();
    }
    QString joinedVia()
    {
        // Asks the database how the membership came about, and looks at active rows only, so one
        // that was ended does not count.
        return one(QStringLiteral("select sc.joined_via from public.shop_customers sc join public.shops s "
                                  "on s.id = sc.shop_id where s.invite_code = $1 and sc.customer_id = $2 "
                                  "and sc.is_active"),
                   {northCode, idOf(QStringLiteral("customer"))});
    }
};

TEST_F(JoinScreensTest, TheTypedCodeIsTrimmedAndUpperCasedAndBlankDoesNothing)
{
    JoinShopScreen *join = openJoin();
    ASSERT_NE(join, nullptr);
    shot(QStringLiteral("join_fr"));
    type(join, QStringLiteral("    "));
    click(join->joinButton());
    // Checked right after the click, before events run, so a request that was started and finished
    // quickly would still be noticed.
    EXPECT_FALSE(customer()->isLoading()) << "no request";
    settle();
    EXPECT_EQ(route(), QStringLiteral("/customer/join"));
    EXPECT_EQ(message(join), QString());

    join->codeField()->setText(QString());
    type(join, QStringLiteral("  kv-nord-2929  "));
    click(join->joinButton());
    ASSERT_TRUE(waitFor([&] { return route() == QStringLiteral("/customer/join/preview"); }));
    // The type is checked first because value() on a QVariant of another type quietly gives a
    // default-built result, and the failures below would then point to the wrong cause.
    ASSERT_EQ(router.currentArgument().metaType(), QMetaType::fromType<JoinPreviewArgs>());
    const JoinPreviewArgs args = router.currentArgument().value<JoinPreviewArgs>();
    EXPECT_EQ(args.code, northCode);
    EXPECT_FALSE(args.isQr);
    EXPECT_EQ(args.preview.shopName(), QStringLiteral("Marché du Nord"));
}

TEST_F(JoinScreensTest, KnownAndUnknownCodesAreReportedUnderTheButton)
{
    // An empty typed code stands for the code of a shop the customer already has, which is only
    // known once the shops are loaded. The customer code has a random id and must be answered like
    // an unknown shop.
    const struct
    {
        const char *name;
        QString typed;
        QString message;
    } cases[] = {
        {"already joined", QString(), QStringLiteral("Vous êtes déjà lié à ce magasin")},
        {"no such shop", QStringLiteral("KV-ZZZZ-0000"),
         QStringLiteral("Code invalide ou magasin introuvable")},
        {"a customer code", QStringLiteral("KVCUST:") + QUuid::createUuid().toString(QUuid::WithoutBraces),
         QStringLiteral("Code invalide ou magasin introuvable")},
    };
    JoinShopScreen *join = openJoin();
    ASSERT_NE(join, nullptr);
    for (const auto &c : cases) {
        const QString code = c.typed.isEmpty() ? customer()->myShops().first().inviteCode() : c.typed;
        join->codeField()->setText(QString());
        type(join, code);
        click(join->joinButton());
        ASSERT_TRUE(waitFor([&] { return !message(join).isEmpty(); })) << c.name;
        EXPECT_EQ(message(join), c.message) << c.name;
        // A refused code leaves the customer on the join page, with the field ready for another
        // try.
        EXPECT_EQ(route(), QStringLiteral("/customer/join")) << c.name;
    }
    shot(QStringLiteral("join_error_fr"));
}

TEST_F(JoinScreensTest, AScannedCodeIsShownAsReadAndJoinsByQrATypedOneByCode)
{
    // Both ways of entering the same code have to end in the same membership and differ only in
    // the recorded origin. Deleting the membership first lets the second round join anew after the
    // first has succeeded.
    for (const bool scanned : {true, false}) {
        backend.sql(QStringLiteral("delete from public.shop_customers where customer_id = $1 and shop_id = "
                                   "(select id from public.shops where invite_code = $2)"),
                    {idOf(QStringLiteral("customer")), northCode});
        // The join screen refuses a shop still in the customer's list: the removal must have
        // reached it through the membership channel first.
        ASSERT_TRUE(waitFor([&] {
            for (const ShopModel &shop : customer()->myShops())
                if (shop.inviteCode() == northCode)
                    return false;
            return true;
        }));
        // Closes the pages left by the previous round, so the final stack is the same for both.
        openOnly(QStringLiteral("/home"));
        JoinShopScreen *join = openJoin();
        ASSERT_NE(join, nullptr);
        if (scanned) {
            click(join->scanButton());
            ASSERT_TRUE(waitFor([&] { return route() == QStringLiteral("/customer/scan"); }));
            ASSERT_NE(detector, nullptr);
            EXPECT_TRUE(detector->started);
            // The scanner hands the text back and the join screen goes on by itself: no press on
            // the join button is needed here.
            detector->emitCodes({QStringLiteral("kv-nord-2929")});
            ASSERT_TRUE(waitFor([&] { return route() == QStringLiteral("/customer/join/preview"); }));
            EXPECT_EQ(join->codeField()->text(), QStringLiteral("kv-nord-2929")) << "as read";
        } else {
            type(join, QStringLiteral("kv-nord-2929"));
            click(join->joinButton());
            ASSERT_TRUE(waitFor([&] { return route() == QStringLiteral("/customer/join/preview"); }));
        }
        auto *preview = screen<JoinPreviewScreen>();
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(preview->isQr(), scanned);
        // The field keeps the lower-case text it was given, while the code passed on is in upper
        // case.
        EXPECT_EQ(preview->code(), northCode);
        click(preview->joinButton());
        // Checked before events run, while the request is still on its way.
        EXPECT_FALSE(preview->joinButton()->isEnabled()) << "no second tap while joining";
        ASSERT_TRUE(waitFor([&] { return route() == QStringLiteral("/customer/shops"); }));
        EXPECT_EQ(lastBar(AppSnackbar::Kind::Success), QStringLiteral("Succès"));
        EXPECT_EQ(joinedVia(), scanned ? QStringLiteral("qr") : QStringLiteral("code"));
        // Joining replaces the join and preview pages with the shops page: home, shops, join,
        // preview becomes home, shops, shops. The lower shops page is the one opened on the way
        // in.
        EXPECT_EQ(router.stack(), (QStringList{"/home", "/customer/shops", "/customer/shops"}));
    }
}

// The preview page is opened directly with chosen arguments, so the code and the shop shown can be
// made to disagree. Joining goes by the code alone.
TEST_F(JoinScreensTest, ThePreviewShowsWhatItHasAndJoiningAgainCountsAsSuccess)
{
    backend.sql(QStringLiteral("update public.users set phone = null where username = 'demo_shop_nord'"));
    backend.sql(QStringLiteral("update public.shops set photo_url = null where invite_code = $1"),
                {northCode});
    // Fetched after the phone and photo were removed, so the preview lacks both and the page has
    // to show a placeholder and leave the phone out.
    const std::optional<ShopPreviewModel> north = servicetest::await(customer()->getShopPreview(northCode));
    ASSERT_TRUE(north.has_value());
    push(QStringLiteral("/customer/shops"));
    push(QStringLiteral("/customer/join/preview"),
         QVariant::fromValue(JoinPreviewArgs{northCode, *north, false}));
    auto *preview = screen<JoinPreviewScreen>();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->phoneLabel(), nullptr);
    EXPECT_EQ(preview->photo(), nullptr);
    EXPECT_NE(preview->placeholder(), nullptr);
    EXPECT_EQ(preview->nameLabel()->text(), QStringLiteral("Marché du Nord"));
    EXPECT_EQ(preview->customersLabel()->text(), QStringLiteral("1 Mes clients"));
    EXPECT_DOUBLE_EQ(preview->stars()->value(), 4.5);
    EXPECT_EQ(preview->stars()->count(), 2);
    EXPECT_FALSE(preview->isQr()) << "isQr defaults to false";
    shot(QStringLiteral("join_preview_fr"));

    // A code that no longer resolves: the message, and the preview stays.
    router.back();
    settle();
    push(QStringLiteral("/customer/join/preview"),
         QVariant::fromValue(JoinPreviewArgs{QStringLiteral("KV-ZZZZ-9999"), *north, false}));
    // The page shows a valid shop but carries an unknown code, as when a code changes while the
    // preview is open.
    auto *stale = screen<JoinPreviewScreen>();
    ASSERT_NE(stale, nullptr);
    bars.clear();
    click(stale->joinButton());
    ASSERT_TRUE(waitFor([&] { return !lastBar(AppSnackbar::Kind::Error).isEmpty(); }));
    EXPECT_EQ(lastBar(AppSnackbar::Kind::Error), QStringLiteral("Code invalide ou magasin introuvable"));
    EXPECT_EQ(route(), QStringLiteral("/customer/join/preview"));
    // The button is enabled again after the failure, so the customer can retry without leaving the
    // page.
    EXPECT_TRUE(stale->joinButton()->isEnabled());
    router.back();
    settle();

    // Already a member when joining: a success all the same.
    const ShopModel sud = shopNamed(QStringLiteral("Boutique du Sud"));
    push(QStringLiteral("/customer/join"));
    push(QStringLiteral("/customer/join/preview"),
         QVariant::fromValue(JoinPreviewArgs{sud.inviteCode(), *north, false}));
    // The code belongs to a shop the customer already has, while the preview still shows the
    // northern one. The join screen would have refused this code, but here the customer ends up a
    // member either way.
    click(screen<JoinPreviewScreen>()->joinButton());
    ASSERT_TRUE(waitFor([&] { return route() == QStringLiteral("/customer/shops"); }));
    EXPECT_EQ(lastBar(AppSnackbar::Kind::Success), QStringLiteral("Succès"));
    EXPECT_EQ(router.stack(), (QStringList{"/home", "/customer/shops", "/customer/shops"}));
}

TEST_F(JoinScreensTest, TheScanScreenReturnsTheFirstTextOnce)
{
    // Starts with a text no scan delivers, so a result that was never assigned cannot be taken for
    // an answer.
    QVariant result = QStringLiteral("untouched");
    int answers = 0;
    // The lambda has to stay alive until its coroutine is done, because the captured references
    // live in the lambda object and not in the coroutine. Being a local of the test, it does.
    auto waiter = [&]() -> QCoro::Task<> {
        result = co_await router.toNamed(QStringLiteral("/customer/scan"));
        ++answers;
    };
    // Started without waiting for it: the coroutine stays suspended until the scan page returns,
    // and the test has to go on to feed that page.
    kit::spawn(waiter(), "scan waiter");
    QCoreApplication::processEvents();
    auto *scan = screen<ScanQrScreen>();
    ASSERT_NE(scan, nullptr);
    ASSERT_NE(detector, nullptr);
    EXPECT_EQ(scan->caption()->text(), QStringLiteral("Scanner QR"));
    shot(QStringLiteral("scan_fr"));
    // Only the first code of a batch is looked at. It has no text here, so the second one is not
    // used in its place.
    detector->emitCodes({std::nullopt, QStringLiteral("SECOND")});
    EXPECT_EQ(route(), QStringLiteral("/customer/scan")) << "a first code without text is ignored";
    detector->emitCodes({QStringLiteral("KV-AAAA-1111"), QStringLiteral("KV-BBBB-2222")});
    // Sent at once, before the page has had time to close, to show that a later batch neither
    // answers again nor replaces the first result.
    detector->emitCodes({QStringLiteral("KV-CCCC-3333")});
    ASSERT_TRUE(waitFor([&] { return answers > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(result.toString(), QStringLiteral("KV-AAAA-1111"));
    // Either outcome will do: the detector was told to stop, or it was destroyed along with its
    // page and the QPointer is null.
    EXPECT_TRUE(detector.isNull() || detector->stopped) << "the camera is released";
}

TEST_F(JoinScreensTest, WithoutACameraTheJoinScreenPointsToTheFieldAndTheScannerSaysSo)
{
    // An empty factory takes the fake away, so the availability check below asks the system. A
    // machine with a real camera cannot show this case and skips the test.
    CodeDetector::setFactory({}); // the system's cameras: none offscreen
    if (CodeDetector::cameraAvailable())
        GTEST_SKIP() << "this machine has a camera";
    const QList<std::tuple<const char *, QString, QString>> languages{
        {"fr", QStringLiteral("Aucune caméra trouvée. Saisissez le code à la main."),
         QStringLiteral("Aucune caméra trouvée")},
        {"ar", QStringLiteral("لم يتم العثور على أي كاميرا. اكتب الرمز يدويًا."),
         QStringLiteral("لم يتم العثور على أي كاميرا")}};
    for (const auto &[code, hint, notice] : languages) {
        SCOPED_TRACE(code);
        kit::Locale::instance().setLanguage(QString::fromLatin1(code));
        JoinShopScreen *join = openJoin();
        ASSERT_NE(join, nullptr);
        bars.clear();
        click(join->scanButton());
        QCoreApplication::processEvents();
        EXPECT_EQ(route(), QStringLiteral("/customer/join")) << "no black camera page";
        EXPECT_EQ(lastBar(AppSnackbar::Kind::Info), hint);
        // The hint asks for the code by hand, so the focus must already be in the field.
        EXPECT_EQ(QApplication::focusWidget(), join->codeField()->editor());

        // Reached another way, the camera page says it has no camera.
        push(QStringLiteral("/customer/scan"));
        auto *scan = screen<ScanQrScreen>();
        ASSERT_NE(scan, nullptr);
        EXPECT_TRUE(scan->noCameraLabel()->isVisibleTo(scan));
        EXPECT_EQ(scan->noCameraLabel()->text(), notice);
        shot(QStringLiteral("scan_no_camera_") + QString::fromLatin1(code));
    }
}

TEST_F(JoinScreensTest, RendersInArabic)
{
    // Set before the first page opens, so the screens are built in Arabic.
    kit::Locale::instance().setLanguage(QStringLiteral("ar"));
    JoinShopScreen *join = openJoin();
    ASSERT_NE(join, nullptr);
    EXPECT_EQ(join->scanButton()->text(), QStringLiteral("مسح QR"));
    shot(QStringLiteral("join_ar"));
    const std::optional<ShopPreviewModel> north = servicetest::await(customer()->getShopPreview(northCode));
    ASSERT_TRUE(north.has_value());
    push(QStringLiteral("/customer/join/preview"),
         QVariant::fromValue(JoinPreviewArgs{northCode, *north, false}));
    ASSERT_NE(screen<JoinPreviewScreen>(), nullptr);
    // The number is compared without its direction marks, which are not part of the phone number
    // itself.
    EXPECT_EQ(Bidi::strip(screen<JoinPreviewScreen>()->phoneLabel()->text()), QStringLiteral("+22236000014"));
    shot(QStringLiteral("join_preview_ar"));
    push(QStringLiteral("/customer/scan"));
    shot(QStringLiteral("scan_ar"));
}

} // namespace
} // namespace catalogtest

// Needs no window, session or backend, since the message depends only on the arguments given.
TEST(JoinShopMessages, OnlyTheTypedOutcomeSaysACodesOwnWords)
{
    // What is no refusal is worded as a failure, whatever its text names.
    Failure namedInText;
    // Only the text is set here, not a typed refusal. Although it reads like a known code, the
    // message must be the one for an unknown failure.
    namedInText.text = QStringLiteral("invalid_code");
    const struct
    {
        const char *name;
        std::optional<Failure> error;
        QString message;
    } cases[] = {
        {"none", std::nullopt, QString()},
        {"no such shop", Failure::refused(Refusal::InvalidCode),
         QStringLiteral("Code invalide ou magasin introuvable")},
        {"already a member", Failure::refused(Refusal::AlreadyJoined),
         QStringLiteral("Vous êtes déjà lié à ce magasin")},
        {"a refusal of the backend", Failure::refused(Refusal::ShopUnavailable),
         refusalText(Refusal::ShopUnavailable)},
        {"a failure naming the code", namedInText, refusalText(Refusal::Unknown)},
    };
    // The two refusals about the code have wording of their own on this screen; the backend's
    // other refusal keeps its general text, and no error gives an empty message.
    for (const auto &c : cases)
        EXPECT_EQ(JoinShopScreen::messageFor(c.error, true), c.message) << c.name;
}
