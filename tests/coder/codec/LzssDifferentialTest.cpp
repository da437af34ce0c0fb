// The codec against the baseline transcription: the same coded bytes, the same
// restored bytes, the same diagnostics and the same process state left behind,
// over many kinds and sizes of data and over sequences of runs in one process.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <ostream>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "CodecHarness.h"
#include "Lzss.h"
#include "ParallelEncoder.h"

namespace {

class LzssDifferential : public ::testing::Test {
protected:
    void SetUp() override { ResetBothStates(); }
};

// One run on both sides; the codec's streams use the given block sizes.
::testing::AssertionResult RunsAgree(Direction direction, const Bytes &input, Bytes *output = nullptr,
                                     std::size_t inputBlock = InputByteStream::DefaultBlockSize,
                                     std::size_t outputBlock = OutputByteStream::DefaultBlockSize)
{
    const Run ours = CodecRun(direction, input, inputBlock, outputBlock);
    const Run theirs = BaselineRun(direction, input);
    const char *what = direction == Direction::Encode ? "encoding " : "decoding ";
    if (ours.output != theirs.output) {
        std::size_t at = 0;
        while (at < ours.output.size() && at < theirs.output.size() && ours.output[at] == theirs.output[at])
            ++at;
        return ::testing::AssertionFailure() << what << input.size() << " bytes: output differs at byte " << at
                                             << " (sizes " << ours.output.size() << " and "
                                             << theirs.output.size() << ")";
    }
    if (ours.diagnostics != theirs.diagnostics)
        return ::testing::AssertionFailure() << what << input.size() << " bytes: diagnostics differ";
    if (auto same = SameStates(); !same)
        return ::testing::AssertionFailure() << what << input.size() << " bytes: state differs, "
                                             << same.message();
    if (output)
        *output = ours.output;
    return ::testing::AssertionSuccess();
}

// How an encoder run shares its work out: on the calling thread alone, or
// with workers taking over at various points, down to the earliest; and with
// paces that make the workers and the calling thread take turns, often.
struct Sharing {
    const char *name;
    int workers;
    std::uint64_t startAfter;
    EncoderPace pace = {};
};
// Workers slower than the calling thread alone: each trial goes to the
// calling thread, which gives the workers another chance later.
constexpr EncoderPace WorkersThatCannotKeepUp{10, 10, 100, 2000};
// Workers slower than the calling thread on an idle machine but quicker than
// it under load: each trial goes back to the workers.
constexpr EncoderPace WorkersQuickerUnderLoad{10, 30, 20, 3000};
const Sharing Sharings[] = {
    {"CallingThreadAlone", 0, DefaultParallelStart},
    {"OneWorkerFromTheEarliest", 1, MinParallelStart},
    {"TwoWorkersFrom36", 2, MinParallelStart + 1},
    {"FiveWorkersFrom100", 5, 100},
    {"SixteenWorkersFrom4096", 16, 4096},
    {"AsChosenForThisMachine", -1, DefaultParallelStart},
    {"TwoWorkersThatCannotKeepUp", 2, 100, WorkersThatCannotKeepUp},
    {"ThreeWorkersQuickerUnderLoad", 3, MinParallelStart, WorkersQuickerUnderLoad},
};

void PrintTo(const Sharing &sharing, std::ostream *out) { *out << sharing.name; }

class LzssSharedOut : public ::testing::TestWithParam<Sharing> {
protected:
    void SetUp() override
    {
        ResetBothStates();
        SetEncoderWorkers(GetParam().workers, GetParam().startAfter);
        SetEncoderPace(GetParam().pace);
    }
    void TearDown() override
    {
        SetEncoderWorkers(-1);
        SetEncoderPace({});
    }

    // Whether a run over `size` source bytes used the workers asked for.
    ::testing::AssertionResult usedTheWorkers(std::size_t size) const
    {
        const Sharing &sharing = GetParam();
        if (sharing.workers < 0 || size < sharing.startAfter + MaxMatch)
            return ::testing::AssertionSuccess();
        if (LastEncoderRun().workers == sharing.workers)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << size << " bytes coded with " << LastEncoderRun().workers
                                             << " workers, not " << sharing.workers;
    }

