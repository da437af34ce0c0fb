#pragma once
// The application object. Handlers are guarded one by one; this is the
// backstop for an exception that escapes anywhere else in the message loop.
// Each box or dialog takes the keyboard as it opens.

#include <QApplication>

class Prompts;

class Application : public QApplication {
public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void setErrorDisplay(Prompts *prompts) { prompts_ = prompts; }

private:
    Prompts *prompts_ = nullptr;
};
