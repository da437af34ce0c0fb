// Drives the real Qt file dialog: its file-type rows, its filtering, the
// typed name it gives back, what it remembers and the save options.
#include "QtFileDialog.h"
#include "PrintQString.h"

#include "OrdinaryUser.h"
#include "PipeWriterGuard.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <set>


namespace {

// Acts on the modal windows that come up while a dialog runs, in order. A
// step runs when a window of its kind is on top and is repeated until it
// says it is done (the file list fills in on another thread).
class ModalScript {
public:
    // Adds a step that is tried again while any other kind of window is on top. A message box over
    // the dialog makes the cast give null, which counts as not done, so the step waits until the
    // box has gone.
    ModalScript &onDialog(std::function<bool(QFileDialog &)> step)
    {
        steps_.push_back([step](QWidget *top) {
            auto *dialog = qobject_cast<QFileDialog *>(top);
            return dialog && step(*dialog);
        });
        return *this;
    }

    // Unlike a dialog step, this one cannot ask to be repeated: it is done as soon as a box has
    // been on top once, whatever `step` did with it.
    ModalScript &onBox(std::function<void(QMessageBox &)> step)
    {
        steps_.push_back([step](QWidget *top) {
            auto *box = qobject_cast<QMessageBox *>(top);
            if (box)
                step(*box);
            return box != nullptr;
        });
        return *this;
    }

    // Lets the windows work on their own for `ticks` turns of the script.
    ModalScript &pause(int ticks)
    {
        // The lambda is mutable because it keeps its own countdown between turns. With 3 ticks it
        // answers false, false, true, so the script moves on at the third turn.
        steps_.push_back([left = ticks](QWidget *) mutable { return --left <= 0; });
        return *this;
    }

    // Runs `show` (which opens the dialog) with the script answering.
    template <class Show>
    auto run(Show show)
    {
        // The ticker lives on this stack frame. `show` blocks in the dialog's own event loop,
        // which delivers the ticks, and the ticker dies when `show` returns, so no step runs after
        // that.
        QTimer ticker;
        int idleTicks = 0;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            QWidget *top = QApplication::activeModalWidget();
            // The index is checked first, so a finished script never reads past the last step, and
            // a turn without a modal window leaves the current step waiting.
            if (next_ < steps_.size() && top && steps_[next_](top)) {
                ++next_;
                // The count starts afresh for each step. At 5 ms a turn, 3000 turns are about 15
                // seconds, and a step that keeps answering false, a pause included, has to finish
                // within them.
                idleTicks = 0;
            } else if (++idleTicks > 3000 && top) {
                // Something never came: end the dialog so the test fails instead of hanging.
                ADD_FAILURE() << "script stuck at step " << next_;
                // A dialog may ignore a close request, so reject() follows. The idle count is not
                // reset here, so the next turn does the same to a window that was underneath,
                // until no modal window is left.
                top->close();
                if (auto *dialog = qobject_cast<QDialog *>(top))
                    dialog->reject();
            }
        });
        ticker.start(5);
        return show();
    }

    // Tested apart from the dialog's result, since the dialog can return the expected value before
    // later steps have had their turn.
    bool finished() const { return next_ == steps_.size(); }

private:
    std::vector<std::function<bool(QWidget *)>> steps_;
    // Index of the step being waited for; it equals the number of steps once the script is
    // through.
    size_t next_ = 0;
};

// Finds the field by the object name Qt gives it in its own dialog, as the helpers below do for
// the type list and the button box.
QLineEdit *nameEdit(QFileDialog &dialog) { return dialog.findChild<QLineEdit *>("fileNameEdit"); }
QComboBox *typeCombo(QFileDialog &dialog) { return dialog.findChild<QComboBox *>("fileTypeCombo"); }

// Goes by the button's role and not its text, so the same helper serves open and save dialogs.
// Gives null when no button has that role.
QPushButton *acceptButton(QFileDialog &dialog)
{
    auto *box = dialog.findChild<QDialogButtonBox *>("buttonBox");
    for (QAbstractButton *button : box->buttons())
        if (box->buttonRole(button) == QDialogButtonBox::AcceptRole)
            return qobject_cast<QPushButton *>(button);
    return nullptr;
}

