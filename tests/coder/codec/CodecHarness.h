// Runs of the codec and of the baseline transcription over byte vectors, the
// comparison of their process-wide states, and the test data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ByteStream.h"
#include "CodecRun.h"

using Bytes = std::vector<std::uint8_t>;

Bytes BytesOf(const std::string &text);

// An anonymous in-memory file (memfd): the descriptor the codec's streams read
// and write.
class MemoryFile {
public:
    explicit MemoryFile(const Bytes &contents = {});
    ~MemoryFile();
    MemoryFile(const MemoryFile &) = delete;
    MemoryFile &operator=(const MemoryFile &) = delete;
    int fd() const { return fd_; }
    Bytes contents() const;

private:
    int fd_;
};

using Direction = CodecDirection;

struct Run {
    Bytes output;
    std::string diagnostics; // what the encoder printed
};

// One run of the codec over `input`, through streams of the given block sizes.
Run CodecRun(Direction direction, const Bytes &input,
             std::size_t inputBlock = InputByteStream::DefaultBlockSize,
             std::size_t outputBlock = OutputByteStream::DefaultBlockSize);
// One run of the baseline over `input`, through stdio.
Run BaselineRun(Direction direction, const Bytes &input);

// Both states back to their program-start value (all zero).
void ResetBothStates();
// Whether the codec's state equals the baseline's, field by field.
::testing::AssertionResult SameStates();

// Test data: deterministic for a given seed.
enum class DataKind { Random, Text, Runs, Zeros, Spaces, FewSymbols, Periodic, Counting };
const char *DataKindName(DataKind kind);
inline constexpr DataKind AllDataKinds[] = {DataKind::Random,     DataKind::Text,     DataKind::Runs,
                                            DataKind::Zeros,      DataKind::Spaces,   DataKind::FewSymbols,
                                            DataKind::Periodic,   DataKind::Counting};
Bytes MakeData(DataKind kind, std::size_t size, std::uint32_t seed);
