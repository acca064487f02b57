// Live row events arrive in bursts (a bulk write sends one per row); the reload they start must
// not run once per event.
#include "presentation/controllers/common/role_controller_support.h"

#include "kit/spawn.h"

#include <QCoroSignal>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

#include "wait.h"

namespace {

// Each run waits for the gate to open, so the test decides when a reload ends.
class Gate : public QObject
{
    Q_OBJECT
public:
    void open() { QTimer::singleShot(0, this, &Gate::opened); }
Q_SIGNALS:
    void opened();
};

TEST(CoalescedReload, ABurstRunsOnceMoreAfterTheRunningReloadAndAFailureDoesNotStickIt)
{
    Gate gate;
    int runs = 0;
    bool fail = false;
    const std::function<void()> reload = roles::coalescedReload(
        [&]() -> QCoro::Task<> {
            ++runs;
            co_await qCoro(&gate, &Gate::opened);
            if (fail)
                throw std::runtime_error("refused");
        },
        QStringLiteral("test reload"));

    reload();
    EXPECT_EQ(runs, 1);
    for (int i = 0; i < 50; ++i)
        reload();
    EXPECT_EQ(runs, 1) << "events during a run wait for it";

    gate.open();
    ASSERT_TRUE(testsupport::waitFor([&] { return runs == 2; }));
    gate.open();
    QTest::qWait(20);
    EXPECT_EQ(runs, 2) << "one more run reads every event of the burst";

    // Idle again: the next event starts a run at once; its failure is reported, then the next
    // event runs again.
    const int failures = kit::spawnFailureCount();
    fail = true;
    reload();
    EXPECT_EQ(runs, 3);
    gate.open();
    ASSERT_TRUE(testsupport::waitFor([&] { return kit::spawnFailureCount() == failures + 1; }));
    fail = false;
    reload();
    EXPECT_EQ(runs, 4);
    gate.open();
    QTest::qWait(20);
    EXPECT_EQ(kit::spawnFailureCount(), failures + 1);
}

} // namespace

#include "live_reload_test.moc"
