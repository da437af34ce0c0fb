// The encoder's parallel rest of a run (see ParallelEncoder.h).
//
// Stream positions number the bytes as a ring that never wraps would: source
// byte k is at 4078 + k, and the step that reads it (step k) removes the
// string at k - 18 and inserts the one at k + 4061. Once the source has ended,
// 18 more steps read no byte, their strings running on into the ring's old
// bytes, and the very last inserts nothing. The order of all these steps is
// fixed by the source alone; the matches only decide where the coding steps
// begin, and so which insertions' matches are used.
//
// A worker keeps its own copy of the tree arrays, over node ids that are
// stream positions modulo Window (two rings), with the keys read from the
// shared window of source bytes; nodes from different trees never touch one
// another's entries, so when the run ends each ring entry is taken from the
// worker that owns the tree its position was last in. The one entry every tree
// writes, the scratch entry, is taken from the worker that wrote it last.
#include "ParallelEncoder.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace lzss {

namespace {

constexpr std::uint64_t RemovedBehind = MaxMatch;                  // step k removes the string at k - 18
constexpr std::uint64_t InsertedAt = StartPosition - MaxMatch + 1; // and inserts the one at k + 4061
constexpr std::uint64_t StoredAt = StartPosition;                  // source byte k is at 4078 + k

constexpr std::uint32_t Window = 2 * RingSize;
constexpr std::uint32_t WindowMask = Window - 1;
// Steps the reader may publish beyond the last one the writer has taken: the
// strings of live nodes reach back a ring's length from there, and no window
// slot they use may be overwritten.
constexpr std::uint64_t ReadAhead = Window - RingSize;
// When the writer has to wait for the workers, it waits for this many steps
// more, so that it sleeps and wakes once per batch rather than once per step.
constexpr std::uint64_t WriterBatch = 1024;
constexpr int MostWorkers = 16;
// The automatic choice: beyond this many, the busiest tree (often the space's)
// sets the pace and more workers only wait.
constexpr int DefaultWorkers = 6;
constexpr std::uint64_t NoLastStep = ~std::uint64_t{0};

using RingTrees = MatchTrees<RingSize>;
using WindowTrees = MatchTrees<Window>;
constexpr std::uint16_t Unwritten = 0xFFFF; // no tree entry has this value

inline void cpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// A wait for another thread's progress: spins briefly, then sleeps until the
// other side calls wake(). wake() costs a load when nobody sleeps.
class Signal {
public:
    template <class Ready>
    void waitUntil(Ready ready)
    {
        for (int spin = 0; spin < SpinRounds; ++spin) {
            if (ready())
                return;
            cpuRelax();
        }
        for (;;) {
            const std::uint32_t seen = epoch_.load();
            sleepers_.fetch_add(1);
            if (ready()) {
                sleepers_.fetch_sub(1);
                return;
            }
            epoch_.wait(seen);
            sleepers_.fetch_sub(1);
            if (ready())
                return;
        }
    }

    // After the change the waiter looks for has been stored (sequentially consistent).
    void wake()
    {
        if (sleepers_.load() != 0) {
            epoch_.fetch_add(1);
            epoch_.notify_all();
        }
    }

private:
    static constexpr int SpinRounds = 4000;
    alignas(64) std::atomic<std::uint32_t> epoch_{0};
    std::atomic<int> sleepers_{0};
};

// What the reader hands the workers.
struct Feed {
    // Stream position s at bytes[s % Window], positions 0..16 repeated after
    // the end so that keys read on without wrapping.
    alignas(64) std::uint8_t bytes[Window + MaxMatch - 1];
    alignas(64) std::atomic<std::uint64_t> published{0}; // the steps below this have their bytes
    std::atomic<std::uint64_t> lastStep{NoLastStep};     // the run's last step, once the source has ended
    Signal more;     // the reader published
    Signal progress; // a worker finished steps
};

struct Worker {
    WindowTrees trees;
    // The match of the insertion at stream position s, at s % Window:
    // length << 16 | ring position.
    std::uint32_t results[Window];
    bool mine[256];
    // The worker's last write of the scratch entry, as an order in the run:
    // 2k for step k's removal, 2k + 1 for its insertion.
    std::uint64_t scratchOrder;
    std::uint16_t scratchValue;
    bool scratchWritten;
    alignas(64) std::atomic<std::uint64_t> done{0}; // the steps below this are finished
    std::thread thread;
};

// Copies `count` bytes into a ring of `size` bytes at `at` (wrapping), and
// the ones written to its first 17 positions into the copy kept behind it
// (only those: workers may be reading the others).
void copyIntoRing(std::uint8_t *ring, std::uint32_t size, std::uint64_t at, const std::uint8_t *data,
                  std::size_t count)
{
    std::uint32_t position = static_cast<std::uint32_t>(at & (size - 1));
    while (count > 0) {
        const std::size_t piece = std::min<std::size_t>(count, size - position);
        std::memcpy(ring + position, data, piece);
        if (position < MaxMatch - 1)
            std::memcpy(ring + size + position, data, std::min<std::size_t>(piece, MaxMatch - 1 - position));
        data += piece;
        count -= piece;
        position = 0;
    }
}

class ParallelRun {
public:
    ParallelRun(InputByteStream &source, int workers, std::uint64_t step);
    bool start();
    void encode(CodedGroups &groups, std::FILE *diagnostics);
    void finish();

private:
    void assignTrees();
    void takeOverTrees();
    static void work(Worker &worker, Feed &feed, std::uint64_t firstStep);
    bool publishMore();
    bool hasSourceByte(std::uint64_t step);
    void awaitStep(std::uint64_t step);
    void takeMatchOf(std::uint64_t step);
    std::uint64_t slowestDone() const;

