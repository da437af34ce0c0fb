// The encoder's stretches with workers (see ParallelEncoder.h).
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
// stream positions modulo two rings, and its own copy of the keys, taken from
// the shared window of source bytes a batch at a time; nodes from different
// trees never touch one another's entries, so when a stretch ends each ring
// entry is taken from the worker that owns the tree its position was last in.
// The one entry every tree writes, the scratch entry, is taken from the
// worker that wrote it last. A worker notes the node each insertion matched
// beside the string's stream position, and the writer works the match length
// out again from the two strings' bytes when it takes the match.
//
// Threads that wait sleep (futex waits, see Signal) after a short spin, and
// the window is deep and the batches large, so that waking is rare: the
// reader publishes thousands of steps at a time up to tens of thousands ahead
// of the writer, and the writer sleeps until the slowest worker is thousands
// of steps further, woken by that worker alone.
#include "ParallelEncoder.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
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

// The shared window of source bytes. A sleeping thread takes tens of
// microseconds to wake here, so the workers need many steps ahead of the
// writer to keep busy meanwhile.
constexpr std::uint32_t Window = 16 * RingSize;
constexpr std::uint32_t WindowMask = Window - 1;
// Steps the reader may publish beyond the last one the writer has taken: the
// strings of live nodes reach back a ring's length from there, and no window
// slot they use may be overwritten.
constexpr std::uint64_t ReadAhead = Window - RingSize;
// A worker's node ids and keys: the live strings and their keys take a ring's
// length, and a batch's keys are copied in ahead of its steps.
constexpr std::uint32_t TreeWindow = 2 * RingSize;
constexpr std::uint32_t TreeMask = TreeWindow - 1;
// The reader publishes at least this many steps at a time (unless the writer
// needs fewer), and the writer, when it has to wait, waits for this many steps
// more: each thread sleeps and wakes once per batch, not once per step.
constexpr std::uint64_t PublishBatch = 24576;
constexpr std::uint64_t WriterBatch = 24576;
// A worker tells how far it is after this many steps (at most the keys its
// window holds beyond the live ones).
constexpr std::uint64_t WorkerBatch = 256;
static_assert(WorkerBatch + RingSize + MaxMatch <= TreeWindow);
constexpr int MostWorkers = 16;
// The automatic choice: four are the fewest that code text quicker than
// gzip -6, and processor time grows with the count; each worker more buys
// about a tenth of the wall time for a few per cent more processor time, and
// beyond six the busiest tree (often the space's) sets the pace.
constexpr int DefaultWorkers = 4;
constexpr std::uint64_t Never = ~std::uint64_t{0};

// The plan's checks: how often, and their margins.
constexpr std::uint64_t CheckSteps = 256 * 1024;
// Sharing out pays where the busiest worker would get at most this share of
// the ring's bytes.
constexpr double PayingShare = 2.0 / 3.0;
// Shared out again where that lowers the busiest worker's share by this
// factor and by this much at least.
constexpr double ReshareFactor = 1.25;
constexpr double ReshareGain = 0.05;
// With the clocks, the pace is looked at every so many steps between two
// checks, once a stretch with workers has lasted this long.
constexpr std::uint64_t LookSteps = 4096;
constexpr std::uint64_t LookAfterNanos = 5000000;
// After a pace trial, the loser waits this many checks for its next chance
// (and twice as many after each further trial it lost): the workers before the
// next trial, or the calling thread alone before the workers try again.
constexpr std::uint64_t FirstTrialGap = 8;
// After a trial the calling thread won, the workers try again only if the
// calling thread alone had a processor nearly to itself meanwhile (its wall
// time at most this many times its processor time): otherwise the processors
// are busy with other work, and the workers would lose again.
constexpr double BusyWallFactor = 1.1;

using RingTrees = MatchTrees<RingSize>;
using WorkerTrees = MatchTrees<TreeWindow>;
constexpr std::uint16_t Unwritten = 0xFFFF; // no tree entry has this value
constexpr std::uint16_t NoMatch = 0xFFFF;   // nor node id

inline void cpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Asks for the cache line at p to be made this processor's own, ahead of a
// store to it. A line another processor has read must first be taken from
// it, which takes hundreds of nanoseconds, and meanwhile the stores after it
// cannot leave the processor either. (Where the instruction is unknown it is
// a no-op.)
inline void prefetchForWrite(const void *p)
{
#if defined(__x86_64__) && defined(__GNUC__)
    __asm__ volatile("prefetchw %0" : : "m"(*static_cast<const char *>(p)));
#else
    (void)p;
#endif
}

// A wait for another thread's progress: spins very briefly, then sleeps
// until the other side calls wake(). wake() costs a load when nobody sleeps.
// The futex is called directly: std::atomic::wait first spins again and
// yields the processor over and over, which is processor time for nothing.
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
            syscall(SYS_futex, reinterpret_cast<std::uint32_t *>(&epoch_), FUTEX_WAIT_PRIVATE, seen, nullptr,
                    nullptr, 0);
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
            syscall(SYS_futex, reinterpret_cast<std::uint32_t *>(&epoch_), FUTEX_WAKE_PRIVATE, INT32_MAX, nullptr,
                    nullptr, 0);
        }
    }

private:
    static constexpr int SpinRounds = 50;
    alignas(64) std::atomic<std::uint32_t> epoch_{0};
    static_assert(sizeof epoch_ == sizeof(std::uint32_t) && std::atomic<std::uint32_t>::is_always_lock_free);
    std::atomic<int> sleepers_{0};
};

