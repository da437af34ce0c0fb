#include "DocumentFormat.h"

#include "CodePage.h"
#include "PlainText.h"
#include "RtfReader.h"
#include "RtfWriter.h"

#include <QColor>
#include <QFont>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <cmath>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

std::string_view view(const QByteArray &bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

QTextCharFormat toQt(const rtf::CharFormat &format)
{
    QTextCharFormat qt;
    if (!format.fontFamily.empty()) {
        const QString family = QString::fromStdString(format.fontFamily);
        qt.setFontFamilies({family});
        // Qt hashes a list of families by its type alone: formats that differ
        // only in the family would share one hash, and each new one would be
        // compared with all the others. The single family hashes by its name.
        qt.setProperty(QTextFormat::FontFamily, family);
    }
    qt.setFontPointSize(format.halfPoints / 2.0);
    qt.setFontWeight(format.bold ? QFont::Bold : QFont::Normal);
    qt.setFontItalic(format.italic);
    qt.setFontUnderline(format.underline);
    qt.setFontStrikeOut(format.strikeout);
    if (format.colour)
        qt.setForeground(QColor(format.colour->red, format.colour->green, format.colour->blue));
    return qt;
}

struct CharFormatHash {
    std::size_t operator()(const rtf::CharFormat &format) const
    {
        std::size_t hash = std::hash<std::string>{}(format.fontFamily);
        const auto mix = [&hash](std::size_t value) { hash ^= value + 0x9e3779b97f4a7c15U + (hash << 6) + (hash >> 2); };
        mix(static_cast<std::size_t>(format.charset));
        mix(static_cast<std::size_t>(format.halfPoints));
        mix(static_cast<std::size_t>(format.bold) | format.italic << 1 | format.underline << 2 | format.strikeout << 3);
        if (format.colour)
            mix(1U + (static_cast<std::size_t>(format.colour->red) << 16 | format.colour->green << 8 | format.colour->blue));
        return hash;
    }
};

// The editor control showing `document`, if any. Text put into a shown
// document behind its control's back drags the control's cursor to the end,
// which lays out the whole document; the control's own setPlainText parks
// its cursor first and lays out only what is on screen.
QTextEdit *editShowing(QTextDocument &document)
{
    for (QObject *owner = document.parent(); owner != nullptr; owner = owner->parent())
        if (auto *edit = qobject_cast<QTextEdit *>(owner); edit != nullptr && edit->document() == &document)
            return edit;
    return nullptr;
}

// Qt breaks a word wider than the line only after looking for a word
// boundary up to the word's end, for every line it makes of the word: time
// that grows with the square of the word's length. A document with a word
// that long wraps anywhere instead; others keep breaking between words.
// East Asian text, from U+2E80 on, may break between any two characters.
constexpr qsizetype LongestWordWrappedAtBoundaries = 1000;

QTextOption::WrapMode wrapModeFor(const QString &text)
{
    qsizetype word = 0;
    for (const QChar c : text) {
        word = c.isSpace() || c.unicode() >= 0x2E80 ? 0 : word + 1;
        if (word > LongestWordWrappedAtBoundaries)
            return QTextOption::WrapAnywhere;
    }
    return QTextOption::WrapAtWordBoundaryOrAnywhere;
}

// Replaces the content with `text` in `format` and drops the undo history.
void setText(QTextDocument &document, const QString &text, const QTextCharFormat &format)
{
    // Set before the text goes in, since a new mode lays the document out again.
    const QTextOption::WrapMode wrap = wrapModeFor(text);
    if (QTextEdit *edit = editShowing(document)) {
        if (edit->wordWrapMode() != wrap)
            edit->setWordWrapMode(wrap);
        // The control's setPlainText gives the text the format at its cursor,
        // in the same pass that puts the text in; a selection there would
        // take the format instead. The old content goes in the same pass.
        QTextCursor caret = edit->textCursor();
        if (caret.hasSelection()) {
            caret.clearSelection();
            edit->setTextCursor(caret);
        }
        edit->setCurrentCharFormat(format);
        edit->setPlainText(text);
        return;
    }
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(wrap);
    document.setDefaultTextOption(option);
    document.setPlainText(text);
    if (format.isEmpty())
        return;
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    QTextCursor all(&document);
    all.select(QTextCursor::Document);
    all.setCharFormat(format);
    document.setUndoRedoEnabled(undo);
}

// A run's text as the editor holds it: line ends that stray into a run
// (from \'0d, say) become line breaks, so that paragraphs stay as read.
QString runText(const rtf::Run &run)
{
    QString text = QString::fromStdString(run.text);
    for (QChar &c : text)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar::ParagraphSeparator)
            c = QChar::LineSeparator;
    return text;
}

