/*
 * Converts text between code pages and Unicode, and picks code page numbers from RTF charset
 * numbers and locale names. CodePage::get builds a page on first request, using iconv to fill its
 * tables, and keeps it for later calls. After that decode and encode only read those tables, one
 * for each direction, while UTF-8 bypasses them. The free functions at the end deal in numbers
 * alone, and userCodePage gives one that can be passed to get.
 */
#include "CodePage.h"

#include "Utf8.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <initializer_list>
#include <iconv.h>
#include <map>
#include <mutex>

namespace rtf {

namespace {

constexpr int Utf8CodePage = 65001;
constexpr int FallbackCodePage = 1252;

// Code pages that iconv has under another name, or only as a near relative:
// the Mac scripts' double-byte pages are their Windows pages with a few
// single bytes of Apple's own, and Apple's Greek, Romanian, Icelandic,
// Turkish and Croatian are Mac Roman with letters of their own (iconv has
// none of them, or, for Icelandic, an older table).
struct Relative {
    int number;
    const char *iconvName;
    // Single bytes that replace what iconv gives: in page 10079 byte 0xA0 becomes U+00DD, whatever
    // MACINTOSH has there. Double-byte pairs are not changed by them.
    std::initializer_list<std::pair<unsigned char, char32_t>> singles;
};

const Relative Relatives[] = {
    {10000, "MACINTOSH", {}},
    {10001, "CP932", {{0x80, U'\\'}, {0xA0, 0x00A0}, {0xFD, 0x00A9}, {0xFE, 0x2122}, {0xFF, 0x2026}}},
    {10002, "CP950", {{0x80, U'\\'}, {0xA0, 0x00A0}, {0xFD, 0x00A9}, {0xFE, 0x2122}, {0xFF, 0x2026}}},
    {10003, "CP949", {}},
    {10006, "MACINTOSH",
     {{0x81, 0x00B9}, {0x82, 0x00B2}, {0x84, 0x00B3}, {0x87, 0x0385}, {0x8B, 0x0384}, {0x8C, 0x00A8}, {0x92, 0x00A3},
      {0x93, 0x2122}, {0x96, 0x2022}, {0x97, 0x00BD}, {0x98, 0x2030}, {0x9B, 0x00A6}, {0x9C, 0x20AC}, {0xA1, 0x0393},
      {0xA2, 0x0394}, {0xA3, 0x0398}, {0xA4, 0x039B}, {0xA5, 0x039E}, {0xA6, 0x03A0}, {0xAA, 0x03A3}, {0xAB, 0x03AA},
      {0xAC, 0x00A7}, {0xAE, 0x00B0}, {0xAF, 0x00B7}, {0xB0, 0x0391}, {0xB5, 0x0392}, {0xB6, 0x0395}, {0xB7, 0x0396},
      {0xB8, 0x0397}, {0xB9, 0x0399}, {0xBA, 0x039A}, {0xBB, 0x039C}, {0xBC, 0x03A6}, {0xBD, 0x03AB}, {0xBE, 0x03A8},
      {0xBF, 0x03A9}, {0xC0, 0x03AC}, {0xC1, 0x039D}, {0xC3, 0x039F}, {0xC4, 0x03A1}, {0xC6, 0x03A4}, {0xCB, 0x03A5},
      {0xCC, 0x03A7}, {0xCD, 0x0386}, {0xCE, 0x0388}, {0xD1, 0x2015}, {0xD7, 0x0389}, {0xD8, 0x038A}, {0xD9, 0x038C},
      {0xDA, 0x038E}, {0xDB, 0x03AD}, {0xDC, 0x03AE}, {0xDD, 0x03AF}, {0xDE, 0x03CC}, {0xDF, 0x038F}, {0xE0, 0x03CD},
      {0xE1, 0x03B1}, {0xE2, 0x03B2}, {0xE3, 0x03C8}, {0xE4, 0x03B4}, {0xE5, 0x03B5}, {0xE6, 0x03C6}, {0xE7, 0x03B3},
      {0xE8, 0x03B7}, {0xE9, 0x03B9}, {0xEA, 0x03BE}, {0xEB, 0x03BA}, {0xEC, 0x03BB}, {0xED, 0x03BC}, {0xEE, 0x03BD},
      {0xEF, 0x03BF}, {0xF0, 0x03C0}, {0xF1, 0x03CE}, {0xF2, 0x03C1}, {0xF3, 0x03C3}, {0xF4, 0x03C4}, {0xF5, 0x03B8},
      {0xF6, 0x03C9}, {0xF7, 0x03C2}, {0xF8, 0x03C7}, {0xF9, 0x03C5}, {0xFA, 0x03B6}, {0xFB, 0x03CA}, {0xFC, 0x03CB},
      {0xFD, 0x0390}, {0xFE, 0x03B0}, {0xFF, 0x00AD}}},
    {10007, "MS-MAC-CYRILLIC", {}},
    {10008, "CP936", {}},
    {10010, "MACINTOSH",
     {{0xAE, 0x0102}, {0xAF, 0x0218}, {0xBE, 0x0103}, {0xBF, 0x0219}, {0xDE, 0x021A}, {0xDF, 0x021B}}},
    {10017, "MAC-UK", {}},
    {10029, "MAC-CENTRALEUROPE", {}},
    {10079, "MACINTOSH",
     {{0xA0, 0x00DD}, {0xDC, 0x00D0}, {0xDD, 0x00F0}, {0xDE, 0x00DE}, {0xDF, 0x00FE}, {0xE0, 0x00FD}}},
    {10081, "MACINTOSH",
     {{0xDA, 0x011E}, {0xDB, 0x011F}, {0xDC, 0x0130}, {0xDD, 0x0131}, {0xDE, 0x015E}, {0xDF, 0x015F}}},
    {10082, "MACINTOSH",
     {{0xA9, 0x0160}, {0xAE, 0x017D}, {0xB4, 0x2206}, {0xB9, 0x0161}, {0xBE, 0x017E}, {0xC6, 0x0106}, {0xC8, 0x010C},
      {0xD0, 0x0110}, {0xD9, 0x00A9}, {0xDE, 0x00C6}, {0xDF, 0x00BB}, {0xE0, 0x2013}, {0xE6, 0x0107}, {0xE8, 0x010D},
      {0xF0, 0x0111}, {0xF9, 0x03C0}, {0xFA, 0x00CB}, {0xFD, 0x00CA}, {0xFE, 0x00E6}}},
    {1361, "JOHAB", {}},
};

const Relative *relativeOf(int number)
{
    for (const Relative &relative : Relatives)
        if (relative.number == number)
            return &relative;
    return nullptr;
}

// Page 10007 is listed above and gives MS-MAC-CYRILLIC; 1253 is not, and gives CP1253. A number
// iconv doesn't know still gets a name here, and shows only when iconv_open fails on it.
std::string iconvName(int number)
{
    if (const Relative *relative = relativeOf(number))
        return relative->iconvName;
    return "CP" + std::to_string(number);
}

// One iconv conversion to UTF-32, used only while a table is built.
class Decoder {
public:
    // Naming the byte order keeps iconv from writing a byte order mark, which would count as a
    // second character. The output is read in place as char32_t, so this relies on a little-endian
    // machine.
    explicit Decoder(int number) : cd_(iconv_open("UTF-32LE", iconvName(number).c_str())) {}
    ~Decoder()
    {
        if (valid())
            iconv_close(cd_);
    }
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;

