/*
 * Maps each named colour to a role of the application palette, read afresh on every call so that a
 * changed scheme shows the next time.
 */
#include "SystemColours.h"

#include <QApplication>
#include <QPalette>

QColor systemColour(SystemColour colour)
{
    const QPalette palette = QApplication::palette();
    switch (colour) {
    case SystemColour::clWindowText: return palette.color(QPalette::Text);
    case SystemColour::clBtnFace: return palette.color(QPalette::Button);
    case SystemColour::clMenuText: return palette.color(QPalette::WindowText);  // Qt has no menu-text role
    case SystemColour::clBtnText: return palette.color(QPalette::ButtonText);
    }
    // A value outside the enumerators gives an invalid QColor.
    return {};
}