// What the reader hands the workers.
struct Feed {
    // Stream position s at bytes[s % Window], positions 0..16 repeated after
    // the end so that keys read on without wrapping.
    alignas(64) std::uint8_t bytes[Window + MaxMatch - 1];
    // Beside each byte, the worker that owns its tree: a worker finds its
    // own strings by it (sixteen at a time with SSE2).
    alignas(64) std::uint8_t owners[Window + MaxMatch - 1];
    alignas(64) std::atomic<std::uint64_t> published{0}; // the steps below this have their bytes
    std::atomic<std::uint64_t> lastStep{Never};          // the run's last step, once the source has ended
    std::atomic<std::uint64_t> stopAt{Never};            // the stretch ends before this step
    std::atomic<std::uint64_t> wanted{Never};            // the writer sleeps until every worker is past this
    Signal more;     // the reader published, or the stretch ends
    Signal progress; // the slowest worker went past `wanted`
};

struct Worker {
    WorkerTrees trees;
    // Stream position s at keys[s % TreeWindow], positions 0..16 repeated after the end.
    std::uint8_t keys[TreeWindow + MaxMatch - 1];
    std::uint8_t index; // in the worker set
    // The node each insertion of the worker's matched (NoMatch: an empty
    // tree), at its string's stream position s in matches[s % Window].
    alignas(64) std::uint16_t matches[Window];
    // The worker's last write of the scratch entry, as an order in the run:
    // 2k for step k's removal, 2k + 1 for its insertion (0: none yet, as
    // stretches begin past step 0).
    std::uint64_t scratchOrder;
    std::uint16_t scratchValue;
    alignas(64) std::atomic<std::uint64_t> done{0}; // the steps below this are finished
    std::thread thread;
};

// Writes `count` bytes into a ring of `size` bytes at `at` (wrapping), a
// piece at a time by write(target, offset, piece), offset counting from the
// first byte; then the ones written to its first 17 positions into the copy
// kept behind it (only those: workers may be reading the others).
template <class Write>
void writeIntoRing(std::uint8_t *ring, std::uint32_t size, std::uint64_t at, std::size_t count, Write write)
{
    std::uint32_t position = static_cast<std::uint32_t>(at & (size - 1));
    for (std::size_t offset = 0; offset < count; position = 0) {
        const std::size_t piece = std::min<std::size_t>(count - offset, size - position);
        write(ring + position, offset, piece);
        if (position < MaxMatch - 1)
            std::memcpy(ring + size + position, ring + position, std::min<std::size_t>(piece, MaxMatch - 1 - position));
        offset += piece;
    }
}

// Copies `count` bytes into a ring (see writeIntoRing).
void copyIntoRing(std::uint8_t *ring, std::uint32_t size, std::uint64_t at, const std::uint8_t *data,
                  std::size_t count)
{
    writeIntoRing(ring, size, at, count, [data](std::uint8_t *target, std::size_t offset, std::size_t piece) {
        std::memcpy(target, data + offset, piece);
    });
}

// The stream positions [from, to) from one ring into another of another size.
void copyBetweenRings(std::uint8_t *target, std::uint32_t targetSize, const std::uint8_t *source,
                      std::uint32_t sourceSize, std::uint64_t from, std::uint64_t to)
{
    while (from < to) {
        const std::uint32_t at = static_cast<std::uint32_t>(from & (sourceSize - 1));
        const std::size_t piece = std::min<std::uint64_t>(to - from, sourceSize - at);
        copyIntoRing(target, targetSize, from, source + at, piece);
        from += piece;
    }
}

// The ring's bytes (with workers, the source ahead of the code position).
ByteMix RingMix()
{
    ByteMix mix;
    for (int p = 0; p < RingSize; ++p)
        ++mix.weight[RingBuffer[p]];
    return mix;
}

// Trees to workers, the heaviest first, each to the least loaded.
void ShareOut(const ByteMix &mix, int workers, std::uint8_t (&owner)[256])
{
    int order[256];
    for (int c = 0; c < 256; ++c)
        order[c] = c;
    std::stable_sort(order, order + 256, [&](int a, int b) { return mix.weight[a] > mix.weight[b]; });
    std::vector<std::uint64_t> load(static_cast<std::size_t>(workers), 0);
    for (int c : order) {
        const std::size_t least =
            static_cast<std::size_t>(std::min_element(load.begin(), load.end()) - load.begin());
        owner[c] = static_cast<std::uint8_t>(least);
        load[least] += mix.weight[c] + 1;
    }
}

// The busiest worker's share of the bytes, with the trees owned as `owner` says.
double BusiestShare(const ByteMix &mix, int workers, const std::uint8_t (&owner)[256])
{
    std::vector<std::uint64_t> load(static_cast<std::size_t>(workers), 0);
    std::uint64_t total = 0;
    for (int c = 0; c < 256; ++c) {
        load[owner[c]] += mix.weight[c];
        total += mix.weight[c];
    }
    return total == 0 ? 0.0 : static_cast<double>(*std::max_element(load.begin(), load.end())) / total;
}

int ProcessorsAvailable()
{
    cpu_set_t set;
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

// The threads runnable on the machine now, the calling thread among them; 0
// where the system does not say.
int MachineRunnable()
{
    const int fd = open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[256];
    const ssize_t size = read(fd, text, sizeof text);
    close(fd);
    return size > 0 ? RunnableThreads(std::string_view(text, static_cast<std::size_t>(size))) : 0;
}

std::uint64_t Nanoseconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
}

} // namespace