    // iconv_open reports failure as -1, not null, and such a handle must not be passed to
    // iconv_close.
    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Incomplete means the bytes begin a longer character, which is how the constructor recognises
    // lead bytes. Invalid also covers input that gives no character or more than one, as a table
    // entry has room for just one.
    enum class Result { Character, Incomplete, Invalid };

    // Converts exactly these bytes to one character.
    Result decode(const char *bytes, std::size_t size, char32_t &c)
    {
        // Back to the initial state, so that a byte left incomplete by the previous call can't
        // affect this one.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::array<char32_t, 4> out{};
        char *in = const_cast<char *>(bytes);
        std::size_t inLeft = size;
        char *outPtr = reinterpret_cast<char *>(out.data());
        std::size_t outLeft = sizeof out;
        const std::size_t rc = iconv(cd_, &in, &inLeft, &outPtr, &outLeft);
        // Kept before the flush below, which may overwrite errno.
        const int error = errno;
        // Stateful code pages (1258) hold a base letter back until flushed.
        iconv(cd_, nullptr, nullptr, &outPtr, &outLeft);
        // Counts the output of the conversion and the flush together: with 12 of the 16 bytes
        // left, one character was produced.
        const std::size_t produced = (sizeof out - outLeft) / sizeof(char32_t);
        if (rc == static_cast<std::size_t>(-1) && error == EINVAL)
            return Result::Incomplete;
        if (rc == static_cast<std::size_t>(-1) || inLeft != 0 || produced != 1)
            return Result::Invalid;
        c = out[0];
        return Result::Character;
    }

private:
    iconv_t cd_;
};

} // namespace

// Tries each byte alone, then each pair behind a lead byte, then applies the overrides, and
// derives the reverse table last, from the finished ones. In singles_ and pairs_ a zero means that
// the page has no character there, except for byte 0 itself.
CodePage::CodePage(int number) : number_(number), singles_(256, 0), leadBytes_(256, false)
{
    if (number == Utf8CodePage)
        return;
    Decoder decoder(number);
    // This happens when even the fallback page is unknown to iconv. The tables then stay empty:
    // decode gives each byte its own value as a code point, and encode refuses every character.
    if (!decoder.valid())
        return;
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        char32_t c = 0;
        switch (decoder.decode(&byte, 1, c)) {
        case Decoder::Result::Character: singles_[b] = c; break;
        case Decoder::Result::Incomplete: leadBytes_[b] = true; doubleByte_ = true; break;
        case Decoder::Result::Invalid: break;
        }
    }
    if (doubleByte_) {
        // Indexed by lead << 8 | trail, so the bytes 0x82 0xA0 have their character at 0x82A0.
        pairs_.assign(65536, 0);
        for (int lead = 0; lead < 256; ++lead) {
            if (!leadBytes_[lead])
                continue;
            // Starting above the blank keeps control characters and blanks out of pairs, so a line
            // end after a stray lead byte survives decoding.
            for (int trail = 0x21; trail < 256; ++trail) {
                const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                char32_t c = 0;
                if (decoder.decode(pair, 2, c) == Decoder::Result::Character)
                    pairs_[lead << 8 | trail] = c;
            }
        }
    }
    // The overrides must come after the iconv results they replace, and before the ASCII check and
    // the reverse table, which both read singles_.
    if (const Relative *relative = relativeOf(number))
        for (const auto &[byte, c] : relative->singles)
            singles_[byte] = c;
    for (char32_t b = 0; b < 0x80; ++b)
        keepsAscii_ = keepsAscii_ && singles_[b] == b;
    // Reverse tables: the first byte (sequence) that gives a character is its encoding.
    for (int lead = 0; lead < 256; ++lead) {
        // emplace keeps an existing entry and first bytes are walked upwards, so a character with
        // several encodings gets the one with the lowest first byte.
        for (int trail = 0; doubleByte_ && leadBytes_[lead] && trail < 256; ++trail)
            if (const char32_t c = pairs_[lead << 8 | trail]; c != 0)
                encoding_.emplace(c, static_cast<std::uint16_t>(lead << 8 | trail));
        // Byte 0 really stands for U+0000, so its zero is entered, unlike the others.
        if (singles_[lead] != 0 || lead == 0)
            encoding_.emplace(singles_[lead], static_cast<std::uint16_t>(lead));
    }
}

