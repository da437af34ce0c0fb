#include "PerformanceCounter.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(PerformanceCounterTest, CountsTicksOf1193180PerSecondAtAnyUptime)
{
    const struct {
        std::chrono::nanoseconds since;
        std::uint64_t ticks;
    } cases[] = {
        {0ns, 0},
        {838ns, 0},  // just under one tick
        {839ns, 1},
        {1s - 1ns, 1'193'179},
        {1s, 1'193'180},
        {2s + 500ms, 2'982'950},
        {std::chrono::hours(50), 50ull * 3600 * 1'193'180},  // beyond where ns x rate overflows
        {std::chrono::hours(24 * 365 * 10) + 1s, (10ull * 365 * 24 * 3600 + 1) * 1'193'180},
    };
    for (const auto &c : cases)
        EXPECT_EQ(counterTicks(c.since), c.ticks) << c.since.count() << " ns";
}

TEST(PerformanceCounterTest, ReadsTheSteadyClock)
{
    // Bracketed by the clock itself, so no span of time is assumed.
    const std::uint64_t before = counterTicks(std::chrono::steady_clock::now().time_since_epoch());
    const std::uint64_t reading = readSteadyCounter();
    const std::uint64_t after = counterTicks(std::chrono::steady_clock::now().time_since_epoch());
    EXPECT_LE(before, reading);
    EXPECT_LE(reading, after);
}

} // namespace
