// The import run with its count message and failure list, continuation, takeover of another
// database file, and the import's schema upkeep.

#include "import/mHinweisListe.h"
#include "import/mImpAllg_Datamod.h"
#include "import/mImpEx_datamod.h"
#include "tests/support/ImportEnv.h"
#include "tests/support/Warten.h"
#include "tools/mkjet4_beispiel.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

using namespace jet4;

// Tests of ImportRun, DemoImport and the structure upkeep on one temporary database. Two
// connections meet there: data reads and prepares rows, allg carries the import itself. Tests that
// drop tables or swap the database file close data first and from then on read through allg.
class Lauf : public ImportEnv {
protected:
    // Brings the example to the point where ImportRun can start: load the file, match the rows,
    // count the objects, in that order. The handler at the end keeps the two lists of a failed run
    // in the members below, where a test can compare them.
    void laden() {
        ASSERT_TRUE(load(BeispielTabellen()));
        ASSERT_TRUE(ex->ProcessData(1));
        ImpVars->ieAlleObjekteZeigen = 1;
        allg->GetAnzObj();
        ex->OnFehlerListe = [this](const QStringList& o, const QStringList& w) {
            objListe = o;
            whgListe = w;
        };
    }
    // Names of the backups in the test's own directory. The takeover test uses their number to
    // tell an attempt that was turned away from one that swapped the file.
    QStringList backups() { return QDir(dir.path()).entryList({"TARVION_*.FBK"}); }
    // Houses and units of the last failure list. They stay empty as long as the run does not call
    // OnFehlerListe.
    QStringList objListe, whgListe;
};

// The first run takes all staged rows, the second finds them marked and must leave the target
// tables as they are. Having nothing to import is not an error: the run still returns true and
// reports zeros.
TEST_F(Lauf, RunCountsMarksAndWritesNothingTwice) {
    laden();
    // Drops earlier messages, so that the last one read below comes from the run.
    rec.clear();
    EXPECT_TRUE(ex->ImportRun(nullptr));
    // two houses with five units: seven tenant rows (Schmidt's successor Weber and Becker's second
    // period among them)
    EXPECT_EQ(rec.last().Text.toStdString(), "Importiert: Objekte 2, Einheiten 7");
    // count takes everything after "from", so a condition can follow the table name. Houses are
    // counted by the mark that is set, tenants by the mark that is missing; both ways show a
    // complete run.
    EXPECT_EQ(count("IOBJEKTE where IMPORTIERT = 1"), 2);
    EXPECT_EQ(count("IMIETER where IMPORTIERT = 0"), 0);
    // With every staged row marked there is nothing to go on with, hence false.
    EXPECT_FALSE(ex->TarvionDatenImportContinue({}, {}));
    // Taken between the two runs, so the comparison below shows what the second run alone adds,
    // which must be nothing.
    const int objekte = count("OBJEKTE"), bewohner = count("BEWOHNER"), personen = count("PERSONEN");
    EXPECT_TRUE(ex->ImportRun(nullptr));
    EXPECT_EQ(rec.last().Text.toStdString(), "Importiert: Objekte 0, Einheiten 0");
    EXPECT_EQ(count("OBJEKTE"), objekte);
    EXPECT_EQ(count("BEWOHNER"), bewohner);
    EXPECT_EQ(count("PERSONEN"), personen);
}

// Declining the hints is a decision of the user and not a failure: ImportRun returns true with
// zero counts, and the staged rows stay unmarked for a later run.
TEST_F(Lauf, HintsDeclinedWriteNothing) {
    laden();
    // The letter is put in after matching, so the hint has to come from a check that ImportRun
    // makes on the staged rows themselves. Without a condition both houses are affected.
    data->exec("update IOBJEKTE set BANKLEITZAHL = '12x45'");
    // Stands in for the hint dialog and answers that the run shall not go on.
    ex->OnHinweise = [] { return false; };
    const int objekte = count("OBJEKTE");
    EXPECT_TRUE(ex->ImportRun(nullptr));
    EXPECT_EQ(rec.last().Text.toStdString(), "Importiert: Objekte 0, Einheiten 0");
    EXPECT_EQ(count("OBJEKTE"), objekte);
    EXPECT_EQ(count("IOBJEKTE where IMPORTIERT = 0"), 2);
}

