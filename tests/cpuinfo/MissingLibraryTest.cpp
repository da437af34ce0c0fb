// With no library on the search path every command fails with a clear error
// and shows nothing else.

#include "ErrorDisplay.h"
#include "PrintQString.h"
#include "ProcessorInfo.h"
#include "ScriptedPrompts.h"

#include <gtest/gtest.h>

#include <clocale>
#include <functional>

namespace {

TEST(MissingLibraryTest, EveryCommandReportsTheLibraryAndShowsNothingElse)
{
    std::setlocale(LC_MESSAGES, "C");  // the loader's reason in its own words, whatever the locale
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
        // The loader's own reason follows the name, once.
        EXPECT_EQ(prompts.messages[0].text, "Cannot load the processor information library libcpuinf32.so: "
                                            "cannot open shared object file: No such file or directory");
        EXPECT_EQ(prompts.messages[0].icon, MsgIcon::Error);
    }
}

} // namespace