// The workers' arrays and the window they are fed from, kept for the whole
// run: every stretch with workers uses the same ones, so that they are
// allocated once.
struct WorkerSet {
    explicit WorkerSet(int count) : feed(new Feed)
    {
        for (int i = 0; i < count; ++i)
            workers.push_back(std::make_unique<Worker>());
    }
    std::unique_ptr<Feed> feed;
    std::vector<std::unique_ptr<Worker>> workers;
};

namespace {

class ParallelRun {
public:
    // The trees shared out by `mix`.
    ParallelRun(InputByteStream &source, WorkerSet &workers, std::uint64_t step, const ByteMix &mix);
    bool start();
    // Codes from the first step to the end of the run (true), or to the top
    // of a coding step where the plan's verdict ends the stretch (false,
    // `verdict` set).
    bool encode(CodedGroups &groups, std::FILE *diagnostics, SharingPlan &plan, SharingPlan::Verdict &verdict);
    // Joins the workers and puts the trees back into the ring's shapes.
    void finish();
    // The step the calling thread goes on from after a stretch that stopped.
    std::uint64_t stoppedAt() const { return endStep_; }

private:
    void takeOverTrees();
    void work(Worker &worker);
    void feedSteps(std::uint64_t limit);
    bool publish(std::uint64_t upTo);
    void feedBytes(std::uint64_t at, const std::uint8_t *data, std::size_t count, bool counted);
    bool hasSourceByte(std::uint64_t step);
    void awaitStep(std::uint64_t step);
    void takeMatchesOf(std::uint64_t from, std::uint64_t to);
    std::uint64_t slowestDone() const;

    InputByteStream &source_;
    const std::uint64_t firstStep_; // the step after the last one taken before the workers
    const std::uint64_t code_;      // the stream position of the code position then
    Feed *const feed_;
    std::vector<std::unique_ptr<Worker>> &workers_;
    std::uint8_t owner_[256] = {};
    bool liveAtStart_[RingSize] = {};
    std::uint64_t fed_;            // steps whose bytes are in the window
    std::uint64_t published_;      // steps published
    std::uint64_t taken_;          // steps the writer has taken
    std::uint64_t finished_;       // steps every worker has finished (as last seen)
    bool ended_ = false;
    std::uint64_t sourceEnd_ = 0;  // once ended: the steps that read a source byte end here
    bool stopping_ = false;        // publishing only what the writer needs, to stop at a coding step
    std::uint64_t endStep_ = Never; // the run's last step, or the step the stretch stopped at
    ByteMix mix_;
};

ParallelRun::ParallelRun(InputByteStream &source, WorkerSet &workers, std::uint64_t step, const ByteMix &mix)
    : source_(source), firstStep_(step), code_(StartPosition - MaxMatch + step), feed_(workers.feed.get()),
      workers_(workers.workers), fed_(firstStep_), published_(firstStep_), taken_(firstStep_),
      finished_(firstStep_)
{
    ShareOut(mix, static_cast<int>(workers_.size()), owner_);
    for (std::size_t i = 0; i < workers_.size(); ++i) {
        Worker *worker = workers_[i].get();
        worker->trees.keys = worker->keys;
        worker->trees.clear();
        worker->trees.parent[WorkerTrees::None] = Unwritten;
        worker->scratchOrder = 0;
        worker->index = static_cast<std::uint8_t>(i);
        worker->done.store(firstStep_);
    }
    feed_->published.store(firstStep_);
    feed_->lastStep.store(Never);
    feed_->stopAt.store(Never);
    feed_->wanted.store(Never);
    takeOverTrees();
}

// The window from the oldest live string to the end of the lookahead, and the
// live nodes, copied from the ring trees into their owners' trees; each
// worker's keys from that window.
void ParallelRun::takeOverTrees()
{
    Feed &feed = *feed_;
    for (std::uint64_t s = code_ - StartPosition; s <= code_ + MaxMatch - 1; ++s) {
        feed.bytes[s & WindowMask] = RingBuffer[s & RingMask];
        feed.owners[s & WindowMask] = owner_[RingBuffer[s & RingMask]];
    }
    std::memcpy(feed.bytes + Window, feed.bytes, MaxMatch - 1);
    std::memcpy(feed.owners + Window, feed.owners, MaxMatch - 1);

    // Live nodes sit at the ring's last 4,079 stream positions up to the code position.
    auto streamOf = [&](std::uint32_t ringPosition) { return code_ - ((code_ - ringPosition) & RingMask); };
    auto toWorker = [&](std::uint32_t entry) -> std::uint16_t {
        if (entry == RingTrees::None)
            return WorkerTrees::None;
        if (entry >= RingTrees::RootBase)
            return static_cast<std::uint16_t>(entry - RingTrees::RootBase + WorkerTrees::RootBase);
        return static_cast<std::uint16_t>(streamOf(entry) & TreeMask);
    };
    for (std::uint32_t p = 0; p < RingSize; ++p) {
        if (!Trees.contains(p))
            continue;
        liveAtStart_[p] = true;
        WorkerTrees &trees = workers_[owner_[RingBuffer[p]]]->trees;
        const std::uint32_t id = streamOf(p) & TreeMask;
        trees.children[id][WorkerTrees::Left] = toWorker(Trees.children[p][RingTrees::Left]);
        trees.children[id][WorkerTrees::Right] = toWorker(Trees.children[p][RingTrees::Right]);
        trees.parent[id] = toWorker(Trees.parent[p]);
    }
    for (int c = 0; c < 256; ++c)
        workers_[owner_[c]]->trees.children[WorkerTrees::RootBase + c][WorkerTrees::Right] =
            toWorker(Trees.children[RingTrees::RootBase + c][RingTrees::Right]);
    for (auto &worker : workers_)
        copyBetweenRings(worker->keys, TreeWindow, feed.bytes, Window, code_ - StartPosition, code_ + MaxMatch);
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
            worker.thread = std::thread([this, &worker] { work(worker); });
        }
    } catch (const std::system_error &) {
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (started == workers_.size())
        return true;
    // Those started end at once: no step is theirs.
    feed_->stopAt.store(firstStep_);
    feed_->more.wake();
    for (std::size_t i = 0; i < started; ++i)
        workers_[i]->thread.join();
    return false;
}

