// Nothing changes behind the user's back: numbers of deleted units, report templates that try to write,
// input that is not a number or cannot be stored, databases that cannot be read at the start, a
// statement run cut short by the end of the program.

#include "bench/BenchHaus.h"
#include "platform/db/IBDatabase.h"
#include "platform/db/IBQuery.h"
#include "platform/ini/IniFile.h"
#include "tests/support/DriveOrdner.h"
#include "tests/support/Warten.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

using Lauf = testsupport::DriveLauf;

class SchutzTest : public ::testing::Test, protected testsupport::TDriveOrdner {
protected:
    void SetUp() override { ASSERT_TRUE(Anlegen()); }

    static QStringList meldungen(const Lauf& l) {
        QStringList out;
        for (const QString& z : l.out)
            if (z.startsWith("MSG: ")) out << z;
        return out;
    }

    int buchungenAuf(int knr) const {
        return scalar(QString("select count(*) from buchung where onrsoll = 997 and ksoll = %1 or onrhaben = "
                              "997 and khaben = %1")
                          .arg(knr))
            .toInt();
    }

    int kontoVon(const QString& name) const {
        return scalar("select b.knr from bewohner b join bewadr a on a.bewnr = b.bewnr where b.onr = 997 and "
                      "a.bvname = '" +
                      name + "'")
            .toInt();
    }

    int bnrGenerator() const { return scalar("select gen_id(BUCHUNG_BNR_GEN, 0) from rdb$database").toInt(); }

    // What the close stores: the window's place and the house shown last.
    QString einstellungen() const {
        TIniFile ini(home + "/Tarvion/TARVION.INI");
        return QString("ObjNum=%1 Main=%2")
            .arg(ini.ReadString("START", "ObjNum", "-"))
            .arg(ini.SectionExists("Main") ? "ja" : "nein");
    }

    // The database file as the engine's own check sees it: empty when nothing is wrong.
    QString pruefung() const {
        QProcess p;
        p.start("gfix", {"-v", "-full", "-user", "SYSDBA", daten + "/TARVION.FDB"});
        if (!p.waitForFinished(120000)) return "gfix did not end";
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed() +
               (p.exitCode() != 0 ? QString(" (gfix %1)").arg(p.exitCode()) : QString());
    }

    // The balance accounts and the house's links to them, all columns of every row.
    QString konten() const {
        return scalar("select count(*) || ':' || coalesce(list(NR || '/' || coalesce(KURZBEZ, '') || '/' || "
                      "coalesce(IBAN, '') || '/' || coalesce(INHABER, ''), ';'), '') from BANKEN")
                   .toString() +
               ' ' +
               scalar(
                   "select count(*) || ':' || coalesce(list(ONR || '/' || BANKNR, ';'), '') from OBJBANKEN")
                   .toString();
    }

    // A crash or sanitizer report of the run.
    static QString absturz(const Lauf& l) {
        for (const char* m : {"AddressSanitizer", "runtime error:", "Ausnahmefall", "Segmentation"})
            if (l.err.contains(m) || l.out.join('\n').contains(m)) return m;
        return {};
    }

    // The house dialog, its balance-account list, a new account in the bank dialog and the box that asks
    // whether to correct its IBAN, left by the field: the steps up to that box.
    static QStringList bisZumIbanKasten() {
        return {"command",       "Objektdaten/Bearbeiten",
                "click",         "cxButton1",
                "click",         "NeuBitBtn",
                "type",          "DBEditKURZBEZ",
                "Giro",          "type",
                "DBEditINHABER", "Jana Birke",
                "type",          "DBEditIBAN",
                "DE00 1234",     "key",
                "DBEditINHABER", "Tab"};
    }

    // House 600 with the given number of flats and its earlier statement, written as the program's run
    // writes it, in place of the data folder's database; the program starts on that house.
    void hausMitAbrechnung(int einheiten) {
        {
            bench::Kern kern(daten + "/TARVION.FDB");
            bench::gONR = 600;
            bench::gEinheiten = einheiten;
            bench::hausAnlegen();
            bench::einheitenAnlegen();
            bench::tr().CommitRetaining();
            bench::abrechnen();
            bench::tr().Commit();
            bench::db().Close();
            ASSERT_TRUE(QFile::remove(daten + "/TARVION.FDB"));
            ASSERT_TRUE(QFile::copy(kern.dir.path() + "/TARVION.FDB", daten + "/TARVION.FDB"));
        }
        ASSERT_TRUE(QDir().mkpath(home + "/Tarvion"));
        TIniFile(home + "/Tarvion/TARVION.INI").WriteInteger("START", "ObjNum", 600);
    }
};

