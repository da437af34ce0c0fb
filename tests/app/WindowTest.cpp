// The window as defined: its controls, pictures, labels, menus and bars, where
// they are, how they look and in which order focus moves through them.

#include "HelpViewer.h"
#include "JpegPicture.h"
#include "PlayerStrip.h"
#include "RichEditBox.h"
#include "WindowFixture.h"
#include "VideoPanel.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One row of the expected layout. The name is the object name the control is looked up by, and the
// geometry is relative to the client surface, not to the window with its menu bar.
struct Placement {
    const char *name;
    QRect geometry;
    Qt::CursorShape cursor;
};

// Short aliases for the two shapes that nearly every row of the table uses; only the text field
// needs another.
constexpr Qt::CursorShape Arrow = Qt::ArrowCursor;
constexpr Qt::CursorShape Hand = Qt::PointingHandCursor;

// Left, top, width, height and cursor of every control, in definition order.
const Placement Controls[] = {
    {"Image1", {0, 0, 745, 489}, Arrow},         {"Image2", {350, 40, 273, 49}, Hand},
    {"Image3", {492, 100, 145, 65}, Hand},       {"Image4", {520, 224, 105, 41}, Hand},
    {"Image5", {0, 0, 745, 489}, Arrow},         {"Image6", {320, 50, 105, 25}, Hand},
    {"Label1", {24, 96, 55, 18}, Hand},          {"Label2", {304, 24, 190, 27}, Arrow},
    {"Label3", {312, 176, 80, 27}, Arrow},       {"Label4", {328, 464, 62, 22}, Hand},
    {"Label5", {48, 168, 147, 27}, Arrow},       {"Label6", {48, 336, 173, 27}, Arrow},
    {"Image9", {0, 0, 745, 481}, Arrow},         {"Image10", {8, 40, 276, 49}, Hand},
    {"Image11", {344, 184, 393, 33}, Hand},      {"Label7", {240, 48, 49, 17}, Hand},
    {"RichEdit1", {8, 128, 729, 321}, Qt::IBeamCursor}, {"ToolBar1", {0, 0, 748, 25}, Arrow},
    {"StatusBar1", {0, 511, 748, 28}, Arrow},    {"Edit4", {40, 72, 265, 21}, Arrow},
    {"Button2", {312, 72, 65, 25}, Arrow},       {"Edit5", {392, 72, 233, 21}, Arrow},
    {"Button3", {632, 72, 65, 25}, Arrow},       {"Button4", {328, 128, 153, 25}, Arrow},
    {"Edit6", {48, 232, 225, 21}, Arrow},        {"Button5", {280, 232, 81, 25}, Arrow},
    {"Edit7", {392, 232, 241, 21}, Arrow},       {"Button6", {640, 232, 75, 25}, Arrow},
    {"Button7", {304, 280, 129, 25}, Arrow},     {"MediaPlayer1", {400, 432, 280, 25}, Arrow},
    {"Panel1", {104, 88, 609, 305}, Arrow},
};

} // namespace

