/*
 * Runs a table of byte strings through decodePlainText and compares the UTF-8 it returns: valid
 * UTF-8 wins, other bytes go by the code page given, and CRLF, lone CR and lone LF each become one
 * "\n".
 */
#include "PlainText.h"

#include <gtest/gtest.h>

namespace {

TEST(PlainText, DecodesLinesOfUtf8OrTheCodePage)
{
    // The NUL case builds its std::string with an explicit length of 3, since a plain literal
    // would end at the NUL.
    const struct {
        const char *name;
        std::string bytes;
        int codePage;
        std::string text;
    } cases[] = {
        {"ascii", "plain", 1252, "plain"},
        {"crlf, lf and cr", "a\r\nb\nc\rd\r\n\r\ne", 1252, "a\nb\nc\nd\n\ne"},
        {"cr cr lf", "a\r\r\nb", 1252, "a\n\nb"},
        {"trailing line end", "a\r\n", 1252, "a\n"},
        {"utf-8 wins over the code page", "Привет 日本 😀", 1251, "Привет 日本 😀"},
        {"byte-order mark dropped", "\xef\xbb\xbfhi", 1252, "hi"},
        {"cp1251", "\xcf\xf0\xe8\xe2\xe5\xf2\r\n\xec\xe8\xf0", 1251, "Привет\nмир"},
        {"cp1252", "Caf\xe9 \x80 5", 1252, "Café € 5"},
        {"cp1252 hole kept", "a\x81z", 1252, "a\xc2\x81z"},
        {"overlong utf-8 is not utf-8", "\xc0\xaf", 1252, "À¯"},
        {"surrogate in utf-8 is not utf-8", "\xed\xa0\x80", 1251, "н\xc2\xa0Ђ"},
        {"cp932", "\x93\xfa\x96\x7b\r\n", 932, "日本\n"},
        {"nul kept", std::string("a\0b", 3), 1252, std::string("a\0b", 3)},
        {"empty", "", 1252, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rtf::decodePlainText(c.bytes, c.codePage), c.text) << c.name;
}

} // namespace