// The highest unit's tenant is deleted; his bookings stay. The next new tenant gets a unit and account
// of his own, with no booking on it.
TEST_F(SchutzTest, NewTenantAfterTheHighestUnitWasDeletedStartsWithoutBookings) {
    const int neumann = buchungenAuf(100500);
    ASSERT_EQ(neumann, 24);
    const Lauf weg =
        drive({"command", "Mieter", "choose", "cxGridDBTableViewMieter", "5", "command", "Mieter/Löschen"},
              {"Ja", "Ja", "Ja"});
    ASSERT_EQ(weg.rc, 0) << weg.err.toStdString() << weg.out.join('\n').toStdString();
    ASSERT_EQ(scalar("select count(*) from wohnung where onr = 997 and enr = 5").toInt(), 0)
        << weg.out.join('\n').toStdString();

    const Lauf neu = drive({"command", "Mieter/Neu", "set", "DBEditBVNAME=Karl Klein", "set",
                            "DBEditBBRIEFANREDE_BK=Sehr geehrter Herr Klein,", "set", "DBEditEBEZ=2. OG",
                            "click", "OKCloseBtn"});
    ASSERT_EQ(neu.rc, 0) << neu.err.toStdString() << neu.out.join('\n').toStdString();
    const int klein = kontoVon("Karl Klein");
    EXPECT_EQ(klein, 100600);
    EXPECT_EQ(buchungenAuf(klein), 0);
    EXPECT_EQ(buchungenAuf(100500), neumann); // kept, on the old number
}

// A template's query reads through an attachment of its own that may only read: the program's session
// context and the generators stay as they are; a ';' in a string ends no statement.
TEST_F(SchutzTest, TemplateQueriesChangeNeitherTheSessionNorTheGenerators) {
    vorlage(951, "select rdb$set_context('USER_SESSION', 'HAUSKOPIE', '1') as R from rdb$database");
    vorlage(952, "select gen_id(BUCHUNG_BNR_GEN, -160) as G from rdb$database");
    vorlage(953, "select next value for BUCHUNG_BNR_GEN as G from rdb$database");
    vorlage(954, "select 'Miete; Nebenkosten' as T from rdb$database");
    vorlage(955, "select count(*) from BUCHUNG where TEXT containing ';'");
    const int bnr = bnrGenerator();

    // The context is set in the template's own session only: a new tenant afterwards is stored whole.
    const Lauf kontext =
        drive({"preview", "951", "close", "command", "Mieter/Neu", "set", "DBEditBVNAME=Karl Klein", "set",
               "DBEditBBRIEFANREDE_BK=Sehr geehrter Herr Klein,", "set", "DBEditEBEZ=2. OG", "click",
               "OKCloseBtn"});
    ASSERT_EQ(kontext.rc, 0) << kontext.err.toStdString() << kontext.out.join('\n').toStdString();
    EXPECT_TRUE(meldungen(kontext).isEmpty()) << kontext.out.join('\n').toStdString();
    EXPECT_EQ(kontoVon("Karl Klein"), 100600);

    for (const char* nr : {"952", "953"}) {
        SCOPED_TRACE(nr);
        const Lauf gen = drive({"preview", nr, "close"});
        EXPECT_EQ(gen.rc, 2) << gen.out.join('\n').toStdString();
        EXPECT_TRUE(gen.err.contains("ließ sich nicht zeigen")) << gen.err.toStdString();
        EXPECT_EQ(bnrGenerator(), bnr);
    }

    for (const char* nr : {"954", "955"}) {
        SCOPED_TRACE(nr);
        const Lauf semikolon = drive({"preview", nr, "close"});
        EXPECT_EQ(semikolon.rc, 0) << semikolon.err.toStdString();
        EXPECT_TRUE(semikolon.out.contains("WINDOW: Vorschau")) << semikolon.out.join('\n').toStdString();
    }
}

