#pragma once
// A menu item chosen as a user chooses it: the window runs the item's command
// once the activation has returned, and that queued call is delivered here.

#include <QAction>
#include <QCoreApplication>
#include <QEvent>

inline void choose(QAction *item)
{
    item->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}
