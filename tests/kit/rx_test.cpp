/*
 * Pins down when kit::Rx calls its subscribers: on a changed value, on refresh() and once per
 * update(), but not for an equal value. A subscription is tied to a QObject and ends with it.
 */
#include "kit/rx.h"

#include <QList>
#include <QString>
#include <gtest/gtest.h>

namespace {

// Has no operator==, so Rx cannot compare two values and notifies on each set.
struct NoEquality
{
    int n = 0;
};

TEST(Rx, NotifiesOnChangeOnlyAndPassesTheValue)
{
    kit::Rx<QString> name(QStringLiteral("a"));
    QObject view;
    QStringList seen;
    // Subscribing does not replay the current value: the initial "a" never reaches seen.
    name.subscribe(&view, [&](const QString &v) { seen << v; });

    name.set(QStringLiteral("a"));
    name = QStringLiteral("b");
    name.set(QStringLiteral("b"));
    name.refresh();
    EXPECT_EQ(seen, (QStringList{"b", "b"})) << "same value is silent, refresh always notifies";

    kit::Rx<NoEquality> opaque;
    int calls = 0;
    opaque.subscribe(&view, [&] { ++calls; });
    opaque.set(NoEquality{});
    opaque.set(NoEquality{});
    EXPECT_EQ(calls, 2) << "without == every set is a change";
}

TEST(Rx, SubscriptionEndsWithItsOwner)
{
    kit::Rx<int> value(0);
    int calls = 0;
    {
        QObject view;
        value.subscribe(&view, [&] { ++calls; });
        value = 1;
    }
    // The view is already destroyed here, so calls stays at 1.
    value = 2;
    EXPECT_EQ(calls, 1);

    // And the other way: an Rx that dies first leaves the view unharmed.
    QObject view;
    {
        kit::Rx<int> shortLived(0);
        shortLived.subscribe(&view, [&] { ++calls; });
    }
    EXPECT_EQ(calls, 1);
}

TEST(Rx, ListUpdateNotifiesOnce)
{
    kit::Rx<QList<int>> list;
    QObject view;
    int calls = 0;
    QList<int> last;
    list.subscribe(&view, [&](const QList<int> &v) {
        ++calls;
        last = v;
    });
    // All 100 appends run inside one callback, so the subscriber sees only the finished list.
    list.update([](QList<int> &l) {
        for (int i = 0; i < 100; ++i)
            l.append(i);
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(last.size(), 100);

    list.set(QList<int>(last)); // equal list: silent
    EXPECT_EQ(calls, 1);
    list.set({});
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(list().isEmpty());
}

} // namespace
