#pragma once

// Helpers of the shell tests: stand-in screens for routes whose screens come later, a platform
// shell around a test window, recorded message bars and a bounded wait.
#include "routes/app_pages.h"

#include "core/utils/app_snackbar.h"

#include "korvani/platform.h"

#include <QLabel>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

namespace shelltest {

// A label naming its route.
QWidget *standInScreen(const QString &name);
// The same for the route being opened (a builder for plain pages).
QWidget *standInScreenFor(const QVariant &argument);
// The table's page of `name` (binding, guard, argument rule) with a stand-in screen.
kit::RoutePage standInPage(const QString &name);
// Stand-ins for every route of the table that has no screen yet, for AppPages::pages().
QHash<QString, AppRoute::Builder> standIns();

// Waits (bounded) for `done`, running the event loop.
bool waitFor(const std::function<bool()> &done, int timeoutMs = 5000);

// The engine's side of a host, around a window the test owns.
class FakeShell : public platform::Shell
{
public:
    explicit FakeShell(QWidget *root) : m_root(root) {}
    QWidget *rootView() const override { return m_root; }
    QString assetsPath() const override { return {}; }
    QStringList arguments() const override { return {}; }

private:
    QPointer<QWidget> m_root;
};

// Records what the message bars would show, for one scope.
class RecordedBars
{
public:
    RecordedBars();
    ~RecordedBars();
    QList<QPair<AppSnackbar::Kind, QString>> bars;
};

// A browser that answers as told and remembers the addresses it was asked to open.
class FakeBrowser : public platform::BrowserOpen
{
public:
    QCoro::Task<bool> openUrl(QUrl url) override;
    bool answer = true;
    QList<QUrl> opened;
};

} // namespace shelltest
