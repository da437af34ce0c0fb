/*
 * Puts text into a QTextDocument, sends it through writeRtf and back through readDocument, and
 * compares the lines, fonts, sizes and colours that return. Other tests feed readDocument
 * hand-made RTF or plain bytes and look at what the document then holds: text, formats, wrap mode
 * and undo state. The locale is state of the whole process and picks the code page, so a test that
 * depends on it holds a Locale object while it reads and writes.
 */
#include "DocumentFormat.h"

#include <QColor>
#include <QFont>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace {

// The locale decides the code page of plain text and of the RTF we write.
class Locale {
public:
    explicit Locale(const char *name)
    {
        // LC_ALL overrides LC_CTYPE and both override LANG, so LANG only takes effect once the
        // other two are gone.
        unsetenv("LC_ALL");
        unsetenv("LC_CTYPE");
        setenv("LANG", name, 1);
    }
    // LANG goes to a fixed value and not back to its earlier one, so later tests start from
    // C.UTF-8 whatever the caller had set.
    ~Locale() { setenv("LANG", "C.UTF-8", 1); }
};

// writeRtf uses this font and EditorColour for text that names none of its own. The size is in
// pixels and has to be converted: 11 * 72 / 96 is 8.25 points, expected back as 8.0.
QFont editorFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    return font;
}

const QColor EditorColour(10, 20, 30);

QString reopened(const QTextDocument &document)
{
    QTextDocument back;
    readDocument(writeRtf(document, editorFont(), EditorColour), back);
    return back.toPlainText();
}

const char *const Texts[] = {
    "Hello, world",
    "Latin: Café crème brûlée\r\nsecond line",
    "Кириллица: Привет, мир!\nЁлка",
    "Ελληνικά: Καλημέρα κόσμε",
    "日本語のテキスト 中文 한국어",
    "Emoji 😀 👍🏽 🎉\n𝄞",
    "{braces} \\back\\slash \\par\ttab",
    "\n\nempty lines around\n\n",
    "a\rb\r\nc",
    "",
};

TEST(DocumentFormat, PlainTextSavedAndOpenedAgainShowsTheSameLines)
{
    for (const char *locale : {"en_US.UTF-8", "ru_RU.UTF-8", "el_GR.UTF-8", "ja_JP.UTF-8", "zh_TW.UTF-8"}) {
        const Locale inLocale(locale);
        for (const char *text : Texts) {
            QTextDocument opened;
            readDocument(QByteArray(text), opened);
            QString expected = QString::fromUtf8(text);
            // CRLF must go first: replacing the lone CR first would turn "\r\n" into two line
            // ends. "a\rb\r\nc" becomes "a\nb\nc".
            expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
            ASSERT_EQ(opened.toPlainText(), expected) << locale;
            const QByteArray rtf = writeRtf(opened, editorFont(), EditorColour);
            EXPECT_TRUE(isRtf(rtf));
            EXPECT_EQ(reopened(opened), expected) << locale << "\n" << rtf.constData();
        }
    }
}

TEST(DocumentFormat, LineBreaksInsideAParagraphComeBack)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    // U+2028 breaks the line without ending the block, while insertBlock starts a new one.
    // toPlainText gives "\n" for both, so this checks the lines and not the kind of break.
    cursor.insertText(QStringLiteral("first") + QChar(QChar::LineSeparator) + QStringLiteral("second"));
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("third"));
    EXPECT_EQ(reopened(document), QStringLiteral("first\nsecond\nthird"));
}