// Checks what can be read from the window itself before it is shown, then the one size that needs
// a shown window.
TEST(Window, IsDefinedAsTheProgramsOneWindow)
{
    Scripted s;
    TForm1 &f = s.form;
    EXPECT_EQ(f.objectName(), QStringLiteral("Form1"));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Quillvane"));
    EXPECT_EQ(f.font().family(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(f.font().pixelSize(), 11);
    // The extra parentheses around the expected list keep the macro from splitting its arguments
    // at the commas inside the braces, which the preprocessor does not treat as grouping. Similar
    // comparisons below need them too.
    EXPECT_EQ(f.windowIcon().availableSizes(), (QList<QSize>{{16, 16}, {32, 32}}));
    // Read before the window is shown, so that a window manager has had no chance to move it.
    EXPECT_EQ(f.pos(), QPoint(256, 127));
    EXPECT_LT(f.minimumWidth(), 748) << "resizable";
    EXPECT_GT(f.maximumWidth(), 748);
    EXPECT_FALSE(f.menuBar()->isNativeMenuBar()) << "the bar's height is part of the window's layout";
    // The central widget gets its laid-out size only once the window is shown. The expected height
    // agrees with the table above: the status bar starts at 511 and is 28 high, which ends at 539.
    showWindow(f);
    EXPECT_EQ(f.centralWidget()->size(), QSize(748, 539)) << "client area below the menu bar";
}

// Made whole, and as the program makes it: the Start page first, the rest once it has been drawn.
class WindowEitherWay : public ::testing::TestWithParam<TForm1::Creation> {};

// Runs once for each way of making the window, and holds both to the same table, so controls made
// late must end up exactly where and in the order they would be if made at once.
TEST_P(WindowEitherWay, HoldsEveryControlInPlaceAndInOrder)
{
    Scripted s(GetParam());
    // Returns at once for a window made whole. For the other kind it shows the window and waits,
    // and must come before the list of children is taken, or the late controls would be missing
    // from it.
    finishMaking(s.form);
    // Qt keeps sibling widgets in stacking order in this list: a later child lies above an earlier
    // one. The index therefore tells both the order of creation and what covers what.
    const QObjectList children = s.form.clientSurface()->children();
    // Starts below the first valid index, so that a control at index 0 passes.
    int previous = -1;
    for (const Placement &p : Controls) {
        // Direct children only, so a widget of the same name nested deeper, inside one of the
        // composite controls, cannot stand in for the control itself.
        auto *control = s.form.clientSurface()->findChild<QWidget *>(QLatin1String(p.name), Qt::FindDirectChildrenOnly);
        ASSERT_NE(control, nullptr) << p.name;
        EXPECT_EQ(control->geometry(), p.geometry) << p.name;
        EXPECT_EQ(control->cursor().shape(), p.cursor) << p.name;
        const int index = static_cast<int>(children.indexOf(control));
        // Only a rising index is asked for, not consecutive ones, so children that are not in the
        // table may lie between two rows without failing the test. A new control in the table must
        // be entered at its place in the creation order.
        EXPECT_GT(index, previous) << p.name << " is stacked out of definition order";
        previous = index;
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name).isEmpty()) << p.name;
    }
}

TEST(Window, PicturesAreDecodedAtTheirOwnSize)
{
    Scripted s;
    // These are the sizes of the decoded pictures, not of the controls in the table above:
    // Image2's picture is 276 wide in a control of 273, and Image3's is 200 x 55 in a control of
    // 145 x 65. A control must keep the picture unscaled.
    const std::pair<PictureControl *, QSize> pictures[] = {
        {s.form.Image1, {749, 473}}, {s.form.Image2, {276, 49}},  {s.form.Image3, {200, 55}},
        {s.form.Image4, {200, 55}},  {s.form.Image5, {768, 556}}, {s.form.Image6, {93, 20}},
        {s.form.Image9, {749, 473}}, {s.form.Image10, {276, 49}}, {s.form.Image11, {365, 36}},
    };
    for (const auto &[control, size] : pictures)
        EXPECT_EQ(control->picture().size(), size) << control->objectName().toStdString();
}

// The pictures decode side by side, started by the window or before it (as
// the program does): each control still holds its own file's picture, pixel
// for pixel as one decode alone gives it.
TEST(Window, EachPictureIsItsOwnFilesDecodedAlone)
{
    // The first round leaves it to the window to start decoding, the second starts it beforehand.
    // Each round makes its own window, so the pictures compared belong to that way of starting.
    for (const bool early : {false, true}) {
        SCOPED_TRACE(early ? "decoding started before the window" : "decoding started by the window");
        if (early)
            TForm1::startDecodingPictures();
        Scripted s;
        const auto pictures = s.form.clientSurface()->findChildren<PictureControl *>(Qt::FindDirectChildrenOnly);
        // Nine is the number of Image rows in the table. Stopping here also keeps the loop below
        // from passing without comparing anything if no control were found.
        ASSERT_EQ(pictures.size(), 9);
        for (const PictureControl *control : pictures) {
            // The object name selects the file, so Image2 is compared with :/pictures/Image2.jpg.
            // A picture handed to the wrong control shows up as a difference here.
            QFile file(QStringLiteral(":/pictures/%1.jpg").arg(control->objectName()));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << control->objectName().toStdString();
            // Decoded here on its own as the reference. The null check after it matters because
            // two null images compare equal, and a decoder failing on both sides would otherwise
            // pass.
            const QImage alone = decodeJpeg(file.readAll());
            ASSERT_FALSE(alone.isNull());
            EXPECT_EQ(control->picture(), alone) << control->objectName().toStdString();
        }
    }
}

