// The ban screen against the gateway: permanent or temporary, the time left on the kit clock and
// the logout after the end, the 14 days of orders, one appeal per open ban record, no way back.
#include "upkeep_fixture.h"

#include "presentation/screens/auth/ban_activity_chart.h"
#include "presentation/screens/auth/ban_screen.h"
#include "presentation/widgets/common/kv_text_field.h"

#include "l10n/app_localizations.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include <algorithm>

// The class's private parts these tests reach, through its one seam for tests.
struct BanScreen::ForTests
{
    // A nested struct may use the private members of its class. Forwarding the arguments and
    // returning decltype(auto) keep this wrapper right if the signature of _fmt changes.
    template<typename... A> static decltype(auto) fmt(A &&...a)
    {
        return BanScreen::_fmt(std::forward<A>(a)...);
    }
};

using servicetest::await;
using testsupport::TestUser;

namespace upkeeptest {
namespace {

constexpr qint64 kDaySecs = 86400;

class BanScreenTest : public UpkeepTest
{
protected:
    void SetUp() override
    {
        UpkeepTest::SetUp();
        // Whole seconds, so the time left reads exactly.
        QDateTime now = clock.now();
        // The end of the ban is written with Qt::ISODate, which drops milliseconds. From a clock
        // at 10:00:00.700, an end 3 s later would be stored as 10:00:03.000, leaving 2.3 s instead
        // of 3.
        now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
        clock.setNow(now);
    }

