#pragma once
// Windows code pages (single-byte ones, 932/936/949/950/1361, the Mac scripts
// by their Windows numbers 100xx, and UTF-8 as 65001), converted through
// tables built once from the C library's iconv.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace rtf {

class CodePage {
public:
    // The code page with this Windows number; a number that iconv does not
    // know gives 1252. Built on first use, then shared; safe from any thread.
    static const CodePage &get(int number);

    int number() const { return number_; }

    // Whether every byte below 0x80 is the ASCII character of that number
    // (not so in Johab, whose 0x5C is the won sign).
    bool keepsAscii() const { return keepsAscii_; }

    // Appends `bytes` to `utf8`. Never fails: a byte that is not a character
    // here comes through as U+0080..U+00FF (as Windows maps the holes of its
    // code pages), so no byte is lost or replaced.
    void decode(std::string_view bytes, std::string &utf8) const;

    // Appends the bytes of `c` to `bytes`; false, appending nothing, when the
    // code page has no such character.
    bool encode(char32_t c, std::string &bytes) const;

private:
    explicit CodePage(int number);

    int number_;
    bool doubleByte_ = false;
    bool keepsAscii_ = true;
    std::vector<char32_t> singles_;              // by byte; 0: no character
    std::vector<bool> leadBytes_;                // by byte
    std::vector<char32_t> pairs_;                // by lead << 8 | trail; 0: no character
    std::unordered_map<char32_t, std::uint16_t> encoding_;
};

// The code page of an RTF \fcharset, or 0 when the charset names none
// (DEFAULT, SYMBOL and unknown ones: the document's code page applies).
int codePageOfCharset(int charset);

// The \fcharset that belongs to a Windows code page; DEFAULT (1) for code
// pages that have none, such as UTF-8.
int charsetOfCodePage(int codePage);

// The Windows code page that a system with this POSIX locale name would use
// ("ru_RU.UTF-8" gives 1251, "ja_JP" 932, "C" 1252).
int codePageOfLocale(std::string_view locale);

// codePageOfLocale of the user's locale: LC_ALL, else LC_CTYPE, else LANG.
int userCodePage();

} // namespace rtf
