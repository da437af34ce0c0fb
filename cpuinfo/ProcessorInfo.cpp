/*
 * Carries out the processor commands: each loads the library by name, looks up the entries it
 * needs, calls them and words the results for a message box. The speed command takes one reference
 * measurement and, if the user agrees, compares 1000 more with it, sorting the differences into
 * tallies that become percentages in the report. Entry pointers are used only inside the scope of
 * the library object they came from.
 */
#include "ProcessorInfo.h"

#include "ProcessorLibrary.h"
#include "cpuinf32.h"

#include <array>
#include <cstdint>
#include <utility>

namespace {

const QString FamilyLibrary = QStringLiteral("Cpuinf32.dll");
const QString FeatureLibrary = QStringLiteral("cpuinf32.dll");

constexpr std::uint16_t CloneBit = 0x8000;
constexpr std::uint32_t MMXBit = 1u << 23;
constexpr int TestMeasurements = 1000;

// How often each difference from the reference speed came up.
struct Tallies {
    std::array<std::int32_t, 5> near{};  // differences -2 to +2
    std::int32_t beyond = 0;

    // Shifts the difference to an index, so -2 gives near[0] and +2 gives near[4]. There is no
    // range check here; the caller has to send larger differences to `beyond`.
    std::int32_t &of(std::int32_t difference) { return near[difference + 2]; }
};

// Per cent of the 1000 measurements, held in single precision as the report has always shown it.
float share(std::int32_t tally) { return static_cast<float>(tally * 0.1L); }

QString speedText(const SpeedRecord &record)
{
    // The casts match %lu, which reads an unsigned long from the variable arguments whatever type
    // uint32_t is.
    return QString::asprintf("Clock cycles: %lu cycles\nElapsed time: %luus\nNormal frequency of processor: %luMHz",
                             static_cast<unsigned long>(record.Cycles),
                             static_cast<unsigned long>(record.ElapsedMicroseconds),
                             static_cast<unsigned long>(record.NormalizedMHz));
}

// Takes the tallies by value because of() is not const and could not be called through a const
// reference.
QString stabilityReport(const SpeedRecord &reference, Tallies tallies, std::uint32_t delayPerTest)
{
    // The shares don't accumulate: "Within 1 MHz" leaves out the exact hits. With 900 exact, 50
    // one off, 30 two off and 20 beyond, the lines read 90.00, 5.00, 3.00 and 2.00.
    const std::uint32_t n = reference.NormalizedMHz;
    auto mhz = [](std::uint32_t value) { return static_cast<unsigned long>(value); };
    return QString::asprintf(
        "%luMHz\t%luMHz\t%luMHz\t%luMHz\t%luMHz\n  %03d\t  %03d\t  %03d\t  %03d\t  %03d\t\n\n"
        "Exact value  \t: %.2f\nWithin 1 MHz \t: %.2f\nWithin 2 MHz \t: %.2f\n\nBeyond 2 MHz \t: %.2f\n\n"
        "----->  Normalized speed  \t=  %lu\n----->    Raw speed       \t=  %lu\n\n   Delay per test = %d mlsecs",
        mhz(n - 2), mhz(n - 1), mhz(n), mhz(n + 1), mhz(n + 2),
        tallies.of(-2), tallies.of(-1), tallies.of(0), tallies.of(1), tallies.of(2),
        share(tallies.of(0)), share(tallies.of(1) + tallies.of(-1)), share(tallies.of(2) + tallies.of(-2)),
        share(tallies.beyond), mhz(n), mhz(reference.RawMHz), static_cast<int>(delayPerTest));
}

} // namespace

ProcessorInfo::ProcessorInfo(Prompts &prompts, PerformanceCounter counter)
    : prompts_(prompts), counter_(std::move(counter))
{
}

