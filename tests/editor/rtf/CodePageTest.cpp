/*
 * Checks the translation between Windows or Macintosh code pages and UTF-8 text, and the choice of
 * a code page from a locale, the environment or an RTF charset number. The decoding tests go
 * through decoded(), which looks up a page by number and returns its text as UTF-8; the encoding
 * tests take one character back to bytes. Most tests run over a table of cases and print the code
 * page or locale that failed. The tests are independent, except that the one for the user's code
 * page changes environment variables of the whole process.
 */
#include "CodePage.h"
#include "Utf8.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

std::string decoded(int codePage, std::string_view bytes)
{
    std::string utf8;
    rtf::CodePage::get(codePage).decode(bytes, utf8);
    return utf8;
}

// The language decides, and a suffix such as ".UTF-8" or "@euro" changes nothing: ru_RU.UTF-8
// still gives 1251. Chinese also needs the country, with CN and SG giving 936 but TW and HK 950.
// The three-letter "rus" is not taken for "ru" and falls back to 1252.
TEST(CodePage, LocaleGivesTheWindowsCodePageOfItsLanguage)
{
    const struct {
        const char *locale;
        int codePage;
    } cases[] = {
        {"ru_RU.UTF-8", 1251}, {"uk_UA", 1251}, {"bg_BG.CP1251", 1251}, {"be_BY", 1251}, {"sr_RS", 1251},
        {"mk_MK", 1251}, {"pl_PL.UTF-8", 1250}, {"cs_CZ", 1250}, {"hu_HU", 1250}, {"ro_RO", 1250},
        {"hr_HR", 1250}, {"sl_SI", 1250}, {"sk_SK", 1250}, {"el_GR.UTF-8", 1253}, {"tr_TR", 1254},
        {"he_IL", 1255}, {"ar_EG", 1256}, {"et_EE", 1257}, {"lv_LV", 1257}, {"lt_LT", 1257},
        {"vi_VN", 1258}, {"th_TH", 874}, {"ja_JP.UTF-8", 932}, {"zh_CN.UTF-8", 936}, {"zh_SG", 936},
        {"zh_TW.Big5", 950}, {"zh_HK", 950}, {"ko_KR.EUC-KR", 949}, {"de_DE@euro", 1252},
        {"en_US.UTF-8", 1252}, {"C", 1252}, {"POSIX", 1252}, {"C.UTF-8", 1252}, {"", 1252},
        {"rus", 1252},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rtf::codePageOfLocale(c.locale), c.codePage) << c.locale;
}

TEST(CodePage, UserCodePageFollowsLcAllThenLcCtypeThenLang)
{
    // An empty LC_ALL counts as not set, so the Greek LC_CTYPE wins over the Russian LANG and
    // gives 1253.
    setenv("LC_ALL", "", 1);
    setenv("LC_CTYPE", "el_GR.UTF-8", 1);
    setenv("LANG", "ru_RU.UTF-8", 1);
    EXPECT_EQ(rtf::userCodePage(), 1253);
    setenv("LC_ALL", "ja_JP.UTF-8", 1);
    EXPECT_EQ(rtf::userCodePage(), 932);
    // With both stronger variables gone LANG decides, giving 1251; without it the result is 1252.
    // All three variables are unset when the test ends.
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    EXPECT_EQ(rtf::userCodePage(), 1251);
    unsetenv("LANG");
    EXPECT_EQ(rtf::userCodePage(), 1252);
}