#if defined(__SSE2__)
// The set bits of every byte value, in order, and how many: a worker's
// operations among eight of its candidates at once.
struct SetBits {
    alignas(8) std::uint8_t at[8];
    std::uint32_t count;
};
constexpr auto SetBitsOf = [] {
    std::array<SetBits, 256> table{};
    for (std::uint32_t byte = 0; byte < 256; ++byte)
        for (std::uint32_t bit = 0; bit < 8; ++bit)
            if (byte >> bit & 1)
                table[byte].at[table[byte].count++] = static_cast<std::uint8_t>(bit);
    return table;
}();
#endif

void ParallelRun::work(Worker &worker)
{
    Feed &feed = *feed_;
    WorkerTrees &trees = worker.trees;
    std::uint16_t &scratch = trees.parent[WorkerTrees::None];
    const std::uint8_t *const bytes = worker.keys;
    std::uint16_t *const matches = worker.matches;
    std::uint64_t k = firstStep_;
    std::uint64_t keysTo = code_ + MaxMatch; // the keys copied end here
    for (;;) {
        feed.more.waitUntil([&] { return feed.published.load() > k || feed.stopAt.load() <= k; });
        if (feed.stopAt.load() <= k)
            break;
        const std::uint64_t available = feed.published.load();
        const std::uint64_t last = feed.lastStep.load();
        const std::uint64_t end = last == Never ? available : std::min(available, last + 1);
        while (k < end) {
            const std::uint64_t stop = std::min(end, k + WorkerBatch);
            // Cache lines for the next batch, fetched meanwhile: from the
            // writer's cache, the new bytes and owners published; for writing,
            // the match slots and the progress, which the writer has read since
            // this worker last wrote them.
            constexpr std::uint64_t Line = 64;
            const std::uint64_t nextStop = std::min(stop + WorkerBatch, end);
            for (std::uint64_t at = (stop + InsertedAt) & ~(Line - 1); at < nextStop + InsertedAt + MaxMatch - 1;
                 at += Line) {
                __builtin_prefetch(&feed.owners[at & WindowMask]);
                __builtin_prefetch(&feed.bytes[at & WindowMask]);
            }
            constexpr std::uint64_t SlotsALine = Line / sizeof *matches;
            for (std::uint64_t at = (stop + InsertedAt) & ~(SlotsALine - 1); at < nextStop + InsertedAt; at += SlotsALine)
                prefetchForWrite(&matches[at & WindowMask]);
            prefetchForWrite(&worker.done);
            // The keys of the batch's insertions, over strings removed before it.
            const std::uint64_t keysNeeded = stop - 1 + InsertedAt + MaxMatch;
            copyBetweenRings(worker.keys, TreeWindow, feed.bytes, Window, keysTo, keysNeeded);
            keysTo = std::max(keysTo, keysNeeded);
            // The batch's operations on this worker's trees, in order: 2i for
            // the removal of step k + i, 2i + 1 for its insertion, each with
            // its string. Gathered without branches: whose tree a string is in
            // is a coin toss.
            std::uint16_t ops[2 * WorkerBatch + 8]; // room for a last store of eight
            std::uint16_t strings[2 * WorkerBatch + 8];
            std::uint32_t count = 0;
            std::uint32_t i = 0;
#if defined(__SSE2__)
            // Sixteen steps at a time: interleaved, the owner tests of the
            // removals and the insertions give a mask whose bits 2t and 2t + 1
            // are step t's operations; each byte of it stores its operations
            // at once, from a table of the set bits of every byte.
            const __m128i me = _mm_set1_epi8(static_cast<char>(worker.index));
            auto mineOf = [&](std::uint64_t position) {
                return _mm_cmpeq_epi8(
                    _mm_loadu_si128(reinterpret_cast<const __m128i *>(feed.owners + (position & WindowMask))), me);
            };
            for (; i + 16 <= stop - k; i += 16) {
                const std::uint64_t j = k + i;
                const __m128i removals = mineOf(j - RemovedBehind);
                const __m128i insertions = mineOf(j + InsertedAt);
                std::uint32_t both =
                    static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_unpacklo_epi8(removals, insertions))) |
                    static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_unpackhi_epi8(removals, insertions))) << 16;
                if (last - j < 16)
                    both &= ~(2u << (2 * (last - j))); // the last step inserts nothing
                for (std::uint32_t part = 0; part < 4; ++part) {
                    const SetBits &set = SetBitsOf[(both >> (8 * part)) & 0xFF];
                    const __m128i at = _mm_unpacklo_epi8(
                        _mm_loadl_epi64(reinterpret_cast<const __m128i *>(set.at)), _mm_setzero_si128());
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(ops + count),
                                     _mm_add_epi16(at, _mm_set1_epi16(static_cast<short>(2 * i + 8 * part))));
                    count += set.count;
                }
            }
