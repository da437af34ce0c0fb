/*
 * Gives the same bytes to two coders, the codec through memfd descriptors and the baseline through
 * stdio temporary files, and hands back each one's output and diagnostics as a Run, ready to
 * compare. Both coders keep process-wide state, so a comparison is meaningful only if both start
 * alike: reset both, run both over the same input in the same direction, then check the states
 * with SameStates. MakeData builds the inputs from a kind, a size and a seed.
 */
#include "CodecHarness.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <stdexcept>

#include "BaselineLzss.h"
#include "Lzss.h"

Bytes BytesOf(const std::string &text) { return Bytes(text.begin(), text.end()); }

MemoryFile::MemoryFile(const Bytes &contents) : fd_(memfd_create("qvcodec-test", MFD_CLOEXEC))
{
    // A failed or short write throws, so a test never runs on truncated input. The write leaves
    // the offset at the end, hence the seek back to 0 for the codec to read from the first byte.
    if (fd_ < 0)
        throw std::runtime_error("memfd_create failed");
    if (!contents.empty() &&
        ::write(fd_, contents.data(), contents.size()) != static_cast<ssize_t>(contents.size()))
        throw std::runtime_error("memfd write failed");
    ::lseek(fd_, 0, SEEK_SET);
}

MemoryFile::~MemoryFile() { ::close(fd_); }

// Seeking to the end yields the size but also leaves the descriptor's offset there. The read uses
// pread at offset 0, so it does not depend on that offset.
Bytes MemoryFile::contents() const
{
    const off_t size = ::lseek(fd_, 0, SEEK_END);
    Bytes bytes(static_cast<std::size_t>(size));
    if (size > 0 && ::pread(fd_, bytes.data(), bytes.size(), 0) != size)
        throw std::runtime_error("memfd read failed");
    return bytes;
}

namespace {

struct TempFile {
    std::FILE *file = std::tmpfile();
    ~TempFile() { std::fclose(file); }
    // Takes the length from the current position, so the writer must have left the stream just
    // after its last byte: after 5 bytes ftell gives 5. Reading those bytes back returns the
    // position to the same place.
    std::string text() const
    {
        std::fflush(file);
        std::string s(static_cast<std::size_t>(std::ftell(file)), '\0');
        std::rewind(file);
        if (!s.empty() && std::fread(s.data(), 1, s.size(), file) != s.size())
            throw std::runtime_error("tmpfile read failed");
        return s;
    }
};

} // namespace

Run CodecRun(Direction direction, const Bytes &input, std::size_t inputBlock, std::size_t outputBlock)
{
    MemoryFile source(input);
    MemoryFile target;
    TempFile diagnostics;
    SetDiagnostics(diagnostics.file);
    RunCodec(direction, source.fd(), target.fd(), {}, inputBlock, outputBlock);
    // The diagnostics stream is closed when this function returns, so the codec must drop its
    // pointer first.
    SetDiagnostics(nullptr);
    return {target.contents(), diagnostics.text()};
}

Run BaselineRun(Direction direction, const Bytes &input)
{
    TempFile source, target, diagnostics;
    if (!input.empty())
        std::fwrite(input.data(), 1, input.size(), source.file);
    // Puts the reader at the first byte; C stdio also requires a reposition or flush between
    // writing and reading one stream.
    std::rewind(source.file);
    baseline::Run(direction == Direction::Encode, source.file, target.file, diagnostics.file);
    const std::string coded = target.text();
    return {Bytes(coded.begin(), coded.end()), diagnostics.text()};
}

void ResetBothStates()
{
    // Resetting just one side would make later runs start from different states and SameStates
    // report a false mismatch.
    ResetCodecState();
    baseline::ResetState();
}

namespace {

// N comes from the codec's array, while the baseline's is a bare pointer and must hold at least N
// elements. Comparing as long allows different element types; the first mismatch is described in
// why and ends the scan.
template <typename T, std::size_t N, typename U>
bool sameArray(const char *name, const T (&ours)[N], const U *theirs, std::string &why)
{
    for (std::size_t i = 0; i < N; ++i)
        if (static_cast<long>(ours[i]) != static_cast<long>(theirs[i])) {
            why = std::string(name) + "[" + std::to_string(i) + "]: " + std::to_string(ours[i]) + " (codec) vs " +
                  std::to_string(theirs[i]) + " (baseline)";
            return false;
        }
    return true;
}

} // namespace

