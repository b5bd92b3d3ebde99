#pragma once

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

namespace zamuro::ui {

// The about window: a fixed text about the program and a close button.
// Each opening builds it afresh, so edits to the text do not survive. A plain
// window rather than a dialog: Esc does not close it, and the system places it.
class Form3 : public QWidget {
    Q_OBJECT

public:
    explicit Form3(QWidget* owner = nullptr);

    // Shows the window modal over its owner and returns once it has been closed.
    void ShowModal();

    // The about text as shipped (lines ended by CR LF).
    static QString AboutText();

    QPlainTextEdit* Text1 = nullptr;
    QPushButton* Command1 = nullptr;

public slots:
    void Command1_Click();
};

}  // namespace zamuro::ui