// A number field refuses what is not a number and keeps the text; the save does not run until it is one.
// A character that the database cannot store is named.
TEST_F(SchutzTest, InputThatIsNotANumberOrCannotBeStoredIsRefusedWithItsCause) {
    const double flaeche = scalar("select s3 from anteile where onr = 997 and knr = 100200").toDouble();
    const auto name = [this] {
        return scalar("select a.bname from bewadr a join bewohner b on b.bewnr = a.bewnr where b.onr = 997 "
                      "and b.knr = 100200")
            .toString();
    };
    const QString vorher = name();
    struct Fall {
        const char* eingabe;
        const char* meldung;
    } faelle[] = {
        {"DBEditS3=1e12",
         "MSG: Warnung: „1e12“ ist keine Zahl. Bitte geben Sie eine Zahl ein, z. B. 1.234,50."},
        {"DBEditS3=abc",
         "MSG: Warnung: „abc“ ist keine Zahl. Bitte geben Sie eine Zahl ein, z. B. 1.234,50."},
        {"DBEditS3=12,5,0", "MSG: Warnung: „12,5,0“ ist keine Zahl."},
        {"DBEditBNAME=Łukasz", "„Ł“ (U+0141) in „Łukasz“ kann nicht gespeichert werden"},
        {"DBEditBNAME=Anna 😀", "„😀“ (U+1f600) in „Anna 😀“ kann nicht gespeichert werden"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.eingabe);
        const Lauf l = drive({"command", "Mieter", "choose", "cxGridDBTableViewMieter", "2", "command",
                              "Mieter/Bearbeiten", "set", f.eingabe, "click", "OKCloseBtn", "close"});
        const QStringList m = meldungen(l);
        ASSERT_FALSE(m.isEmpty()) << l.out.join('\n').toStdString() << l.err.toStdString();
        EXPECT_TRUE(m.front().contains(QString::fromUtf8(f.meldung))) << m.join('\n').toStdString();
        EXPECT_DOUBLE_EQ(scalar("select s3 from anteile where onr = 997 and knr = 100200").toDouble(),
                         flaeche);
        // Nothing of the input is stored, not even the part that could be.
        EXPECT_EQ(name(), vorher);
    }
}

// Typed as a user types: a negative area, unit count or advance payment and an amount too large for
// its field are refused with their cause; the save does not run and the stored values stay.
TEST_F(SchutzTest, NegativeOrTooLargeNumbersStopTheSave) {
    const auto werte = [this] {
        return scalar(
                   "select a.s3 || '/' || a.s4 || '/' || b.z3 || '/' || b.z4 from anteile a join bewohner b "
                   "on b.onr = a.onr and b.knr = a.knr where a.onr = 997 and a.knr = 100200")
            .toString();
    };
    exec("update bewohner set z3 = 600 where onr = 997 and knr = 100200");
    const QString vorher = werte();
    const struct {
        const char* feld;
        const char* eingabe;
        const char* meldung;
    } faelle[] = {
        {"DBEditS3", "-5", "MSG: Warnung: „-5“ ist negativ. Bitte geben Sie eine Zahl ab 0 ein."},
        {"DBEditS4", "-1", "MSG: Warnung: „-1“ ist negativ. Bitte geben Sie eine Zahl ab 0 ein."},
        {"DBEditZ3", "-600,00", "MSG: Warnung: „-600,00“ ist negativ. Bitte geben Sie eine Zahl ab 0 ein."},
        {"DBEditZ3", "100000000000000000000",
         "MSG: Warnung: „100000000000000000000“ ist zu groß. Bitte geben Sie eine Zahl bis "
         "99.999.999.999.999,00 ein."},
        {"DBEditS3", "1000000000000000",
         "MSG: Warnung: „1000000000000000“ ist zu groß. Bitte geben Sie eine Zahl bis 99.999.999.999.999,00 "
         "ein."},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.eingabe);
        const Lauf l =
            drive({"command", "Mieter", "choose", "cxGridDBTableViewMieter", "2", "command",
                   "Mieter/Bearbeiten", "type", f.feld, f.eingabe, "click", "OKCloseBtn", "close"});
        ASSERT_EQ(l.rc, 0) << l.err.toStdString() << l.out.join('\n').toStdString();
        const QStringList m = meldungen(l);
        ASSERT_FALSE(m.isEmpty()) << l.out.join('\n').toStdString();
        EXPECT_EQ(m.front().toStdString(), std::string(f.meldung));
        EXPECT_EQ(werte().toStdString(), vorher.toStdString());
    }
}

