#include "kit/completer.h"
#include "kit/guard.h"
#include "kit/latest_load.h"
#include "kit/spawn.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// Counts the frames still holding one, so a test sees that a coroutine ended and freed its locals.
struct FrameMark
{
    explicit FrameMark(int &live) : live(live) { ++live; }
    ~FrameMark() { --live; }
    int &live;
};

// A list that loads rows the way screens and controllers do: a guard across the await, and the
// latest load's answer kept.
class Owner : public QObject
{
public:
    QCoro::Task<> load(kit::Completer<QStringList> answer, int &frames)
    {
        const FrameMark mark(frames);
        const kit::Guard self(this);
        const kit::LatestLoad::Ticket ticket = m_load.start();
        ++started;
        QStringList got = co_await answer.task();
        if (!self || !m_load.isLatest(ticket))
            co_return;
        rows = std::move(got);
        ++stored;
    }

    // Continues the latest load (its next page): a newer load makes it stale, a page does not.
    QCoro::Task<> loadMore(kit::Completer<QStringList> answer)
    {
        const kit::Guard self(this);
        const kit::LatestLoad::Ticket ticket = m_load.latest();
        QStringList got = co_await answer.task();
        if (!self || !m_load.isLatest(ticket))
            co_return;
        rows += got;
    }

    void reset() { m_load.invalidate(); }

    QStringList rows;
    int started = 0;
    int stored = 0;

private:
    kit::LatestLoad m_load;
};

TEST(Guard, AnOwnerDeletedDuringTheAwaitIsNotTouchedAndTheFrameEnds)
{
    const int failuresBefore = kit::spawnFailureCount();
    auto owner = std::make_unique<Owner>();
    kit::Completer<QStringList> answer;
    int frames = 0;
    kit::spawn(owner->load(answer, frames), "guarded load");
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(owner->started, 1);

    owner.reset(); // the screen closes while the read is on its way
    answer.complete({"late"}); // a touch of the deleted owner is a heap use after free here
    EXPECT_EQ(frames, 0) << "the coroutine ended at its check and freed its frame";
    EXPECT_EQ(kit::spawnFailureCount(), failuresBefore);
}

TEST(Guard, WatchesLikeTheObjectItGuards)
{
    auto owner = std::make_unique<QObject>();
    const kit::Guard self(owner.get());
    const kit::Guard copy = self; // a lambda's capture watches the same object
    EXPECT_TRUE(self);
    EXPECT_FALSE(self.isNull());
    EXPECT_EQ(self.data(), owner.get());
    EXPECT_EQ(static_cast<QObject *>(copy), owner.get());
    const QPointer<QObject> kept = self; // a callee that keeps watching it
    EXPECT_EQ(kept.data(), owner.get());
    owner.reset();
    EXPECT_FALSE(self);
    EXPECT_FALSE(copy);
    EXPECT_TRUE(self.isNull());
    EXPECT_EQ(self.data(), nullptr);
    EXPECT_TRUE(kept.isNull());
}

TEST(LatestLoad, AnswersInAnyOrderKeepOnlyTheLatestLoad)
{
    struct Case
    {
        const char *name;
        bool firstAnswersFirst;
    };
    for (const Case &c : {Case{"in order", true}, Case{"out of order", false}}) {
        SCOPED_TRACE(c.name);
        Owner owner;
        int frames = 0;
        kit::Completer<QStringList> first, second;
        kit::spawn(owner.load(first, frames), "first load");
        kit::spawn(owner.load(second, frames), "second load");
        if (c.firstAnswersFirst) {
            first.complete({"stale"});
            second.complete({"latest"});
        } else {
            second.complete({"latest"});
            first.complete({"stale"});
        }
        EXPECT_EQ(owner.rows, QStringList{"latest"});
        EXPECT_EQ(owner.stored, 1) << "the stale answer is dropped, never stored and replaced";
        EXPECT_EQ(frames, 0);
    }
}

TEST(LatestLoad, APageContinuesTheLatestLoadAndAResetDropsWhatIsOnItsWay)
{
    Owner owner;
    int frames = 0;
    kit::Completer<QStringList> first, page;
    kit::spawn(owner.load(first, frames), "first load");
    first.complete({"a"});
    kit::spawn(owner.loadMore(page), "next page");
    page.complete({"b"});
    EXPECT_EQ(owner.rows, (QStringList{"a", "b"})) << "a page keeps the load's ticket";

    kit::Completer<QStringList> stalePage, reload;
    kit::spawn(owner.loadMore(stalePage), "stale page");
    kit::spawn(owner.load(reload, frames), "reload");
    stalePage.complete({"c"});
    EXPECT_EQ(owner.rows, (QStringList{"a", "b"})) << "a page of a replaced load is dropped";
    reload.complete({"x"});
    EXPECT_EQ(owner.rows, QStringList{"x"});

    kit::Completer<QStringList> beforeReset;
    kit::spawn(owner.load(beforeReset, frames), "load before a reset");
    owner.reset();
    beforeReset.complete({"gone"});
    EXPECT_EQ(owner.rows, QStringList{"x"}) << "a reset makes the answer on its way stale";
}

} // namespace