TEST(DocumentFormat, CharacterFormattingAndTheEditorFontComeBack)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.insertText(QStringLiteral("editor "));
    QTextCharFormat styled;
    styled.setFontFamilies({QStringLiteral("Arial")});
    styled.setFontPointSize(14);
    styled.setFontWeight(QFont::Bold);
    styled.setFontItalic(true);
    styled.setFontUnderline(true);
    styled.setFontStrikeOut(true);
    styled.setForeground(QColor(200, 0, 0));
    cursor.insertText(QStringLiteral("styled"), styled);

    QTextDocument back;
    readDocument(writeRtf(document, editorFont(), EditorColour), back);
    ASSERT_EQ(back.toPlainText(), QStringLiteral("editor styled"));
    // The iterator walks the block's fragments, runs of text in one format, so the two parts must
    // come back as two fragments in order.
    QTextBlock::iterator it = back.begin().begin();
    ASSERT_FALSE(it.atEnd());
    const QTextFragment editor = it.fragment();
    EXPECT_EQ(editor.text(), QStringLiteral("editor "));
    EXPECT_EQ(editor.charFormat().fontFamilies().toStringList(), QStringList{QStringLiteral("MS Sans Serif")});
    EXPECT_EQ(editor.charFormat().fontPointSize(), 8.0);   // 11 px at 96 dpi
    EXPECT_EQ(editor.charFormat().fontWeight(), QFont::Normal);
    EXPECT_EQ(editor.charFormat().foreground().color(), EditorColour);
    ++it;
    ASSERT_FALSE(it.atEnd());
    const QTextCharFormat format = it.fragment().charFormat();
    EXPECT_EQ(it.fragment().text(), QStringLiteral("styled"));
    EXPECT_EQ(format.fontFamilies().toStringList(), QStringList{QStringLiteral("Arial")});
    EXPECT_EQ(format.fontPointSize(), 14.0);
    EXPECT_EQ(format.fontWeight(), QFont::Bold);
    EXPECT_TRUE(format.fontItalic());
    EXPECT_TRUE(format.fontUnderline());
    EXPECT_TRUE(format.fontStrikeOut());
    EXPECT_EQ(format.foreground().color(), QColor(200, 0, 0));
}

TEST(DocumentFormat, APastedPictureLeavesNoCharacterInTheFile)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.insertHtml(QStringLiteral("Before <img src=\"picture.png\"> after<br><img src=\"other.png\">"));
    // insertHtml puts U+FFFC where each picture stands; without it the checks below would prove
    // nothing.
    ASSERT_TRUE(document.toPlainText().contains(QChar::ObjectReplacementCharacter));

    const QByteArray rtf = writeRtf(document, editorFont(), EditorColour);
    EXPECT_FALSE(rtf.contains("\\u-4")) << rtf.constData();
    // Both blanks around the first picture stay, and the line that held only the second one stays
    // as an empty line.
    EXPECT_EQ(reopened(document), QStringLiteral("Before  after\n"));
}

TEST(DocumentFormat, TextSizedInPixelsKeepsItsSize)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.insertHtml(QStringLiteral("<span style=\"font-size:24px\">pasted</span>"));
    ASSERT_TRUE(document.begin().begin().fragment().charFormat().hasProperty(QTextFormat::FontPixelSize));

    QTextDocument back;
    readDocument(writeRtf(document, editorFont(), EditorColour), back);
    EXPECT_EQ(back.begin().begin().fragment().charFormat().fontPointSize(), 18.0);   // 24 px at 96 dpi
}

TEST(DocumentFormat, PlainTextIsUtf8OrTheLocalesCodePage)
{
    // The first four byte strings are not valid UTF-8 (\xcf needs a continuation byte and \xf0 is
    // none), so the locale's code page decodes them. The last is valid and is read as UTF-8
    // although the locale is Russian.
    const struct {
        const char *locale;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"ru_RU.UTF-8", "\xcf\xf0\xe8\xe2\xe5\xf2\r\n\xec\xe8\xf0", QStringLiteral("Привет\nмир")},
        {"en_GB.UTF-8", "Caf\xe9\r\xa3 5", QStringLiteral("Café\n£ 5")},
        {"el_GR", "\xca\xe1\xeb\xe7", QStringLiteral("Καλη")},
        {"ja_JP.UTF-8", "\x93\xfa\x96\x7b", QStringLiteral("日本")},
        {"ru_RU.UTF-8", "Привет", QStringLiteral("Привет")},
    };
    for (const auto &c : cases) {
        const Locale inLocale(c.locale);
        QTextDocument document;
        readDocument(c.bytes, document);
        EXPECT_EQ(document.toPlainText(), c.text) << c.locale;
    }
}

