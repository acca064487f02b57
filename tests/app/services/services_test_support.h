#pragma once

// Shared helpers of the service tests: a bounded wait for tasks, a backend client over the
// scripted server (signed in or not) and in-memory stand-ins for the platform services.
#include "qt_print.h"
#include "scripted_server.h"
#include "task_wait.h"
#include "wait.h"

#include "korvani/platform.h"
#include "supabase/client.h"
#include "supabase/local_storage.h"

#include <QCoroTask>
#include <QEventLoop>
#include <QHash>
#include <QTemporaryDir>
#include <QTimer>

#include <exception>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>

namespace servicetest {

// Runs a task to its end (at most `timeoutMs` of real time) and rethrows its failure.
using testsupport::await;

// A stored session the client restores at start; tokens are placeholders the scripted server
// never checks.
QString sessionJson(const QString &userId);

// A backend client over the scripted server, made the process's client for the test.
class ScriptedBackend
{
public:
    ScriptedBackend();
    ~ScriptedBackend();

    // Recreates the client; with a user id the stored session of that user is restored.
    void start(const std::optional<QString> &signedInUser = std::nullopt);
    void answerAll(int status, const QByteArray &body = {});
    // Waits (bounded) until no request of the client is in flight, so that no call started in
    // the background is left waiting when the client goes.
    void settle();

    testsupport::ScriptedServer server;
    std::shared_ptr<supabase::MemoryLocalStorage> sessionStore;
    std::unique_ptr<supabase::Client> client;
};

// Waits (bounded) until `client` has no request in flight.
void settle(supabase::Client *client);

// Plain preferences in a folder of their own for the test's lifetime.
class ScopedPreferences
{
public:
    ScopedPreferences();
    ~ScopedPreferences();

private:
    QTemporaryDir m_dir;
};

class MemorySecureStore : public platform::SecureStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
    QCoro::Task<bool> contains(QString key) override;

    QHash<QString, QString> items;
    bool failing = false; // every operation throws
};

} // namespace servicetest
