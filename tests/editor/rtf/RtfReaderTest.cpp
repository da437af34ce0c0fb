/*
 * Feeds small RTF strings to readRtf and checks the result in two ways: as the lines of text that
 * plainText makes of it, or run by run with fonts, sizes, colours and styles. The text cases are
 * tables of name, input and expected text that go through textOf, so a new rule is one more row. A
 * run is text in a single format, and tests that index the runs first assert that they exist.
 */
#include "RtfReader.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace {

std::string textOf(std::string_view rtf)
{
    return rtf::plainText(rtf::readRtf(rtf));
}

// rtf is a std::string and not a pointer because a case may hold a NUL: the row with "a\0b" passes
// its length, 11, and a plain literal would stop after the a.
struct TextCase {
    const char *name;
    std::string rtf;
    std::string text;
};

void expectTexts(std::initializer_list<TextCase> cases)
{
    for (const TextCase &c : cases)
        EXPECT_EQ(textOf(c.rtf), c.text) << c.name;
}

TEST(RtfReader, RecognisesTheRtfHeader)
{
    // The brace and \rtf are enough, without a version digit. Blanks and line ends may come before
    // the brace but not between it and the backslash.
    EXPECT_TRUE(rtf::looksLikeRtf("{\\rtf1\\ansi x}"));
    EXPECT_TRUE(rtf::looksLikeRtf(" \r\n\t{\\rtf1}"));
    EXPECT_TRUE(rtf::looksLikeRtf("{\\rtf"));
    EXPECT_FALSE(rtf::looksLikeRtf("{\\rt"));
    EXPECT_FALSE(rtf::looksLikeRtf("x{\\rtf1}"));
    EXPECT_FALSE(rtf::looksLikeRtf("{ \\rtf1}"));
    EXPECT_FALSE(rtf::looksLikeRtf(""));
}

// A \par ends its line, so the last one opens no further line: "a\par b\par" is two lines, while
// "a\par \par" keeps an empty second one. \cell gives a tab and \row a line end, and in "a\cell
// b\cell\row" the tab after b is dropped.
TEST(RtfReader, ReadsTextAndLines)
{
    expectTexts({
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
    });
}

