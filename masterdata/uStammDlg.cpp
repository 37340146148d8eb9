/*
 * Builds the frame that the master-data dialogs derive from, and the database helpers they share.
 * Buttons leave through mSchliessen, which sets bPerKnopf; the close box arrives in closeEvent,
 * which asks about changes only while that flag is unset. Both end in done(), where the window
 * position is written before the dialog hides. Derived classes plug in through FormShow, mEscape
 * and the three hooks of the close question. The savepoints work on the shared query
 * Main_DM->Temp4IBSQL, so each use closes it before and after.
 */
#include "masterdata/uStammDlg.h"

#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/uDBFehler.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

// Walks the whole dataset with its own cursor and then returns to the remembered row number. A
// closed or empty dataset gives the formatted start value of the sum; an empty one has no row to
// go back to, hence the second check.
QString mSpaltenSummeText(TDataSet& ds, const QString& sFeld) {
    Currency s;
    if (ds.Active()) {
        const int keep = ds.RecNo();
        for (ds.First(); !ds.Eof(); ds.Next())
            s += ds.FieldByName(sFeld).AsCurrency();
        if (!ds.IsEmpty()) ds.SetRecNo(keep);
    }
    return s.ToString(2) + QStringLiteral(" €");
}

void mDBFehlerZeigen(const std::exception& e) {
    if (mDBKonflikt(e))
        Vars->MyMessageDlg(mDBKonfliktText(e), TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}, 0);
    else
        Vars->MyMessageDlg(mDBFehlerText(e), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
}

// Also works before Vars exists: the built-in text stands in for a missing or empty sListLeer.
QString mListeLeerText() {
    return Vars && !Vars->sListLeer.isEmpty() ? Vars->sListLeer : QStringLiteral("Die Liste ist leer.");
}

TStammDlg::TStammDlg(QWidget* parent) : QDialog(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    Bar = new QWidget(this);
    Bar->setObjectName(QStringLiteral("dxBarManager1Bar"));
    Bar->setAutoFillBackground(true);
    BarLayout = new QHBoxLayout(Bar);
    BarLayout->setContentsMargins(6, 4, 6, 4);
    // The stretch stays the last item: mBarKnopf inserts at count() - 1. With two buttons the
    // count is 3, so a third goes to index 2 and the stretch moves to 3, which keeps the buttons
    // on the left in the order of their creation.
    BarLayout->addStretch();
    outer->addWidget(Bar);
    auto* body = new QWidget(this);
    Inhalt = new QVBoxLayout(body);
    outer->addWidget(body, 1);
}

