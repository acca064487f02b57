// The order status stepper (steps, connectors, labels, banners), the expiry badge on the manual
// clock, and the star row.
#include "widget_test_support.h"

#include "presentation/widgets/common/expiry_badge.h"
#include "presentation/widgets/common/order_status_stepper.h"
#include "presentation/widgets/common/star_row.h"

#include "core/theme/app_theme.h"

#include "kit/clock.h"

#include <QTimeZone>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using State = OrderStatusStepper::StepState;

// Builds an order with a fixed id and a total of 100, so the status and the credit flag are all
// that can change the steps between two cases.
OrderModel orderIn(const QString &status, bool isCredit = false)
{
    OrderModel::Fields f;
    f.id = QStringLiteral("o1");
    f.status = status;
    f.isCredit = isCredit;
    f.total = 100_dec;
    return OrderModel(f);
}

// "D" done, "C" current, "U" upcoming per step; connectors as "-" active, "." grey, " " none,
// before then after each circle.
QString shape(const QList<OrderStatusStepper::Step> &steps)
{
    // The two strings grow together: each step adds one letter to the states and exactly two
    // characters to the connectors. Five steps therefore give five letters and ten connector
    // characters, and a character's place tells which circle and which side it belongs to.
    QString states, connectors;
    for (const auto &s : steps) {
        // Any state that is neither Done nor Current reads as "U".
        states += s.state == State::Done ? u'D' : s.state == State::Current ? u'C' : u'U';
        // The missing connector is tested first, so the active flag of a connector that is not
        // there never reaches the text.
        connectors += !s.hasBefore ? u' ' : s.beforeActive ? u'-' : u'.';
        connectors += !s.hasAfter ? u' ' : s.afterActive ? u'-' : u'.';
    }
    return states + u'|' + connectors;
}

