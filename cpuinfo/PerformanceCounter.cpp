#include "PerformanceCounter.h"

std::uint64_t counterTicks(std::chrono::nanoseconds sinceStart)
{
    // Whole seconds apart from the rest: nanoseconds times the rate would
    // overflow 64 bits after some 43 hours of uptime.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sinceStart);
    const std::uint64_t restNanoseconds = (sinceStart - seconds).count();
    return static_cast<std::uint64_t>(seconds.count()) * CounterTicksPerSecond +
           restNanoseconds * CounterTicksPerSecond / 1'000'000'000;
}

std::uint64_t readSteadyCounter()
{
    return counterTicks(std::chrono::steady_clock::now().time_since_epoch());
}
