/*
 * Parses RTF bytes in one pass into a Document. Reader::read cuts the input into braces, control
 * words and stretches of text; an opening brace saves a State and its closing one brings it back,
 * and the State's destination decides whether bytes become body text, table data or nothing. Body
 * bytes wait in pending_ until flush() decodes them in the current font's code page, so flush()
 * has to run before the state changes. Runs and list labels look up the font, colour and list
 * tables when they are made, so those tables must stand before the text that uses them.
 */
#include "RtfReader.h"

#include "CodePage.h"
#include "Utf8.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <unordered_map>

namespace rtf {

// Leading white space is passed over, and input that is empty or nothing but white space is no
// RTF. Only the opening is looked at, so true says nothing about the rest.
bool looksLikeRtf(std::string_view bytes)
{
    const auto start = bytes.find_first_not_of(" \t\r\n\f\v");
    return start != std::string_view::npos && bytes.substr(start).starts_with("{\\rtf");
}

namespace {

// What the bytes being read are for. It is part of State, so the end of a group brings back the
// destination around it.
enum class Destination {
    Text, Skip, FontTable, ColourTable,
    ListTable, ListOverrideTable, LevelText,   // the list table's parts
    ListLabel,                                 // \listtext, \pntext: a label the writer worked out
    FieldInstruction,
};

// What a control word does, not which one it is: words that are treated alike share a value, as
// \cell and \nestcell do.
enum class Keyword {
    Ansi, Mac, Pc, Pca, AnsiCodePage, DefaultFont, UnicodeSkip, Unicode, UnicodeAlternatives,
    Par, Line, Tab, Cell, Row, Sect, Plain, ParagraphDefault,
    Font, FontSize, Bold, Italic, Underline, UnderlineNone, Strike, ColourIndex,
    FontTable, ColourTable, Charset, FontCodePage, Red, Green, Blue,
    Character, SkipDestination, TextDestination, FootnoteMark,
    Field, FieldInstruction, FieldResult,
    ListTable, List, ListLevel, LevelText, ListOverrideTable, ListOverride, ListLabel,
    ListId, ListNumber, ListLevelNumber, LevelNumberFormat, LevelStartAt, LevelFollow,
};

struct KeywordEntry {
    Keyword keyword;
    char32_t character = 0;   // for Keyword::Character
};

// Control words are short: FNV-1a hashes one in a few inlined steps, where
// the library's hash, made for any length, is a call per word.
struct KeywordHash {
    std::size_t operator()(std::string_view name) const
    {
        std::uint32_t hash = 2166136261u;
        for (unsigned char c : name)
            hash = (hash ^ c) * 16777619u;
        return hash;
    }
};

using KeywordTable = std::unordered_map<std::string_view, KeywordEntry, KeywordHash>;

// Built on the first call and shared by the Readers after it. The keys are views of string
// literals, which live as long as the program; a key made from a temporary string would dangle.
const KeywordTable &keywords()
{
    static const KeywordTable table = [] {
        KeywordTable t = {
            {"ansi", {Keyword::Ansi}}, {"mac", {Keyword::Mac}}, {"pc", {Keyword::Pc}}, {"pca", {Keyword::Pca}},
            {"ansicpg", {Keyword::AnsiCodePage}}, {"deff", {Keyword::DefaultFont}},
            {"uc", {Keyword::UnicodeSkip}}, {"u", {Keyword::Unicode}},
            {"par", {Keyword::Par}}, {"line", {Keyword::Line}}, {"tab", {Keyword::Tab}},
            {"cell", {Keyword::Cell}}, {"nestcell", {Keyword::Cell}}, {"row", {Keyword::Row}},
            {"nestrow", {Keyword::Row}}, {"sect", {Keyword::Sect}}, {"plain", {Keyword::Plain}},
            {"f", {Keyword::Font}}, {"fs", {Keyword::FontSize}}, {"b", {Keyword::Bold}}, {"i", {Keyword::Italic}},
            {"ulnone", {Keyword::UnderlineNone}}, {"strike", {Keyword::Strike}}, {"striked", {Keyword::Strike}},
            {"cf", {Keyword::ColourIndex}}, {"fonttbl", {Keyword::FontTable}}, {"colortbl", {Keyword::ColourTable}},
            {"fcharset", {Keyword::Charset}}, {"cpg", {Keyword::FontCodePage}},
            {"red", {Keyword::Red}}, {"green", {Keyword::Green}}, {"blue", {Keyword::Blue}},
            {"emdash", {Keyword::Character, 0x2014}}, {"endash", {Keyword::Character, 0x2013}},
            {"bullet", {Keyword::Character, 0x2022}}, {"lquote", {Keyword::Character, 0x2018}},
            {"rquote", {Keyword::Character, 0x2019}}, {"ldblquote", {Keyword::Character, 0x201C}},
            {"rdblquote", {Keyword::Character, 0x201D}}, {"emspace", {Keyword::Character, 0x2003}},
            {"enspace", {Keyword::Character, 0x2002}}, {"qmspace", {Keyword::Character, 0x2005}},
            {"zwj", {Keyword::Character, 0x200D}}, {"zwnj", {Keyword::Character, 0x200C}},
            {"ltrmark", {Keyword::Character, 0x200E}}, {"rtlmark", {Keyword::Character, 0x200F}},
            {"pard", {Keyword::ParagraphDefault}}, {"upr", {Keyword::UnicodeAlternatives}},
            {"chftn", {Keyword::FootnoteMark}},
            {"field", {Keyword::Field}}, {"fldinst", {Keyword::FieldInstruction}}, {"fldrslt", {Keyword::FieldResult}},
            {"listtable", {Keyword::ListTable}}, {"list", {Keyword::List}}, {"listlevel", {Keyword::ListLevel}},
            {"leveltext", {Keyword::LevelText}}, {"listoverridetable", {Keyword::ListOverrideTable}},
            {"listoverride", {Keyword::ListOverride}}, {"listtext", {Keyword::ListLabel}},
            {"pntext", {Keyword::ListLabel}}, {"listid", {Keyword::ListId}}, {"ls", {Keyword::ListNumber}},
            {"ilvl", {Keyword::ListLevelNumber}}, {"levelnfc", {Keyword::LevelNumberFormat}},
            {"levelnfcn", {Keyword::LevelNumberFormat}}, {"levelstartat", {Keyword::LevelStartAt}},
            {"levelfollow", {Keyword::LevelFollow}},
            // A nested table's last cells and row end may stand in its properties.
            {"nesttableprops", {Keyword::TextDestination}},
        };
        // emplace leaves a word that is already in the table as it is, so an entry of the first
        // list would win over one added here or below.
        for (std::string_view underline : {"ul", "uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave",
                                           "ulldash", "ulth", "ulthd", "ulthdash", "ulthdashd", "ulthdashdd",
                                           "ulthldash", "ululdbwave", "ulw", "ulwave"})
            t.emplace(underline, KeywordEntry{Keyword::Underline});
        // Destinations whose content is never part of the text, starred or
        // not: the font table's and the list table's parts, document
        // information, notes, headers, pictures, objects, shapes, math, mail
        // merge, revision and XML data, and the old text of nested tables.
        for (std::string_view skipped :
             {"aftncn", "aftnsep", "aftnsepc", "annotation", "atnauthor", "atndate", "atnicn", "atnid", "atnparent",
              "atnref", "atntime", "atrfend", "atrfstart", "author", "background", "bkmkend", "bkmkstart", "blipuid",
              "buptim", "category", "colorschememapping", "comment", "company", "creatim", "datafield", "datastore",
              "defchp", "defpap", "do", "doccomm", "docvar", "dptxbxtext", "ebcend", "ebcstart", "factoidname",
              "falt", "fchars", "ffdeftext", "ffentrymcr", "ffexitmcr", "ffformat", "ffhelptext", "ffl", "ffname",
              "ffstattext", "file", "filetbl", "fldtype", "fname", "fontemb", "fontfile", "footer", "footerf",
              "footerl", "footerr", "footnote", "formfield", "ftncn", "ftnsep", "ftnsepc", "g", "generator",
              "gridtbl", "header", "headerf", "headerl", "headerr", "hl", "hlfr", "hlinkbase", "hlloc", "hlsrc",
              "hsv", "htmltag", "info", "keycode", "keywords", "latentstyles", "lchars", "levelnumbers", "lfolevel",
              "linkval", "listname", "listpicture", "liststylename", "lsdlockedexcept", "mailmerge", "manager",
              "mhtmltag", "mmath", "mmathPict", "mmathPr", "mmaddfieldname", "mmconnectstr", "mmconnectstrdata",
              "mmdatasource", "mmheadersource", "mmmailsubject", "mmodso", "mmodsofilter", "mmodsofldmpdata",
              "mmodsomappedname", "mmodsoname", "mmodsorecipdata", "mmodsosort", "mmodsosrc", "mmodsotable",
              "mmodsoudl", "mmodsoudldata", "mmodsouniquetag", "mmquery", "moMath", "moMathPara", "moMathParaPr",
              "nextfile", "nonesttables", "nonshppict", "objalias", "objclass", "objdata", "object", "objname",
              "objsect", "objtime", "oldcprops", "oldpprops", "oldsprops", "oldtprops", "oleclsid", "operator",
              "panose", "password", "passwordhash", "pgdsctbl", "pgp", "pgptbl", "picprop", "pict", "pn", "pnseclvl",
              "pntxta", "pntxtb", "printim", "private", "propname", "protend", "protstart", "protusertbl", "pxe",
              "revtbl", "revtim", "rsidtbl", "rxe", "shp", "shpgrp", "shpinst", "shppict", "shprslt", "shptxt", "sn",
              "sp", "staticval", "stylesheet", "subject", "sv", "svb", "tc", "template", "themedata", "title", "txe",
              "userprops", "wgrffmtfilter", "windowcaption", "writereservation", "writereservhash", "xe", "xform",
              "xmlattrname", "xmlattrvalue", "xmlclose", "xmlname", "xmlnstbl", "xmlopen"})
            t.emplace(skipped, KeywordEntry{Keyword::SkipDestination});
        return t;
    }();
    return table;
}

// No \f can name this value: controlWord caps a parameter at the largest int before negating it,
// so the lowest number it gives is one above this.
constexpr int TheDefaultFont = std::numeric_limits<int>::min();  // "the \deff font", resolved when used
constexpr int DefaultHalfPoints = 24;
// Sizes the counters of a List; State::listLevel is clamped to 0..8 so that it can index them.
constexpr int ListLevels = 9;
constexpr std::size_t MaxLevelText = 64;          // a label's template; Word's are a few characters
constexpr std::size_t MaxLabel = 64;              // characters of a label worked out from its template
constexpr int MaxListNumber = 32767;              // as Word counts
constexpr std::size_t MaxFieldInstruction = 256;  // enough for the fields that are worked out here
constexpr int SymbolCharset = 2;

// What a group can change and its end undoes. It is copied whole at an opening brace, so the
// tables and the paragraph's progress are kept in Reader instead, where they outlive the group.
struct State {
    Destination destination = Destination::Text;
    int font = TheDefaultFont;
    int halfPoints = DefaultHalfPoints;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    int colour = 0;
    int unicodeSkip = 1;
    int list = 0;        // \ls: the list override numbering the paragraph; 0: none
    int listLevel = 0;   // \ilvl
    // Inside \upr: the destination that its \ud Unicode alternative reads into.
    std::optional<Destination> unicodeAlternative;
    bool fieldResultSkipped = false;   // the field was worked out from its instruction