// A run is kept whole or not at all. One bad house in the middle must undo the houses before and
// after it, including their marks in the staging tables.
TEST_F(Lauf, AFailedHouseUndoesTheWholeRun) {
    // three houses, the second with a unit count its column cannot hold
    std::vector<JetTable> t = BeispielTabellen();
    // Column position by name in the house table, so the test does not depend on the column order.
    // The name has to exist, since the result is used as an index straight away.
    auto spalte = [&](const char* name) {
        for (size_t i = 0; i < t[0].columns.size(); ++i)
            if (t[0].columns[i].name == QLatin1String(name)) return i;
        return size_t(-1);
    };
    // The next line changes a row by its position; this makes sure that it is the house named in
    // the expected message.
    ASSERT_EQ(t[0].rows[1][spalte("Objektnummer")].toString(), "Gartenweg 3");
    // The value passes load and matching, both of which must succeed below. It fails first when
    // the writer puts it into OANZEINH.
    t[0].rows[1][spalte("Anzahlwohnungen")] = 99999.0;
    AddRow(t[0],
           {{"Objektnummer", "Birkenallee 5"}, {"Objektstrasse", "Birkenallee 5"}, {"Anzahlwohnungen", 1.0}});
    // The steps of laden() written out, because that method loads the unchanged example and this
    // test needs its altered tables.
    ASSERT_TRUE(load(t));
    ASSERT_TRUE(ex->ProcessData(1));
    ImpVars->ieAlleObjekteZeigen = 1;
    allg->GetAnzObj();
    ex->OnFehlerListe = [this](const QStringList& o, const QStringList& w) {
        objListe = o;
        whgListe = w;
    };
    // Tables that gain rows when a house is written. The counts in vorher are in the same order,
    // so one index serves both lists.
    QStringList tabellen{"OBJEKTE", "KONTEN", "BANKEN", "VERWALTER", "BEWADR", "WOHNUNG", "BEWOHNER"};
    QList<int> vorher;
    for (const QString& t : tabellen)
        vorher << count(t);
    // The check for zero messages below only means something if the recorder is empty before the
    // run.
    rec.clear();
    EXPECT_FALSE(ex->ImportRun(nullptr));
    EXPECT_EQ(rec.count(), 0); // no count message
    // the third house was still written (and undone): only the second is named
    EXPECT_EQ(objListe, QStringList{QString::fromUtf8(
                            "Gartenweg 3: Der Wert 99999 passt nicht in das Feld OANZEINH.")});
    // The fault lies in the house row, so no unit is listed.
    EXPECT_TRUE(whgListe.isEmpty());
    for (int i = 0; i < tabellen.size(); ++i)
        EXPECT_EQ(count(tabellen[i]), vorher[i]) << tabellen[i].toStdString();
    // All three houses can be imported again, also the two without a fault, because their marks
    // were undone along with their rows.
    EXPECT_EQ(count("IOBJEKTE where IMPORTIERT = 0"), 3);
    EXPECT_EQ(count("IMIETER where IMPORTIERT = 1"), 0);
}

// DemoImport puts another database file in the place of the current one. The refusals and the
// answer No come first, since they are checked against a database that does not yet hold the
// marker table.
TEST_F(Lauf, TakeoverRefusesWhatCannotBeOpenedAndSwapsAValidCopy) {
    // Kept for the last check: the takeover changes the content behind this path, while the import
    // goes on using the same path.
    const QString live = data->path();
    // another connection is attached: refused
    testsupport::TestDatabase andere;
    // The marker table exists in the other file alone. Finding it through the import's connection
    // therefore proves that the content was swapped.
    andere.exec("create table UEBERNAHME_MARKE (X integer)");
    // Closes the test's own hold on the source file before any attempt is made to take it over.
    andere.db().Close();
    allg->ieDemoPfad = andere.path();
    // The question is answered Yes, so the false that follows comes from the check of the
    // connections and not from the user.
    rec.answer({mrYes});
    EXPECT_FALSE(ex->DemoImport(nullptr, nullptr));
    EXPECT_TRUE(rec.last().Text.contains("weiteren Verbindung")) << rec.last().Text.toStdString();
    // This was the further connection the message spoke of. Once it is closed, the following
    // attempts get as far as the file itself.
    data->db().Close();

    // Two files that are no database: one with foreign content and one with no bytes at all.
    struct Fall {
        const char* name;
        QByteArray inhalt;
    } faelle[] = {{"a text file", "Dies ist keine Datenbank.\n"}, {"an empty file", ""}};
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        // Both cases use the same name; Truncate makes sure that nothing of the text is left when
        // the empty file is written.
        const QString p = dir.path() + "/falsch.fdb";
        QFile t(p);
        ASSERT_TRUE(t.open(QIODevice::WriteOnly | QIODevice::Truncate));
        t.write(f.inhalt);
        // Closing writes out the buffer, so DemoImport finds the full content on disk.
        t.close();
        allg->ieDemoPfad = p;
        rec.answer({mrYes});
        EXPECT_FALSE(ex->DemoImport(nullptr, nullptr));
        EXPECT_TRUE(rec.last().Text.startsWith("Es ist ein Fehler aufgetreten."))
            << rec.last().Text.toStdString();
        // After a file was turned away the import must still have a working connection, and no
        // backup may lie about from the attempt.
        EXPECT_TRUE(allg->ImpIBDatabase.Connected());
        EXPECT_TRUE(backups().isEmpty());
    }
    // answered No: nothing happens
    allg->ieDemoPfad = andere.path();
    // The file is valid this time, so the answer is the one thing that holds the takeover back.
    rec.answer({mrNo});
    EXPECT_FALSE(ex->DemoImport(nullptr, nullptr));
    EXPECT_FALSE(allg->impFindTableInDataBase("UEBERNAHME_MARKE"));

    rec.answer({mrYes});
    EXPECT_TRUE(ex->DemoImport(nullptr, nullptr)) << rec.last().Text.toStdString();
    // Exactly one backup for the one takeover that went through; the attempts before it added
    // none.
    EXPECT_EQ(backups().size(), 1);
    EXPECT_TRUE(allg->impFindTableInDataBase("UEBERNAHME_MARKE"));
    EXPECT_EQ(allg->ImpIBDatabase.DatabaseName, live);
}

