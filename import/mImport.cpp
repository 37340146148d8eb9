/*
 * Takes a data import from start to finish: it opens the import's own connection, lets the user
 * pick a source database, loads it and then either imports straight away or hands over to the
 * assistant. ImpDatenImport owns the modules for one import and publishes them through ImpAllg_DM
 * and ImpEx_DM; the dialog relies on both, so it may only live inside that call. With iSource 2,
 * an import already begun leads to TINeuDlg, otherwise a confirmation leads to TDBImportDlg. The
 * results of loading and processing are kept in ImpVars->ieOk, while exceptions end in
 * ImpAbbruchMelden.
 */
#include "import/mImport.h"

#include "core/uDialogAufrufe.h"
#include "import/mHinweisListe.h"
#include "import/mIAssistent.h"
#include "import/mINeu.h"
#include "import/mImpAllg_Datamod.h"
#include "import/mImpEx_datamod.h"
#include "platform/ui/Benannt.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace {

QLabel* label(QWidget* parent, const char* name) {
    auto* l = Benannt<QLabel>(parent, name);
    l->setWordWrap(true);
    return l;
}

} // namespace

// The catch blocks of mImportStarten and ImpAssistentZeigen both end here, so the user reads the
// same text whichever stage threw. ImpVars must be set, because the message box goes through it.
void ImpAbbruchMelden(const std::exception& e) {
    ImpVars->impMyMessageDlg(
        QStringLiteral("Der Import wurde wegen eines Fehlers abgebrochen:\r\r") + ImpFehlerText(e) +
            QStringLiteral(
                "\r\rSie können den Import später über „Bestehenden Import fortführen“ fortsetzen."),
        TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}, 0);
}

// Builds one set of widgets for both sources, including both path fields; mQuelleEinrichten later
// hides the one that is not needed. Every widget has the dialog as its parent, so Qt deletes them
// together with it.
TDBImportDlg::TDBImportDlg(int source, QWidget* parent) : QDialog(parent), iSource(source) {
    setObjectName(QStringLiteral("DBImportDlg"));
    auto* lay = new QVBoxLayout(this);
    Label1 = label(this, "Label1");
    Label2 = label(this, "Label2");
    Label3 = label(this, "Label3");
    Label4 = label(this, "Label4");
    Label5 = label(this, "Label5");
    for (QLabel* l : {Label1, Label2, Label3, Label4, Label5})
        lay->addWidget(l);
    auto* pfad = new QHBoxLayout;
    cbDBPfad = new QComboBox(this);
    cbDBPfad->setObjectName(QStringLiteral("cbDBPfad"));
    cbDBPfad->setEditable(true);
    cbDBPfad->setMinimumWidth(420);
    EnterEdit3 = new QLineEdit(this);
    EnterEdit3->setObjectName(QStringLiteral("EnterEdit3"));
    DirButton = Benannt<QPushButton>(this, "DirButton", QStringLiteral("..."));
    pfad->addWidget(cbDBPfad, 1);
    pfad->addWidget(EnterEdit3, 1);
    pfad->addWidget(DirButton);
    lay->addLayout(pfad);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    lay->addWidget(Memo1, 1);
    auto* leiste = new QHBoxLayout;
    OKBtn = Benannt<QPushButton>(this, "OKBtn", QStringLiteral("&Einfacher Import"));
    IAssistBtn = Benannt<QPushButton>(this, "IAssistBtn", QStringLiteral("&Erweiterter Import (Assistent)"));
    BeendenBtn = Benannt<QPushButton>(this, "BeendenBtn", QStringLiteral("&Datenimport beenden"));
    leiste->addWidget(OKBtn);
    leiste->addWidget(IAssistBtn);
    leiste->addStretch();
    leiste->addWidget(BeendenBtn);
    lay->addLayout(leiste);
    LoadPB = new QProgressBar(this);
    LoadPB->setObjectName(QStringLiteral("LoadPB"));
    LoadPB->hide();
    lay->addWidget(LoadPB);
    resize(640, 420);
    setWindowTitle(iSource == 1 ? QStringLiteral("Datenübernahme aus einer anderen Tarvion-Installation")
                                : QStringLiteral("Datenimport aus Tarvion Versionen"));
    // Connected last, so filling the widgets above triggers no handler. From here on a change to a
    // path field runs its check whether the user typed it or code set it, and mQuelleEinrichten
    // and DirButtonClick count on that.
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(IAssistBtn, &QPushButton::clicked, this, [this] { IAssistBtnClick(); });
    connect(BeendenBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(DirButton, &QPushButton::clicked, this, [this] { DirButtonClick(); });
    connect(cbDBPfad, &QComboBox::editTextChanged, this, [this] { cbDBPfadChange(); });
    connect(EnterEdit3, &QLineEdit::textChanged, this, [this] { EnterEdit3Change(); });
}

void TDBImportDlg::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // A dialog can be shown more than once. Without this flag a second show would run
    // mQuelleEinrichten again and overwrite the path the user has chosen.
    if (m_eingerichtet) return;
    m_eingerichtet = true;
    ImpVars->impReadFormPosition(QStringLiteral("Imp"), this);
    mQuelleEinrichten();
}

