// Times our cpuspeed entry: each of 1000 calls in a row, as the stability test
// makes them, and how far their normalized speeds stray from the first one's.
#include "ProcessorLibrary.h"
#include "cpuinf32.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

// Takes one cpuspeed measurement as the reference, then times 1000 more calls both singly and as a
// whole run. The run total also includes the clock reads and bookkeeping between calls.
int main()
{
    using Clock = std::chrono::steady_clock;
    const ProcessorLibrary library(QStringLiteral("cpuinf32.dll"));
    auto *const cpuspeed = library.entry<CpuSpeedEntry>("cpuspeed");

    const SpeedRecord first = cpuspeed(0);
    std::vector<double> milliseconds;
    int beyond2MHz = 0;
    const auto runStart = Clock::now();
    for (int i = 0; i < 1000; ++i) {
        const auto start = Clock::now();
        const SpeedRecord record = cpuspeed(0);
        milliseconds.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        // Widening to a signed type lets a slower reading give a negative difference. A stray of
        // exactly 2 MHz is not counted.
        if (std::abs(static_cast<long long>(record.NormalizedMHz) - first.NormalizedMHz) > 2)
            ++beyond2MHz;
    }
    const double runSeconds = std::chrono::duration<double>(Clock::now() - runStart).count();

    // Sorting makes the order statistics plain lookups: the ends are the minimum and maximum, and
    // indexes 500 and 990 give the median and 99th percentile.
    std::sort(milliseconds.begin(), milliseconds.end());
    std::printf("first measurement: %u cycles in %u us, raw %u MHz, normalized %u MHz\n", first.Cycles,
                first.ElapsedMicroseconds, first.RawMHz, first.NormalizedMHz);
    std::printf("one call: min %.3f ms, median %.3f ms, 99th %.3f ms, max %.3f ms (target: a few ms)\n",
                milliseconds.front(), milliseconds[500], milliseconds[990], milliseconds.back());
    std::printf("1000 calls: %.2f s (target: a few seconds); %d beyond 2 MHz of the first\n", runSeconds,
                beyond2MHz);
}
