// With no library on the search path every command fails with a clear error
// and shows nothing else.

#include "ErrorDisplay.h"
#include "ProcessorInfo.h"
#include "ScriptedPrompts.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(MissingLibraryTest, EveryCommandReportsTheLibraryAndShowsNothingElse)
{
    ScriptedPrompts prompts;
    ProcessorInfo info(prompts, [] {
        ADD_FAILURE() << "counter read without a library";
        return std::uint64_t{0};
    });
    const struct {
        const char *name;
        std::function<void()> command;
    } commands[] = {
        {"family", [&] { info.showProcessorFamily(); }},
        {"MMX", [&] { info.showMMX(); }},
        {"speed", [&] { info.MeasureProcessorSpeed(); }},
    };
    for (const auto &c : commands) {
        SCOPED_TRACE(c.name);
        prompts.messages.clear();
        guarded(prompts, c.command)();
        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_TRUE(prompts.messages[0].text.startsWith(
            "Cannot load the processor information library libcpuinf32.so: "))
            << prompts.messages[0].text.toStdString();
        EXPECT_TRUE(prompts.messages[0].text.contains("No such file")) << "the loader's reason is kept";
        EXPECT_EQ(prompts.messages[0].icon, MsgIcon::Error);
    }
}

} // namespace