// The text goes in at once in the first run's format, then each later
// stretch of equal formatting gets its format in one edit block: as fast as
// setPlainText for uniform text. Each distinct format becomes a Qt format
// once; past the bounds a run continues the stretch before it.
void fill(QTextDocument &document, const rtf::Document &model)
{
    struct Stretch {
        int start;
        int end;
        int format;  // in `formats`
    };
    std::unordered_map<rtf::CharFormat, int, CharFormatHash> formatIndex;
    std::vector<QTextCharFormat> formats;
    const auto indexOf = [&](const rtf::CharFormat &format) {
        if (const auto found = formatIndex.find(format); found != formatIndex.end())
            return found->second;
        if (formats.size() == MaxDistinctFormats)
            return -1;
        formats.push_back(toQt(format));
        return formatIndex[format] = static_cast<int>(formats.size() - 1);
    };
    QString text;
    std::vector<Stretch> stretches;
    for (std::size_t p = 0; p < model.paragraphs.size(); ++p) {
        if (p > 0)
            text += QLatin1Char('\n');
        std::size_t changes = 0;
        for (const rtf::Run &run : model.paragraphs[p].runs) {
            if (run.text.empty())
                continue;
            const int format = indexOf(run.format);
            if (stretches.empty()
                || (format >= 0 && format != stretches.back().format && changes < MaxFormatChangesPerParagraph)) {
                stretches.push_back({static_cast<int>(text.size()), 0, format});
                ++changes;
            }
            text += runText(run);
            stretches.back().end = static_cast<int>(text.size());
        }
    }
    setText(document, text, stretches.empty() ? QTextCharFormat() : formats[stretches.front().format]);
    if (stretches.size() < 2)
        return;
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (std::size_t i = 1; i < stretches.size(); ++i) {
        // The last stretch reaches to the end, so new text typed there takes its format.
        cursor.setPosition(stretches[i].start);
        if (i + 1 == stretches.size())
            cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        else
            cursor.setPosition(stretches[i].end, QTextCursor::KeepAnchor);
        cursor.setCharFormat(formats[stretches[i].format]);
    }
    cursor.endEditBlock();
    document.setUndoRedoEnabled(undo);
}

int halfPointsOfPoints(double points)
{
    return std::max(1, static_cast<int>(std::lround(points * 2)));
}

// A height in pixels becomes whole points at 96 dpi, as Windows sizes fonts (11 px is 8 pt).
int halfPointsOfPixels(int pixels)
{
    return std::max(2, static_cast<int>(std::lround(pixels * 72.0 / 96.0)) * 2);
}

int halfPointsOf(const QFont &font)
{
    return font.pointSizeF() > 0 ? halfPointsOfPoints(font.pointSizeF()) : halfPointsOfPixels(font.pixelSize());
}

rtf::Colour toModel(const QColor &colour)
{
    const QColor rgb = colour.toRgb();
    return {static_cast<std::uint8_t>(rgb.red()), static_cast<std::uint8_t>(rgb.green()),
            static_cast<std::uint8_t>(rgb.blue())};
}

rtf::CharFormat toModel(const QFont &font, const QColor &colour)
{
    rtf::CharFormat format;
    format.fontFamily = font.family().toStdString();
    format.halfPoints = halfPointsOf(font);
    format.bold = font.weight() >= QFont::DemiBold;
    format.italic = font.italic();
    format.underline = font.underline();
    format.strikeout = font.strikeOut();
    format.colour = toModel(colour);
    return format;
}

// A fragment's format, with what it leaves unset taken from the editor.
rtf::CharFormat toModel(const QTextCharFormat &qt, const rtf::CharFormat &editor)
{
    rtf::CharFormat format = editor;
    if (const QStringList families = qt.fontFamilies().toStringList(); !families.isEmpty())
        format.fontFamily = families.first().toStdString();
    // Pasted web text comes sized in pixels.
    if (qt.hasProperty(QTextFormat::FontPointSize))
        format.halfPoints = halfPointsOfPoints(qt.fontPointSize());
    else if (qt.hasProperty(QTextFormat::FontPixelSize))
        format.halfPoints = halfPointsOfPixels(qt.intProperty(QTextFormat::FontPixelSize));
    if (qt.hasProperty(QTextFormat::FontWeight))
        format.bold = qt.fontWeight() >= QFont::DemiBold;
    if (qt.hasProperty(QTextFormat::FontItalic))
        format.italic = qt.fontItalic();
    if (qt.hasProperty(QTextFormat::FontUnderline) || qt.hasProperty(QTextFormat::TextUnderlineStyle))
        format.underline = qt.fontUnderline();
    if (qt.hasProperty(QTextFormat::FontStrikeOut))
        format.strikeout = qt.fontStrikeOut();
    if (qt.hasProperty(QTextFormat::ForegroundBrush) && qt.foreground().style() != Qt::NoBrush)
        format.colour = toModel(qt.foreground().color());
    return format;
}

} // namespace

bool isRtf(const QByteArray &bytes)
{
    return rtf::looksLikeRtf(view(bytes));
}

void readDocument(const QByteArray &bytes, QTextDocument &document)
{
    if (isRtf(bytes))
        fill(document, rtf::readRtf(view(bytes)));
    else
        setText(document, QString::fromStdString(rtf::decodePlainText(view(bytes), rtf::userCodePage())), {});
}

QByteArray writeRtf(const QTextDocument &document, const QFont &editorFont, const QColor &editorColour)
{
    const rtf::CharFormat editor = toModel(editorFont, editorColour);
    rtf::Document model;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        rtf::Paragraph &paragraph = model.paragraphs.emplace_back();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // A pasted picture stands in the text as an object replacement
            // character; the file keeps text only, and that character is
            // none of the user's.
            if (!fragment.isValid() || fragment.charFormat().isImageFormat())
                continue;
            paragraph.runs.push_back({fragment.text().toStdString(), toModel(fragment.charFormat(), editor)});
        }
    }
    return QByteArray::fromStdString(rtf::writeRtf(model, editor, rtf::userCodePage()));
}