    void resetCharacterFormat()
    {
        font = TheDefaultFont;
        halfPoints = DefaultHalfPoints;
        bold = italic = underline = strikeout = false;
        colour = 0;
    }
};

// The name is collected as raw bytes because \fcharset or \cpg may still come and change how they
// are to be read; decodeName then moves them into name.
struct Font {
    std::string nameBytes;
    std::string name;
    int charset = -1;   // none given
    int codePage = 0;   // \cpg, none given
};

// One level of a list table entry. Its template is kept undecoded until the
// level's font is known: bytes as ByteMark + byte, \u characters as they are.
struct ListLevel {
    static constexpr char32_t ByteMark = 0x110000;
    int numberFormat = 0;   // \levelnfc
    int startAt = 1;
    int follow = 0;         // \levelfollow: 0 tab, 1 space, 2 nothing
    int font = TheDefaultFont;
    std::u32string text;
};

// counters[n] is the last number given at level n and has a meaning only while counting[n] is
// true; false makes the level's next item take its startAt.
struct List {
    std::vector<ListLevel> levels;
    std::array<int, ListLevels> counters{};
    std::array<bool, ListLevels> counting{};
};

// The formatting that decides whether text joins the run before it.
struct FormatKey {
    // The resolved number, so text in \f0 and text in the default font share a run when \deff is
    // 0.
    int font;
    int halfPoints;
    bool bold, italic, underline, strikeout;
    int colour;
    bool operator==(const FormatKey &) const = default;
};

// The bytes that end a stretch of plain text in Reader::read. Index it with an unsigned char: a
// plain char above 0x7F may be negative.
constexpr std::array<bool, 256> SpecialBytes = [] {
    std::array<bool, 256> special{};
    for (unsigned char c : {'{', '}', '\\', '\r', '\n', '\0'})
        special[c] = true;
    return special;
}();

// Cuts UTF-8 text after `count` characters.
void cutToCharacters(std::string &utf8, std::size_t count)
{
    // A byte of the form 10xxxxxx continues a character and other bytes start one. With "aéb" (61
    // C3 A9 62) and a count of 2, the start at index 3 finds the count used up, and the string is
    // cut to 3 bytes, between two characters.
    for (std::size_t at = 0; at < utf8.size(); ++at) {
        if ((static_cast<unsigned char>(utf8[at]) & 0xC0) == 0x80)
            continue;
        if (count-- == 0) {
            utf8.resize(at);
            return;
        }
    }
}

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Folds ASCII letters only, so the bytes of other UTF-8 characters pass unchanged and have to
// match exactly in comparisons.
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

std::string lowerCase(std::string_view name)
{
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), asciiLower);
    return lower;
}