TEST(Window, PictureSmallerThanItsControlLetsTheWindowColourShow)
{
    Scripted s;
    showWindow(s.form);
    // Image1 is 749 x 473 in a 745 x 489 control: below row 473 the window colour shows.
    const QImage shot = s.form.clientSurface()->grab().toImage();
    // Image1 lies at the surface's origin, so surface and control coordinates agree. Row 480 is
    // past the picture's last row, 472, but still inside the control, whose last row is 488.
    EXPECT_EQ(shot.pixelColor(10, 480), systemColour(SystemColour::clWindowText));
    // Goes to the editor page, back to the Start page and from there to the page with Image5, the
    // way a user would get there, so the handlers run in an order they can meet in use.
    s.form.Image2Click(nullptr);
    s.form.Label1Click(nullptr);
    s.form.Image3Click(nullptr);
    // Image5 (768 x 556) is clipped to its 745 x 489 control.
    const QImage about = s.form.clientSurface()->grab().toImage();
    // Column 744 is the last one the control has. With clipping it shows the picture's own column
    // 744; if the picture were scaled to fit, it would show one from near column 767 instead.
    EXPECT_EQ(about.pixelColor(744, 100), s.form.Image5->picture().pixelColor(744, 100));
}

// Checks the colours the labels hold; the test of every label further down checks the pixels they
// paint.
TEST(Window, LabelsArePaintedInTheWindowsCurrentColour)
{
    Scripted s;
    EXPECT_EQ(s.form.Label1->font().family(), QStringLiteral("Arial Black"));
    EXPECT_EQ(s.form.Label1->font().pixelSize(), 13);
    EXPECT_EQ(s.form.Label1->textColour(), clRed);
    EXPECT_EQ(s.form.Label5->textColour(), clBlue);
    s.form.Image2Click(nullptr);
    // Read after the move to the editor page, because the background a label reports goes with the
    // page, while its text colour is its own.
    EXPECT_EQ(s.form.Label1->backgroundColour(), systemColour(SystemColour::clBtnFace));
    EXPECT_EQ(s.form.Label7->backgroundColour(), systemColour(SystemColour::clMenuText));
}

TEST(Window, MenusHoldTheirItemsAndAreAllHiddenAtStart)
{
    Scripted s;
    // The bar lists its actions whether or not they are visible, so the hidden menus can still be
    // counted and their captions read.
    const QList<QAction *> top = s.form.menuBar()->actions();
    QStringList captions;
    for (QAction *a : top) {
        captions << a->text();
        EXPECT_FALSE(a->isVisible()) << a->text().toStdString();
    }
    EXPECT_EQ(captions, (QStringList{"&File", "&Edit", "Coding/decoding", "CPU type", "Help"}));
    EXPECT_EQ(s.form.Undo1->text(), QStringLiteral("&Undo"));
    EXPECT_EQ(s.form.Undo1->shortcut(), QKeySequence(QStringLiteral("Ctrl+A")));
    // The doubled backslash is one backslash in the caption.
    EXPECT_EQ(s.form.Codingdecodinghelp1->text(), QStringLiteral("Coding\\decoding help"));
    EXPECT_TRUE(s.form.New1->shortcut().isEmpty());
}

