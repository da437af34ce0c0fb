#pragma once
// RichEdit1: the editor's rich-text box.

#include <QTextEdit>

class RichEditBox : public QTextEdit {
    Q_OBJECT
public:
    explicit RichEditBox(QWidget *parent = nullptr);
};
