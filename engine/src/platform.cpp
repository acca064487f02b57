/*
 * Keeps the process's table of services, each held as an untyped shared pointer under a text key,
 * and reports changes of the host window's state. Installing under a key replaces what was there,
 * and a lookup shares ownership, so a service found earlier outlives its removal from the table.
 */
#include "korvani/platform.h"

#include <QHash>

namespace platform {

// toString() reads m_code and m_message, so the class must declare both before m_what.
PlatformException::PlatformException(QString code, QString message)
    : m_code(std::move(code)), m_message(std::move(message)),
      m_what(toString().toStdString())
{
}

const char *PlatformException::what() const noexcept
{
    return m_what.c_str();
}

QString PlatformException::toString() const
{
    return QStringLiteral("PlatformException(code: %1, message: %2)").arg(m_code, m_message);
}

Shell::~Shell() = default;

void Shell::setHostState(Qt::ApplicationState state)
{
    if (state == m_hostState)
        return;
    // Stored before the signal goes out, so a slot that sets the same state again returns at once
    // instead of recursing.
    m_hostState = state;
    emit hostStateChanged(state);
}

AppLinks::~AppLinks() = default;
FileDialog::~FileDialog() = default;
CloudCore::~CloudCore() = default;
SecureStore::~SecureStore() = default;
UserVerification::~UserVerification() = default;
PrintDialog::~PrintDialog() = default;
ShareSheet::~ShareSheet() = default;
SmsCode::~SmsCode() = default;
BrowserOpen::~BrowserOpen() = default;

namespace {
// Every library of the process shares this one table (the library is shared), UI thread only.
QHash<QString, std::shared_ptr<void>> &services()
{
    static QHash<QString, std::shared_ptr<void>> table;
    return table;
}
} // namespace

namespace detail {
void install(const char *key, std::shared_ptr<void> service)
{
    if (service)
        services().insert(QString::fromLatin1(key), std::move(service));
    else
        services().remove(QString::fromLatin1(key));
}

std::shared_ptr<void> find(const char *key)
{
    // An unknown key gives a null pointer.
    return services().value(QString::fromLatin1(key));
}
} // namespace detail

void uninstallAll()
{
    // Move out first: a service's destructor may look others up.
    auto old = std::move(services());
    // A moved-from table has no promised content; clearing it makes lookups during the destructors
    // below find nothing.
    services().clear();
    old.clear();
}

} // namespace platform
