// reported: 10 20 32 38 42 47 52 67 74
// Every catch listed above is one scripts/failures-check must report: each answers a value or
// logs, and says nowhere it may why nothing is shown.
#include "data/failure.h"

QCoro::Task<QList<Row>> Repository::rows()
{
    try {
        co_return co_await read();
    } catch (...) {
        co_return {};
    }
}

QCoro::Task<bool> Repository::isOpen()
{
    bool open = false;
    try {
        open = co_await readOpen();
    } catch (const std::exception &e) {
        qCDebug(lcRows, "not read: %s", e.what());
        open = false;
    }
    co_return open;
}

QCoro::Task<> Controller::reload()
{
    try {
        // Reads the rows again (a comment above another statement says nothing of the catch).
        co_await loadRows();
    } catch (...) {
    }
    // Nor does one cut off from the catch by a blank line.

    try {
        co_await loadRows();
    } catch (...) {
    }
    try {
        co_await loadRows();
    } catch (const std::exception &e) {
        qCWarning(lcRows, "// a text is no comment, nor does it throw: %s", e.what());
    }
    try {
        co_await loadRows();
    } catch (const std::exception &e) {
        qCWarning(lcRows, "throw currentFailure() std::current_exception() %s", e.what());
    }
    try {
        co_await loadRows();
    } catch (...) {
        m_rows.clear(); m_thrower = nullptr; m_failureOf = 0;
    }
}

// A text with an opening brace does not hide the catches after it.
const char *kBrace = "{";

void nested()
{
    try {
        run();
    } catch (...) {
        try {
            undo();
        } catch (...) {
        }
        // Run is best effort.
    }
    const int kSeparated = 1'000;
    try {
        run();
    } catch (...) {
        m_done = false;
    }
}
