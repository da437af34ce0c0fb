#pragma once
// What the fake processor-information library answers and what it saw. It
// lives in its own library, linked by the tests and by the fake, so it
// outlasts every load and release of the fake.

#include "cpuinf32.h"

#include <cstdint>
#include <vector>

struct FakeScript {
    // Whole registers, so a caller that reads more than the low 16 bits of
    // the family or support word sees the high bits.
    std::uint32_t familyRegister = 0;
    std::uint32_t supportRegister = 0;
    std::uint32_t featureWord = 0;
    // cpuspeed's answers in order; the last one repeats.
    std::vector<SpeedRecord> speeds;

    int loadedImages = 0;  // loads minus releases
    int loads = 0;
    int speedCalls = 0;
    int nonZeroSpeedArguments = 0;
};

FakeScript &fakeScript();
