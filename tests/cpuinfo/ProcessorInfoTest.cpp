// The commands over the fake library: texts, boxes, tallies, the delay, and
// when the library is loaded and released.

#include "FakeScript.h"
#include "PrintQString.h"
#include "ProcessorInfo.h"
#include "ScriptedPrompts.h"

#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

#include <deque>

namespace {

constexpr std::uint32_t Tick = CounterTicksPerSecond;

// Notes, for every box, how many images of the fake were loaded as it showed.
class WatchingPrompts : public ScriptedPrompts {
public:
    std::vector<int> loadedAtBox;

    MsgResult messageBox(const QString &text, const QString &caption, MsgButtons buttons, MsgIcon icon) override
    {
        loadedAtBox.push_back(fakeScript().loadedImages);
        return ScriptedPrompts::messageBox(text, caption, buttons, icon);
    }
};

// Counter readings handed out in order; notes how many measurements had been made at each.
struct ScriptedCounter {
    std::deque<std::uint64_t> readings;
    std::vector<int> speedCallsAtReading;

    PerformanceCounter function()
    {
        return [this]() -> std::uint64_t {
            speedCallsAtReading.push_back(fakeScript().speedCalls);
            if (readings.empty()) {
                ADD_FAILURE() << "unscripted counter reading";
                return 0;
            }
            const std::uint64_t reading = readings.front();
            readings.pop_front();
            return reading;
        };
    }
};

SpeedRecord measured(std::uint32_t normalizedMHz) { return {5'000'000, 2000, normalizedMHz - 1, normalizedMHz}; }

class ProcessorInfoTest : public ::testing::Test {
protected:
    WatchingPrompts prompts;
    ScriptedCounter counter;
    ProcessorInfo info{prompts, counter.function()};

    void SetUp() override { fakeScript() = FakeScript{}; }
    void TearDown() override { EXPECT_EQ(fakeScript().loadedImages, 0) << "library still loaded"; }

    // A first measurement and the 1000 test measurements, given as normalized MHz.
    void scriptSpeeds(const SpeedRecord &first, const std::vector<std::uint32_t> &testMHz)
    {
        ASSERT_EQ(testMHz.size(), 1000u);
        fakeScript().speeds = {first};
        for (std::uint32_t value : testMHz)
            fakeScript().speeds.push_back(measured(value));
    }

