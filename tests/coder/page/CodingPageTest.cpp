// The page's checks, browsing, dialogs and runs, driven as the window drives them.
#include "PageFixture.h"

#include "Lzss.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace {

// Pointers rather than copies, so a test can tell the halves apart by address, as DuringTheRun
// does with &half == &Coding.
const Half *const Halves[] = {&Coding, &Decoding};

TEST_F(CodingPageTest, BothFieldsEmptyShowOnlyTheSourceMessage)
{
    for (const Half *half : Halves) {
        SCOPED_TRACE(half->name);
        // Both passes share one page and one prompt record, so the first half's message must go
        // before the second is checked.
        prompts.messages.clear();
        start(*half, {}, {});
        // The whole list is compared: with both names missing, the message about the target must
        // not follow the one about the source.
        EXPECT_EQ(boxes(prompts), std::vector{box("ERROR", half->sourceMissing, MsgIcon::Error)});
    }
    EXPECT_TRUE(snapshot(dir.path()).empty());
}

TEST_F(CodingPageTest, EmptyTargetShowsItsMessageAndOpensNothing)
{
    const QString source = file("source", "abc");
    for (const Half *half : Halves) {
        SCOPED_TRACE(half->name);
        prompts.messages.clear();
        // A new spy for each half starts its count at zero; a start refused for a missing name
        // must not emit runFinished at all.
        QSignalSpy finished(&page, &CodingPage::runFinished);
        start(*half, source, {});
        EXPECT_EQ(boxes(prompts), std::vector{box("ERROR", half->targetMissing, MsgIcon::Error)});
        EXPECT_EQ(finished.count(), 0);
    }
    // Hidden entries are listed too, so a leftover file whose name begins with a dot would also
    // fail the comparison.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"source"});
}

TEST_F(CodingPageTest, BrowseFillsItsOwnFieldAndCancelKeepsIt)
{
    struct Case {
        void (*browse)(CodingPage &);
        const char *dialog;
        // A member pointer lets the static table name a field; window.*c.field finds it in this
        // test's own window.
        QLineEdit *Window::*field;
    };
    const Case cases[] = {
        {[](CodingPage &p) { p.Button2Click(); }, "OpenDialog2", &Window::Edit4},
        {[](CodingPage &p) { p.Button3Click(); }, "SaveDialog2", &Window::Edit5},
        {[](CodingPage &p) { p.Button5Click(); }, "OpenDialog3", &Window::Edit6},
        {[](CodingPage &p) { p.Button6Click(); }, "SaveDialog3", &Window::Edit7},
    };
    QLineEdit *const fields[] = {window.Edit4, window.Edit5, window.Edit6, window.Edit7};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dialog);
        // Emptying all four fields keeps a name chosen in the previous case from passing for a
        // result of this one.
        for (QLineEdit *field : fields)
            field->clear();
        // The dialog's name makes the path different in each case, and the Cyrillic part checks
        // that such letters reach the field unchanged.
        const QString chosen = path(QStringLiteral("файл %1").arg(c.dialog));
        prompts.fileDialogs.clear();
        // The first dialog is answered with a name and the second with nullopt, a cancel. After
        // both calls the field must still hold the first answer.
        prompts.files = {chosen, std::nullopt};

        c.browse(page);
        c.browse(page);

        EXPECT_EQ(prompts.fileDialogs, (std::vector<QString>{c.dialog, c.dialog}));
        // For OpenDialog2 this expects the chosen path in Edit4 and empty text in Edit5, Edit6 and
        // Edit7, which catches a button wired to a neighbour's field.
        for (QLineEdit *field : fields)
            EXPECT_EQ(field->text(), field == window.*c.field ? chosen : QString());
    }
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(CodingPageTest, DialogsHaveTheirFiltersAndOptions)
{
    struct Case {
        // A reference to the page's own dialog, so what is checked is the object that the browse
        // buttons use.
        const FileDialog &dialog;
        const char *name;
        FileDialog::Kind kind;
        const char *label;
        const char *pattern;
    };
    const Case cases[] = {
        {page.OpenDialog2, "OpenDialog2", FileDialog::Kind::Open, "All iles(*.*)", "*.*"},
        {page.SaveDialog2, "SaveDialog2", FileDialog::Kind::Save, "qvcode files(*.qvk)", "*.qvk"},
        {page.OpenDialog3, "OpenDialog3", FileDialog::Kind::Open, "qvcode files(*.qvk)", "*.qvk"},
        {page.SaveDialog3, "SaveDialog3", FileDialog::Kind::Save, "All files(*.*)", "*.*"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.dialog.name(), c.name);
        EXPECT_EQ(c.dialog.kind(), c.kind);
        // ASSERT rather than EXPECT, because the next lines read filters()[0], which an empty list
        // does not have.
        ASSERT_EQ(c.dialog.filters().size(), 1);
        EXPECT_EQ(c.dialog.filters()[0].label, c.label);
        EXPECT_EQ(c.dialog.filters()[0].patterns, QStringList{c.pattern});
        // Only the save dialogs ask before an existing file; an open dialog takes any typed name.
        const FileDialogOptions &options = c.dialog.options();
        EXPECT_EQ(options.overwritePrompt, c.kind == FileDialog::Kind::Save);
        EXPECT_FALSE(options.createPrompt);
        EXPECT_FALSE(options.pathMustExist);
        EXPECT_FALSE(options.noReadOnlyReturn);
    }
}

