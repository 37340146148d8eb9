// Times the load of an earlier database with 300 houses and 3000 tenant rows (every column of the
// source present, about a third of them filled) into the staging tables. Exit code 1 when it takes
// 5 seconds or more.
//
// bench_import [database]: a copy of the given or the built TARVION.FDB is used.

#include "Lib/Constants.h"
#include "import/mImpAllg_Datamod.h"
#include "import/mImpEx_datamod.h"
#include "tools/mkjet4_beispiel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

// Exit code 2 means the set-up failed, either copying the database or connecting to it, so nothing
// was measured; 1 also covers a load that reports failure, however quick it was.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TConstants::SetDeploymentFile(QStringLiteral(TARVION_PROGRAM_DIR "/deployment.ini"));
    QTemporaryDir dir;
    const QString fdb = dir.path() + "/TARVION.FDB", mdb = dir.path() + "/Daten10.mdb";
    if (!QFile::copy(argc > 1 ? QString::fromLocal8Bit(argv[1])
                              : QStringLiteral(TARVION_DATA_DIR "/TARVION.FDB"),
                     fdb))
        return 2;
    // QFile::copy carries the source's permissions over, so a write-protected source would give a
    // copy that cannot be written; owner read and write are set explicitly.
    QFile::setPermissions(fdb, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    using namespace jet4;
    JetTable ko = ImportTabelle("Kostenarten"), mi = ImportTabelle("Mieter-Stammdaten");
    for (int o = 1; o <= 300; ++o) {
        // The text in Objektnummer, such as "Haus 7", is repeated in the tenant rows below and is
        // what ties them to their house, so both places must format it alike.
        QVariantMap v{{"Objektnummer", QString("Haus %1").arg(o)},
                      {"EgZeitraumvon", QDate(2023, 1, 1)},
                      {"EgZeitraumbis", QDate(2023, 12, 31)},
                      {"Vorname", "Verwaltung"},
                      {"Textbox", "Einleitung"}};
        // The amounts run from 100.25 (k = 1) to 2600.25 (k = 26).
        for (int k = 1; k <= 26; ++k) {
            v.insert(QString("kostentext%1").arg(k), QString("Kostenart %1").arg(k));
            v.insert(QString("kosten%1").arg(k), 100.0 * k + 0.25);
            v.insert(QString::fromUtf8("Kostenschlüssel%1").arg(k), QString::fromUtf8("Wohnfläche"));
        }
        AddRow(ko, v);
        for (int t = 1; t <= 10; ++t) {
            // Mieternummer starts again at 1 in every house, so a tenant row is unique only
            // together with its Objektnummer.
            QVariantMap m{{"Objektnummer", QString("Haus %1").arg(o)},
                          {"Mieternummer", QString::number(t)},
                          {"Nachname1", QString::fromUtf8("Mieterin Müller %1").arg(t)},
                          {"Nachname2", "Anna"},
                          {"Straße", QString::fromUtf8("Lindenstraße %1").arg(o)},
                          {"PLZ", "12345 Musterstadt"},
                          {"Geschoss", QString("%1.OG").arg(t)},
                          {"Wohnfläche", 50.0 + t},
                          {"Zeitraumvon", QDate(2023, 1, 1)},
                          {"Zeitraumbis", QDate(2023, 12, 31)},
                          {"Besonderheiten", QString(120, 'x')},
                          {"Notiz", "Notiz"}};
            for (int k = 1; k <= 26; ++k)
                m.insert(QString("Anteikosten%1").arg(k), 3.5 * k);
            // Only the column name depends on z: tenant 7 of house 3 gets "Z3-7" in all four meter
            // columns, each with readings 100.0 and 150.5.
            for (int z = 1; z <= 4; ++z) {
                m.insert(QString::fromUtf8("ZählerNr%1").arg(z), QString("Z%1-%2").arg(o).arg(t));
                m.insert(QString("Z%1alt").arg(z), 100.0);
                m.insert(QString("Z%1neu").arg(z), 150.5);
            }
            AddRow(mi, m);
        }
    }
    // The two "Hausnahe" tables get no rows here and are written just as ImportTabelle returns
    // them.
    WriteJet4(mdb,
              {ko, ImportTabelle("KostenartenHausnahe"), mi, ImportTabelle("Mieter-StammdatenHausnahe")});

    TImpAllg_DM allg;
    ImpAllg_DM = &allg;
    const QString d = dir.path() + '/';
    if (!allg.ImpConnect(1, 0, 0, 0, 0, 0, fdb, d, d, d, d, d, d, "TARVION.INI")) return 2;
    TImpEx_DM ex;
    ImpEx_DM = &ex;
    // Messages go to stderr and are answered with mrOk, so the result line on stdout stays free of
    // them.
    SetMsgDlgResponder([](const TMsgDlgRequest& r) {
        std::fprintf(stderr, "%s\n", qPrintable(r.Text));
        return mrOk;
    });
    // The clock starts only after the source is written and the connection stands, so neither
    // counts towards the limit.
    QElapsedTimer t;
    t.start();
    const bool ok = ex.TarvionDatenLoad(mdb, nullptr, nullptr);
    // elapsed() gives whole milliseconds: 4999 becomes 4.999 s and passes, 5000 becomes 5.0 s and
    // fails.
    const double s = t.elapsed() / 1000.0;
    std::printf("Laden von 300 Objekten und 3000 Mieterzeilen: %.2f s (Grenze 5 s)%s\n", s,
                ok ? "" : " FEHLGESCHLAGEN");
    int a = 0, b = 0, c = 0, e = 0, f = 0;
    allg.ImpDisconnect(1, a, b, c, e, f);
    return ok && s < 5.0 ? 0 : 1;
}
