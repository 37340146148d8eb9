/*
 * Watches whether a typed digit or letter made QDateEdit change section by itself, and swallows a
 * separator that follows directly.
 */
#include "platform/ui/Datumedit.h"

#include <QKeyEvent>
#include <QLineEdit>

bool TDatumEdit::event(QEvent* e) {
    switch (e->type()) {
    case QEvent::FocusOut:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
        // Focus changes, clicks and the wheel come between the two keys, so the next separator is
        // no longer a repeat.
        m_weitergerueckt = false;
        break;
    default:
        break;
    }
    return QDateEdit::event(e);
}

void TDatumEdit::keyPressEvent(QKeyEvent* e) {
    const bool weitergerueckt = m_weitergerueckt;
    // Cleared on each key, so only one separator is swallowed.
    m_weitergerueckt = false;
    const QString s = e->text();
    const bool zeichen = s.size() == 1 && s.at(0).isPrint() &&
                         !(e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
    if (weitergerueckt && zeichen && !s.at(0).isLetterOrNumber() && TrennerDavor().contains(s)) {
        e->accept();
        return;
    }
    const int vorher = currentSectionIndex();
    QDateEdit::keyPressEvent(e);
    m_weitergerueckt = zeichen && s.at(0).isLetterOrNumber() && currentSectionIndex() != vorher;
}

QString TDatumEdit::TrennerDavor() const {
    // On moving on, QDateEdit selects the new section.
    const QLineEdit* le = lineEdit();
    // With "03.11.2026" and the month selected, start is 3 and the loop stops at 2, giving ".".
    const int start = le->hasSelectedText() ? le->selectionStart() : le->cursorPosition();
    const QString t = le->text();
    int i = start;
    while (i > 0 && !t.at(i - 1).isLetterOrNumber())
        --i;
    return t.mid(i, start - i);
}
