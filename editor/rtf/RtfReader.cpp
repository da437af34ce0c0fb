#include "RtfReader.h"

#include "CodePage.h"
#include "Utf8.h"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <unordered_map>

namespace rtf {

bool looksLikeRtf(std::string_view bytes)
{
    const auto start = bytes.find_first_not_of(" \t\r\n\f\v");
    return start != std::string_view::npos && bytes.substr(start).starts_with("{\\rtf");
}

namespace {

enum class Destination { Text, Skip, FontTable, ColourTable };

enum class Keyword {
    Ansi, Mac, Pc, Pca, AnsiCodePage, DefaultFont, UnicodeSkip, Unicode,
    Par, Line, Tab, Cell, Row, Sect, Plain,
    Font, FontSize, Bold, Italic, Underline, UnderlineNone, Strike, ColourIndex,
    FontTable, ColourTable, Charset, FontCodePage, Red, Green, Blue,
    Character, SkipDestination,
};

struct KeywordEntry {
    Keyword keyword;
    char32_t character = 0;   // for Keyword::Character
};

const std::unordered_map<std::string_view, KeywordEntry> &keywords()
{
    static const std::unordered_map<std::string_view, KeywordEntry> table = [] {
        std::unordered_map<std::string_view, KeywordEntry> t = {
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
        };
        for (std::string_view underline : {"ul", "uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave",
                                           "ulldash", "ulth", "ulthd", "ulthdash", "ulthdashd", "ulthdashdd",
                                           "ulthldash", "ululdbwave", "ulw", "ulwave"})
            t.emplace(underline, KeywordEntry{Keyword::Underline});
        // Destinations whose content is never part of the text.
        for (std::string_view skipped :
             {"annotation", "atnauthor", "atnid", "author", "background", "bkmkend", "bkmkstart", "buptim",
              "colorschememapping", "comment", "creatim", "datastore", "do", "doccomm", "docvar", "fldinst",
              "filetbl", "footer", "footerf", "footerl", "footerr", "footnote", "ftncn", "ftnsep", "ftnsepc",
              "generator", "header", "headerf", "headerl", "headerr", "info", "keywords", "latentstyles",
              "listoverridetable", "listtable", "nonshppict", "object", "operator", "pgdsctbl", "pict", "printim",
              "private", "revtbl", "revtim", "rsidtbl", "rxe", "shp", "shpinst", "stylesheet", "subject", "tc",
              "themedata", "title", "txe", "userprops", "xe", "xmlnstbl"})
            t.emplace(skipped, KeywordEntry{Keyword::SkipDestination});
        return t;
    }();
    return table;
}

constexpr int TheDefaultFont = std::numeric_limits<int>::min();  // "the \deff font", resolved when used
constexpr int DefaultHalfPoints = 24;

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

    void resetCharacterFormat()
    {
        font = TheDefaultFont;
        halfPoints = DefaultHalfPoints;
        bold = italic = underline = strikeout = false;
        colour = 0;
    }
};

struct Font {
    std::string nameBytes;
    std::string name;
    int charset = -1;   // none given
    int codePage = 0;   // \cpg, none given
};

// The formatting that decides whether text joins the run before it.
struct FormatKey {
    int font;
    int halfPoints;
    bool bold, italic, underline, strikeout;
    int colour;
    bool operator==(const FormatKey &) const = default;
};

constexpr std::array<bool, 256> SpecialBytes = [] {
    std::array<bool, 256> special{};
    for (unsigned char c : {'{', '}', '\\', '\r', '\n', '\0'})
        special[c] = true;
    return special;
}();

// Cuts UTF-8 text after `count` characters.
void cutToCharacters(std::string &utf8, std::size_t count)
{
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

class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) { document_.paragraphs.emplace_back(); }