TEST(DocumentFormat, ReadingReplacesContentFormatAndUndoHistory)
{
    QTextDocument document;
    readDocument(QByteArray(R"({\rtf1{\fonttbl{\f0 Arial;}}\f0\b bold\par})"), document);
    ASSERT_EQ(document.toPlainText(), QStringLiteral("bold"));
    EXPECT_EQ(document.begin().begin().fragment().charFormat().fontWeight(), QFont::Bold);
    QTextCursor(&document).insertText(QStringLiteral("typed "));
    ASSERT_TRUE(document.isUndoAvailable());

    readDocument(QByteArray("plain"), document);
    EXPECT_EQ(document.toPlainText(), QStringLiteral("plain"));
    // The property itself must be gone: a weight of Normal left on the text would still be a
    // format carried into plain text.
    EXPECT_FALSE(document.begin().begin().fragment().charFormat().hasProperty(QTextFormat::FontWeight));
    EXPECT_FALSE(document.isUndoAvailable());
    // Clearing the history must not leave undo switched off for the user's next edits.
    EXPECT_TRUE(document.isUndoRedoEnabled());

    readDocument(QByteArray(R"({\rtf1 shown})"), document);
    EXPECT_EQ(document.toPlainText(), QStringLiteral("shown"));
    EXPECT_FALSE(document.isUndoAvailable());
    EXPECT_TRUE(document.isUndoRedoEnabled());
}