QString ProcessorInfo::ProcessorFamilyText()
{
    // Declared outside the block so that the results outlive the library, which is released at the
    // closing brace.
    std::uint16_t family = 0;
    std::uint16_t support = 0;
    {
        const ProcessorLibrary library(FamilyLibrary);
        auto *const wincpuid = library.entry<WinCpuIdEntry>("wincpuid");
        auto *const wincpuidsupport = library.entry<WinCpuIdSupportEntry>("wincpuidsupport");
        family = wincpuid();
        support = wincpuidsupport();
    }
    // Tested first, since the bit shares the word with the family number: 0x8006 gives the clone
    // text without a number, while 0x0006 goes on and prints 6.
    if (family & CloneBit)
        return QStringLiteral("Intel Clone CPU Family ");
    if (support != 0)
        return QStringLiteral("Intel CPU Family ") + QString::number(family);
    return QStringLiteral("CPU Family ") + QString::number(family);
}

bool ProcessorInfo::ProcessorHasMMX()
{
    const ProcessorLibrary library(FeatureLibrary);
    auto *const wincpufeatures = library.entry<WinCpuFeaturesEntry>("wincpufeatures");
    return (wincpufeatures() & MMXBit) != 0;
}

void ProcessorInfo::MeasureProcessorSpeed()
{
    const ProcessorLibrary library(FeatureLibrary);
    auto *const cpuspeed = library.entry<CpuSpeedEntry>("cpuspeed");

    const SpeedRecord first = cpuspeed(0);
    if (first.Cycles == 0 && first.ElapsedMicroseconds == 0)
        prompts_.messageBox(QStringLiteral("This processor cannot be accurately timed with this program.\n"
                                           " The processor is either an Intel Clone or is below 80386 level."),
                            QStringLiteral("error"), MsgButtons::Ok, MsgIcon::Information);
    prompts_.messageBox(speedText(first), QStringLiteral("Processor speed"), MsgButtons::Ok, MsgIcon::Information);
    if (prompts_.messageBox(QStringLiteral("Testing the processor?"), QStringLiteral("Test?"), MsgButtons::YesNo,
                            MsgIcon::Question) != MsgResult::Yes)
        return;

    // Nothing but the measurements and the tallies between the two readings,
    // so the delay covers the library alone. Every measurement is compared
    // with the first one, and only the low 32 bits of the counter count.
    Tallies tallies;
    const auto start = static_cast<std::uint32_t>(counter_());
    for (int i = 0; i < TestMeasurements; ++i) {
        // The unsigned subtraction wraps and the cast turns it back into a signed difference: 2399
        // against a reference of 2400 gives 0xFFFFFFFF, which is -1.
        const auto difference = static_cast<std::int32_t>(cpuspeed(0).NormalizedMHz - first.NormalizedMHz);
        if (difference >= -2 && difference <= 2)
            ++tallies.of(difference);
        else
            ++tallies.beyond;
    }
    const auto end = static_cast<std::uint32_t>(counter_());
    // Unsigned subtraction stays right if the low 32 bits wrap once between the readings. The
    // quotient is whole seconds for the run, and over 1000 measurements that number is also
    // milliseconds per test: 2,386,360 ticks are 2 s, so 2 ms each. Fractions are dropped.
    const std::uint32_t delayPerTest = (end - start) / CounterTicksPerSecond;

    prompts_.messageBox(stabilityReport(first, tallies, delayPerTest), QStringLiteral("Processor speed"),
                        MsgButtons::Ok, MsgIcon::Information);
}

void ProcessorInfo::showProcessorFamily()
{
    prompts_.messageBox(ProcessorFamilyText(), QStringLiteral("Processor type"), MsgButtons::Ok, MsgIcon::None);
}

void ProcessorInfo::showMMX()
{
    const QString text = ProcessorHasMMX() ? QStringLiteral("MMX(TM) technology is on this processor")
                                           : QStringLiteral("MMX(TM) technologyis not on this processor");
    prompts_.messageBox(text, QString(), MsgButtons::Ok, MsgIcon::None);
}
