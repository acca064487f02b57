#pragma once
// Waiting on the live backend with the event loop running. ctest runs many programs side by side,
// each with its own database and gateway, and under the sanitizers a channel join or a reply can
// take many seconds on a loaded machine: bounds are stretched so that only a real hang fails.
// KORVANI_TEST_WAIT_SCALE sets the stretch (4 unless set).
#include <QTest>
#include <QtGlobal>

#include <functional>

namespace testsupport {

inline int waitScale()
{
    static const int scale = [] {
        bool ok = false;
        const int value = qEnvironmentVariableIntValue("KORVANI_TEST_WAIT_SCALE", &ok);
        return ok && value > 0 ? value : 4;
    }();
    return scale;
}

inline bool waitFor(const std::function<bool()> &done, int timeoutMs = 10000)
{
    return QTest::qWaitFor(done, timeoutMs * waitScale());
}

} // namespace testsupport
