// Qt's parts that show no words get names: a message box's icon, the grips
// that resize a window or its panes.

#include "Accessibility.h"
#include "PrintQString.h"

#include <QAccessible>
#include <QLabel>
#include <QMessageBox>
#include <QSizeGrip>
#include <QSplitter>
#include <gtest/gtest.h>

namespace {

QString nameOf(QObject *object)
{
    QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(object);
    return interface ? interface->text(QAccessible::Name) : QStringLiteral("(no interface)");
}

TEST(Accessibility, AMessageBoxIconIsNamedByWhatItMeans)
{
    // Comes before the first query, because Qt keeps the interface it makes for an object and
    // hands the same one out afterwards.
    installAccessibility();
    const std::pair<QMessageBox::Icon, const char *> icons[] = {
        {QMessageBox::Information, "Information"},
        {QMessageBox::Warning, "Warning"},
        {QMessageBox::Critical, "Error"},
        {QMessageBox::Question, "Question"},
    };
    for (const auto &[icon, name] : icons) {
        QMessageBox box(icon, QStringLiteral("caption"), QStringLiteral("text"));
        // This is the object name Qt itself gives the icon's label, so a Qt that renames it stops
        // the test at the assertion below.
        auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgboxex_icon_label"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(nameOf(label), QLatin1String(name));
        EXPECT_EQ(QAccessible::queryAccessibleInterface(label)->role(), QAccessible::Graphic);
    }
}

TEST(Accessibility, GripsAreNamedByWhatTheyResize)
{
    installAccessibility();
    QWidget window;
    auto *grip = new QSizeGrip(&window);
    QSplitter splitter;
    splitter.addWidget(new QWidget);
    splitter.addWidget(new QWidget);
    EXPECT_EQ(nameOf(grip), QStringLiteral("Resize window"));
    // Two panes have one grip between them, at index 1; the handle at index 0 belongs to the first
    // pane and stays hidden.
    EXPECT_EQ(nameOf(splitter.handle(1)), QStringLiteral("Resize panes"));
}

} // namespace