// Types `name` into the dialog and presses its accept button. The press is
// queued: a question it raises runs its own event loop, and the script's
// timer does not fire again until the step that pressed has returned.
bool typeAndAccept(QFileDialog &dialog, const QString &name)
{
    nameEdit(dialog)->setText(name);
    QPushButton *accept = acceptButton(dialog);
    // A click on a disabled button does nothing, so without this check the failure would first
    // show as a script stuck at its next step.
    EXPECT_TRUE(accept->isEnabled());
    QMetaObject::invokeMethod(accept, &QPushButton::click, Qt::QueuedConnection);
    return true;
}

// Presses `button` in the box, or closes the box when it has no such button.
void answer(QMessageBox &box, QMessageBox::StandardButton button)
{
    if (QAbstractButton *pressed = box.button(button))
        return pressed->click();
    ADD_FAILURE() << "no such button in: " << box.text().toStdString();
    // Ends the box's event loop at once, so the test goes on to its other checks instead of
    // waiting for the idle limit.
    box.done(QMessageBox::Cancel);
}

// Has the shape of a dialog step and can be handed to onDialog as it is.
bool cancel(QFileDialog &dialog)
{
    dialog.reject();
    return true;
}

// The names of `folder` that the dialog lists, once the folder is read in full.
std::optional<std::set<QString>> listedNames(QFileDialog &dialog, const QString &folder, int entries)
{
    // Relies on the dialog having a proxy model directly over a QFileSystemModel; the static_cast
    // does not check this.
    auto *proxy = dialog.proxyModel();
    auto *files = static_cast<QFileSystemModel *>(proxy->sourceModel());
    const QModelIndex sourceRoot = files->index(folder);
    // Counts rows in the source model, before the proxy filters. For the text files row the test
    // expects 4 names but waits for 8 entries, so a count taken from the proxy would never get
    // there.
    if (files->rowCount(sourceRoot) < entries)
        return std::nullopt;
    std::set<QString> names;
    // The proxy numbers its rows under its own index for the folder, so the source index has to be
    // mapped before it is used as a parent.
    const QModelIndex root = proxy->mapFromSource(sourceRoot);
    for (int row = 0; row < proxy->rowCount(root); ++row)
        names.insert(proxy->index(row, 0, root).data().toString());
    return names;
}

// Permissions are set after the content is written and the file closed; left empty, they stay as
// the system made them. A failed assertion leaves only this helper, and the calling test goes on.
void touch(const QString &path, QFile::Permissions permissions = {})
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write("x");
    file.close();
    if (permissions)
        file.setPermissions(permissions);
}

// Tests refer to these rows by index and compare the labels letter for letter, trailing space
// included, so neither order nor spelling can change alone.
const QList<FileFilter> EditorRows = {
    {"TextFiles (*.txt)", {"*.txt"}},
    {"HTM files (htm)", {"*.htm"}},
    {"Batch files(*.bat) ", {"*.bat"}},
    {"All iles(*.*)", {"*.*"}},
};

// With both prompts on, the file decides the question: an existing one asks about replacing, a new
// one about creating.
constexpr FileDialogOptions SaveOptions{.overwritePrompt = true, .createPrompt = true,
                                        .pathMustExist = true, .noReadOnlyReturn = true};

class QtFileDialogTest : public ::testing::Test {
protected:
    // Each test gets a fresh folder, which is removed with its contents when the fixture is
    // destroyed.
    QTemporaryDir folder;
    QString path(const QString &name) const { return folder.filePath(name); }
};

