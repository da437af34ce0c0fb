// The encoder's stretches with workers, and the plan of when to have them.
//
// Which strings go into and out of the trees, and in what order, depends only
// on the source, never on the matches found; and the 256 trees never read one
// another. So the trees can be shared out among worker threads, each doing
// every insertion and removal of its own trees in order and noting each
// insertion's match, while the calling thread reads the source ahead and
// writes the coding steps from the noted matches. The coded bytes and the
// state left behind are the single-threaded run's, wherever a stretch with
// workers begins or ends.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

#include "ByteStream.h"
#include "EncoderCore.h"

namespace lzss {

// The number of workers a run uses, for the count SetEncoderWorkers chose
// (negative: from the processors available); 0 for none.
int ParallelWorkers(int chosen);

struct WorkerSet;

// The threads runnable on the machine, from the text of /proc/loadavg (its
// fourth field, runnable/total); 0 where the text does not say.
int RunnableThreads(std::string_view loadAverage);

// How many of each byte value: the weights of the trees.
struct ByteMix {
    std::uint64_t weight[256] = {};
};

// When a run shares its trees out, shares them out again, or goes on alone;
// asked at the tops of coding steps, every so many steps (a step reads one
// source byte). Steps count from the start of the run.
//  - Alone: the trees are shared out from the chosen start on; with the
//    automatic choice only where the byte mix of the ring promises a gain
//    and two processors at least are free for the workers.
//  - With workers: when the byte mix has moved so far that another share-out
//    balances the trees clearly better, they are shared out again; with the
//    automatic choice, where sharing no longer pays, the run goes on alone.
//  - Pace (automatic choice, or a test pace): a stretch with workers slower
//    than the calling thread's own processor time alone is followed by a
//    trial stretch alone, timed from its second check (with the clocks, this
//    is looked at every few thousand steps, so that a stretch that crawls
//    ends within milliseconds). The quicker goes on; the loser gets its next
//    chance after a wait that doubles with each trial it loses, so that on a
//    busy machine the run goes on alone nearly all the time, and takes the
//    workers back once the processors are free again. At the end of such a
//    wait the workers get their chance only if the calling thread alone had a
//    processor nearly to itself meanwhile; if not, it waits as long again.
class SharingPlan {
public:
    enum class Verdict { Keep, ShareAgain, GoAlone };

    SharingPlan(int chosenWorkers, std::uint64_t startAfter, const EncoderPace &pace, bool reshare,
                std::uint64_t firstStep);
    ~SharingPlan();
    SharingPlan(const SharingPlan &) = delete;
    SharingPlan &operator=(const SharingPlan &) = delete;

    // The workers' arrays for every stretch of the run (allocated at the first).
    WorkerSet &workerSet();
    const EncoderRunInfo &info() const { return info_; }

    // Alone, at the top of a coding step with a full lookahead: whether to
    // share the trees out now.
    bool shareNow(std::uint64_t step) { return step >= nextCheck_ && decideAlone(step); }
    // With workers: whether a check is due (a whole one, or a look at the
    // pace between two), and its verdict (the trees owned as `owner` says,
    // `mix` the bytes since the last whole check).
    bool checkDue(std::uint64_t step) const { return step >= nextCheck_ || step >= nextLook_; }
    bool wholeCheckDue(std::uint64_t step) const { return step >= nextCheck_; }
    Verdict checkShared(std::uint64_t step, const std::uint8_t (&owner)[256], const ByteMix &mix);
    // The mix by which the trees are shared out again.
    const ByteMix &lastMix() const { return lastMix_; }

    // The workers took over at `step`; or they could not be started.
    void sharedFrom(std::uint64_t step);
    void cannotShare();
    // The calling thread goes on alone from `step`.
    void aloneFrom(std::uint64_t step);

private:
    struct Times {
        double wallPerStep;
        double processorPerStep;
    };
    bool decideAlone(std::uint64_t step);
    bool slowerThanAlone(std::uint64_t step, const Times &shared) const;
    Times stretchTimes(std::uint64_t step, bool shared) const;
    void startStretch(std::uint64_t step);
    bool sharingPays() const;
    bool processorsFree() const;

    int workers_;
    int processors_;
    bool automatic_;
    bool watchPace_;
    bool reshare_;
    EncoderPace pace_;
    EncoderRunInfo info_;
    std::unique_ptr<WorkerSet> workerSet_;
    ByteMix lastMix_;
    std::uint64_t checkSteps_;
    std::uint64_t nextCheck_;
    std::uint64_t nextLook_ = ~std::uint64_t{0};
    std::uint64_t stretchStep_ = 0;
    std::uint64_t stretchWall_ = 0;
    std::uint64_t stretchProcessor_ = 0;
    double aloneProcessorPerStep_ = 0; // of the last stretch alone
    bool trial_ = false;               // alone to compare with the workers' pace
    bool trialTimed_ = false;          // the trial's timed part has begun
    double trialSharedPerStep_ = 0;
    double trialAlonePerStep_ = 0;     // wall time, of the last trial the workers won
    std::uint64_t paceFrom_ = 0;       // the stricter pace from this step
    bool waitingOutGap_ = false;       // alone after a trial the calling thread won
    std::uint64_t sharedGap_;
    std::uint64_t aloneGap_;
};

// Codes with workers from `step` (the top of a coding step with a full
// lookahead, at least MinParallelStart steps into the run), sharing the trees
// out again where the plan says. True when the run has ended (the last group
// is left to finish); false when the calling thread goes on alone, from the
// top of a coding step with a full lookahead at the step InputCount tells, with
// the ring and the trees in their single-threaded shapes (also when the
// workers could not be started: then nothing was read or changed).
bool EncodeWithWorkers(InputByteStream &source, CodedGroups &groups, std::FILE *diagnostics, SharingPlan &plan,
                       std::uint64_t step);

} // namespace lzss
