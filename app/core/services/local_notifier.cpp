/*
 * Shows messages through a single tray icon, created at the first one and reused afterwards.
 */
#include "core/services/local_notifier.h"

#include <QGuiApplication>
#include <QSystemTrayIcon>

LocalNotifier::~LocalNotifier() = default;

TrayNotifier::TrayNotifier() = default;

// Defined here because destroying the unique_ptr needs the complete QSystemTrayIcon, which the
// header only declares.
TrayNotifier::~TrayNotifier() = default;

void TrayNotifier::show(int id, const QString &title, const QString &body, const QString &payload)
{
    Q_UNUSED(id);
    Q_UNUSED(payload);
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    if (!m_icon) {
        m_icon = std::make_unique<QSystemTrayIcon>(QGuiApplication::windowIcon());
        m_icon->show();
    }
    m_icon->showMessage(title, body, QSystemTrayIcon::Information);
}