TEST(Window, ToolBarIsFixedAtTheTopAndOnlyPasteShowsATooltip)
{
    Scripted s;
    EXPECT_FALSE(s.form.ToolBar1->isMovable());
    EXPECT_FALSE(s.form.ToolBar1->isFloatable());
    // The bar is a child of the surface, not of the main window, so it takes part in the surface's
    // fixed coordinates and does not get a tool bar area of its own.
    EXPECT_EQ(s.form.ToolBar1->parentWidget(), s.form.clientSurface());
    // The bar is examined on the editor page in a shown window, where its buttons have been laid
    // out.
    s.form.Image2Click(nullptr);
    showWindow(s.form);
    // Listed from left to right, which is not the order of their numbers: ToolButton5 stands
    // seventh. This array and the glyph numbers below are read by the same index, so a button
    // added to one needs its entry in the other. For i = 6 the loop expects ToolButton5 at x = 138
    // with glyph 7.
    QToolButton *const buttons[] = {s.form.ToolButton1, s.form.ToolButton2, s.form.ToolButton3,
                                    s.form.ToolButton4, s.form.ToolButton6, s.form.ToolButton7,
                                    s.form.ToolButton5, s.form.ToolButton8, s.form.ToolButton9};
    const int glyphs[] = {2, 3, 6, 5, 8, 9, 7, 10, 14};
    // QIcon has no equality operator, so icons are compared by what they draw at 16 x 16.
    const auto image = [](const QIcon &icon) { return icon.pixmap(16, 16).toImage(); };
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(buttons[i]->x(), 23 * i) << buttons[i]->objectName().toStdString();
        EXPECT_FALSE(buttons[i]->accessibleName().isEmpty());
        EXPECT_EQ(image(buttons[i]->icon()), image(s.form.ImageList1[glyphs[i]]))
            << buttons[i]->objectName().toStdString();
    }
    // Sends the help event straight to the button. It is handled before the call returns, so the
    // test neither moves the mouse nor waits for the usual hover delay.
    const auto askForTip = [](QToolButton *b) {
        QHelpEvent tip(QEvent::ToolTip, QPoint(2, 2), b->mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(b, &tip);
    };
    // The buttons without a tip are asked first. Once Paste's tip has been shown it could still be
    // visible when the next button is asked, and that button would fail wrongly.
    for (QToolButton *b : buttons) {
        if (b == s.form.ToolButton5)
            continue;
        askForTip(b);
        EXPECT_FALSE(QToolTip::isVisible()) << b->objectName().toStdString();
    }
    askForTip(s.form.ToolButton5);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Paste"));
}


// Takes each label to a page where it can be seen and checks both the properties it holds and the
// pixels it paints there.
TEST(Window, EveryLabelHasItsCaptionFontAndColours)
{
    using Handler = void (TForm1::*)(QObject *);
    // The handlers to call, in order, starting from the Start page. The Coding page is reached
    // through the editor page, so its list holds two moves.
    const std::vector<Handler> editor = {&TForm1::Image2Click};
    const std::vector<Handler> coding = {&TForm1::Image2Click, &TForm1::CodeDecode1Click};
    const std::vector<Handler> player = {&TForm1::Image11Click};
    const QColor windowText = systemColour(SystemColour::clWindowText);
    struct Case {
        const char *name;
        const char *caption;
        int pixelHeight;
        QColor text;
        std::vector<Handler> page;  // the moves to a page on which the label shows
        QColor background;
    };
    const Case cases[] = {
        {"Label1", "<<Back", 13, clRed, editor, systemColour(SystemColour::clBtnFace)},
        {"Label2", "Encode-Compress", 19, clRed, coding, windowText},
        {"Label3", "Decode", 19, clRed, coding, windowText},
        {"Label4", "<<Back", 15, clRed, coding, windowText},
        {"Label5", "Wait, coding...", 19, clBlue, coding, windowText},
        {"Label6", "Wait, decoding...", 19, clBlue, coding, windowText},
        {"Label7", "<<Back", 12, clRed, player, systemColour(SystemColour::clMenuText)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each label, since every list of moves starts from the Start page.
        Scripted s;
        auto *label = s.form.clientSurface()->findChild<LabelControl *>(QLatin1String(c.name));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->caption(), QString::fromUtf8(c.caption));
        EXPECT_EQ(QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name), QString::fromUtf8(c.caption));
        EXPECT_EQ(label->font().family(), QStringLiteral("Arial Black"));
        EXPECT_EQ(label->font().pixelSize(), c.pixelHeight);
        EXPECT_FALSE(label->font().italic());
        // Painted on its page: opaque in its background, its caption in its colour.
        for (Handler move : c.page)
            (s.form.*move)(nullptr);
        label->show();  // the wait labels show only during a run
        showWindow(s.form);
        // Grabs the label's rectangle from the surface rather than the label alone, so the result
        // is what the page really shows there, including anything that would cover the label.
        const QImage shot = s.form.clientSurface()->grab(label->geometry()).toImage();
        // The bottom right corner pixel stands for the background; the caption is expected to
        // leave it free.
        EXPECT_EQ(shot.pixelColor(shot.width() - 1, shot.height() - 1), c.background);
        // Counts only the pixels that have exactly the text colour. Smoothed glyph edges blend
        // with the background and do not match, so the limit below is set low rather than at the
        // caption's full area.
        int textPixels = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                textPixels += shot.pixelColor(x, y) == c.text;
        EXPECT_GT(textPixels, 20);
    }
}

