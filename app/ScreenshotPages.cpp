// Draws the window on each of its pages and saves one PNG a page, for a
// person to look at. Run by scripts/screenshots under a real X server.

#include "Fonts.h"
#include "Lzss.h"
#include "RichEditBox.h"
#include "TForm1.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include <functional>
#include <utility>
#include <vector>

namespace {

// Answers every prompt with "cancel": the pages are only looked at.
class SilentPrompts : public Prompts {
public:
    MsgResult messageBox(const QString &, const QString &, MsgButtons, MsgIcon) override { return MsgResult::No; }
    std::optional<QString> chooseFile(FileDialog &) override { return std::nullopt; }
    std::optional<FontChoice> chooseFont(const FontChoice &) override { return std::nullopt; }
    void showHelpContents(const QString &) override {}
    void openUrl(const QUrl &) override {}
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    installFontSubstitutes();
    const QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(outDir);

    TForm1 form(std::make_unique<SilentPrompts>());
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;

    using Step = std::function<void()>;
    const std::vector<std::pair<const char *, Step>> pages = {
        {"1-start", [] {}},
        {"2-editor", [&] { form.Image2Click(nullptr); form.RichEdit1->setPlainText(QStringLiteral("Hello from Quillvane.")); }},
        {"3-coding", [&] { form.CodeDecode1Click(nullptr); }},
        {"4-start-again", [&] { form.Label4Click(nullptr); }},
        {"5-about", [&] { form.Image3Click(nullptr); }},
        {"6-player", [&] { form.Image6Click(nullptr); form.Image11Click(nullptr); }},
    };
    const auto save = [&](const char *name) {
        const QPixmap shot = form.screen()->grabWindow(form.winId());
        return shot.save(QDir(outDir).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
    };
    for (const auto &[name, step] : pages) {
        step();
        QTest::qWait(300);
        if (!save(name))
            return 1;
    }

    // The Coding page while a run goes on: its wait label and progress bar.
    QTemporaryDir files;
    QFile source(files.filePath(QStringLiteral("source")));
    if (!source.open(QIODevice::WriteOnly))
        return 1;
    for (int i = 0; i < 400'000; ++i)
        source.write(QByteArray::number(qint64(i) * 7919 % 100'003) + ' ');
    source.close();
    form.Label7Click(nullptr);
    form.Image2Click(nullptr);
    form.CodeDecode1Click(nullptr);
    SetDiagnostics(nullptr);  // the encoder's lines are not wanted here
    form.Edit4->setText(source.fileName());
    form.Edit5->setText(files.filePath(QStringLiteral("source.qvk")));
    QTest::qWait(300);
    bool saved = false;
    // Runs at the run's first look at the event queue, a block into the file.
    QTimer::singleShot(0, &form, [&] { saved = save("7-coding-run"); });
    form.Button4->click();
    return saved ? 0 : 1;
}
