// A stand-in for libcpuinf32.so that answers from the script.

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

extern "C" std::uint32_t wincpuid() { return fakeScript().familyRegister; }

extern "C" std::uint32_t wincpuidsupport() { return fakeScript().supportRegister; }

extern "C" std::uint32_t wincpufeatures() { return fakeScript().featureWord; }

extern "C" SpeedRecord cpuspeed(std::int32_t clocks)
{
    FakeScript &script = fakeScript();
    if (clocks != 0)
        ++script.nonZeroSpeedArguments;
    if (script.speeds.empty())
        return {};
    const auto index = std::min<std::size_t>(script.speedCalls++, script.speeds.size() - 1);
    return script.speeds[index];
}
