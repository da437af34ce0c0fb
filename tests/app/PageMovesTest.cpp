// Every page move, checked against the five pages as whole combinations of
// visible controls, visible menus and window colour.

#include "PlayerStrip.h"
#include "RichEditBox.h"
#include "ScriptedPrompts.h"
#include "VideoPanel.h"
#include "TForm1.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using Handler = void (TForm1::*)(QObject *);

// The sets hold object names and are complete: a control or menu that is not listed must be
// hidden, so a page change has to be entered here in full.
struct Page {
    const char *name;
    std::set<std::string> controls;  // visible besides StatusBar1
    std::set<std::string> menus;
    SystemColour colour;
};

const std::set<std::string> StartControls = {"Image1", "Image2", "Image3", "Image4", "Image11"};

const Page Start{"Start", StartControls, {}, SystemColour::clWindowText};
const Page Editor{"Editor", {"ToolBar1", "Label1", "RichEdit1"},
                  {"File1", "Edit3", "Codingdecoding1", "CPUtype1", "Help1"}, SystemColour::clBtnFace};
const Page About{"About", {"Image5", "Image6"}, {}, SystemColour::clWindowText};
const Page Coding{"Coding",
                  {"Label2", "Label3", "Label4", "Edit4", "Edit5", "Edit6", "Edit7", "Button2", "Button3",
                   "Button4", "Button5", "Button6", "Button7"},
                  {"Help1"},
                  SystemColour::clWindowText};
// Holds all five controls of the Start page as well: opening the player hides none of them but
// lays its own controls over some.
const Page Player{"Player",
                  {"Image1", "Image2", "Image3", "Image4", "Image11", "Image9", "Image10", "Label7", "Panel1",
                   "MediaPlayer1"},
                  {},
                  SystemColour::clWindowText};

// The triggers run in order on a fresh form. `expected` is a reference, so it must name an object
// that outlives the test parameters, such as the Page constants above; a temporary would dangle.
struct Move {
    const char *name;
    std::vector<Handler> triggers;
    const Page &expected;
};

// A control left out of this list is not checked at all, even if a page names it. Label5 and
// Label6 are here but in no page's set, so they must be hidden on all five pages.
std::vector<QWidget *> allControls(TForm1 &f)
{
    return {f.Image1,  f.Image2,  f.Image3,  f.Image4,    f.Image5,     f.Image6,   f.Label1,  f.Label2,
            f.Label3,  f.Label4,  f.Label5,  f.Label6,    f.Image9,     f.Image10,  f.Image11, f.Label7,
            f.RichEdit1, f.ToolBar1, f.StatusBar1, f.Edit4, f.Button2,  f.Edit5,    f.Button3, f.Button4,
            f.Edit6,   f.Button5, f.Edit7,   f.Button6,   f.Button7,    f.MediaPlayer1, f.Panel1};
}

void expectPage(TForm1 &f, const Page &page)
{
    SCOPED_TRACE(page.name);
    for (QWidget *control : allControls(f)) {
        const std::string name = control->objectName().toStdString();
        const bool expected = name == "StatusBar1" || page.controls.count(name) > 0;
        // isHidden() reads the control's own state. isVisible() would be false throughout, because
        // these tests never show the form and a child counts as visible only when its window is.
        EXPECT_EQ(!control->isHidden(), expected) << name;
    }
    for (QMenu *menu : {f.File1, f.Edit3, f.Codingdecoding1, f.CPUtype1, f.Help1}) {
        const std::string name = menu->objectName().toStdString();
        // A menu's place in the menu bar is its menuAction(); the QMenu widget itself is visible
        // only while it is popped up.
        EXPECT_EQ(menu->menuAction()->isVisible(), page.menus.count(name) > 0) << name;
    }
    EXPECT_EQ(f.Color(), page.colour);
}

class PageMoves : public ::testing::TestWithParam<Move> {};

} // namespace

TEST_P(PageMoves, LeadToTheirPage)
{
    TForm1 form(std::make_unique<ScriptedPrompts>());
    for (Handler handler : GetParam().triggers)
        (form.*handler)(nullptr);
    expectPage(form, GetParam().expected);
}

