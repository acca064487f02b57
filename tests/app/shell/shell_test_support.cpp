/*
 * Builds label-only screens for single routes or for the whole route table, and records the
 * message bars and addresses that the app would otherwise show or open.
 */
#include "shell_test_support.h"
#include "wait.h"

#include <QTest>

namespace shelltest {

QWidget *standInScreen(const QString &name)
{
    auto *label = new QLabel(name);
    label->setObjectName(QStringLiteral("standIn"));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QWidget *standInScreenFor(const QVariant &)
{
    return standInScreen(QStringLiteral("stand-in"));
}

kit::RoutePage standInPage(const QString &name)
{
    const AppRoute *route = AppPages::route(name);
    // A name the table doesn't know still gets a page, with its last two fields left empty.
    if (!route)
        return {name, [name](const QVariant &) { return standInScreen(name); }, {}, {}};
    return AppPages::page(*route, [name](const QVariant &) { return standInScreen(name); });
}

QHash<QString, AppRoute::Builder> standIns()
{
    QHash<QString, AppRoute::Builder> table;
    for (const AppRoute &route : AppPages::routes()) {
        const QString name = route.name;
        table.insert(name, [name](const QVariant &) { return standInScreen(name); });
    }
    return table;
}

bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    return testsupport::waitFor(done, timeoutMs);
}

RecordedBars::RecordedBars()
{
    // The presenter holds `this`, so the destructor replaces it with an empty one before `bars` is
    // gone.
    AppSnackbar::setPresenter([this](AppSnackbar::Kind kind, const QString &message) {
        bars.append({kind, message});
    });
}

RecordedBars::~RecordedBars()
{
    AppSnackbar::setPresenter({});
}

QCoro::Task<bool> FakeBrowser::openUrl(QUrl url)
{
    // The address is noted before answering, so a refused opening is recorded too.
    opened.append(url);
    co_return answer;
}

} // namespace shelltest
