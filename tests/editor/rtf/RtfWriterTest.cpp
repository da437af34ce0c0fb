/*
 * Sends documents through writeRtf and back through readRtf, and checks that text, paragraphs,
 * runs and formats survive under different code pages. documentOf turns compact marked-up text
 * into the document to write, and EditorFont serves both as the plain run format and as the
 * writer's default. Two tests search the written RTF for exact header pieces and escapes instead,
 * since a round trip alone would miss a mistake that writer and reader share.
 */
#include "RtfReader.h"
#include "RtfWriter.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The size is in half-points, so 16 means 8 points and comes out as \fs16.
const rtf::CharFormat EditorFont{"MS Sans Serif", 0, 16, false, false, false, false, rtf::Colour{0, 0, 0}};

// One paragraph per '\n'; runs split at '|' alternate between the editor's
// format and a bold red one.
rtf::Document documentOf(std::string_view text)
{
    rtf::CharFormat emphasis = EditorFont;
    emphasis.fontFamily = "Arial";
    emphasis.bold = emphasis.underline = true;
    emphasis.halfPoints = 28;
    emphasis.colour = rtf::Colour{200, 10, 20};
    rtf::Document document;
    std::size_t start = 0;
    while (true) {
        // With no further '\n', find gives npos and min turns it into the text's end. "a\n"
        // therefore makes two paragraphs, "a" and an empty one, and "" makes one empty paragraph.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        rtf::Paragraph &paragraph = document.paragraphs.emplace_back();
        const std::string_view line = text.substr(start, end - start);
        bool emphasised = false;
        for (std::size_t from = 0; from <= line.size();) {
            const std::size_t bar = std::min(line.find('|', from), line.size());
            // An empty piece makes no run but still flips the format below, so a line that starts
            // with '|' opens with an emphasised run.
            if (bar > from)
                paragraph.runs.push_back({std::string(line.substr(from, bar - from)), emphasised ? emphasis : EditorFont});
            emphasised = !emphasised;
            from = bar + 1;
        }
        if (end == text.size())
            return document;
        start = end + 1;
    }
}

std::string withoutBars(std::string text)
{
    std::erase(text, '|');
    return text;
}

TEST(RtfWriter, WrittenDocumentsReadBackWithTheSameTextLinesAndFormat)
{
    const char *texts[] = {
        "Hello, world",
        "Latin: Caf|é| crème\nbr|û|lée",
        "Кириллица: Привет, |мир|!\nЁлка ёж",
        "Ελληνικά: Καλημέρα |κόσμε|",
        "日本語のテキスト|中文|한국어",
        "Emoji 😀 and 👍🏽|🎉|\n𝄞 music",
        "specials {braces} \\back\\slash\ttab|\t|",
        "line\xe2\x80\xa8" "break inside a paragraph",
        "\n\nempty lines around\n\n",
        "",
        "a\n",
        "\xc2\x81 kept hole and \x01 control",
    };
    for (int codePage : {1252, 1251, 1253, 932, 936, 949, 950, 65001}) {
        for (const char *text : texts) {
            const rtf::Document written = documentOf(text);
            const std::string rtf = rtf::writeRtf(written, EditorFont, codePage);
            // The cast matters where char is signed: a byte such as 0xE9 would be negative there
            // and pass as below 0x80. Code page 65001 is UTF-8 and is exempt from the 7-bit check.
            ASSERT_TRUE(std::all_of(rtf.begin(), rtf.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })
                        || codePage == 65001)
                << rtf;
            ASSERT_TRUE(rtf::looksLikeRtf(rtf));
            const rtf::Document read = rtf::readRtf(rtf);
            EXPECT_EQ(rtf::plainText(read), withoutBars(rtf::plainText(written))) << codePage << ": " << rtf;
            // The counts are asserted, not just expected, because the loops below index both
            // documents with the same p and r.
            ASSERT_EQ(read.paragraphs.size(), written.paragraphs.size()) << codePage << ": " << text;
            for (std::size_t p = 0; p < read.paragraphs.size(); ++p) {
                const auto &readRuns = read.paragraphs[p].runs;
                const auto &writtenRuns = written.paragraphs[p].runs;
                ASSERT_EQ(readRuns.size(), writtenRuns.size()) << codePage << ": " << text;
                for (std::size_t r = 0; r < readRuns.size(); ++r) {
                    rtf::CharFormat expected = writtenRuns[r].format;
                    // The charset read back is copied into the expectation, which takes it out of
                    // the comparison: under 1251, for instance, a font given charset 0 is written
                    // with 204.
                    expected.charset = rtf::readRtf(rtf).paragraphs[p].runs[r].format.charset;
                    EXPECT_EQ(readRuns[r].format, expected) << codePage << ": " << text;
                }
            }
        }
    }
}

