// A stand-in for libcpuinf32.so that answers from the script. Built whole, and
// also with only one command's entries (FAKE_OFFERS_...), to show that each
// command looks up nothing else and how a missing entry is reported.

#include "FakeScript.h"

#include <algorithm>

namespace {

__attribute__((constructor)) void loaded()
{
    ++fakeScript().loadedImages;
    ++fakeScript().loads;
}

__attribute__((destructor)) void released() { --fakeScript().loadedImages; }

} // namespace

#if FAKE_OFFERS_FAMILY
extern "C" std::uint32_t wincpuid() { return fakeScript().familyRegister; }

extern "C" std::uint32_t wincpuidsupport() { return fakeScript().supportRegister; }
#endif

#if FAKE_OFFERS_FEATURES
extern "C" std::uint32_t wincpufeatures() { return fakeScript().featureWord; }
#endif

#if FAKE_OFFERS_SPEED
extern "C" SpeedRecord cpuspeed(std::int32_t clocks)
{
    FakeScript &script = fakeScript();
    if (clocks != 0)
        ++script.nonZeroSpeedArguments;
    const std::size_t call = script.speedCalls++;
    if (script.speeds.empty())
        return {};
    return script.speeds[std::min(call, script.speeds.size() - 1)];
}
#endif
