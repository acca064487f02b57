/*
 * Drives an Overlay inside a 480 pixel column of a wider window and checks how dialogs, bottom
 * sheets and message bars open, stack, close and answer. Each dialog or sheet is a coroutine task:
 * collect() awaits it and writes the outcome to an Answer, so a test can look at it right after a
 * click, a key press or closeTop(). Closed widgets die through deferred deletion, which flush()
 * carries out. Message bar timing runs on a ManualClock that the test moves by hand, and a switch
 * of the shared Locale closes everything that is open.
 */
#include "kit/clock.h"
#include "kit/overlay.h"
#include "kit/ui_locale.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// What a caller of an overlay got back, if anything yet.
struct Answer
{
    bool done = false;
    // Starts as a valid value, because a dismissal answers an invalid QVariant and the two must be
    // told apart.
    QVariant value = QStringLiteral("unset");
};

// The task is taken by value so that it lives in the coroutine's frame, while `answer` is a plain
// pointer and must outlive the wait. The body starts running at the call, so the overlay is open
// by the time collect() returns.
QCoro::Task<> collect(QCoro::Task<QVariant> task, Answer *answer)
{
    answer->value = co_await task;
    answer->done = true;
}

class OverlayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(800, 700);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        column = new QWidget;
        column->setFixedWidth(480);
        layout->addWidget(column, 0, Qt::AlignHCenter);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Comes after the window is exposed, when the layout has given the column its real size.
        overlay.setHost(column);
    }

    // A dialog body with an "OK" button that answers `true`.
    QWidget *confirmBody(QPushButton **ok)
    {
        auto *body = new QWidget;
        auto *layout = new QVBoxLayout(body);
        layout->addWidget(new QLabel(QStringLiteral("Sure?")));
        *ok = new QPushButton(QStringLiteral("OK"));
        layout->addWidget(*ok);
        // close() is static and gets no overlay, just the button, so the entry to close has to be
        // found from that widget. The button is also the connection's context, so the connection
        // ends with it.
        QObject::connect(*ok, &QPushButton::clicked, *ok, [b = *ok] { kit::Overlay::close(b, true); });
        return body;
    }

    // childAt() returns the deepest visible child at the point; the loop climbs from there to the
    // direct child of the column. Returns null where the column has no child.
    QWidget *layerAt(QPoint p) const
    {
        QWidget *w = column->childAt(p);
        while (w && w->parentWidget() != column)
            w = w->parentWidget();
        return w;
    }

    // deleteLater() takes effect when its event is delivered, and no event loop runs between the
    // steps of a test, so the pending deletions are sent by hand.
    static void flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    QWidget window;
    QWidget *column = nullptr;
    // Declared after the window, so it is destroyed first, while its host column still exists.
    kit::Overlay overlay;
};

TEST_F(OverlayTest, DialogAnswersTheValueItIsClosedWith)
{
    QPushButton *ok = nullptr;
    QWidget *body = confirmBody(&ok);
    Answer answer;
    auto task = collect(overlay.dialog(body), &answer);

    EXPECT_EQ(overlay.openCount(), 1);
    QWidget *layer = body->parentWidget();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->parentWidget(), column) << "drawn inside the column, not a window of its own";
    // The layer fills the whole column, so a tap beside the body lands on the layer.
    EXPECT_EQ(layer->geometry(), column->rect());
    EXPECT_FALSE(body->isWindow());
    EXPECT_EQ(body->geometry().center(), column->rect().center());
    // 40 pixels stay free on each side: 480 - 80 leaves at most 400 for the body.
    EXPECT_LE(body->width(), 480 - 2 * 40);

    // A tap on the content (not on the button) is not a tap outside.
    QTest::mouseClick(body, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_FALSE(answer.done);

    QTest::mouseClick(ok, Qt::LeftButton);
    // The click resumes the waiting coroutine before mouseClick() returns, so no events need to be
    // processed first.
    EXPECT_TRUE(answer.done);
    EXPECT_EQ(answer.value, QVariant(true));
    EXPECT_EQ(overlay.openCount(), 0);
    // The closed body is still alive at this point: the click came from a button inside it, and
    // its deletion waits for flush().
    QPointer<QWidget> gone = body;
    flush();
    EXPECT_TRUE(gone.isNull());
}

