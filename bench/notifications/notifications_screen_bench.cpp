// Opening the notifications screen with 50 and with 5,000 notifications already held by the
// controller (no backend: the screen's own load finds no signed-in user). The list builds only
// the cards in view, so the big list should open within 3x the small one.
#include "core/theme/app_theme.h"
#include "presentation/controllers/notifications/notification_controller.h"
#include "presentation/screens/shared/notifications_screen.h"

#include "kit/registry.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonObject>

#ifdef KORVANI_HAVE_BENCHMARK
#include <benchmark/benchmark.h>
#endif

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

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
    QImage image{480, 800, QImage::Format_ARGB32_Premultiplied};

    Screen()
    {
        screen = std::make_unique<NotificationsScreen>();
        screen->resize(480, 800);
        screen->show();
        QCoreApplication::sendPostedEvents(); // the cards' layout requests
        screen->render(&image);
    }
};

double msOf(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int summary()
{
    const QList<NotificationModel> small = makeItems(50), big = makeItems(5000);
    std::vector<double> open50, open5000;
    for (int i = 0; i < 15; ++i) {
        for (const QList<NotificationModel> *items : {&small, &big}) {
            // The controller already holds the rows when the screen opens; only the opening counts.
            NotificationController::to()->items = *items;
            QElapsedTimer t;
            t.start();
            Screen screen;
            (items == &small ? open50 : open5000).push_back(msOf(t));
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const double a = median(open50), b = median(open5000);
    std::printf("notifications, 50 rows:    %.2f ms (median of %zu)\n", a, open50.size());
    std::printf("notifications, 5000 rows:  %.2f ms (median) -> %.2fx the 50-row open [%s, limit 3x]\n", b,
                b / a, b <= 3 * a ? "ok" : "TOO SLOW");
    return b <= 3 * a ? 0 : 1;
}

#ifdef KORVANI_HAVE_BENCHMARK
void BM_OpenNotifications(benchmark::State &state)
{
    const QList<NotificationModel> items = makeItems(int(state.range(0)));
    NotificationController::to()->items = items;
    for (auto _ : state) {
        auto screen = std::make_unique<Screen>();
        benchmark::DoNotOptimize(screen->image.bits());
        state.PauseTiming();
        screen.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenNotifications)->Arg(50)->Arg(5000)->Unit(benchmark::kMillisecond);
#endif

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppTheme::apply(app);
#ifdef KORVANI_HAVE_BENCHMARK
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
#endif
    const int status = summary();
    kit::Registry::instance().clear();
    return status;
}