// The upkeep has two jobs here: to create staging tables that are gone and to add a column missing
// from a table that exists. Both kinds of damage are made first, then repaired with one call.
TEST_F(Lauf, UpkeepCreatesMissingStagingTables) {
    // Firebird refuses to drop a table that another connection has in use, so the drops run on the
    // import's connection alone.
    data->db().Close();
    for (const char* sql : {"drop table IMIETER", "drop table IOBJEKTE", "alter table OBJEKTE drop ABRNOTIZ"})
        allg->ImpIBDatabase.ExecuteImmediate(QString::fromLatin1(sql), &allg->ImpIBTransaction);
    // In Firebird a change of structure takes effect at commit. CommitRetaining does that and
    // keeps the transaction usable for the calls below.
    allg->ImpIBTransaction.CommitRetaining();
    // a load names the missing tables
    EXPECT_FALSE(load(BeispielTabellen()));
    // The load creates nothing itself. It stops and names both missing tables in its message.
    EXPECT_TRUE(rec.last().Text.contains("Importtabellen IOBJEKTE, IMIETER"))
        << rec.last().Text.toStdString();

    EXPECT_TRUE(allg->impAktualisiereDatenbankStruktur());
    for (const char* t : {"IOBJEKTE", "IMIETER"})
        EXPECT_TRUE(allg->impFindTableInDataBase(t)) << t;
    // The first check looks inside a newly created table, the second at the column added to the
    // existing table OBJEKTE.
    EXPECT_TRUE(allg->impFindDataBaseField("IMIETER", "DIREKTEKOSTEN5"));
    EXPECT_TRUE(allg->impFindDataBaseField("OBJEKTE", "ABRNOTIZ"));
    TIBQuery pk(&allg->ImpIBDatabase, &allg->ImpIBTransaction);
    // The system table has one row per constraint, so 2 means that each of the new tables has its
    // primary key.
    pk.SetSQL("select count(*) from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_TYPE = "
              "'PRIMARY KEY' and RDB$RELATION_NAME in ('IOBJEKTE', 'IMIETER')");
    pk.Open();
    EXPECT_EQ(pk.Fields(0).AsInteger(), 2);
    pk.Close();
    // and the load works again
    EXPECT_TRUE(load(BeispielTabellen()));
}