// \chftn counts up in the body, giving a1b2c, and the marks inside the footnotes vanish without
// moving the count. \nonesttables repeats a nested row for readers that know no nested tables, so
// it is skipped and the row shows once.
TEST(RtfReader, ReadsOnlyTheTextOfOtherWritersDestinations)
{
    // SYMBOL takes its number as a code page's bytes or as Unicode: 207 is 0xCF, П in code page
    // 1251, and 37882 is 0x93FA, the Shift-JIS pair for 日. 065 is read as 65, an A; as octal it
    // would be 53, a 5. A field whose number cannot be used keeps its result.
    expectTexts({
        // \* marks a destination only first in its group
        {"star later in a group", R"({\rtf1 a{\b b\*\foo c}d})", "abcd"},
        {"star before a known word", R"({\rtf1 {\*\b x}y})", "xy"},
        {"star after line ends still first", "{\\rtf1 a{\r\n\\*\\foo hidden}b}", "ab"},
        {"star after text is not first", R"({\rtf1 {x\*\foo y}})", "xy"},
        // destinations that are not starred but hold no text
        {"unstarred list table", R"({\rtf1{\listtable{\list{\listlevel{\leveltext\'01-;}{\levelnumbers;}}{\listname L;}\listid1}}x})", "x"},
        {"list parts outside the table", R"({\rtf1{\list\listid1 a}{\listoverride\ls1 b}{\leveltext\'01c;}{\levelnumbers d;}x})", "x"},
        {"wgrffmtfilter, rsidtbl, generator", R"({\rtf1{\wgrffmtfilter 2450}{\rsidtbl\rsid1}{\generator G;}x})", "x"},
        {"math, xmlns, page descriptions", R"({\rtf1{\mmathPr\mmathFont34}{\xmlnstbl{\xmlns1 http://x}}{\pgdsctbl{\pgdsc0 Default;}}x})", "x"},
        {"font table parts", R"({\rtf1{\fonttbl{\f0{\fname F;}{\fontemb{\fontfile 01}}{\falt A}Arial;}}\f0 x})", "x"},
        {"footnote, header, annotation", R"({\rtf1 a{\footnote n}{\header h}{\annotation c}{\atnid i}b})", "ab"},
        {"shapes and pictures", R"({\rtf1 a{\shp{\shpinst{\sp{\sn t}{\sv 1}}}{\shprslt r}}{\nonshppict{\pict 01}}b})", "ab"},
        // \uN fallbacks are skipped in every destination
        {"fallback in the colour table", R"({\rtf1{\colortbl;\red1\u59;\green2;}x})", "x"},
        {"fallback in a skipped destination", R"({\rtf1{\*\foo \u65 ;}x})", "x"},
        {"fallback in a field instruction", R"({\rtf1{\field{\*\fldinst \u83 sSYMBOL 65}{\fldrslt r}}})", "r"},
        // nested tables
        {"nested row end in its properties", R"({\rtf1\intbl a\nestcell b\nestcell{\*\nesttableprops\trowd\nestrow}{\nonesttables x\par}\cell\row})",
         "a\tb\n"},
        {"nested cells in its properties", R"({\rtf1\intbl{\*\nesttableprops a\nestcell b\nestcell\nestrow}{\nonesttables a b\par}\cell\row})",
         "a\tb\n"},
        // footnote marks
        {"footnote marks numbered", R"({\rtf1 a{\super\chftn}{\footnote{\super\chftn} n}b{\chftn}{\footnote\chftn m}c})", "a1b2c"},
        // fields worked out
        {"symbol field", R"({\rtf1 a{\field{\*\fldinst SYMBOL 65}{\fldrslt }}b})", "aAb"},
        {"symbol field replaces its result", R"({\rtf1 a{\field{\*\fldinst SYMBOL 66 \\s 12}{\fldrslt B}}b})", "aBb"},
        {"symbol field in hex and unicode", R"({\rtf1 {\field{\*\fldinst SYMBOL 0x2022 \\u}{\fldrslt ?}}{\field{\*\fldinst {SYMBOL 8364}}{\fldrslt }}})",
         "•€"},
        {"symbol field in the document code page", R"({\rtf1\ansicpg1251 {\field{\*\fldinst SYMBOL 207}{\fldrslt }}})", "П"},
        {"symbol field in its font", R"({\rtf1{\fonttbl{\f0 Arial;}{\f1\fcharset204 Cyr;}}{\field{\*\fldinst SYMBOL 207 \\f "cyr"}{\fldrslt }}})",
         "П"},
        {"symbol field in shift-jis", R"({\rtf1 {\field{\*\fldinst SYMBOL 37882 \\j}{\fldrslt }}})", "日"},
        {"other fields keep their result", R"({\rtf1 {\field{\*\fldinst PAGE}{\fldrslt 3}}})", "3"},
        {"symbol codes are decimal, not octal", R"({\rtf1 {\field{\*\fldinst SYMBOL 065 \\f "Arial}{\fldrslt }}})", "A"},
        {"surrogates are no symbol", R"({\rtf1 {\field{\*\fldinst SYMBOL 55357 \\u}{\fldrslt r}}})", "r"},
        {"broken symbol fields keep their result", R"({\rtf1 {\field{\*\fldinst SYMBOL x}{\fldrslt r}}{\field{\*\fldinst SYMBOL}{\fldrslt s}}})",
         "rs"},
        // \upr: the \ud alternative, not the plain one
        {"upr in text", R"({\rtf1 a{\upr{plain}{\*\ud{\u1055?}}}b})", "aПb"},
        {"upr around the font table",
         R"({\rtf1{\upr{\fonttbl{\f0\fcharset0 Plain;}}{\*\ud{\fonttbl{\f0\fcharset204 Cyr;}}}}\f0\'cf})", "П"},
    });
}

