#include "RtfReader.h"

#include <gtest/gtest.h>

namespace {

std::string textOf(std::string_view rtf)
{
    return rtf::plainText(rtf::readRtf(rtf));
}

TEST(RtfReader, RecognisesTheRtfHeader)
{
    EXPECT_TRUE(rtf::looksLikeRtf("{\\rtf1\\ansi x}"));
    EXPECT_TRUE(rtf::looksLikeRtf(" \r\n\t{\\rtf1}"));
    EXPECT_TRUE(rtf::looksLikeRtf("{\\rtf"));
    EXPECT_FALSE(rtf::looksLikeRtf("{\\rt"));
    EXPECT_FALSE(rtf::looksLikeRtf("x{\\rtf1}"));
    EXPECT_FALSE(rtf::looksLikeRtf("{ \\rtf1}"));
    EXPECT_FALSE(rtf::looksLikeRtf(""));
}

TEST(RtfReader, ReadsTextAndLines)
{
    const struct {
        const char *name;
        std::string rtf;
        std::string text;
    } cases[] = {
        {"one line", R"({\rtf1\ansi Hello})", "Hello"},
        {"final par ends the last line", R"({\rtf1 a\par b\par })", "a\nb"},
        {"empty lines kept", R"({\rtf1 a\par\par\par b\par})", "a\n\n\nb"},
        {"trailing empty line kept", R"({\rtf1 a\par \par})", "a\n"},
        {"only a par", R"({\rtf1 \par})", ""},
        {"empty document", R"({\rtf1})", ""},
        {"line and tab", R"({\rtf1 a\line b\tab c})", "a\nb\tc"},
        {"escaped specials", R"({\rtf1 \\ \{ \}})", "\\ { }"},
        {"raw line ends are not text", "{\\rtf1 a\r\nb\rc\nd}", "abcd"},
        {"backslash newline is par", "{\\rtf1 a\\\nb\\\r\nc}", "a\nb\nc"},
        {"space after control word is a delimiter", R"({\rtf1\b  two\b0 x})", " twox"},
        {"hex in ansicpg", R"({\rtf1\ansi\ansicpg1251 \'cf\'f0\'e8})", "При"},
        {"hex upper case", R"({\rtf1\ansi \'C9t\'C9})", "ÉtÉ"},
        {"fcharset decides", R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f0 Arial;}{\f1\fcharset204 Arial;}}\f1\'e0\f0\'e0})", "аà"},
        {"fcharset default uses ansicpg", R"({\rtf1\ansicpg1253{\fonttbl{\f0\fcharset1 X;}}\f0\'e1})", "α"},
        {"double-byte hex pairs", R"({\rtf1\ansi\ansicpg932 \'93\'fa\'96\'7b})", "日本"},
        {"mac", R"({\rtf1\mac \'8e})", "é"},
        {"unicode with fallback", R"({\rtf1 \u1055?\u1088?})", "Пр"},
        {"negative unicode", R"({\rtf1 \u-3913?})", "\xef\x82\xb7"},
        {"uc2 skips two bytes", R"({\rtf1\uc2 \u26085\'93\'fa!})", "日!"},
        {"uc0 skips nothing", R"({\rtf1\uc0 \u1055 x})", "Пx"},
        {"uc is group state", R"({\rtf1 {\uc3 \u65 bcd}\u66 xy})", "ABy"},
        {"brace ends fallback", R"({\rtf1\uc3 {\u65 b}c})", "Ac"},
        {"surrogate pair", R"({\rtf1 \u-10179?\u-8704?})", "😀"},
        {"surrogate pair with uc0", R"({\rtf1\uc0 \u55357\uc1 \u56832\'3f end})", "😀 end"},
        {"lone surrogate", R"({\rtf1 \u-10179?x})", "\xef\xbf\xbdx"},
        {"lone surrogate at the end", R"({\rtf1 x\u-10179?})", "x\xef\xbf\xbd"},
        {"lone surrogate before par", R"({\rtf1 \u-10179?\par})", "\xef\xbf\xbd"},
        {"lone low surrogate", R"({\rtf1 \u-8704?})", "\xef\xbf\xbd"},
        {"named characters", R"({\rtf1 \emdash\endash\bullet\lquote\rquote\ldblquote\rdblquote\~})",
         "—–•‘’“”\xc2\xa0"},
        {"unknown control words vanish", R"({\rtf1 a\foo12 b\qux-3 c})", "abc"},
        {"ignorable destination", R"({\rtf1 a{\*\unknown hidden {nested}}b})", "ab"},
        {"known destinations skipped", R"({\rtf1{\info{\title T}{\author A}}{\stylesheet{\s0 Normal;}}{\pict 0102ff}x})",
         "x"},
        {"bin data skipped with braces in it", "{\\rtf1 a{\\pict\\bin4 }{\\{}b}", "ab"},
        {"bin longer than input", R"({\rtf1 a\bin99999 xyz})", "a"},
        {"field result shown, instruction not", R"({\rtf1{\field{\*\fldinst HYPERLINK "x"}{\fldrslt link}}})",
         "link"},
        {"old fldinst without star", R"({\rtf1{\field{\fldinst HYPERLINK "x"}{\fldrslt link}}})", "link"},
        {"table row", R"({\rtf1\trowd\cellx10\cellx20\intbl a\cell b\cell\row after\par})", "a\tb\nafter"},
        {"text after the document ignored", R"({\rtf1 in}out{more})", "in"},
        {"unclosed groups", R"({\rtf1 a{\b b{\i c)", "abc"},
        {"extra closing brace", R"({\rtf1 a}}})", "a"},
        {"leading blanks", "\r\n {\\rtf1 x}", "x"},
        {"font table names never text", R"({\rtf1{\fonttbl\f0\fswiss Helvetica;\f1 Courier;}\f0 t})", "t"},
        {"colour table never text", R"({\rtf1{\colortbl;\red1\green2\blue3;}t})", "t"},
        {"truncated control word", "{\\rtf1 a\\", "a"},
        {"truncated hex", "{\\rtf1 a\\'4", "a"},
        {"nul bytes ignored", std::string("{\\rtf1 a\0b}", 11), "ab"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(textOf(c.rtf), c.text) << c.name;
}

TEST(RtfReader, ReadsCharacterFormatting)
{
    const rtf::Document document = rtf::readRtf(
        R"({\rtf1\ansi\deff1{\fonttbl{\f0\froman Times;}{\f1\fswiss\fcharset204 Arial;}})"
        R"({\colortbl;\red255\green0\blue0;\red0\green0\blue255;})"
        R"(plain {\b\i\ul\strike\cf1\fs40\f0 all} \ul0 x\ulnone\b0\uld y\plain\cf2 z\cf0 w})");
    ASSERT_EQ(document.paragraphs.size(), 1u);
    const auto &runs = document.paragraphs[0].runs;
    ASSERT_EQ(runs.size(), 6u);

    EXPECT_EQ(runs[0].text, "plain ");
    EXPECT_EQ(runs[0].format.fontFamily, "Arial");  // \deff1
    EXPECT_EQ(runs[0].format.charset, 204);
    EXPECT_EQ(runs[0].format.halfPoints, 24);
    EXPECT_FALSE(runs[0].format.bold || runs[0].format.italic || runs[0].format.underline);
    EXPECT_FALSE(runs[0].format.colour.has_value());

    EXPECT_EQ(runs[1].text, "all");
    EXPECT_EQ(runs[1].format.fontFamily, "Times");
    EXPECT_EQ(runs[1].format.halfPoints, 40);
    EXPECT_TRUE(runs[1].format.bold && runs[1].format.italic && runs[1].format.underline
                && runs[1].format.strikeout);
    EXPECT_EQ(runs[1].format.colour, (rtf::Colour{255, 0, 0}));

    EXPECT_EQ(runs[2].text, " x");
    EXPECT_EQ(runs[2].format, runs[0].format);
    EXPECT_EQ(runs[3].text, "y");
    EXPECT_TRUE(runs[3].format.underline);
    EXPECT_EQ(runs[4].text, "z");
    EXPECT_EQ(runs[4].format.colour, (rtf::Colour{0, 0, 255}));
    EXPECT_EQ(runs[5].text, "w");
    EXPECT_EQ(runs[5].format, runs[0].format);
}

TEST(RtfReader, JoinsTextOfEqualFormatIntoOneRun)
{
    const rtf::Document document = rtf::readRtf(R"({\rtf1 a{b}\b0 c{\*\x d}e\'41})");
    ASSERT_EQ(document.paragraphs.size(), 1u);
    ASSERT_EQ(document.paragraphs[0].runs.size(), 1u);
    EXPECT_EQ(document.paragraphs[0].runs[0].text, "abceA");
}

TEST(RtfReader, DeepNestingStaysBoundedAndKeepsText)
{
    const int depth = 100000;
    const std::string rtf = "{\\rtf1 " + std::string(depth, '{') + "\\b deep" + std::string(depth, '}') + " after}";
    EXPECT_EQ(textOf(rtf), "deep after");
}

TEST(RtfReader, ReadsFontNamesInTheirCodePageAndAsUnicode)
{
    const struct {
        const char *name;
        std::string rtf;
        std::string family;
    } cases[] = {
        {"plain", R"({\rtf1{\fonttbl{\f0\fswiss Arial;}}\f0 t})", "Arial"},
        {"blanks trimmed", R"({\rtf1{\fonttbl{\f0  Arial  ;}}\f0 t})", "Arial"},
        {"fcharset bytes", R"({\rtf1{\fonttbl{\f0\fcharset204 \'d8\'f0\'e8\'f4\'f2;}}\f0 t})", "Шрифт"},
        {"unicode", R"({\rtf1{\fonttbl{\f0 \u1064?\u1088?\u1080?\u1092?\u1090?;}}\f0 t})", "Шрифт"},
        {"unicode among bytes", R"({\rtf1{\fonttbl{\f0\fcharset204 \u1064?\'f0\'e8 X;}}\f0 t})", "Шри X"},
        {"escaped braces", R"({\rtf1{\fonttbl{\f0 A\{B\};}}\f0 t})", "A{B}"},
        {"alternative name skipped", R"({\rtf1{\fonttbl{\f0 MS Mincho{\*\falt Other};}}\f0 t})", "MS Mincho"},
        {"lone surrogate stays in the table", R"({\rtf1{\fonttbl{\f0 \u-10179?\u-10179?A;}}\f0 t})",
         "\xef\xbf\xbd\xef\xbf\xbd" "A"},
    };
    for (const auto &c : cases) {
        const rtf::Document document = rtf::readRtf(c.rtf);
        EXPECT_EQ(rtf::plainText(document), "t") << c.name;
        ASSERT_FALSE(document.paragraphs[0].runs.empty()) << c.name;
        EXPECT_EQ(document.paragraphs[0].runs[0].format.fontFamily, c.family) << c.name;
    }
}

// Every run carries its font's name, so an endless name in the font table
// must not be paid for once per run.
TEST(RtfReader, FontNamesAreCutToTheClassicControlsLength)
{
    const struct {
        std::string name;
        std::string read;
    } cases[] = {
        {"Arial", "Arial"},
        {std::string(31, 'N'), std::string(31, 'N')},
        {std::string(100000, 'N'), std::string(31, 'N')},
        {std::string(30, 'N') + "\\'c0\\'c1", std::string(30, 'N') + "А"},
    };
    for (const auto &c : cases) {
        std::string rtf = "{\\rtf1\\ansicpg1251{\\fonttbl{\\f0 " + c.name + ";}}\\f0 ";
        const int runs = 20000;
        for (int i = 0; i < runs; ++i)
            rtf += i % 2 ? "\\b0 x" : "\\b x";
        const rtf::Document document = rtf::readRtf(rtf + "}");
        ASSERT_EQ(document.paragraphs.size(), 1u);
        ASSERT_EQ(document.paragraphs[0].runs.size(), static_cast<std::size_t>(runs));
        EXPECT_EQ(document.paragraphs[0].runs.back().format.fontFamily, c.read) << c.name.size();
    }
}

} // namespace
