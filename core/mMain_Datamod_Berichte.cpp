// Report templates of the reports database: the start-up import of the shipped template files.

#include "Lib/Constants.h"
#include "core/mEinstellungenDlg.h"
#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/uDBFehler.h"
#include "platform/db/TTransaktion.h"
#include "platform/ini/IniFile.h"
#include "platform/report/ReportDesigner.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportModel.h"
#include "platform/ui/FileDlg.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <ibase.h>
#include <memory>

// Brings the report templates of QRREPORT up to date from files, shows, prints or edits them, and
// exports finished pages. mNeueService imports; mActivatePrinter (by type) and mVorschau (by
// number) open ReportIBDataSet and leave the work to mBerichtSchleife. That loop follows
// Vars->iReportPreviewResult, lets the template's queries read through TLeseVerbindung for its
// whole run and wraps each preview or print in TAnpassungAktiv. ReportIBDataSet is shared, so
// whoever selects by NR puts the statement by TYP back when done. mExportReport also reads that
// dataset, for the name it proposes.
int TVars::mQREPFileNameGetNR(const QString& s) {
    bool ok = false;
    // The whole base name must be a number: "296.qr2" gives 296, while "296.alt.qr2" has the base
    // name "296.alt" and gives -1.
    const int nr = QFileInfo(s).completeBaseName().toInt(&ok);
    return ok ? nr : -1;
}

