/*
 * Builds the arrows of the horizontal and vertical extension buttons from PNG images in Qt's
 * resources, once per icon, and passes requests for other icons to the base style.
 */
#include "ApplicationStyle.h"

#include "PngImage.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QStyleOption>
#include <QWidget>

#include <initializer_list>

namespace {

// The sizes Qt's common style has of the arrow, named by their widths, into
// `icon` the first time.
const QIcon &styleArrow(QIcon &icon, const char *name, std::initializer_list<int> widths)
{
    // A null icon means not loaded yet; with "toolbar-ext-h" and width 8 the path ends in
    // toolbar-ext-h-8.png.
    if (icon.isNull())
        for (const int width : widths)
            icon.addPixmap(QPixmap::fromImage(readPng(QStringLiteral(":/qt-project.org/styles/commonstyle/images/%1-%2.png")
                                                          .arg(QLatin1String(name))
                                                          .arg(width))));
    return icon;
}

} // namespace

QIcon ApplicationStyle::standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const
{
    // Both pointers may be null: the option's direction wins, then the widget's, then the
    // application's.
    const Qt::LayoutDirection direction =
        option ? option->direction : widget ? widget->layoutDirection() : QGuiApplication::layoutDirection();
    switch (icon) {
    case SP_ToolBarHorizontalExtensionButton:
        // Each direction fills its own member, since a filled icon is never reloaded.
        return direction == Qt::RightToLeft ? styleArrow(horizontalRightToLeft_, "toolbar-ext-h-rtl", {8, 16, 32})
                                            : styleArrow(horizontal_, "toolbar-ext-h", {8, 16, 32});
    case SP_ToolBarVerticalExtensionButton:
        return styleArrow(vertical_, "toolbar-ext-v", {5, 10, 20});
    default:
        return QProxyStyle::standardIcon(icon, option, widget);
    }
}