// accept() and reject() both end in done(), so the window position is stored whichever way the
// dialog is closed. It has to be written before the base class hides the window.
void TDBImportDlg::done(int r) {
    if (ImpVars) ImpVars->impWriteFormPosition(QStringLiteral("Imp"), this);
    QDialog::done(r);
}

// Sets texts, visible fields and a suggested path for the source. It runs at the first show, not
// in the constructor, and needs ImpAllg_DM for source 1 and ImpEx_DM for source 2.
void TDBImportDlg::mQuelleEinrichten() {
    if (iSource == 1) {
        setWindowTitle(QStringLiteral("Datenübernahme aus einer anderen Tarvion-Installation"));
        Label1->setText(
            QStringLiteral("Sie können jetzt die Daten einer anderen Tarvion-Installation (zum Beispiel "
                           "einer Testversion)"));
        Label2->setText(QStringLiteral("in diese Installation übernehmen."));
        Label3->hide();
        OKBtn->setText(QStringLiteral("Weiter"));
        IAssistBtn->hide();
        cbDBPfad->hide();
        EnterEdit3->show();
        EnterEdit3->clear();
        // Must come before the setText below: if the path found is an existing file,
        // EnterEdit3Change enables the button again, and disabling it afterwards would undo that.
        OKBtn->setEnabled(false);
        if (ImpAllg_DM->GetDemoDB()) {
            EnterEdit3->setText(ImpAllg_DM->ieDemoPfad);
            // GetDemoDB can succeed and still leave the path blank; the labels then keep their
            // previous text, as nothing can be shown as found.
            if (!EnterEdit3->text().trimmed().isEmpty()) {
                Label4->setText(
                    QStringLiteral("Die Datenbank wurde automatisch in dem unten angezeigten Ordner "
                                   "gefunden."));
                Label5->setText(
                    QStringLiteral("Bitte überprüfen Sie, ob die richtige Datei ausgewählt wurde. Oder "
                                   "Wählen Sie nun andere Datei."));
            }
        } else {
            Label4->setText(
                QStringLiteral("Wählen Sie nun das Verzeichnis (die TARVION2024.fdb-Datei (Version 24) "
                               "oder die TARVION.fdb-Datei (Version 25)),"));
            Label5->setText(
                QStringLiteral("in dem sich die Daten der anderen Tarvion-Installation befinden."));
        }
    } else {
        // ieImpApp 2 switches the product name, the expected file name and the object limit note,
        // and it also skips the search for existing installations below.
        const bool velmaro = ImpVars->ieImpApp == 2;
        const QString produkt = velmaro ? QStringLiteral("Velmaro") : QStringLiteral("Tarvion");
        OKBtn->setText(QStringLiteral("&Einfacher Import"));
        IAssistBtn->show();
        cbDBPfad->show();
        EnterEdit3->hide();
        cbDBPfad->clear();
        setWindowTitle(QStringLiteral("Datenimport aus %1 Versionen").arg(produkt));
        Label1->setText(QStringLiteral("Sie können jetzt Daten aus einer Version von %1").arg(produkt));
        Label2->setText(QStringLiteral("in das neue %1 importieren. ").arg(produkt));
        Label3->setText(QStringLiteral("Es können nicht mehr als 996 Objekte importiert werden."));
        Label3->setVisible(!velmaro);
        Label4->setText(
            QStringLiteral("Wählen Sie nun das Verzeichnis (die %1-Datei),")
                .arg(velmaro ? QStringLiteral("Velmarodaten10.mdb") : QStringLiteral("Daten10.mdb")));
        Label5->setText(
            QStringLiteral("in dem sich die Daten der jetzigen Version von %1 befinden aus:").arg(produkt));
        QStringList gefunden;
        if (!velmaro && ImpEx_DM->GetTarvionAltDBvReg(gefunden)) {
            cbDBPfad->addItems(gefunden);
            // The field is editable, so the preferred path is set as text and need not be one of
            // the entries in the list.
            cbDBPfad->setEditText(ImpEx_DM->ieTarvionAltPfad);
            if (gefunden.size() > 1)
                Memo1->setPlainText(QStringLiteral(
                    "Es wurden mehrere Installationen / Datenbanken gefunden. Bitte wählen Sie die passende "
                    "Datenbank über die Auswahlbox aus oder stellen Sie den Pfad der Datenbank manuell ein"));
        }
        // Called by hand because the signal may not have fired: clearing an already empty field
        // changes no text. If nothing was found, this call is what disables both import buttons.
        cbDBPfadChange();
        // no reset here: the shipped database is put in place only when a new import starts
    }
}