TEST_F(CodingPageTest, EmptySourceGivesAnEmptyCodedFile)
{
    start(Coding, file("empty", {}), path("empty.qvk"));

    // An empty source counts as a finished run with the usual message, not as an error.
    EXPECT_EQ(boxes(prompts), std::vector{box("End Coding", "Кодирование завершено", MsgIcon::Information)});
    EXPECT_TRUE(QFileInfo::exists(path("empty.qvk")));
    EXPECT_EQ(readFile(path("empty.qvk")), QByteArray());
}

TEST_F(CodingPageTest, RoundTripThroughBothHalvesMatchesTheCodec)
{
    const QByteArray original = sampleBytes(300'000);
    const QString source = file("picture.bin", original);
    const QString coded = path("picture.qvk");

    // runCodec resets the codec before it encodes, so the page's run must start from the same
    // state for the two results to match byte for byte.
    ResetCodecState();
    start(Coding, source, coded);
    EXPECT_EQ(readFile(coded), runCodec(CodecDirection::Encode, original));

    // Restored into the very file it was coded from.
    start(Decoding, coded, source);
    EXPECT_EQ(readFile(source), original);

    EXPECT_EQ(boxes(prompts), (std::vector{box("End Coding", "Кодирование завершено", MsgIcon::Information),
                                           box("End Coding", "Раскодирование завершено", MsgIcon::Information)}));
    // A finished run leaves the names in the fields, so the same run can be started again.
    EXPECT_EQ(window.Edit4->text(), source);
    EXPECT_EQ(window.Edit5->text(), coded);
    EXPECT_EQ(window.Edit6->text(), coded);
    EXPECT_EQ(window.Edit7->text(), source);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"picture.bin", "picture.qvk"}));
}

TEST_F(CodingPageTest, SecondRunReplacesTheSameTargetWithoutAQuestion)
{
    const QString source = file("text", "first text, first text");
    const QString coded = path("text.qvk");
    start(Coding, source, coded);
    writeFile(source, "the second, longer text that replaces the first one");
    // Only the source's content has changed; the click goes straight to the page and works with
    // the names still in the fields.
    page.Button4Click();

    // The coded file is decoded and compared as text, so any remainder of the first, replaced
    // result would show.
    EXPECT_EQ(runCodec(CodecDirection::Decode, readFile(coded)), "the second, longer text that replaces the first one");
    EXPECT_EQ(boxes(prompts), (std::vector{box("End Coding", "Кодирование завершено", MsgIcon::Information),
                                           box("End Coding", "Кодирование завершено", MsgIcon::Information)}));
    // Together with the exact message list above, this shows that neither a save dialog nor a
    // question came before the replacement.
    EXPECT_TRUE(prompts.fileDialogs.empty());
}

