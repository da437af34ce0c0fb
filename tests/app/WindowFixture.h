#pragma once
// The main window with scripted prompts, and real input sent to it.

#include "ScriptedPrompts.h"
#include "TForm1.h"

#include <QTest>
#include <gtest/gtest.h>

#include <memory>

struct Scripted {
    explicit Scripted(TForm1::Creation creation = TForm1::Creation::Whole)
        : form(std::unique_ptr<Prompts>(prompts), creation)
    {
    }
    ScriptedPrompts *prompts = new ScriptedPrompts;
    TForm1 form;
};

// A real left click at a point of the client surface, through the window.
inline void clickAt(TForm1 &form, QPoint surfacePoint)
{
    const QPoint inWindow = form.clientSurface()->mapTo(&form, surfacePoint);
    QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, inWindow);
}

// A real left click in the middle of a control.
inline void clickOn(TForm1 &form, QWidget *control)
{
    clickAt(form, control->geometry().center());
}

inline void showWindow(TForm1 &form)
{
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
}

// Shows a window made Start page first and waits until it has made the rest.
inline void finishMaking(TForm1 &form)
{
    if (form.RichEdit1)
        return;
    showWindow(form);
    ASSERT_TRUE(QTest::qWaitFor([&form] { return form.RichEdit1 != nullptr; }));
}