TEST_F(OverlayTest, TapOutsideOrEscapeAnswersNothingUnlessNotDismissible)
{
    struct Case
    {
        const char *how;
        bool dismissible;
        bool closes;
    };
    const Case cases[] = {
        {"tap", true, true},
        {"escape", true, true},
        {"tap", false, false},
        {"escape", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.how) + (c.dismissible ? " dismissible" : " fixed"));
        QPushButton *ok = nullptr;
        kit::DialogOptions options;
        options.dismissible = c.dismissible;
        Answer answer;
        auto task = collect(overlay.dialog(confirmBody(&ok), options), &answer);
        // A centred body at most 400 wide starts at x = 40 or later, so (5, 5) hits the bare
        // layer.
        QWidget *layer = layerAt(QPoint(5, 5));
        ASSERT_NE(layer, nullptr);
        if (std::string(c.how) == "tap")
            QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(5, 5));
        else
            QTest::keyClick(layer, Qt::Key_Escape);
        EXPECT_EQ(answer.done, c.closes);
        if (c.closes) {
            EXPECT_FALSE(answer.value.isValid()) << "dismissal answers nothing";
        } else {
            // A fixed dialog is still open here; its button ends it so that the next case starts
            // with none and `answer` is not left with a waiter.
            QTest::mouseClick(ok, Qt::LeftButton);
            EXPECT_EQ(answer.value, QVariant(true));
        }
        // Removes the closed layer, so layerAt() in the next round cannot meet it.
        flush();
    }
}

TEST_F(OverlayTest, BottomSheetSitsAtTheBottomAndStacksAboveADialog)
{
    QPushButton *ok = nullptr;
    Answer dialogAnswer, sheetAnswer;
    auto t1 = collect(overlay.dialog(confirmBody(&ok)), &dialogAnswer);
    auto *sheet = new QLabel(QStringLiteral("sheet"));
    sheet->setMinimumHeight(120);
    auto t2 = collect(overlay.bottomSheet(sheet), &sheetAnswer);

    EXPECT_EQ(overlay.openCount(), 2);
    EXPECT_EQ(sheet->geometry().bottom(), column->rect().bottom());
    EXPECT_EQ(sheet->width(), column->width());

    EXPECT_TRUE(overlay.closeTop(QStringLiteral("picked")));
    EXPECT_EQ(sheetAnswer.value, QVariant(QStringLiteral("picked")));
    EXPECT_FALSE(dialogAnswer.done) << "only the topmost closes";
    // No flush() has run since the sheet closed, so whatever it leaves behind must already be out
    // of the way for the tap to reach the dialog's layer.
    QTest::mouseClick(layerAt(QPoint(5, 5)), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(dialogAnswer.done);
    EXPECT_FALSE(dialogAnswer.value.isValid());
}

TEST_F(OverlayTest, OneMessageBarAtATimeAndANewOneReplacesIt)
{
    kit::ManualClock clock;
    kit::ScopedClock scoped(&clock);
    kit::MessageBarOptions still;
    // Without an animation the bar is at its final place at once, so the geometry can be checked
    // without moving the clock.
    still.animation = 0ms;

    QPointer<kit::MessageBar> first = overlay.showMessageBar(new QLabel("first"), still);
    ASSERT_EQ(overlay.currentMessageBar(), first);
    EXPECT_EQ(first->parentWidget(), column);
    EXPECT_EQ(first->geometry().topLeft(), QPoint(12, 12)) << "top of the column with its margin";
    // 12 pixels of margin on each side: 480 - 24 = 456.
    EXPECT_EQ(first->width(), 480 - 24);

    bool firstClosed = false;
    QObject::connect(first, &kit::MessageBar::closed, [&] { firstClosed = true; });
    QPointer<kit::MessageBar> second = overlay.showMessageBar(new QLabel("second"), still);
    EXPECT_TRUE(firstClosed) << "the showing bar is cancelled at once";
    EXPECT_EQ(overlay.currentMessageBar(), second);

    // A queued bar waits for its turn; a replacing one cancels the showing and the waiting.
    kit::MessageBarOptions queued = still;
    queued.replace = false;
    QPointer<kit::MessageBar> waiting = overlay.showMessageBar(new QLabel("waiting"), queued);
    EXPECT_EQ(overlay.waitingMessageBars(), 1);
    EXPECT_FALSE(waiting->isVisible());
    QPointer<kit::MessageBar> third = overlay.showMessageBar(new QLabel("third"), still);
    EXPECT_EQ(overlay.currentMessageBar(), third);
    EXPECT_EQ(overlay.waitingMessageBars(), 0);
    flush();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());
    EXPECT_TRUE(waiting.isNull()) << "a cancelled waiting bar never shows";

    // It stays for its duration on the kit's clock, then the next waiting one shows.
    QPointer<kit::MessageBar> after = overlay.showMessageBar(new QLabel("after"), queued);
    // `third` keeps the default duration, which comes to 2000 ms: it still shows at 1999 and gives
    // way at 1999 + 1.
    clock.advance(1999ms);
    EXPECT_EQ(overlay.currentMessageBar(), third);
    clock.advance(1ms);
    EXPECT_EQ(overlay.currentMessageBar(), after);
    EXPECT_TRUE(after->isVisible());

    // A tap dismisses it.
    QTest::mouseClick(after, Qt::LeftButton);
    EXPECT_EQ(overlay.currentMessageBar(), nullptr);
}

} // namespace