TEST_F(CodingPageTest, EncoderLinesGoToStandardOutput)
{
    const QString source = file("abc", "abc");
    const QString captured = path("stdout");
    // Text already buffered by the test program must go to the real output before descriptor 1 is
    // pointed at the capture file.
    std::fflush(stdout);
    // Keeps the real output open under another number, so it can be put back after the run.
    const int savedOutput = ::dup(STDOUT_FILENO);
    const int capture = ::open(QFile::encodeName(captured).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(capture, STDOUT_FILENO);
    ::close(capture);

    start(Coding, source, path("abc.qvk"));

    // Output to a file is buffered, so it must be flushed while descriptor 1 still leads to the
    // capture file; later it would land in the real output.
    std::fflush(stdout);
    ::dup2(savedOutput, STDOUT_FILENO);
    ::close(savedOutput);
    // Three bytes in and four out give 4/3, printed as 1.333. The counter ends in a carriage
    // return, so on a terminal the next line overwrites it.
    EXPECT_EQ(readFile(captured), "           3\rIn : 3 bytes\nOut: 4 bytes\nOut/In: 1.333\n");
}

// A timer that is due runs inside the run, as the window's close request would.
class DuringTheRun : public CodingPageTest, public ::testing::WithParamInterface<const Half *> {
protected:
    // A source of several blocks for the half, and a fresh target.
    void startLong(const Half &half)
    {
        const QByteArray original = sampleBytes(1'000'000);
        // Coding must turn the original into the codec's own output; decoding gets that output as
        // its source and must give the original back.
        expected = &half == &Coding ? runCodec(CodecDirection::Encode, original) : original;
        source = file("source", &half == &Coding ? original : runCodec(CodecDirection::Encode, original));
        target = path("target");
        // Comes after the runCodec calls, which leave the codec's state used; the page must start
        // from a fresh one, as they did.
        ResetCodecState();
        start(half, source, target);
    }

    // Members rather than locals, because timer and signal callbacks read them while startLong is
    // still waiting for the run to end.
    QByteArray expected;
    QString source;
    QString target;
};

TEST_P(DuringTheRun, WaitLabelAndProgressBarArePaintedAndHiddenAfter)
{
    const Half &half = *GetParam();
    QWidget *label = window.*half.waitLabel;
    // The label of the half that is not running, which must not be painted.
    QWidget *otherLabel = &half == &Coding ? window.Label6 : window.Label5;
    QProgressBar *progress = window.progress();
    ASSERT_NE(progress, nullptr);
    EXPECT_FALSE(progress->isVisible());

    struct Paints : QObject {
        std::map<QObject *, int> count;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                ++count[watched];
            // Returning false lets the widget handle the event as usual; the filter just counts.
            return false;
        }
    } paints;
    // Installed before the run starts, so the first paints are counted. The cast gives the three
    // list elements one common type.
    for (QWidget *watched : {label, otherLabel, static_cast<QWidget *>(progress)})
        watched->installEventFilter(&paints);

    // Copied out by the timer, because after the run the bar is hidden and its value is no longer
    // the one shown early on.
    int shownValue = -1;
    QRect shownGeometry;
    // Due before the run began, so it runs at the run's first look at the
    // event queue: whatever was painted by then was painted synchronously.
    QTimer::singleShot(0, [&] {
        EXPECT_GE(paints.count[label], 1);
        EXPECT_GE(paints.count[progress], 1);
        EXPECT_TRUE(label->isVisible());
        EXPECT_TRUE(progress->isVisible());
        shownValue = progress->value();
        shownGeometry = progress->geometry();
    });
    startLong(half);

    EXPECT_EQ(paints.count[otherLabel], 0);
    // The first block read of about a megabyte.
    EXPECT_EQ(progress->maximum(), 1000);
    // Out of 1000, so the bar has left zero but stands under a fifth when the run first handles
    // events.
    EXPECT_GT(shownValue, 0);
    EXPECT_LT(shownValue, 200);
    EXPECT_EQ(shownGeometry.left(), label->x());
    // QRect::bottom() is top + height - 1: a label 27 high at row 100 gives 126, the highest row
    // where the bar may begin.
    EXPECT_GE(shownGeometry.top(), label->geometry().bottom());
    EXPECT_EQ(shownGeometry.width(), label->width());
    EXPECT_FALSE(label->isVisible());
    EXPECT_FALSE(progress->isVisible());
    EXPECT_EQ(progress->accessibleName(), "Progress");
    EXPECT_EQ(readFile(target), expected);
}

TEST_P(DuringTheRun, CloseRequestWaitsUntilTheFilesAreClosed)
{
    const Half &half = *GetParam();
    bool closeDeferred = false;
    int finishedCount = 0;
    // Stays false if the timer fires outside the run, so a true value also proves that events are
    // handled while it goes on.
    QTimer::singleShot(0, [&] { closeDeferred = page.isRunning(); });
    // Fixes the order at the end of a run: the target is complete under its own name with nothing
    // beside it, isRunning() is false, then the signal comes, and the message box after it.
    QObject::connect(&page, &CodingPage::runFinished, [&] {
        ++finishedCount;
        EXPECT_FALSE(page.isRunning());
        EXPECT_TRUE(prompts.messages.empty()) << "the box follows the signal";
        EXPECT_EQ(readFile(target), expected);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  (QStringList{"source", "target"}));
    });

    startLong(half);

    EXPECT_TRUE(closeDeferred);
    EXPECT_EQ(finishedCount, 1);
    EXPECT_EQ(boxes(prompts), std::vector{box("End Coding", half.finished, MsgIcon::Information)});
}

TEST_P(DuringTheRun, StartButtonsDoNothingWhileARunGoesOn)
{
    const Half &half = *GetParam();
    // One click is on the running half's own button and the other on the idle half's, whose empty
    // fields would bring up an error box if the click were not ignored.
    QTimer::singleShot(0, [&] {
        page.Button4Click();
        page.Button7Click();
        EXPECT_TRUE(prompts.messages.empty());
    });

    startLong(half);

    // A single box also shows that the clicks were not kept and carried out after the run.
    EXPECT_EQ(boxes(prompts), std::vector{box("End Coding", half.finished, MsgIcon::Information)});
    EXPECT_EQ(readFile(target), expected);
}

// Test names may hold just letters, digits and underscores, so Half::name has to keep to these.
INSTANTIATE_TEST_SUITE_P(Halves, DuringTheRun, ::testing::ValuesIn(Halves),
                         [](const auto &info) { return std::string(info.param->name); });

} // namespace
