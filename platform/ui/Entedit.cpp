/*
 * Both Enter keys emit enterPressed first, then advance the focus; other keys reach QLineEdit.
 */
#include "platform/ui/Entedit.h"

#include <QKeyEvent>

void TEnterEdit::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        emit enterPressed();
        focusNextPrevChild(true);
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}