namespace {

TEST_F(OverlayTest, ALanguageSwitchClosesEveryDialogAndSheetAndCancelsTheBars)
{
    // This clock is not advanced in the test, so the bars cannot run out by themselves and their
    // end must come from the switch.
    kit::ManualClock clock;
    kit::ScopedClock scoped(&clock);
    kit::Locale &locale = kit::Locale::instance();
    // The shared locale may be in either language after earlier tests; starting from ar makes the
    // switch to fr a real change.
    locale.setLanguage(QStringLiteral("ar"));
    QPushButton *ok = nullptr;
    Answer dialogAnswer, sheetAnswer;
    auto dialog = collect(overlay.dialog(confirmBody(&ok), {.dismissible = false}), &dialogAnswer);
    auto sheet = collect(overlay.bottomSheet(new QLabel(QStringLiteral("sheet"))), &sheetAnswer);
    kit::MessageBarOptions still;
    still.animation = 0ms;
    QPointer<kit::MessageBar> bar = overlay.showMessageBar(new QLabel(QStringLiteral("bar")), still);
    overlay.showMessageBar(new QLabel(QStringLiteral("waiting")), {.replace = false});
    ASSERT_EQ(overlay.openCount(), 2);

    locale.setLanguage(QStringLiteral("fr"));
    EXPECT_EQ(overlay.openCount(), 0) << "even a dialog a tap outside cannot close";
    EXPECT_TRUE(dialogAnswer.done);
    EXPECT_FALSE(dialogAnswer.value.isValid()) << "answered as a dismissal";
    EXPECT_TRUE(sheetAnswer.done);
    EXPECT_FALSE(sheetAnswer.value.isValid());
    EXPECT_EQ(overlay.currentMessageBar(), nullptr);
    EXPECT_EQ(overlay.waitingMessageBars(), 0);

    Answer after;
    auto next = collect(overlay.dialog(confirmBody(&ok)), &after);
    locale.setLanguage(QStringLiteral("fr"));
    EXPECT_EQ(overlay.openCount(), 1) << "the same language again closes nothing";
    locale.setLanguage(QStringLiteral("ar"));
    EXPECT_TRUE(after.done);
}

} // namespace