#endif
            for (; i < stop - k; ++i) {
                const std::uint64_t j = k + i;
                ops[count] = static_cast<std::uint16_t>(2 * i);
                count += feed.owners[(j - RemovedBehind) & WindowMask] == worker.index;
                ops[count] = static_cast<std::uint16_t>(2 * i + 1);
                count += (feed.owners[(j + InsertedAt) & WindowMask] == worker.index) & (j != last);
            }
            // Each operation's string: step k + i removes the one at
            // k + i - 18 and inserts the one 4,079 further on.
            const std::uint32_t removedFirst = static_cast<std::uint32_t>((k - RemovedBehind) & TreeMask);
            std::uint32_t n = 0;
#if defined(__SSE2__)
            for (; n < count; n += 8) {
                const __m128i op = _mm_loadu_si128(reinterpret_cast<const __m128i *>(ops + n));
                const __m128i inserting = _mm_sub_epi16(_mm_setzero_si128(), _mm_and_si128(op, _mm_set1_epi16(1)));
                const __m128i offset = _mm_add_epi16(
                    _mm_srli_epi16(op, 1),
                    _mm_and_si128(inserting, _mm_set1_epi16(static_cast<short>(RemovedBehind + InsertedAt))));
                const __m128i string = _mm_and_si128(_mm_add_epi16(offset, _mm_set1_epi16(static_cast<short>(removedFirst))),
                                                     _mm_set1_epi16(static_cast<short>(TreeMask)));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(strings + n), string);
            }
#endif
            for (; n < count; ++n)
                strings[n] = static_cast<std::uint16_t>(
                    (removedFirst + (ops[n] >> 1) + (ops[n] & 1) * (RemovedBehind + InsertedAt)) & TreeMask);
            // The operations are done in their order. Only removals and
            // insertions that replace a node can write the scratch entry:
            // after each, what it wrote (Unwritten: nothing) is noted beside
            // it, and only the batch's last write is looked for at its end.
            // Whether an operation wrote is a coin toss, so the notes are
            // stores, not tests.
            ops[count] = 0;
            strings[count] = 0;
            std::uint16_t wrote[2 * WorkerBatch];
            std::fill_n(wrote, count, Unwritten);
            const std::uint64_t insertedFirst = k + InsertedAt;
            auto noteScratch = [&](std::uint32_t at) {
                wrote[at] = scratch;
                scratch = Unwritten;
            };
            auto removeString = [&](std::uint32_t at) {
                const std::uint32_t p = strings[at];
                if (trees.contains(p)) {
                    trees.remove(p);
                    noteScratch(at);
                }
            };
            auto finishInsertion = [&](const Walk &walk, std::uint32_t at) {
                trees.finishWalk(walk);
                matches[(insertedFirst + (ops[at] >> 1)) & WindowMask] =
                    walk.best != 0 ? static_cast<std::uint16_t>(walk.best) : NoMatch;
                if (walk.replaces)
                    noteScratch(at);
            };
            for (std::uint32_t at = 0; at < count;) {
                if (!(ops[at] & 1)) {
                    removeString(at);
                    ++at;
                    continue;
                }
                // An insertion walks down side by side with the next operation
                // when that is an insertion into another tree (the padding past
                // the end reads as a removal). Looking further ahead, past
                // removals, costs more in tests than the walks win.
                const std::uint8_t tree = bytes[strings[at]];
                const bool withNext = (ops[at + 1] & 1) & (bytes[strings[at + 1]] != tree);
                Walk first, second;
                const bool firstDone = trees.beginWalk(first, strings[at]);
                if (!withNext) {
                    if (!firstDone)
                        trees.walkAlone(first);
                    finishInsertion(first, at);
                    ++at;
                    continue;
                }
                const std::uint32_t partner = at + 1;
                const bool secondDone = trees.beginWalk(second, strings[partner]);
                trees.walkTwo(first, second, firstDone, secondDone);
                finishInsertion(first, at);
                finishInsertion(second, partner);
                at = partner + 1;
            }
            // The batch's last write, if it made one, is the worker's latest.
            for (std::uint32_t at = count; at-- > 0;) {
                if (wrote[at] != Unwritten) {
                    worker.scratchOrder = 2 * k + ops[at];
                    worker.scratchValue = wrote[at];
                    break;
                }
            }
            const std::uint64_t before = k;
            k = stop;
            worker.done.store(k);
            // Only the worker that lets the writer go on wakes it; each looks
            // at the others only when it passes the step the writer waits for
            // (their progress is on other processors' cache lines).
            const std::uint64_t wanted = feed.wanted.load();
            if (before <= wanted && k > wanted && slowestDone() > wanted)
                feed.progress.wake();
        }
        if (last != Never && k > last)
            break;
    }
}

std::uint64_t ParallelRun::slowestDone() const
{
    std::uint64_t slowest = Never;
    for (const auto &worker : workers_)
        slowest = std::min(slowest, worker->done.load());
    return slowest;
}

// Source bytes into the window at stream position `at`, with their owners;
// where `counted`, into the byte mix as well.
void ParallelRun::feedBytes(std::uint64_t at, const std::uint8_t *data, std::size_t count, bool counted)
{
    Feed &feed = *feed_;
    copyIntoRing(feed.bytes, Window, at, data, count);
    // A local copy, which the byte stores below cannot alias.
    std::uint8_t owner[256];
    std::copy(std::begin(owner_), std::end(owner_), owner);
    writeIntoRing(feed.owners, Window, at, count, [&](std::uint8_t *target, std::size_t offset, std::size_t piece) {
        const std::uint8_t *const from = data + offset;
        for (std::size_t i = 0; i < piece; ++i)
            target[i] = owner[from[i]];
    });
    if (counted)
        for (std::size_t i = 0; i < count; ++i)
            ++mix_.weight[data[i]];
}

