// Opening the notifications screen with 50 and with 5,000 notifications already held by the
// controller (no backend: the screen's session is over a client nobody signs in to, so its own
// load finds no user). The list builds only the cards in view, so the big list should open within
// 3x the small one.
#include "presentation/controllers/notifications/notification_controller.h"
#include "presentation/controllers/session/session.h"
#include "presentation/screens/shared/notifications_screen.h"

#include "kit/registry.h"

#include "supabase/client.h"

#include "bench_app.h"
#include "screen_timing.h"

#include <QJsonObject>

#ifdef KORVANI_HAVE_BENCHMARK
#include "benchmark_runs.h"
#endif

#include <memory>

namespace {

// The session the screens are built with, made in main.
Session *openedWith = nullptr;

QList<NotificationModel> makeItems(int count)
{
    const char *types[] = {"new_order",    "order_ready", "payment_proof",
                           "debt_request", "new_message", "low_stock"};
    QList<NotificationModel> items;
    items.reserve(count);
    QDateTime at = QDateTime::currentDateTime();
    for (int i = 0; i < count; ++i) {
        NotificationModel::Fields f;
        f.id = QString::number(i);
        f.userId = QStringLiteral("u");
        f.type = QString::fromLatin1(types[i % 6]);
        f.title = QStringLiteral("Nouvelle commande #%1").arg(i);
        f.body = QStringLiteral("Commande à crédit de Mariem Sidi : %1 UM").arg(100 + i % 900);
        f.data = QJsonObject{{"route", "/shop/orders"}};
        f.isRead = i % 3 != 0;
        f.createdAt = at;
        items.append(NotificationModel(f));
        at = at.addSecs(-(20 * 60 + i % 7 * 60));
    }
    return items;
}

struct Screen
{
    std::unique_ptr<NotificationsScreen> screen;
    QImage image{bench::kWidth, bench::kHeight, QImage::Format_ARGB32_Premultiplied};

    Screen()
    {
        screen = std::make_unique<NotificationsScreen>(*openedWith);
        screen->resize(bench::kWidth, bench::kHeight);
        screen->show();
        QCoreApplication::sendPostedEvents(); // the cards' layout requests
        screen->render(&image);
    }
};

int summary()
{
    const QList<NotificationModel> small = makeItems(50), big = makeItems(5000);
    const bench::SmallBig open = bench::timeSmallBig(15, [&](int count) -> std::optional<double> {
        // The controller already holds the rows when the screen opens; only the opening counts.
        openedWith->notifications()->items = count == 50 ? small : big;
        return bench::timeBuilding([] { return std::make_unique<Screen>(); });
    });
    return open.report("notifications", "row", "rows") ? 0 : 1;
}

#ifdef KORVANI_HAVE_BENCHMARK
void BM_OpenNotifications(benchmark::State &state)
{
    const QList<NotificationModel> items = makeItems(int(state.range(0)));
    openedWith->notifications()->items = items;
    bench::timeEachOpening(state, [] { return std::make_unique<Screen>(); });
}
BENCHMARK(BM_OpenNotifications)->Arg(50)->Arg(5000)->Unit(benchmark::kMillisecond);
#endif

} // namespace

int main(int argc, char **argv)
{
    bench::BenchApp app(argc, argv);
    supabase::Client client(QUrl(QStringLiteral("http://127.0.0.1:9")), QStringLiteral("bench"));
    Session session(client, QStringLiteral("u"));
    openedWith = &session;
#ifdef KORVANI_HAVE_BENCHMARK
    bench::runRegisteredBenchmarks(argc, argv);
#endif
    const int status = summary();
    kit::Registry::instance().clear();
    return status;
}