namespace {

// The hourglass while the import runs, restored however it ends.
struct TWaitCursor {
    TWaitCursor() {
        // The cast gives null without an instance or with a plain QCoreApplication; override
        // cursors exist only in a GUI application.
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~TWaitCursor() {
        // Qt stacks override cursors, so each set needs exactly one restore; the destructor also
        // does this when an exception leaves the import.
        if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::restoreOverrideCursor();
    }
};

// The file's day (its last write; today when it cannot be read).
QDate fileDay(const QFileInfo& fi) {
    const QDateTime t = fi.lastModified();
    return t.isValid() ? t.date() : QDate::currentDate();
}

} // namespace

// Each file has its own try block and its own transaction unit, so a failure costs that one
// template only. Results are collected in sMeldung and fehler and shown after the loop, not file
// by file.
void TMain_DM::mNeueService() {
    const QString skripte = DatenPfad + QStringLiteral("SKRIPTE/");
    const QString index = skripte + QStringLiteral("QRREPORT.INI");
    // Without the index nothing is imported, and the shared dataset is not touched.
    if (!QFileInfo::exists(index)) return;

    TWaitCursor wait;
    QString sMeldung =
        QStringLiteral("Folgende Berichte wurden aktualisiert (aufgrund neuer Service-Datei oder "
                       "Datenwiederherstellung):\r\r");
    QStringList fehler;
    bool bGeaendert = false;
    TIBDataSet& ds = ReportIBDataSet;
    ds.Close();
    // For the import the dataset looks up one template by number; the statement by type is put
    // back after the loop.
    ds.SetSelectSQL(QStringLiteral("select * from QRREPORT where NR=:NR"));
    const TIniFile ini(index);
    IBTransactionBerichte.EnsureStarted();

    // Sorting is by text, so "10.qr2" is handled and listed before "9.qr2".
    const QStringList files =
        QDir(skripte).entryList({QStringLiteral("*.qr2"), QStringLiteral("*.QR2")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        const int nr = TVars::mQREPFileNameGetNR(file);
        // Catches -1 for names that are no number, and also a name that is itself negative, such
        // as "-5.qr2".
        if (nr < 0) continue; // not a template number
        const QFileInfo fi(skripte + file);
        // Declared outside the try block so that the handler can name the template; it is still
        // empty when the failure came before the name was read.
        QString sName;
        try {
            ds.Close();
            ds.ParamByName(QStringLiteral("NR")).SetAsInteger(nr);
            ds.Open();
            // No row directly after opening means that the number is not stored yet: the template
            // will be inserted, not updated.
            const bool bNeu = ds.Eof();
            const QDate tag = fileDay(fi);
            // Only days are compared: a file written later on the same day as the stored DATUM is
            // skipped, one written a day later is taken. An up-to-date template is left here
            // before any unit is opened.
            if (!bNeu && ds.FieldByName(QStringLiteral("DATUM")).AsDate() >= tag) {
                ds.Close();
                continue;
            }
            // Lives to the end of the try block. An exception destroys it without Commit before
            // the handler runs, so the handler finds the row already taken back and only has to
            // clear the dataset's edit state.
            TTransaktion bericht(IBTransactionBerichte);
            QFile f(fi.filePath());
            if (!f.open(QIODevice::ReadOnly)) throw EReportError(f.errorString());
            const QString text = QString::fromUtf8(f.readAll());
            // The index names new templates only; a stored one keeps the NAME of its row.
            sName = bNeu ? ini.ReadString(file, QStringLiteral("Name"), QString())
                         : ds.FieldByName(QStringLiteral("NAME")).AsString();
            // Only a template the engine can read goes into the table.
            TReport::FromXml(text, QString::number(nr));
            if (bNeu) {
                const QString sTyp = ini.ReadString(file, QStringLiteral("Typ"), QString());
                ds.Append();
                ds.FieldByName(QStringLiteral("NR")).SetAsInteger(nr);
                ds.FieldByName(QStringLiteral("NAME")).SetAsString(sName);
                ds.FieldByName(QStringLiteral("TYP")).SetAsString(sTyp);
                ds.FieldByName(QStringLiteral("REPORT")).SetAsString(text);
                ds.FieldByName(QStringLiteral("DATUM")).SetAsDate(tag);
                // A file without a type in the index is not stored (its name is still listed).
                if (sTyp.isEmpty())
                    ds.Cancel();
                else
                    ds.Post();
            } else {
                // Only day and text are replaced; NAME and TYP stay even when the index says
                // otherwise. Storing the file's day makes the next run find equal days and skip
                // the file.
                ds.Edit();
                ds.FieldByName(QStringLiteral("DATUM")).SetAsDate(tag);
                ds.FieldByName(QStringLiteral("REPORT")).SetAsString(text);
                ds.Post();
            }
            bericht.Commit();
            // Added after Commit, so a template whose commit fails appears in the error list and
            // not here.
            sMeldung += sName + QStringLiteral("\r");
            bGeaendert = true;
        } catch (const std::exception& e) {
            // The template's row went back with `bericht`.
            if (ds.State() == TDataSetState::Edit || ds.State() == TDataSetState::Insert) ds.Cancel();
            // EReportError carries a text fit for the user; anything else is put into words by
            // mDBFehlerText.
            const QString why = dynamic_cast<const EReportError*>(&e)
                                    ? static_cast<const EReportError&>(e).Message()
                                    : mDBFehlerText(e, IBDatabaseBerichte.DatabaseName);
            const QString line =
                QStringLiteral("Bericht %1 (%2) wurde nicht übernommen: %3").arg(file, sName, why);
            fehler << line;
            const auto* re = dynamic_cast<const EReportError*>(&e);
            // The engine's detail goes to the log only, the message box gets the plain line.
            // simplified() turns line breaks into single spaces, which keeps the detail on one log
            // line.
            Vars->mServiceLog(re && !re->Detail().isEmpty()
                                  ? line + QStringLiteral(" (") + re->Detail().simplified() + QLatin1Char(')')
                                  : line);
        }
        ds.Close();
    }
    IBTransactionBerichte.CommitRetaining();
    // Back to the statement by type, the same one that mVorschau restores and mActivatePrinter
    // sets.
    ds.SetSelectSQL(QStringLiteral("select * from QRREPORT where TYP=:STYP order by NR"));
    if (bGeaendert) mMeldung(sMeldung, TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK});
    if (!fehler.isEmpty())
        mMeldung(fehler.join(QStringLiteral("\r")), TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK});
}

// ---- preview loops ---------------------------------------------------------------------------------