// Reads the next source bytes for the steps up to `limit` (or, once the
// source has ended, the old ring bytes the last steps read) into the window.
void ParallelRun::feedSteps(std::uint64_t limit)
{
    Feed &feed = *feed_;
    std::uint64_t next = fed_;
    if (!ended_) {
        while (next < limit && source_.fill()) {
            const std::size_t count =
                static_cast<std::size_t>(std::min<std::uint64_t>(source_.bufferedSize(), limit - next));
            feedBytes(StoredAt + next, source_.buffered(), count, true);
            copyIntoRing(RingBuffer, RingSize, StoredAt + next, source_.buffered(), count);
            source_.consume(count);
            next += count;
        }
        if (next < limit) {
            // The run goes on to its end with the workers.
            ended_ = true;
            stopping_ = false;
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
            feedBytes(s, &old, 1, false);
        }
    }
    fed_ = next;
}

// Reads ahead for the steps up to `upTo` that the window has room for, and
// publishes the steps read. False when there was nothing to publish.
bool ParallelRun::publish(std::uint64_t upTo)
{
    const std::uint64_t limit = std::min(upTo, taken_ + ReadAhead);
    if (fed_ < limit)
        feedSteps(limit);
    if (fed_ == published_)
        return false;
    published_ = fed_;
    feed_->published.store(published_);
    feed_->more.wake();
    return true;
}

// Whether step `step` reads a source byte (rather than running past its end).
bool ParallelRun::hasSourceByte(std::uint64_t step)
{
    while (!ended_ && published_ <= step)
        publish(stopping_ ? step + 1 : Never);
    return !ended_ || step < sourceEnd_;
}

// Returns once every worker has finished `step`.
void ParallelRun::awaitStep(std::uint64_t step)
{
    while (finished_ <= step) {
        finished_ = slowestDone();
        if (finished_ > step)
            return;
        // Publishing goes on in batches while the workers work.
        if (!stopping_ && published_ + PublishBatch <= taken_ + ReadAhead && publish(Never))
            continue;
        // Wait for a batch of steps.
        const std::uint64_t enough = std::min(step + WriterBatch, published_ - 1);
        feed_->wanted.store(enough);
        feed_->progress.waitUntil([&] { return slowestDone() > enough; });
        feed_->wanted.store(Never);
    }
}

// Steps [from, to) at once: only the last match counts, and the position of
// the last that found one.
void ParallelRun::takeMatchesOf(std::uint64_t from, std::uint64_t to)
{
    const std::uint8_t *const bytes = feed_->bytes;
    // Step `step`'s match, length << 16 | ring position (0: an empty tree).
    auto matchOf = [&](std::uint64_t step) -> std::uint32_t {
        const std::uint64_t string = step + InsertedAt;
        const std::uint16_t node = workers_[feed_->owners[string & WindowMask]]->matches[string & WindowMask];
        if (node == NoMatch)
            return 0;
        // Live nodes lie less than a tree window behind the string inserted.
        const std::uint64_t matched = string - ((string - node) & TreeMask);
        return matchLength(bytes + (string & WindowMask), bytes + (matched & WindowMask)) << 16 |
               static_cast<std::uint32_t>(matched & RingMask);
    };
    std::uint32_t best = matchOf(to - 1);
    MatchLength = static_cast<std::int32_t>(best >> 16);
    // An empty tree: the position stays the last one found before (rare).
    for (std::uint64_t step = to - 1; best >> 16 == 0 && step-- > from;)
        best = matchOf(step);
    if (best >> 16 != 0)
        MatchPosition = static_cast<std::int32_t>(best & RingMask);
}

// The single-threaded loop's coding steps, each step's tree work done by
// the workers.
bool ParallelRun::encode(CodedGroups &groups, std::FILE *diagnostics, SharingPlan &plan,
                         SharingPlan::Verdict &verdict)
{
    std::uint64_t k = firstStep_;
    std::uint64_t code = code_;
    int lookahead = MaxMatch;
    do {
        if (lookahead == MaxMatch && !ended_) {
            if (stopping_ && k == published_ && published_ == fed_) {
                // Every step read is published, taken and finished: the stretch ends here.
                endStep_ = k;
                feed_->stopAt.store(k);
                feed_->more.wake();
                return false;
            }
            if (!stopping_ && plan.checkDue(k)) {
                const bool whole = plan.wholeCheckDue(k);
                verdict = plan.checkShared(k, owner_, mix_);
                if (whole)
                    mix_ = {};
                // The workers may be anywhere up to the steps published: those
                // are taken first, and no more are published than the coding
                // steps need.
                stopping_ = verdict != SharingPlan::Verdict::Keep;
            }
        }
        const int length = groups.codeStep(lookahead, feed_->bytes[code & WindowMask]);
        int read = 0;
        while (read < length && hasSourceByte(k)) {
            // As many of the coding step's steps as are read and published, at once.
            std::uint64_t upTo = std::min(k + static_cast<std::uint64_t>(length - read), ended_ ? sourceEnd_ : Never);
            upTo = std::min(upTo, std::max(published_, k + 1));
            awaitStep(upTo - 1);
            takeMatchesOf(k, upTo);
            read += static_cast<int>(upTo - k);
            code += upTo - k;
            taken_ = k = upTo;
        }
        InputCount += static_cast<std::uint64_t>(read);
        reportProgress(diagnostics);
        for (; read < length; ++read) {
            ++code;
            if (--lookahead != 0) {
                awaitStep(k);
                takeMatchesOf(k, k + 1);
            }
            taken_ = ++k;
        }
    } while (lookahead > 0);
    endStep_ = feed_->lastStep.load();
    return true;
}

