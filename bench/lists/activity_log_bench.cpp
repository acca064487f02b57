// Opening the activity log (summary card and dated list, as the log screens show them) with 50
// and with 5,000 entries. The list builds only the rows in view, so the big log should open
// within 3x the small one; the summary's one pass over the entries is what grows.
#include "core/utils/decimal.h"
#include "presentation/widgets/common/activity_log_list.h"
#include "presentation/widgets/common/activity_log_summary.h"

#include "bench_app.h"
#include "screen_timing.h"

#include <QVBoxLayout>

#ifdef KORVANI_HAVE_BENCHMARK
#include "benchmark_runs.h"
#endif

#include <memory>

namespace {

// Newest first, a few entries a day, every kind, some with descriptions: like a busy customer.
QList<ActivityLogEntry> makeEntries(int count)
{
    const ActivityKind kinds[] = {ActivityKind::order,       ActivityKind::debtAdded,
                                  ActivityKind::debtPaid,    ActivityKind::order,
                                  ActivityKind::cashPayment, ActivityKind::orderCancelled,
                                  ActivityKind::bookEvent,   ActivityKind::posSale};
    QList<ActivityLogEntry> entries;
    entries.reserve(count);
    QDateTime at(QDate(2025, 10, 15), QTime(18, 0));
    for (int i = 0; i < count; ++i) {
        ActivityLogEntry e;
        e.at = at;
        e.kind = kinds[i % 8];
        e.title = QStringLiteral("Commande #%1").arg(i * 7919 % 100000, 8, 16, QLatin1Char('0')).toUpper();
        if (i % 3 == 0)
            e.description = QStringLiteral("Riz 2 kg, sucre 1 kg, lait entier ×%1").arg(i % 5 + 1);
        switch (e.kind) {
        case ActivityKind::debtAdded:
            e.amount = Decimal::fromInteger(100 + i % 900);
            break;
        case ActivityKind::debtPaid:
        case ActivityKind::cashPayment:
            e.amount = -Decimal::fromInteger(50 + i % 400);
            break;
        case ActivityKind::order:
        case ActivityKind::orderCancelled:
            e.valueLabel = QStringLiteral("%1 UM").arg(200 + i % 3000);
            break;
        default:
            break;
        }
        entries << e;
        at = at.addSecs(-(2 * 3600 + i % 5 * 600)); // about ten entries a day
    }
    return entries;
}

struct Screen
{
    std::unique_ptr<QWidget> column;
    QImage image{bench::kWidth, bench::kHeight, QImage::Format_ARGB32_Premultiplied};

    explicit Screen(const QList<ActivityLogEntry> &entries)
    {
        column = std::make_unique<QWidget>();
        column->resize(bench::kWidth, bench::kHeight);
        auto *layout = new QVBoxLayout(column.get());
        layout->setContentsMargins(0, 12, 0, 0);
        layout->addWidget(new ActivityLogSummary(entries));
        layout->addWidget(new ActivityLogList(entries, []() -> QCoro::Task<> { co_return; }), 1);
        column->show();
        QCoreApplication::sendPostedEvents(); // rows' layout requests
        column->render(&image);
    }
};

int summary()
{
    const QList<ActivityLogEntry> small = makeEntries(50), big = makeEntries(5000);
    const bench::SmallBig open = bench::timeSmallBig(15, [&](int count) -> std::optional<double> {
        return bench::timeBuilding([&] { return std::make_unique<Screen>(count == 50 ? small : big); });
    });
    return open.report("activity log", "entry", "entries") ? 0 : 1;
}

#ifdef KORVANI_HAVE_BENCHMARK
void BM_OpenActivityLog(benchmark::State &state)
{
    const QList<ActivityLogEntry> entries = makeEntries(int(state.range(0)));
    bench::timeEachOpening(state, [&] { return std::make_unique<Screen>(entries); });
}
BENCHMARK(BM_OpenActivityLog)->Arg(50)->Arg(5000)->Unit(benchmark::kMillisecond);
#endif

} // namespace

int main(int argc, char **argv)
{
    bench::BenchApp app(argc, argv);
#ifdef KORVANI_HAVE_BENCHMARK
    bench::runRegisteredBenchmarks(argc, argv);
#endif
    return summary();
}