namespace {

// The table is created at the first call, so a registration made during static initialisation of
// another unit finds it ready. Keys are trimmed and in upper case.
QHash<QString, TMain_DM::TBerichtAnpassung>& berichtAnpassungen() {
    static QHash<QString, TMain_DM::TBerichtAnpassung> h;
    return h;
}

// The events of the dialog while one load of a template runs with the adaptation of its type.
class TAnpassungAktiv {
public:
    // The four handlers are saved before the adaptation runs, so it may replace any of them.
    // Anything else it changes in the dialog is not put back. A type without an adaptation leaves
    // the dialog as it is.
    TAnpassungAktiv(TReportDesignerDialog& dlg, const QString& sTyp)
        : m_dlg(dlg), m_after(dlg.AfterReportLoaded), m_open(dlg.BeforeOpenDataset), m_print(dlg.BeforePrint),
          m_page(dlg.OnStartPage) {
        // The type is normalised as in mBerichtAnpassungAnmelden, so " tbzaehler " finds the entry
        // "TBZAEHLER".
        const auto it = berichtAnpassungen().constFind(sTyp.trimmed().toUpper());
        if (it != berichtAnpassungen().constEnd() && *it) (*it)(dlg);
    }
    // Runs on exceptions too, so no handler of one template type reaches the next load.
    ~TAnpassungAktiv() {
        m_dlg.AfterReportLoaded = m_after;
        m_dlg.BeforeOpenDataset = m_open;
        m_dlg.BeforePrint = m_print;
        m_dlg.OnStartPage = m_page;
    }

private:
    TReportDesignerDialog& m_dlg;
    decltype(TReportDesignerDialog::AfterReportLoaded) m_after;
    decltype(TReportDesignerDialog::BeforeOpenDataset) m_open;
    decltype(TReportDesignerDialog::BeforePrint) m_print;
    decltype(TReportDesignerDialog::OnStartPage) m_page;
};

// The template's own queries read through an attachment of their own, as a user that the schema
// grants SELECT only (TConstants::BerichtLeserParams). They reach neither the program's session nor
// its generators, and change no table.
class TLeseVerbindung {
public:
    // Ends in one of three ways: a foreign database of the dialog is kept, the reader takes its
    // place in the context, or opening fails and Fehler() tells why. The caller must check
    // Fehler() before it uses the dialog.
    TLeseVerbindung(TReportDesignerDialog& dlg, TIBDatabase& daten)
        : m_dlg(dlg), m_vorher(dlg.Context.database) {
        // Only an empty context or the program's own database is replaced. A dialog that was given
        // another database keeps it, and Fehler() stays empty because nothing went wrong.
        if (m_vorher && m_vorher != &daten) return;
        m_leser.DatabaseName = daten.DatabaseName;
        m_leser.LoginPrompt = false;
        // Must be set before Open, and also before mFehlerText, which reads the user name back
        // from these parameters.
        m_leser.Params =
            TConstants::BerichtLeserParams(daten.DatabaseName, daten.Param(QStringLiteral("user_name")),
                                           daten.Param(QStringLiteral("password")));
        // While the program itself is not connected, the reader is handed over unopened and no
        // error is reported.
        if (daten.Connected()) {
            try {
                m_leser.Open();
            } catch (const std::exception& e) {
                // The context still holds the previous database here; the reader is entered only
                // after it could be opened.
                m_sFehler = mFehlerText(e);
                return;
            }
        }
        dlg.Context.database = &m_leser;
    }
    // Empty when the reader is attached; else why the reports cannot read, in German.
    const QString& Fehler() const { return m_sFehler; }
    ~TLeseVerbindung() {
        // The context is switched back first, because m_leser ends with this object and the dialog
        // would otherwise keep a pointer to a dead connection.
        m_dlg.Context.database = m_vorher;
        try {
            m_leser.Close();
        } catch (const std::exception&) {
            // A destructor has no one to tell; the connection's own destructor closes it once more.
        }
    }
    // The dialog holds the address of m_leser while this object lives, so it must stay where it
    // was created.
    TLeseVerbindung(const TLeseVerbindung&) = delete;
    TLeseVerbindung& operator=(const TLeseVerbindung&) = delete;

private:
    // The reader's own password (FirebirdReaderPassword) that the server refuses is named as such: the
    // program's own attachment works with its credentials.
    QString mFehlerText(const std::exception& e) const {
        const auto* ib = dynamic_cast<const EIBError*>(&e);
        const bool bLeser =
            m_leser.Param(QStringLiteral("user_name")) == QLatin1String(TConstants::BerichtLeser);
        // The special text needs all three: a database error, the reader's user in the parameters,
        // and isc_login, Firebird's code for a refused login. In any other case the general
        // database text is used.
        if (!ib || !bLeser || !ib->HasCode(isc_login)) return mDBFehlerText(e, m_leser.DatabaseName);
        // The log keeps the server's code and text, while the user is told which entry to correct.
        if (Vars)
            Vars->mServiceLog(QStringLiteral("Berichtsleser ") + QLatin1String(TConstants::BerichtLeser) +
                              QStringLiteral(" an ") + m_leser.DatabaseName + QStringLiteral(": Fehler ") +
                              QString::number(ib->IBErrorCode()) + QStringLiteral(": ") +
                              ib->Message().simplified());
        return QStringLiteral("Die Berichte können nicht gedruckt werden: das Kennwort des Berichtslesers ") +
               QLatin1String(TConstants::BerichtLeser) +
               QStringLiteral(" (Eintrag \"FirebirdReaderPassword\" in der Datei \"") +
               QDir::toNativeSeparators(TConstants::DeploymentFile()) +
               QStringLiteral("\") passt nicht zum Firebird-Server des Server-PCs.\r\rBitte übernehmen Sie "
                              "den Eintrag \"FirebirdReaderPassword\" aus der Datei deployment.ini des "
                              "Server-PCs in diese Datei; der nächste Bericht liest ihn.");
    }