TEST(Window, BarsKeepTheirButtonFaceOnEveryPage)
{
    Scripted s;
    showWindow(s.form);
    // On the black Start page the status bar still shows as a bar.
    const QImage shot = s.form.clientSurface()->grab().toImage();
    // The status bar covers rows 511 to 538, so row 525 falls inside it. Row 500 lies between the
    // end of Image1, at row 488, and the bar, where the surface's own colour shows.
    EXPECT_EQ(shot.pixelColor(300, 525), systemColour(SystemColour::clBtnFace));
    EXPECT_EQ(shot.pixelColor(300, 500), systemColour(SystemColour::clWindowText));
}

TEST(Window, CodingPageControlsHaveTheirCaptionsAndSpokenNames)
{
    Scripted s;
    TForm1 &f = s.form;
    const std::pair<QPushButton *, const char *> buttons[] = {
        {f.Button2, "Обзор..."}, {f.Button3, "Обзор..."},       {f.Button4, "Bebin coding"},
        {f.Button5, "обзор..."}, {f.Button6, "обзор..."},       {f.Button7, "Begin decoding"},
    };
    // Collected over all the buttons and compared as a set after the loop, because the captions
    // repeat and cannot tell the buttons apart for someone who hears them.
    QStringList descriptions;
    for (const auto &[button, caption] : buttons) {
        EXPECT_EQ(button->text(), QString::fromUtf8(caption));
        EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), QString::fromUtf8(caption));
        EXPECT_TRUE(button->accessibleName().isEmpty()) << "named by its caption alone";
        EXPECT_EQ(button->font().family(), QStringLiteral("MS Sans Serif")) << "the window's font";
        EXPECT_EQ(button->font().pixelSize(), 11);
        descriptions << button->accessibleDescription();
    }
    // Removes repeats in place, so the count stays at six only if no two descriptions are equal.
    // The names of the four fields are checked the same way below.
    descriptions.removeDuplicates();
    EXPECT_EQ(descriptions.size(), 6) << "the browse buttons with one caption are told apart";
    QStringList names;
    for (QLineEdit *edit : {f.Edit4, f.Edit5, f.Edit6, f.Edit7}) {
        EXPECT_FALSE(edit->isEnabled()) << "filled only through the browse buttons";
        EXPECT_EQ(edit->font().family(), QStringLiteral("MS Sans Serif"));
        EXPECT_TRUE(edit->text().isEmpty());
        names << edit->accessibleName();
    }
    names.removeDuplicates();
    EXPECT_EQ(names.size(), 4);
}

