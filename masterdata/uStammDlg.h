#pragma once
// The frame of the master-data dialogs: a bar of large buttons at the top, Esc running the cancel
// button, the window position kept in TARVION.INI, and the question "Änderungen speichern?" when the
// window is closed by other means than its buttons while its data have changes. Also the savepoints
// with which a dialog undoes only its own part of the shared transaction, and the reference checks
// run before a row is deleted.

#include "platform/ui/MsgDlg.h"

#include <QBoxLayout>
#include <QDialog>
#include <QKeySequence>
#include <QStringList>
#include <functional>

class QToolButton;
class TDataSet;

// A failed write in a box: another user's work named as such, every other cause in German.
void mDBFehlerZeigen(const std::exception& e);

// Text of the notice for an empty list.
QString mListeLeerText();

// The column's amounts of an open dataset as "1234.50 €" for a grid footer; the current row stays.
QString mSpaltenSummeText(TDataSet& ds, const QString& sFeld);

class TStammDlg : public QDialog {
    Q_OBJECT
public:
    explicit TStammDlg(QWidget* parent = nullptr);

    // A large button of the bar (text under the icon); `name` is its objectName.
    // The small list-settings button at the right of a list's head row.
    QToolButton* mListenKnopf(QHBoxLayout* kopf);
    QToolButton* mBarKnopf(const char* name, const QString& sCaption, const QKeySequence& key,
                           std::function<void()> onClick);
    // True when the dialog was left through one of its buttons (not the window's close box).
    bool bPerKnopf = false;

protected:
    // Runs the cancel button; Esc does the same unless mEscape says otherwise.
    virtual void CancelBtnClick() { mSchliessen(mrCancel); }
    // Esc (no drop-down open): the cancel button.
    virtual void mEscape() { CancelBtnClick(); }
    // Esc: without unsaved input the cancel button; with some a question: "Speichern" runs
    // speichernUndSchliessen, "Abbruch" throws the input away (as the close box does) and closes.
    void mEscMitFrage(bool bGeaendert, const std::function<void()>& speichernUndSchliessen);
    // The close question: only asked while this returns true.
    virtual bool mFrageBeimSchliessen() const { return false; }
    // "Ja" of the close question: saves; true when the window may close.
    virtual bool mSpeichernBeimSchliessen() { return false; }
    // "Nein" of the close question: drops the changes.
    virtual void mAenderungenVerwerfen() {}
    virtual void FormShow() {}

    // Leaves the dialog through a button with the modal result.
    void mSchliessen(int iModalResult);
    // A failed check: the notice (information, OK) and the focus on the field; the dialog stays open.
    void mHinweis(const QString& sText, QWidget* fokus);
    // The same through the two-part message box (text, then sInhalt after an empty line).
    void mHinweisVista(const QString& sText, const QString& sInhalt, QWidget* fokus);

    QWidget* Bar = nullptr;
    QHBoxLayout* BarLayout = nullptr;
    QVBoxLayout* Inhalt = nullptr;
    QString sIniName;        // INI section of the window position; empty: not kept
    bool bEscAbbruch = true; // Esc runs CancelBtnClick

    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void done(int r) override;

public:
    // The common fonts and colours are set before the first show (changing the window flags of a
    // shown window would hide it).
    void setVisible(bool visible) override;

private:
    bool m_shown = false;
};

// A savepoint of the main transaction: Zurueck() undoes what was written since Setzen(). A point that
// is neither released nor ended by a commit goes back when it dies.
class TSicherungspunkt {
public:
    explicit TSicherungspunkt(QString sName) : m_name(std::move(sName)) {}
    TSicherungspunkt(const TSicherungspunkt&) = delete;
    TSicherungspunkt& operator=(const TSicherungspunkt&) = delete;
    ~TSicherungspunkt() { Zurueck(); }
    void Setzen();
    // Back to the savepoint; false when it no longer exists (a commit came in between).
    bool Zurueck();
    void Freigeben();
    // A commit ended the savepoint.
    void Vergessen() { m_aktiv = false; }

private:
    QString m_name;
    bool m_aktiv = false;
};

// Rows that still refer to a value: one line per table that has some, e.g. "Haus 997 Musterhaus" or
// "3 Buchungen".
struct TVerweis {
    const char* Sql;         // select with one parameter :NR; one row per referring row
    const char* Bezeichnung; // German name of the rows ("Buchungen")
    // Text per row from the first column of the select; empty: only the count is named.
    bool bZeilenNennen = false;
};
QStringList mVerweise(const QList<TVerweis>& aVerweise, int iNr);