// A database file cut short ends the start with its cause in German and the exit code of an aborted
// start; the next start is a first instance again.
TEST_F(SchutzTest, ACutOffDatabaseEndsTheStart) {
    QFile f(daten + "/TARVION.FDB");
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.resize(f.size() / 2));
    f.close();
    for (int lauf = 0; lauf < 2; ++lauf) {
        SCOPED_TRACE(lauf);
        const Lauf l = drive({"command", "Hilfe / Service/Info"});
        EXPECT_EQ(l.rc, 3) << l.out.join('\n').toStdString();
        const QStringList m = meldungen(l);
        ASSERT_EQ(m.size(), 1) << l.out.join('\n').toStdString();
        EXPECT_TRUE(m[0].contains("ist beschädigt oder leer")) << m[0].toStdString();
        EXPECT_FALSE(m[0].contains("Ausnahmefall")) << m[0].toStdString();
    }
}

// A header page whose on-disk-structure version is damaged (another major version, the Firebird flag
// lost, single bits flipped, a minor version the engine does not know) ends the start with its cause
// in German, without a crash or a report; with the header mended the data open again.
TEST_F(SchutzTest, ADamagedOdsVersionInTheHeaderEndsTheStart) {
    const QString datei = daten + "/TARVION.FDB";
    // Little-endian 16-bit fields of the header page: the major version (with the flag 0x8000) at 18,
    // the minor version at 64.
    const auto lesen = [&datei](int off) {
        QFile f(datei);
        if (!f.open(QIODevice::ReadOnly) || !f.seek(off)) return -1;
        const QByteArray b = f.read(2);
        return b.size() == 2 ? (static_cast<quint8>(b[0]) | static_cast<quint8>(b[1]) << 8) : -1;
    };
    const auto schreiben = [&datei](int off, int wert) {
        QFile f(datei);
        const char b[2] = {static_cast<char>(wert & 0xFF), static_cast<char>(wert >> 8)};
        return f.open(QIODevice::ReadWrite) && f.seek(off) && f.write(b, 2) == 2;
    };
    ASSERT_EQ(lesen(18), 0x800C);
    ASSERT_EQ(lesen(64), 0);
    const struct {
        int off, wert;
    } faelle[] = {{18, 0x0000}, {18, 0xFFFF}, {18, 0x000C}, {18, 0x800B}, {18, 0x800D}, {18, 0x0C80},
                  {18, 0x840C}, {18, 0x800E}, {64, 0x0001}, {64, 0x8000}, {64, 0xFFFF}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(QString("%1: %2").arg(f.off).arg(f.wert, 4, 16).toStdString());
        ASSERT_TRUE(schreiben(f.off, f.wert));
        const Lauf l = drive({"command", "Hilfe / Service/Info"});
        EXPECT_EQ(l.rc, 3) << l.err.toStdString() << l.out.join('\n').toStdString();
        EXPECT_EQ(absturz(l).toStdString(), "") << l.err.toStdString();
        const QStringList m = meldungen(l);
        ASSERT_EQ(m.size(), 1) << l.out.join('\n').toStdString();
        EXPECT_TRUE(m[0].contains("ist beschädigt oder leer")) << m[0].toStdString();
        EXPECT_FALSE(QFileInfo::exists(home + "/Tarvion/Tarvion26_Statusbericht.txt"));
        EXPECT_EQ(lesen(f.off), f.wert);
        ASSERT_TRUE(schreiben(f.off, f.off == 18 ? 0x800C : 0));
    }
    const Lauf danach = drive({"command", "Hilfe / Service/Info"});
    EXPECT_EQ(danach.rc, 0) << danach.err.toStdString();
}

