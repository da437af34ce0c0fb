// Our processor-information library: identification through CPUID and the
// clock speed through the time-stamp counter. Off x86 every entry answers 0.

#include "cpuinf32.h"

#include <chrono>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define CPUINF32_X86 1
#endif

#define CPUINF32_ENTRY extern "C" __attribute__((visibility("default")))

namespace {

#ifdef CPUINF32_X86
constexpr std::uint32_t TimeStampCounterBit = 1u << 4;
constexpr auto MeasurementInterval = std::chrono::milliseconds(1);

struct Registers {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
};

// __get_cpuid checks that the instruction and the leaf exist (on i386 through
// the EFLAGS ID bit), so this is safe on any x86.
bool cpuid(unsigned leaf, Registers &r)
{
    return __get_cpuid(leaf, &r.eax, &r.ebx, &r.ecx, &r.edx) != 0;
}

bool isGenuineIntel()
{
    Registers r;
    if (!cpuid(0, r))
        return false;
    char vendor[12];
    std::memcpy(vendor, &r.ebx, 4);
    std::memcpy(vendor + 4, &r.edx, 4);
    std::memcpy(vendor + 8, &r.ecx, 4);
    return std::memcmp(vendor, "GenuineIntel", sizeof vendor) == 0;
}

struct Sample {
    std::uint64_t cycles;
    std::chrono::steady_clock::time_point time;
};

// Pairs a clock reading with the counter read around it. Of a few tries the
// tightest pair wins, so an interrupt between the reads does not skew it.
Sample sampleClockAndCounter()
{
    Sample best{};
    std::uint64_t bestSpread = ~std::uint64_t{0};
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::uint64_t before = __rdtsc();
        const auto time = std::chrono::steady_clock::now();
        const std::uint64_t after = __rdtsc();
        if (after - before < bestSpread) {
            bestSpread = after - before;
            best = {before + (after - before) / 2, time};
        }
    }
    return best;
}
#endif

} // namespace

CPUINF32_ENTRY std::uint16_t wincpuid(void)
{
#ifdef CPUINF32_X86
    Registers r;
    if (!cpuid(1, r))
        return 0;
    unsigned family = (r.eax >> 8) & 0xF;
    if (family == 0xF)
        family += (r.eax >> 20) & 0xFF;
    const unsigned cloneBit = isGenuineIntel() ? 0 : 0x8000;
    return static_cast<std::uint16_t>(cloneBit | family);
#else
    return 0;
#endif
}

CPUINF32_ENTRY std::uint16_t wincpuidsupport(void)
{
#ifdef CPUINF32_X86
    return __get_cpuid_max(0, nullptr) != 0 ? 1 : 0;
#else
    return 0;
#endif
}

CPUINF32_ENTRY std::uint32_t wincpufeatures(void)
{
#ifdef CPUINF32_X86
    Registers r;
    return cpuid(1, r) ? r.edx : 0;
#else
    return 0;
#endif
}

CPUINF32_ENTRY SpeedRecord cpuspeed(std::int32_t)
{
    SpeedRecord record{};
#ifdef CPUINF32_X86
    if ((wincpufeatures() & TimeStampCounterBit) == 0)
        return record;
    const Sample start = sampleClockAndCounter();
    while (std::chrono::steady_clock::now() - start.time < MeasurementInterval) {
    }
    const Sample end = sampleClockAndCounter();
    const std::uint64_t cycles = end.cycles - start.cycles;
    const std::uint64_t nanoseconds =
        std::chrono::duration_cast<std::chrono::nanoseconds>(end.time - start.time).count();
    // The MHz figures come from nanoseconds, finer than the microseconds reported.
    record.Cycles = static_cast<std::uint32_t>(cycles);
    record.ElapsedMicroseconds = static_cast<std::uint32_t>((nanoseconds + 500) / 1000);
    record.RawMHz = static_cast<std::uint32_t>(cycles * 1000 / nanoseconds);
    record.NormalizedMHz = static_cast<std::uint32_t>((cycles * 1000 + nanoseconds / 2) / nanoseconds);
#endif
    return record;
}

static_assert(std::is_same_v<decltype(wincpuid), WinCpuIdEntry>);
static_assert(std::is_same_v<decltype(wincpuidsupport), WinCpuIdSupportEntry>);
static_assert(std::is_same_v<decltype(wincpufeatures), WinCpuFeaturesEntry>);
static_assert(std::is_same_v<decltype(cpuspeed), CpuSpeedEntry>);