// The lock is held while a page is built, so threads asking for the same one build it once.
// Entries are never removed, so the returned reference outlives the call and can be kept.
const CodePage &CodePage::get(int number)
{
    static std::mutex mutex;
    // Unknown numbers share the fallback's table.
    static std::map<int, std::shared_ptr<const CodePage>> pages;
    const std::lock_guard lock(mutex);
    auto &page = pages[number];
    if (!page) {
        // This Decoder only tests whether iconv knows the number; the constructor opens its own.
        if (number == Utf8CodePage || Decoder(number).valid()) {
            page.reset(new CodePage(number));
        } else {
            // Inserting into a std::map leaves references to other entries valid, so page still
            // holds after this lookup. If 1252 itself was asked for, both names refer to the same
            // entry.
            auto &fallback = pages[FallbackCodePage];
            if (!fallback)
                fallback.reset(new CodePage(FallbackCodePage));
            page = fallback;
        }
    }
    return *page;
}

// Appends to utf8 without clearing it. Each call starts afresh, so a pair split between two calls
// is not joined.
void CodePage::decode(std::string_view bytes, std::string &utf8) const
{
    if (number_ == Utf8CodePage) {
        for (std::size_t pos = 0; pos < bytes.size();)
            appendUtf8(utf8, nextCodePoint(bytes, pos));
        return;
    }
    for (std::size_t pos = 0; pos < bytes.size(); ++pos) {
        const auto b = static_cast<unsigned char>(bytes[pos]);
        if (b < 0x80 && singles_[b] == b) {
            utf8 += static_cast<char>(b);
            continue;
        }
        // A lead byte that ends the input, or whose pair has no character, is taken alone and the
        // next byte is read on its own. In page 932, 0x82 0x0A gives U+0082 and then the line
        // feed.
        if (leadBytes_[b] && pos + 1 < bytes.size()) {
            const auto trail = static_cast<unsigned char>(bytes[pos + 1]);
            if (const char32_t c = pairs_[b << 8 | trail]; c != 0) {
                appendUtf8(utf8, c);
                ++pos;
                continue;
            }
        }
        // A byte without a meaning in the page becomes the code point of the same value, so none
        // is dropped.
        appendUtf8(utf8, singles_[b] != 0 || b == 0 ? singles_[b] : char32_t(b));
    }
}

