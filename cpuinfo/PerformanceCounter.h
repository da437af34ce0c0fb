#pragma once
// The performance counter the speed test reads: a steady clock counted in
// ticks of 1/1,193,180 s, the rate the delay per test is worked out with.

#include <chrono>
#include <cstdint>
#include <functional>

inline constexpr std::uint32_t CounterTicksPerSecond = 1'193'180;

// A reading of a counter that runs at CounterTicksPerSecond.
using PerformanceCounter = std::function<std::uint64_t()>;

// `sinceStart` in counter ticks, truncated; exact for any span the clock gives.
std::uint64_t counterTicks(std::chrono::nanoseconds sinceStart);

// The steady clock, read now, in counter ticks.
std::uint64_t readSteadyCounter();