// Symbol fonts hold pictures at byte positions, which writers also give as
// U+F0xx. The bullets that lists use are read as the Unicode characters
// they show.
char32_t symbolFontCharacter(std::string_view fontName, char32_t c)
{
    // U+F0B7 and byte 0xB7 name the same position: both become 0xB7 here, which in the font
    // "Symbol" gives U+2022. A position without an entry comes back as the reduced value, not as
    // U+F0xx.
    if (c >= 0xF020 && c <= 0xF0FF)
        c -= 0xF000;
    struct Picture {
        std::string_view font;
        char32_t position, character;
    };
    static constexpr Picture Pictures[] = {
        {"Symbol", 0xB7, 0x2022},    {"Wingdings", 0x6C, 0x25CF}, {"Wingdings", 0x6E, 0x25A0},
        {"Wingdings", 0x71, 0x274F}, {"Wingdings", 0x76, 0x2756}, {"Wingdings", 0xA7, 0x25AA},
        {"Wingdings", 0xD8, 0x27A2}, {"Wingdings", 0xFC, 0x2713},
    };
    for (const Picture &picture : Pictures)
        if (picture.position == c && equalsIgnoringCase(picture.font, fontName))
            return picture.character;
    return c;
}

// A list number as a level's \levelnfc writes it.
void appendListNumber(std::string &out, int number, int format)
{
    // The subtractive pairs stand in the table, so taking the largest value that fits is enough:
    // 14 takes 10, then 4, and gives "xiv". Numbers above 3999 are written as 3999, which bounds
    // the length.
    auto roman = [&](bool upper) {
        static constexpr std::pair<int, std::string_view> Digits[] = {
            {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
            {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},   {4, "iv"},  {1, "i"}};
        for (int left = std::min(number, 3999); const auto &[value, digits] : Digits)
            for (; left >= value; left -= value)
                for (char c : digits)
                    out += upper ? static_cast<char>(c - 'a' + 'A') : c;
    };
    // Number 28 has the count 27 / 26 + 1 = 2 and the letter 27 % 26 = 1, so it is "bb". At most
    // 50 letters are written.
    auto letters = [&](char first) {
        // a..z, then aa..zz, as Word counts on
        const int count = (number - 1) / 26 + 1;
        out.append(static_cast<std::size_t>(std::min(count, 50)), static_cast<char>(first + (number - 1) % 26));
    };
    // Roman numerals and letters have no zero or negative numbers, and for 0 the remainder above
    // would be -1, one before the first letter; such a number is written in decimal.
    if (number < 1 && format >= 1 && format <= 4)
        format = 0;
    // A format without a case of its own, 0 among them, is written in decimal. Format 22 pads to
    // two digits: 7 gives "07".
    switch (format) {
    case 1: roman(true); break;
    case 2: roman(false); break;
    case 3: letters('A'); break;
    case 4: letters('a'); break;
    case 22: out += (number >= 0 && number < 10 ? "0" : "") + std::to_string(number); break;
    case 23:    // bullet
    case 255: break;   // none
    default: out += std::to_string(number); break;
    }
}

// Holds a view of the input, not a copy, and gives its document away at the end, so it is good for
// one read() while the bytes live. The document has at least one paragraph from the constructor
// on, which is why paragraphs.back() is used without a check.
class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) { document_.paragraphs.emplace_back(); }

    Document read()
    {
        // Bytes before the first brace are passed over. Without a brace pos_ is npos, the loop
        // does not run and the result is one empty paragraph.
        pos_ = in_.find('{');
        while (pos_ < in_.size()) {
            const char c = in_[pos_];
            if (c == '{') {
                ++pos_;
                beginGroup();
                // Passes by the reset of atGroupStart_ at the end of the loop, since beginGroup
                // has just set it.
                continue;
            }
            if (c == '}') {
                ++pos_;
                if (!endGroup())
                    break;
            } else if (c == '\\') {
                ++pos_;
                controlSequence();
            } else if (SpecialBytes[static_cast<unsigned char>(c)]) {
                ++pos_;
                if (c == '\r' || c == '\n')
                    continue;   // not content: the group may still start after them
            } else if (fallbackToSkip_ > 0) {
                --fallbackToSkip_;
                ++pos_;
            } else {
                const std::size_t start = pos_;
                while (pos_ < in_.size() && !SpecialBytes[static_cast<unsigned char>(in_[pos_])])
                    ++pos_;
                textBytes(in_.substr(start, pos_ - start));
            }
            atGroupStart_ = false;
        }
        // Input that ends before its groups do can leave text pending.
        flush();
        endLoneSurrogate();
        auto &paragraphs = document_.paragraphs;
        // A final \par opens a paragraph that gets no text. It is dropped, but a document's only
        // paragraph stays.
        if (paragraphs.size() > 1 && paragraphs.back().runs.empty())
            paragraphs.pop_back();
        return std::move(document_);
    }

