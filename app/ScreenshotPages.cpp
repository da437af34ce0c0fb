// Draws the window on each of its pages and saves one PNG a page, for a
// person to look at. Run by scripts/screenshots under a real X server.

#include "Fonts.h"
#include "RichEditBox.h"
#include "TForm1.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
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
    for (const auto &[name, step] : pages) {
        step();
        QTest::qWait(300);
        const QPixmap shot = form.screen()->grabWindow(form.winId());
        const QString path = QDir(outDir).filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
        if (!shot.save(path))
            return 1;
    }
    return 0;
}