// A termination signal while the statement of a house of 120 flats is being written: the run stops at
// its next account and is rolled back, the program closes as on a signal, and the results of the
// earlier run are there as they were.
TEST_F(SchutzTest, ASignalDuringAStatementRunRollsItBackAndEndsTheProgram) {
    ASSERT_NO_FATAL_FAILURE(hausMitAbrechnung(120));
    // The generated line numbers tell the earlier rows from those of any later run.
    const auto ergebnisse = [this] {
        return scalar("select count(*) || '/' || coalesce(sum(NR), 0) from NKDETAIL where ONR = 600")
                   .toString() +
               ' ' +
               scalar("select count(*) || '/' || coalesce(max(ORT_DATUM), '') from NKMASTER where ONR = 600")
                   .toString() +
               ' ' + scalar("select count(*) from ABRANTEILE where ONR = 600").toString();
    };
    const QString vorher = ergebnisse();
    ASSERT_TRUE(vorher.contains(" 132/")) << vorher.toStdString(); // 120 flats, 12 former tenants
    const qint64 nummern = scalar("select gen_id(NKDETAIL_NR_GEN, 0) from rdb$database").toLongLong();

    const auto lauf =
        starten({"command", "Abrechnung/Abrechnung erstellen", "click", "IncAllBtn", "click", "OKBtn"});
    QProcess& p = *lauf;
    QStringList out;
    bool fortschritt = false;
    // The progress window opens when the first account is being settled.
    while (!fortschritt && p.waitForReadyRead(testsupport::kWarteGrenzeMs)) {
        while (p.canReadLine()) {
            out << QString::fromUtf8(p.readLine()).trimmed();
            if (out.last() == "WINDOW: Bitte warten...") fortschritt = true;
        }
    }
    ASSERT_TRUE(fortschritt) << out.join('\n').toStdString() << p.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    if (!p.waitForFinished(testsupport::kWarteGrenzeMs)) {
        p.kill();
        p.waitForFinished();
        FAIL() << "still running after the signal";
    }
    out << QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    // Ended by the signal: the driver's steps were done or the run still on the way.
    EXPECT_TRUE(p.exitCode() == 0 || p.exitCode() == 4) << p.exitCode() << err.toStdString();
    // Nobody is told of a run that the end of the program cut short.
    EXPECT_TRUE(meldungen(Lauf{0, out, err}).isEmpty()) << out.join('\n').toStdString();
    // The run had drawn its line numbers, and nothing of it stays.
    EXPECT_GT(scalar("select gen_id(NKDETAIL_NR_GEN, 0) from rdb$database").toLongLong(), nummern);
    EXPECT_EQ(ergebnisse().toStdString(), vorher.toStdString());
    // Closed as its window's close does: the window's place was stored.
    QFile ini(home + "/Tarvion/TARVION.INI");
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().contains("[Main]"));
}

