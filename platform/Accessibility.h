#pragma once
// How assistive technology sees our pictures, labels and tool-bar buttons.
//
// A picture or label with a click handler is a push button named by the words
// it shows, whose Press does what a click at its place does: there is none
// while it is hidden or covered wherever it lies. Any other picture is an
// image named by its words, any other label a label with its caption. A
// picture's words are its accessible name.
//
// A tool-bar button offers Press while it is enabled. Like every Press here it
// is carried out from the event loop, so the caller has its answer before a
// handler opens a dialog and waits in it.

#include <thread>

class QWidget;

// Whether a box or dialog is open over the window of `control`. The window
// takes no input meanwhile; an assistive tool's press still reaches its
// controls, and is to be ignored then as a click would be.
bool modalWindowAbove(const QWidget *control);

// Registers the interfaces with Qt, before the first control is made; later
// calls do nothing.
void installAccessibility();

// Connects to the session bus, where assistive technology is looked for, on a
// thread of its own, so that the window's first accessibility event finds the
// connection made instead of waiting for it (several ms where no session bus
// runs and one has to be looked up). Called from main() before the
// application object: where no bus runs, the look-up forks `dbus-launch`, and
// every page the program has written by then costs a fault when it is
// written again.
std::jthread connectSessionBus();