TEST(Window, MenuBarHoldsEveryItemWithItsCaptionGlyphAndShortcut)
{
    Scripted s;
    TForm1 &f = s.form;
    // One expected entry. The glyph is an index into ImageList1, from 0 to 23.
    struct Item {
        const char *caption;  // empty for a separator
        int glyph;            // -1: none
        const char *shortcut;
    };
    struct Menu {
        QMenu *menu;
        const char *caption;
        std::vector<Item> items;
    };
    // Menus and their entries are both compared by position, so this table must follow the order
    // on screen, separators included.
    const Menu menus[] = {
        {f.File1, "&File", {{"&New", 2, ""}, {"&Open...", 3, ""}, {"&Save", 5, ""}, {"Save &As...", 6, ""},
                            {"", -1, ""}, {"E&xit", -1, ""}}},
        {f.Edit3, "&Edit", {{"&Undo", 12, "Ctrl+A"}, {"", -1, ""}, {"Cu&t", 8, "Ctrl+X"}, {"&Copy", 9, "Ctrl+C"},
                            {"&Paste", 7, "Ctrl+V"}, {"", -1, ""}, {"&Find...", 13, ""}}},
        {f.Codingdecoding1, "Coding/decoding", {{"Code/Decode", 22, ""}}},
        {f.CPUtype1, "CPU type", {{"Processor family", 21, ""}, {"MMX test", 19, ""}, {"Processor speed", 18, ""}}},
        {f.Help1, "Help", {{"QVE home page", 23, ""}, {"Coding\\decoding help", 20, ""}, {"About", 15, ""}}},
    };
    const auto image = [](const QIcon &icon) { return icon.pixmap(16, 16).toImage(); };
    const QList<QAction *> bar = f.menuBar()->actions();
    // Stops the test before the loop would index past a shorter list. The check of each menu's
    // item count below does the same for its entries.
    ASSERT_EQ(bar.size(), 5);
    for (int m = 0; m < 5; ++m) {
        const Menu &menu = menus[m];
        SCOPED_TRACE(menu.caption);
        EXPECT_EQ(bar[m], menu.menu->menuAction()) << "menus stand in the bar in this order";
        EXPECT_EQ(menu.menu->title(), QString::fromUtf8(menu.caption));
        EXPECT_FALSE(bar[m]->isVisible());
        const QList<QAction *> items = menu.menu->actions();
        ASSERT_EQ(items.size(), static_cast<qsizetype>(menu.items.size()));
        for (std::size_t i = 0; i < menu.items.size(); ++i) {
            const Item &item = menu.items[i];
            QAction *action = items[static_cast<qsizetype>(i)];
            SCOPED_TRACE(item.caption);
            EXPECT_TRUE(action->isVisible());
            EXPECT_EQ(action->isSeparator(), *item.caption == 0);
            // A separator has no caption, shortcut or glyph worth comparing.
            if (action->isSeparator())
                continue;
            EXPECT_EQ(action->text(), QString::fromUtf8(item.caption));
            EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromLatin1(item.shortcut)));
            // An entry without a glyph must have no icon at all; the others must draw the same
            // pixels as their entry in the image list.
            if (item.glyph < 0)
                EXPECT_TRUE(action->icon().isNull());
            else
                EXPECT_EQ(image(action->icon()), image(f.ImageList1[item.glyph]));
        }
    }
}

TEST(Window, ImageListHoldsTwentyFourGlyphsWithTransparency)
{
    Scripted s;
    ASSERT_EQ(s.form.ImageList1.size(), 24);
    for (const QIcon &glyph : s.form.ImageList1) {
        const QImage image = glyph.pixmap(16, 16).toImage();
        EXPECT_EQ(image.size(), QSize(16, 16));
        // Counts the fully transparent pixels out of 16 x 16 = 256. None would mean that the mask
        // was lost, and all 256 that the glyph is blank, so the count must lie strictly between.
        int masked = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                masked += image.pixelColor(x, y).alpha() == 0;
        EXPECT_GT(masked, 0) << "the glyph has a transparency mask";
        EXPECT_LT(masked, 256) << "the glyph shows something";
    }
}