// The rows mix one-byte and two-byte characters, as in 932, where three pairs are followed by a
// plain "a". That "a" is a literal of its own because a hex escape would otherwise take it in as
// another digit.
TEST(CodePage, DecodesSingleAndDoubleByteText)
{
    const struct {
        int codePage;
        std::string bytes;
        std::string text;
    } cases[] = {
        {1252, "Caf\xe9 \x80", "Café €"},
        {1251, "\xcf\xf0\xe8\xe2\xe5\xf2", "Привет"},
        {1253, "\xca\xe1\xeb\xe7", "Καλη"},
        {1250, "\xb3\xf3\xbf\xea\xb9\x9c\xe6", "łóżęąść"},
        {932, "\x93\xfa\x96\x7b\x82\xa0" "a", "日本あa"},
        {936, "\xd6\xd0\xce\xc4", "中文"},
        {949, "\xc7\xd1\xb1\xdb", "한글"},
        {950, "\xa4\xa4\xa4\xe5", "中文"},
        {10000, "\x8e", "é"},
        {10001, "\x93\xfa\x96\x7b\x82\xa0\xb1" "a", "日本あｱa"},
        {10001, "\xfd\xfe\xff\x80", "©™…\\"},
        {10002, "\xa4\xa4\xa4\xe5\xfd", "中文©"},
        {10003, "\xc7\xd1\xb1\xdb", "한글"},
        {10007, "\x8f\xf0\xe8", "При"},
        {10008, "\xd6\xd0\xce\xc4", "中文"},
        {10029, "\x81\x84\x8c", "ĀĄĆ"},
        {10079, "\xdc\xdd\xde\xdf\xa0", "ÐðÞþÝ"},
        {10006, "\xe1\xe2\xe7\xa1\x9c", "αβγΓ€"},
        {10010, "\xae\xaf", "ĂȘ"},
        {10082, "\xa9\xc8\xd9", "ŠČ©"},
        {10081, "\xda\xdb\xdc\xdd\xde\xdf\x8e", "ĞğİıŞşé"},
        {65001, "\xe2\x82\xac", "€"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(decoded(c.codePage, c.bytes), c.text) << c.codePage;
}

// Every byte gives a distinct character, and encoding that character gives
// the byte back, so 8-bit text survives reading and writing.
TEST(CodePage, KeepsEveryByteOfASingleByteCodePage)
{
    for (int codePage : {874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257}) {
        const rtf::CodePage &page = rtf::CodePage::get(codePage);
        std::set<char32_t> characters;
        for (int b = 0; b < 256; ++b) {
            const std::string byte(1, static_cast<char>(b));
            const std::string utf8 = decoded(codePage, byte);
            std::size_t pos = 0;
            // nextCodePoint moves `pos` past one character, so reaching the end of the text shows
            // that the byte gave exactly one.
            const char32_t c = rtf::nextCodePoint(utf8, pos);
            EXPECT_EQ(pos, utf8.size()) << codePage << " byte " << b;
            characters.insert(c);
            std::string back;
            // A byte with no character in the page cannot be encoded back. It must then have been
            // decoded to the code point of the same number, which keeps it recognisable.
            if (page.encode(c, back))
                EXPECT_EQ(back, byte) << codePage << " byte " << b;
            else
                EXPECT_EQ(c, char32_t(b)) << codePage << " byte " << b << " is neither a character nor kept";
        }
        // 256 different characters from 256 bytes: no two bytes may be merged into one.
        EXPECT_EQ(characters.size(), 256u) << codePage;
    }
}

TEST(CodePage, EncodesWhatItDecodes)
{
    const struct {
        int codePage;
        char32_t character;
        std::string bytes;
    } cases[] = {
        {1252, U'é', "\xe9"}, {1251, U'Ж', "\xc6"}, {932, U'日', "\x93\xfa"}, {949, U'한', "\xc7\xd1"},
        {950, U'中', "\xa4\xa4"}, {936, U'中', "\xd6\xd0"},
    };
    for (const auto &c : cases) {
        std::string bytes;
        EXPECT_TRUE(rtf::CodePage::get(c.codePage).encode(c.character, bytes)) << c.codePage;
        EXPECT_EQ(bytes, c.bytes) << c.codePage;
    }
    std::string none;
    // A character the page lacks is refused, and the output stays untouched, as the shared empty
    // string shows after both calls.
    EXPECT_FALSE(rtf::CodePage::get(1252).encode(U'Ж', none));
    EXPECT_FALSE(rtf::CodePage::get(1251).encode(U'😀', none));
    EXPECT_TRUE(none.empty());
}

TEST(CodePage, UnknownNumbersFallBackTo1252)
{
    EXPECT_EQ(rtf::CodePage::get(4242).number(), 1252);
    EXPECT_EQ(rtf::CodePage::get(-1).number(), 1252);
    // Number 0 also decodes as 1252, where byte e9 is "é".
    EXPECT_EQ(decoded(0, "\xe9"), "é");
}

TEST(CodePage, CharsetsMapToCodePages)
{
    EXPECT_EQ(rtf::codePageOfCharset(204), 1251);
    EXPECT_EQ(rtf::codePageOfCharset(128), 932);
    EXPECT_EQ(rtf::codePageOfCharset(0), 1252);
    // Charsets 1 and 2 name no code page of their own, which is reported as 0.
    EXPECT_EQ(rtf::codePageOfCharset(1), 0);
    EXPECT_EQ(rtf::codePageOfCharset(2), 0);
    const struct {
        int charset;
        int codePage;
    } mac[] = {{77, 10000}, {78, 10001}, {79, 10003}, {80, 10008}, {81, 10002}, {86, 10081}, {88, 10029}, {89, 10007}};
    for (const auto &c : mac)
        EXPECT_EQ(rtf::codePageOfCharset(c.charset), c.codePage) << c.charset;
    // Checks the way from code page to charset and back, so each of these pages must have a
    // charset that leads to it again; 1251, for instance, must return through 204 or another
    // charset mapped to 1251.
    for (int codePage : {874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258})
        EXPECT_EQ(rtf::codePageOfCharset(rtf::charsetOfCodePage(codePage)), codePage);
}

} // namespace