    // Codes and restores `source` on both sides, with the workers asked for.
    void roundTripAgrees(const Bytes &source) const
    {
        Bytes coded, restored;
        ASSERT_TRUE(RunsAgree(Direction::Encode, source, &coded));
        ASSERT_TRUE(usedTheWorkers(source.size()));
        ASSERT_TRUE(RunsAgree(Direction::Decode, coded, &restored));
        ASSERT_EQ(restored, source);
    }
};

std::string SharingName(const ::testing::TestParamInfo<Sharing> &info) { return info.param.name; }

// Sizes around the lookahead (18), the start position (4078), the ring (4096)
// and the output stream's block.
const std::size_t EdgeSizes[] = {0,    1,    2,    3,    17,   18,   19,   35,    36,    37,   53,
                                 54,   55,   1023, 1024, 1025, 4077, 4078, 4079,  4095,  4096, 4097,
                                 4113, 4114, 8191, 8192, 8210, 12288, 65535, 65536, 65537};

TEST_P(LzssSharedOut, EveryKindAndSizeCodesAndRestoresAsTheBaseline)
{
    std::uint32_t seed = 1;
    for (DataKind kind : AllDataKinds)
        for (std::size_t size : EdgeSizes) {
            SCOPED_TRACE(std::string(DataKindName(kind)) + ", " + std::to_string(size) + " bytes");
            ASSERT_NO_FATAL_FAILURE(roundTripAgrees(MakeData(kind, size, seed++)));
        }
}

TEST_P(LzssSharedOut, EverySmallSize)
{
    for (std::size_t size = 0; size <= 80; ++size)
        for (DataKind kind : {DataKind::Text, DataKind::Spaces, DataKind::FewSymbols}) {
            SCOPED_TRACE(std::string(DataKindName(kind)) + ", " + std::to_string(size) + " bytes");
            Bytes coded;
            ASSERT_TRUE(RunsAgree(Direction::Encode, MakeData(kind, size, static_cast<std::uint32_t>(size)),
                                  &coded));
            ASSERT_TRUE(RunsAgree(Direction::Decode, coded));
        }
}

TEST_P(LzssSharedOut, MegabytesOfData)
{
    for (auto [kind, size] : {std::pair{DataKind::Text, 3u << 20}, std::pair{DataKind::Random, 1u << 20},
                              std::pair{DataKind::Runs, 1u << 20}, std::pair{DataKind::Zeros, 1u << 20}}) {
        SCOPED_TRACE(DataKindName(kind));
        ASSERT_NO_FATAL_FAILURE(roundTripAgrees(MakeData(kind, size, 7)));
    }
}

TEST_P(LzssSharedOut, TinyStreamBlocksChangeNothing)
{
    // Blocks of one byte, and ones that cut groups and references anywhere.
    const Bytes source = MakeData(DataKind::Text, 20000, 3);
    const Bytes coded = CodecRun(Direction::Encode, source).output;
    for (std::size_t block : {1, 2, 3, 16, 17, 18, 4095}) {
        SCOPED_TRACE("block " + std::to_string(block));
        ASSERT_TRUE(RunsAgree(Direction::Encode, source, nullptr, block, block));
        ASSERT_TRUE(RunsAgree(Direction::Decode, coded, nullptr, block, block));
    }
}

TEST_F(LzssDifferential, EveryTruncationOfACodedFile)
{
    Bytes coded;
    ASSERT_TRUE(RunsAgree(Direction::Encode, MakeData(DataKind::Text, 3000, 11), &coded));
    const Bytes full = CodecRun(Direction::Decode, coded).output;
    for (std::size_t cut = 0; cut <= coded.size(); ++cut) {
        SCOPED_TRACE("cut after " + std::to_string(cut) + " bytes");
        Bytes restored;
        ASSERT_TRUE(RunsAgree(Direction::Decode, Bytes(coded.begin(), coded.begin() + cut), &restored));
        // Restored as far as it goes: always a beginning of the whole.
        ASSERT_LE(restored.size(), full.size());
        ASSERT_TRUE(std::equal(restored.begin(), restored.end(), full.begin()));
    }
}

TEST_F(LzssDifferential, GarbageDecodesAsTheBaselineDoes)
{
    std::mt19937 random(5);
    for (std::size_t size : {1, 2, 3, 16, 17, 18, 100, 1000, 4096, 20000, 200000}) {
        for (int variant = 0; variant < 4; ++variant) {
            Bytes garbage(size);
            for (auto &b : garbage)
                b = static_cast<std::uint8_t>(random());
            // Flags of all references, or of all literals, as well as random ones.
            if (variant == 1)
                for (std::size_t i = 0; i < size; i += 17)
                    garbage[i] = 0;
            if (variant == 2)
                for (std::size_t i = 0; i < size; i += 9)
                    garbage[i] = 0xFF;
            SCOPED_TRACE(std::to_string(size) + " bytes, variant " + std::to_string(variant));
            ASSERT_TRUE(RunsAgree(Direction::Decode, garbage));
        }
    }
}

TEST_P(LzssSharedOut, MixedRunsInOneProcess)
{
    // Encoder and decoder runs in random order, each on the state the ones
    // before left behind: coded files, truncated ones, garbage, short sources
    // that read leftover ring bytes, through streams of random block sizes.
    std::mt19937 random(2024);
    const std::size_t blocks[] = {1, 7, 17, 4096, InputByteStream::DefaultBlockSize};
    Bytes lastCoded;
    Bytes lastSource;
    for (int step = 0; step < 300; ++step) {
        const std::size_t block = blocks[random() % std::size(blocks)];
        const DataKind kind = AllDataKinds[random() % std::size(AllDataKinds)];
        const std::size_t size = random() % 3 == 0 ? random() % 40 : random() % 12000;
        SCOPED_TRACE("step " + std::to_string(step));
        switch (random() % 4) {
        case 0:
        case 1: {
            lastSource = MakeData(kind, size, static_cast<std::uint32_t>(random()));
            ASSERT_TRUE(RunsAgree(Direction::Encode, lastSource, &lastCoded, block, block));
            break;
        }
        case 2: {
            Bytes restored;
            ASSERT_TRUE(RunsAgree(Direction::Decode, lastCoded, &restored, block, block));
            ASSERT_EQ(restored, lastSource);
            break;
        }
        case 3: {
            Bytes input = lastCoded;
            if (random() % 2 && !input.empty())
                input.resize(random() % input.size());
            else
                input = MakeData(DataKind::Random, size % 500, static_cast<std::uint32_t>(random()));
            ASSERT_TRUE(RunsAgree(Direction::Decode, input, nullptr, block, block));
            break;
        }
        }
    }
}

TEST_P(LzssSharedOut, RoundTripWhateverRanBefore)
{
    // The same source after different histories may code differently near its
    // end, but it always restores.
    const Bytes source = MakeData(DataKind::FewSymbols, 5000, 4);
    const Bytes histories[] = {{}, MakeData(DataKind::Random, 30, 1), MakeData(DataKind::Spaces, 17, 1),
                               MakeData(DataKind::Text, 9000, 2)};
    for (const Bytes &history : histories) {
        for (Direction before : {Direction::Encode, Direction::Decode}) {
            ResetBothStates();
            ASSERT_TRUE(RunsAgree(before, history));
            Bytes coded, restored;
            ASSERT_TRUE(RunsAgree(Direction::Encode, source, &coded));
            ASSERT_TRUE(RunsAgree(Direction::Decode, coded, &restored));
            ASSERT_EQ(restored, source);
        }
    }
}

// An encoder's diagnostics with every count moved up: the progress counts and
// "In :" by `input`, "Out:" by `output`, and the ratio of the new counts.
std::string CountsMovedUp(const std::string &diagnostics, std::uint64_t input, std::uint64_t output)
{
    std::string moved;
    char line[128];
    std::size_t at = 0;
    unsigned long long count = 0, in = 0, out = 0;
    for (std::size_t end; (end = diagnostics.find('\r', at)) != std::string::npos; at = end + 1) {
        count = std::stoull(diagnostics.substr(at, end - at));
        std::snprintf(line, sizeof line, "%12llu\r", count + input);
        moved += line;
    }
    if (std::sscanf(diagnostics.c_str() + at, "In : %llu bytes\nOut: %llu bytes\n", &in, &out) != 2)
        return "(no summary lines in: " + diagnostics + ")";
    in += input;
    out += output;
    std::snprintf(line, sizeof line, "In : %llu bytes\nOut: %llu bytes\nOut/In: %.3f\n", in, out,
                  static_cast<double>(out) / static_cast<double>(in));
    return moved + line;
}

TEST_P(LzssSharedOut, CountsHoldPast4GiB)
{
    // Counts that start below 4 GiB, as after that many bytes, and pass it
    // within the run: the lines are those of a run from 0 with every count
    // moved up, and so is the state left behind.
    const Bytes source = MakeData(DataKind::Text, 300000, 12);
    const ::Run fromZero = CodecRun(Direction::Encode, source);
    const CodecState zeroState = GetCodecState();
    for (auto [input, output] : {std::pair<std::uint64_t, std::uint64_t>{(1ull << 32) - 100000, (1ull << 32) - 10},
                                 {(1ull << 32) + 5, 1ull << 33}, {(1ull << 40) - 1, (1ull << 41) + 7}}) {
        SCOPED_TRACE("counts from " + std::to_string(input) + " and " + std::to_string(output));
        SetEncoderCountStart(input, output);
        const ::Run high = CodecRun(Direction::Encode, source);
        EXPECT_EQ(high.output.size(), fromZero.output.size());
        EXPECT_EQ(high.diagnostics, CountsMovedUp(fromZero.diagnostics, input, output));
        const CodecState state = GetCodecState();
        EXPECT_EQ(state.InputCount, zeroState.InputCount + input);
        EXPECT_EQ(state.OutputCount, zeroState.OutputCount + output);
        EXPECT_EQ(state.ProgressThreshold, zeroState.ProgressThreshold + input);
        ASSERT_TRUE(usedTheWorkers(source.size()));
        Bytes restored = CodecRun(Direction::Decode, high.output).output;
        ASSERT_EQ(restored, source);
    }
    // The start holds for one run only.
    EXPECT_EQ(CodecRun(Direction::Encode, source).diagnostics, fromZero.diagnostics);
}

TEST_F(LzssDifferential, WorkersAndTheCallingThreadTakeTurnsAsTheirPaceSays)
{
    // With a pace instead of the clocks: how the run went, and the same coded
    // bytes, diagnostics and state as the baseline's.
    struct Case {
        const char *name;
        EncoderPace pace;
        bool wentAlone;
        int leastSharings;
        int mostSharings;
    } cases[] = {
        // A trial after the first check, which the calling thread wins; the
        // workers get another chance after 8, 16, 32 checks...
        {"cannot keep up", {10, 10, 100, 4000}, true, 4, 6},
        // The same, but the calling thread alone gets only half a processor:
        // the other processors are busy, and the workers get no other chance.
        {"cannot keep up on a busy machine", {10, 20, 100, 4000}, true, 1, 1},
        // Each trial goes back to the workers: after the first check, then 8,
        // 16, 32 checks later...
        {"quicker under load", {10, 30, 20, 4000}, false, 5, 7},
        // Never slower than the calling thread alone: no trial.
        {"keep up", {10, 10, 5, 4000}, false, 1, 1},
    };
    const Bytes source = MakeData(DataKind::Text, 600000, 21);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ResetBothStates();
        SetEncoderWorkers(3, 1000);
        SetEncoderPace(c.pace);
        SetEncoderResharing(false);
        Bytes coded, restored;
        const bool agree = RunsAgree(Direction::Encode, source, &coded);
        const EncoderRunInfo run = LastEncoderRun();
        SetEncoderWorkers(-1);
        SetEncoderPace({});
        SetEncoderResharing(true);
        ASSERT_TRUE(agree);
        EXPECT_EQ(run.workers, 3);
        EXPECT_EQ(run.wentAlone, c.wentAlone);
        EXPECT_GE(run.sharings, c.leastSharings) << run.sharings;
        EXPECT_LE(run.sharings, c.mostSharings) << run.sharings;
        ASSERT_TRUE(RunsAgree(Direction::Decode, coded, &restored));
        ASSERT_EQ(restored, source);
    }
}