// The window reads its icons as images on a thread of its own; each icon
// still draws pixel for pixel as an icon made straight from its file does.
TEST(Window, EveryIconDrawsAsItsOwnFile)
{
    Scripted s;
    struct Case {
        QIcon icon;
        QString file;
        int size;
    };
    // The window icon is listed twice because it holds a separate picture for each size, and each
    // has its own file.
    std::vector<Case> cases = {{s.form.windowIcon(), QStringLiteral(":/icon/quillvane-16.png"), 16},
                               {s.form.windowIcon(), QStringLiteral(":/icon/quillvane-32.png"), 32}};
    ASSERT_EQ(s.form.ImageList1.size(), 24);
    // The number in the file name is padded to two digits: index 7 gives glyph07.png, index 12
    // gives glyph12.png.
    for (int i = 0; i < 24; ++i)
        cases.push_back({s.form.ImageList1[i], QStringLiteral(":/glyphs/glyph%1.png").arg(i, 2, 10, QLatin1Char('0')), 16});
    for (const Case &c : cases) {
        const QImage fromFile = QIcon(c.file).pixmap(c.size, c.size).toImage();
        // Checked before the comparison, because a file that cannot be read gives an empty image,
        // and two empty images would compare equal.
        ASSERT_EQ(fromFile.size(), QSize(c.size, c.size)) << c.file.toStdString();
        EXPECT_EQ(c.icon.pixmap(c.size, c.size).toImage(), fromFile) << c.file.toStdString();
    }
}

TEST_P(WindowEitherWay, FocusMovesThroughTheWindowedControlsInTableOrder)
{
    Scripted s(GetParam());
    TForm1 &f = s.form;
    finishMaking(f);
    // The expected order is that of the table at the top with the pictures and labels left out.
    const std::vector<QWidget *> windowed = {f.RichEdit1, f.ToolBar1, f.StatusBar1, f.Edit4, f.Button2, f.Edit5,
                                             f.Button3,   f.Button4,  f.Edit6,      f.Button5, f.Edit7,  f.Button6,
                                             f.Button7,   f.MediaPlayer1, f.Panel1};
    // Qt links a window's widgets in a ring that also holds the surface, the painted controls and
    // the inner parts of composite ones. The walk starts at the editor and keeps a widget only if
    // it is in the list above and has not been met before, so what remains is the order of the
    // listed controls alone.
    std::vector<QWidget *> chain;
    for (QWidget *w = f.RichEdit1; chain.size() < 200; w = w->nextInFocusChain()) {
        if (std::find(windowed.begin(), windowed.end(), w) != windowed.end() &&
            std::find(chain.begin(), chain.end(), w) == chain.end())
            chain.push_back(w);
        if (chain.size() == windowed.size())
            break;
    }
    EXPECT_EQ(chain, windowed);
    // Pictures and labels are in the same ring, but with this policy neither Tab nor a click gives
    // them the focus.
    for (GraphicControl *g : f.clientSurface()->findChildren<GraphicControl *>())
        EXPECT_EQ(g->focusPolicy(), Qt::NoFocus) << g->objectName().toStdString();

    // On the Coding page Tab walks the buttons; the disabled fields take no focus.
    f.Image2Click(nullptr);
    f.CodeDecode1Click(nullptr);
    showWindow(f);
    // Qt reports a focus widget only while one of the program's windows is active, so the test has
    // to wait for that before setting or reading the focus.
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    f.Button2->setFocus();
    std::vector<QWidget *> visited = {QApplication::focusWidget()};
    // Five Tabs from Button2 reach the other five buttons. Each key goes to whichever widget has
    // the focus at that moment, so a wrong stop shows in the list. Edit5, for example, stands
    // between Button2 and Button3 in the ring but is disabled and passed over.
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.push_back(QApplication::focusWidget());
    }
    EXPECT_EQ(visited, (std::vector<QWidget *>{f.Button2, f.Button3, f.Button4, f.Button5, f.Button6, f.Button7}));
}

