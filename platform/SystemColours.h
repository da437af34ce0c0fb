#pragma once
// The system's named colours, taken from the application palette so that
// they follow the user's colour scheme.

#include <QColor>

enum class SystemColour { clWindowText, clBtnFace, clMenuText, clBtnText };

QColor systemColour(SystemColour colour);

inline const QColor clRed(255, 0, 0);
inline const QColor clBlue(0, 0, 255);