void ParallelRun::finish()
{
    // At the run's end the last step is never awaited (it inserts nothing), but
    // the workers end only after it: whatever the read-ahead limit held back
    // goes out now.
    while (!stopping_ && publish(Never)) {
    }
    for (auto &worker : workers_)
        worker->thread.join();

    auto toRing = [](std::uint32_t entry) -> std::uint16_t {
        if (entry == WorkerTrees::None)
            return RingTrees::None;
        if (entry >= WorkerTrees::RootBase)
            return static_cast<std::uint16_t>(entry - WorkerTrees::RootBase + RingTrees::RootBase);
        return static_cast<std::uint16_t>(entry & RingMask);
    };
    // Each ring position's entries come from its last string: inserted by a
    // worker, or live when the workers took over.
    const std::uint64_t lastInserted = endStep_ - 1 + InsertedAt;
    for (std::uint32_t p = 0; p < RingSize; ++p) {
        const std::uint64_t s = lastInserted - ((lastInserted - p) & RingMask);
        if (s <= code_ && !liveAtStart_[p])
            continue;
        const std::uint32_t id = static_cast<std::uint32_t>(s & TreeMask);
        const WorkerTrees &trees = workers_[owner_[feed_->bytes[s & WindowMask]]]->trees;
        Trees.children[p][RingTrees::Left] = toRing(trees.children[id][WorkerTrees::Left]);
        Trees.children[p][RingTrees::Right] = toRing(trees.children[id][WorkerTrees::Right]);
        Trees.parent[p] = toRing(trees.parent[id]);
    }
    for (int c = 0; c < 256; ++c)
        Trees.children[RingTrees::RootBase + c][RingTrees::Right] =
            toRing(workers_[owner_[c]]->trees.children[WorkerTrees::RootBase + c][WorkerTrees::Right]);
    const Worker *lastWriter = nullptr;
    for (const auto &worker : workers_)
        if (worker->scratchOrder != 0 && (!lastWriter || worker->scratchOrder > lastWriter->scratchOrder))
            lastWriter = worker.get();
    if (lastWriter)
        Trees.parent[RingTrees::None] = toRing(lastWriter->scratchValue);
}

} // namespace

int RunnableThreads(std::string_view loadAverage)
{
    // "0.52 0.58 0.59 3/345 12345": the fourth field's first number.
    std::size_t at = 0;
    for (int field = 0; field < 3; ++field) {
        at = loadAverage.find(' ', at);
        if (at == std::string_view::npos)
            return 0;
        ++at;
    }
    int runnable = 0;
    std::size_t digits = 0;
    for (; at < loadAverage.size() && loadAverage[at] >= '0' && loadAverage[at] <= '9' && digits < 9; ++at, ++digits)
        runnable = runnable * 10 + (loadAverage[at] - '0');
    return digits > 0 && at < loadAverage.size() && loadAverage[at] == '/' ? runnable : 0;
}

int ParallelWorkers(int chosen)
{
    if (chosen >= 0)
        return std::min(chosen, MostWorkers);
    const int processors = ProcessorsAvailable();
    // One worker is no faster than the calling thread alone, and the calling
    // thread needs a processor of its own.
    const int workers = std::min(processors - 1, DefaultWorkers);
    return workers >= 2 ? workers : 0;
}

SharingPlan::SharingPlan(int chosenWorkers, std::uint64_t startAfter, const EncoderPace &pace, bool reshare,
                         std::uint64_t firstStep)
    : workers_(ParallelWorkers(chosenWorkers)), processors_(ProcessorsAvailable()), automatic_(chosenWorkers < 0),
      watchPace_(chosenWorkers < 0 || pace.simulated()), reshare_(reshare), pace_(pace),
      checkSteps_(pace.checkSteps > 0 ? pace.checkSteps : CheckSteps),
      nextCheck_(workers_ > 0 ? std::max(startAfter, MinParallelStart) : Never),
      sharedGap_(FirstTrialGap * checkSteps_), aloneGap_(FirstTrialGap * checkSteps_)
{
    startStretch(firstStep);
}

void SharingPlan::startStretch(std::uint64_t step)
{
    stretchStep_ = step;
    if (!pace_.simulated()) {
        stretchWall_ = Nanoseconds(CLOCK_MONOTONIC);
        stretchProcessor_ = Nanoseconds(CLOCK_THREAD_CPUTIME_ID);
    }
}

SharingPlan::Times SharingPlan::stretchTimes(std::uint64_t step, bool shared) const
{
    if (pace_.simulated())
        return {shared ? pace_.sharedWall : pace_.aloneWall, shared ? 0.0 : pace_.aloneProcessor};
    const double steps = static_cast<double>(std::max<std::uint64_t>(step - stretchStep_, 1));
    return {static_cast<double>(Nanoseconds(CLOCK_MONOTONIC) - stretchWall_) / steps,
            static_cast<double>(Nanoseconds(CLOCK_THREAD_CPUTIME_ID) - stretchProcessor_) / steps};
}