TEST_F(QtFileDialogTest, ShowsTheRowLabelsExactlyAsWrittenAndFiltersOnTheirPatterns)
{
    for (const QString name : {"a.txt", "b.TXT", "c.htm", "htm", "d.bat", "e.bat.txt", "noext"})
        touch(path(name));
    ASSERT_TRUE(QDir(folder.path()).mkdir("folder.ini"));
    // Seven files and one folder. The listing is compared only when all eight are in, or a
    // half-read folder would look like a filtering fault.
    const int entries = 8;

    struct Case { int row; std::set<QString> listed; };
    // Matching ignores case (b.TXT is in row 0) and goes by the end of the name (e.bat.txt is in
    // row 0, not row 2). A bare "htm" does not match *.htm, while *.* also takes names without a
    // dot. The folder is in every row.
    const Case cases[] = {
        {0, {"a.txt", "b.TXT", "e.bat.txt", "folder.ini"}},
        {1, {"c.htm", "folder.ini"}},
        {2, {"d.bat", "folder.ini"}},
        {3, {"a.txt", "b.TXT", "c.htm", "htm", "d.bat", "e.bat.txt", "noext", "folder.ini"}},
    };

    FileDialog dialog("OpenDialog1", FileDialog::Kind::Open, EditorRows);
    dialog.fileName = path("a.txt");
    QStringList labels;
    ModalScript script;
    script.onDialog([&](QFileDialog &qt) {
        for (int i = 0; i < typeCombo(qt)->count(); ++i)
            labels << typeCombo(qt)->itemText(i);
        return true;
    });
    for (const Case &c : cases) {
        // The step may run several times while the folder is being read; choosing the same row
        // again changes nothing. `c` is captured by reference, which holds because `cases`
        // outlives the run.
        script.onDialog([&](QFileDialog &qt) {
            typeCombo(qt)->setCurrentIndex(c.row);
            const auto names = listedNames(qt, folder.path(), entries);
            if (!names)
                return false;
            EXPECT_EQ(*names, c.listed) << "row " << c.row;
            return true;
        });
    }
    script.onDialog(cancel);

    EXPECT_EQ(script.run([&] { return runFileDialog(dialog, nullptr); }), std::nullopt);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(labels, QStringList({"TextFiles (*.txt)", "HTM files (htm)", "Batch files(*.bat) ",
                                   "All iles(*.*)"}));
    // Cancel forgets nothing and records nothing.
    EXPECT_EQ(dialog.fileName, path("a.txt"));
    // The last listing step left row 3 chosen, so an index of 0 shows that the choice was not
    // taken over on cancel.
    EXPECT_EQ(dialog.filterIndex, 0);
}

TEST_F(QtFileDialogTest, GivesATypedNameAsTypedAndRemembersNameAndTypeForTheNextOpening)
{
    // Kept to show that choosing a file in another folder leaves the process's working folder
    // alone.
    const QString currentFolder = QDir::currentPath();
    FileDialog dialog("SaveDialog1", FileDialog::Kind::Save, EditorRows);
    dialog.fileName = path("start.txt");

    ModalScript first;
    first.onDialog([](QFileDialog &qt) {
        // Row 1 filters on *.htm, yet the result expected below is "report" with no extension
        // added.
        typeCombo(qt)->setCurrentIndex(1);
        return typeAndAccept(qt, "report");
    });
    EXPECT_EQ(first.run([&] { return runFileDialog(dialog, nullptr); }), path("report"));
    EXPECT_TRUE(first.finished());
    EXPECT_EQ(dialog.fileName, path("report"));
    EXPECT_EQ(dialog.filterIndex, 1);
    EXPECT_EQ(QDir::currentPath(), currentFolder);

    QString shownName, shownFolder;
    // Starts at -1, which is no row, so a step that never ran cannot pass for a remembered type.
    int shownType = -1;
    ModalScript second;
    // The same FileDialog is opened again, so the path stored by the first run has to come back
    // split: its folder as the one shown, its last part as the typed name.
    second.onDialog([&](QFileDialog &qt) {
        shownName = nameEdit(qt)->text();
        shownFolder = qt.directory().absolutePath();
        shownType = typeCombo(qt)->currentIndex();
        return cancel(qt);
    });
    EXPECT_EQ(second.run([&] { return runFileDialog(dialog, nullptr); }), std::nullopt);
    EXPECT_EQ(shownName, "report");
    EXPECT_EQ(shownFolder, QDir(folder.path()).absolutePath());
    EXPECT_EQ(shownType, 1);
}

TEST_F(QtFileDialogTest, OpenDialogTakesANameThatDoesNotExist)
{
    FileDialog dialog("OpenDialog1", FileDialog::Kind::Open, EditorRows);
    dialog.fileName = path("x");
    QString acceptText;
    ModalScript script;
    // No options are set and no box step follows, so a question about the missing file would leave
    // the script stuck and fail the test.
    script.onDialog([&](QFileDialog &qt) {
        acceptText = acceptButton(qt)->text();
        return typeAndAccept(qt, "missing.txt");
    });
    EXPECT_EQ(script.run([&] { return runFileDialog(dialog, nullptr); }), path("missing.txt"));
    // remove() strips the mnemonic marker from the string in place, so "&Open" and "Open" both
    // pass.
    EXPECT_EQ(acceptText.remove('&'), "Open");
}