    Document read()
    {
        pos_ = in_.find('{');
        while (pos_ < in_.size()) {
            const char c = in_[pos_];
            if (c == '{') {
                ++pos_;
                beginGroup();
            } else if (c == '}') {
                ++pos_;
                if (!endGroup())
                    break;
            } else if (c == '\\') {
                ++pos_;
                controlSequence();
            } else if (SpecialBytes[static_cast<unsigned char>(c)]) {
                ++pos_;
            } else if (fallbackToSkip_ > 0) {
                --fallbackToSkip_;
                ++pos_;
            } else {
                const std::size_t start = pos_;
                while (pos_ < in_.size() && !SpecialBytes[static_cast<unsigned char>(in_[pos_])])
                    ++pos_;
                textBytes(in_.substr(start, pos_ - start));
            }
        }
        flush();
        endLoneSurrogate();
        auto &paragraphs = document_.paragraphs;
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
        if (state_.destination == Destination::FontTable)
            finishFontName();
        if (saved_.empty())
            return false;
        state_ = saved_.back();
        saved_.pop_back();
        return !saved_.empty();
    }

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
            for (int digits = 0; digits < 2; ++digits) {
                const int digit = pos_ < in_.size() ? hexValue(in_[pos_]) : -1;
                if (digit < 0)
                    return;
                byte = byte << 4 | digit;
                ++pos_;
            }
            if (fallbackToSkip_ > 0) {
                --fallbackToSkip_;
                return;
            }
            const char c = static_cast<char>(byte);
            textBytes(std::string_view(&c, 1));
            return;
        }
        if (c == '*') {
            ignorableNext_ = true;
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
        const bool negative = pos_ + 1 < in_.size() && in_[pos_] == '-' && isDigit(in_[pos_ + 1]);
        if (negative)
            ++pos_;
        while (pos_ < in_.size() && isDigit(in_[pos_])) {
            hasParameter = true;
            parameter = std::min<long long>(parameter * 10 + (in_[pos_] - '0'), std::numeric_limits<int>::max());
            ++pos_;
        }
        if (pos_ < in_.size() && in_[pos_] == ' ')
            ++pos_;
        const int value = static_cast<int>(negative ? -parameter : parameter);

        if (name == "bin") {
            // Binary data is skipped wherever it stands; it is never text.
            pos_ += std::min<std::size_t>(static_cast<std::size_t>(std::max(value, 0)), in_.size() - pos_);
            return;
        }
        flush();
        if (fallbackToSkip_ > 0) {
            --fallbackToSkip_;
            return;
        }
        if (ignorableNext_) {
            ignorableNext_ = false;
            state_.destination = Destination::Skip;
            return;
        }
        if (state_.destination == Destination::Skip)
            return;
        const auto found = keywords().find(name);
        if (found == keywords().end())
            return;
        keyword(found->second, hasParameter, value);
    }

    void keyword(const KeywordEntry &entry, bool hasParameter, int value)
    {
        const bool on = !hasParameter || value != 0;
        switch (state_.destination) {
        case Destination::FontTable:
            fontTableKeyword(entry.keyword, value);
            return;
        case Destination::ColourTable:
            colourTableKeyword(entry.keyword, value);
            return;
        case Destination::Skip:
            return;
        case Destination::Text:
            break;
        }
        switch (entry.keyword) {
        case Keyword::Ansi: codePage_ = 1252; break;
        case Keyword::Mac: codePage_ = 10000; break;
        case Keyword::Pc: codePage_ = 437; break;
        case Keyword::Pca: codePage_ = 850; break;
        case Keyword::AnsiCodePage: codePage_ = value; break;
        case Keyword::DefaultFont: defaultFont_ = value; break;
        case Keyword::UnicodeSkip: state_.unicodeSkip = std::clamp(value, 0, 255); break;
        case Keyword::Unicode: unicode(value); break;
        case Keyword::Par: endParagraph(); break;
        case Keyword::Line: character(LineSeparator); break;
        case Keyword::Tab: character('\t'); break;
        case Keyword::Cell: character('\t'); break;
        case Keyword::Row: endRow(); break;
        case Keyword::Sect:
            // Word ends a section's last paragraph with \sect instead of \par.
            if (!document_.paragraphs.back().runs.empty())
                endParagraph();
            break;
        case Keyword::Plain: state_.resetCharacterFormat(); break;
        case Keyword::Font: state_.font = value; break;
        case Keyword::FontSize: state_.halfPoints = hasParameter && value > 0 ? std::min(value, 3276) : DefaultHalfPoints; break;
        case Keyword::Bold: state_.bold = on; break;
        case Keyword::Italic: state_.italic = on; break;
        case Keyword::Underline: state_.underline = on; break;
        case Keyword::UnderlineNone: state_.underline = false; break;
        case Keyword::Strike: state_.strikeout = on; break;
        case Keyword::ColourIndex: state_.colour = value; break;
        case Keyword::FontTable: state_.destination = Destination::FontTable; break;
        case Keyword::ColourTable:
            state_.destination = Destination::ColourTable;
            colours_.clear();
            break;
        case Keyword::Character: character(entry.character); break;
        case Keyword::SkipDestination: state_.destination = Destination::Skip; break;
        default: break;
        }
    }

    void fontTableKeyword(Keyword keyword, int value)
    {
        switch (keyword) {
        case Keyword::Font:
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
        case Keyword::UnicodeSkip: state_.unicodeSkip = std::clamp(value, 0, 255); break;
        case Keyword::Unicode: unicode(value); break;   // a name outside the code page
        case Keyword::SkipDestination: state_.destination = Destination::Skip; break;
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
        colourGiven_ = true;
    }

    void textBytes(std::string_view bytes)
    {
        switch (state_.destination) {
        case Destination::Text:
            pending_.append(bytes);
            break;
        case Destination::FontTable:
            endLoneSurrogate();
            for (char c : bytes) {
                if (c == ';')
                    finishFontName();
                else if (definingFont_)
                    fonts_[*definingFont_].nameBytes += c;
            }
            break;
        case Destination::ColourTable:
            for (char c : bytes) {
                if (c != ';')
                    continue;
                colours_.push_back(colourGiven_ ? std::optional(colour_) : std::nullopt);
                colour_ = Colour();
                colourGiven_ = false;
            }
            break;
        case Destination::Skip:
            break;
        }
    }

    void finishFontName()
    {
        if (!definingFont_)
            return;
        Font &font = fonts_[*definingFont_];
        decodeName(font);
        const auto first = font.name.find_first_not_of(' ');
        font.name = first == std::string::npos ? std::string()
                                               : font.name.substr(first, font.name.find_last_not_of(' ') + 1 - first);
        // Every run carries its font's name: an endless one would cost its
        // length once per run.
        cutToCharacters(font.name, MaxFontNameLength);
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
        if (font.codePage > 0)
            return font.codePage;
        const int ofCharset = codePageOfCharset(font.charset);
        return ofCharset != 0 ? ofCharset : codePage_;
    }

    int currentFont() const { return state_.font == TheDefaultFont ? defaultFont_ : state_.font; }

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
        if (!paragraph.runs.empty() && key == runKey_)
            return paragraph.runs.back();
        runKey_ = key;
        Run &run = paragraph.runs.emplace_back();
        if (const Font *font = fontOf(key.font)) {
            run.format.fontFamily = font->name;
            run.format.charset = std::max(font->charset, 0);
        }
        run.format.halfPoints = key.halfPoints;
        run.format.bold = key.bold;
        run.format.italic = key.italic;
        run.format.underline = key.underline;
        run.format.strikeout = key.strikeout;
        if (key.colour >= 0 && static_cast<std::size_t>(key.colour) < colours_.size())
            run.format.colour = colours_[key.colour];
        return run;
    }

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
        highSurrogate_ = 0;
        character(0xFFFD);
    }

    void flush()
    {
        if (pending_.empty())
            return;
        Run &run = currentRun();
        dropLoneSurrogate(run);
        const Font *font = fontOf(currentFont());
        CodePage::get(font ? codePageOf(*font) : codePage_).decode(pending_, run.text);
        pending_.clear();
    }

    void character(char32_t c)
    {
        switch (state_.destination) {
        case Destination::Text:
            break;
        case Destination::FontTable:
            if (definingFont_) {
                Font &font = fonts_[*definingFont_];
                decodeName(font);
                appendUtf8(font.name, c);
            }
            return;
        case Destination::ColourTable:
        case Destination::Skip:
            return;
        }
        flush();
        Run &run = currentRun();
        dropLoneSurrogate(run);
        appendUtf8(run.text, c);
    }

    void unicode(int value)
    {
        const char32_t unit = static_cast<char32_t>(value < 0 ? value + 65536 : value) & 0xFFFF;
        fallbackToSkip_ = state_.unicodeSkip;
        if (unit >= 0xDC00 && unit <= 0xDFFF && highSurrogate_ != 0) {
            const char32_t c = 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (unit - 0xDC00);
            highSurrogate_ = 0;
            character(c);
        } else if (unit >= 0xD800 && unit <= 0xDBFF) {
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
        flush();
        endLoneSurrogate();
        document_.paragraphs.emplace_back();
    }

    // A table row: its cells' text on one line, without the last cell's tab.
    void endRow()
    {
        auto &runs = document_.paragraphs.back().runs;
        if (!runs.empty() && runs.back().text.ends_with('\t')) {
            runs.back().text.pop_back();
            if (runs.back().text.empty())
                runs.pop_back();
        }
        endParagraph();
    }

    std::string_view in_;
    std::size_t pos_ = 0;
    State state_;
    std::vector<State> saved_;
    int stateless_ = 0;          // open groups beyond MaxGroupDepth
    bool ignorableNext_ = false; // after \*
    int fallbackToSkip_ = 0;     // \uN fallback still to skip
    char32_t highSurrogate_ = 0;
    int codePage_ = 1252;
    int defaultFont_ = 0;
    std::map<int, Font> fonts_;
    std::optional<int> definingFont_;
    std::vector<std::optional<Colour>> colours_;
    Colour colour_;
    bool colourGiven_ = false;
    std::string pending_;        // text bytes in the current code page
    FormatKey runKey_{};
    Document document_;
};

} // namespace

Document readRtf(std::string_view bytes)
{
    return Reader(bytes).read();
}

} // namespace rtf