    InputByteStream &source_;
    const std::uint64_t firstStep_; // the step after the last one taken before the workers
    const std::uint64_t code_;      // the stream position of the code position then
    std::unique_ptr<Feed> feed_;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::uint8_t owner_[256] = {};
    bool liveAtStart_[RingSize] = {};
    std::uint64_t published_;      // steps published
    std::uint64_t taken_;          // steps the writer has taken
    std::uint64_t finished_;       // steps every worker has finished (as last seen)
    bool ended_ = false;
    std::uint64_t sourceEnd_ = 0;  // once ended: the steps that read a source byte end here
};

ParallelRun::ParallelRun(InputByteStream &source, int workers, std::uint64_t step)
    : source_(source), firstStep_(step), code_(StartPosition - MaxMatch + step), feed_(new Feed),
      published_(firstStep_), taken_(firstStep_), finished_(firstStep_)
{
    for (int i = 0; i < workers; ++i) {
        auto worker = std::make_unique<Worker>();
        worker->trees.keys = feed_->bytes;
        worker->trees.clear();
        worker->trees.parent[WindowTrees::None] = Unwritten;
        worker->done.store(firstStep_);
        workers_.push_back(std::move(worker));
    }
    feed_->published.store(firstStep_);
    assignTrees();
    takeOverTrees();
}

// Trees to workers, the heaviest first, each to the least loaded; the weight
// of a tree is its share of the ring's bytes.
void ParallelRun::assignTrees()
{
    std::uint32_t weight[256] = {};
    for (int p = 0; p < RingSize; ++p)
        ++weight[RingBuffer[p]];
    int order[256];
    for (int c = 0; c < 256; ++c)
        order[c] = c;
    std::stable_sort(order, order + 256, [&](int a, int b) { return weight[a] > weight[b]; });
    std::vector<std::uint64_t> load(workers_.size(), 0);
    for (int c : order) {
        const std::size_t least =
            static_cast<std::size_t>(std::min_element(load.begin(), load.end()) - load.begin());
        owner_[c] = static_cast<std::uint8_t>(least);
        workers_[least]->mine[c] = true;
        load[least] += weight[c] + 1;
    }
}

// The window from the oldest live string to the end of the lookahead, and the
// live nodes, copied from the ring trees into their owners' window trees.
void ParallelRun::takeOverTrees()
{
    Feed &feed = *feed_;
    for (std::uint64_t s = code_ - StartPosition; s <= code_ + MaxMatch - 1; ++s)
        feed.bytes[s & WindowMask] = RingBuffer[s & RingMask];
    std::memcpy(feed.bytes + Window, feed.bytes, MaxMatch - 1);

    // Live nodes sit at the ring's last 4,079 stream positions up to the code position.
    auto streamOf = [&](std::uint32_t ringPosition) { return code_ - ((code_ - ringPosition) & RingMask); };
    auto toWindow = [&](std::uint32_t entry) -> std::uint16_t {
        if (entry == RingTrees::None)
            return WindowTrees::None;
        if (entry >= RingTrees::RootBase)
            return static_cast<std::uint16_t>(entry - RingTrees::RootBase + WindowTrees::RootBase);
        return static_cast<std::uint16_t>(streamOf(entry) & WindowMask);
    };
    for (std::uint32_t p = 0; p < RingSize; ++p) {
        if (!Trees.contains(p))
            continue;
        liveAtStart_[p] = true;
        WindowTrees &trees = workers_[owner_[RingBuffer[p]]]->trees;
        const std::uint32_t id = streamOf(p) & WindowMask;
        trees.children[id][WindowTrees::Left] = toWindow(Trees.children[p][RingTrees::Left]);
        trees.children[id][WindowTrees::Right] = toWindow(Trees.children[p][RingTrees::Right]);
        trees.parent[id] = toWindow(Trees.parent[p]);
    }
    for (int c = 0; c < 256; ++c)
        workers_[owner_[c]]->trees.children[WindowTrees::RootBase + c][WindowTrees::Right] =
            toWindow(Trees.children[RingTrees::RootBase + c][RingTrees::Right]);
}

bool ParallelRun::start()
{
    // Signals stay with the program's own threads: the workers block them all.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    std::size_t started = 0;
    try {
        for (; started < workers_.size(); ++started) {
            Worker &worker = *workers_[started];
            worker.thread = std::thread(work, std::ref(worker), std::ref(*feed_), firstStep_);
        }
    } catch (const std::system_error &) {
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (started == workers_.size())
        return true;
    // Those started end at once: no step is theirs.
    feed_->lastStep.store(firstStep_ - 1);
    feed_->published.store(firstStep_ + 1);
    feed_->more.wake();
    for (std::size_t i = 0; i < started; ++i)
        workers_[i]->thread.join();
    return false;
}

// Records a write of the scratch entry by the operation of the given order,
// and sets the entry back to Unwritten for the next one.
QV_INLINE void noteScratch(Worker &worker, std::uint64_t order)
{
    std::uint16_t &scratch = worker.trees.parent[WindowTrees::None];
    if (scratch != Unwritten) {
        worker.scratchOrder = order;
        worker.scratchValue = scratch;
        worker.scratchWritten = true;
        scratch = Unwritten;
    }
}

void ParallelRun::work(Worker &worker, Feed &feed, std::uint64_t firstStep)
{
    WindowTrees &trees = worker.trees;
    const std::uint8_t *const bytes = feed.bytes;
    std::uint64_t k = firstStep;
    for (;;) {
        feed.more.waitUntil([&] { return feed.published.load() > k; });
        const std::uint64_t available = feed.published.load();
        const std::uint64_t last = feed.lastStep.load();
        const std::uint64_t end = last == NoLastStep ? available : std::min(available, last + 1);
        while (k < end) {
            const std::uint64_t stop = std::min(end, k + 256);
            for (; k < stop; ++k) {
                const std::uint32_t removed = static_cast<std::uint32_t>((k - RemovedBehind) & WindowMask);
                if (worker.mine[bytes[removed]] && trees.contains(removed)) {
                    trees.remove(removed);
                    noteScratch(worker, 2 * k);
                }
                if (k == last)
                    continue;
                const std::uint32_t r = static_cast<std::uint32_t>((k + InsertedAt) & WindowMask);
                if (worker.mine[bytes[r]]) {
                    const std::uint32_t best = trees.insert(r);
                    worker.results[r] = (best & 0xFFFF0000u) | (best & RingMask);
                    noteScratch(worker, 2 * k + 1);
                }
            }
            worker.done.store(k);
            feed.progress.wake();
        }
        if (last != NoLastStep && k > last)
            return;
    }
}

std::uint64_t ParallelRun::slowestDone() const
{
    std::uint64_t slowest = NoLastStep;
    for (const auto &worker : workers_)
        slowest = std::min(slowest, worker->done.load());
    return slowest;
}

// Reads the next source bytes the window has room for (or, once the source
// has ended, the old ring bytes the last steps read) and publishes their
// steps. False when there was nothing to publish: the window is full, or
// every step is out.
bool ParallelRun::publishMore()
{
    Feed &feed = *feed_;
    const std::uint64_t limit = taken_ + ReadAhead;
    std::uint64_t next = published_;
    if (next >= limit)
        return false;
    if (!ended_) {
        if (source_.fill()) {
            const std::size_t count =
                static_cast<std::size_t>(std::min<std::uint64_t>(source_.bufferedSize(), limit - next));
            copyIntoRing(feed.bytes, Window, StoredAt + next, source_.buffered(), count);
            copyIntoRing(RingBuffer, RingSize, StoredAt + next, source_.buffered(), count);
            source_.consume(count);
            next += count;
        } else {
            ended_ = true;
            sourceEnd_ = next;
            feed.lastStep.store(sourceEnd_ + MaxMatch - 1);
        }
    }
    if (ended_) {
        // A ring's length back is what the ring still holds there.
        const std::uint64_t end = std::min(limit, sourceEnd_ + MaxMatch);
        for (; next < end; ++next) {
            const std::uint64_t s = StoredAt + next;
            const std::uint8_t old = feed.bytes[(s - RingSize) & WindowMask];
            copyIntoRing(feed.bytes, Window, s, &old, 1);
        }
    }
    if (next == published_)
        return false;
    published_ = next;
    feed.published.store(next);
    feed.more.wake();
    return true;
}

// Whether step `step` reads a source byte (rather than running past its end).
bool ParallelRun::hasSourceByte(std::uint64_t step)
{
    while (!ended_ && published_ <= step)
        publishMore();
    return !ended_ || step < sourceEnd_;
}

// Returns once every worker has finished `step`.
void ParallelRun::awaitStep(std::uint64_t step)
{
    while (finished_ <= step) {
        finished_ = slowestDone();
        if (finished_ > step)
            return;
        if (publishMore())
            continue;
        // Nothing more to read for now: wait for a batch of steps.
        const std::uint64_t enough = std::min(step + WriterBatch, published_ - 1);
        feed_->progress.waitUntil([&] { return slowestDone() > enough; });
    }
}

void ParallelRun::takeMatchOf(std::uint64_t step)
{
    const std::uint32_t s = static_cast<std::uint32_t>((step + InsertedAt) & WindowMask);
    const std::uint32_t best = workers_[owner_[feed_->bytes[s]]]->results[s];
    MatchLength = static_cast<std::int32_t>(best >> 16);
    if (MatchLength != 0)
        MatchPosition = static_cast<std::int32_t>(best & 0xFFFF);
}

// The single-threaded loop's coding steps, each step's tree work done by
// the workers.
void ParallelRun::encode(CodedGroups &groups, std::FILE *diagnostics)
{
    std::uint64_t k = firstStep_;
    std::uint64_t code = code_;
    int lookahead = MaxMatch;
    do {
        const int length = groups.codeStep(lookahead, feed_->bytes[code & WindowMask]);
        int read = 0;
        for (; read < length && hasSourceByte(k); ++read) {
            awaitStep(k);
            takeMatchOf(k);
            taken_ = ++k;
            ++code;
        }
        InputCount += static_cast<std::uint64_t>(read);
        reportProgress(diagnostics);
        for (; read < length; ++read) {
            ++code;
            if (--lookahead != 0) {
                awaitStep(k);
                takeMatchOf(k);
            }
            taken_ = ++k;
        }
    } while (lookahead > 0);
}

// Joins the workers and puts the trees back into the ring's shapes.
void ParallelRun::finish()
{
    // The last step is never awaited (it inserts nothing), but the workers
    // end only after it: whatever the read-ahead limit held back goes out now.
    while (publishMore()) {
    }
    for (auto &worker : workers_)
        worker->thread.join();

    auto toRing = [](std::uint32_t entry) -> std::uint16_t {
        if (entry == WindowTrees::None)
            return RingTrees::None;
        if (entry >= WindowTrees::RootBase)
            return static_cast<std::uint16_t>(entry - WindowTrees::RootBase + RingTrees::RootBase);
        return static_cast<std::uint16_t>(entry & RingMask);
    };
    // Each ring position's entries come from its last string: inserted by a
    // worker, or live when the workers took over.
    const std::uint64_t lastInserted = feed_->lastStep.load() - 1 + InsertedAt;
    for (std::uint32_t p = 0; p < RingSize; ++p) {
        const std::uint64_t s = lastInserted - ((lastInserted - p) & RingMask);
        if (s <= code_ && !liveAtStart_[p])
            continue;
        const std::uint32_t id = static_cast<std::uint32_t>(s & WindowMask);
        const WindowTrees &trees = workers_[owner_[feed_->bytes[id]]]->trees;
        Trees.children[p][RingTrees::Left] = toRing(trees.children[id][WindowTrees::Left]);
        Trees.children[p][RingTrees::Right] = toRing(trees.children[id][WindowTrees::Right]);
        Trees.parent[p] = toRing(trees.parent[id]);
    }
    for (int c = 0; c < 256; ++c)
        Trees.children[RingTrees::RootBase + c][RingTrees::Right] =
            toRing(workers_[owner_[c]]->trees.children[WindowTrees::RootBase + c][WindowTrees::Right]);
    const Worker *lastWriter = nullptr;
    for (const auto &worker : workers_)
        if (worker->scratchWritten && (!lastWriter || worker->scratchOrder > lastWriter->scratchOrder))
            lastWriter = worker.get();
    if (lastWriter)
        Trees.parent[RingTrees::None] = toRing(lastWriter->scratchValue);
}

} // namespace

int ParallelWorkers(int chosen)
{
    if (chosen >= 0)
        return std::min(chosen, MostWorkers);
    cpu_set_t set;
    const int processors = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    // One worker is no faster than the calling thread alone, and the calling
    // thread needs a processor of its own.
    const int workers = std::min(processors - 1, DefaultWorkers);
    return workers >= 2 ? workers : 0;
}

bool EncodeRestInParallel(InputByteStream &source, CodedGroups &groups, std::FILE *diagnostics, int workers,
                          std::uint64_t step)
{
    std::unique_ptr<ParallelRun> run;
    try {
        run = std::make_unique<ParallelRun>(source, workers, step);
    } catch (const std::bad_alloc &) {
        return false;
    }
    if (!run->start())
        return false;
    run->encode(groups, diagnostics);
    run->finish();
    return true;
}

} // namespace lzss
