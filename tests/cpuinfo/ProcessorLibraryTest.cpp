// Loading the library by its plain name, and what a missing entry gives.

#include "ErrorDisplay.h"
#include "FakeScript.h"
#include "PrintQString.h"
#include "ProcessorLibrary.h"

#include <gtest/gtest.h>

namespace {

TEST(ProcessorLibraryTest, PlainNamesOfAnyCaseNameOneFile)
{
    for (const char *name : {"Cpuinf32.dll", "cpuinf32.dll", "CPUINF32.DLL"})
        EXPECT_EQ(libraryFileName(QString::fromLatin1(name)), "libcpuinf32.so") << name;
}

TEST(ProcessorLibraryTest, BothSpellingsLoadTheSameImageAndReleaseIt)
{
    fakeScript() = FakeScript{};
    {
        const ProcessorLibrary family(QStringLiteral("Cpuinf32.dll"));
        const ProcessorLibrary features(QStringLiteral("cpuinf32.dll"));
        EXPECT_EQ(fakeScript().loads, 1);
        EXPECT_EQ(family.entry<WinCpuFeaturesEntry>("wincpufeatures"),
                  features.entry<WinCpuFeaturesEntry>("wincpufeatures"));
    }
    EXPECT_EQ(fakeScript().loadedImages, 0);
}

TEST(ProcessorLibraryTest, MissingEntryNamesLibraryAndEntryAndReleases)
{
    fakeScript() = FakeScript{};
    try {
        const ProcessorLibrary library(QStringLiteral("cpuinf32.dll"));
        library.entry<CpuSpeedEntry>("cpuspeed_v2");
        ADD_FAILURE() << "no error for a missing entry";
    } catch (const PlatformError &error) {
        EXPECT_EQ(error.message(),
                  "The processor information library libcpuinf32.so has no entry \"cpuspeed_v2\"");
    }
    EXPECT_EQ(fakeScript().loadedImages, 0);
}

} // namespace