// The cases walk to a page from where a user would stand. Label4ToStartNotEditor is the one to
// remember: the Coding page is reached from the Editor, yet leaving it leads to Start, and a
// further Image2Click is needed to see the Editor again.
INSTANTIATE_TEST_SUITE_P(
    EveryMove, PageMoves,
    ::testing::Values(
        Move{"AtStart", {}, Start},
        Move{"Image2ToEditor", {&TForm1::Image2Click}, Editor},
        Move{"Label1BackToStart", {&TForm1::Image2Click, &TForm1::Label1Click}, Start},
        Move{"Image3ToAbout", {&TForm1::Image3Click}, About},
        Move{"Image6BackToStart", {&TForm1::Image3Click, &TForm1::Image6Click}, Start},
        Move{"About1FromEditor", {&TForm1::Image2Click, &TForm1::About1Click}, About},
        Move{"About1ThenImage6", {&TForm1::Image2Click, &TForm1::About1Click, &TForm1::Image6Click}, Start},
        Move{"CodeDecode1ToCoding", {&TForm1::Image2Click, &TForm1::CodeDecode1Click}, Coding},
        Move{"Label4ToStartNotEditor", {&TForm1::Image2Click, &TForm1::CodeDecode1Click, &TForm1::Label4Click}, Start},
        Move{"EditorAgainAfterCoding", {&TForm1::Image2Click, &TForm1::CodeDecode1Click, &TForm1::Label4Click, &TForm1::Image2Click}, Editor},
        Move{"Image11ToPlayer", {&TForm1::Image11Click}, Player},
        Move{"Image11AgainChangesNothing", {&TForm1::Image11Click, &TForm1::Image11Click}, Player},
        Move{"Label7BackToStart", {&TForm1::Image11Click, &TForm1::Label7Click}, Start}),
    [](const ::testing::TestParamInfo<Move> &info) { return std::string(info.param.name); });

// About1 is shown at the start and on the first Editor visit, goes with CodeDecode1Click, and is
// still hidden when the Editor comes back by way of Start.
TEST(AboutItem, StaysHiddenAfterTheFirstCodingPageVisit)
{
    TForm1 form(std::make_unique<ScriptedPrompts>());
    EXPECT_TRUE(form.About1->isVisible());
    form.Image2Click(nullptr);
    EXPECT_TRUE(form.About1->isVisible());
    form.CodeDecode1Click(nullptr);
    EXPECT_FALSE(form.About1->isVisible());
    form.Label4Click(nullptr);
    form.Image2Click(nullptr);
    EXPECT_FALSE(form.About1->isVisible()) << "no move shows About again";
    // Checked after the same moves, so the loss is About1's and not shared by these two items.
    EXPECT_TRUE(form.QVEhomepage1->isVisible());
    EXPECT_TRUE(form.Codingdecodinghelp1->isVisible());
}

TEST(PageState, SurvivesLeavingAndComingBack)
{
    TForm1 form(std::make_unique<ScriptedPrompts>());
    form.Image2Click(nullptr);
    form.RichEdit1->setPlainText(QStringLiteral("kept text"));
    form.CodeDecode1Click(nullptr);
    QLineEdit *const fields[] = {form.Edit4, form.Edit5, form.Edit6, form.Edit7};
    // Each field gets a text made from its own name, such as /tmp/Edit4, so a value that came back
    // in the wrong field would be noticed.
    for (QLineEdit *field : fields)
        field->setText(QStringLiteral("/tmp/") + field->objectName());
    // The way back to the Coding page goes through Start and the Editor, so the editor's text is
    // checked in passing.
    form.Label4Click(nullptr);
    form.Image2Click(nullptr);
    EXPECT_EQ(form.RichEdit1->toPlainText(), QStringLiteral("kept text"));
    form.CodeDecode1Click(nullptr);
    for (QLineEdit *field : fields)
        EXPECT_EQ(field->text(), QStringLiteral("/tmp/") + field->objectName());
}