QToolButton* TStammDlg::mBarKnopf(const char* name, const QString& sCaption, const QKeySequence& key,
                                  std::function<void()> onClick) {
    auto* b = new QToolButton(Bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(sCaption);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // The bar is worked by mouse and shortcut; Tab walks the fields of the record shown.
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumSize(72, 52);
    b->setAutoRaise(true);
    // The accelerator mark is removed first, so "&Neu" still matches "Neu". The start of the
    // caption picks the icon; a caption that matches nothing keeps the apply icon.
    const QString c = QString(sCaption).remove(QLatin1Char('&')).trimmed();
    QStyle::StandardPixmap icon = QStyle::SP_DialogApplyButton;
    if (c.startsWith(QStringLiteral("Abbruch")))
        icon = QStyle::SP_DialogCancelButton;
    else if (c.startsWith(QStringLiteral("Hilfe")))
        icon = QStyle::SP_DialogHelpButton;
    else if (c.startsWith(QStringLiteral("Neu")))
        icon = QStyle::SP_FileIcon;
    else if (c.startsWith(QStringLiteral("Bearbeiten")))
        icon = QStyle::SP_FileDialogDetailedView;
    else if (c.startsWith(QStringLiteral("Löschen")))
        icon = QStyle::SP_DialogDiscardButton;
    else if (c.startsWith(QStringLiteral("Speichern")))
        icon = QStyle::SP_DialogSaveButton;
    b->setIcon(style()->standardIcon(icon));
    b->setIconSize(QSize(24, 24));
    if (!key.isEmpty()) {
        // The shortcut belongs to the dialog, so it works whichever field has the focus. It knows
        // nothing of the button's state, so without the test a key could trigger a hidden button.
        auto* sc = new QShortcut(key, this);
        connect(sc, &QShortcut::activated, b, [b] {
            if (b->isVisible() && b->isEnabled()) b->click();
        });
    }
    connect(b, &QToolButton::clicked, this, [f = std::move(onClick)] { f(); });
    BarLayout->insertWidget(BarLayout->count() - 1, b);
    return b;
}

// After "Speichern" the callback has to close the dialog itself, as nothing here does. Any other
// answer discards the input; bAbbruch is set only if there was some.
void TStammDlg::mEscMitFrage(bool bGeaendert, const std::function<void()>& speichernUndSchliessen) {
    if (bGeaendert &&
        Vars->MyMessageDlg(QStringLiteral("Die Eingaben wurden noch nicht gespeichert.\rMöchten Sie die "
                                          "Eingabe hiermit abbrechen oder speichern?"),
                           TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0,
                           {QStringLiteral("Speichern"), QStringLiteral("Abbruch")}) == mrYes) {
        speichernUndSchliessen();
        return;
    }
    if (bGeaendert) Vars->bAbbruch = true;
    CancelBtnClick();
}

void TStammDlg::mSchliessen(int iModalResult) {
    bPerKnopf = true;
    done(iModalResult);
}

void TStammDlg::mHinweis(const QString& sText, QWidget* fokus) {
    Vars->MyMessageDlg(sText, TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
    if (fokus) fokus->setFocus();
    // A check may run after a button has already set a result; mrNone takes it back.
    setResult(mrNone);
}

void TStammDlg::mHinweisVista(const QString& sText, const QString& sInhalt, QWidget* fokus) {
    Vars->MyMessageVistaDlg(sText, sInhalt, QString(), TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
    if (fokus) fokus->setFocus();
    setResult(mrNone);
}

void TStammDlg::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Reset on every show, so a dialog object shown a second time asks its close question again.
    // FormShow runs last and finds the window already at its stored position.
    bPerKnopf = false;
    if (!sIniName.isEmpty()) Vars->ReadFormPosition(sIniName, this);
    FormShow();
}

void TStammDlg::setVisible(bool visible) {
    if (visible && !m_shown) {
        m_shown = true;
        Vars->mSetVistaFonts(this);
    }
    QDialog::setVisible(visible);
}

void TStammDlg::done(int r) {
    // Must come before QDialog::done, which hides the window. A dialog that was never shown does
    // not overwrite the stored position.
    if (!sIniName.isEmpty() && isVisible()) Vars->WriteFormPosition(sIniName, this);
    QDialog::done(r);
}

void TStammDlg::closeEvent(QCloseEvent* e) {
    if (!bPerKnopf && mFrageBeimSchliessen()) {
        const int a = Vars->MyMessageDlg(QStringLiteral("Änderungen speichern?"), TMsgDlgType::mtConfirmation,
                                         {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0);
        if (a == mrYes) {
            // A failed save keeps the window open with the input intact.
            if (!mSpeichernBeimSchliessen()) {
                e->ignore();
                return;
            }
            // The save hook may already have closed the dialog with a result of its own; then it
            // is no longer visible and that result stands. Otherwise a result still at mrNone
            // becomes mrOk.
            if (isVisible()) done(result() == mrNone ? mrOk : result());
            e->accept();
            return;
        }
        mAenderungenVerwerfen();
    }
    if (isVisible()) done(mrCancel);
    e->accept();
}

void TStammDlg::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        if (e->modifiers() == Qt::NoModifier && bEscAbbruch && TVars::mEscDarfDialogSchliessen(this))
            mEscape();
        // Esc is consumed even when nothing was done with it; passed on, QDialog would reject the
        // dialog and bypass mEscape.
        e->accept();
        return;
    }
    // Enter does not press a default button of these dialogs.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

// The name goes into the SQL text as it is and must be a valid identifier. The point counts as
// active only after the statement succeeded.
void TSicherungspunkt::Setzen() {
    TIBSQL& q = Main_DM->Temp4IBSQL;
    q.Close();
    q.SetSQL(QStringLiteral("SAVEPOINT ") + m_name);
    q.ExecQuery();
    q.Close();
    m_aktiv = true;
}

bool TSicherungspunkt::Zurueck() {
    if (!m_aktiv) return false;
    // Cleared before the attempt, so a second call, such as the one from the destructor, does
    // nothing. Database errors become false for the same reason: an exception must not leave a
    // destructor.
    m_aktiv = false;
    if (!Main_DM) return false; // the connection is gone, and the transaction with it
    try {
        TIBSQL& q = Main_DM->Temp4IBSQL;
        q.Close();
        q.SetSQL(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_name);
        q.ExecQuery();
        q.Close();
        return true;
    } catch (const EDatabaseError&) {
        return false;
    }
}

void TSicherungspunkt::Freigeben() {
    if (!m_aktiv) return;
    // Cleared even if the release then fails, so the destructor cannot roll back work that was
    // meant to stay.
    m_aktiv = false;
    try {
        TIBSQL& q = Main_DM->Temp4IBSQL;
        q.Close();
        q.SetSQL(QStringLiteral("RELEASE SAVEPOINT ") + m_name);
        q.ExecQuery();
        q.Close();
    } catch (const EDatabaseError& e) {
        // A commit in between ended the point: there is nothing left to release.
        qDebug("Sicherungspunkt %s nicht freigegeben: %s", qPrintable(m_name), e.what());
    }
}

// Runs each select with the same number. Selects without rows add nothing, so an empty result
// means that no reference was found.
QStringList mVerweise(const QList<TVerweis>& aVerweise, int iNr) {
    QStringList out;
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    for (const TVerweis& v : aVerweise) {
        q.Close();
        q.SetSQL(QString::fromUtf8(v.Sql));
        q.ParamByName(QStringLiteral("NR")).SetAsInteger(iNr);
        q.Open();
        const int n = q.RecordCount();
        if (n > 0) {
            if (v.bZeilenNennen) {
                QStringList namen;
                for (q.First(); !q.Eof(); q.Next())
                    namen << q.Fields(0).AsString().trimmed();
                out << QString::fromUtf8(v.Bezeichnung) + QStringLiteral(" ") +
                           namen.join(QStringLiteral(", "));
            } else {
                out << QString::number(n) + QLatin1Char(' ') + QString::fromUtf8(v.Bezeichnung);
            }
        }
        q.Close();
    }
    return out;
}

// Connects no click handler; that is left to the caller.
QToolButton* TStammDlg::mListenKnopf(QHBoxLayout* kopf) {
    auto* b = new QToolButton(this);
    b->setObjectName(QStringLiteral("GridSetupBtn"));
    b->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
    b->setToolTip(QStringLiteral("Listeneinstellungen (auch rechte Maustaste auf Liste)"));
    kopf->addWidget(b);
    return b;
}
