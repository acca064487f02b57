// reported:
// Every catch here passes its failure on or says why nothing is shown; scripts/failures-check must
// report none of them.
#include "data/failure.h"

QCoro::Task<QList<Row>> Repository::rows()
{
    try {
        co_return co_await read();
    } catch (const supabase::PostgrestException &e) {
        throw RefusalException(refusalOf(e));
    } catch (...) {
        throw;
    }
}

QCoro::Task<std::optional<Failure>> Controller::save()
{
    try {
        co_await m_repository.save();
    } catch (...) {
        co_return currentFailure();
    }
    try {
        co_await m_repository.save();
    } catch (const std::exception &e) {
        co_return Failure::of(e);
    }
    try {
        co_await m_repository.save();
    } catch (...) {
        m_pending = std::current_exception();
    }
    co_return std::nullopt;
}

QCoro::Task<> Controller::reload()
{
    try {
        co_await loadRows();
    } catch (const std::exception &e) {
        // A live reload: the next change reads again.
        qCWarning(lcRows, "reload failed: %s", e.what());
    }
    try {
        co_await loadRows();
    } catch (...) { // The next change reads again.
    }
    try {
        co_await loadRows();
        // The next change reads again, and the screen keeps what it showed.
    } catch (...) {
    }
    try {
        co_await loadRows();
        // The next change reads again.
    }
    catch (...) {
    }
    try {
        co_await loadRows();
    } catch (...) {
        /* The next change reads again. */
    }
    try {
        co_await loadRows();
    } catch (...) {
        qCWarning(lcRows, "reload failed: %s", "{ a brace in a text }");
        throw;
    }
}

// A comment may name a catch (...) { without being one, and so may a text:
const char *kText = "catch (...) { }";
const char *kRaw = R"(catch (...) { })";
const auto kSeparated = 1'000'000;
const QChar kSlash = u'/';

void nested()
{
    try {
        run();
    } catch (...) {
        try {
            undo();
        } catch (...) {
            // Undoing is best effort; the first failure is what the caller hears.
        }
        throw;
    }
}
