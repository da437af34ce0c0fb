// The window as assistive technology reads it in the process: what each
// picture and label is and is called, that its Press does what a click at its
// place does and nothing where a click cannot reach it, the tool bar's names
// and presses, and the status text.

#include "PlayerStrip.h"
#include "PrintQString.h"
#include "RichEditBox.h"
#include "WindowFixture.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QSignalSpy>
#include <QSizeGrip>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <vector>

namespace {

using Handler = void (TForm1::*)(QObject *);

QAccessibleInterface *accessible(QObject *object)
{
    QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(object);
    EXPECT_NE(interface, nullptr);
    return interface;
}

QString nameOf(QObject *object) { return accessible(object)->text(QAccessible::Name); }

QStringList actionsOf(QObject *object)
{
    QAccessibleActionInterface *actions = accessible(object)->actionInterface();
    return actions ? actions->actionNames() : QStringList();
}

// A menu's item as assistive technology lists it, by its caption.
QAccessibleInterface *menuItem(QMenu *menu, const char *caption)
{
    QAccessibleInterface *list = accessible(menu);
    for (int i = 0; list && i < list->childCount(); ++i)
        if (list->child(i)->text(QAccessible::Name) == QString::fromUtf8(caption))
            return list->child(i);
    return nullptr;
}

// Asks for a press as a screen reader does; it is carried out from the event loop.
void requestPress(QObject *object)
{
    accessible(object)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

void pressAndWait(QObject *object)
{
    requestPress(object);
    QCoreApplication::processEvents();
}

GraphicControl *control(TForm1 &form, const char *name)
{
    auto *widget = form.clientSurface()->findChild<GraphicControl *>(QLatin1String(name), Qt::FindDirectChildrenOnly);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// Everything a handler may change: the shown controls and menus, the window
// colour, and what was asked of the user.
QStringList state(Scripted &s)
{
    QStringList shown;
    for (QWidget *w : s.form.clientSurface()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (w->isVisible())
            shown << w->objectName();
    for (QAction *menu : s.form.menuBar()->actions())
        if (menu->isVisible())
            shown << menu->text();
    shown << QString::number(int(s.form.Color()));
    for (const ShownMessage &m : s.prompts->messages)
        shown << m.text;
    for (const QString &dialog : s.prompts->fileDialogs)
        shown << dialog;
    return shown;
}

void prepare(Scripted &s, const std::vector<Handler> &page)
{
    s.prompts->answers = {MsgResult::No};  // the exit question
    s.prompts->files = {std::nullopt};      // the player's open dialog
    for (Handler move : page)
        (s.form.*move)(nullptr);
    showWindow(s.form);
}

const std::vector<Handler> StartPage = {};
const std::vector<Handler> EditorPage = {&TForm1::Image2Click};
const std::vector<Handler> AboutPage = {&TForm1::Image3Click};
const std::vector<Handler> CodingPage = {&TForm1::Image2Click, &TForm1::CodeDecode1Click};
const std::vector<Handler> PlayerPage = {&TForm1::Image11Click};

TEST(Accessibility, PicturesAndLabelsAreButtonsImagesOrLabelsNamedByTheirWords)
{
    Scripted s;
    struct Case {
        const char *control;
        QAccessible::Role role;
        const char *name;
    };
    const Case cases[] = {
        {"Image1", QAccessible::Graphic, "Quillvane"},
        {"Image2", QAccessible::Button, "Open Editor"},
        {"Image3", QAccessible::Button, "About"},
        {"Image4", QAccessible::Button, "Quit"},
        {"Image5", QAccessible::Graphic, "QUILLVANE"},
        {"Image6", QAccessible::Button, "<<Back"},
        {"Label1", QAccessible::Button, "<<Back"},
        {"Label2", QAccessible::StaticText, "Encode-Compress"},
        {"Label3", QAccessible::StaticText, "Decode"},
        {"Label4", QAccessible::Button, "<<Back"},
        {"Label5", QAccessible::StaticText, "Wait, coding..."},
        {"Label6", QAccessible::StaticText, "Wait, decoding..."},
        {"Image9", QAccessible::Graphic, "Quillvane Player"},
        {"Image10", QAccessible::Button, "Open File"},
        {"Image11", QAccessible::Button, "Open Quillvane Player"},
        {"Label7", QAccessible::Button, "<<Back"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.control);
        GraphicControl *widget = control(s.form, c.control);
        EXPECT_EQ(accessible(widget)->role(), c.role);
        EXPECT_EQ(nameOf(widget), QString::fromUtf8(c.name));
        if (auto *label = qobject_cast<LabelControl *>(widget))
            EXPECT_TRUE(label->accessibleName().isEmpty()) << "a label is named by its caption alone";
    }
}

TEST(Accessibility, PressDoesWhatAClickAtItsPlaceDoes)
{
    struct Case {
        const char *what;
        std::vector<Handler> page;
        const char *control;
        QPoint clickPoint;  // on the surface; none: the control's middle
    };
    const Case cases[] = {
        {"Open Editor", StartPage, "Image2", {}},
        {"About", StartPage, "Image3", {}},
        {"Quit", StartPage, "Image4", {}},
        {"Open the player", StartPage, "Image11", {}},
        {"back from the editor", EditorPage, "Label1", {}},
        {"back from About", AboutPage, "Image6", {}},
        {"back from coding", CodingPage, "Label4", {}},
        {"back from the player", PlayerPage, "Label7", {}},
        {"open a media file", PlayerPage, "Image10", {20, 60}},
        {"the strip of Image11 right of the video panel", PlayerPage, "Image11", {725, 200}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Scripted clicked, pressed;
        prepare(clicked, c.page);
        prepare(pressed, c.page);
        const QStringList before = state(pressed);
        GraphicControl *target = control(clicked.form, c.control);
        QSignalSpy clicks(target, &GraphicControl::clicked);
        clickAt(clicked.form, c.clickPoint.isNull() ? target->geometry().center() : c.clickPoint);
        ASSERT_EQ(clicks.count(), 1);

        GraphicControl *button = control(pressed.form, c.control);
        QSignalSpy presses(button, &GraphicControl::clicked);
        ASSERT_EQ(actionsOf(button), QStringList{QAccessibleActionInterface::pressAction()});
        requestPress(button);
        EXPECT_EQ(state(pressed), before) << "the press waits for the event loop, so its caller has its answer";
        QCoreApplication::processEvents();
        EXPECT_EQ(presses.count(), 1);
        EXPECT_EQ(state(pressed), state(clicked));
    }
}

TEST(Accessibility, NoPressWhereAClickCannotReach)
{
    struct Case {
        const char *what;
        std::vector<Handler> page;
        const char *control;
    };
    const Case cases[] = {
        {"Label1 hidden on the Start page", StartPage, "Label1"},
        {"Image6 hidden on the Start page", StartPage, "Image6"},
        {"Image10 hidden on the Start page", StartPage, "Image10"},
        {"Image2 under the player's background", PlayerPage, "Image2"},
        {"Image3 under the player's background", PlayerPage, "Image3"},
        {"Image4 under the player's background", PlayerPage, "Image4"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Scripted s;
        prepare(s, c.page);
        const QStringList before = state(s);
        GraphicControl *widget = control(s.form, c.control);
        QSignalSpy clicks(widget, &GraphicControl::clicked);
        EXPECT_TRUE(actionsOf(widget).isEmpty());
        EXPECT_TRUE(accessible(widget)->state().invisible) << "not shown to assistive tools either";
        pressAndWait(widget);
        EXPECT_EQ(state(s), before);
        // The mouse agrees: a click at its middle goes elsewhere.
        clickOn(s.form, widget);
        EXPECT_EQ(clicks.count(), 0);
    }
}

TEST(Accessibility, APressIsCheckedAgainWhenItIsCarriedOut)
{
    Scripted s;
    prepare(s, StartPage);
    // Both asked for on the Start page; About hides Open Editor before its turn.
    requestPress(s.form.Image3);
    requestPress(s.form.Image2);
    QCoreApplication::processEvents();
    EXPECT_TRUE(s.form.Image5->isVisible());
    EXPECT_FALSE(s.form.RichEdit1->isVisible());
    EXPECT_FALSE(s.form.ToolBar1->isVisible());
}

TEST(Accessibility, ToolBarButtonsAreNamedByTheirCommandAndPressableWhileEnabled)
{
    Scripted s;
    prepare(s, EditorPage);
    TForm1 &f = s.form;
    const std::pair<QToolButton *, const char *> buttons[] = {
        {f.ToolButton1, "New"},   {f.ToolButton2, "Open"}, {f.ToolButton3, "Save As"},
        {f.ToolButton4, "Save"},  {f.ToolButton6, "Cut"},  {f.ToolButton7, "Copy"},
        {f.ToolButton5, "Paste"}, {f.ToolButton8, "Font"}, {f.ToolButton9, "Find"},
    };
    for (const auto &[button, command] : buttons) {
        EXPECT_EQ(accessible(button)->role(), QAccessible::Button);
        EXPECT_EQ(nameOf(button), QLatin1String(command));
        EXPECT_EQ(actionsOf(button).isEmpty(), !button->isEnabled()) << command;
    }
    // The captions stay as defined.
    EXPECT_EQ(f.ToolButton3->defaultAction()->text(), QStringLiteral("&save as"));
    EXPECT_EQ(f.ToolButton8->defaultAction()->text(), QStringLiteral("&FontChange"));
    EXPECT_EQ(f.ToolButton9->defaultAction()->text(), QStringLiteral("ToolButton9"));

    EXPECT_TRUE(actionsOf(f.ToolButton6).isEmpty()) << "Cut without a selection";
    f.RichEdit1->setPlainText(QStringLiteral("some text"));
    f.activateWindow();
    f.RichEdit1->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.RichEdit1->hasFocus(); }));
    f.RichEdit1->selectAll();
    EXPECT_EQ(actionsOf(f.ToolButton6), QStringList{QAccessibleActionInterface::pressAction()});
    EXPECT_EQ(actionsOf(f.ToolButton7), QStringList{QAccessibleActionInterface::pressAction()});

    // New, pressed: carried out from the event loop.
    requestPress(f.ToolButton1);
    EXPECT_FALSE(f.RichEdit1->document()->isEmpty());
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.RichEdit1->document()->isEmpty());
}

// A press of a menu item is answered before its command runs: a command that
// opens a box would otherwise hold the answer until the box is closed.
TEST(Accessibility, AMenuItemsPressIsCarriedOutFromTheEventLoop)
{
    Scripted s;
    prepare(s, EditorPage);
    QAccessibleInterface *item = menuItem(s.form.CPUtype1, "Processor family");
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->actionInterface(), nullptr);

    item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(s.prompts->messages.empty()) << "the command ran inside the press";
    QCoreApplication::processEvents();
    ASSERT_EQ(s.prompts->messages.size(), 1u);
    EXPECT_EQ(s.prompts->messages[0].caption, QStringLiteral("Processor type"));
}

// A hidden menu's items stay in the tree an assistive tool reads; a press of
// one, or of a hidden item, does nothing on a page that does not offer it.
TEST(Accessibility, NoMenuCommandWhereTheItemIsHidden)
{
    struct Case {
        const char *what;
        std::vector<Handler> page;
        QMenu *TForm1::*menu;
        const char *item;
    };
    const Case cases[] = {
        {"About, hidden in Help on the Coding page", CodingPage, &TForm1::Help1, "About"},
        {"File > Open on the Coding page", CodingPage, &TForm1::File1, "Open..."},
        {"CPU type on the Start page", StartPage, &TForm1::CPUtype1, "Processor family"},
        {"File > New on the About page", AboutPage, &TForm1::File1, "New"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Scripted s;
        prepare(s, c.page);
        s.form.RichEdit1->setPlainText(QStringLiteral("kept"));
        const QStringList before = state(s);
        QAccessibleInterface *item = menuItem(s.form.*c.menu, c.item);
        ASSERT_NE(item, nullptr);
        item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCoreApplication::processEvents();
        EXPECT_EQ(state(s), before);
        EXPECT_EQ(s.form.RichEdit1->toPlainText(), QStringLiteral("kept"));
    }
}

// While a box or dialog is open the window takes no clicks, and no press of
// an assistive tool either; once it is closed, the same presses work.
TEST(Accessibility, NoPressReachesTheWindowWhileABoxIsOpen)
{
    Scripted s;
    prepare(s, EditorPage);
    s.form.RichEdit1->setPlainText(QStringLiteral("kept"));
    s.form.RichEdit1->document()->setModified(false);
    QSignalSpy stripPresses(s.form.MediaPlayer1, &PlayerStrip::pressed);
    QAbstractButton *play = s.form.MediaPlayer1->button(PlayerButton::Play);
    const auto pressEverything = [&] {
        requestPress(s.form.ToolButton1);                                               // New
        menuItem(s.form.CPUtype1, "Processor family")->actionInterface()->doAction(
            QAccessibleActionInterface::pressAction());
        pressAndWait(control(s.form, "Label1"));                                        // <<Back
        play->setEnabled(true);
        accessible(play)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTest::qWait(300);  // Qt's own buttons press as an animated click
    };

    {
        QDialog box(&s.form);
        box.setWindowModality(Qt::ApplicationModal);
        box.show();
        ASSERT_EQ(QApplication::activeModalWidget(), &box);
        const QStringList before = state(s);
        pressEverything();
        EXPECT_EQ(state(s), before);
        EXPECT_EQ(s.form.RichEdit1->toPlainText(), QStringLiteral("kept"));
        EXPECT_EQ(stripPresses.count(), 0);
    }
    pressEverything();
    EXPECT_TRUE(s.form.RichEdit1->document()->isEmpty()) << "New";
    EXPECT_EQ(s.prompts->messages.size(), 1u) << "Processor family";
    EXPECT_TRUE(s.form.Image2->isVisible()) << "<<Back";
    EXPECT_EQ(stripPresses.count(), 1);
}

TEST(Accessibility, TheStatusTextIsTheStatusLabelsText)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("read me.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("text");
    file.close();
    Scripted s;
    prepare(s, EditorPage);
    s.prompts->files = {path};
    s.form.Open1Click(nullptr);
    auto *label = s.form.StatusBar1->findChild<QLabel *>(QStringLiteral("StatusText"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(accessible(label)->role(), QAccessible::StaticText);
    EXPECT_EQ(nameOf(label), path);
    s.form.New1Click(nullptr);
    EXPECT_EQ(nameOf(label), QString());
    // The bar's grip and the client area (which takes the focus from a
    // click, and its arrow keys then scroll the page) show no words, so they
    // are named by what they are.
    EXPECT_EQ(nameOf(s.form.centralWidget()), QStringLiteral("Window contents"));
    auto *grip = s.form.StatusBar1->findChild<QSizeGrip *>();
    ASSERT_NE(grip, nullptr);
    EXPECT_EQ(nameOf(grip), QStringLiteral("Resize window"));
}

} // namespace