// A termination signal while the program works ends it soon in every state: during its start, while
// the statement dialog of a house of 999 flats reads its data, during the statement run and during a
// backup. The data are sound afterwards: the next start opens them without a word and the results of
// the earlier run are there as they were.
TEST_F(SchutzTest, ASignalDuringWorkEndsTheProgramSoon) {
    ASSERT_NO_FATAL_FAILURE(hausMitAbrechnung(999));
    const auto ergebnisse = [this] {
        return scalar("select count(*) || '/' || coalesce(sum(NR), 0) from NKDETAIL where ONR = 600")
                   .toString() +
               ' ' + scalar("select count(*) from NKMASTER where ONR = 600").toString();
    };
    const QString vorher = ergebnisse();
    // The signal comes once the driver wrote a line, or once it passed the step "signal" (the file
    // `marke`) and the next step has begun.
    const QString marke = root.path() + "/marke";
    const struct {
        const char* name;
        QStringList schritte;
        QString zeile;
    } faelle[] = {
        {"Start", {"command", "Hilfe / Service/Info"}, "WINDOW: Tarvion 26"},
        {"Abrechnungsdialog", {"signal", marke, "command", "Abrechnung/Abrechnung erstellen"}, ""},
        {"Lauf",
         {"command", "Abrechnung/Abrechnung erstellen", "click", "IncAllBtn", "click", "OKBtn"},
         "WINDOW: Bitte warten..."},
        {"Datensicherung", {"command", "Hilfe / Service/Datensicherung", "signal", marke, "click", "OKBtn"}, ""},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        QFile::remove(marke);
        const auto lauf = starten(f.schritte);
        QProcess& p = *lauf;
        ASSERT_TRUE(p.waitForStarted());
        QStringList out;
        if (f.zeile.isEmpty()) {
            QElapsedTimer w;
            w.start();
            while (!QFile::exists(marke) && !w.hasExpired(testsupport::kWarteGrenzeMs) &&
                   p.state() == QProcess::Running)
                QThread::msleep(5);
            ASSERT_TRUE(QFile::exists(marke)) << p.readAllStandardOutput().toStdString();
            QThread::msleep(200);
        } else {
            bool da = false;
            while (!da && p.waitForReadyRead(testsupport::kWarteGrenzeMs)) {
                while (p.canReadLine()) {
                    out << QString::fromUtf8(p.readLine()).trimmed();
                    if (out.last().startsWith(f.zeile)) da = true;
                }
            }
            ASSERT_TRUE(da) << out.join('\n').toStdString() << p.readAllStandardError().toStdString();
        }
        ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
        QElapsedTimer t;
        t.start();
        const bool beendet = p.waitForFinished(testsupport::kWarteGrenzeMs);
        if (!beendet) {
            p.kill();
            p.waitForFinished();
        }
        EXPECT_TRUE(beendet) << "still running after the signal";
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << t.elapsed();

        const Lauf danach = drive({"command", "Hilfe / Service/Info"});
        EXPECT_EQ(danach.rc, 0) << danach.err.toStdString();
        const QStringList m = meldungen(danach);
        ASSERT_EQ(m.size(), 1) << m.join('\n').toStdString();
        EXPECT_TRUE(m[0].startsWith("MSG: Information: Tarvion Version 26.0")) << m[0].toStdString();
        EXPECT_EQ(ergebnisse().toStdString(), vorher.toStdString());
    }
}

// The program ends while the house dialog, its balance-account list, the bank dialog and the box about
// the IBAN are open, after the driver's last step inside that box and by a signal: the dialogs are
// cancelled one after the other, the program ends normally and stores its settings, the half-made
// account is not stored and the database is sound.
TEST_F(SchutzTest, TheEndWithNestedDialogsAndABoxOpenIsClean) {
    const QString vorher = konten();
    const QString imKasten = root.path() + "/imKasten";
    optionen = {"--show-boxes"};
    for (const bool perSignal : {false, true}) {
        SCOPED_TRACE(perSignal ? "Signal" : "letzter Schritt");
        QFile::remove(imKasten);
        QFile::remove(home + "/Tarvion/TARVION.INI");
        ASSERT_TRUE(QDir().mkpath(home + "/Tarvion"));
        TIniFile(home + "/Tarvion/TARVION.INI").WriteInteger("START", "ObjNum", 997);
        QStringList schritte = bisZumIbanKasten() << "signal" << imKasten;
        if (perSignal) schritte << "wait" << root.path() + "/nie";
        const auto p = starten(schritte);
        ASSERT_TRUE(p->waitForStarted());
        if (perSignal) {
            QElapsedTimer w;
            w.start();
            while (!QFile::exists(imKasten) && p->state() == QProcess::Running && w.elapsed() < 120000)
                p->waitForFinished(20);
            ASSERT_TRUE(QFile::exists(imKasten)) << p->readAllStandardOutput().toStdString();
            ::kill(static_cast<pid_t>(p->processId()), SIGTERM);
        }
        const Lauf l = abwarten(*p);
        ASSERT_TRUE(QFile::exists(imKasten)) << l.out.join('\n').toStdString();
        EXPECT_TRUE(perSignal ? (l.rc == 0 || l.rc == 4) : l.rc == 0)
            << l.rc << l.err.toStdString() << l.out.join('\n').toStdString();
        EXPECT_EQ(absturz(l).toStdString(), "") << l.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(home + "/Tarvion/Tarvion26_Statusbericht.txt"));
        const QStringList m = meldungen(l);
        ASSERT_EQ(m.size(), 1) << m.join('\n').toStdString();
        EXPECT_TRUE(m[0].contains("Eingabe berichtigen?")) << m[0].toStdString();
        EXPECT_EQ(einstellungen().toStdString(), "ObjNum=997 Main=ja");
        EXPECT_EQ(konten().toStdString(), vorher.toStdString());
        EXPECT_EQ(pruefung().toStdString(), "");
    }
    optionen.clear();
    const Lauf danach = drive({"command", "Hilfe / Service/Info"});
    EXPECT_EQ(danach.rc, 0) << danach.err.toStdString();
    EXPECT_EQ(meldungen(danach).size(), 1) << danach.out.join('\n').toStdString();
}