// Both import buttons follow the path: they are enabled only while it names an existing file, so
// an empty path or a folder disables them. Source 1 has its own check in EnterEdit3Change.
void TDBImportDlg::cbDBPfadChange() {
    if (iSource != 2) return;
    const bool da = QFileInfo(cbDBPfad->currentText()).isFile();
    OKBtn->setEnabled(da);
    IAssistBtn->setEnabled(da);
}

// Runs on every keystroke, so half-typed paths are simply passed over. Only a path that names a
// file is taken into ieDemoPfad and enables the button; OKBtnClick checks the file once more
// before using it.
void TDBImportDlg::EnterEdit3Change() {
    if (!QFileInfo(EnterEdit3->text()).isFile()) return;
    if (iSource == 1) ImpAllg_DM->ieDemoPfad = EnterEdit3->text();
    OKBtn->setEnabled(true);
}

void TDBImportDlg::DirButtonClick() {
    QString datei;
    // A false return leaves path and memo as they were. On success, setting the text below runs
    // the matching change handler, so the buttons need no update here.
    if (!TImpVars::impBrowseForFolder({}, {}, datei, false, iSource == 1 ? 1 : 2, this)) return;
    if (iSource == 1) {
        EnterEdit3->setText(datei);
    } else {
        cbDBPfad->addItem(datei);
        cbDBPfad->setEditText(datei);
    }
    Memo1->clear();
}

// Keeps the user from starting a second run or leaving through the button while an import is
// working. Each lock must be paired with an unlock on every way out of the click handlers.
void TDBImportDlg::mSperren(bool bGesperrt) {
    for (QWidget* w :
         {static_cast<QWidget*>(OKBtn), static_cast<QWidget*>(IAssistBtn), static_cast<QWidget*>(BeendenBtn),
          static_cast<QWidget*>(DirButton), static_cast<QWidget*>(cbDBPfad)})
        w->setEnabled(!bGesperrt);
    // Unlocking has just enabled everything, so for source 2 the path check runs again and
    // disables the import buttons if the file is not there.
    if (!bGesperrt && iSource == 2) cbDBPfadChange();
}