    // Runs the command answering Yes and gives the stability report.
    QString runStabilityTest(std::uint64_t startReading = 0, std::uint64_t endReading = Tick)
    {
        prompts.answers = {MsgResult::Yes};
        counter.readings = {startReading, endReading};
        info.MeasureProcessorSpeed();
        if (prompts.messages.empty())
            return {};
        return prompts.messages.back().text;
    }
};

void expectBox(const ShownMessage &box, const QString &text, const QString &caption, MsgButtons buttons,
               MsgIcon icon)
{
    EXPECT_EQ(box.text, text);
    EXPECT_EQ(box.caption, caption);
    EXPECT_EQ(box.buttons, buttons);
    EXPECT_EQ(box.icon, icon);
}

const QString CannotTimeText = QStringLiteral(
    "This processor cannot be accurately timed with this program.\n"
    " The processor is either an Intel Clone or is below 80386 level.");

// The four shares of a report, in hundredths, in report order.
std::vector<int> sharesInHundredths(const QString &report)
{
    std::vector<int> shares;
    static const QRegularExpression share(QStringLiteral("\t: (\\d+)\\.(\\d\\d)\n"));
    for (const auto &match : share.globalMatch(report))
        shares.push_back(match.captured(1).toInt() * 100 + match.captured(2).toInt());
    return shares;
}

TEST_F(ProcessorInfoTest, FamilyTextFollowsCloneBitThenSupport)
{
    struct Case {
        const char *name;
        std::uint32_t familyRegister;
        std::uint32_t supportRegister;
        const char *text;
    };
    const Case cases[] = {
        {"clone, supported", 0x8005, 1, "Intel Clone CPU Family "},
        {"clone, unsupported", 0x8005, 0, "Intel Clone CPU Family "},
        {"clone, all bits", 0xFFFF, 0, "Intel Clone CPU Family "},
        {"clone bit alone", 0x8000, 7, "Intel Clone CPU Family "},
        {"family 5, supported", 5, 1, "Intel CPU Family 5"},
        {"family 5, unsupported", 5, 0, "CPU Family 5"},
        {"largest family", 0x7FFF, 0xFFFF, "Intel CPU Family 32767"},
        {"family 0", 0, 1, "Intel CPU Family 0"},
        {"support only above bit 15", 5, 0x10000, "CPU Family 5"},
        {"family bits above 15 ignored", 0xFFFF0006, 1, "Intel CPU Family 6"},
        {"zeros, as off x86", 0, 0, "CPU Family 0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fakeScript() = FakeScript{};
        fakeScript().familyRegister = c.familyRegister;
        fakeScript().supportRegister = c.supportRegister;
        EXPECT_EQ(info.ProcessorFamilyText(), QString::fromLatin1(c.text));
        EXPECT_EQ(fakeScript().loads, 1);
        EXPECT_EQ(fakeScript().loadedImages, 0);
    }
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(ProcessorInfoTest, FamilyBoxShowsAfterTheLibraryIsReleased)
{
    fakeScript().familyRegister = 6;
    fakeScript().supportRegister = 1;
    info.showProcessorFamily();
    ASSERT_EQ(prompts.messages.size(), 1u);
    expectBox(prompts.messages[0], "Intel CPU Family 6", "Processor type", MsgButtons::Ok, MsgIcon::None);
    EXPECT_EQ(prompts.loadedAtBox, std::vector<int>{0});
}

TEST_F(ProcessorInfoTest, MMXIsBit23Alone)
{
    const struct {
        std::uint32_t featureWord;
        bool mmx;
        const char *box;
    } cases[] = {
        {1u << 23, true, "MMX(TM) technology is on this processor"},
        {0xFFFFFFFF, true, "MMX(TM) technology is on this processor"},
        {~(1u << 23), false, "MMX(TM) technologyis not on this processor"},
        {(1u << 22) | (1u << 24), false, "MMX(TM) technologyis not on this processor"},
        {0, false, "MMX(TM) technologyis not on this processor"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.featureWord);
        fakeScript() = FakeScript{};
        prompts.messages.clear();
        prompts.loadedAtBox.clear();
        fakeScript().featureWord = c.featureWord;
        EXPECT_EQ(info.ProcessorHasMMX(), c.mmx);
        info.showMMX();
        ASSERT_EQ(prompts.messages.size(), 1u);
        expectBox(prompts.messages[0], c.box, QString(), MsgButtons::Ok, MsgIcon::None);
        EXPECT_EQ(prompts.loadedAtBox, std::vector<int>{0});
        EXPECT_EQ(fakeScript().loads, 2);
    }
}

TEST_F(ProcessorInfoTest, UntimeableProcessorStillGetsSpeedBoxAndQuestion)
{
    fakeScript().speeds = {SpeedRecord{0, 0, 0, 0}};
    prompts.answers = {MsgResult::No};
    info.MeasureProcessorSpeed();
    ASSERT_EQ(prompts.messages.size(), 3u);
    expectBox(prompts.messages[0], CannotTimeText, "error", MsgButtons::Ok, MsgIcon::Information);
    expectBox(prompts.messages[1], "Clock cycles: 0 cycles\nElapsed time: 0us\nNormal frequency of processor: 0MHz",
              "Processor speed", MsgButtons::Ok, MsgIcon::Information);
    expectBox(prompts.messages[2], "Testing the processor?", "Test?", MsgButtons::YesNo, MsgIcon::Question);
}

TEST_F(ProcessorInfoTest, SpeedBoxShowsCyclesTimeAndNormalizedSpeed)
{
    const struct {
        const char *name;
        SpeedRecord first;
        const char *speedBox;
    } cases[] = {
        {"no cycles", {0, 2000, 0, 0}, "Clock cycles: 0 cycles\nElapsed time: 2000us\nNormal frequency of processor: 0MHz"},
        {"no time", {5000, 0, 7, 8}, "Clock cycles: 5000 cycles\nElapsed time: 0us\nNormal frequency of processor: 8MHz"},
        {"largest values", {0xFFFFFFFF, 0xFFFFFFFE, 1, 0xFFFFFFFD},
         "Clock cycles: 4294967295 cycles\nElapsed time: 4294967294us\nNormal frequency of processor: 4294967293MHz"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fakeScript() = FakeScript{};
        prompts.messages.clear();
        fakeScript().speeds = {c.first};
        prompts.answers = {MsgResult::No};
        info.MeasureProcessorSpeed();
        ASSERT_EQ(prompts.messages.size(), 2u);
        expectBox(prompts.messages[0], c.speedBox, "Processor speed", MsgButtons::Ok, MsgIcon::Information);
        EXPECT_EQ(prompts.messages[1].text, "Testing the processor?");
    }
}

TEST_F(ProcessorInfoTest, AnsweringNoMeasuresNoMoreAndReleases)
{
    fakeScript().speeds = {measured(2596)};
    prompts.answers = {MsgResult::No};
    info.MeasureProcessorSpeed();
    EXPECT_EQ(fakeScript().speedCalls, 1);
    EXPECT_EQ(prompts.messages.size(), 2u);
    EXPECT_TRUE(counter.speedCallsAtReading.empty());
    EXPECT_EQ(prompts.loadedAtBox, (std::vector<int>{1, 1}));
    EXPECT_EQ(fakeScript().loads, 1);
}

TEST_F(ProcessorInfoTest, ASecondRunLoadsAgainAndMeasuresAfresh)
{
    fakeScript().speeds = {measured(2596), {4000, 1000, 3, 4}};
    prompts.answers = {MsgResult::No, MsgResult::No};
    info.MeasureProcessorSpeed();
    info.MeasureProcessorSpeed();
    ASSERT_EQ(prompts.messages.size(), 4u);
    EXPECT_EQ(prompts.messages[2].text, "Clock cycles: 4000 cycles\nElapsed time: 1000us\nNormal frequency of processor: 4MHz");
    EXPECT_EQ(fakeScript().loads, 2);
    EXPECT_EQ(fakeScript().speedCalls, 2);
}

TEST_F(ProcessorInfoTest, UntimeableProcessorAnsweredYesRunsTheTestAsUsual)
{
    scriptSpeeds({0, 0, 0, 0}, std::vector<std::uint32_t>(1000, 0));
    const QString report = runStabilityTest();
    ASSERT_EQ(prompts.messages.size(), 4u);
    EXPECT_EQ(prompts.messages[0].caption, "error");
    EXPECT_TRUE(report.startsWith("4294967294MHz\t4294967295MHz\t0MHz\t1MHz\t2MHz\n"
                                  "  000\t  000\t  1000\t  000\t  000\t\n\n"
                                  "Exact value  \t: 100.00\n"))
        << report.toStdString();
    EXPECT_EQ(fakeScript().speedCalls, 1001);
}

TEST_F(ProcessorInfoTest, AllMeasurementsEqualGiveFullExactShare)
{
    scriptSpeeds({5'192'000, 2000, 2595, 2596}, std::vector<std::uint32_t>(1000, 2596));
    const QString report = runStabilityTest(1000, 1000 + Tick - 1);
    EXPECT_EQ(report,
              "2594MHz\t2595MHz\t2596MHz\t2597MHz\t2598MHz\n"
              "  000\t  000\t  1000\t  000\t  000\t\n\n"
              "Exact value  \t: 100.00\nWithin 1 MHz \t: 0.00\nWithin 2 MHz \t: 0.00\n\n"
              "Beyond 2 MHz \t: 0.00\n\n"
              "----->  Normalized speed  \t=  2596\n"
              "----->    Raw speed       \t=  2595\n\n"
              "   Delay per test = 0 mlsecs");
    ASSERT_EQ(prompts.messages.size(), 3u);
    expectBox(prompts.messages[2], report, "Processor speed", MsgButtons::Ok, MsgIcon::Information);
    EXPECT_EQ(fakeScript().speedCalls, 1001);
    EXPECT_EQ(fakeScript().nonZeroSpeedArguments, 0);
    // Read right after the first measurement and right after the last test one.
    EXPECT_EQ(counter.speedCallsAtReading, (std::vector<int>{1, 1001}));
    EXPECT_EQ(prompts.loadedAtBox, (std::vector<int>{1, 1, 1}));
}

TEST_F(ProcessorInfoTest, EveryMeasurementIsComparedWithTheFirst)
{
    // -2 x3, -1 x10, 0 x950, +1 x20, +2 x10, and seven beyond in both directions,
    // in runs, so comparing with the previous measurement would count them as 0.
    std::vector<std::uint32_t> mhz;
    auto add = [&mhz](int count, std::uint32_t value) { mhz.insert(mhz.end(), count, value); };
    add(4, 503), add(3, 450), add(3, 498), add(10, 499), add(950, 500), add(20, 501), add(10, 502);
    scriptSpeeds({1'000'000, 2000, 499, 500}, mhz);
    const QString report = runStabilityTest();
    const QStringList lines = report.split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], "498MHz\t499MHz\t500MHz\t501MHz\t502MHz");
    EXPECT_EQ(lines[1], "  003\t  010\t  950\t  020\t  010\t");
    const std::vector<int> shares = sharesInHundredths(report);
    EXPECT_EQ(shares, (std::vector<int>{9500, 300, 130, 70}));
    EXPECT_EQ(shares[0] + shares[1] + shares[2] + shares[3], 10000);
    EXPECT_TRUE(report.contains("Normalized speed  \t=  500\n----->    Raw speed       \t=  499\n"));
}

TEST_F(ProcessorInfoTest, SpeedsWrapInUnsignedArithmetic)
{
    // N = 1: the headings below it wrap, and so do the differences.
    std::vector<std::uint32_t> mhz(1000, 1);
    mhz[0] = 0xFFFFFFFF;  // -2
    mhz[1] = 0;           // -1
    mhz[2] = 0x80000001;  // the most negative difference: beyond
    mhz[3] = 3;           // +2
    scriptSpeeds({1000, 1000, 0, 1}, mhz);
    const QStringList lines = runStabilityTest().split('\n');
    ASSERT_GE(lines.size(), 8);
    EXPECT_EQ(lines[0], "4294967295MHz\t0MHz\t1MHz\t2MHz\t3MHz");
    EXPECT_EQ(lines[1], "  001\t  001\t  996\t  000\t  001\t");
    EXPECT_EQ(lines[7], "Beyond 2 MHz \t: 0.10");
}

TEST_F(ProcessorInfoTest, DelayIsWholeSecondsOfTheLow32BitsDifference)
{
    const struct {
        const char *name;
        std::uint64_t start;
        std::uint64_t end;
        const char *delay;
    } cases[] = {
        {"one tick short of a second", 0, Tick - 1, "0"},
        {"exactly a second", 500, 500 + Tick, "1"},
        {"one tick short of two", 0, 2 * Tick - 1, "1"},
        {"low bits wrap between readings", 0x5'FFFF'FF00, 0x5'FFFF'FF00 + 2 * Tick, "2"},
        {"only the low 32 bits count", 0x1'0000'0000, 0x2'0000'0000 + Tick, "1"},
        {"largest span", 1, 0, "3599"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fakeScript() = FakeScript{};
        prompts.messages.clear();
        counter.speedCallsAtReading.clear();
        scriptSpeeds(measured(100), std::vector<std::uint32_t>(1000, 100));
        EXPECT_TRUE(runStabilityTest(c.start, c.end).endsWith(QStringLiteral("\n\n   Delay per test = %1 mlsecs").arg(c.delay)));
    }
}

} // namespace