TEST_F(LzssDifferential, TreesAreSharedOutAgainWhenTheByteMixChanges)
{
    // Two byte values, then eight others that the first part lacks: their
    // trees were shared out as empty ones, to one or two workers, and now
    // carry all the work.
    Bytes source;
    std::mt19937 random(8);
    for (int i = 0; i < 400000; ++i)
        source.push_back(static_cast<std::uint8_t>('a' + random() % 2));
    for (int i = 0; i < 600000; ++i)
        source.push_back(static_cast<std::uint8_t>(0x80 + random() % 8));
    for (int workers : {2, 3, 5}) {
        for (bool reshare : {true, false}) {
            SCOPED_TRACE(std::to_string(workers) + " workers" + (reshare ? "" : ", never shared out again"));
            ResetBothStates();
            SetEncoderWorkers(workers, 1000);
            SetEncoderResharing(reshare);
            Bytes coded, restored;
            const bool agree = RunsAgree(Direction::Encode, source, &coded);
            const EncoderRunInfo run = LastEncoderRun();
            SetEncoderWorkers(-1);
            SetEncoderResharing(true);
            ASSERT_TRUE(agree);
            EXPECT_EQ(run.workers, workers);
            if (reshare)
                EXPECT_GE(run.sharings, 2) << "shared out once";
            else
                EXPECT_EQ(run.sharings, 1);
            ASSERT_TRUE(RunsAgree(Direction::Decode, coded, &restored));
            ASSERT_EQ(restored, source);
        }
    }
}

