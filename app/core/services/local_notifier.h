#pragma once

#include <QString>

#include <memory>

class QSystemTrayIcon;

// Shows an on-device notification. The desktop's is a message of the tray icon; tests install
// their own.
class LocalNotifier
{
public:
    virtual ~LocalNotifier();
    // `payload` is the message's data as JSON text, for whoever opens the notification.
    virtual void show(int id, const QString &title, const QString &body, const QString &payload) = 0;
};

// A balloon message of the application's tray icon; nothing is shown where the system has no tray.
class TrayNotifier : public LocalNotifier
{
public:
    TrayNotifier();
    ~TrayNotifier() override;
    void show(int id, const QString &title, const QString &body, const QString &payload) override;

private:
    std::unique_ptr<QSystemTrayIcon> m_icon;
};
