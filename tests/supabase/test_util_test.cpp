// The test helpers themselves: a hung task fails its test within the bound, and a task that ends
// after the bound finishes harmlessly.
#include "test_util.h"

#include <QCoroTimer>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace std::chrono_literals;

namespace {

TEST(TestUtil, AwaitFailsWithinItsBound)
{
    bool finished = false;
    auto late = [](bool *finished) -> QCoro::Task<int> {
        co_await QCoro::sleepFor(300ms);
        *finished = true;
        co_return 1;
    };
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_THROW(testutil::await(late(&finished), 100ms), std::runtime_error);
    EXPECT_LT(elapsed.elapsed(), 300);
    // It ends after its waiter gave up, writing nowhere it should not.
    EXPECT_TRUE(testutil::eventually([&] { return finished; }));

    EXPECT_EQ(testutil::await([]() -> QCoro::Task<int> { co_return 7; }()), 7);
    EXPECT_THROW(testutil::await([]() -> QCoro::Task<> {
                     throw std::logic_error("boom");
                     co_return;
                 }()),
                 std::logic_error);
}

} // namespace
