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
// single bytes of Apple's own, Mac Turkish is Mac Roman with six letters
// changed, and iconv's Mac Icelandic has two letters wrong.
struct Relative {
    int number;
    const char *iconvName;
    std::initializer_list<std::pair<unsigned char, char32_t>> singles;
};

const Relative Relatives[] = {
    {10000, "MACINTOSH", {}},
    {10001, "CP932", {{0x80, U'\\'}, {0xA0, 0x00A0}, {0xFD, 0x00A9}, {0xFE, 0x2122}, {0xFF, 0x2026}}},
    {10002, "CP950", {{0x80, U'\\'}, {0xA0, 0x00A0}, {0xFD, 0x00A9}, {0xFE, 0x2122}, {0xFF, 0x2026}}},
    {10003, "CP949", {}},
    {10007, "MS-MAC-CYRILLIC", {}},
    {10008, "CP936", {}},
    {10017, "MAC-UK", {}},
    {10029, "MAC-CENTRALEUROPE", {}},
    {10079, "MAC-IS", {{0xDC, 0x00D0}, {0xDD, 0x00F0}}},   // glibc has Đ đ for Apple's eths
    {10081, "MACINTOSH", {{0xDA, 0x011E}, {0xDB, 0x011F}, {0xDC, 0x0130}, {0xDD, 0x0131}, {0xDE, 0x015E}, {0xDF, 0x015F}}},
    {1361, "JOHAB", {}},
};

const Relative *relativeOf(int number)
{
    for (const Relative &relative : Relatives)
        if (relative.number == number)
            return &relative;
    return nullptr;
}

std::string iconvName(int number)
{
    if (const Relative *relative = relativeOf(number))
        return relative->iconvName;
    return "CP" + std::to_string(number);
}

// One iconv conversion to UTF-32, used only while a table is built.
class Decoder {
public:
    explicit Decoder(int number) : cd_(iconv_open("UTF-32LE", iconvName(number).c_str())) {}
    ~Decoder()
    {
        if (valid())
            iconv_close(cd_);
    }
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;

    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    enum class Result { Character, Incomplete, Invalid };

    // Converts exactly these bytes to one character.
    Result decode(const char *bytes, std::size_t size, char32_t &c)
    {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::array<char32_t, 4> out{};
        char *in = const_cast<char *>(bytes);
        std::size_t inLeft = size;
        char *outPtr = reinterpret_cast<char *>(out.data());
        std::size_t outLeft = sizeof out;
        const std::size_t rc = iconv(cd_, &in, &inLeft, &outPtr, &outLeft);
        const int error = errno;
        // Stateful code pages (1258) hold a base letter back until flushed.
        iconv(cd_, nullptr, nullptr, &outPtr, &outLeft);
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

CodePage::CodePage(int number) : number_(number), singles_(256, 0), leadBytes_(256, false)
{
    if (number == Utf8CodePage)
        return;
    Decoder decoder(number);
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
        pairs_.assign(65536, 0);
        for (int lead = 0; lead < 256; ++lead) {
            if (!leadBytes_[lead])
                continue;
            for (int trail = 0x21; trail < 256; ++trail) {
                const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                char32_t c = 0;
                if (decoder.decode(pair, 2, c) == Decoder::Result::Character)
                    pairs_[lead << 8 | trail] = c;
            }
        }
    }
    if (const Relative *relative = relativeOf(number))
        for (const auto &[byte, c] : relative->singles)
            singles_[byte] = c;
    for (char32_t b = 0; b < 0x80; ++b)
        keepsAscii_ = keepsAscii_ && singles_[b] == b;
    // Reverse tables: the first byte (sequence) that gives a character is its encoding.
    for (int lead = 0; lead < 256; ++lead) {
        for (int trail = 0; doubleByte_ && leadBytes_[lead] && trail < 256; ++trail)
            if (const char32_t c = pairs_[lead << 8 | trail]; c != 0)
                encoding_.emplace(c, static_cast<std::uint16_t>(lead << 8 | trail));
        if (singles_[lead] != 0 || lead == 0)
            encoding_.emplace(singles_[lead], static_cast<std::uint16_t>(lead));
    }
}

const CodePage &CodePage::get(int number)
{
    static std::mutex mutex;
    // Unknown numbers share the fallback's table.
    static std::map<int, std::shared_ptr<const CodePage>> pages;
    const std::lock_guard lock(mutex);
    auto &page = pages[number];
    if (!page) {
        if (number == Utf8CodePage || Decoder(number).valid()) {
            page.reset(new CodePage(number));
        } else {
            auto &fallback = pages[FallbackCodePage];
            if (!fallback)
                fallback.reset(new CodePage(FallbackCodePage));
            page = fallback;
        }
    }
    return *page;
}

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
        if (leadBytes_[b] && pos + 1 < bytes.size()) {
            const auto trail = static_cast<unsigned char>(bytes[pos + 1]);
            if (const char32_t c = pairs_[b << 8 | trail]; c != 0) {
                appendUtf8(utf8, c);
                ++pos;
                continue;
            }
        }
        appendUtf8(utf8, singles_[b] != 0 || b == 0 ? singles_[b] : char32_t(b));
    }
}

bool CodePage::encode(char32_t c, std::string &bytes) const
{
    if (number_ == Utf8CodePage) {
        appendUtf8(bytes, c);
        return true;
    }
    const auto found = encoding_.find(c);
    if (found == encoding_.end())
        return false;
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

constexpr CharsetCodePage CharsetCodePages[] = {
    {0, 1252},    {128, 932},   {129, 949},   {130, 1361},  {134, 936},   {136, 950},   {161, 1253},
    {162, 1254},  {163, 1258},  {177, 1255},  {178, 1256},  {186, 1257},  {204, 1251},  {222, 874},
    {238, 1250},  {254, 437},   {255, 850},   {179, 1256},  {180, 1256},  {181, 1255},
    // The Mac scripts, as Word for the Mac and TextEdit name them.
    {77, 10000},  {78, 10001},  {79, 10003},  {80, 10008},  {81, 10002},  {83, 10005},  {84, 10004},
    {85, 10006},  {86, 10081},  {87, 10021},  {88, 10029},  {89, 10007},
};

} // namespace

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
    if (language.size() == 2)
        for (const auto &entry : Table)
            for (std::size_t at = 0; at + 2 <= entry.languages.size(); at += 3)
                if (entry.languages.substr(at, 2) == language)
                    return entry.codePage;
    return FallbackCodePage;
}

int userCodePage()
{
    for (const char *name : {"LC_ALL", "LC_CTYPE", "LANG"})
        if (const char *value = std::getenv(name); value != nullptr && *value != '\0')
            return codePageOfLocale(value);
    return FallbackCodePage;
}

} // namespace rtf