// Runs the import with the real hint dialog, once cancelled and once confirmed. The saved
// spreadsheet is read back with a separate program, so the check does not rely on the code that
// wrote it.
TEST_F(Lauf, HintListDialogSavesASpreadsheetAndDecidesTheRun) {
    laden();
    // One house with a bad bank code gives exactly one line in the grid.
    data->exec("update IOBJEKTE set BANKLEITZAHL = '12x45' where OBJEKTNUMMER = 'Gartenweg 3'");
    // From here on the hints of a run are put to the dialog, whose button decides whether the run
    // writes.
    ImpListenDialogeAnmelden(*ex, nullptr);
    struct Fall {
        const char* knopf;
        // Number of houses expected after the click. The cancelled case has to come first, because
        // it leaves the staged rows unmarked for the confirmed one.
        int objekte;
    } faelle[] = {{"CancelBtn", 0}, {"OKBtn", 2}};
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.knopf);
        QString gespeichert;
        // ImportRun does not return while the dialog is open, so the clicks are queued beforehand
        // and run in the dialog's event loop. The references captured here stay valid, since the
        // run ends within the same pass of the loop.
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dlg);
            auto* h = static_cast<THinweisListeDlg*>(dlg);
            ASSERT_EQ(h->Grid->rowCount(), 1);
            // Hour, minute and second have one digit each, which shows the padding in the file
            // name: 9:05:07.250 becomes 09.05.07.250.
            gespeichert = h->SpeichernIn(dir.path(), QDateTime(QDate(2025, 12, 14), QTime(9, 5, 7, 250)));
            // The buttons are found by object name, so that name is part of what the dialog must
            // keep. The click closes the dialog and lets ImportRun go on.
            dlg->findChild<QPushButton*>(f.knopf)->click();
        });
        EXPECT_TRUE(ex->ImportRun(nullptr));
        EXPECT_EQ(rec.last().Text.toStdString(), QStringLiteral("Importiert: Objekte %1, Einheiten %2")
                                                     .arg(f.objekte)
                                                     .arg(f.objekte ? 7 : 0)
                                                     .toStdString());
        // Both cases save with the same fixed time and so expect the same name. The list can be
        // saved whether or not the run is confirmed afterwards.
        EXPECT_EQ(gespeichert, dir.path() + "/Hinweisliste_14.12.2025_09.05.07.250.xlsx");
        QProcess p;
        // Needs the program xlsx2csv on the machine. If it cannot be started, waitForFinished
        // returns false and the test stops there.
        p.start("xlsx2csv", {gespeichert});
        ASSERT_TRUE(p.waitForFinished(testsupport::kWarteGrenzeMs));
        const QString csv = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_TRUE(csv.startsWith("Art,Bezeichnung,Hinweis")) << csv.toStdString();
        EXPECT_TRUE(csv.contains("Gartenweg 3")) << csv.toStdString();
        EXPECT_TRUE(csv.contains("Bankleitzahl hat Sonderzeichen")) << csv.toStdString();
    }
}

// Checks the failure dialog by itself, without a run: a heading appears only over a list that has
// entries, and a blank line separates the two parts.
TEST_F(Lauf, FailureListNamesHousesAndUnits) {
    TFehlerListeDlg dlg;
    struct Fall {
        QStringList obj, whg;
        const char* text;
    } faelle[] = {
        {{"Gartenweg 3: Grund"}, {}, "Objekte:\nGartenweg 3: Grund"},
        {{}, {"Gartenweg 3 | Klein, , , OG: Grund"}, "Wohnungen:\nGartenweg 3 | Klein, , , OG: Grund"},
        {{"A"}, {"B", "C"}, "Objekte:\nA\n\nWohnungen:\nB\nC"},
    };
    for (const Fall& f : faelle) {
        // The same dialog is filled again for each case, and the exact comparison shows that
        // nothing of the previous text remains.
        dlg.mFillList(f.obj, f.whg);
        EXPECT_EQ(dlg.findChild<QPlainTextEdit*>("FehlerListeMemo")->toPlainText().toStdString(), f.text);
    }
    const QString datei = dir.path() + "/fehler.txt";
    // The dialog still holds the last case, A with B and C. The file gets that text with a line
    // break at the end.
    ASSERT_TRUE(dlg.SpeichernNach(datei));
    QFile t(datei);
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    EXPECT_EQ(t.readAll(), "Objekte:\nA\n\nWohnungen:\nB\nC\n");
    // The directory does not exist, so the file cannot be opened. The method returns false and
    // tells the user why nothing was saved.
    EXPECT_FALSE(dlg.SpeichernNach(dir.path() + "/fehlt/fehler.txt"));
    EXPECT_TRUE(rec.last().Text.startsWith(QString::fromUtf8("Die Fehlerliste konnte nicht")))
        << rec.last().Text.toStdString();
}