TEST(RtfWriter, WritesTheCodePageAndTheEditorFontAsDefault)
{
    const std::string rtf = rtf::writeRtf(documentOf("x"), EditorFont, 1251);
    EXPECT_TRUE(rtf.starts_with("{\\rtf1\\ansi\\ansicpg1251\\deff0")) << rtf;
    // 204 is the Russian charset that goes with code page 1251, although EditorFont itself carries
    // 0.
    EXPECT_NE(rtf.find("{\\f0\\fnil\\fcharset204 MS Sans Serif;}"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\f0\\fs16"), std::string::npos) << rtf;
}

TEST(RtfWriter, WritesCodePageCharactersAsHexAndOthersAsUnicodeWithFallback)
{
    const struct {
        int codePage;
        const char *text;
        const char *written;
    } cases[] = {
        {1252, "é", "\\'e9"},
        {1252, "Ж", "\\u1046?"},
        {1251, "Ж", "\\'c6"},
        {1251, "€", "\\'88"},
        {932, "日", "\\'93\\'fa"},
        {1252, "😀", "\\u-10179?\\u-8704?"},
        {1252, "\xef\xbf\xbf", "\\u-1?"},
    };
    for (const auto &c : cases) {
        const std::string rtf = rtf::writeRtf(documentOf(c.text), EditorFont, c.codePage);
        EXPECT_NE(rtf.find(c.written), std::string::npos) << c.codePage << ": " << rtf;
    }
}

TEST(RtfWriter, FontNamesOutsideTheCodePageComeBack)
{
    for (int codePage : {1252, 1251, 932}) {
        // Braces and backslashes are RTF syntax, so the last name tests escaping inside the font
        // table, while the others test letters that some of these code pages lack.
        for (const char *family : {"Шрифт", "ＭＳ ゴシック", "Ελληνικά", "Braces {} and \\ slash"}) {
            rtf::CharFormat format = EditorFont;
            format.fontFamily = family;
            rtf::Document document;
            document.paragraphs.push_back({{{"text", format}}});
            const rtf::Document read = rtf::readRtf(rtf::writeRtf(document, format, codePage));
            ASSERT_EQ(read.paragraphs.size(), 1u);
            ASSERT_EQ(read.paragraphs[0].runs.size(), 1u);
            EXPECT_EQ(read.paragraphs[0].runs[0].format.fontFamily, family) << codePage;
        }
    }
}

TEST(RtfWriter, RunsWithoutFontOrColourTakeTheDefault)
{
    rtf::Document document;
    // A default-constructed format names no font of its own, so the values read back below must
    // come from the default passed to writeRtf.
    document.paragraphs.push_back({{{"text", rtf::CharFormat{}}}});
    const rtf::Document read = rtf::readRtf(rtf::writeRtf(document, EditorFont, 1252));
    ASSERT_EQ(read.paragraphs.size(), 1u);
    ASSERT_EQ(read.paragraphs[0].runs.size(), 1u);
    EXPECT_EQ(read.paragraphs[0].runs[0].format.fontFamily, "MS Sans Serif");
    EXPECT_EQ(read.paragraphs[0].runs[0].format.colour, EditorFont.colour);
}

} // namespace