// Labels come from the list table: \ls picks an override, the override names a \listid, and \ilvl
// picks the level in that list. \listtext, the writer's ready-made label, shows only where the
// paragraph has no list; otherwise the label would appear twice.
TEST(RtfReader, LabelsListParagraphsFromTheListTable)
{
    // The first byte of \leveltext is its length, and low bytes such as \'00 and \'01 after it
    // stand for the numbers of those levels. So \'04\'00.\'01) is four characters and gives "3.a)"
    // when level 0 starts at 3. \levelfollow chooses what stands between label and text: a tab
    // when absent, a blank for 1, nothing for 2. The string leaves its outer group open for the
    // body.
    const std::string lists =
        R"({\rtf1\ansi{\fonttbl{\f0 Arial;}{\f1\fcharset2 Symbol;}{\f2\fcharset2 Wingdings;}})"
        R"({\*\listtable{\list{\listlevel\levelnfc23{\leveltext\'01\u8226 ?;}}{\listlevel\levelnfc23{\leveltext\'01\'b7;}\f1})"
        R"({\listlevel\levelnfc23{\leveltext\uc0\'01\u-3929;}\f2}\listid10})"
        R"({\list{\listlevel\levelnfc0\levelstartat3\levelfollow1{\leveltext\'02\'00.;}})"
        R"({\listlevel\levelnfc4{\leveltext\'04\'00.\'01);}}{\listlevel\levelnfc2\levelfollow2{\leveltext\'03(\'02);}})"
        R"({\listlevel\levelnfc1{\leveltext\'02\'03.;}}{\listlevel\levelnfc3{\leveltext\'02\'04.;}}\listid20}})"
        R"({\*\listoverridetable{\listoverride\listid10\listoverridecount0\ls1}{\listoverride\listid20\ls2}})";
    // A step at an outer level starts the inner ones again: after "4." comes "4.a)" and not
    // "4.c)". In letters 32767 is a repeated g, as 32766 is 1260 * 26 + 6. That is 1261 letters
    // for each of five placeholders, and the label is cut at 64.
    const struct {
        const char *name;
        std::string body;
        std::string text;
    } cases[] = {
        {"bullets of every kind", R"(\pard\ls1 a\par\pard\ls1\ilvl1 b\par\pard\ls1\ilvl2 c\par)", "•\ta\n•\tb\n▪\tc"},
        {"numbers and sublevels",
         R"(\pard\ls2 a\par\pard\ls2\ilvl1 b\par\pard\ls2\ilvl1 c\par\pard\ls2\ilvl2 d\par\pard\ls2 e\par\pard\ls2\ilvl1 f\par)",
         "3. a\n3.a)\tb\n3.b)\tc\n(i)d\n4. e\n4.a)\tf"},
        {"roman and letters", R"(\pard\ls2\ilvl3 a\par\pard\ls2\ilvl3 b\par\pard\ls2\ilvl4 c\par)", "I.\ta\nII.\tb\nA.\tc"},
        {"listtext given way to the table", R"({\listtext\pard\plain\f1 \'b7\tab}\pard\ls1 a\par)", "•\ta"},
        {"listtext without a list", R"({\listtext\pard\plain\f1 \'b7\tab}\pard a\par{\pntext 1.\tab}b\par)", "•\ta\n1.\tb"},
        {"pard ends the list", R"(\pard\ls1 a\par\pard b\par)", "•\ta\nb"},
        {"unknown list", R"(\pard\ls9 a\par)", "a"},
        {"labels stay short", R"({\*\listtable{\list{\listlevel\levelnfc4\levelstartat32767{\leveltext\'05\'00\'00\'00\'00\'00;}}\listid5}})"
                              R"({\*\listoverridetable{\listoverride\listid5\ls5}}\pard\ls5 a\par)",
         std::string(64, 'g') + "\ta"},
        {"a label only at the paragraph's start", R"(\pard\ls1 a{\listtext x}b\par)", "•\tab"},
        {"a label in every cell", R"(\trowd\pard\intbl\ls1 a\cell\pard\intbl\ls1 b\cell\row)", "•\ta\t•\tb"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(textOf(lists + c.body + "}"), c.text) << c.name;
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

    // This run has the format of the first one but is not joined to it, because "all" stands
    // between them.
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
    // A group, a \b0 that changes nothing, a skipped destination and a hex escape all fall between
    // the letters; none of them may split the run.
    const rtf::Document document = rtf::readRtf(R"({\rtf1 a{b}\b0 c{\*\x d}e\'41})");
    ASSERT_EQ(document.paragraphs.size(), 1u);
    ASSERT_EQ(document.paragraphs[0].runs.size(), 1u);
    EXPECT_EQ(document.paragraphs[0].runs[0].text, "abceA");
}

TEST(RtfReader, DeepNestingStaysBoundedAndKeepsText)
{
    // A reader that called itself once per brace could run out of stack here. The closing braces
    // must still be matched, or " after" would fall outside the document and be dropped.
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
    // The cut counts characters and not UTF-8 bytes: 30 N and the А make 31 characters but 32
    // bytes, and the second Cyrillic letter is dropped.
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
        // Switching bold each time makes each x a run of its own. Uncut, 100,000 letters in 20,000
        // runs would come to two billion bytes.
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
