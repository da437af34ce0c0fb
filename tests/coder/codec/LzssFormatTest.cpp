// The coded-file format on exact byte vectors, the encoder's diagnostics, and
// what one run leaves to the next in the same process. Every case is checked on
// the codec and on the baseline transcription alike.
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "CodecHarness.h"
#include "Lzss.h"

namespace {

// The two implementations, side by side.
using Runner = Run (*)(Direction, const Bytes &);
Run FastRun(Direction direction, const Bytes &input) { return CodecRun(direction, input); }
const Runner Runners[] = {FastRun, BaselineRun};

class LzssFormat : public ::testing::Test {
protected:
    void SetUp() override { ResetBothStates(); }
};

struct FormatCase {
    const char *name;
    Direction direction;
    Bytes input;
    Bytes output;
};

Bytes Repeat(const std::string &piece, int times)
{
    std::string s;
    for (int i = 0; i < times; ++i)
        s += piece;
    return BytesOf(s);
}

const FormatCase FormatCases[] = {
    {"EmptySource", Direction::Encode, {}, {}},
    {"OneByte", Direction::Encode, {'x'}, {0x01, 'x'}},
    {"OneSpaceIsClippedToALiteral", Direction::Encode, {' '}, {0x01, ' '}},
    {"ThreeLiterals", Direction::Encode, BytesOf("abc"), {0x07, 'a', 'b', 'c'}},
    {"AbcFourTimes", Direction::Encode, Repeat("abc", 4), {0x07, 'a', 'b', 'c', 0xEE, 0xF6}},
    {"EighteenDifferentBytes", Direction::Encode, BytesOf("ABCDEFGHIJKLMNOPQR"),
     {0xFF, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 0xFF, 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P', 0x03, 'Q', 'R'}},
    {"EighteenSpacesCopyTheFill", Direction::Encode, Repeat(" ", 18), {0x00, 0xDC, 0xFF}},
    {"ThirtySixSpaces", Direction::Encode, Repeat(" ", 36), {0x00, 0xDC, 0xFF, 0xFF, 0xFF}},
    // One literal, then references that each read what they have just written.
    {"FortyLetters", Direction::Encode, Repeat("A", 40), {0x01, 'A', 0xEE, 0xFF, 0x00, 0x0F, 0x04, 0x00}},

    {"EmptyCodedFile", Direction::Decode, {}, {}},
    {"FortyLettersRestored", Direction::Decode, {0x01, 'A', 0xEE, 0xFF, 0x00, 0x0F, 0x04, 0x00}, Repeat("A", 40)},
    {"CutInsideASecondReference", Direction::Decode, {0x01, 'A', 0xEE, 0xFF, 0x00}, Repeat("A", 19)},
    {"CutAfterTheFlagsByte", Direction::Decode, {0xFF}, {}},
    {"CutBeforeALiteral", Direction::Decode, {0x03, 'a'}, {'a'}},
    {"CutBeforeTheNextFlagsByte", Direction::Decode, {0x01, 'a', 0xEE, 0xF0}, Repeat("a", 4)},
    {"ReferenceToTheFilledSpaces", Direction::Decode, {0x00, 0xDC, 0xFF}, Repeat(" ", 18)},
    {"ReferenceToPositionZero", Direction::Decode, {0x00, 0x00, 0x00}, Repeat(" ", 3)},
    // Ring positions 4078 on are not filled: at program start they hold zeros.
    {"ReferenceToUnwrittenPositions", Direction::Decode, {0x00, 0xEE, 0xF0}, {0, 0, 0}},
    {"ReferenceReadsWhatItWrites", Direction::Decode, {0x01, 'z', 0xEE, 0xF5}, Repeat("z", 9)},
    // Flag bits of the items beyond the end mean nothing: a garbage flags byte.
    {"EightLiteralsThenGarbageFlags", Direction::Decode, {0xFF, '1', '2', '3', '4', '5', '6', '7', '8', 0x5A},
     BytesOf("12345678")},
};

void PrintTo(const FormatCase &c, std::ostream *os) { *os << c.name; }

class LzssFormatCase : public LzssFormat, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(LzssFormatCase, CodecAndBaselineGiveTheExactBytes)
{
    const FormatCase &c = GetParam();
    EXPECT_EQ(CodecRun(c.direction, c.input).output, c.output);
    EXPECT_EQ(BaselineRun(c.direction, c.input).output, c.output);
    EXPECT_TRUE(SameStates());
}

INSTANTIATE_TEST_SUITE_P(Cases, LzssFormatCase, ::testing::ValuesIn(FormatCases),
                         [](const ::testing::TestParamInfo<FormatCase> &info) { return info.param.name; });

struct DiagnosticsCase {
    const char *name;
    Bytes source;
    std::string printed;
};

const DiagnosticsCase DiagnosticsCases[] = {
    {"EmptySourcePrintsNothing", {}, ""},
    {"OneByte", {'x'}, "           1\rIn : 1 bytes\nOut: 2 bytes\nOut/In: 2.000\n"},
    {"ThreeBytes", BytesOf("abc"), "           3\rIn : 3 bytes\nOut: 4 bytes\nOut/In: 1.333\n"},
    // The first line after the first coding step (18 primed + 1 read), then
    // none until the count exceeds 1024.
    {"FortyBytes", Repeat("A", 40), "          19\rIn : 40 bytes\nOut: 8 bytes\nOut/In: 0.200\n"},
    // 2100 spaces: 18 primed, then 18 read in every step, so the count is
    // 36 + 18k; the lines come where it first exceeds 0, 1024 and 2048.
    // 116 references of 18 and one of 12: 14 groups of 17 bytes and one of 11.
    {"ProgressOncePerKilobyte", Repeat(" ", 2100),
     "          36\r        1026\r        2052\rIn : 2100 bytes\nOut: 249 bytes\nOut/In: 0.119\n"},
};

void PrintTo(const DiagnosticsCase &c, std::ostream *os) { *os << c.name; }

class LzssDiagnostics : public LzssFormat, public ::testing::WithParamInterface<DiagnosticsCase> {};

TEST_P(LzssDiagnostics, PrintsTheProgressAndSummaryLines)
{
    const DiagnosticsCase &c = GetParam();
    EXPECT_EQ(CodecRun(Direction::Encode, c.source).diagnostics, c.printed);
    EXPECT_EQ(BaselineRun(Direction::Encode, c.source).diagnostics, c.printed);
}

INSTANTIATE_TEST_SUITE_P(Cases, LzssDiagnostics, ::testing::ValuesIn(DiagnosticsCases),
                         [](const ::testing::TestParamInfo<DiagnosticsCase> &info) { return info.param.name; });

TEST_F(LzssFormat, DecoderPrintsNothing)
{
    EXPECT_EQ(CodecRun(Direction::Decode, {0x01, 'A', 0xEE, 0xFF, 0x00, 0x0F, 0x04, 0x00}).diagnostics, "");
}

TEST_F(LzssFormat, SecondRunCountsOnlyItself)
{
    for (Runner run : Runners) {
        ResetBothStates();
        run(Direction::Encode, Repeat("abcdefgh", 300));
        EXPECT_EQ(run(Direction::Encode, {'x'}).diagnostics,
                  "           1\rIn : 1 bytes\nOut: 2 bytes\nOut/In: 2.000\n");
    }
}

TEST_F(LzssFormat, LeftoverRingBytesChooseAmongEquallyLongMatches)
{
    // "x" and three spaces: the three spaces match many filled positions
    // equally well; the bytes past the source's end, left in the ring by the
    // run before, decide which one is named.
    const Bytes source = BytesOf("x   ");
    const Bytes fresh = {0x01, 'x', 0xEB, 0xF0};          // position 4075
    const Bytes afterSpaces = {0x01, 'x', 0xDD, 0xF0};    // position 4061
    EXPECT_EQ(CodecRun(Direction::Encode, source).output, fresh);

    // Restoring 18 spaces leaves spaces at 4078..4095.
    ResetBothStates();
    for (Runner run : Runners) {
        EXPECT_EQ(run(Direction::Decode, {0x00, 0xDC, 0xFF}).output, Repeat(" ", 18));
        const Bytes coded = run(Direction::Encode, source).output;
        EXPECT_EQ(coded, afterSpaces);
        EXPECT_EQ(run(Direction::Decode, coded).output, source);
        EXPECT_EQ(run(Direction::Decode, fresh).output, source);
    }
    EXPECT_TRUE(SameStates());
}

TEST_F(LzssFormat, DecoderKeepsTheUnfilledPositionsOfTheRunBefore)
{
    // The first run leaves "q" at 4078..4095 and beyond; a reference to 4078
    // made before anything is restored there reads them back.
    for (Runner run : Runners) {
        run(Direction::Encode, Repeat("q", 18));
        EXPECT_EQ(run(Direction::Decode, {0x00, 0xEE, 0xF2}).output, Repeat("q", 5));
    }
    EXPECT_TRUE(SameStates());
}

} // namespace