// A termination signal in every state stores the settings as the close of the window does and leaves
// the data sound: during the start (its box open, or at work), while the statement dialog of a house
// of 999 flats reads its data, and inside nested dialogs with a box open. The time from the signal to
// the end is written out, not checked.
TEST_F(SchutzTest, ASignalInEveryStateStoresTheSettingsAndLeavesTheDataSound) {
    ASSERT_NO_FATAL_FAILURE(hausMitAbrechnung(999));
    const auto ergebnisse = [this] {
        return scalar("select count(*) || '/' || coalesce(sum(NR), 0) from NKDETAIL where ONR = 600")
                   .toString() +
               ' ' + scalar("select count(*) from NKMASTER where ONR = 600").toString();
    };
    const QString vorher = ergebnisse() + ' ' + konten();
    const QString marke = root.path() + "/marke";
    const QString nie = root.path() + "/nie";
    const struct {
        const char* name;
        bool kaesten;   // boxes as windows (--show-boxes)
        bool altOrdner; // the previous edition's folder: the start shows a box
        QStringList schritte;
        QString zeile; // the signal once this line was written, else once `marke` exists
        QString einstellungen;
    } faelle[] = {
        {"Kasten beim Start", true, true, {"signal", marke, "wait", nie}, "", "ObjNum=600 Main=ja"},
        {"Start",
         false,
         false,
         {"command", "Hilfe / Service/Info"},
         "WINDOW: Tarvion 26",
         "ObjNum=600 Main=ja"},
        {"Abrechnungsdialog",
         false,
         false,
         {"signal", marke, "command", "Abrechnung/Abrechnung erstellen"},
         "",
         "ObjNum=600 Main=ja"},
        {"Verschachtelt", true, false, bisZumIbanKasten() << "signal" << marke << "wait" << nie, "",
         "ObjNum=600 Main=ja"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        QFile::remove(marke);
        QDir(home + "/Tarvion24").removeRecursively();
        if (f.altOrdner) ASSERT_TRUE(QDir().mkpath(home + "/Tarvion24"));
        QFile::remove(home + "/Tarvion/TARVION.INI");
        TIniFile(home + "/Tarvion/TARVION.INI").WriteInteger("START", "ObjNum", 600);
        optionen = f.kaesten ? QStringList{"--show-boxes"} : QStringList{};
        const auto lauf = starten(f.schritte);
        QProcess& p = *lauf;
        ASSERT_TRUE(p.waitForStarted());
        QStringList out;
        if (f.zeile.isEmpty()) {
            QElapsedTimer w;
            w.start();
            while (!QFile::exists(marke) && w.elapsed() < 120000 && p.state() == QProcess::Running)
                p.waitForFinished(5);
            ASSERT_TRUE(QFile::exists(marke)) << p.readAllStandardOutput().toStdString();
        } else {
            bool da = false;
            while (!da && p.waitForReadyRead(120000)) {
                while (p.canReadLine()) {
                    out << QString::fromUtf8(p.readLine()).trimmed();
                    if (out.last().startsWith(f.zeile)) da = true;
                }
            }
            ASSERT_TRUE(da) << out.join('\n').toStdString() << p.readAllStandardError().toStdString();
        }
        ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
        QElapsedTimer t;
        t.start();
        Lauf l = abwarten(p);
        std::printf("[ Ende    ] %s: %lld ms nach dem Signal\n", f.name, static_cast<long long>(t.elapsed()));
        EXPECT_NE(l.rc, -1) << "no normal end " << l.err.toStdString();
        EXPECT_EQ(absturz(l).toStdString(), "") << l.err.toStdString();
        EXPECT_EQ(einstellungen().toStdString(), f.einstellungen.toStdString());
        EXPECT_FALSE(QFileInfo::exists(home + "/Tarvion/Tarvion26_Statusbericht.txt"));
        EXPECT_EQ(pruefung().toStdString(), "");

        optionen.clear();
        QDir(home + "/Tarvion24").removeRecursively();
        const Lauf danach = drive({"command", "Hilfe / Service/Info"});
        EXPECT_EQ(danach.rc, 0) << danach.err.toStdString();
        const QStringList m = meldungen(danach);
        ASSERT_EQ(m.size(), 1) << m.join('\n').toStdString();
        EXPECT_TRUE(m[0].startsWith("MSG: Information: Tarvion Version 26.0")) << m[0].toStdString();
        EXPECT_EQ((ergebnisse() + ' ' + konten()).toStdString(), vorher.toStdString());
    }
}

// A copy left by an update that did not end goes back at the next start, which says where the file
// before it is kept. Killed after the file got its second name and before the copy took its place, the
// next start finds the copy still there and does the same.
TEST_F(SchutzTest, TheStartPutsBackTheCopyOfAnUnfinishedUpdateAndNamesTheKeptFile) {
    const QString kopie = daten + "/TARVION_vor_Aktualisierung.FDB";
    const QString frueher = daten + "/TARVION_beschaedigt_20240101_120000.FDB";
    const auto hausname = [](const QString& datei) {
        TIBDatabase db;
        TIBTransaction tr(&db);
        db.DatabaseName = datei;
        db.Params << "user_name=SYSDBA"
                  << "password="
                  << "lc_ctype=UTF8";
        db.DefaultTransaction = &tr;
        db.Open();
        TIBQuery q(&db);
        q.SetSQL("select OBEZ from OBJEKTE where ONR = 997");
        q.Open();
        const QString s = q.Fields(0).AsString();
        q.Close();
        db.Close();
        return s;
    };
    const QString vorher = hausname(daten + "/TARVION.FDB");
    for (const bool zwischenDenSchritten : {false, true}) {
        SCOPED_TRACE(zwischenDenSchritten);
        for (const QString& f : QDir(daten).entryList({"TARVION_*.FDB"}))
            QFile::remove(daten + "/" + f);
        // The copy holds the state before the update; the database a half-done change.
        ASSERT_TRUE(QFile::copy(daten + "/TARVION.FDB", kopie));
        QFile::setPermissions(kopie, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        exec("update OBJEKTE set OBEZ = 'Halb aktualisiert' where ONR = 997");
        if (zwischenDenSchritten)
            ASSERT_EQ(::link(QFile::encodeName(daten + "/TARVION.FDB").constData(),
                             QFile::encodeName(frueher).constData()),
                      0);

        const Lauf l = drive({"close"});
        ASSERT_EQ(l.rc, 0) << l.err.toStdString() << l.out.join('\n').toStdString();
        const QStringList m = meldungen(l);
        ASSERT_EQ(m.size(), 1) << m.join('\n').toStdString();
        const QRegularExpressionMatch treffer =
            QRegularExpression("^MSG: Information: Tarvion hat die Kopie der Datenbank von vor der letzten "
                               "Aktualisierung zurückgespielt\\. Die Datei davor ist als \"(.+)\" "
                               "aufbewahrt\\.$")
                .match(m[0]);
        ASSERT_TRUE(treffer.hasMatch()) << m[0].toStdString();
        const QString aufbewahrt = treffer.captured(1);
        EXPECT_TRUE(aufbewahrt.startsWith(daten + "/TARVION_beschaedigt_")) << aufbewahrt.toStdString();
        EXPECT_NE(aufbewahrt, frueher);
        EXPECT_EQ(hausname(aufbewahrt), "Halb aktualisiert");
        EXPECT_EQ(hausname(daten + "/TARVION.FDB"), vorher);
        EXPECT_FALSE(QFileInfo::exists(kopie));
        // The name the cut-short start gave stays.
        EXPECT_EQ(QFileInfo::exists(frueher), zwischenDenSchritten);
    }
}

} // namespace
