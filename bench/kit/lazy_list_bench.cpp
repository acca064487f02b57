// Opening a LazyList of 50 and of 5,000 card rows, and scrolling it. "Lazy" means the 5,000-row
// open costs about what the 50-row open does (within 3x), and a scroll step fits a 16 ms frame.
#include "kit/lazy_list.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

#ifdef KORVANI_HAVE_BENCHMARK
#include <benchmark/benchmark.h>
#endif

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Shaped like the app's order and customer cards: avatar, two lines of text, amount and status.
QWidget *makeCard(int row)
{
    // The card is returned without a parent, so whoever calls the builder takes it over. The
    // content depends on the row alone: row 400 gives avatar 0, order #2800, 200 UM (5200 % 5000)
    // and "pending", since 400 % 3 is 1.
    auto *card = new QFrame;
    card->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QHBoxLayout(card);
    layout->setContentsMargins(12, 10, 12, 10);
    auto *avatar = new QLabel(QString::number(row % 100));
    avatar->setFixedSize(40, 40);
    avatar->setAlignment(Qt::AlignCenter);
    layout->addWidget(avatar);
    auto *texts = new QVBoxLayout;
    auto *title = new QLabel(QStringLiteral("Client %1").arg(row));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    texts->addWidget(title);
    texts->addWidget(new QLabel(QStringLiteral("Commande #%1 · 3 articles").arg(row * 7)));
    // The labels in texts have no parent until this call, which hands them to the card.
    layout->addLayout(texts, 1);
    auto *side = new QVBoxLayout;
    side->addWidget(new QLabel(QStringLiteral("%1 UM").arg(row * 13 % 5000)));
    side->addWidget(new QLabel(row % 3 ? QStringLiteral("pending") : QStringLiteral("completed")));
    layout->addLayout(side);
    return card;
}

// Building one is the whole "open" being timed: the list is set up, shown and painted once into an
// image of its own size.
struct Frame
{
    std::unique_ptr<kit::LazyList> list;
    QImage image{480, 800, QImage::Format_ARGB32_Premultiplied};

    explicit Frame(int rows)
    {
        list = std::make_unique<kit::LazyList>();
        list->resize(480, 800);
        list->setSpacing(8);
        list->setEstimatedRowHeight(64);
        list->setRowBuilder(makeCard);
        list->setRowCount(rows);
        list->show();
        paint();
    }

    void paint()
    {
        // No event loop runs during the measurements, so posted events must be delivered by hand
        // before painting.
        QCoreApplication::sendPostedEvents(); // rows' layout requests
        list->render(&image);
    }

    // One wheel notch, turning round at either end.
    void step(int &direction)
    {
        QScrollBar *bar = list->verticalScrollBar();
        // With a maximum of 1000, a value of 960 going down would reach 1080, so the direction
        // flips and the bar moves to 840. The caller keeps the direction between steps.
        if (bar->value() + direction * 120 > bar->maximum() || bar->value() + direction * 120 < 0)
            direction = -direction;
        bar->setValue(bar->value() + direction * 120);
        paint();
    }
};

double msOf(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Takes a copy, so sorting leaves the caller's samples in order. The vector must not be empty;
// with 300 samples this picks the 151st smallest.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A plain summary with the verdicts, for a run by hand.
int summary()
{
    std::vector<double> open50, open5000, steps;
    for (int i = 0; i < 15; ++i) {
        // Alternating the sizes spreads warm-up and machine drift over both sets of samples.
        for (int rows : {50, 5000}) {
            QElapsedTimer t;
            t.start();
            Frame frame(rows);
            (rows == 50 ? open50 : open5000).push_back(msOf(t));
        }
        // Widgets released with deleteLater() would pile up without an event loop; they are
        // flushed here, after the clock was read.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    Frame frame(5000);
    int direction = 1;
    for (int i = 0; i < 300; ++i) {
        QElapsedTimer t;
        t.start();
        frame.step(direction);
        steps.push_back(msOf(t));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const double a = median(open50), b = median(open5000);
    // Printed only: one 40 ms step among 300 does not fail the run, because the verdict uses the
    // median.
    const double worst = *std::max_element(steps.begin(), steps.end());
    std::printf("open 50 rows:    %.2f ms (median of %zu)\n", a, open50.size());
    std::printf("open 5000 rows:  %.2f ms (median) -> %.2fx the 50-row open [%s, limit 3x]\n", b, b / a,
                b <= 3 * a ? "ok" : "TOO SLOW");
    std::printf("scroll step:     %.2f ms median, %.2f ms worst of %zu [%s, limit 16 ms]\n", median(steps),
                worst, steps.size(), median(steps) <= 16 ? "ok" : "TOO SLOW");
    return (b <= 3 * a && median(steps) <= 16) ? 0 : 1;
}

#ifdef KORVANI_HAVE_BENCHMARK
void BM_OpenList(benchmark::State &state)
{
    for (auto _ : state) {
        Frame frame(int(state.range(0)));
        benchmark::DoNotOptimize(frame.image.bits());
        state.PauseTiming();
        // Destroys the list while timing is paused; left to the end of the scope, its teardown
        // would be counted.
        frame.list.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenList)->Arg(50)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_ScrollStep(benchmark::State &state)
{
    // Built once outside the loop, so opening is not timed. Unlike in summary(), deferred
    // deletions count towards each step here.
    Frame frame(int(state.range(0)));
    int direction = 1;
    for (auto _ : state) {
        frame.step(direction);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_ScrollStep)->Arg(5000)->Unit(benchmark::kMillisecond);
#endif

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication, which picks its platform plugin on construction. A value
    // already set wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#ifdef KORVANI_HAVE_BENCHMARK
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
#endif
    // The exit status comes from these verdicts alone, whatever the registered benchmarks
    // measured.
    return summary();
}