    TReportDesignerDialog& m_dlg;
    // Not owned and possibly null; put back unchanged by the destructor.
    TIBDatabase* m_vorher;
    TIBDatabase m_leser;
    QString m_sFehler;
};

} // namespace

void TMain_DM::mBerichtAnpassungAnmelden(const QString& sTyp, TBerichtAnpassung fn) {
    // One adaptation per type: insert overwrites an entry with the same key, and letter case and
    // outer blanks make no difference.
    const QString key = sTyp.trimmed().toUpper();
    if (fn)
        berichtAnpassungen().insert(key, std::move(fn));
    else
        berichtAnpassungen().remove(key);
}

TDataSet* TMain_DM::FindDataSet(const QString& name) const {
    // pNamen enters the names in upper case, so the lookup must convert as well; an unknown name
    // gives null.
    return m_byName.value(name.toUpper(), nullptr);
}

// ReportIBDataSet must stand on the wanted row. States: 1 preview, 2 designer, 3 print, 0 end. A
// typical run: 1 shows the preview, its window sets 2, the designer stores the template and sets
// 1, the new preview is closed and leaves 0. The result is the number shown last, or -1 when the
// reader cannot attach or iStart is 0.
int TMain_DM::mBerichtSchleife(TReportDesignerDialog& dlg, bool bListen, int iStart) {
    TIBDataSet& ds = ReportIBDataSet;
    // The program's datasets by name; the current house as the parameter IONR of a template
    // that declares it.
    if (!dlg.Context.resolveDataset)
        dlg.Context.resolveDataset = [this](const QString& n) { return FindDataSet(n); };
    // Must live as long as the loop; its destructor gives the dialog its former database back on
    // every way out.
    const TLeseVerbindung leser(dlg, IBDatabase1);
    if (!leser.Fehler().isEmpty()) {
        mMeldung(leser.Fehler(), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
        return -1;
    }
    // Written anew at each call, so a change of the current house takes effect with the next
    // report.
    dlg.Context.params.insert(QStringLiteral("IONR"), QString::number(Vars->iAktObj));
    dlg.UseModalPreview = true;
    Vars->iReportPreviewResult = iStart;
    int nr = -1;
    try {
        while (Vars->iReportPreviewResult != 0) {
            nr = ds.FieldByName(QStringLiteral("NR")).AsInteger();
            TField& report = ds.FieldByName(QStringLiteral("REPORT"));
            switch (Vars->iReportPreviewResult) {
            case 1:
                QCoreApplication::processEvents();
                // The preview window decides the next state (0 when it closes, 2 for the designer).
                Vars->iReportPreviewResult = 0;
                {
                    // The inner block ends the adaptation as soon as the preview returns, so the
                    // designer state works with the dialog's own events.
                    const TAnpassungAktiv anpassung(dlg, ds.FieldByName(QStringLiteral("TYP")).AsString());
                    dlg.PreviewReport_FromBlobField(report, QString::number(nr));
                }
                break;
            case 3:
                // If the printer setup is cancelled nothing is printed; either way the loop goes
                // back to the preview.
                if (dlg.PrinterSetup()) {
                    const TAnpassungAktiv anpassung(dlg, ds.FieldByName(QStringLiteral("TYP")).AsString());
                    dlg.PrintReport_FromBlobField(report, QString::number(nr));
                }
                Vars->iReportPreviewResult = 1;
                break;
            case 2: {
                // Set on the list path only, but cleared after every designer run, also when the
                // designer throws.
                if (bListen) Vars->bPreviewImBerichtsdesigner = true;
                // The row must be in edit state before the designer gets its REPORT field.
                ds.Edit();
                dlg.UseModalPreview = true;
                const QString caption = ds.FieldByName(QStringLiteral("NAME")).AsString() +
                                        QStringLiteral("   Bericht: ") + QString::number(nr);
                try {
                    dlg.EditReport_FromBlobField(report, caption);
                } catch (...) {
                    Vars->bPreviewImBerichtsdesigner = false;
                    throw;
                }
                // The row may have left the edit state while the designer was open; Post is called
                // only if it has not.
                if (ds.State() == TDataSetState::Edit) ds.Post();
                // Commits before the next preview, so an edited template is kept even if that
                // preview fails. Retaining leaves the dataset open on its row, which the loop
                // reads again.
                IBTransactionBerichte.CommitRetaining();
                Vars->bPreviewImBerichtsdesigner = false;
                Vars->iReportPreviewResult = 1;
                break;
            }
            // An unknown state ends the loop; otherwise it would go round without end.
            default:
                Vars->iReportPreviewResult = 0;
            }
        }
    } catch (...) {
        // The engine's own text behind a refused template, for the service log.
        try {
            // Rethrown only to sort it by type. The inner handlers end here, so the last throw of
            // the outer handler passes on the original exception, whatever the logging did.
            throw;
        } catch (const EReportError& e) {
            if (!e.Detail().isEmpty())
                Vars->mServiceLog(QStringLiteral("Bericht ") + QString::number(nr) + QStringLiteral(": ") +
                                  e.Message() + QStringLiteral(" (") + e.Detail().simplified() +
                                  QLatin1Char(')'));
        } catch (...) {
        }
        // Drops what the designer changed but did not post, so that the caller can close the
        // dataset.
        if (ds.State() == TDataSetState::Edit) ds.Cancel();
        if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::restoreOverrideCursor();
        throw;
    }
    return nr;
}

void TMain_DM::mVorschau(bool) {
    bool bMasterGeoeffnet = false;
    // An open master dataset is used as it stands and left open; only one opened here is closed
    // again.
    if (!NKMasterIBDataSet.Active()) {
        NKMasterIBDataSet.ParamByName(QStringLiteral("IONR")).SetAsInteger(Vars->iAktObj);
        NKMasterIBDataSet.Open();
        bMasterGeoeffnet = true;
    }
    TIBDataSet& ds = ReportIBDataSet;
    // Shared by the normal and the failing way out, so both leave the dataset closed and with the
    // statement by type.
    const auto ende = [&] {
        ds.Close();
        ds.SetSelectSQL(QStringLiteral("select * from QRREPORT where TYP=:STYP order by NR"));
        if (bMasterGeoeffnet) NKMasterIBDataSet.Close();
    };
    try {
        ds.Close();
        ds.SetSelectSQL(QStringLiteral("select * from QRREPORT where NR=:NR"));
        ds.ParamByName(QStringLiteral("NR")).SetAsInteger(iVorschauReportNr);
        ds.Open();
        // Covers both a template number without a row and a dialog that has not been set yet.
        if (ds.Eof() || !AbrReportDesignerDialog)
            mMeldung(QStringLiteral("Bitte zuerst \"Bericht auswählen\" klicken."),
                     TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK});
        else
            mBerichtSchleife(*AbrReportDesignerDialog, false);
    } catch (...) {
        ende();
        throw;
    }
    ende();
}