TEST(DocumentFormat, ReadingIntoTheEditorControlStartsAfreshAtTheTop)
{
    QTextEdit edit;
    readDocument(QByteArray(R"({\rtf1\b bold\par second\par})"), *edit.document());
    ASSERT_EQ(edit.toPlainText(), QStringLiteral("bold\nsecond"));
    EXPECT_EQ(edit.document()->begin().begin().fragment().charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(edit.textCursor().position(), 0);

    readDocument(QByteArray("plain\r\ntext"), *edit.document());
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("plain\ntext"));
    EXPECT_NE(edit.document()->begin().begin().fragment().charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(edit.textCursor().position(), 0);
    EXPECT_FALSE(edit.document()->isUndoAvailable());
}

// The distinct formats that the document's text is in.
std::set<int> formatsOfText(const QTextDocument &document)
{
    // charFormatIndex numbers the formats within one document and equal formats share a number, so
    // the size of the set counts the distinct ones.
    std::set<int> formats;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            formats.insert(it.fragment().charFormatIndex());
    return formats;
}

QString familyAt(const QTextDocument &document, int position)
{
    QTextCursor cursor(const_cast<QTextDocument *>(&document));
    // charFormat describes the character before the cursor, so the character at position 0 is read
    // with the cursor at 1.
    cursor.setPosition(position + 1);
    return cursor.charFormat().fontFamilies().toStringList().value(0);
}

TEST(DocumentFormat, ACraftedDocumentGetsNoMoreDistinctFormatsThanTheBoundAndKeepsAllItsText)
{
    // Each word names a font of its own, 500 more than the bound allows. All the words stand in
    // one paragraph, so the count expected below also needs MaxFormatChangesPerParagraph to be no
    // smaller than MaxDistinctFormats.
    const int fonts = static_cast<int>(MaxDistinctFormats) + 500;
    QByteArray rtf("{\\rtf1{\\fonttbl");
    for (int i = 0; i < fonts; ++i)
        rtf += "{\\f" + QByteArray::number(i) + " Family" + QByteArray::number(i) + ";}";
    rtf += "}";
    QString expected;
    for (int i = 0; i < fonts; ++i) {
        rtf += "\\f" + QByteArray::number(i) + " w" + QByteArray::number(i) + " ";
        // The blank after the number belongs to the search below: "w1 " cannot match inside "w10
        // ", as "w1" would.
        expected += QStringLiteral("w%1 ").arg(i);
    }
    QTextDocument document;
    readDocument(rtf + "\\par}", document);

    EXPECT_EQ(document.toPlainText(), expected);
    EXPECT_EQ(formatsOfText(document).size(), MaxDistinctFormats);
    // The first ones keep their own fonts; the text past the bound takes the font before it.
    const auto at = [&](int word) { return static_cast<int>(expected.indexOf(QStringLiteral("w%1 ").arg(word))); };
    EXPECT_EQ(familyAt(document, at(0)), QStringLiteral("Family0"));
    const int last = static_cast<int>(MaxDistinctFormats) - 1;
    EXPECT_EQ(familyAt(document, at(last)), QStringLiteral("Family%1").arg(last));
    EXPECT_EQ(familyAt(document, at(fonts - 1)), QStringLiteral("Family%1").arg(last));
}

TEST(DocumentFormat, FormatChangesAreBoundedInEachParagraphAndTheNextParagraphHasItsOwn)
{
    // Each pass of the loop adds two runs, bold "x " and plain "y ", so the paragraph asks for
    // about 1000 changes too many.
    const int runs = static_cast<int>(MaxFormatChangesPerParagraph) + 1000;
    QByteArray rtf("{\\rtf1 ");
    for (int i = 0; i < runs / 2; ++i)
        rtf += "\\b x \\b0 y ";
    rtf += "\\par\\b0 plain \\b bold\\par}";
    QTextDocument document;
    readDocument(rtf, document);

    const QTextBlock crafted = document.begin();
    EXPECT_EQ(crafted.text(), QStringLiteral("x y ").repeated(runs / 2));
    int fragments = 0;
    for (auto it = crafted.begin(); !it.atEnd(); ++it)
        ++fragments;
    // Text past the bound joins the last fragment, so the count stops at the bound while the text
    // is complete.
    EXPECT_EQ(fragments, static_cast<int>(MaxFormatChangesPerParagraph));
    // The count starts again here: if it went on from the crafted paragraph, "plain bold" would
    // stay in one fragment.
    const QTextBlock next = crafted.next();
    ASSERT_EQ(next.text(), QStringLiteral("plain bold"));
    QTextBlock::iterator it = next.begin();
    EXPECT_EQ(it.fragment().charFormat().fontWeight(), QFont::Normal);
    ++it;
    ASSERT_FALSE(it.atEnd());
    EXPECT_EQ(it.fragment().text(), QStringLiteral("bold"));
    EXPECT_EQ(it.fragment().charFormat().fontWeight(), QFont::Bold);
}

TEST(DocumentFormat, AWordTooLongToWrapBetweenWordsWrapsTheDocumentAnywhere)
{
    const QByteArray longWord(1001, 'x');
    // A word of 1000 characters still wraps as usual, one of 1001 does not, and it is counted
    // across format changes: 500 bold and 501 plain make 1001. The 1500 ideographs have no blanks
    // either, but lines may break between them.
    const struct {
        QByteArray bytes;
        QTextOption::WrapMode wrap;
    } cases[] = {
        {"short words\n" + QByteArray(1000, 'x'), QTextOption::WrapAtWordBoundaryOrAnywhere},
        {"text and " + longWord, QTextOption::WrapAnywhere},
        {QString(1500, QChar(0x6587)).toUtf8(), QTextOption::WrapAtWordBoundaryOrAnywhere},
        {"{\\rtf1 \\b " + longWord.left(500) + "\\b0 " + longWord.left(501) + "\\par}", QTextOption::WrapAnywhere},
        {"back to words", QTextOption::WrapAtWordBoundaryOrAnywhere},
    };
    QTextDocument document;
    QTextEdit edit;
    for (const auto &c : cases) {
        readDocument(c.bytes, document);
        EXPECT_EQ(document.defaultTextOption().wrapMode(), c.wrap) << c.bytes.left(20).constData();
        readDocument(c.bytes, *edit.document());
        EXPECT_EQ(edit.wordWrapMode(), c.wrap) << c.bytes.left(20).constData();
    }
}

TEST(DocumentFormat, RecognisesRtf)
{
    // Blanks and line ends may come before the header, other text may not, and empty input is not
    // RTF.
    EXPECT_TRUE(isRtf(QByteArray("{\\rtf1\\ansi}")));
    EXPECT_TRUE(isRtf(QByteArray("\r\n  {\\rtf1}")));
    EXPECT_FALSE(isRtf(QByteArray("plain {\\rtf1}")));
    EXPECT_FALSE(isRtf(QByteArray()));
}

} // namespace