// The upkeep adds chart 13 and the table ITERMINE for application 2. The test removes them, runs
// the upkeep as application 1, where they must stay away, then twice as application 2, where they
// must appear once.
TEST_F(Lauf, ChartThirteenIsSeededForTheSecondApplicationOnly) {
    // Removes whatever the database copy already holds of the chart, so the numbers below count
    // rows the upkeep has written.
    data->exec("delete from MUSTERKR where MKRNR = 13");
    data->exec("delete from BUSCHLU where MKRNR = 13");
    data->exec("delete from EUSCHLU where MKRNR = 13");
    data->exec("delete from STAMMKTO where ONR = 13");
    // the sample house's keys keep their flags and units
    data->exec("update BUSCHLU set VERWENDET = 'J' where ONR = 997 and NR = 40");
    data->exec("update EUSCHLU set ZAEHLER = 'J' where ONR = 997 and NR = 70");
    // Read while data is still connected; the last case below compares the unit of this key with
    // it after the upkeep.
    const QVariant einheit40 = q("select EINHEIT from BUSCHLU where ONR = 997 and NR = 40");
    data->db().Close();
    // read on the import's connection: the second one is closed for the drop
    auto imp = [&](const QString& sql) {
        // Hides the fixture's helper of the same name, which reads through the closed connection.
        // A query without rows gives an empty QVariant.
        TIBQuery q(&allg->ImpIBDatabase, &allg->ImpIBTransaction);
        q.SetSQL(sql);
        q.Open();
        const QVariant v = q.Eof() ? QVariant() : q.Fields(0).Value();
        q.Close();
        return v;
    };
    auto anzahl = [&](const QString& t) { return imp("select count(*) from " + t).toInt(); };
    // The table is removed so that its return can be tied to the application number.
    allg->ImpIBDatabase.ExecuteImmediate("drop table ITERMINE", &allg->ImpIBTransaction);
    allg->ImpIBTransaction.CommitRetaining();

    ImpVars->ieImpApp = 1;
    ASSERT_TRUE(allg->impAktualisiereDatenbankStruktur());
    // As application 1 the upkeep succeeds but adds neither keys nor accounts nor the appointment
    // table.
    EXPECT_EQ(anzahl("BUSCHLU where MKRNR = 13"), 0);
    EXPECT_EQ(anzahl("STAMMKTO where ONR = 13"), 0);
    EXPECT_FALSE(allg->impFindTableInDataBase("ITERMINE"));

    ImpVars->ieImpApp = 2;
    ASSERT_TRUE(allg->impAktualisiereDatenbankStruktur());
    EXPECT_EQ(anzahl("MUSTERKR where MKRNR = 13"), 1);
    EXPECT_EQ(anzahl("BUSCHLU where MKRNR = 13"), 49);
    EXPECT_EQ(anzahl("EUSCHLU where MKRNR = 13"), 50);
    EXPECT_EQ(anzahl("STAMMKTO where ONR = 13"), 39);
    EXPECT_TRUE(allg->impFindTableInDataBase("ITERMINE"));
    // Most queries join several fields into one text, for example 'J' and 2 to "J2". In SQL a null
    // in such a chain makes the whole result null, so a match also proves that each part was
    // filled.
    struct Fall {
        const char* sql;
        QVariant wert;
    } faelle[] = {
        {"select ZAEHLER || ZSUMME from BUSCHLU where MKRNR = 13 and NR = 7", "J2"},
        {"select ZSUMME from BUSCHLU where MKRNR = 13 and NR = 11", 32},
        {"select ZSUMME from BUSCHLU where MKRNR = 13 and NR = 12", 0},
        {"select BEZ from BUSCHLU where MKRNR = 13 and NR = 21", "Netto DK2"},
        {"select count(*) from BUSCHLU where MKRNR = 13 and EINHEIT is null", 15}, // 32..46; 47 is VA again
        {"select EINHEIT from BUSCHLU where MKRNR = 13 and NR = 47", "VA"},
        {"select count(*) from BUSCHLU where MKRNR = 13 and VERWENDET is not null", 0},
        {"select WEG || ZAEHLER || ZSUMME from EUSCHLU where MKRNR = 13 and NR = 60", "JJ32"},
        {"select WEG || coalesce(ZAEHLER, '-') from EUSCHLU where MKRNR = 13 and NR = 61", "N-"},
        {"select count(*) from EUSCHLU where MKRNR = 13 and EINHEIT is null", 34},
        {"select KBEZ || ' ' || KUSCHLNR1 || ' ' || KKSTNR from STAMMKTO where ONR = 13 and KNR = 40022",
         "Frei definierbar -1 3"},
        {"select KBEZ || ' ' || KUSCHLNR1 from STAMMKTO where ONR = 13 and KNR = 40036",
         "Sonstige Kosten10 19"},
        {"select KKLASSE || KVERTEILUNG || KUSCHLNR1 from STAMMKTO where ONR = 13 and KNR = 38000", "19N49"},
        {"select KKSTNR || KVERTEILUNG || KUSCHLNR1 from STAMMKTO where ONR = 13 and KNR = 68900", "3J-1"},
        {"select VERWENDET from BUSCHLU where ONR = 997 and NR = 40", "J"},
        {"select ZAEHLER from EUSCHLU where ONR = 997 and NR = 70", "J"},
        {"select EINHEIT from BUSCHLU where ONR = 997 and NR = 40", einheit40},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(imp(f.sql).toString(), f.wert.toString()) << f.sql;
    // a second upkeep adds nothing
    ASSERT_TRUE(allg->impAktualisiereDatenbankStruktur());
    // The counts stay at 49 and 39, so the upkeep may run at any start without doubling the chart.
    EXPECT_EQ(anzahl("BUSCHLU where MKRNR = 13"), 49);
    EXPECT_EQ(anzahl("STAMMKTO where ONR = 13"), 39);
}

// Each appointment goes into TERMINE and TERMINE_CRM under the number from keySchedule. Of the
// four staged ones, 5 and 9 are free in both tables, while 6 and 8 are each taken in one, so those
// two may leave no new row in either.
TEST_F(Lauf, AppointmentsOfTheSecondApplicationAreWrittenWholeOrNotAtAll) {
    ImpVars->ieImpApp = 2;
    // The one row with a time of day; the other three leave it null.
    data->exec("insert into ITERMINE (TNR, keySchedule, datScheduleDate, timScheduleDate, memRemark) values "
               "(1, 5, '14.03.2024', '09:30:00', 'Ablesung Wasser')");
    data->exec("insert into ITERMINE (TNR, keySchedule, datScheduleDate, memRemark) values "
               "(2, 6, '15.03.2024', 'schon da')");
    data->exec("insert into ITERMINE (TNR, keySchedule, datScheduleDate, memRemark) values "
               "(3, 8, '16.03.2024', 'nur im Kalender da')");
    data->exec("insert into ITERMINE (TNR, keySchedule, datScheduleDate, memRemark) values "
               "(4, 9, '17.03.2024', 'Heizung')");
    // appointment 6 exists in the first table, 8 in the second
    data->exec("insert into TERMINE (NR, BEGINNT_AM, ENDET_AM, BETREFF, STATUS) values (6, '01.01.2024', "
               "'01.01.2024', 'alt', 0)");
    data->exec("insert into TERMINE_CRM (NR, BEGINNT_AM, ENDET_AM, BETREFF, STATUS) values (8, '01.01.2024', "
               "'01.01.2024', 'alt', 0)");
    // Appointments that cannot be written do not fail the run, and the count message covers houses
    // and units alone.
    EXPECT_TRUE(ex->ImportRun(nullptr));
    EXPECT_EQ(rec.last().Text.toStdString(), "Importiert: Objekte 0, Einheiten 0");
    EXPECT_EQ(q("select list(TNR, ',') from (select TNR from ITERMINE where IMPORTIERT = 1 order by TNR)")
                  .toString(),
              "1,4");
    // The 6 is the old row. There is no 8, although this table had room for it, because the second
    // table refused that number.
    EXPECT_EQ(q("select list(NR, ',') from (select NR from TERMINE order by NR)").toString(), "5,6,9");
    // The mirror case: 8 is the old row, and 6 is missing since the first table already had it.
    EXPECT_EQ(q("select list(NR, ',') from (select NR from TERMINE_CRM order by NR)").toString(), "5,8,9");
    EXPECT_EQ(q("select DATUM || ' ' || ZEIT || ' ' || BEMERKUNG from TERMINE where NR = 5").toString(),
              "2024-03-14 09:30:00.0000 Ablesung Wasser");
    // Without a staged time the appointment begins at midnight of its day.
    EXPECT_EQ(q("select BEGINNT_AM || ' ' || KATEGORIE_ID || ' ' || NOTIZ from TERMINE_CRM where NR = 9")
                  .toString(),
              "2024-03-17 00:00:00.0000 0 Heizung");
    // a second run takes only what is left, and fails on it again
    EXPECT_TRUE(ex->ImportRun(nullptr));
    // The count stays at 5, 6 and 9, so repeating the run doubles nothing; 6 and 8 remain unmarked
    // in ITERMINE.
    EXPECT_EQ(count("TERMINE"), 3);
    EXPECT_EQ(count("ITERMINE where IMPORTIERT = 0"), 2);
}

// Loads the example of application 2, checks how account data and appointments arrive in the
// staging tables, and then calls the appointment writer directly.
TEST_F(Lauf, SecondApplicationLoadsTenantAccountsAndAppointments) {
    // Set before the load, which here has to fill the account fields of IMIETER and the table
    // ITERMINE as well.
    ImpVars->ieImpApp = 2;
    ASSERT_TRUE(load(BeispielTabellenZwei())) << rec.last().Text.toStdString();
    // The last query shows that a missing time stays null: coalesce gives "leer", and the import
    // mark 0 follows it.
    struct Fall {
        const char* sql;
        const char* wert;
    } faelle[] = {
        {"select BANKLEITZAHL || '|' || NAMEBANK || '|' || IBAN || '|' || KONTOINHABER || '|' || TELEFON || "
         "'|' || "
         "MIETESOLL || '|' || VZBKSOLL || '|' || VZHKSOLL from IMIETER where NACHNAME1 = 'Müller'",
         "37040044|Commerzbank|DE89370400440532013000|Hans Müller|0123 4567|650.00|100.00|50.00"},
        {"select count(*) from IMIETER where KONTOINHABER is not null", "1"},
        {"select list(TNR || ':' || keySchedule, ',') from ITERMINE", "1:7,2:4"},
        {"select datScheduleDate || ' ' || timScheduleDate || ' ' || intDuration || ' ' || Zaehlfeld || ' ' "
         "|| "
         "memRemark from ITERMINE where TNR = 1",
         "2024-03-14 09:30:00.0000 1.50 3.00 Ablesung Wasser"},
        {"select coalesce(timScheduleDate, 'leer') || IMPORTIERT from ITERMINE where TNR = 2", "leer0"},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(q(QString::fromUtf8(f.sql)).toString().toStdString(), f.wert) << f.sql;
    // the appointments of the load reach the appointment tables
    ImpVars->ieImpApp = 2;
    // Two unmarked appointments are waiting, so there is something to go on with.
    ASSERT_TRUE(ex->TarvionDatenImportContinue({}, {}));
    EXPECT_EQ(ex->VelmaroDatenImportNew(nullptr, 0), 2);
    // The writer is called without ImportRun around it, so the test commits itself. Until then the
    // connection used by count and q would not see the rows.
    allg->ImpIBTransaction.CommitRetaining();
    EXPECT_EQ(count("ITERMINE where IMPORTIERT = 1"), 2);
    EXPECT_EQ(q("select list(NR, ',') from (select NR from TERMINE_CRM order by NR)").toString(), "4,7");
}

namespace {

// One tenant row for HausMit. The tests fill it with brace lists, so the order of the fields must
// not change.
struct Mieterzeile {
    const char *nr, *name, *geschoss;
    double flaeche;
    QDate von, bis;
    double personen;
    const char* strasse; // none: a row without address
    RowState lage;
};

// One house "Haus A" with the given tenant rows, written as Access leaves a file after edits.
std::vector<JetTable> HausMit(const std::vector<Mieterzeile>& zeilen) {
    std::vector<JetTable> t = EinHaus();
    // The tenant table of the one-house example. It is a reference into t, so t must not grow
    // while mi is in use.
    JetTable& mi = t[2];
    // The sample's own tenants go, so the file holds just the rows a test lists.
    mi.rows.clear();
    for (const Mieterzeile& z : zeilen) {
        QVariantMap v{{"Objektnummer", "Haus A"},
                      {"Mieternummer", z.nr},
                      {"Nachname1", QString::fromUtf8(z.name)},
                      {"Geschoss", z.geschoss},
                      {"Wohnfläche", z.flaeche},
                      {"Zeitraumvon", z.von},
                      {"Zeitraumbis", z.bis},
                      {"AnzahlPersonen", z.personen}};
        // Without a street both address columns stay out of the map. The tests use such rows as
        // later periods that have to find their tenant by name and number.
        if (z.strasse) {
            v.insert("Straße", QString::fromUtf8(z.strasse));
            v.insert("PLZ", "12345 Musterstadt");
        }
        AddRow(mi, v);
        // Added in step with the row, so that state and row have the same position.
        mi.states.push_back(z.lage);
    }
    return t;
}

// Each end lies one day before the next begin, 30 June before 1 July and 31 March before 1 April,
// so the periods follow on without gap or overlap.
const QDate kJan(2023, 1, 1), kApr(2023, 4, 1), kMaerz(2023, 3, 31), kJuni(2023, 6, 30), kJul(2023, 7, 1),
    kDez(2023, 12, 31);

} // namespace

// Tenant numbers as text: "007" stays "007", "1234" is cut once to "123" (as the hint says), and the
// later periods find their tenant by that text; deleted and moved rows of the file as Access left them.
TEST_F(Lauf, TenantNumbersAsTextCarryEveryPersonCount) {
    // Five rows: the deleted 008 must never show up, and the moved ones must be read like live
    // ones. Both later periods come without an address.
    ASSERT_TRUE(load(HausMit({{"007", "Meier", "EG", 50, kJan, kJuni, 2, "Hauptstraße 1", RowState::Live},
                              {"008", "Alt", "DG", 30, kJan, kDez, 1, "Hauptstraße 1", RowState::Deleted},
                              {"007", "Meier", "EG", 50, kJul, kDez, 3, nullptr, RowState::Moved},
                              {"1234", "Schulz", "OG", 60, kJan, kMaerz, 1, "Hauptstraße 1", RowState::Moved},
                              {"1234", "Schulz", "OG", 60, kApr, kDez, 2, nullptr, RowState::Live}})));
    ASSERT_TRUE(ex->ProcessData(1));
    EXPECT_EQ(count("IMIETER where MIETERART = 1"), 2);
    QStringList hinweise;
    // Reads the hints at the moment the run asks about them, then agrees so that the run goes on.
    ex->OnHinweise = [&] {
        for (ex->dxMemDataHinweise.First(); !ex->dxMemDataHinweise.Eof(); ex->dxMemDataHinweise.Next())
            hinweise << ex->dxMemDataHinweise.FieldByName("IHinweis").AsString();
        return true;
    };
    // Houses and units are put together, since here nothing at all may fail.
    ex->OnFehlerListe = [this](const QStringList& o, const QStringList& w) { whgListe = o + w; };
    EXPECT_TRUE(ex->ImportRun(nullptr));
    EXPECT_TRUE(whgListe.isEmpty()) << whgListe.join('\n').toStdString();
    // Two rows carry the number 1234, yet just one hint is expected.
    EXPECT_EQ(hinweise,
              QStringList{QString::fromUtf8("Zeichen-Anzahl überschritten im Feld: Mieternummer (1); .")});
    // the summary counts the four rows written
    EXPECT_EQ(rec.last().Text.toStdString(), "Importiert: Objekte 1, Einheiten 4");
    EXPECT_EQ(count("IMIETER where IMPORTIERT = 1"), 4);
    // A fresh connection sees committed rows only, so this also shows that the run has committed.
    auto c = data->connectAgain();
    TIBQuery q(c.db.get(), c.tr.get());
    q.SetSQL(
        "select a.MIETERNR, a.BVNAME, p.ANZ, cast(p.AB as varchar(10)) from PERSONEN p join BEWOHNER b "
        "on b.ONR = p.ONR and b.KNR = p.KNR join BEWADR a on a.BEWNR = b.BEWNR join OBJEKTE o on o.ONR = "
        "p.ONR where o.OBEZ = 'Haus A' order by 1, 4");
    q.Open();
    // Each tenant has two person counts, one per period: 007 has 2 and from July 3, 123 has 1 and
    // from April 2. The deleted 008 is missing.
    EXPECT_EQ(testsupport::Rows(q), (QStringList{"007|Meier|2|2023-01-01", "007|Meier|3|2023-07-01",
                                                 "123|Schulz|1|2023-01-01", "123|Schulz|2|2023-04-01"}));
}

// A later period whose tenant is not found once (none with an address, or two of that name and number)
// is named with its reason in the failure list; the run keeps nothing.
TEST_F(Lauf, UnplacedPeriodsNamedInTheFailureList) {
    // Meier has no row with an address, so there is no tenant the July period could belong to.
    // Schulz has two, on OG and DG, so the April period fits both and must not be given to either
    // by chance.
    ASSERT_TRUE(load(HausMit({{"7", "Meier", "EG", 50, kJan, kJuni, 2, nullptr, RowState::Live},
                              {"7", "Meier", "EG", 50, kJul, kDez, 3, nullptr, RowState::Live},
                              {"5", "Schulz", "OG", 60, kJan, kMaerz, 1, "Hauptstraße 1", RowState::Live},
                              {"5", "Schulz", "OG", 60, kApr, kDez, 2, nullptr, RowState::Moved},
                              {"5", "Schulz", "DG", 40, kJan, kDez, 1, "Zweite Straße 1", RowState::Live}})));
    ASSERT_TRUE(ex->ProcessData(1));
    ex->OnFehlerListe = [this](const QStringList& o, const QStringList& w) {
        objListe = o;
        whgListe = w;
    };
    const int personen = count("PERSONEN");
    rec.clear();
    EXPECT_FALSE(ex->ImportRun(nullptr));
    EXPECT_EQ(rec.count(), 0);
    EXPECT_TRUE(objListe.isEmpty());
    ASSERT_EQ(whgListe.size(), 2) << whgListe.join('\n').toStdString();
    // Joined to one text, so the checks do not depend on the order of the two entries.
    const QString text = whgListe.join('\n');
    EXPECT_TRUE(text.contains(QString::fromUtf8("keinem Mieter zuzuordnen: kein Mieter „Meier“ mit der "
                                                "Mieternummer „7“")))
        << text.toStdString();
    EXPECT_TRUE(
        text.contains(QString::fromUtf8("Die Personenzahl ab 01.04.2023 ist keinem Mieter zuzuordnen: 2 "
                                        "Mieter „Schulz“ mit der Mieternummer „5“")))
        << text.toStdString();
    // The rows that could be placed are undone too; neither person counts nor marks remain.
    EXPECT_EQ(count("PERSONEN"), personen);
    EXPECT_EQ(count("IMIETER where IMPORTIERT = 1"), 0);
}
