// A process of its own for the tests that end a backup midway:
//   tarvion_backupprobe haus <target file> <flats>
//     the bench house of that many flats in a copy of the built TARVION.FDB, after a statement run
//     and a change of its invoices (so that BUCHUNG holds old record versions), written to the target;
//   tarvion_backupprobe sichern <folder with TARVION.FDB and BERICHTE.FDB> <user folder> <deployment.ini>
//     the backup of the dialog into <user folder>/Datensicherungen, every line of its window on
//     standard error ("ZEILE: …"), "FERTIG" at its end;
//   tarvion_backupprobe start <folder> <user folder> <deployment.ini>
//     what the program's start does with the database: connect and run the upkeep ("FERTIG");
//   tarvion_backupprobe wiederherstellen <folder> <user folder> <deployment.ini> <archive>
//     the restore of the archive; right before the restored file takes the live name it writes "MITTE"
//     and waits for a line on standard input.

#include "Lib/Constants.h"
#include "bench/BenchHaus.h"
#include "core/mBackup.h"
#include "core/mGlobConn.h"
#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/uGlobaleObjekte.h"
#include "platform/ui/MsgDlg.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <cstdio>
#include <cstring>

namespace {

// On standard error: the embedded engine's backup runs with standard output on /dev/null.
void zeile(const char* art, const QString& text) {
    std::fprintf(stderr, "%s: %s\n", art, text.toUtf8().constData());
}

int haus(const QString& ziel, int flats) {
    bench::Kern kern(QStringLiteral(TARVION_DATA_DIR "/TARVION.FDB"));
    bench::gEinheiten = flats;
    bench::gONR = 604;
    bench::hausAnlegen();
    bench::einheitenAnlegen();
    bench::tr().Commit();
    bench::tr().StartTransaction();
    bench::abrechnen();
    bench::tr().Commit();
    // Every invoice changed once more: a second version of each row, its indexes included.
    bench::tr().StartTransaction();
    bench::exec(
        QStringLiteral("update BUCHUNG set BETRAG = BETRAG + 1, DATUM = DATUM + 1, WDATUM = WDATUM + 1 "
                       "where ONRSOLL = 604"));
    bench::tr().Commit();
    bench::db().Close();
    QFile::remove(ziel);
    if (!QFile::copy(kern.dir.path() + QStringLiteral("/TARVION.FDB"), ziel)) return 1;
    QFile::setPermissions(ziel, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    zeile("FERTIG", ziel);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "haus") == 0) {
        try {
            return haus(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]).toInt());
        } catch (const std::exception& e) {
            zeile("FEHLER", QString::fromUtf8(e.what()));
            return 1;
        }
    }
    if (argc != 5 && !(argc == 6 && std::strcmp(argv[1], "wiederherstellen") == 0)) return 2;
    const QString art = QString::fromLocal8Bit(argv[1]);
    const QString folder = QString::fromLocal8Bit(argv[2]) + QLatin1Char('/');
    TConstants::SetDeploymentFile(QString::fromLocal8Bit(argv[4]));
    CreateGlobConnection();
    mGlobaleObjekteErzeugen(false, false);
    IniPfad = QString::fromLocal8Bit(argv[3]) + QLatin1Char('/');
    DsPfad = IniPfad + QStringLiteral("Datensicherungen/");
    QDir().mkpath(DsPfad);
    Vars->sPky = QStringLiteral("Sicher-2026!");
    SetMsgDlgResponder([](const TMsgDlgRequest& r) {
        zeile("MELDUNG", r.Text);
        return r.Buttons.size() > 1 ? mrYes : mrOk;
    });
    QString sFehler;
    if (Vars->mConnectToDataBase(false, folder, QStringLiteral("127.0.0.1"), QStringLiteral("3060"),
                                 sFehler) != 1) {
        zeile("VERBINDUNG", sFehler);
        return 3;
    }
    bool ok = false;
    if (art == QLatin1String("sichern")) {
        QPlainTextEdit memo;
        QObject::connect(&memo, &QPlainTextEdit::textChanged,
                         [&memo] { zeile("ZEILE", memo.document()->lastBlock().text()); });
        zeile("START", folder);
        try {
            ok = Vars->BDataEx(&memo, DsPfad);
        } catch (const std::exception& e) {
            zeile("FEHLER", QString::fromUtf8(e.what()));
        }
    } else if (art == QLatin1String("start")) {
        ok = Main_DM->mAktualisiereDatenbankStruktur();
    } else if (art == QLatin1String("wiederherstellen")) {
        backup::VorDemEinsetzen = [] {
            std::fprintf(stderr, "MITTE\n");
            char weiter[16];
            if (!std::fgets(weiter, sizeof weiter, stdin)) zeile("FEHLER", QStringLiteral("keine Eingabe"));
        };
        try {
            ok = Vars->RDataEx(nullptr, 2, QString::fromLocal8Bit(argv[5]));
        } catch (const std::exception& e) {
            zeile("FEHLER", QString::fromUtf8(e.what()));
        }
    }
    std::fprintf(stderr, "%s\n", ok ? "FERTIG" : "ABBRUCH");
    mGlobaleObjekteFreigeben();
    return ok ? 0 : 1;
}