// Appends the character's one or two bytes; when the page lacks it, returns false with bytes
// untouched.
bool CodePage::encode(char32_t c, std::string &bytes) const
{
    if (number_ == Utf8CodePage) {
        appendUtf8(bytes, c);
        return true;
    }
    const auto found = encoding_.find(c);
    if (found == encoding_.end())
        return false;
    // A value above 0xFF is a pair, written lead byte first: 0x82A0 goes out as 0x82, then 0xA0.
    if (found->second > 0xFF)
        bytes += static_cast<char>(found->second >> 8);
    bytes += static_cast<char>(found->second & 0xFF);
    return true;
}

namespace {

struct CharsetCodePage {
    int charset;
    int codePage;
};

constexpr int DefaultCharset = 1;   // "the document's code page"

// Order matters where a page occurs more than once, as charsetOfCodePage takes the first match:
// 1256 gives 178, not 179 or 180, and 1255 gives 177, not 181.
constexpr CharsetCodePage CharsetCodePages[] = {
    {0, 1252},    {128, 932},   {129, 949},   {130, 1361},  {134, 936},   {136, 950},   {161, 1253},
    {162, 1254},  {163, 1258},  {177, 1255},  {178, 1256},  {186, 1257},  {204, 1251},  {222, 874},
    {238, 1250},  {254, 437},   {255, 850},   {179, 1256},  {180, 1256},  {181, 1255},
    // The Mac scripts, as Word for the Mac and TextEdit name them.
    {77, 10000},  {78, 10001},  {79, 10003},  {80, 10008},  {81, 10002},  {83, 10005},  {84, 10004},
    {85, 10006},  {86, 10081},  {87, 10021},  {88, 10029},  {89, 10007},
};

} // namespace

// Returns 0 for a charset without an entry, DefaultCharset among them, which leaves the choice of
// page to the caller.
int codePageOfCharset(int charset)
{
    for (const auto &entry : CharsetCodePages)
        if (entry.charset == charset)
            return entry.codePage;
    return 0;
}

int charsetOfCodePage(int codePage)
{
    for (const auto &entry : CharsetCodePages)
        if (entry.codePage == codePage)
            return entry.charset;
    return DefaultCharset;
}

// Only the language counts, and for Chinese the territory; the encoding suffix is ignored.
// "ru_RU.UTF-8" gives 1251, "zh_TW" 950 and plain "zh" 936, while "C" and languages not listed
// give 1252.
int codePageOfLocale(std::string_view locale)
{
    const std::string_view language = locale.substr(0, locale.find_first_of("_.@"));
    const std::string_view territory = [&] {
        const auto underscore = locale.find('_');
        if (underscore == std::string_view::npos)
            return std::string_view();
        const auto rest = locale.substr(underscore + 1);
        return rest.substr(0, rest.find_first_of(".@"));
    }();
    struct LanguageCodePage {
        std::string_view languages;
        int codePage;
    };
    static constexpr LanguageCodePage Table[] = {
        {"ru uk bg be sr mk", 1251}, {"pl cs sk hu ro hr sl", 1250}, {"el", 1253}, {"tr", 1254},
        {"he", 1255}, {"ar", 1256}, {"et lv lt", 1257}, {"vi", 1258}, {"th", 874}, {"ja", 932}, {"ko", 949},
    };
    if (language == "zh")
        return territory == "TW" || territory == "HK" || territory == "MO" ? 950 : 936;
    // The lists hold two-letter codes with one blank between, hence the step of 3: in "et lv lt"
    // the codes start at 0, 3 and 6.
    if (language.size() == 2)
        for (const auto &entry : Table)
            for (std::size_t at = 0; at + 2 <= entry.languages.size(); at += 3)
                if (entry.languages.substr(at, 2) == language)
                    return entry.codePage;
    return FallbackCodePage;
}

// The first variable that is set and not empty decides alone, in the order POSIX gives them: with
// LC_ALL=C the result is 1252 even if LANG is ru_RU.
int userCodePage()
{
    for (const char *name : {"LC_ALL", "LC_CTYPE", "LANG"})
        if (const char *value = std::getenv(name); value != nullptr && *value != '\0')
            return codePageOfLocale(value);
    return FallbackCodePage;
}

} // namespace rtf
