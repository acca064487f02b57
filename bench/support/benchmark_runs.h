#pragma once

// For programs built with google benchmark (KORVANI_HAVE_BENCHMARK) next to their own summary.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

namespace bench {

// Times each call of `open()`, which returns the opened screen (holding the `image` it painted);
// closing it and running the deletions it leaves fall outside the timing.
template<typename Open> void timeEachOpening(benchmark::State &state, Open open)
{
    for (auto _ : state) {
        auto screen = open();
        benchmark::DoNotOptimize(screen->image.bits());
        state.PauseTiming();
        screen.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

// Runs the benchmarks the program registered, as its command line filters them.
inline void runRegisteredBenchmarks(int &argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

} // namespace bench
