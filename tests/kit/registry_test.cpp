/*
 * Checks how a Registry owns controllers, one per type: put() starts a controller, and remove(),
 * closeScope() or clear() closes it, with the object itself deleted later. An entry belongs to the
 * scope set when it was registered unless it is permanent, and a scope can be hidden and restored
 * without closing its entries. The controllers report their starts and closes to a Counts owned by
 * the test, so the numbers can be read after a controller is gone.
 */
#include "kit/registry.h"

#include <QCoreApplication>
#include <QEvent>
#include <gtest/gtest.h>

namespace {

struct Counts
{
    int inits = 0;
    int closes = 0;
};

class FirstController : public kit::Controller
{
public:
    explicit FirstController(Counts *counts, int tag = 0) : m_counts(counts), tag(tag) {}
    void onInit() override
    {
        // `registry` is null unless the test sets it, so the lookup runs in just the test that
        // needs it.
        ++m_counts->inits;
        // Start-up may look itself up: it is already registered.
        foundSelfAtInit = registry && registry->find<FirstController>() == this;
    }
    void onClose() override { ++m_counts->closes; }

    Counts *m_counts;
    int tag;
    kit::Registry *registry = nullptr;
    bool foundSelfAtInit = false;
};

class SecondController : public kit::Controller
{
public:
    explicit SecondController(Counts *counts) : m_counts(counts) {}
    void onInit() override { ++m_counts->inits; }
    void onClose() override { ++m_counts->closes; }
    Counts *m_counts;
};

void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(Registry, RegisteringStartsAndDuplicateKeepsTheFirst)
{
    kit::Registry registry;
    Counts counts;
    auto *first = new FirstController(&counts, 1);
    // Must be set before put(), which calls onInit() straight away.
    first->registry = &registry;
    EXPECT_FALSE(registry.isRegistered<FirstController>());
    EXPECT_EQ(registry.put(first), first);
    EXPECT_EQ(counts.inits, 1);
    EXPECT_TRUE(first->foundSelfAtInit);

    QPointer<FirstController> second = new FirstController(&counts, 2);
    EXPECT_EQ(registry.put(second.data()), first) << "the registered instance wins";
    // Holds without flushDeletes(): the rejected duplicate is deleted inside put(), not later.
    EXPECT_TRUE(second.isNull()) << "the new one is dropped";
    EXPECT_EQ(counts.inits, 1) << "the dropped one never starts";
    EXPECT_EQ(registry.find<FirstController>()->tag, 1);
    EXPECT_EQ(registry.find<SecondController>(), nullptr);

    int made = 0;
    // Takes a function instead of an object, so nothing is built when the type is already
    // registered.
    auto *again = registry.findOrPut<FirstController>([&] {
        ++made;
        return new FirstController(&counts, 3);
    });
    EXPECT_EQ(again, first);
    EXPECT_EQ(made, 0);
}

TEST(Registry, PermanentNeedsForceAndForcedRemovalCloses)
{
    kit::Registry registry;
    Counts counts;
    // The second argument marks the entry as permanent.
    QPointer<FirstController> permanent = registry.put(new FirstController(&counts), true);
    QPointer<SecondController> plain = registry.put(new SecondController(&counts));

    EXPECT_FALSE(registry.remove<FirstController>());
    EXPECT_TRUE(registry.isRegistered<FirstController>());
    EXPECT_EQ(counts.closes, 0);

    EXPECT_TRUE(registry.remove<FirstController>(/*force=*/true));
    EXPECT_FALSE(registry.isRegistered<FirstController>());
    EXPECT_EQ(counts.closes, 1);

    EXPECT_TRUE(registry.remove<SecondController>());
    // The count rises at removal, while both objects live on until flushDeletes() below.
    EXPECT_EQ(counts.closes, 2);
    EXPECT_FALSE(registry.remove<SecondController>()) << "nothing left to remove";

    flushDeletes();
    EXPECT_TRUE(permanent.isNull());
    EXPECT_TRUE(plain.isNull());
}

TEST(Registry, RouteScopedEntriesCloseWithTheirRoute)
{
    kit::Registry registry;
    Counts counts;
    // Registered before any route: belongs to none.
    registry.put(new SecondController(&counts));
    registry.setScope(7);
    QPointer<FirstController> scoped = registry.put(new FirstController(&counts));
    // Moving on to scope 8 shows that an entry keeps the scope it was registered in, whatever
    // scope is current when it closes.
    registry.setScope(8);

    registry.closeScope(8);
    EXPECT_TRUE(registry.isRegistered<FirstController>()) << "another route closing leaves it";
    registry.closeScope(7);
    EXPECT_FALSE(registry.isRegistered<FirstController>());
    EXPECT_TRUE(registry.isRegistered<SecondController>());
    EXPECT_EQ(counts.closes, 1);
    flushDeletes();
    EXPECT_TRUE(scoped.isNull());

    // A permanent entry made during a route outlives it.
    registry.setScope(9);
    registry.put(new FirstController(&counts), true);
    registry.closeScope(9);
    EXPECT_TRUE(registry.isRegistered<FirstController>());

    registry.clear();
    EXPECT_EQ(registry.size(), 0);
    // One close from scope 7, then clear() closes the other two, the permanent one included and
    // without force.
    EXPECT_EQ(counts.closes, 3);
}

TEST(Registry, HiddenScopeIsOutOfSightUntilRestoredOrClosed)
{
    kit::Registry registry;
    Counts counts;
    registry.setScope(3);
    auto *first = registry.put(new FirstController(&counts));
    registry.put(new SecondController(&counts));

    registry.hideScope(3);
    EXPECT_FALSE(registry.isRegistered<FirstController>());
    EXPECT_EQ(counts.closes, 0) << "hidden, not closed";
    // Registered meanwhile for good: it stays, and the hidden one of its type closes.
    registry.setScope(4);
    // The hidden entry does not count as a duplicate, so put() accepts this one where it would
    // otherwise return `first`.
    auto *permanent = registry.put(new FirstController(&counts), true);
    ASSERT_NE(permanent, first);
    registry.restoreScope(3);
    EXPECT_EQ(registry.find<FirstController>(), permanent);
    EXPECT_TRUE(registry.isRegistered<SecondController>()) << "back in sight";
    // Both hidden entries come up for restoring: SecondController returns, while `first` finds its
    // type taken and is closed, which makes one close.
    EXPECT_EQ(counts.closes, 1);

    registry.hideScope(3);
    registry.closeScope(3);
    EXPECT_EQ(counts.closes, 2) << "a hidden entry closes with its route";
    // Nothing of scope 3 is left to restore, since closing it also dropped what was hidden.
    registry.restoreScope(3);
    EXPECT_FALSE(registry.isRegistered<SecondController>());
}

} // namespace
