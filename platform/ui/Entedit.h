#pragma once
// Plain one-line text edit whose Enter key moves the focus to the next control.

#include <QLineEdit>

class TEnterEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

signals:
    // Enter was pressed (before the focus moved on).
    void enterPressed();

protected:
    void keyPressEvent(QKeyEvent* e) override;
};
