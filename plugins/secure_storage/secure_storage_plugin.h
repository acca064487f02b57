// The secure store: the system keyring through QtKeychain, or memory when there is no session
// bus to reach a keyring (nothing is ever written to disk in clear).
#pragma once

#include "korvani/platform.h"

#include <QHash>

namespace plugins {

class KeychainStore final : public platform::SecureStore
{
public:
    explicit KeychainStore(QString service = QStringLiteral("korvani"));
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
    QCoro::Task<bool> contains(QString key) override;

private:
    QString m_service;
};

class MemoryStore final : public platform::SecureStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
    QCoro::Task<bool> contains(QString key) override;

private:
    QHash<QString, QString> m_values;
};

// Whether a session bus is there for the keyring.
bool hasSessionBus();

} // namespace plugins