::testing::AssertionResult SameStates()
{
    const CodecState s = GetCodecState();
    std::string why;
    if (!sameArray("RingBuffer", s.RingBuffer, baseline::RingBuffer, why) ||
        !sameArray("LeftChild", s.LeftChild, baseline::LeftChild, why) ||
        !sameArray("RightChild", s.RightChild, baseline::RightChild, why) ||
        !sameArray("ParentNode", s.ParentNode, baseline::ParentNode, why))
        return ::testing::AssertionFailure() << why;
    // These three arrays are parallel: a new field needs an entry at the same index in each, and a
    // higher loop bound.
    const long ours[] = {s.MatchPosition, s.MatchLength, static_cast<long>(s.InputCount),
                         static_cast<long>(s.OutputCount), static_cast<long>(s.ProgressThreshold)};
    const long theirs[] = {baseline::MatchPosition, baseline::MatchLength, baseline::InputCount, baseline::OutputCount,
                           baseline::ProgressThreshold};
    const char *names[] = {"MatchPosition", "MatchLength", "InputCount", "OutputCount", "ProgressThreshold"};
    for (int i = 0; i < 5; ++i)
        if (ours[i] != theirs[i])
            return ::testing::AssertionFailure()
                   << names[i] << ": " << ours[i] << " (codec) vs " << theirs[i] << " (baseline)";
    return ::testing::AssertionSuccess();
}

const char *DataKindName(DataKind kind)
{
    switch (kind) {
    case DataKind::Random: return "random";
    case DataKind::Text: return "text";
    case DataKind::Runs: return "runs";
    case DataKind::Zeros: return "zeros";
    case DataKind::Spaces: return "spaces";
    case DataKind::FewSymbols: return "few-symbols";
    case DataKind::Periodic: return "periodic";
    case DataKind::Counting: return "counting";
    }
    return "?";
}

Bytes MakeData(DataKind kind, std::size_t size, std::uint32_t seed)
{
    // The standard fixes mt19937's sequence, and the draws are reduced with plain % instead of
    // library distributions, whose results vary between implementations.
    std::mt19937 random(seed);
    Bytes data;
    data.reserve(size + 64);
    switch (kind) {
    case DataKind::Random:
        while (data.size() < size)
            data.push_back(static_cast<std::uint8_t>(random()));
        break;
    case DataKind::Text: {
        // Words of source code and prose, so that matches of every length
        // and many equally long ones occur.
        static const char *const words[] = {
            "the",    "of",     "and",   "to",      "in",     "is",      "that",  "for",    "it",
            "with",   "as",     "was",   "on",      "be",     "at",      "by",    "this",   "had",
            "int",    "return", "const", "static",  "void",   "struct",  "if",    "else",   "while",
            "#include", "<stdio.h>", "{", "}", "(", ");", "=", "==", "0;", "1;", "NULL", "size_t",
            "buffer", "length", "position", "window", "match", "coder", "decoder", "encoder"};
        std::size_t column = 0;
        while (data.size() < size) {
            const char *word = words[random() % std::size(words)];
            data.insert(data.end(), word, word + std::strlen(word));
            column += std::strlen(word) + 1;
            // The limit is redrawn after each word, between 60 and 79, so line lengths vary. The
            // indent of 0, 4 or 8 spaces is not counted in column.
            if (column > 60 + random() % 20) {
                data.push_back('\n');
                const int indent = static_cast<int>(random() % 3) * 4;
                data.insert(data.end(), static_cast<std::size_t>(indent), ' ');
                column = 0;
            } else {
                data.push_back(random() % 11 == 0 ? ',' : ' ');
            }
        }
        break;
    }
    case DataKind::Runs:
        while (data.size() < size) {
            const auto byte = static_cast<std::uint8_t>(random() % 4 == 0 ? ' ' : random());
            // Runs are 1 to 300 bytes long, and neighbours may draw the same byte and merge.
            data.insert(data.end(), 1 + random() % 300, byte);
        }
        break;
    case DataKind::Zeros:
        data.assign(size, 0);
        break;
    case DataKind::Spaces:
        data.assign(size, ' ');
        break;
    case DataKind::FewSymbols:
        // The seed sets the alphabet size, 2 to 4 symbols: seed 7 gives 2 + 1 = 3, that is a, b
        // and space.
        while (data.size() < size)
            data.push_back(static_cast<std::uint8_t>("ab \n"[random() % (2 + seed % 3)]));
        break;
    case DataKind::Periodic: {
        // A random block repeated, with a period near the ring's and the
        // lookahead's sizes.
        static const std::size_t periods[] = {1, 3, 17, 18, 19, 36, 4077, 4078, 4079, 4095, 4096, 4097, 5000};
        // Seed 14 gives index 14 % 13 = 1, a period of 3. When size is no larger than the period,
        // the result holds no repeat of the block.
        const std::size_t period = periods[seed % std::size(periods)];
        Bytes block(period);
        for (auto &b : block)
            b = static_cast<std::uint8_t>(random());
        while (data.size() < size)
            data.insert(data.end(), block.begin(), block.end());
        break;
    }
    // The seed is the first counter: 258 gives the bytes 2, 1, 0, 0, then 3, 1, 0, 0.
    case DataKind::Counting:
        // Little-endian 32-bit counters, as in binary tables.
        for (std::uint32_t i = seed; data.size() < size; ++i)
            for (int k = 0; k < 4; ++k)
                data.push_back(static_cast<std::uint8_t>(i >> (8 * k)));
        break;
    }
    // Loops that append whole words, runs, blocks or counters can overshoot; this cuts the data to
    // exactly size bytes.
    data.resize(size);
    return data;
}
