#include "DocumentFormat.h"

#include <QColor>
#include <QFont>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The locale decides the code page of plain text and of the RTF we write.
class Locale {
public:
    explicit Locale(const char *name)
    {
        unsetenv("LC_ALL");
        unsetenv("LC_CTYPE");
        setenv("LANG", name, 1);
    }
    ~Locale() { setenv("LANG", "C.UTF-8", 1); }
};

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
    EXPECT_FALSE(document.begin().begin().fragment().charFormat().hasProperty(QTextFormat::FontWeight));
    EXPECT_FALSE(document.isUndoAvailable());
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

TEST(DocumentFormat, RecognisesRtf)
{
    EXPECT_TRUE(isRtf(QByteArray("{\\rtf1\\ansi}")));
    EXPECT_TRUE(isRtf(QByteArray("\r\n  {\\rtf1}")));
    EXPECT_FALSE(isRtf(QByteArray("plain {\\rtf1}")));
    EXPECT_FALSE(isRtf(QByteArray()));
}

} // namespace
