// Our cpuinf32 library on this machine, loaded the way the program loads it,
// checked against what the kernel reports in /proc/cpuinfo.

#include "PrintQString.h"
#include "ProcessorInfo.h"
#include "ProcessorLibrary.h"
#include "ScriptedPrompts.h"
#include "cpuinf32.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

namespace {

#if defined(__x86_64__) || defined(__i386__)

// The first processor's `field` in /proc/cpuinfo, or an empty string.
QString cpuinfoField(const QString &field)
{
    QFile file(QStringLiteral("/proc/cpuinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QRegularExpression line(QStringLiteral("^%1\\s*: (.*)$").arg(QRegularExpression::escape(field)),
                                  QRegularExpression::MultilineOption);
    return line.match(QString::fromLatin1(file.readAll())).captured(1).trimmed();
}

TEST(RealLibraryTest, FamilyAndVendorMatchTheKernel)
{
    const QString family = cpuinfoField(QStringLiteral("cpu family"));
    if (family.isEmpty())
        GTEST_SKIP() << "no /proc/cpuinfo";
    const bool intel = cpuinfoField(QStringLiteral("vendor_id")) == "GenuineIntel";
    ScriptedPrompts prompts;
    ProcessorInfo info(prompts);
    EXPECT_EQ(info.ProcessorFamilyText(),
              intel ? "Intel CPU Family " + family : QStringLiteral("Intel Clone CPU Family "));

    const ProcessorLibrary library(QStringLiteral("Cpuinf32.dll"));
    const std::uint16_t word = library.entry<WinCpuIdEntry>("wincpuid")();
    EXPECT_EQ(word & 0x7FFF, family.toInt());
    EXPECT_EQ((word & 0x8000) != 0, !intel);
    EXPECT_NE(library.entry<WinCpuIdSupportEntry>("wincpuidsupport")(), 0);
}

TEST(RealLibraryTest, MMXMatchesTheKernelsFlags)
{
    const bool kernelSaysMMX =
        cpuinfoField(QStringLiteral("flags")).split(' ').contains(QStringLiteral("mmx"));
    ScriptedPrompts prompts;
    ProcessorInfo info(prompts);
    EXPECT_EQ(info.ProcessorHasMMX(), kernelSaysMMX);
#ifdef __x86_64__
    EXPECT_TRUE(info.ProcessorHasMMX()) << "every x86-64 processor has MMX";
#endif
}

// Every figure the kernel gives for the clock: each processor's "cpu MHz" and
// the rated speed in the model name ("@ 2.40GHz") where there is one. Under
// frequency scaling one processor's current figure can be far from the rate of
// the time-stamp counter, which is what the library measures.
std::vector<double> kernelMHzFigures()
{
    QFile file(QStringLiteral("/proc/cpuinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromLatin1(file.readAll());
    std::vector<double> figures;
    static const QRegularExpression current(QStringLiteral("^cpu MHz\\s*: ([0-9.]+)$"),
                                            QRegularExpression::MultilineOption);
    for (const auto &match : current.globalMatch(text))
        figures.push_back(match.captured(1).toDouble());
    static const QRegularExpression rated(QStringLiteral("^model name\\s*: .*@ ([0-9.]+)GHz$"),
                                          QRegularExpression::MultilineOption);
    if (const auto match = rated.match(text); match.hasMatch())
        figures.push_back(match.captured(1).toDouble() * 1000);
    return figures;
}

TEST(RealLibraryTest, SpeedIsWithinAFifthOfTheKernelsFigure)
{
    const std::vector<double> kernelMHz = kernelMHzFigures();
    if (kernelMHz.empty())
        GTEST_SKIP() << "no cpu MHz in /proc/cpuinfo";
    const ProcessorLibrary library(QStringLiteral("cpuinf32.dll"));
    const SpeedRecord record = library.entry<CpuSpeedEntry>("cpuspeed")(0);
    ASSERT_GT(record.Cycles, 0u);
    ASSERT_GT(record.ElapsedMicroseconds, 0u);
    const bool nearOne = std::any_of(kernelMHz.begin(), kernelMHz.end(), [&](double figure) {
        return std::abs(record.NormalizedMHz - figure) <= figure * 0.2;
    });
    EXPECT_TRUE(nearOne) << record.NormalizedMHz << " MHz; the kernel says " << kernelMHz.front() << " MHz, and "
                         << kernelMHz.size() - 1 << " more figures";
    // The figures agree with each other: raw truncated, normalized rounded, both near cycles per microsecond.
    EXPECT_LE(record.NormalizedMHz - record.RawMHz, 1u);
    EXPECT_NEAR(double(record.Cycles) / record.ElapsedMicroseconds, record.RawMHz, record.RawMHz * 0.01);
}

TEST(RealLibraryTest, StabilityTestAccountsForEveryMeasurement)
{
    ScriptedPrompts prompts;
    prompts.answers = {MsgResult::Yes};
    ProcessorInfo info(prompts);
    info.MeasureProcessorSpeed();
    ASSERT_EQ(prompts.messages.size(), 3u);
    const QString report = prompts.messages[2].text;
    std::cout << report.toStdString() << '\n';

    int total = 0;
    static const QRegularExpression tally(QStringLiteral("  (\\d{3,4})\\t"));
    for (const auto &match : tally.globalMatch(report.section('\n', 1, 1)))
        total += match.captured(1).toInt();
    static const QRegularExpression share(QStringLiteral("\\t: (\\d+\\.\\d\\d)\\n"));
    double shares = 0;
    for (const auto &match : share.globalMatch(report))
        shares += match.captured(1).toDouble();
    static const QRegularExpression beyond(QStringLiteral("Beyond 2 MHz \\t: (\\d+\\.\\d\\d)"));
    const double beyondShare = beyond.match(report).captured(1).toDouble();
    EXPECT_EQ(total + std::lround(beyondShare * 10), 1000);
    EXPECT_NEAR(shares, 100.0, 0.001);
}

#else

TEST(RealLibraryTest, AnswersZerosOffX86)
{
    const ProcessorLibrary library(QStringLiteral("cpuinf32.dll"));
    EXPECT_EQ(library.entry<WinCpuIdEntry>("wincpuid")(), 0);
    EXPECT_EQ(library.entry<WinCpuIdSupportEntry>("wincpuidsupport")(), 0);
    EXPECT_EQ(library.entry<WinCpuFeaturesEntry>("wincpufeatures")(), 0u);
    const SpeedRecord record = library.entry<CpuSpeedEntry>("cpuspeed")(0);
    EXPECT_EQ(record.Cycles, 0u);
    EXPECT_EQ(record.ElapsedMicroseconds, 0u);
}

#endif

} // namespace