    // A banned customer, signed in. `until` none: permanent.
    TestUser bannedUser(const QString &name, std::optional<qint64> secondsLeft, const QString &reason = {})
    {
        const TestUser user = backend.createUser(QStringLiteral("customer"), name, authtest::kPin,
                                                 name + QStringLiteral("@k.test"));
        // No seconds left becomes a null end, which makes the ban permanent, and nullif turns an
        // empty reason into NULL. The end is counted from the kit clock, because the screen
        // measures the time left on it. It is sent in UTC so that the database session's time zone
        // cannot shift it.
        backend.sql(QStringLiteral("UPDATE public.users SET terms_accepted_at = now(), is_banned = true, "
                                   "banned_until = $2::timestamptz, ban_reason = nullif($3, ''), "
                                   "banned_at = now() WHERE id = $1"),
                    {user.id,
                     secondsLeft ? QVariant(clock.now().addSecs(*secondsLeft).toUTC().toString(Qt::ISODate))
                                 : QVariant(),
                     reason});
        // Signs in after the update, so the user the app loads is already banned.
        signIn(user);
        return user;
    }
    // The chart and the appeal state load after the screen appears, so the tests get it only once
    // both have arrived or the wait has run out. Null means another screen is showing.
    BanScreen *open()
    {
        openOnly(QStringLiteral("/auth/banned"));
        auto *ban = screenAs<BanScreen>();
        if (ban)
            waitFor([ban] { return !ban->isChartLoading() && ban->isAppealStateLoaded(); });
        return ban;
    }
    // Adds a ban record with lifted_at left unset, which is what makes it open. bannedUser does
    // not do this, so a test that sends an appeal successfully has to call it. Returns the
    // record's id as text.
    QString openRecord(const QString &userId)
    {
        return backend
            .sql(QStringLiteral(
                     "INSERT INTO public.ban_history (user_id, reason) VALUES ($1, 'x') RETURNING id"),
                 {userId})
            .at(0)[QStringLiteral("id")]
            .toString();
    }
};

TEST_F(BanScreenTest, PermanentOrTemporaryWithTheTimeLeft)
{
    setLanguage(QStringLiteral("fr"));
    struct Case
    {
        // `left` empty means permanent, and `time` is then empty as well because no countdown is
        // shown.
        const char *name;
        std::optional<qint64> left;
        QString reason;
        QString title;
        QString time;
    };
    // 93784 s is 86400 + 7384, and 7384 s is 2 h 3 min 4 s, hence "1 j 02:03:04". The third case
    // is under a day and so has no day part.
    const Case cases[] = {
        {"perma_ban", std::nullopt, QStringLiteral("Fraude répétée"),
         QStringLiteral("Compte suspendu définitivement"), QString()},
        {"temp_ban", 93784, QString(), QStringLiteral("Compte suspendu temporairement"),
         QStringLiteral("1 j 02:03:04")},
        {"short_ban", 3 * 3600 + 5, QStringLiteral("Retards"),
         QStringLiteral("Compte suspendu temporairement"), QStringLiteral("03:00:05")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new user in every round, each signed in over the one before.
        bannedUser(QString::fromLatin1(c.name), c.left, c.reason);
        BanScreen *ban = open();
        ASSERT_TRUE(ban);
        EXPECT_EQ(ban->titleText(), c.title);
        EXPECT_EQ(ban->isPermanent(), !c.left.has_value());
        // The cards exist only when they have something to say: the time left for a temporary ban,
        // the reason when one was given.
        EXPECT_EQ(ban->timeLeftCard() != nullptr, c.left.has_value());
        EXPECT_EQ(ban->timeLeftText(), c.time);
        EXPECT_EQ(ban->reasonCard() != nullptr, !c.reason.isEmpty());
        EXPECT_NE(ban->noActivityLabel(), nullptr) << "no orders";
        shot(QStringLiteral("ban_%1_fr").arg(QString::fromLatin1(c.name)));
        EXPECT_FALSE(router.requestBack()) << "the user's back does nothing";
        EXPECT_EQ(route(), QStringLiteral("/auth/banned"));
    }
}

// The ban end itself does not log out: at exactly 0 the screen still stands and reads 00:00:00,
// and the following tick leaves it. The kit clock is moved by hand, so no real seconds pass.
TEST_F(BanScreenTest, LogsOutOnTheFirstTickAfterTheEnd)
{
    bannedUser(QStringLiteral("ending_ban"), 3);
    BanScreen *ban = open();
    ASSERT_TRUE(ban);
    EXPECT_EQ(ban->timeLeftText(), QStringLiteral("00:00:03"));
    clock.advance(std::chrono::seconds(2));
    EXPECT_EQ(ban->timeLeftText(), QStringLiteral("00:00:01"));
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(ban->timeLeftText(), QStringLiteral("00:00:00"));
    EXPECT_EQ(route(), QStringLiteral("/auth/banned"));
    clock.advance(std::chrono::seconds(1));
    // The logout runs asynchronously, so the route is polled rather than read once.
    ASSERT_TRUE(waitFor([this] { return route() == QStringLiteral("/auth/username"); }));
    EXPECT_FALSE(controller->currentUser());
}

TEST_F(BanScreenTest, FourteenBarsFromThirteenDaysBeforeTheBanToIt)
{
    const TestUser shop = backend.createUser(QStringLiteral("shop"), QStringLiteral("chart_shop"));
    const TestUser user = bannedUser(QStringLiteral("chart_customer"), 5 * kDaySecs);
    // Replaces the banned_at that bannedUser took from the database's present time, so the bars
    // fall on known dates: 2 to 15 June.
    backend.sql(QStringLiteral("UPDATE public.users SET banned_at = '2025-06-15T18:00:00Z' WHERE id = $1"),
                {user.id});
    // Six orders, of which four count. The window is closed at both ends: the ban day counts only
    // up to 18:00, and the first day is 2 June.
    const char *const times[] = {
        "2025-06-15T12:00:00Z",                         // the ban day: bar 13
        "2025-06-02T12:00:00Z",                         // 13 days before: bar 0
        "2025-06-08T09:00:00Z", "2025-06-08T15:00:00Z", // bar 6
        "2025-06-01T12:00:00Z",                         // 14 days before: not read
        "2025-06-15T19:00:00Z",                         // after the ban moment: not read
    };
    for (const char *time : times)
        backend.sql(QStringLiteral("INSERT INTO public.orders (shop_id, customer_id, status, created_at) "
                                   "VALUES ($1, $2, 'completed', $3::timestamptz)"),
                    {shop.id, user.id, QString::fromLatin1(time)});
    // The signed-in user was loaded before banned_at was changed. Without fetching it again the
    // screen would count back from the old moment.
    controller->currentUser = await(controller->getCurrentUser());

    for (const QString &language : {QStringLiteral("fr"), QStringLiteral("ar")}) {
        SCOPED_TRACE(language.toStdString());
        setLanguage(language);
        BanScreen *ban = open();
        ASSERT_TRUE(ban);
        // Days without orders still get a bar, with count 0.
        ASSERT_EQ(ban->bars().size(), 14);
        QList<double> counts;
        QStringList labels;
        for (const BanScreen::DayBar &bar : ban->bars()) {
            counts.append(bar.count);
            labels.append(bar.label);
        }
        // The screen's own list runs from the oldest day to the newest in both languages: 8 June
        // is 6 days after 2 June, so its two orders are at index 6. Only the chart is mirrored.
        EXPECT_EQ(counts, (QList<double>{1, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 1}));
        EXPECT_EQ(labels.first(), QStringLiteral("2"));
        EXPECT_EQ(labels.last(), QStringLiteral("15"));
        BanActivityChart *chart = ban->chart();
        ASSERT_TRUE(chart);
        EXPECT_DOUBLE_EQ(chart->verticalMax(), 2);
        // Labels under bars 0, 3, 6, 9 and 12 only; the oldest day at the reading start.
        const bool rtl = language == u"ar";
        QList<QPair<qreal, QString>> expected{{0, QStringLiteral("2")},
                                              {3, QStringLiteral("5")},
                                              {6, QStringLiteral("8")},
                                              {9, QStringLiteral("11")},
                                              {12, QStringLiteral("14")}};
        // Arabic reads from the right, so bar p is drawn at 13 - p: "2" moves from 0 to 13 and
        // "14" from 12 to 1.
        for (auto &[position, text] : expected)
            position = rtl ? 13 - position : position;
        // Mirroring reverses the order, while the labels are compared from left to right. Pairs
        // sort by position first.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(chart->axisLabels(), expected);
        const QList<qreal> values = chart->barValues();
        EXPECT_EQ(values.at(rtl ? 13 : 0), 1);
        EXPECT_EQ(values.at(rtl ? 0 : 13), 1);
        shot(QStringLiteral("ban_chart_%1").arg(language));
    }
}

TEST_F(BanScreenTest, OneAppealPerOpenBanRecord)
{
    setLanguage(QStringLiteral("fr"));
    const TestUser user = bannedUser(QStringLiteral("appealing"), 3 * kDaySecs, QStringLiteral("Impayés"));
    const QString record = openRecord(user.id);
    // Counts in the table itself, so it shows what was stored whatever the screen claims.
    const auto appeals = [&] {
        return backend
            .sql(QStringLiteral("SELECT count(*)::int AS n FROM public.user_feedback WHERE user_id = $1"),
                 {user.id})
            .at(0)[QStringLiteral("n")]
            .toInt();
    };
    BanScreen *ban = open();
    ASSERT_TRUE(ban);
    EXPECT_FALSE(ban->isNoteSent());
    EXPECT_TRUE(ban->noteButton()->isEnabled());

    // Cancelled, then blank: nothing is sent, nothing is shown.
    ASSERT_TRUE(press(QStringLiteral("Envoyer une note (erreur ?)")));
    EXPECT_EQ(dialogTitle(), QStringLiteral("Envoyer une note"));
    ASSERT_TRUE(press(QStringLiteral("Annuler")));
    ASSERT_TRUE(press(QStringLiteral("Envoyer une note (erreur ?)")));
    auto *text = window->findChild<KvTextField *>(QStringLiteral("banAppealText"));
    ASSERT_TRUE(text);
    typeText(text->plainTextEdit(), QStringLiteral("   "));
    ASSERT_TRUE(press(QStringLiteral("Envoyer")));
    // Nothing is expected to happen, so there is no event to wait for. The pause gives a request
    // sent by mistake time to arrive before the count.
    QTest::qWait(50);
    EXPECT_EQ(appeals(), 0);
    EXPECT_TRUE(bars.isEmpty());
    // Sending a blank note closes the dialog just as cancelling does.
    EXPECT_EQ(openOverlays(), 0);

    // Sent once.
    ASSERT_TRUE(press(QStringLiteral("Envoyer une note (erreur ?)")));
    // Looked up again because the earlier dialog has closed along with its field.
    text = window->findChild<KvTextField *>(QStringLiteral("banAppealText"));
    ASSERT_TRUE(text);
    typeText(text->plainTextEdit(), QStringLiteral("  C'est une erreur, j'ai payé.  "));
    // The counter includes the outer spaces: 28 characters of text and 2 + 2 spaces make 32. The
    // stored message further down is trimmed.
    EXPECT_EQ(window->findChild<QLabel *>(QStringLiteral("banAppealCounter"))->text(),
              QStringLiteral("32/500"));
    shot(QStringLiteral("ban_appeal_dialog_fr"));
    ASSERT_TRUE(press(QStringLiteral("Envoyer")));
    ASSERT_TRUE(waitForBar(QStringLiteral("Note envoyée")));
    EXPECT_TRUE(ban->isNoteSent());
    EXPECT_EQ(ban->noteButton()->text(), QStringLiteral("Note déjà envoyée"));
    EXPECT_FALSE(ban->noteButton()->isEnabled());
    // The id is cast to text so that it can be compared with the string from openRecord.
    const QJsonObject row =
        backend
            .sql(QStringLiteral("SELECT message, kind, ban_history_id::text AS b, user_type "
                                "FROM public.user_feedback WHERE user_id = $1"),
                 {user.id})
            .at(0)
            .toObject();
    EXPECT_EQ(row[QStringLiteral("message")].toString(), QStringLiteral("C'est une erreur, j'ai payé."));
    EXPECT_EQ(row[QStringLiteral("kind")].toString(), QStringLiteral("ban_appeal"));
    EXPECT_EQ(row[QStringLiteral("b")].toString(), record);
    EXPECT_EQ(row[QStringLiteral("user_type")].toString(), QStringLiteral("customer"));

    // Reopened: known as sent; a new ban record allows a new note.
    BanScreen *again = open();
    ASSERT_TRUE(again);
    // A different screen object, so its sent state must have been loaded and not kept from the
    // first one.
    ASSERT_NE(again, ban);
    EXPECT_EQ(again->noteButton()->text(), QStringLiteral("Note déjà envoyée"));
    EXPECT_FALSE(again->noteButton()->isEnabled());
    shot(QStringLiteral("ban_note_sent_fr"));
    // Lifting the first record and adding another moves the limit to a record that has no note
    // yet. The user stays banned throughout.
    backend.sql(QStringLiteral("UPDATE public.ban_history SET lifted_at = now() WHERE id = $1"), {record});
    openRecord(user.id);
    BanScreen *third = open();
    ASSERT_TRUE(third);
    EXPECT_TRUE(third->noteButton()->isEnabled());
    // Still the first note alone: opening the screen stores nothing.
    EXPECT_EQ(appeals(), 1);
}

TEST_F(BanScreenTest, AnAppealWithoutAnOpenRecordFails)
{
    setLanguage(QStringLiteral("fr"));
    // The user is banned, but there is no ban record for a note to attach to.
    bannedUser(QStringLiteral("no_record"), std::nullopt);
    BanScreen *ban = open();
    ASSERT_TRUE(ban);
    ASSERT_TRUE(press(QStringLiteral("Envoyer une note (erreur ?)")));
    typeText(window->findChild<KvTextField *>(QStringLiteral("banAppealText"))->plainTextEdit(),
             QStringLiteral("erreur"));
    ASSERT_TRUE(press(QStringLiteral("Envoyer")));
    ASSERT_TRUE(waitForBar(QStringLiteral("Échec de l'envoi")));
    EXPECT_FALSE(ban->isNoteSent());
    // A failed note leaves the button usable, so the user can try again.
    EXPECT_TRUE(ban->noteButton()->isEnabled());
}

// Calls the formatter alone, with no fixture, gateway or screen. 86399 s is the last value without
// a day part; from one day on the day count stands before the clock, and the hours start again
// from 00.
TEST(BanTimeLeft, Formats)
{
    const AppLocalizations &fr = AppLocalizationsFr::instance();
    const AppLocalizations &ar = AppLocalizationsAr::instance();
    using std::chrono::seconds;
    EXPECT_EQ(BanScreen::ForTests::fmt(seconds(93784), fr), QStringLiteral("1 j 02:03:04"));
    EXPECT_EQ(BanScreen::ForTests::fmt(seconds(93784), ar), QStringLiteral("1 يوم 02:03:04"));
    EXPECT_EQ(BanScreen::ForTests::fmt(seconds(86399), fr), QStringLiteral("23:59:59"));
    EXPECT_EQ(BanScreen::ForTests::fmt(seconds(0), fr), QStringLiteral("00:00:00"));
    EXPECT_EQ(BanScreen::ForTests::fmt(seconds(12 * 86400 + 5), fr), QStringLiteral("12 j 00:00:05"));
}

} // namespace
} // namespace upkeeptest