// Returns the number shown last, or -1 when there is no template or no dialog, when the reader
// cannot attach, or when the report fails. The dataset is closed in all these cases. Errors are
// reported here and not passed on.
int TVars::mActivatePrinter(const QString& sQRDName, TReportDesignerDialog* aRepDesignerDialog) {
    TIBDataSet& ds = Main_DM->ReportIBDataSet;
    ds.Close();
    ds.SetSelectSQL(QStringLiteral("select * from QRREPORT where TYP=:STYP order by NR"));
    ds.ParamByName(QStringLiteral("STYP")).SetAsString(sQRDName);
    ds.Open();
    iBerichtZoomFaktor = -1;
    if (ds.Eof() || !aRepDesignerDialog) {
        ds.Close();
        mMeldung(QStringLiteral("Kein Bericht vorhanden. Ausdruck nicht möglich."),
                 TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK});
        return -1;
    }
    // Rows come in order of NR, so the lowest number would be shown first; these two types ask for
    // a certain template instead.
    if (sQRDName == QLatin1String("TBBankAdrDlg"))
        ds.Locate(QStringLiteral("NR"), 296);
    else if (sQRDName == QLatin1String("TBZaehler"))
        ds.Locate(QStringLiteral("NR"), 408);
    int nr = -1;
    try {
        nr = Main_DM->mBerichtSchleife(*aRepDesignerDialog, true);
    } catch (const std::exception& e) {
        // A template the engine refuses, or a query of it the database refuses: the cause in a box (the
        // engine's text is in the service log).
        ds.Close();
        const auto* re = dynamic_cast<const EReportError*>(&e);
        mMeldung(QStringLiteral("Die Liste kann nicht gedruckt werden.\r\r") +
                     (re ? re->Message() : mDBFehlerText(e)),
                 TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
        return -1;
    }
    ds.Close();
    return nr;
}

