// Any bytes as a source: the codec's coded file is the baseline's byte for
// byte and restores the source. A second encoder run, with workers sharing
// the trees, then starts from what the decoder left in the ring, and must
// still agree and restore.
#include "LzssFuzzRuns.h"

namespace {

void roundTrip(const std::uint8_t *data, std::size_t size)
{
    using namespace lzssfuzz;
    const Bytes coded = codecRun(true, data, size);
    if (coded != baselineRun(true, data, size))
        diverged("coded bytes");
    expectSameStates();
    const Bytes restored = codecRun(false, coded.data(), coded.size());
    if (restored != baselineRun(false, coded.data(), coded.size()))
        diverged("restored bytes");
    if (restored != Bytes(data, data + size))
        std::abort(); // lost or corrupted data
    expectSameStates();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    lzssfuzz::resetStates();
    // On the calling thread alone, then with one to three workers taking over
    // at the earliest point they can.
    SetEncoderWorkers(0);
    roundTrip(data, size);
    SetEncoderWorkers(1 + static_cast<int>(size % 3), MinParallelStart);
    roundTrip(data, size);
    return 0;
}
