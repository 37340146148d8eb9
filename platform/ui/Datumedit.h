#pragma once
// Date edit that takes a date typed with separators ("03.11.2026") as well as one typed as digits alone
// ("03112026"): a separator typed right after the edit moved on to the next section by itself is
// swallowed, since that move already did what the separator asks for. Every other key, a separator
// included ("3.11.2026"), works as in QDateEdit.

#include <QDateEdit>

class TDatumEdit : public QDateEdit {
    Q_OBJECT
public:
    using QDateEdit::QDateEdit;

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    // The text between the section before the current one and the current one.
    QString TrennerDavor() const;
    // The last key moved the edit on to the next section by itself.
    bool m_weitergerueckt = false;
};
