#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace bench {

// Phone size: what every screen benchmark opens and paints at.
inline constexpr int kWidth = 480;
inline constexpr int kHeight = 800;

double median(std::vector<double> v);
double msSince(const QElapsedTimer &t);

template<typename Screen> struct OpenedScreen
{
    std::unique_ptr<Screen> screen;
    double ms = 0;     // from construction to the first picture
    bool ready = true; // false when `ready` did not hold in time
};

// Builds the screen with `make` (a std::unique_ptr), shows it at phone size and paints it once.
// With a `ready(screen)` test the picture waits (at most 30 s) for it, so the time includes the
// screen's own load.
template<typename Make, typename Ready = std::nullptr_t> auto openScreen(Make make, Ready ready = nullptr)
{
    OpenedScreen<typename decltype(make())::element_type> opened;
    QElapsedTimer t;
    t.start();
    opened.screen = make();
    opened.screen->resize(kWidth, kHeight);
    opened.screen->show();
    if constexpr (!std::is_null_pointer_v<Ready>)
        opened.ready = QTest::qWaitFor([&] { return ready(*opened.screen); }, 30000);
    QCoreApplication::sendPostedEvents(); // the rows' layout requests
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    opened.screen->render(&image);
    opened.ms = msSince(t);
    return opened;
}

// Closes the screen and runs the deletions it left behind; `settleMs` lets its last replies or
// channel leaves land before that.
template<typename Screen> void closeScreen(std::unique_ptr<Screen> &screen, int settleMs = 0)
{
    screen.reset();
    if (settleMs > 0)
        QTest::qWait(settleMs);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Milliseconds to build what `make` returns (a std::unique_ptr to something that shows and paints
// itself as it is built); it is then closed.
template<typename Make> double timeBuilding(Make make)
{
    QElapsedTimer t;
    t.start();
    auto built = make();
    const double ms = msSince(t);
    closeScreen(built);
    return ms;
}

// The openings of a screen with 50 rows and with 5,000.
struct SmallBig
{
    std::vector<double> small, big;
    bool stopped = false; // an opening failed (and said why)

    // Prints both medians and whether the big opening stays within 3x the small one; returns that.
    // `what` names the screen, `one`/`many` the row ("order", "orders").
    bool report(const char *what, const char *one, const char *many) const;
};

// Opens with 50 then 5,000 rows, `rounds` times; `open(rows)` returns the milliseconds of one
// opening, or nothing to stop the run.
SmallBig timeSmallBig(int rounds, const std::function<std::optional<double>(int rows)> &open);

} // namespace bench