bool SharingPlan::sharingPays() const
{
    std::uint8_t owner[256];
    const ByteMix mix = RingMix();
    ShareOut(mix, workers_, owner);
    return BusiestShare(mix, workers_, owner) <= PayingShare;
}

// Where every processor but the calling thread's is taken by other programs,
// the workers would mostly wait for one: their stretch loses, and its end
// waits for the slowest of them.
bool SharingPlan::processorsFree() const
{
    const int runnable = pace_.runnable > 0 ? pace_.runnable : MachineRunnable();
    return runnable == 0 || processors_ - runnable >= 2;
}

bool SharingPlan::decideAlone(std::uint64_t step)
{
    if (trial_ && !trialTimed_) {
        // The trial's first check only settles it: just after the workers
        // stop, the scheduler has yet to spread the other programs' threads
        // out again, and the calling thread alone looks slower than it is.
        trialTimed_ = true;
        startStretch(step);
        nextCheck_ = step + checkSteps_;
        return false;
    }
    const Times alone = stretchTimes(step, false);
    if (trial_) {
        trial_ = false;
        trialTimed_ = false;
        if (alone.wallPerStep < trialSharedPerStep_) {
            info_.wentAlone = true;
            waitingOutGap_ = true;
            nextCheck_ = step + aloneGap_;
            aloneGap_ *= 2;
            return false;
        }
        paceFrom_ = step + sharedGap_;
        sharedGap_ *= 2;
        trialAlonePerStep_ = alone.wallPerStep;
        return true;
    }
    if (waitingOutGap_ && alone.wallPerStep > BusyWallFactor * alone.processorPerStep) {
        nextCheck_ = step + aloneGap_;
        startStretch(step);
        return false;
    }
    aloneProcessorPerStep_ = alone.processorPerStep;
    if (!automatic_ || (sharingPays() && processorsFree()))
        return true;
    nextCheck_ = step + checkSteps_;
    return false;
}

// Slower than the calling thread alone would be on an idle machine; after a
// trial the workers won, slower than the calling thread was in that trial (the
// load changes).
bool SharingPlan::slowerThanAlone(std::uint64_t step, const Times &shared) const
{
    return watchPace_ && shared.wallPerStep > (step >= paceFrom_ ? aloneProcessorPerStep_ : trialAlonePerStep_);
}

SharingPlan::Verdict SharingPlan::checkShared(std::uint64_t step, const std::uint8_t (&owner)[256],
                                              const ByteMix &mix)
{
    const Times shared = stretchTimes(step, true);
    if (step < nextCheck_) {
        // A look at the pace: a stretch that crawls is not left to the next check.
        nextLook_ = step + LookSteps;
        const double elapsed = shared.wallPerStep * static_cast<double>(step - stretchStep_);
        if (elapsed < LookAfterNanos || !slowerThanAlone(step, shared))
            return Verdict::Keep;
    }
    nextCheck_ = step + checkSteps_;
    startStretch(step);
    if (slowerThanAlone(step, shared)) {
        // Try it alone.
        trial_ = true;
        trialSharedPerStep_ = shared.wallPerStep;
        return Verdict::GoAlone;
    }
    std::uint8_t best[256];
    ShareOut(mix, workers_, best);
    const double bestShare = BusiestShare(mix, workers_, best);
    const double share = BusiestShare(mix, workers_, owner);
    if (automatic_ && bestShare > PayingShare)
        return Verdict::GoAlone;
    if (reshare_ && share > bestShare * ReshareFactor && share - bestShare >= ReshareGain) {
        lastMix_ = mix;
        return Verdict::ShareAgain;
    }
    return Verdict::Keep;
}

void SharingPlan::sharedFrom(std::uint64_t step)
{
    ++info_.sharings;
    waitingOutGap_ = false;
    info_.workers = std::max(info_.workers, workers_);
    nextCheck_ = step + checkSteps_;
    if (watchPace_ && !pace_.simulated())
        nextLook_ = step + LookSteps;
    startStretch(step);
}

SharingPlan::~SharingPlan() = default;

WorkerSet &SharingPlan::workerSet()
{
    if (!workerSet_)
        workerSet_ = std::make_unique<WorkerSet>(workers_);
    return *workerSet_;
}

void SharingPlan::cannotShare() { nextCheck_ = Never; }

void SharingPlan::aloneFrom(std::uint64_t step)
{
    nextCheck_ = step + checkSteps_;
    nextLook_ = Never;
    startStretch(step);
}

bool EncodeWithWorkers(InputByteStream &source, CodedGroups &groups, std::FILE *diagnostics, SharingPlan &plan,
                       std::uint64_t step)
{
    // The first share-out by the ring's bytes; later ones by the bytes since the last check.
    ByteMix mix = RingMix();
    for (;;) {
        std::unique_ptr<ParallelRun> run;
        try {
            run = std::make_unique<ParallelRun>(source, plan.workerSet(), step, mix);
        } catch (const std::bad_alloc &) {
        }
        if (!run || !run->start()) {
            plan.cannotShare();
            return false;
        }
        plan.sharedFrom(step);
        SharingPlan::Verdict verdict = SharingPlan::Verdict::Keep;
        const bool ended = run->encode(groups, diagnostics, plan, verdict);
        run->finish();
        if (ended)
            return true;
        step = run->stoppedAt();
        if (verdict != SharingPlan::Verdict::ShareAgain) {
            plan.aloneFrom(step);
            return false;
        }
        mix = plan.lastMix();
    }
}

} // namespace lzss
