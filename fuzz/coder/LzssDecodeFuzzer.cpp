// Any bytes as a coded file: the codec restores what the baseline restores and
// leaves the same state, through large stream blocks and through tiny ones
// (which take the decoder's byte-at-a-time path at every group).
#include "LzssFuzzRuns.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace lzssfuzz;
    resetStates();
    const Bytes expected = baselineRun(false, data, size);
    if (codecRun(false, data, size) != expected)
        diverged("restored bytes");
    expectSameStates();

    ResetCodecState();
    const std::size_t tinyBlock = 1 + (size > 0 ? data[0] % 19 : 0);
    if (codecRun(false, data, size, tinyBlock) != expected)
        diverged("restored bytes through tiny blocks");
    expectSameStates();
    return 0;
}
