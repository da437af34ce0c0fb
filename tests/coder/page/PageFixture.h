#pragma once
// The Coding page with its controls laid out as the window lays them out, a
// folder of real files, and small helpers over both.

#include "CodecRun.h"
#include "CodingPage.h"
#include "GraphicControls.h"
#include "PrintQString.h"
#include "ScriptedPrompts.h"

#include <QByteArray>
#include <QLineEdit>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

struct Window {
    explicit Window(Prompts &prompts);

    QLineEdit *field(int left, int top, int width);
    LabelControl *waitLabel(const char *caption, int left, int top, int width);

    QWidget surface;
    QLineEdit *Edit4 = field(40, 72, 265);
    QLineEdit *Edit5 = field(392, 72, 233);
    QLineEdit *Edit6 = field(48, 232, 225);
    QLineEdit *Edit7 = field(392, 232, 241);
    LabelControl *Label5 = waitLabel("Wait, coding...", 48, 168, 147);
    LabelControl *Label6 = waitLabel("Wait, decoding...", 48, 336, 173);
    CodingPage page;

    QProgressBar *progress() { return surface.findChild<QProgressBar *>(); }
};

// One half of the page, as a test sees it.
struct Half {
    const char *name;
    QLineEdit *Window::*source;
    QLineEdit *Window::*target;
    LabelControl *Window::*waitLabel;
    void (CodingPage::*start)();
    QString sourceMissing;
    QString targetMissing;
    QString finished;
};
void PrintTo(const Half *half, std::ostream *out);
extern const Half Coding;
extern const Half Decoding;

QByteArray readFile(const QString &path);
void writeFile(const QString &path, const QByteArray &bytes);
// Bytes that code into both literals and references, the same for a seed.
QByteArray sampleBytes(int size, unsigned seed = 1);
// The codec's own output for `bytes`, from its start state.
QByteArray runCodec(CodecDirection direction, const QByteArray &bytes);

// A box as shown, in one line: "caption: text (icon)", with " [Yes/No]" for a question.
std::string box(const QString &caption, const QString &text, MsgIcon icon);
std::vector<std::string> boxes(const ScriptedPrompts &prompts);

// Everything under a folder: each entry's kind, permission bits and content
// (a link's own text), so a test can tell whether anything at all changed.
std::map<std::string, std::string> snapshot(const QString &folder);

class CodingPageTest : public ::testing::Test {
protected:
    QString path(const QString &name) const { return dir.filePath(name); }
    QString file(const QString &name, const QByteArray &bytes) const;
    QString folder(const QString &name) const;
    // Fills the half's fields as its browse buttons would, and presses its start button.
    void start(const Half &half, const QString &source, const QString &target);

    QTemporaryDir dir;
    ScriptedPrompts prompts;
    Window window{prompts};
    CodingPage &page = window.page;
};
