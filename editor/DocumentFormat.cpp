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

#include <cmath>
#include <string_view>

namespace {

std::string_view view(const QByteArray &bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

QTextCharFormat toQt(const rtf::CharFormat &format)
{
    QTextCharFormat qt;
    if (!format.fontFamily.empty())
        qt.setFontFamilies({QString::fromStdString(format.fontFamily)});
    qt.setFontPointSize(format.halfPoints / 2.0);
    qt.setFontWeight(format.bold ? QFont::Bold : QFont::Normal);
    qt.setFontItalic(format.italic);
    qt.setFontUnderline(format.underline);
    qt.setFontStrikeOut(format.strikeout);
    if (format.colour)
        qt.setForeground(QColor(format.colour->red, format.colour->green, format.colour->blue));
    return qt;
}

// One insert per stretch of equal formatting, paragraphs included, inside one
// edit block and without undo: as fast as setPlainText for uniform text.
void fill(QTextDocument &document, const rtf::Document &model)
{
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    document.clear();
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    QString stretch;
    const rtf::CharFormat *stretchFormat = nullptr;
    const auto insertStretch = [&] {
        if (stretchFormat != nullptr && !stretch.isEmpty())
            cursor.insertText(stretch, toQt(*stretchFormat));
        stretch.clear();
    };
    for (std::size_t p = 0; p < model.paragraphs.size(); ++p) {
        if (p > 0)
            stretch += QLatin1Char('\n');
        for (const rtf::Run &run : model.paragraphs[p].runs) {
            if (stretchFormat != nullptr && !(run.format == *stretchFormat))
                insertStretch();
            stretchFormat = &run.format;
            stretch += QString::fromStdString(run.text);
        }
    }
    if (stretchFormat == nullptr)
        cursor.insertText(stretch);
    insertStretch();
    cursor.endEditBlock();
    document.setUndoRedoEnabled(undo);
}

int halfPointsOf(const QFont &font)
{
    if (font.pointSizeF() > 0)
        return std::max(1, static_cast<int>(std::lround(font.pointSizeF() * 2)));
    // A height in pixels becomes whole points at 96 dpi, as Windows sizes fonts (11 px is 8 pt).
    return std::max(2, static_cast<int>(std::lround(font.pixelSize() * 72.0 / 96.0)) * 2);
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
    if (qt.hasProperty(QTextFormat::FontPointSize))
        format.halfPoints = std::max(1, static_cast<int>(std::lround(qt.fontPointSize() * 2)));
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
        document.setPlainText(QString::fromStdString(rtf::decodePlainText(view(bytes), rtf::userCodePage())));
}

QByteArray writeRtf(const QTextDocument &document, const QFont &editorFont, const QColor &editorColour)
{
    const rtf::CharFormat editor = toModel(editorFont, editorColour);
    rtf::Document model;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        rtf::Paragraph &paragraph = model.paragraphs.emplace_back();
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (const QTextFragment fragment = it.fragment(); fragment.isValid())
                paragraph.runs.push_back({fragment.text().toStdString(), toModel(fragment.charFormat(), editor)});
    }
    return QByteArray::fromStdString(rtf::writeRtf(model, editor, rtf::userCodePage()));
}
