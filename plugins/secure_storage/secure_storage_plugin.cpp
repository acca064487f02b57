/*
 * Keeps secrets by key behind one interface with two backings, chosen at registration: QtKeychain
 * when a session bus is found, a hash in memory otherwise. Each keychain operation builds a job in
 * its coroutine frame, awaits it through finish() and only then reads its error, which failure()
 * turns into an exception.
 */
#include "secure_storage_plugin.h"

#include "korvani/plugins.h"

#include <QCoroSignal>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <qt6keychain/keychain.h>

#include <memory>

namespace plugins {

namespace {

template<class Job>
QCoro::Task<> finish(Job &job)
{
    // The job is a local of the awaiting coroutine, which destroys it; left on, QtKeychain's
    // automatic deletion would delete it as well.
    job.setAutoDelete(false);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
}

// The code carries QtKeychain's error number: AccessDeniedByUser, value 3, becomes
// "keychain_error_3".
platform::PlatformException failure(const QKeychain::Job &job)
{
    // The error text names the key at most, never the value.
    return platform::PlatformException(QStringLiteral("keychain_error_%1").arg(int(job.error())),
                                       job.errorString());
}

} // namespace

KeychainStore::KeychainStore(QString service) : m_service(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainStore::read(QString key)
{
    QKeychain::ReadPasswordJob job(m_service);
    job.setKey(key);
    co_await finish(job);
    if (job.error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job.error() != QKeychain::NoError)
        throw failure(job);
    co_return job.textData();
}

QCoro::Task<> KeychainStore::write(QString key, QString value)
{
    QKeychain::WritePasswordJob job(m_service);
    job.setKey(key);
    job.setTextData(value);
    co_await finish(job);
    if (job.error() != QKeychain::NoError)
        throw failure(job);
}

QCoro::Task<> KeychainStore::remove(QString key)
{
    QKeychain::DeletePasswordJob job(m_service);
    job.setKey(key);
    co_await finish(job);
    // A key that is not there counts as removed, so a repeated removal succeeds.
    if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
        throw failure(job);
}

QCoro::Task<bool> KeychainStore::contains(QString key)
{
    // Reads the entry itself, so a keychain failure throws rather than passing for an absent key.
    co_return (co_await read(key)).has_value();
}

QCoro::Task<std::optional<QString>> MemoryStore::read(QString key)
{
    auto it = m_values.constFind(key);
    co_return it == m_values.cend() ? std::nullopt : std::optional<QString>(*it);
}

QCoro::Task<> MemoryStore::write(QString key, QString value)
{
    m_values.insert(key, value);
    co_return;
}

QCoro::Task<> MemoryStore::remove(QString key)
{
    m_values.remove(key);
    co_return;
}

QCoro::Task<bool> MemoryStore::contains(QString key)
{
    co_return m_values.contains(key);
}

bool hasSessionBus()
{
    // Without the address variable the bus socket is looked for in the runtime folder,
    // /run/user/1000/bus for instance. No connection is tried.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

} // namespace plugins

extern "C" void UI_CALL SecureStoragePluginRegisterWithRegistrar(UiPluginRegistrarRef registrar)
{
    if (!registrar)
        return;
    if (plugins::hasSessionBus()) {
        platform::install<platform::SecureStore>(std::make_shared<plugins::KeychainStore>());
    } else {
        qWarning("No session bus for the keyring: secure entries are kept in memory only.");
        platform::install<platform::SecureStore>(std::make_shared<plugins::MemoryStore>());
    }
}