TEST(OrderStatusStepper, StepsAndConnectorsFollowTheStatus)
{
    // A step's circle and the connectors on both sides of it are checked together. With "ready"
    // the fourth step is current: the connectors up to its circle are active (six characters) and
    // the last two, after it and before the fifth, are grey. A status the stepper does not know
    // gives five upcoming steps, not an empty list, and no step is current.
    const struct
    {
        const char *status;
        bool credit;
        const char *shape;
    } cases[] = {
        {"ready", false, "DDDCU|------.."},   {"completed", false, "DDDDD|--------"},
        {"pending", false, "CUUUU|........"}, {"surprise", false, "UUUUU|........"},
        {"accepted", true, "DCUUU|--......"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        QString got = shape(OrderStatusStepper::steps(orderIn(QLatin1String(c.status), c.credit), false));
        // Five steps leave eight connector characters once the two outer blanks are gone, which is
        // the length of the right half of each expected shape.
        got.remove(u' '); // no connector before the first step nor after the last
        EXPECT_EQ(got, QLatin1String(c.shape));
    }
    // The credit wording belongs to the second step and stays there once the order has moved past
    // it: these orders are already at "preparing" and "ready", not at "accepted". The second
    // argument of steps() picks the language, Arabic when true. The same status without credit has
    // the plain label.
    EXPECT_EQ(OrderStatusStepper::steps(orderIn(QStringLiteral("preparing"), true), false)[1].label,
              QStringLiteral("Accepté à crédit"));
    EXPECT_EQ(OrderStatusStepper::steps(orderIn(QStringLiteral("ready"), true), true)[1].label,
              QStringLiteral("مقبول بالدين"));
    EXPECT_EQ(OrderStatusStepper::steps(orderIn(QStringLiteral("ready")), false)[1].label,
              QStringLiteral("Accepté"));
    EXPECT_EQ(OrderStatusStepper::steps(orderIn(QStringLiteral("ready")), false)[3].label,
              QStringLiteral("Prêt"));
}

TEST(OrderStatusStepper, CancelledAndWithdrawnShowABannerInsteadOfSteps)
{
    // The banner text is looked up from the status alone, without an order, while the steps need
    // the order. A status with a banner gives no steps at all, so the widget has one form or the
    // other to draw.
    const struct
    {
        const char *status;
        const char *french;
        const char *arabic;
    } cases[] = {{"cancelled", "Annulé", "ملغي"}, {"withdrawn", "Rétractée", "متراجَع عنه"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_TRUE(OrderStatusStepper::steps(orderIn(QLatin1String(c.status)), false).isEmpty());
        EXPECT_EQ(OrderStatusStepper::bannerText(QLatin1String(c.status), false),
                  QString::fromUtf8(c.french));
        EXPECT_EQ(OrderStatusStepper::bannerText(QLatin1String(c.status), true), QString::fromUtf8(c.arabic));
    }
    // The reverse holds for a status that has steps: its banner text is empty.
    EXPECT_TRUE(OrderStatusStepper::bannerText(QStringLiteral("ready"), false).isEmpty());
}

TEST(OrderStatusStepper, DrawsEveryFormInBothLanguages)
{
    applyTheme();
    for (const QString &language : {QStringLiteral("ar"), QStringLiteral("fr")}) {
        LanguageColumn window(language, 300);
        // Giving the layout its parent makes window.column the parent of each stepper added below,
        // so they are destroyed with the window and need no delete.
        auto *column = new QVBoxLayout(&window.column);
        // The three step forms (first step current, partly done, all done) and both banners are
        // stacked in one column, each built with the stepper's last argument false and then true.
        // The orders are on credit, so the longer label of the second step is laid out in the 300
        // px column as well.
        for (const char *status : {"pending", "ready", "completed", "cancelled", "withdrawn"}) {
            column->addWidget(new OrderStatusStepper(orderIn(QLatin1String(status), true), false));
            column->addWidget(new OrderStatusStepper(orderIn(QLatin1String(status), true), true));
        }
        // The window has to be up before the grabs below, so a failure here ends the test rather
        // than saving an unusable picture.
        ASSERT_TRUE(window.show());
        saveShot(&window.column, QStringLiteral("order_status_stepper_") + language);
        const QImage picture = window.column.grab().toImage();
        // This proves only that the column can be drawn; how it looks is left to the saved
        // picture.
        EXPECT_FALSE(picture.isNull());
    }
}

class ExpiryBadgeTest : public ::testing::Test
{
protected:
    // In UTC: a product sells through its expiry date's UTC day, as the backend counts days.
    QDateTime at(int daysFromToday, int hour, int minute = 0, int second = 0) const
    {
        // Negative days are allowed: at(-1, 0) is midnight UTC at the start of 4 March 2026.
        return QDateTime(today.addDays(daysFromToday), QTime(hour, minute, second), QTimeZone::utc());
    }
    // A fixed day rather than the machine's own, so the hours left in the cases below are the same
    // on every run.
    const QDate today{2026, 3, 5};
};

TEST_F(ExpiryBadgeTest, WordingAndColourByTimeLeft)
{
    const QColor red = AppTheme::error(), orange = AppTheme::warning();
    // The expiry is given as the start of its day but counts to the end of it: at 10:00 on the day
    // itself 14 hours are left. Above an hour the hours are rounded up, so 61 minutes read as 2 h
    // and 47 h 59 min as 48 h. Below an hour whole minutes are shown, and 30 seconds, less than
    // one minute, already count as expired. The badge appears only under 48 hours; exactly 48
    // shows nothing.
    const struct
    {
        const char *what;
        QDateTime now;
        int expiryDay; // days from today
        const char *french;
        QColor color;
    } cases[] = {
        {"today at 10:00", at(0, 10), 0, "Expire dans 14 h", orange},
        {"61 min left", at(0, 22, 59), 0, "Expire dans 2 h", orange},
        {"59 min left", at(0, 23, 1), 0, "Expire dans 59 min", orange},
        {"30 s left", at(0, 23, 59, 30), 0, "Expiré", red},
        {"exactly 48 h", at(0, 0), 1, "", QColor()},
        {"47 h 59 min", at(0, 0, 1), 1, "Expire dans 48 h", orange},
        {"yesterday", at(0, 9), -1, "Expiré", red},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const ExpiryBadge::Look look = ExpiryBadge::lookAt(at(c.expiryDay, 0), c.now, false);
        // A row whose French text has no characters expects a hidden badge, so the table needs no
        // separate flag for it.
        EXPECT_EQ(look.visible, *c.french != 0);
        EXPECT_EQ(look.text, QString::fromUtf8(c.french));
        // A hidden badge has no colour to compare; the QColor() in that row is only a filler.
        if (look.visible)
            EXPECT_EQ(look.background, c.color);
    }
    EXPECT_EQ(ExpiryBadge::lookAt(at(0, 0), at(0, 10), true).text, QStringLiteral("تنتهي خلال 14 س"));
    EXPECT_EQ(ExpiryBadge::lookAt(at(0, 0), at(0, 23, 1), true).text, QStringLiteral("تنتهي خلال 59 د"));
    EXPECT_EQ(ExpiryBadge::lookAt(at(-1, 0), at(0, 9), true).text, QStringLiteral("انتهت الصلاحية"));
    // A product without an expiry date has no badge, whatever the time.
    EXPECT_FALSE(ExpiryBadge::lookAt(std::nullopt, at(0, 9), false).visible);
}

TEST_F(ExpiryBadgeTest, CountsDownEveryMinuteOnTheClockAndStopsWhenDisposed)
{
    applyTheme();
    kit::ManualClock clock(at(0, 22, 59));
    // The manual clock is put in place before the badge is built, so the badge's timer is
    // registered on it and moves only with advance().
    kit::ScopedClock scoped(&clock);
    LanguageColumn window(QStringLiteral("fr"), 100);
    // Counted once the window exists, so that a timer of the window itself would not be taken for
    // the badge's.
    const int before = clock.activeTimerCount();
    auto *badge = new ExpiryBadge(at(0, 0), 10, &window.column);
    ASSERT_TRUE(window.show());
    EXPECT_EQ(clock.activeTimerCount(), before + 1);
    EXPECT_EQ(badge->look().text, QStringLiteral("Expire dans 2 h"));
    EXPECT_GT(badge->sizeHint().width(), 0);
    saveShot(badge, QStringLiteral("expiry_badge_fr"));
    // From 22:59 to 23:01, which crosses the one-hour mark: the wording goes from hours to minutes
    // without anyone touching the badge.
    clock.advance(std::chrono::minutes(2));
    EXPECT_EQ(badge->look().text, QStringLiteral("Expire dans 59 min"));
    // Now 00:01 on the next day, one minute past the end of the expiry day.
    clock.advance(std::chrono::minutes(60));
    EXPECT_EQ(badge->look().text, QStringLiteral("Expiré"));
    // Deleting a child widget by hand also takes it off its parent, so the window does not delete
    // it again. The timer count must fall back at once, or a badge that is gone would still be
    // called by the clock.
    delete badge;
    EXPECT_EQ(clock.activeTimerCount(), before);

    // About 72 hours are left here, above the 48-hour limit, so the badge is hidden. Its size hint
    // is then zero, and it asks for no room in a layout.
    ExpiryBadge none(at(3, 0), 9);
    EXPECT_EQ(none.sizeHint(), QSize(0, 0));
}

TEST(StarRow, StarsAndCountText)
{
    using S = StarRow::Star;
    // A half star needs a fraction of at least one half: 3.5 has one, while 3.4 drops its fraction
    // and shows three full stars. The list has five entries whatever the rating.
    EXPECT_EQ(StarRow::stars(3.5), (QList<S>{S::Full, S::Full, S::Full, S::Half, S::Empty}));
    EXPECT_EQ(StarRow::stars(3.4), (QList<S>{S::Full, S::Full, S::Full, S::Empty, S::Empty}));
    EXPECT_EQ(StarRow::stars(0), (QList<S>(5, S::Empty)));
    // Without ratings the text is a dash, not an average of 0.
    EXPECT_EQ(StarRow::countText(0, 0), QStringLiteral("—"));
    EXPECT_EQ(StarRow::countText(13.0 / 3, 3), QStringLiteral("4.3 (3)"));
    StarRow shown(13.0 / 3, 18, 3, true), bare(4, 28, 0, false);
    EXPECT_EQ(shown.text(), QStringLiteral("4.3 (3)"));
    EXPECT_TRUE(bare.text().isEmpty());
    // The bare row's width is scaled from 28 px stars to 18 px ones, and the shown row must be
    // wider still because of its text. The multiplication has to come first: in integers 18 / 28
    // alone is 0, and the check would then pass for any width.
    EXPECT_GT(shown.sizeHint().width(), bare.sizeHint().width() * 18 / 28);
}

} // namespace