// Qt reads quotes in a typed name as a list of several names; one file is
// chosen here, and a name with quotes in it is that file, not another one.
TEST_F(QtFileDialogTest, TakesATypedNameWithQuotesAsTyped)
{
    touch(path("x.txt"));
    touch(path("dq\"x.txt"));
    // The last case is the telling one: x.txt exists, so dropping the quotes would choose a real
    // but different file. The second is a full path, the others are relative to the folder shown.
    const QString cases[] = {"dq\"x.txt", path("my \"quoted\" name.txt"), "\"x.txt\""};
    for (const QString &typed : cases) {
        SCOPED_TRACE(typed.toStdString());
        FileDialog dialog("OpenDialog1", FileDialog::Kind::Open, EditorRows);
        dialog.fileName = path("start");
        ModalScript script;
        script.onDialog([&](QFileDialog &qt) {
            if (!listedNames(qt, folder.path(), 2))
                return false;
            // Typed: with the focus in the name, which Qt then leaves as it is.
            qt.activateWindow();
            nameEdit(qt)->setFocus();
            // Activation and focus can arrive through the event loop later, so the step gives up
            // this turn and is tried again before anything is typed.
            if (!nameEdit(qt)->hasFocus())
                return false;
            return typeAndAccept(qt, typed);
        });
        // absoluteFilePath() puts the folder before a relative name and gives back an absolute one
        // unchanged, so one expression serves all three cases.
        EXPECT_EQ(script.run([&] { return runFileDialog(dialog, nullptr); }),
                  QDir(folder.path()).absoluteFilePath(typed));
        EXPECT_TRUE(script.finished());
    }
}

// The questions of the overwrite and create prompts, answered Yes or No. A No
// leaves the dialog open, and the test cancels it then.
TEST_F(QtFileDialogTest, AsksBeforeReplacingOrCreatingAndStaysOpenOnNo)
{
    touch(path("old.txt"));
    struct Case {
        const char *name;
        FileDialogOptions options;
        QMessageBox::StandardButton answer;
        QString question;
        bool chosen;
    };
    // Each question names the file without its folder. The last two cases turn on every option and
    // show that an existing file still gets the replace question and a new one the create
    // question.
    const Case cases[] = {
        {"old.txt", {.overwritePrompt = true}, QMessageBox::Yes,
         "old.txt already exists.\nDo you want to replace it?", true},
        {"old.txt", {.overwritePrompt = true}, QMessageBox::No,
         "old.txt already exists.\nDo you want to replace it?", false},
        {"new.txt", {.createPrompt = true}, QMessageBox::Yes,
         "new.txt\nThis file does not exist.\nDo you want to create it?", true},
        {"new.txt", {.createPrompt = true}, QMessageBox::No,
         "new.txt\nThis file does not exist.\nDo you want to create it?", false},
        {"new.txt", SaveOptions, QMessageBox::Yes,
         "new.txt\nThis file does not exist.\nDo you want to create it?", true},
        {"old.txt", SaveOptions, QMessageBox::No,
         "old.txt already exists.\nDo you want to replace it?", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.answer == QMessageBox::Yes ? " Yes" : " No"));
        FileDialog dialog("SaveDialog1", FileDialog::Kind::Save, EditorRows, c.options);
        dialog.fileName = path("start");
        QString asked;
        bool stayedOpen = false;
        ModalScript script;
        script.onDialog([&](QFileDialog &qt) { return typeAndAccept(qt, c.name); });
        script.onBox([&](QMessageBox &box) {
            asked = box.text();
            answer(box, c.answer);
        });
        // Added only for a No. After a Yes the dialog has closed, so this step would never run and
        // finished() would be false.
        if (!c.chosen)
            script.onDialog([&](QFileDialog &qt) {
                stayedOpen = qt.isVisible();
                return cancel(qt);
            });

        const auto chosen = script.run([&] { return runFileDialog(dialog, nullptr); });
        EXPECT_TRUE(script.finished());
        EXPECT_EQ(asked, c.question);
        EXPECT_EQ(chosen, c.chosen ? std::optional(path(c.name)) : std::nullopt);
        EXPECT_EQ(stayedOpen, !c.chosen);
    }
}

