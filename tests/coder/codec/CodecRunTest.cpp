// RunCodec: a run over two descriptors with its status for the driver, and the
// progress figure for a progress bar.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "CodecHarness.h"
#include "CodecRun.h"
#include "FileSizeLimit.h"
#include "Lzss.h"

namespace {

// Drives RunCodec over real descriptors and checks the status it returns: byte counts, read and
// write errors, and the progress callback. The fixture resets the codec before each test; memory
// files then serve as source and target, while a directory, an unmapped page, a readerless pipe
// and a file size limit provoke the failures. Where coded bytes matter, the expected ones come
// from CodecRun over the same data.
class CodecRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Ring bytes left by an earlier run can change how the end of a source is coded, so no
        // test may inherit them from another.
        ResetCodecState();
        SetDiagnostics(nullptr);
    }
};

// A signal ignored for the lifetime of the object.
class IgnoredSignal {
public:
    // std::signal returns the handler it replaces, which the destructor puts back.
    explicit IgnoredSignal(int signal) : signal_(signal) { old_ = std::signal(signal, SIG_IGN); }
    ~IgnoredSignal() { std::signal(signal_, old_); }

private:
    int signal_;
    void (*old_)(int);
};

TEST_F(CodecRunTest, GoodRunReportsItsByteCounts)
{
    const Bytes source = MakeData(DataKind::Text, 300000, 1);
    MemoryFile in(source), out;
    const CodecRunStatus status = RunCodec(CodecDirection::Encode, in.fd(), out.fd());
    EXPECT_TRUE(status.ok());
    EXPECT_EQ(status.bytesRead, source.size());
    EXPECT_EQ(status.bytesWritten, out.contents().size());
    EXPECT_EQ(out.contents(), CodecRun(Direction::Encode, source).output);
}

TEST_F(CodecRunTest, ProgressRisesToTheSourceSize)
{
    const Bytes source = MakeData(DataKind::Random, 1000000, 2);
    MemoryFile plain(source), coded;
    // Encoding has to come first: it fills `coded`, which the decoding pass then reads.
    for (CodecDirection direction : {CodecDirection::Encode, CodecDirection::Decode}) {
        MemoryFile &from = direction == CodecDirection::Encode ? plain : coded;
        MemoryFile restored;
        const int to = direction == CodecDirection::Encode ? coded.fd() : restored.fd();
        // The encoder's writes left the offset of `coded` behind its last byte, so without the
        // rewind the decoder would start at the end.
        const std::uint64_t size = from.contents().size();
        ::lseek(from.fd(), 0, SEEK_SET);
        std::vector<std::uint64_t> seen;
        const CodecRunStatus status =
            RunCodec(direction, from.fd(), to, [&](std::uint64_t bytesRead) { seen.push_back(bytesRead); });
        ASSERT_TRUE(status.ok());
        ASSERT_GE(seen.size(), 2u); // reported along the way, not once per byte nor only at the end
        // For the 1000000 plain bytes this allows at most 999 reports.
        ASSERT_LT(seen.size(), size / 1000);
        for (std::size_t i = 1; i < seen.size(); ++i)
            EXPECT_LT(seen[i - 1], seen[i]);
        EXPECT_EQ(seen.back(), size);
        if (direction == CodecDirection::Decode)
            EXPECT_EQ(restored.contents(), source);
    }
}

TEST_F(CodecRunTest, UnreadableSourceIsReportedAndCodesNothing)
{
    // Opening a directory for reading succeeds; it is the first read that fails, with EISDIR.
    const int directory = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(directory, 0);
    for (CodecDirection direction : {CodecDirection::Encode, CodecDirection::Decode}) {
        MemoryFile out;
        const CodecRunStatus status = RunCodec(direction, directory, out.fd());
        EXPECT_EQ(status.readError, EISDIR);
        EXPECT_EQ(status.writeError, 0);
        EXPECT_FALSE(status.ok());
        EXPECT_TRUE(out.contents().empty());
    }
    ::close(directory);
}

TEST_F(CodecRunTest, ReadErrorMidwayEndsTheSourceThere)
{
    // /proc/self/mem reads our own memory: a page of data, then a page that is
    // not mapped, where the read fails with EIO.
    const long page = ::sysconf(_SC_PAGESIZE);
    // Both pages are mapped in one call so that unmapping the second leaves a hole directly behind
    // the data.
    auto *memory = static_cast<std::uint8_t *>(
        ::mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(memory, MAP_FAILED);
    ::munmap(memory + page, page);
    const Bytes data = MakeData(DataKind::Text, static_cast<std::size_t>(page), 3);
    std::copy(data.begin(), data.end(), memory);
    const int self = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    // An offset in this file is a virtual address, so the seek goes to the start of the mapped
    // page.
    if (self < 0 || ::lseek(self, static_cast<off_t>(reinterpret_cast<std::uintptr_t>(memory)), SEEK_SET) < 0)
        GTEST_SKIP() << "/proc/self/mem is not readable here";

    MemoryFile out;
    const CodecRunStatus status = RunCodec(CodecDirection::Encode, self, out.fd());
    EXPECT_EQ(status.readError, EIO);
    EXPECT_EQ(status.bytesRead, data.size());
    // The bytes before the error are coded as a complete source, final group included.
    EXPECT_EQ(out.contents(), CodecRun(Direction::Encode, data).output);
    ::close(self);
    ::munmap(memory, page);
}

TEST_F(CodecRunTest, TargetClosedEarlyIsReportedAndTheRunGoesOn)
{
    // Writing to a pipe without a reader raises SIGPIPE, which by default ends the process;
    // ignored, it lets the write fail with EPIPE.
    const IgnoredSignal noSigpipe(SIGPIPE);
    int pipeEnds[2];
    ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
    ::close(pipeEnds[0]);
    const Bytes source = MakeData(DataKind::Random, 200000, 4);
    MemoryFile in(source);
    const CodecRunStatus status = RunCodec(CodecDirection::Encode, in.fd(), pipeEnds[1]);
    ::close(pipeEnds[1]);
    EXPECT_EQ(status.writeError, EPIPE);
    EXPECT_EQ(status.readError, 0);
    // The source is still read to its end, though no byte could be written.
    EXPECT_EQ(status.bytesRead, source.size());
    EXPECT_EQ(status.bytesWritten, 0u);
}

TEST_F(CodecRunTest, FileSizeLimitIsReportedAndKeepsAnExactBeginning)
{
    const Bytes source = MakeData(DataKind::Random, 300000, 5);
    MemoryFile in(source), out;
    // Random bytes code mostly as literals, nine bytes for every eight, so the output runs far
    // past this limit.
    constexpr rlim_t Limit = 100000;
    // The lambda confines the limit object to the run itself.
    const CodecRunStatus status = [&] {
        const FileSizeLimit limit(Limit);
        return RunCodec(CodecDirection::Encode, in.fd(), out.fd());
    }();

    EXPECT_EQ(status.writeError, EFBIG);
    EXPECT_EQ(status.bytesRead, source.size());
    EXPECT_EQ(status.bytesWritten, Limit);
    const Bytes whole = CodecRun(Direction::Encode, source).output;
    const Bytes written = out.contents();
    // A shorter output would also pass the comparison below, so its size is settled first.
    ASSERT_EQ(written.size(), Limit);
    EXPECT_TRUE(std::equal(written.begin(), written.end(), whole.begin()));
}

} // namespace