// Source 1 does its whole import here and keeps the dialog open, so the user can read the result
// in the memo and then leave with the end button. Source 2 goes through mImportStarten.
void TDBImportDlg::OKBtnClick() {
    mSperren(true);
    Memo1->clear();
    if (iSource == 1) {
        const QString datei = EnterEdit3->text();
        if (QFileInfo(datei).isFile()) {
            ImpAllg_DM->ieDemoPfad = datei;
            ImpVars->ieOk = TImpEx_DM::DemoImport(LoadPB, Memo1);
            if (ImpVars->ieOk)
                Memo1->setPlainText(
                    QStringLiteral("Die Daten der anderen Installation wurden übernommen. Sie "
                                   "können den Datenimport jetzt beenden."));
        } else {
            ImpVars->impMyMessageDlg(QStringLiteral("Die angegebene Datei wurde nicht gefunden. \r") + datei,
                                     TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
        }
        mSperren(false);
        return;
    }
    // closed once the run has been through; a refused or failed start leaves the dialog open
    if (!cbDBPfad->currentText().isEmpty() && mImportStarten(1)) {
        mSperren(false);
        accept();
        return;
    }
    mSperren(false);
}

void TDBImportDlg::IAssistBtnClick() {
    mSperren(true);
    Memo1->clear();
    // The result is not needed: after the assistant mImportStarten has already called accept()
    // itself, and otherwise the dialog stays open for another try. Unlocking after accept() is
    // fine, as the dialog object belongs to ImpDatenImport.
    mImportStarten(2);
    mSperren(false);
}

// True means loading may go on, also when there was nothing to replace. False means the user
// declined or the copy failed, and mImportStarten then stops before it loads the source.
bool TDBImportDlg::mNeuBeginnen() {
    if (ImpVars->ieImpApp != 1) return true;
    const QString vorlage = ImpPfade::BackupPfad + QStringLiteral("TARVION.FDB");
    // Without a shipped database in the backup folder there is nothing to put in place, so no
    // question is asked and the import goes into the current database.
    if (!QFileInfo(vorlage).isFile()) return true;
    if (ImpVars->impMyMessageDlg(
            QStringLiteral(
                "Für den neuen Import wird die jetzige Datenbank durch die mit Tarvion gelieferte "
                "Datenbank ersetzt. Alle Objekte, Mieter, Buchungen und Abrechnungen der jetzigen "
                "Datenbank und ein begonnener Import gehen dabei verloren.\r\rDie jetzige Datenbank "
                "wird vorher in den Ordner der Datensicherungen gesichert.\r\rMöchten Sie den neuen "
                "Import beginnen?"),
            TMsgDlgType::mtWarning, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0) != mrYes)
        return false;
    if (!ImpAllg_DM->DBKopieren(vorlage, ImpAllg_DM->ImpIBDatabase.DatabaseName, 2)) {
        ImpVars->impMyMessageDlg(
            QStringLiteral("Die Datenbank konnte nicht ersetzt werden; sie ist unverändert."
                           "\r\r") +
                ImpAllg_DM->ieErsetzenFehler,
            TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
        return false;
    }
    // Comes after the copy has succeeded, since the database file behind the connection is now a
    // different one.
    ImpEx_DM->StatementsVergessen();
    // the shipped database holds only the sample house
    const int alle = ImpVars->ieAlleObjekteZeigen;
    // The count is taken with this setting at 1 and the user's own value is put back right after
    // it, so the switch affects nothing but GetAnzObj.
    ImpVars->ieAlleObjekteZeigen = 1;
    ImpAllg_DM->GetAnzObj();
    ImpVars->ieAlleObjekteZeigen = alle;
    return true;
}

// Works in a fixed order: check the path, replace the database if needed, load the source, process
// it, then import or open the assistant. Each step runs only if the one before it succeeded.
bool TDBImportDlg::mImportStarten(int iArt) {
    // Reset first, so that a refused start does not leave the success of an earlier run behind.
    ImpVars->ieOk = false;
    const QString pfad = cbDBPfad->currentText();
    if (pfad.isEmpty()) {
        ImpVars->impMyMessageDlg(
            QStringLiteral("Bitte wählen Sie die passende Datenbank über die Auswahlbox aus \r"
                           "oder stellen Sie den Pfad der Datenbank manuell ein"),
            TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
        cbDBPfad->setFocus();
        return false;
    }
    try {
        if (!mNeuBeginnen()) return false;
        ImpVars->ieOk = ImpEx_DM->TarvionDatenLoad(pfad, nullptr, LoadPB);
        if (!ImpVars->ieOk) {
            if (ImpVars->ieImpApp == 2) ImpVars->impFehlerMeldung(QStringLiteral("0002"));
            return false;
        }
        Memo1->setPlainText(QStringLiteral("Bitte warten ..."));
        ImpVars->ieOk = ImpEx_DM->ProcessData(iArt);
        Memo1->clear();
        if (!ImpVars->ieOk) {
            if (ImpVars->ieImpApp == 2) ImpVars->impFehlerMeldung(QStringLiteral("0003"));
            return false;
        }
        if (iArt == 1) {
            ImpEx_DM->TarvionDatenImportContinue({}, {});
            ImpEx_DM->ImportRun(LoadPB);
            return true;
        }
    } catch (const std::exception& e) {
        // The exception may have come while the bar was showing, so it is hidden before the
        // message appears.
        if (LoadPB) LoadPB->hide();
        ImpAbbruchMelden(e);
        // An exception also returns true, so after a simple import OKBtnClick closes the dialog;
        // the message has already told the user how to carry on.
        return true;
    }
    // The dialog is only hidden while the assistant runs, which therefore gets parentWidget() as
    // its parent and not this window. accept() then ends the dialog with a positive result and
    // passes through done().
    hide();
    ImpAssistentZeigen(0, parentWidget());
    accept();
    return true;
}

// Catches on its own because not every call lies inside another try block: mImportStarten calls it
// after its own has ended.
void ImpAssistentZeigen(int iContinue, QWidget* parent) {
    try {
        TIAssistentDlg dlg(parent);
        dlg.iContinue = iContinue;
        dlg.exec();
    } catch (const std::exception& e) {
        ImpAbbruchMelden(e);
    }
}

// The modules live exactly as long as this call. iSource 1 creates only TImpAllg_DM, so ImpEx_DM
// is set for iSource 2 alone.
bool ImpDatenImport(int iSource, TImportKontext& k, QWidget* parent) {
    TImpAllg_DM allg;
    ImpAllg_DM = &allg;
    std::unique_ptr<TImpEx_DM> ex;
    if (iSource == 2) {
        ex = std::make_unique<TImpEx_DM>();
        ImpEx_DM = ex.get();
    }
    const bool verbunden = allg.ImpConnect(1, k.iAnzObj, k.iAktObj, k.iAktVerw, k.iAnzEinh, k.iAktEinh,
                                           k.dbName, k.UserDir, k.IniPfad, k.DsPfad, k.EXEPfad, k.DatenPfad,
                                           k.BackupPfad, QStringLiteral("TARVION.INI"));
    if (!verbunden) {
        ImpVars->impMyMessageDlg(QStringLiteral("Der Datenimport kann keine Verbindung zur Datenbank „%1“ "
                                                "herstellen:\r\r%2")
                                     .arg(k.dbName, allg.ieVerbindungsFehler),
                                 TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}, 0);
    } else if (iSource == 2) {
        ImpListenDialogeAnmelden(*ex, parent);
        // Tells whether an import was already begun. The datasets it used are closed before either
        // dialog opens.
        const bool offen = ex->TarvionDatenImportContinue({}, {});
        ex->IDataSetsClose();
        if (offen) {
            TINeuDlg dlg(parent);
            dlg.exec();
        } else if (ImpVars->impMyMessageDlg(
                       QStringLiteral(
                           "WICHTIGER HINWEIS!\rDurch Bestätigung dieser Meldung mit „Weiter“ werden die "
                           "aktuellen Daten in Ihrer Datenbank überschrieben,\reinschließlich bereits "
                           "gespeicherter oder bearbeiteter Daten vor dem Import.\rBestätigen Sie nur, "
                           "wenn Sie den Import tatsächlich durchführen möchten.\rFalls Sie Ihre "
                           "bisherigen Eingaben behalten möchten, klicken Sie auf Abbruch."),
                       TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}, 0,
                       {QStringLiteral("Weiter"), QStringLiteral("Abbruch")}) == mrOk) {
            TDBImportDlg dlg(2, parent);
            dlg.exec();
        }
    } else {
        TDBImportDlg dlg(1, parent);
        dlg.exec();
    }
    // Runs even if connecting failed, and its result is what the caller gets, so a true return
    // says nothing about whether data was imported.
    const bool getrennt = allg.ImpDisconnect(1, k.iAnzObj, k.iAktObj, k.iAktVerw, k.iAnzEinh, k.iAktEinh);
    // The dialogs have left their scopes by now. The second module goes before the first, and both
    // pointers are cleared before allg is destroyed, so neither is left pointing at a dead object.
    ex.reset();
    ImpEx_DM = nullptr;
    ImpAllg_DM = nullptr;
    return getrennt;
}

void ImpDialogeAnmelden() {
    DialogAufrufe().DatenImport = [](int iSource, TImportKontext& k) {
        // The active window is looked up at the time of the call, so the dialogs get the window
        // the user is working in then, not the one at registration.
        return ImpDatenImport(iSource, k, QApplication::activeWindow());
    };
}
