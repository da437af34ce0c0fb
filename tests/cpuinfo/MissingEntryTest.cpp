// Over a library that offers the entries of one command only (OFFERED_ENTRIES):
// that command works, since each command looks up just what it calls; each
// of the others shows one error box naming the first entry it misses, does
// nothing more and leaves the library released.

#include "ErrorDisplay.h"
#include "FakeScript.h"
#include "PrintQString.h"
#include "ProcessorInfo.h"
#include "ScriptedPrompts.h"

#include <gtest/gtest.h>

#include <functional>
#include <string_view>

namespace {

TEST(MissingEntryTest, OnlyTheCommandWhoseEntriesAreThereWorks)
{
    ScriptedPrompts prompts;
    int counterReadings = 0;
    ProcessorInfo info(prompts, [&counterReadings] { return std::uint64_t(++counterReadings); });
    const struct {
        std::string_view entries;
        const char *firstEntry;
        const char *firstBoxWhenPresent;
        std::function<void()> command;
    } commands[] = {
        {"family", "wincpuid", "Intel CPU Family 6", [&] { info.showProcessorFamily(); }},
        {"features", "wincpufeatures", "MMX(TM) technology is on this processor", [&] { info.showMMX(); }},
        {"speed", "cpuspeed", "Clock cycles: 5000000 cycles\nElapsed time: 2000us\nNormal frequency of processor: 2500MHz",
         [&] { info.MeasureProcessorSpeed(); }},
    };
    for (const auto &c : commands) {
        SCOPED_TRACE(c.entries.data());
        fakeScript() = FakeScript{};
        fakeScript().familyRegister = 6;
        fakeScript().supportRegister = 1;
        fakeScript().featureWord = 1u << 23;
        fakeScript().speeds = {{5'000'000, 2000, 2499, 2500}};
        prompts.messages.clear();
        prompts.answers.clear();
        const bool present = c.entries == OFFERED_ENTRIES;
        if (present && c.entries == "speed")
            prompts.answers = {MsgResult::No};

        guarded(prompts, c.command)();

        ASSERT_FALSE(prompts.messages.empty());
        if (present) {
            EXPECT_EQ(prompts.messages[0].text, c.firstBoxWhenPresent);
            for (const ShownMessage &box : prompts.messages)
                EXPECT_NE(box.icon, MsgIcon::Error) << box.text.toStdString();
        } else {
            ASSERT_EQ(prompts.messages.size(), 1u);
            EXPECT_EQ(prompts.messages[0].text,
                      QStringLiteral("The processor information library libcpuinf32.so has no entry \"%1\"")
                          .arg(QLatin1String(c.firstEntry)));
            EXPECT_EQ(prompts.messages[0].icon, MsgIcon::Error);
            EXPECT_EQ(fakeScript().speedCalls, 0);
        }
        EXPECT_EQ(fakeScript().loads, 1);
        EXPECT_EQ(fakeScript().loadedImages, 0) << "library still loaded";
    }
    EXPECT_EQ(counterReadings, 0);
}

} // namespace
