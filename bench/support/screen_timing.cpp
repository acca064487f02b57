/*
 * Times an action at 50 and 5,000 rows and judges the two medians against a 3x limit.
 */
#include "screen_timing.h"

#include <algorithm>
#include <cstdio>

namespace bench {

// Sorts its own copy, which must not be empty. Eleven values give index 5, the true middle.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double msSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

bool SmallBig::report(const char *what, const char *one, const char *many) const
{
    const double a = median(small), b = median(big);
    std::printf("%s, 50 %s:    %.2f ms (median of %zu)\n", what, many, a, small.size());
    std::printf("%s, 5000 %s:  %.2f ms (median) -> %.2fx the 50-%s open [%s, limit 3x]\n", what, many, b,
                b / a, one, b <= 3 * a ? "ok" : "TOO SLOW");
    return b <= 3 * a;
}

// Alternates the sizes so that drifting machine load affects both alike. An empty result from
// `open` ends all rounds, keeping the times so far and setting `stopped`.
SmallBig timeSmallBig(int rounds, const std::function<std::optional<double>(int rows)> &open)
{
    SmallBig times;
    for (int i = 0; i < rounds; ++i) {
        for (const int rows : {50, 5000}) {
            const std::optional<double> ms = open(rows);
            if (!ms) {
                times.stopped = true;
                return times;
            }
            (rows == 50 ? times.small : times.big).push_back(*ms);
        }
    }
    return times;
}

} // namespace bench