private:
    void beginGroup()
    {
        flush();
        endLoneSurrogate();
        fallbackToSkip_ = 0;
        ignorableNext_ = false;
        atGroupStart_ = true;
        // Beyond MaxGroupDepth a group is counted but not saved. Its closing brace still matches,
        // but what it changed stays in force until a saved group ends. This bounds the memory that
        // deep nesting can take.
        if (saved_.size() < static_cast<std::size_t>(MaxGroupDepth))
            saved_.push_back(state_);
        else
            ++stateless_;
    }

    // False when the document's outermost group has closed.
    bool endGroup()
    {
        flush();
        endLoneSurrogate();
        fallbackToSkip_ = 0;
        ignorableNext_ = false;
        if (stateless_ > 0) {
            --stateless_;
            return true;
        }
        // The last name may lack its ';'. A group that skips its content, such as \panose, has
        // another destination here and leaves the name open, so the name can go on after it.
        if (state_.destination == Destination::FontTable)
            finishFontName();
        if (saved_.empty())
            return false;
        const Destination closing = state_.destination;
        state_ = saved_.back();
        saved_.pop_back();
        // The instruction is complete only when its outermost group closes; groups nested in it
        // come back to the same destination. By now state_ is that of the group around it, which
        // is where fieldInstructionRead has to leave its font and its flag.
        if (closing == Destination::FieldInstruction && state_.destination != Destination::FieldInstruction)
            fieldInstructionRead();
        return !saved_.empty();
    }

    // Expects pos_ just after the backslash. A backslash that ends the input is dropped.
    void controlSequence()
    {
        if (pos_ >= in_.size())
            return;
        const char c = in_[pos_];
        if (isLetter(c)) {
            controlWord();
            return;
        }
        ++pos_;
        if (c == '\'') {
            int byte = 0;
            // Both digits have to be there. In "\'4g" the 4 is used up, no byte comes of it and g
            // is read as text.
            for (int digits = 0; digits < 2; ++digits) {
                const int digit = pos_ < in_.size() ? hexValue(in_[pos_]) : -1;
                if (digit < 0)
                    return;
                byte = byte << 4 | digit;
                ++pos_;
            }
            // An escaped byte is one fallback character, just as a raw one is.
            if (fallbackToSkip_ > 0) {
                --fallbackToSkip_;
                return;
            }
            const char c = static_cast<char>(byte);
            textBytes(std::string_view(&c, 1));
            return;
        }
        if (c == '*') {
            // Marks a destination only where one starts: first in its group.
            ignorableNext_ = atGroupStart_;
            return;
        }
        if (fallbackToSkip_ > 0) {
            --fallbackToSkip_;
            return;
        }
        switch (c) {
        case '\\':
        case '{':
        case '}': character(static_cast<char32_t>(c)); break;   // RTF's own characters, in any code page
        case '~': character(0x00A0); break;
        case '_': character(0x2011); break;
        case '\t': character('\t'); break;
        // A backslash before a line end means \par. With CR LF only the CR comes here; read()
        // passes over the LF, so one paragraph ends and not two.
        case '\r':
        case '\n': endParagraph(); break;
        default: break;   // \- (optional hyphen), \| and \: hold no text
        }
    }

    void controlWord()
    {
        const std::size_t start = pos_;
        while (pos_ < in_.size() && isLetter(in_[pos_]))
            ++pos_;
        const std::string_view name = in_.substr(start, pos_ - start);
        bool hasParameter = false;
        long long parameter = 0;
        // A hyphen is a sign only when a digit follows it; otherwise the word ends before it and
        // the hyphen is text.
        const bool negative = pos_ + 1 < in_.size() && in_[pos_] == '-' && isDigit(in_[pos_ + 1]);
        if (negative)
            ++pos_;
        while (pos_ < in_.size() && isDigit(in_[pos_])) {
            hasParameter = true;
            // Capped at each digit, so a number of any length cannot overflow: the product is at
            // most ten times the largest int, which fits a long long.
            parameter = std::min<long long>(parameter * 10 + (in_[pos_] - '0'), std::numeric_limits<int>::max());
            ++pos_;
        }
        // One space ends the word and belongs to it; a second one is text.
        if (pos_ < in_.size() && in_[pos_] == ' ')
            ++pos_;
        const int value = static_cast<int>(negative ? -parameter : parameter);

        // Handled before flush() and the fallback count, so \bin neither splits pending text nor
        // uses up a fallback character. A length past the end of the input stops there, and a
        // missing or negative one skips nothing.
        if (name == "bin") {
            // Binary data is skipped wherever it stands; it is never text.
            pos_ += std::min<std::size_t>(static_cast<std::size_t>(std::max(value, 0)), in_.size() - pos_);
            return;
        }
        // The word may change the font, the destination or the paragraph, so the text before it is
        // written in the state it was read in.
        flush();
        if (fallbackToSkip_ > 0) {
            --fallbackToSkip_;
            return;
        }
        // Taken and cleared together, as \* speaks for the next word only.
        const bool ignorable = std::exchange(ignorableNext_, false);
        if (state_.destination == Destination::Skip) {
            if (state_.unicodeAlternative && name == "ud") {
                state_.destination = *state_.unicodeAlternative;
                state_.unicodeAlternative.reset();
            }
            return;
        }
        // A word in the table is not skipped for its \*. TextDestination relies on this: it has no
        // case of its own, so its group is simply read on in the destination around it.
        const auto found = keywords_.find(name);
        if (found == keywords_.end()) {
            // A destination this reader does not know, marked as one that may be passed over.
            if (ignorable)
                state_.destination = Destination::Skip;
            return;
        }
        keyword(found->second, hasParameter, value);
    }

    void keyword(const KeywordEntry &entry, bool hasParameter, int value)
    {
        // Words that mean the same in every destination.
        switch (entry.keyword) {
        case Keyword::UnicodeSkip: state_.unicodeSkip = std::clamp(value, 0, 255); return;
        case Keyword::Unicode: unicode(value); return;
        case Keyword::SkipDestination: state_.destination = Destination::Skip; return;
        case Keyword::UnicodeAlternatives:
            state_.unicodeAlternative = state_.destination;
            state_.destination = Destination::Skip;
            return;
        default: break;
        }
        switch (state_.destination) {
        case Destination::FontTable: fontTableKeyword(entry.keyword, value); return;
        case Destination::ColourTable: colourTableKeyword(entry.keyword, value); return;
        case Destination::ListTable: listTableKeyword(entry.keyword, value); return;
        case Destination::ListOverrideTable: listOverrideKeyword(entry.keyword, value); return;
        // Formatting words inside a template or an instruction change nothing: the label is
        // written in the format of the paragraph's first text, the symbol in that of the field.
        case Destination::LevelText:
        case Destination::FieldInstruction:
        case Destination::Skip: return;
        case Destination::Text:
        case Destination::ListLabel: break;
        }
        textKeyword(entry, hasParameter, value);
    }

    void textKeyword(const KeywordEntry &entry, bool hasParameter, int value)
    {
        // \b and \b1 switch on, \b0 switches off.
        const bool on = !hasParameter || value != 0;
        const bool inText = state_.destination == Destination::Text;
        switch (entry.keyword) {
        case Keyword::Ansi: codePage_ = 1252; break;
        case Keyword::Mac: codePage_ = 10000; break;
        case Keyword::Pc: codePage_ = 437; break;
        case Keyword::Pca: codePage_ = 850; break;
        // The later word wins, so "\ansi\ansicpg1251" is read in 1251.
        case Keyword::AnsiCodePage: codePage_ = value; break;
        case Keyword::DefaultFont: defaultFont_ = value; break;
        case Keyword::Par: endParagraph(); break;
        case Keyword::Line: character(LineSeparator); break;
        case Keyword::Tab: character('\t'); break;
        case Keyword::Cell:
            character('\t');
            // Each cell holds paragraphs of its own, list items among them.
            if (inText) {
                paragraphStarted_ = false;
                listLabel_.clear();
            }
            break;
        case Keyword::Row:
            if (inText)
                endRow();
            break;
        // An empty last paragraph is left open for the next section: ending it after a \par would
        // add a blank line.
        case Keyword::Sect:
            // Word ends a section's last paragraph with \sect instead of \par.
            if (!document_.paragraphs.back().runs.empty())
                endParagraph();
            break;
        case Keyword::Plain: state_.resetCharacterFormat(); break;
        case Keyword::ParagraphDefault: state_.list = state_.listLevel = 0; break;
        case Keyword::ListNumber: state_.list = value; break;
        case Keyword::ListLevelNumber: state_.listLevel = std::clamp(value, 0, ListLevels - 1); break;
        case Keyword::Font: state_.font = value; break;
        // In half-points: 24 is 12 pt, and the cap of 3276 is 1638 pt. \fs without a size, or with
        // one below 1, gives the default.
        case Keyword::FontSize: state_.halfPoints = hasParameter && value > 0 ? std::min(value, 3276) : DefaultHalfPoints; break;
        case Keyword::Bold: state_.bold = on; break;
        case Keyword::Italic: state_.italic = on; break;
        case Keyword::Underline: state_.underline = on; break;
        case Keyword::UnderlineNone: state_.underline = false; break;
        case Keyword::Strike: state_.strikeout = on; break;
        case Keyword::ColourIndex: state_.colour = value; break;
        case Keyword::Character: character(entry.character); break;
        case Keyword::FootnoteMark:
            // Footnotes are numbered in the order their marks stand in the text.
            if (inText)
                text(std::to_string(++footnotes_));
            break;
        case Keyword::Field: state_.fieldResultSkipped = false; break;
        case Keyword::FieldInstruction:
            // Inside a list label the instruction is skipped, and only the field's result can add
            // to the label.
            state_.destination = inText ? Destination::FieldInstruction : Destination::Skip;
            instruction_.clear();
            break;
        case Keyword::FieldResult:
            // A field that was worked out has already put its character into the text, and its
            // stored result would repeat it. Other fields are read from their result, in the
            // destination around them.
            if (state_.fieldResultSkipped)
                state_.destination = Destination::Skip;
            break;
        case Keyword::ListLabel:
            // A label is taken only before the paragraph's first text. It waits in listLabel_ and
            // is not written yet, since textRun prefers a number from the list table.
            state_.destination = inText && !paragraphStarted_ ? Destination::ListLabel : Destination::Skip;
            listLabel_.clear();
            break;
        case Keyword::FontTable: state_.destination = Destination::FontTable; break;
        case Keyword::ColourTable:
            state_.destination = Destination::ColourTable;
            colours_.clear();
            break;
        case Keyword::ListTable: state_.destination = Destination::ListTable; break;
        case Keyword::ListOverrideTable: state_.destination = Destination::ListOverrideTable; break;
        case Keyword::List:
        case Keyword::ListLevel:
        case Keyword::LevelText:
        case Keyword::ListOverride: state_.destination = Destination::Skip; break;   // outside their tables
        default: break;
        }
    }

    void fontTableKeyword(Keyword keyword, int value)
    {
        switch (keyword) {
        case Keyword::Font:
            // A name without a ';' ends where the next \f starts. A font number that is given
            // twice starts over blank.
            finishFontName();
            definingFont_ = value;
            fonts_[value] = Font();
            break;
        case Keyword::Charset:
            if (definingFont_)
                fonts_[*definingFont_].charset = value;
            break;
        case Keyword::FontCodePage:
            if (definingFont_)
                fonts_[*definingFont_].codePage = value;
            break;
        default: break;
        }
    }

    void colourTableKeyword(Keyword keyword, int value)
    {
        const auto component = static_cast<std::uint8_t>(std::clamp(value, 0, 255));
        switch (keyword) {
        case Keyword::Red: colour_.red = component; break;
        case Keyword::Green: colour_.green = component; break;
        case Keyword::Blue: colour_.blue = component; break;
        default: return;
        }
        // Reached for a component only, so an entry without one is stored as having no colour.
        colourGiven_ = true;
    }

    // The level that list words apply to is the last one begun. The pointer holds only until a
    // list or a level is added; null when there is none yet.
    ListLevel *definingLevel()
    {
        return lists_.empty() || lists_.back().levels.empty() ? nullptr : &lists_.back().levels.back();
    }

    void listTableKeyword(Keyword keyword, int value)
    {
        switch (keyword) {
        case Keyword::List: lists_.emplace_back(); return;
        case Keyword::ListLevel:
            // A tenth level is skipped whole, or its words would overwrite those of the ninth.
            if (!lists_.empty() && lists_.back().levels.size() < ListLevels)
                lists_.back().levels.emplace_back();
            else
                state_.destination = Destination::Skip;
            return;
        case Keyword::ListId:
            // An index and not a pointer, since lists_ may move its elements as it grows.
            if (!lists_.empty())
                listsById_[value] = lists_.size() - 1;
            return;
        default: break;
        }
        ListLevel *level = definingLevel();
        if (!level) {
            if (keyword == Keyword::LevelText)
                state_.destination = Destination::Skip;
            return;
        }
        switch (keyword) {
        case Keyword::LevelText:
            state_.destination = Destination::LevelText;
            level->text.clear();
            break;
        case Keyword::LevelNumberFormat: level->numberFormat = value; break;
        case Keyword::LevelStartAt: level->startAt = std::clamp(value, 0, MaxListNumber); break;
        case Keyword::LevelFollow: level->follow = value; break;
        case Keyword::Font: level->font = value; break;
        default: break;
        }
    }

    // Ties an \ls number to a list: "\listoverride\listid5\ls1" leaves overrides_[1] = 5, which
    // numberedLabel then looks up in listsById_. The \listid has to come before the \ls; without
    // one the \ls is ignored.
    void listOverrideKeyword(Keyword keyword, int value)
    {
        switch (keyword) {
        case Keyword::ListOverride: overrideListId_.reset(); break;
        case Keyword::ListId: overrideListId_ = value; break;
        case Keyword::ListNumber:
            if (overrideListId_)
                overrides_[value] = *overrideListId_;
            break;
        default: break;
        }
    }

    void textBytes(std::string_view bytes)
    {
        switch (state_.destination) {
        // Only gathered here, as a double-byte character may have its second byte in the next
        // stretch or \' escape; flush() decodes them together.
        case Destination::Text:
            pending_.append(bytes);
            break;
        case Destination::FontTable:
            // A surrogate still waiting stood before these bytes, so its U+FFFD goes into the name
            // first.
            endLoneSurrogate();
            for (char c : bytes) {
                if (c == ';')
                    finishFontName();
                else if (definingFont_)
                    fonts_[*definingFont_].nameBytes += c;
            }
            break;
        // In "\colortbl;\red255;" the first ';' closes an entry without components, stored as
        // none, and the second stores red at index 1. So \cf0 is automatic and \cf1 is red.
        case Destination::ColourTable:
            for (char c : bytes) {
                if (c != ';')
                    continue;
                colours_.push_back(colourGiven_ ? std::optional(colour_) : std::nullopt);
                colour_ = Colour();
                colourGiven_ = false;
            }
            break;
        case Destination::LevelText:
            if (ListLevel *level = definingLevel())
                for (std::size_t i = 0; i < bytes.size() && level->text.size() < MaxLevelText; ++i)
                    level->text += ListLevel::ByteMark + static_cast<unsigned char>(bytes[i]);
            break;
        case Destination::ListLabel:
            decodeInFont(bytes, fontOf(currentFont()), listLabel_);
            break;
        case Destination::FieldInstruction:
            // Takes what still fits. The inner min keeps the subtraction from wrapping round,
            // since character() may carry the size a few bytes past the limit.
            instruction_.append(bytes.substr(0, MaxFieldInstruction - std::min(instruction_.size(),
                                                                                MaxFieldInstruction)));
            break;
        case Destination::ListTable:
        case Destination::ListOverrideTable:
        case Destination::Skip:
            break;
        }
    }

    // A null font, for a number that the font table does not have, counts as no symbol font.
    static bool isSymbolFont(const Font *font) { return font && font->charset == SymbolCharset; }

    // A character as its font shows it: a symbol font's are its pictures.
    static char32_t shownInFont(const Font *font, char32_t c)
    {
        return isSymbolFont(font) ? symbolFontCharacter(font->name, c) : c;
    }

    // Bytes of a label in its font: a symbol font's bytes are its picture
    // positions, not characters of a code page.
    void decodeInFont(std::string_view bytes, const Font *font, std::string &utf8) const
    {
        if (!isSymbolFont(font)) {
            CodePage::get(font ? codePageOf(*font) : codePage_).decode(bytes, utf8);
            return;
        }
        for (unsigned char byte : bytes)
            appendUtf8(utf8, shownInFont(font, byte));
    }

    void finishFontName()
    {
        // Called at the ';', at the next \f and at the end of a group; whichever comes first does
        // the work, and the others find no font being defined.
        if (!definingFont_)
            return;
        Font &font = fonts_[*definingFont_];
        decodeName(font);
        // " Arial " has its first other character at 1 and its last at 5, so 5 bytes are kept. A
        // name of spaces only becomes empty here, as npos must not reach substr.
        const auto first = font.name.find_first_not_of(' ');
        font.name = first == std::string::npos ? std::string()
                                               : font.name.substr(first, font.name.find_last_not_of(' ') + 1 - first);
        // Every run carries its font's name: an endless one would cost its
        // length once per run.
        cutToCharacters(font.name, MaxFontNameLength);
        // When two fonts share a name, the later one is found. fieldInstructionRead looks names up
        // in the same lower case.
        fontsByName_[lowerCase(font.name)] = *definingFont_;
        definingFont_.reset();
    }

    // The name's bytes so far, in the font's code page.
    void decodeName(Font &font) const
    {
        CodePage::get(codePageOf(font)).decode(font.nameBytes, font.name);
        font.nameBytes = std::string();
    }

    int codePageOf(const Font &font) const
    {
        // \cpg comes first, then the charset's code page, then the document's. A symbol charset
        // has no code page, so body text in such a font is read in the document's.
        if (font.codePage > 0)
            return font.codePage;
        const int ofCharset = codePageOfCharset(font.charset);
        return ofCharset != 0 ? ofCharset : codePage_;
    }

    int currentFont() const { return resolvedFont(state_.font); }
    int resolvedFont(int font) const { return font == TheDefaultFont ? defaultFont_ : font; }

    const Font *fontOf(int number) const
    {
        const auto found = fonts_.find(number);
        return found == fonts_.end() ? nullptr : &found->second;
    }

    // The run that text in the current format joins.
    Run &currentRun()
    {
        Paragraph &paragraph = document_.paragraphs.back();
        const FormatKey key{currentFont(), state_.halfPoints, state_.bold, state_.italic,
                            state_.underline, state_.strikeout, state_.colour};
        // runKey_ may describe a run of an earlier paragraph, so equal keys are not enough: a new
        // paragraph has no run to return yet.
        if (!paragraph.runs.empty() && key == runKey_)
            return paragraph.runs.back();
        runKey_ = key;
        Run &run = paragraph.runs.emplace_back();
        if (const Font *font = fontOf(key.font)) {
            run.format.fontFamily = font->name;
            // A font without \fcharset holds -1, which is given out as 0.
            run.format.charset = std::max(font->charset, 0);
        }
        run.format.halfPoints = key.halfPoints;
        run.format.bold = key.bold;
        run.format.italic = key.italic;
        run.format.underline = key.underline;
        run.format.strikeout = key.strikeout;
        // A negative index, or one past the table, leaves the run without a colour.
        if (key.colour >= 0 && static_cast<std::size_t>(key.colour) < colours_.size())
            run.format.colour = colours_[key.colour];
        return run;
    }

    // The run that the paragraph's next text goes into, after the
    // paragraph's list label when this is its first text.
    Run &textRun()
    {
        // Runs once for a paragraph or table cell. The writer's own \listtext is used only when
        // the list table gives no label. A paragraph that \par ends without text does not get
        // here, so it takes no number.
        if (!paragraphStarted_) {
            paragraphStarted_ = true;
            std::string label;
            if (!numberedLabel(label))
                label = std::move(listLabel_);
            // A moved-from string may hold anything, and a label that was not used must not reach
            // the next paragraph.
            listLabel_.clear();
            if (!label.empty())
                currentRun().text += label;
        }
        Run &run = currentRun();
        // A surrogate still waiting here was not completed before this text came, so its U+FFFD
        // goes in front of the text.
        dropLoneSurrogate(run);
        return run;
    }

    // The label of a paragraph in a list of the list table, counted on.
    bool numberedLabel(std::string &label)
    {
        // \ls leads to a \listid, and that to a list and its level. A gap on this way returns
        // false before a number is counted, and textRun falls back to \listtext.
        const auto override = overrides_.find(state_.list);
        if (state_.list == 0 || override == overrides_.end())
            return false;
        const auto found = listsById_.find(override->second);
        if (found == listsById_.end())
            return false;
        List &list = lists_[found->second];
        const auto depth = static_cast<std::size_t>(state_.listLevel);
        if (depth >= list.levels.size())
            return false;
        int &counter = list.counters[depth];
        // With both levels starting at 1, items at levels 0, 0, 1, 1, 0, 1 get the numbers 1, 2,
        // 1, 2, 3, 1: an item clears the counting of the deeper levels, so they start over. The
        // min holds the counter at the largest int, where adding one would overflow.
        counter = list.counting[depth] ? std::min(counter, std::numeric_limits<int>::max() - 1) + 1
                                       : list.levels[depth].startAt;
        list.counting[depth] = true;
        std::fill(list.counting.begin() + depth + 1, list.counting.end(), false);

        const ListLevel &level = list.levels[depth];
        const Font *font = fontOf(resolvedFont(level.font));
        std::u32string text;
        std::string bytes, utf8;
        auto decodeBytes = [&] {
            decodeInFont(bytes, font, utf8);
            bytes.clear();
            for (std::size_t at = 0; at < utf8.size();)
                text += nextCodePoint(utf8, at);
            utf8.clear();
        };
        for (char32_t c : level.text) {
            if (c >= ListLevel::ByteMark) {
                bytes += static_cast<char>(c - ListLevel::ByteMark);
                continue;
            }
            decodeBytes();
            text += shownInFont(font, c);
        }
        decodeBytes();
        // The template: its length, then text with level numbers at 0..8.
        if (text.empty())
            return false;
        // The template "\'02\'00.;" holds 2, 0, '.' and ';'. The length 2 takes in the 0 and the
        // '.' and leaves out the ';', so with level 0 at 3 in decimal the label is "3.". A length
        // beyond the text is cut to what is there.
        const std::size_t length = std::min<std::size_t>(text[0], text.size() - 1);
        for (char32_t c : std::u32string_view(text).substr(1, length)) {
            if (label.size() >= MaxLabel)
                break;
            const auto numbered = static_cast<std::size_t>(c);
            // From 9 up a value is a character of the label. Below that it stands for the number
            // of a level: one not counted yet shows its starting number, and one the list does not
            // have adds nothing.
            if (numbered >= ListLevels)
                appendUtf8(label, c);
            else if (numbered < list.levels.size())
                appendListNumber(label,
                                 list.counting[numbered] ? list.counters[numbered] : list.levels[numbered].startAt,
                                 list.levels[numbered].numberFormat);
        }
        // The last number may add up to 50 letters after the check in the loop, so the label is
        // cut once more, before the separator that has to stay at its end.
        cutToCharacters(label, MaxLabel);
        if (level.follow == 0)
            label += '\t';
        else if (level.follow == 1)
            label += ' ';
        // True for an empty label as well: a template of length 0 shows no number, and \listtext
        // must not take its place.
        return true;
    }

    // A SYMBOL field shows its character: a code in the field's font, or a
    // Unicode character with \u (or one beyond a byte), or a Shift-JIS one with \j.
    void fieldInstructionRead()
    {
        std::string_view rest = instruction_;
        // Takes the next word off the front of rest; empty when nothing is left. A quoted word
        // loses its quotes and may hold spaces, and an unclosed quote runs to the end.
        auto word = [&] {
            const auto start = rest.find_first_not_of(" \t");
            if (start == std::string_view::npos) {
                rest = {};
                return std::string_view();
            }
            rest.remove_prefix(start);
            std::size_t end = 0;
            if (rest[0] == '"') {
                end = std::min(rest.find('"', 1), rest.size());
                const std::string_view quoted = rest.substr(1, end - 1);
                rest.remove_prefix(std::min(end + 1, rest.size()));
                return quoted;
            }
            end = std::min(rest.find_first_of(" \t"), rest.size());
            const std::string_view found = rest.substr(0, end);
            rest.remove_prefix(end);
            return found;
        };
        // Nothing is changed until the code has been read in full, so a return up to there leaves
        // the field to its stored result.
        if (!equalsIgnoringCase(word(), "SYMBOL"))
            return;
        // The code: decimal, or hexadecimal after 0x.
        std::string_view code = word();
        const bool hex = code.size() > 2 && code[0] == '0' && (code[1] == 'x' || code[1] == 'X');
        if (hex)
            code.remove_prefix(2);
        std::uint32_t number = 0;
        // The whole word has to be a number: "183x" stops from_chars early and is refused. Zero,
        // surrogates and values past 0x10FFFF are refused too.
        const auto [last, error] = std::from_chars(code.data(), code.data() + code.size(), number, hex ? 16 : 10);
        if (code.empty() || error != std::errc() || last != code.data() + code.size() || number == 0
            || number > 0x10FFFF || (number >= 0xD800 && number <= 0xDFFF))
            return;
        bool unicodeCode = number > 0xFF, shiftJis = false;
        // An option that is not known passes by, and so does its argument, which is read as one
        // more unknown option. The loop ends at the first empty word.
        for (std::string_view option = word(); !option.empty(); option = word()) {
            if (option == "\\u")
                unicodeCode = true;
            else if (option == "\\j")
                shiftJis = true;
            else if (option == "\\f")
                if (const auto font = fontsByName_.find(lowerCase(word())); font != fontsByName_.end())
                    state_.font = font->second;
        }
        // Set on the field group's state, which the result's group copies at its opening brace. A
        // font named by \f is on the same state: the symbol is decoded in it, and the end of the
        // field's group undoes it.
        state_.fieldResultSkipped = true;
        if (shiftJis) {
            // Code 0x82A0 gives the bytes 82 A0. A code up to 0xFF has no lead byte, so only the
            // second byte is decoded.
            const char pair[2] = {static_cast<char>(number >> 8), static_cast<char>(number)};
            std::string utf8;
            CodePage::get(932).decode(std::string_view(pair + (number > 0xFF ? 0 : 1), number > 0xFF ? 2 : 1), utf8);
            text(utf8);
        } else if (unicodeCode) {
            character(static_cast<char32_t>(number));
        } else {
            const char byte = static_cast<char>(number);
            textBytes(std::string_view(&byte, 1));
        }
    }

    // Writes straight into the run that textRun has found, where endLoneSurrogate would go through
    // character() and back into textRun.
    void dropLoneSurrogate(Run &run)
    {
        if (highSurrogate_ == 0)
            return;
        appendUtf8(run.text, 0xFFFD);
        highSurrogate_ = 0;
    }

    // A high surrogate that no low one followed, where it stood.
    void endLoneSurrogate()
    {
        if (highSurrogate_ == 0)
            return;
        // Cleared first, because character() reaches textRun, which would otherwise write a second
        // U+FFFD for the same surrogate.
        highSurrogate_ = 0;
        character(0xFFFD);
    }

    // pending_ is filled in the Text destination only, and words and braces that could change the
    // font or destination flush it first. So the state found here is the one the bytes were read
    // in.
    void flush()
    {
        if (pending_.empty())
            return;
        Run &run = textRun();
        const Font *font = fontOf(currentFont());
        CodePage::get(font ? codePageOf(*font) : codePage_).decode(pending_, run.text);
        pending_.clear();
    }

    // Text of the reader's own making, such as a footnote's number.
    void text(std::string_view utf8)
    {
        if (state_.destination != Destination::Text)
            return;
        // Bytes read earlier may still be pending and have to come before this text.
        flush();
        textRun().text += utf8;
    }

    void character(char32_t c)
    {
        switch (state_.destination) {
        case Destination::Text:
            break;
        case Destination::FontTable:
            if (definingFont_) {
                Font &font = fonts_[*definingFont_];
                // The name's bytes so far are decoded first, or they would end up behind this
                // character.
                decodeName(font);
                appendUtf8(font.name, c);
            }
            return;
        case Destination::LevelText:
            if (ListLevel *level = definingLevel(); level && level->text.size() < MaxLevelText)
                level->text += c;
            return;
        case Destination::ListLabel:
            appendUtf8(listLabel_, shownInFont(fontOf(currentFont()), c));
            return;
        case Destination::FieldInstruction:
            if (instruction_.size() < MaxFieldInstruction)
                appendUtf8(instruction_, c);
            return;
        case Destination::ColourTable:
        case Destination::ListTable:
        case Destination::ListOverrideTable:
        case Destination::Skip:
            return;
        }
        flush();
        appendUtf8(textRun().text, c);
    }

    void unicode(int value)
    {
        // The parameter is a signed 16-bit number: -10179 stands for 55357, which is 0xD83D.
        const char32_t unit = static_cast<char32_t>(value < 0 ? value + 65536 : value) & 0xFFFF;
        fallbackToSkip_ = state_.unicodeSkip;
        if (unit >= 0xDC00 && unit <= 0xDFFF && highSurrogate_ != 0) {
            // With 0xD83D waiting and 0xDE00 read now, this is 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            const char32_t c = 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (unit - 0xDC00);
            // Cleared before character(), or textRun would take it for a lone surrogate.
            highSurrogate_ = 0;
            character(c);
        } else if (unit >= 0xD800 && unit <= 0xDBFF) {
            // Two high surrogates in a row: the first has no partner and is written as U+FFFD
            // before the second starts to wait.
            endLoneSurrogate();
            highSurrogate_ = unit;
        } else {
            character(unit >= 0xDC00 && unit <= 0xDFFF ? char32_t(0xFFFD) : unit);
        }
    }

    void endParagraph()
    {
        if (state_.destination != Destination::Text)
            return;
        // Pending bytes and a waiting surrogate belong to the paragraph that ends, so both are
        // written before the new one is opened. After that, a \listtext that no text followed is
        // dropped.
        flush();
        endLoneSurrogate();
        document_.paragraphs.emplace_back();
        paragraphStarted_ = false;
        listLabel_.clear();
    }

    // A table row: its cells' text on one line, without the last cell's tab.
    void endRow()
    {
        auto &runs = document_.paragraphs.back().runs;
        // Cells a and b leave "a\tb\t", and the row becomes "a\tb". A run that held only the tab
        // is removed, so no empty run stays behind.
        if (!runs.empty() && runs.back().text.ends_with('\t')) {
            runs.back().text.pop_back();
            if (runs.back().text.empty())
                runs.pop_back();
        }
        endParagraph();
    }

    const KeywordTable &keywords_ = keywords();
    std::string_view in_;
    std::size_t pos_ = 0;
    State state_;
    // One entry for each open group up to MaxGroupDepth; empty again once the outermost group has
    // closed, which ends the reading.
    std::vector<State> saved_;
    int stateless_ = 0;          // open groups beyond MaxGroupDepth
    bool atGroupStart_ = false;  // nothing but line ends since the last {
    bool ignorableNext_ = false; // after a \* that starts its group
    int fallbackToSkip_ = 0;     // \uN fallback still to skip
    // The first half of a pair, waiting for the second; 0 when there is none, which no surrogate
    // can be.
    char32_t highSurrogate_ = 0;
    // Used for fonts that name no code page and for text whose font is not in the table.
    int codePage_ = 1252;
    int defaultFont_ = 0;
    std::map<int, Font> fonts_;
    std::unordered_map<std::string, int> fontsByName_;   // lower-case name to its font's number
    // Set from \f in the font table until the name is finished; while it is empty, name bytes,
    // \fcharset and \cpg there are ignored.
    std::optional<int> definingFont_;
    std::vector<std::optional<Colour>> colours_;
    Colour colour_;
    bool colourGiven_ = false;
    std::vector<List> lists_;
    std::unordered_map<int, std::size_t> listsById_;   // \listid to its list
    std::unordered_map<int, int> overrides_;           // \ls to its \listid
    // Emptied at \listoverride, so an override without a \listid does not take that of the one
    // before.
    std::optional<int> overrideListId_;
    bool paragraphStarted_ = false;   // the paragraph's text, or its label, has begun
    std::string listLabel_;           // the paragraph's \listtext
    std::string instruction_;         // the field instruction being read
    int footnotes_ = 0;
    std::string pending_;        // text bytes in the current code page
    // The key of the last run made; it counts only while the current paragraph has a run.
    FormatKey runKey_{};
    Document document_;
};

} // namespace

// The bytes are needed during the call only, as the Document owns its strings.
Document readRtf(std::string_view bytes)
{
    return Reader(bytes).read();
}

} // namespace rtf