// ---- export of a preview -----------------------------------------------------------------------------

namespace {
// A PDF export of more pages shows its progress.
constexpr int kPdfSeitenOhneFortschritt = 3;

// LibreOffice converts to RTF in seconds, on a slow or busy PC in minutes: a modal window says that it
// works, and its "Abbrechen" ends it. True once LibreOffice has ended by itself.
bool officeAbwarten(QProcess& office, const QString& datei, QWidget* parent) {
    QProgressDialog fenster(parent);
    fenster.setObjectName(QStringLiteral("RtfExportFortschritt"));
    fenster.setWindowTitle(QStringLiteral("RTF-Export"));
    fenster.setLabelText(
        QStringLiteral("LibreOffice wandelt den Bericht für die Datei %1 in das RTF-Format um …")
            .arg(QDir::toNativeSeparators(datei)));
    auto* abbrechen = new QPushButton(QStringLiteral("Abbrechen"), &fenster);
    abbrechen->setObjectName(QStringLiteral("AbbrechenBtn"));
    fenster.setCancelButton(abbrechen);
    // Equal limits make Qt show a busy bar, as the length of the conversion is not known.
    fenster.setRange(0, 0);
    fenster.setAutoReset(false);
    fenster.setAutoClose(false);
    // Shows the window at once instead of after Qt's default delay.
    fenster.setMinimumDuration(0);
    fenster.setWindowModality(Qt::ApplicationModal);
    bool abgebrochen = false;
    // Qt also emits canceled when the window is closed, so closing counts as "Abbrechen".
    QObject::connect(&fenster, &QProgressDialog::canceled, &fenster, [&abgebrochen] { abgebrochen = true; });
    fenster.show();
    // Waits for events without using the processor; both the end of the process and a click arrive
    // as events and wake the loop.
    while (office.state() != QProcess::NotRunning && !abgebrochen)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // After a cancel the process may still be running: this function only reports it and leaves
    // ending the process to its caller.
    return !abgebrochen;
}
} // namespace

// Replaces characters that Windows forbids in file names by blanks and then shrinks runs of
// blanks: "Kosten: A/B" becomes "Kosten  A B" and then "Kosten A B". Blanks at either end are not
// trimmed.
QString TVars::mExportDateiname(const QString& sName) {
    QString s = sName;
    for (QChar c : QStringLiteral("/\\:*?\"<>|"))
        s.replace(c, QLatin1Char(' '));
    int len;
    // One pass only halves a run: four blanks become two, then one, and the third pass changes
    // nothing and ends the loop.
    do {
        len = s.size();
        s.replace(QStringLiteral("  "), QStringLiteral(" "));
    } while (s.size() != len);
    return s;
}