TEST_F(LzssDifferential, TheAutomaticChoiceKeepsOneTreeToTheCallingThread)
{
    // All strings in one tree: workers would only wait for the one that has it.
    const Bytes source = MakeData(DataKind::Zeros, 2000000, 1);
    ASSERT_TRUE(RunsAgree(Direction::Encode, source));
    EXPECT_EQ(LastEncoderRun().workers, 0);
}

TEST_F(LzssDifferential, TheAutomaticChoiceSharesOnlyWithProcessorsFree)
{
    // The machine's runnable threads as the plan sees them: a few, or more
    // than there are processors (other programs keep every one busy).
    const Bytes source = MakeData(DataKind::Text, 600000, 4);
    struct Case {
        int runnable;
        bool shares;
    };
    for (const Case c : {Case{1, lzss::ParallelWorkers(-1) > 0}, Case{100000, false}}) {
        SCOPED_TRACE(std::to_string(c.runnable) + " threads runnable");
        ResetBothStates();
        EncoderPace pace;
        pace.runnable = c.runnable;
        SetEncoderPace(pace);
        const bool agree = RunsAgree(Direction::Encode, source);
        SetEncoderPace({});
        ASSERT_TRUE(agree);
        EXPECT_EQ(LastEncoderRun().workers > 0, c.shares) << LastEncoderRun().workers;
    }
}

