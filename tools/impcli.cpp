// Acceptance driver of the import (not for users):
//   impcli load FILE.mdb TARVION.FDB   loads the earlier version's database into the staging tables
//   impcli match TARVION.FDB           matches the staged tenants to units and prints the hint list
//   impcli write TARVION.FDB           writes the staged houses and tenants in one transaction
//   impcli run TARVION.FDB             the import run: hint list, run, count message or failure list
//   impcli takeover SOURCE.fdb TARVION.FDB  puts another installation's database in place
// Exit code 0 on success; otherwise the reason is printed and the exit code is 1.

#include "import/mImpAllg_Datamod.h"
#include "import/mImpEx_datamod.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {

void out(const QString& s) {
    std::fputs((s + '\n').toLocal8Bit().constData(), stdout);
}

// Returns 2, so that a wrong call can be told from a failed command, which gives 1.
int usage() {
    std::fputs(
        "Aufruf: impcli load DATEI.mdb TARVION.FDB | impcli match TARVION.FDB | impcli write TARVION.FDB | "
        "impcli run TARVION.FDB | impcli takeover QUELLE.fdb TARVION.FDB\n",
        stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // Qt picks its platform when the QApplication is built, so the variable must be set before. A
    // value set by the caller is kept.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QStringList a = app.arguments().mid(1);
    if (a.isEmpty()) return usage();
    const QString cmd = a[0];
    // Every accepted form ends with the target database, which is why a.last() below serves all
    // commands. After this check exactly one of the command blocks further down runs.
    if (!(((cmd == "load" || cmd == "takeover") && a.size() == 3) ||
          ((cmd == "match" || cmd == "write" || cmd == "run") && a.size() == 2)))
        return usage();
    const QString fdb = QFileInfo(a.last()).absoluteFilePath();
    if (!QFileInfo(fdb).isFile()) {
        out(QStringLiteral("Die Datenbank „%1“ wurde nicht gefunden.").arg(fdb));
        return 1;
    }
    // messages of the import go to the standard error output and are confirmed
    SetMsgDlgResponder([](const TMsgDlgRequest& r) {
        std::fputs((QString(r.Text).replace('\r', '\n') + '\n').toLocal8Bit().constData(), stderr);
        // Nobody is there to answer, so each message is confirmed with its first button, or with
        // mrOk when it names none.
        return r.Buttons.isEmpty() ? mrOk : r.Buttons.first().ModalResult;
    });

    TImpAllg_DM allg;
    // The global pointers ImpAllg_DM and ImpEx_DM refer to objects local to main, which therefore
    // must outlive all import work; they do, as both last until main returns.
    ImpAllg_DM = &allg;
    // The folder of the target database, with a trailing slash, stands in for all five folder
    // arguments after the home folder.
    const QString dir = QFileInfo(fdb).absolutePath() + '/';
    if (!allg.ImpConnect(1, 0, 0, 0, 0, 0, fdb, QDir::homePath() + '/', dir, dir, dir, dir, dir,
                         QStringLiteral("TARVION.INI"))) {
        out(QStringLiteral("Die Verbindung zur Datenbank „%1“ konnte nicht hergestellt werden.").arg(fdb));
        return 1;
    }
    TImpEx_DM ex;
    ImpEx_DM = &ex;
    int rc = 0;
    if (cmd == "load") {
        // A failed load prints the reason left in ieLadeFehler, or a general sentence when there
        // is none.
        if (!ex.TarvionDatenLoad(QFileInfo(a[1]).absoluteFilePath(), nullptr, nullptr)) {
            out(ex.ieLadeFehler.isEmpty() ? QStringLiteral("Die Quelldatei konnte nicht geöffnet werden.")
                                          : ex.ieLadeFehler);
            rc = 1;
        } else {
            // rdb$database has exactly one row, so the two counts arrive together as two columns
            // of a single record.
            ex.IBQuery1.SetSQL(QStringLiteral(
                "select (select count(*) from IOBJEKTE), (select count(*) from IMIETER) from rdb$database"));
            ex.IBQuery1.Open();
            out(QStringLiteral("Geladen: %1 Objekte, %2 Mieterzeilen; ohne Objekt: %3")
                    .arg(ex.IBQuery1.Fields(0).AsInteger())
                    .arg(ex.IBQuery1.Fields(1).AsInteger())
                    .arg(ex.ieOhneObjekt.size()));
            ex.IBQuery1.Close();
        }
    }
    if (cmd == "match") {
        // Works on the rows staged by an earlier load. The counters and the hint list are read
        // only after all three steps, ProcessData, TarvionDatenImportContinue and
        // CheckImportDaten, have run.
        if (!ex.ProcessData(1)) {
            out(QStringLiteral("Die Mieterzeilen konnten nicht den Wohnungen zugeordnet werden."));
            rc = 1;
        } else {
            ex.TarvionDatenImportContinue({}, {});
            ex.CheckImportDaten();
            out(QStringLiteral("Zugeordnet: %1 Objekte, %2 Mieterzeilen; Mieterwechsel: %3")
                    .arg(ex.ObjProcessed)
                    .arg(ex.WhgProcessed)
                    .arg(ex.RedCnt));
            TDataSet& h = ex.dxMemDataHinweise;
            out(QStringLiteral("Hinweise: %1").arg(h.RecordCount()));
            // One line per hint, with the fields Art, Bez and IHinweis separated by tabs, so that
            // a script can split it.
            for (h.First(); !h.Eof(); h.Next())
                out(h.FieldByName("Art").AsString() + '\t' + h.FieldByName("Bez").AsString() + '\t' +
                    h.FieldByName("IHinweis").AsString());
        }
    }
    if (cmd == "write") {
        ImpVars->ieAlleObjekteZeigen = 1;
        allg.GetAnzObj();
        QStringList objFehler, whgFehler;
        // The two lists are passed in empty and printed only on failure, one line per house or
        // unit that could not be imported; the exit code is then 1.
        if (ex.TarvionDatenImportNew(nullptr, objFehler, whgFehler)) {
            out(QStringLiteral("Importiert: Objekte %1, Einheiten %2")
                    .arg(ex.ObjProcessed)
                    .arg(ex.WhgProcessed));
        } else {
            out(QStringLiteral("Der Import wurde nicht ausgeführt; nicht importiert werden konnten:"));
            for (const QString& s : objFehler)
                out(QStringLiteral("Objekt: ") + s);
            for (const QString& s : whgFehler)
                out(QStringLiteral("Einheit: ") + s);
            rc = 1;
        }
    }
    if (cmd == "run") {
        ImpVars->ieAlleObjekteZeigen = 1;
        allg.GetAnzObj();
        // Both callbacks must be in place before ImportRun starts. This one prints the hint list
        // and returns true without asking, since no user is there to decide.
        ex.OnHinweise = [&ex] {
            TDataSet& h = ex.dxMemDataHinweise;
            out(QStringLiteral("Hinweise: %1").arg(h.RecordCount()));
            for (h.First(); !h.Eof(); h.Next())
                out(h.FieldByName("Art").AsString() + '\t' + h.FieldByName("Bez").AsString() + '\t' +
                    h.FieldByName("IHinweis").AsString());
            return true;
        };
        ex.OnFehlerListe = [](const QStringList& objFehler, const QStringList& whgFehler) {
            out(QStringLiteral("Der Import wurde nicht ausgeführt; nicht importiert werden konnten:"));
            for (const QString& s : objFehler)
                out(QStringLiteral("Objekt: ") + s);
            for (const QString& s : whgFehler)
                out(QStringLiteral("Einheit: ") + s);
        };
        // No success line is printed here: messages that the run shows through the dialog
        // responder appear on the standard error output, the lists of the callbacks on the
        // standard output.
        if (!ex.ImportRun(nullptr)) rc = 1;
    }
    if (cmd == "takeover") {
        // DemoImport gets no path as an argument, so the absolute path of the source is put into
        // ieDemoPfad beforehand.
        allg.ieDemoPfad = QFileInfo(a[1]).absoluteFilePath();
        if (!ex.DemoImport(nullptr, nullptr))
            rc = 1;
        else
            out(QStringLiteral("Übernommen: %1").arg(allg.ieDemoPfad));
    }
    int anzObj = 0, aktObj = 0, aktVerw = 0, anzEinh = 0, aktEinh = 0;
    // Reached after every command, failed ones included, because the commands set rc and do not
    // return early. A failed disconnect turns even a successful command into exit code 1. The five
    // counters only satisfy the signature and are not used afterwards.
    if (!allg.ImpDisconnect(1, anzObj, aktObj, aktVerw, anzEinh, aktEinh)) rc = 1;
    return rc;
}