// Returns an empty string when the export is cancelled, refused at the question or fails. The name
// from the dialog also comes back when the dialog was not accepted or the file is in use, so a
// name alone does not prove that a file was written.
QString TVars::mExportReport(const TReportPages& pages, QWidget* parent) {
    // The order must match req.Filters below, because the chosen filter's position picks the
    // format.
    static const TExportFormat kFormats[] = {TExportFormat::Pdf,   TExportFormat::Rtf,  TExportFormat::Html,
                                             TExportFormat::Xhtml, TExportFormat::Text, TExportFormat::Xlsx,
                                             TExportFormat::Jpeg};
    TSaveDialogRequest req;
    req.Filters = QStringList{QStringLiteral("Adobe PDF Files (*.pdf)"),
                              QStringLiteral("Rich Text Format (*.rtf)"),
                              QStringLiteral("HyperText Markup Language (*.htm)"),
                              QStringLiteral("Extended HyperText Markup Language (*.htm)"),
                              QStringLiteral("Text Dokument (*.txt)"),
                              QStringLiteral("Microsoft Excel (*.xlsx)"),
                              QStringLiteral("JPEG File Interchange Format (*.jpg)")};
    req.FilterIndex = 1;
    req.DefaultExt = QStringLiteral("pdf");
    TIBDataSet& ds = Main_DM->ReportIBDataSet;
    // During a preview from mBerichtSchleife the dataset stands on the template shown, whose name
    // is proposed; without a row the proposal stays empty.
    if (ds.Active() && !ds.Eof())
        req.FileName = mExportDateiname(ds.FieldByName(QStringLiteral("NAME")).AsString());
    const TSaveDialogResult res = ShowSaveDialog(req, parent);
    if (!res.Accepted) return res.FileName;
    if (fDateiInBenutzung(res.FileName)) {
        mMeldung(QStringLiteral("Die Datei ") + res.FileName +
                     QStringLiteral(" wird von einem anderen Prozess verwendet. Speichern nicht möglich!"),
                 TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK});
        return res.FileName;
    }
    // Filters count from 1, the array from 0: filter 3 gives kFormats[2], Html. The clamp keeps
    // odd values inside the array, so 0 gives Pdf and 9 gives Jpeg.
    const int i = std::clamp(res.FilterIndex, 1, 7) - 1;
    // JPEG writes one file per page under numbered names: asked once before any of them, or an older
    // report's further pages of that name, is replaced.
    const QStringList dateien = ExportFileNames(pages.PageCount(), kFormats[i], res.FileName);
    const QStringList ueberzaehlig = SurplusExportPages(pages.PageCount(), kFormats[i], res.FileName);
    const bool bSeiten = kFormats[i] == TExportFormat::Jpeg;
    // One file gives its name, several give "first bis last", so the list must be in page order.
    auto namen = [](const QStringList& l) {
        if (l.isEmpty()) return QString();
        const QString erste = QFileInfo(l.front()).fileName();
        return l.size() == 1 ? erste : erste + QStringLiteral(" bis ") + QFileInfo(l.back()).fileName();
    };
    if (bSeiten) {
        QStringList vorhanden;
        for (const QString& f : dateien)
            if (QFileInfo::exists(f)) vorhanden << f;
        if (!vorhanden.isEmpty() || !ueberzaehlig.isEmpty()) {
            // Surplus pages follow the existing ones, so that the range named in the question ends
            // with the last file concerned.
            const QStringList alle = vorhanden + ueberzaehlig;
            const bool bEine = alle.size() == 1;
            if (MyMessageDlg(QStringLiteral("Im Ordner ") +
                                 QDir::toNativeSeparators(QFileInfo(res.FileName).path()) +
                                 (bEine ? QStringLiteral(" gibt es schon eine Seite eines Berichts")
                                        : QStringLiteral(" gibt es schon Seiten eines Berichts")) +
                                 QStringLiteral(" unter diesem Namen (") + namen(alle) +
                                 (bEine ? QStringLiteral(").\rSoll sie durch ")
                                        : QStringLiteral(").\rSollen sie durch ")) +
                                 (dateien.size() == 1 ? QStringLiteral("die Seite")
                                                      : QStringLiteral("die %1 Seiten").arg(dateien.size())) +
                                 QStringLiteral(" dieses Berichts ersetzt werden?"),
                             TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0) != mrYes)
                return QString();
        }
    }
    // A PDF of more than a few pages shows how far it is.
    std::unique_ptr<QProgressDialog> fortschritt;
    // Stays empty unless a longer PDF is written, just as officeWarten stays empty for all formats
    // but Rtf.
    TSeitenFortschritt seiteFertig;
    // Three pages are written without a window, four show one.
    if (kFormats[i] == TExportFormat::Pdf && pages.PageCount() > kPdfSeitenOhneFortschritt) {
        fortschritt = std::make_unique<QProgressDialog>(parent);
        fortschritt->setObjectName(QStringLiteral("PdfExportFortschritt"));
        fortschritt->setWindowTitle(QStringLiteral("PDF-Export"));
        fortschritt->setCancelButton(nullptr);
        // Not modal: the export runs on in this call; input waits until it is done.
        fortschritt->setWindowModality(Qt::NonModal);
        fortschritt->setMinimumDuration(0);
        fortschritt->setRange(0, pages.PageCount());
        fortschritt->setLabelText(QStringLiteral("Der Bericht wird in die Datei %1 exportiert …")
                                      .arg(QDir::toNativeSeparators(res.FileName)));
        fortschritt->setValue(0);
        // Lets the window paint before the first page is written, while user input stays in the
        // queue.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        seiteFertig = [&fortschritt](int iSeite, int iSeiten) {
            fortschritt->setMaximum(iSeiten);
            fortschritt->setLabelText(
                QStringLiteral("Seite %1 von %2 ist geschrieben.").arg(iSeite).arg(iSeiten));
            fortschritt->setValue(iSeite);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        };
    }
    TOfficeWarten officeWarten;
    if (kFormats[i] == TExportFormat::Rtf)
        officeWarten = [&](QProcess& office) { return officeAbwarten(office, res.FileName, parent); };
    try {
        // Cancelled by the user: nothing written, nothing to say.
        if (ExportReportPages(pages, kFormats[i], res.FileName, seiteFertig, officeWarten).isEmpty())
            return QString();
        // The progress window is removed before a message box appears.
        fortschritt.reset();
    } catch (const EReportError& e) {
        fortschritt.reset();
        // A LibreOffice that is missing or fails says so itself; a file that cannot be created gets the
        // message of the program.
        if (kFormats[i] == TExportFormat::Rtf && !e.Message().startsWith(QStringLiteral("Die Datei ")))
            mMeldung(e.Message(), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
        else
            mMeldung(QStringLiteral("Der Bericht konnte nicht in die Datei ") + res.FileName +
                         QStringLiteral(
                             " exportiert werden!\r\nBitte überprüfen Sie, ob die Datei von einem anderen "
                             "Programm verwendet wird\r\noder ob für das Zielverzeichnis Schreibrechte "
                             "vorhanden sind."),
                     TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
        return QString();
    }
    // Only Pdf and Jpeg confirm the result with a message; the other formats return without one.
    if (kFormats[i] == TExportFormat::Pdf)
        mMeldung(QStringLiteral("Der Bericht wurde als PDF-Datei gespeichert: ") +
                     QDir::toNativeSeparators(res.FileName) + QLatin1Char('.'),
                 TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK});
    if (bSeiten) {
        QStringList geblieben;
        // Older surplus pages are removed only now, after the export has succeeded; a failed or
        // cancelled one has returned before and leaves them in place. A file that cannot be
        // deleted is named in the message and does not make the export fail.
        for (const QString& f : ueberzaehlig)
            if (!QFile::remove(f)) geblieben << QFileInfo(f).fileName();
        mMeldung(QStringLiteral("Der Bericht wurde als JPEG-Bilder gespeichert, eine Datei je Seite: ") +
                     namen(dateien) + QStringLiteral(" im Ordner ") +
                     QDir::toNativeSeparators(QFileInfo(res.FileName).path()) + QLatin1Char('.') +
                     (geblieben.isEmpty()
                          ? QString()
                          : QStringLiteral("\rDiese älteren Seiten ließen sich nicht entfernen: ") +
                                geblieben.join(QStringLiteral(", "))),
                 TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK});
    }
    return res.FileName;
}
