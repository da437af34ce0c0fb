// LibreOffice, converting what we write to text, must see the same lines.
#include "DocumentFormat.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

const QString Text = QStringLiteral(
    "Latin: Café crème brûlée\n"
    "Кириллица: Привет, мир! Ёлка\n"
    "Ελληνικά: Καλημέρα κόσμε\n"
    "日本語のテキスト 中文 한국어\n"
    "Emoji 😀 👍 🎉\n"
    "\n"
    "{braces} \\backslash\\ and a\ttab\n"
    "last line");

// Each locale makes us write another code page: 1252, 1251, 1253, 932.
const char *const Locales[] = {"en_US.UTF-8", "ru_RU.UTF-8", "el_GR.UTF-8", "ja_JP.UTF-8"};

// LANG is set just for writeRtf, with LC_ALL and LC_CTYPE cleared as they would override it. It is
// C.UTF-8 again before soffice starts and inherits the environment.
QByteArray ourRtf(const char *locale, const QTextDocument &document)
{
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    setenv("LANG", locale, 1);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    QByteArray rtf = writeRtf(document, font, QColor(Qt::black));
    setenv("LANG", "C.UTF-8", 1);
    return rtf;
}

TEST(LibreOfficeReadsOurRtf, SameLinesInEveryCodePage)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "soffice is not on PATH";

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QTextDocument document;
    document.setPlainText(Text);
    // A new cursor stands at position 0, so this line break goes before the first line of Text.
    QTextCursor(&document).insertText(QStringLiteral("line break") + QChar(QChar::LineSeparator));
    const QString expected = QStringLiteral("line break\n") + Text;

    // A profile inside the temporary directory keeps this run apart from the user's own
    // LibreOffice settings and from an instance already open.
    QStringList arguments{QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(dir.filePath("profile")).toString(),
                          QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                          QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("--outdir"), dir.filePath("out")};
    for (const char *locale : Locales) {
        // "en_US.UTF-8" gives en_US.rtf, and the result is looked for in out/en_US.txt. The QFile
        // is closed, and so flushed, at the end of each pass, before soffice reads it.
        QFile file(dir.filePath(QString::fromLatin1(locale).section(QLatin1Char('.'), 0, 0) + ".rtf"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ourRtf(locale, document));
        arguments << file.fileName();
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(soffice, arguments);
    // One process converts the four files, with four minutes for all of them.
    ASSERT_TRUE(process.waitForFinished(240000)) << "soffice did not finish";
    ASSERT_EQ(process.exitCode(), 0) << process.readAll().constData();

    for (const char *locale : Locales) {
        QFile converted(dir.filePath("out/" + QString::fromLatin1(locale).section(QLatin1Char('.'), 0, 0) + ".txt"));
        ASSERT_TRUE(converted.open(QIODevice::ReadOnly)) << locale << ": " << process.readAll().constData();
        QString text = QString::fromUtf8(converted.readAll());
        // Takes off what the text export may add: a byte-order mark, CRLF and one final line end.
        // Only one is taken, so an extra empty line would still fail the test.
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        EXPECT_EQ(text, expected) << locale;
    }
}

} // namespace