// While its question is open the dialog takes no press of its own buttons,
// from an assistive tool either: it stays, and the answer decides.
TEST_F(QtFileDialogTest, TakesNoPressWhileItsQuestionIsOpen)
{
    FileDialog dialog("SaveDialog1", FileDialog::Kind::Save, EditorRows, SaveOptions);
    dialog.fileName = path("start");
    QFileDialog *qt = nullptr;
    QMessageBox *question = nullptr;
    bool stayed = false;
    ModalScript script;
    script.onDialog([&](QFileDialog &shown) {
        // The pointer stays good in the later steps because the dialog is still waiting for the
        // answer to its question and runFileDialog has not returned.
        qt = &shown;
        return typeAndAccept(shown, "new.txt");
    });
    script.onBox([&](QMessageBox &box) {
        // Presses every button of the dialog's box, Cancel among them. An accessible action calls
        // the button directly and not through window input, so the question being modal does not
        // by itself stop it.
        question = &box;
        for (QAbstractButton *button : qt->findChild<QDialogButtonBox *>("buttonBox")->buttons())
            QAccessible::queryAccessibleInterface(button)->actionInterface()->doAction(
                QAccessibleActionInterface::pressAction());
    });
    // Sixty turns of 5 ms are about 300 ms, time for a press that got through to take effect
    // before the next step looks.
    script.pause(60);  // Qt's buttons press as an animated click
    script.onBox([&](QMessageBox &box) {
        // Comparing addresses shows that the first question is still the one on top, not a second
        // one raised by the presses.
        stayed = qt->isVisible() && &box == question;
        answer(box, QMessageBox::Yes);
    });
    EXPECT_EQ(script.run([&] { return runFileDialog(dialog, nullptr); }), path("new.txt"));
    EXPECT_TRUE(script.finished());
    EXPECT_TRUE(stayed);
}

TEST_F(QtFileDialogTest, RefusesAMissingFolderAndStaysOpen)
{
    FileDialog dialog("SaveDialog1", FileDialog::Kind::Save, EditorRows, SaveOptions);
    dialog.fileName = path("start");
    QString refusal;
    ModalScript script;
    // The file is missing as well as its folder, but the first box has to be the refusal, not the
    // create question. The plain "x.txt" typed next lies in a folder that exists, so the second
    // box is the create question, answered Yes.
    script.onDialog([](QFileDialog &qt) { return typeAndAccept(qt, "gone/x.txt"); })
        .onBox([&](QMessageBox &box) {
            refusal = box.text();
            answer(box, QMessageBox::Ok);
        })
        .onDialog([](QFileDialog &qt) { return typeAndAccept(qt, "x.txt"); })
        .onBox([](QMessageBox &box) { answer(box, QMessageBox::Yes); });

    EXPECT_EQ(script.run([&] { return runFileDialog(dialog, nullptr); }), path("x.txt"));
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(refusal, path("gone/x.txt") + "\nPath does not exist.\nCheck the path and try again.");
}

// The listing learns a name is a file; another user then puts a pipe in its
// place. Its type and icon go by what the listing knows and the name: Qt's
// own provider looks again, and in the wrong instant opens the pipe, which
// waits for a writer and holds the window.
TEST_F(QtFileDialogTest, TellsTypesAndIconsWithoutOpeningTheFiles)
{
    const QString name = path("race.dat");
    // The temporary QFile creates the file and closes it at the end of the statement.
    ASSERT_TRUE(QFile(name).open(QIODevice::WriteOnly));
    QFileInfo info(name);
    // The question makes `info` store what it found, and it keeps that answer after the pipe has
    // taken the file's place.
    ASSERT_TRUE(info.isFile());  // now known, as the listing knows it
    const QByteArray pipe = QFile::encodeName(path("pipe"));
    ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
    // rename() replaces the file in one step, so the name exists throughout and at no moment looks
    // missing.
    ASSERT_EQ(::rename(pipe.constData(), QFile::encodeName(name).constData()), 0);

    FileDialog dialog("OpenDialog1", FileDialog::Kind::Open, EditorRows);
    dialog.fileName = path("start");
    PipeWriterGuard guard(QFile::encodeName(name).toStdString());
    QString type;
    ModalScript script;
    script.onDialog([&](QFileDialog &qt) {
        QAbstractFileIconProvider *icons = qt.iconProvider();
        EXPECT_NE(icons, nullptr);
        if (icons) {
            type = icons->type(info);
            // The icon itself is not looked at; the call is made for what it might open on the
            // way.
            icons->icon(info);
        }
        guard.stop();
        return cancel(qt);
    });
    script.run([&] { return runFileDialog(dialog, nullptr); });
    // Also called in the step above; this call covers a run whose step was never reached, so the
    // guard is stopped before it is asked.
    guard.stop();
    EXPECT_FALSE(guard.neededWriter()) << "the dialog opened the file to tell its type";
    EXPECT_EQ(type, QStringLiteral("dat File"));
}