// A page move that hides the control with the keyboard focus takes the focus
// away from it: keys typed on the next page never reach the hidden editor.
TEST(Window, KeysTypedAfterLeavingTheEditorDoNotReachIt)
{
    using Handler = void (TForm1::*)(QObject *);
    // Three ways to leave the editor page, each to be tried in a window of its own.
    const std::pair<const char *, Handler> moves[] = {
        {"Code/Decode", &TForm1::CodeDecode1Click},
        {"<<Back", &TForm1::Label1Click},
        {"About", &TForm1::About1Click},
    };
    for (const auto &[what, move] : moves) {
        SCOPED_TRACE(what);
        Scripted s;
        TForm1 &f = s.form;
        // The window must be shown and active before the editor is given the focus, or hasFocus
        // would be false and the test would show nothing about losing it.
        showWindow(f);
        f.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        f.Image2Click(nullptr);
        f.RichEdit1->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(f.RichEdit1->hasFocus());
        // Typed through the application's focus widget, not directly into the editor, so the text
        // found at the end also proves that the editor really had the keyboard before the move.
        QTest::keyClicks(QApplication::focusWidget(), "hello");

        (f.*move)(nullptr);
        // After the move something visible must hold the focus. The keys below go to that widget,
        // as a user's would, and the editor's text must still be just what was typed before.
        QWidget *focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        EXPECT_TRUE(focused->isVisible()) << focused->objectName().toStdString();
        QTest::keyClicks(focused, "XYZ");
        QTest::keyClick(focused, Qt::Key_Tab);
        EXPECT_EQ(f.RichEdit1->toPlainText(), QStringLiteral("hello"));
    }
}

// Gives both tests of this class their two values. The name each value returns becomes part of the
// test's name, so it must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(, WindowEitherWay,
                         ::testing::Values(TForm1::Creation::Whole, TForm1::Creation::StartPageFirst),
                         [](const auto &info) {
                             return info.param == TForm1::Creation::Whole ? "Whole" : "StartPageFirst";
                         });

TEST(Window, ScrollsWhenSmallerAndOnlyTheBarsFollowTheWidth)
{
    Scripted s;
    TForm1 &f = s.form;
    f.Image2Click(nullptr);
    showWindow(f);
    // The central widget is the scroll area; the controls lie on the surface inside it. That is
    // why the window can shrink without moving them.
    auto *scroll = qobject_cast<QScrollArea *>(f.centralWidget());
    ASSERT_NE(scroll, nullptr);

    f.resize(400, 300);
    // Lets the event loop run, so that the resize and the layout that follows it are done before
    // the sizes are read.
    QTest::qWait(50);
    EXPECT_EQ(f.clientSurface()->size(), QSize(748, 539)) << "the controls keep their area";
    EXPECT_GT(scroll->horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);

    f.resize(1000, 700);
    QTest::qWait(50);
    // The surface's height is read rather than written as a number, because the menu bar takes a
    // part of the 700. The status bar must end at the surface's bottom edge, whatever that height
    // is: at the original 539 it starts at 511.
    const QSize client = f.clientSurface()->size();
    EXPECT_EQ(client.width(), 1000);
    EXPECT_EQ(f.ToolBar1->geometry(), QRect(0, 0, client.width(), 25));
    EXPECT_EQ(f.StatusBar1->geometry(), QRect(0, client.height() - 28, client.width(), 28));
    EXPECT_EQ(f.RichEdit1->geometry(), QRect(8, 128, 729, 321));
    EXPECT_EQ(f.Image2->geometry(), QRect(350, 40, 273, 49));
}

TEST(Window, ToolBarCannotBeHiddenByTheUser)
{
    Scripted s;
    TForm1 &f = s.form;
    f.Image2Click(nullptr);
    showWindow(f);
    // A main window offers by default a context menu that can switch its tool bars off. The
    // request is sent both to the bar and to the window, since either could answer it.
    for (QWidget *target : {static_cast<QWidget *>(f.ToolBar1), static_cast<QWidget *>(&f)}) {
        QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), target->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(target, &menu);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "no menu offers to hide the bar";
    }
    EXPECT_TRUE(f.ToolBar1->isVisible());
    EXPECT_EQ(f.ToolBar1->pos(), QPoint(0, 0));
    // The search covers direct children only: the bar belongs to the surface, so the main window
    // itself must have none.
    EXPECT_EQ(f.findChildren<QToolBar *>(Qt::FindDirectChildrenOnly).size(), 0)
        << "not a tool bar area of the main window, which would push the controls down";
}