TEST(RunnableThreads, ReadsTheFourthFieldOfTheLoadAverage)
{
    struct Case {
        const char *text;
        int runnable;
    };
    for (const Case c : {Case{"0.52 0.58 0.59 3/345 12345\n", 3}, Case{"15.02 9.10 4.00 16/400 99", 16},
                         Case{"0.00 0.00 0.00 0/1 1", 0}, Case{"", 0}, Case{"no load here", 0},
                         Case{"0.1 0.2 0.3 x/5 1", 0}, Case{"0.1 0.2 0.3 12", 0},
                         Case{"0.1 0.2 0.3 99999999999/5 1", 0}})
        EXPECT_EQ(lzss::RunnableThreads(c.text), c.runnable) << c.text;
}

TEST_F(LzssDifferential, WorkersThatCannotStartLeaveTheRunToTheCallingThread)
{
    // In a child process at its user's process limit, so that the first
    // worker's thread cannot be started, or (as root, whose child becomes
    // nobody with one process) only the first one can.
    const Bytes source = MakeData(DataKind::Text, 100000, 9);
    std::vector<rlim_t> limits = {0};
    if (geteuid() == 0)
        limits.push_back(2);
    for (rlim_t limit : limits) {
        SCOPED_TRACE("process limit " + std::to_string(limit));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                _exit(3);
            const rlimit processes{limit, limit};
            if (setrlimit(RLIMIT_NPROC, &processes) != 0)
                _exit(3);
            SetEncoderWorkers(3, MinParallelStart);
            Bytes coded, restored;
            if (!RunsAgree(Direction::Encode, source, &coded) || !RunsAgree(Direction::Decode, coded, &restored) ||
                restored != source)
                _exit(1);
            _exit(LastEncoderRun().workers == 0 ? 0 : 2);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: differs from the baseline; 2: workers were used; 3: no set-up";
    }
}

INSTANTIATE_TEST_SUITE_P(Sharings, LzssSharedOut, ::testing::ValuesIn(Sharings), SharingName);

} // namespace