TEST_F(QtFileDialogTest, NamesEveryControlForAssistiveTools)
{
    FileDialog dialog("SaveDialog1", FileDialog::Kind::Save, EditorRows, SaveOptions);
    dialog.fileName = path("start");
    QStringList unnamed;
    ModalScript script;
    script.onDialog([&](QFileDialog &qt) {
        for (QWidget *widget : qt.findChildren<QWidget *>()) {
            // Only widgets a user can operate are held to the rule: buttons, line edits, combo
            // boxes and item views. Labels and plain containers are passed over.
            const bool operable = qobject_cast<QAbstractButton *>(widget) || qobject_cast<QLineEdit *>(widget)
                || qobject_cast<QComboBox *>(widget) || qobject_cast<QAbstractItemView *>(widget);
            // isVisibleTo() leaves out controls the dialog itself keeps hidden, which need no
            // name.
            if (!operable || !widget->isVisibleTo(&qt))
                continue;
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
            if (!accessible || accessible->text(QAccessible::Name).isEmpty())
                unnamed << widget->objectName() + " " + widget->metaObject()->className();
        }
        return cancel(qt);
    });
    script.run([&] { return runFileDialog(dialog, nullptr); });
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(", ").toStdString();
}

TEST_F(QtFileDialogTest, RefusesWhatCannotBeWrittenWithNoReadOnlyReturn)
{
    // One hex digit each for owner, current user, group and others, with 4 for read, 2 for write
    // and 1 for execute. On a folder, 0x5555 lets everyone list and enter it but not add or remove
    // files.
    const QFile::Permissions everyone(0x7777), readable(0x4444), writable(0x6666), readOnlyFolder(0x5555);
    // QTemporaryDir makes its folder for the owner alone, so it is opened up before the checks run
    // under `OrdinaryUser`.
    QFile::setPermissions(folder.path(), everyone);
    touch(path("locked.txt"), readable);
    touch(path("open.txt"), writable);
    ASSERT_TRUE(QDir(folder.path()).mkdir("shut"));
    // Has to be written before the folder is shut on the next line, after which an ordinary user
    // could not create it.
    touch(path("shut/inside.txt"), writable);
    QFile::setPermissions(path("shut"), readOnlyFolder);

    struct Case { QString name; QString refusal; };
    // An empty refusal means the name is accepted. shut/inside.txt is writable itself, yet its
    // folder decides; for gone/new.txt the missing folder is what gets reported.
    const Case cases[] = {
        {"locked.txt", "\nThis file is set to read-only.\nTry again with a different file name."},
        {"open.txt", ""},
        {"new.txt", ""},
        {"shut/new.txt", "\nThe folder is write-protected.\nTry again with a different file name."},
        {"shut/inside.txt", "\nThe folder is write-protected.\nTry again with a different file name."},
        {"gone/new.txt", "\nPath does not exist.\nCheck the path and try again."},
    };
    {
        // The block ends this object's life before the permissions are put back below.
        const OrdinaryUser user;
        for (const Case &c : cases) {
            const QString expected = c.refusal.isEmpty() ? QString() : path(c.name) + c.refusal;
            EXPECT_EQ(refusalOf(SaveOptions, path(c.name)), expected) << c.name.toStdString();
            // Without the options nothing is refused.
            EXPECT_EQ(refusalOf({}, path(c.name)), QString()) << c.name.toStdString();
        }
    }
    // Without write permission on the folder, its file could not be deleted when the temporary
    // folder is cleaned up.
    QFile::setPermissions(path("shut"), everyone);
}

TEST_F(QtFileDialogTest, TheRealDialogRefusesAReadOnlyFileAndStaysOpen)
{
    QFile::setPermissions(folder.path(), QFile::Permissions(0x7777));
    touch(path("locked.txt"), QFile::Permissions(0x4444));
    FileDialog dialog("SaveDialog1", FileDialog::Kind::Save, EditorRows, SaveOptions);
    dialog.fileName = path("start");
    QString refusal;
    ModalScript script;
    // locked.txt exists and the overwrite prompt is on, but the first box has to be the refusal,
    // so the write check comes before the replace question.
    script.onDialog([](QFileDialog &qt) { return typeAndAccept(qt, "locked.txt"); })
        .onBox([&](QMessageBox &box) {
            refusal = box.text();
            answer(box, QMessageBox::Ok);
        })
        .onDialog(cancel);
    // Made after the files and their permissions are in place, and just before the dialog runs.
    const OrdinaryUser user;
    EXPECT_EQ(script.run([&] { return runFileDialog(dialog, nullptr); }), std::nullopt);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(refusal, path("locked.txt") + "\nThis file is set to read-only.\nTry again with a different file name.");
}

} // namespace
