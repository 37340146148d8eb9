// The main window over a program folder of its own: start sequence, house selector, tenant list, status
// bar, closing, the previous edition's files, failed starts and the house delete.

#include "core/uDialogAufrufe.h"
#include "tests/core_main/MainEnv.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTableView>

using maintest::Direct;
using maintest::MainTest;

namespace {

QStringList comboItems(const QComboBox* c) {
    QStringList l;
    for (int i = 0; i < c->count(); ++i)
        l << c->itemText(i);
    return l;
}

QStringList column(const QTableView* v, int col) {
    QStringList l;
    for (int r = 0; r < v->model()->rowCount(); ++r)
        l << v->model()->index(r, col).data().toString();
    return l;
}

int columnOf(const QTableView* v, const QString& caption) {
    for (int c = 0; c < v->model()->columnCount(); ++c)
        if (v->model()->headerData(c, Qt::Horizontal).toString() == caption) return c;
    return -1;
}

// House 5 with two units, before the sample house 997. Its first tenant lives at an address that the
// sample house uses too (Becker), the second at one of its own.
void addHouse5(const QString& dataFile) {
    Direct d(dataFile);
    d.exec("insert into OBJEKTE (ONR, OBEZ, OSTRASSE, OPLZORT, ART, BSONST, ARCHIVIERT, BKVON, BKBIS) values "
           "(5, 'Testhaus', 'Ringstraße 1', '10115 Berlin', 'Haus', 0, 'N', '2025-01-01', '2025-12-31')");
    d.exec("insert into WOHNUNG (ONR, ENR, ART, EBEZ) values (5, 1, 'Wohnung', 'Laden')");
    d.exec("insert into WOHNUNG (ONR, ENR, ART, EBEZ) values (5, 2, 'Wohnung', 'Büro')");
    d.exec(
        "insert into BEWADR (BEWNR, MIETERNR, BNAME, BVNAME, ANONYM) values (900, '7', '', 'Nur Fünf', 'N')");
    d.exec("update BEWOHNER set BEWNR = (select BEWNR from BEWADR where MIETERNR = '1') where ONR = 5 and "
           "KNR = 100100");
    d.exec("update BEWOHNER set BEWNR = 900 where ONR = 5 and KNR = 100200");
}

} // namespace

TEST_F(MainTest, StartShowsHousesTenantsAndStatusBarAndClosingStoresTheContext) {
    addHouse5(dataFile());
    TMsgDlgRecorder boxes;
    Start();
    ASSERT_TRUE(Main->StartAbgeschlossen()) << boxes.texts().join('\n').toStdString();
    EXPECT_EQ(boxes.count(), 0) << boxes.texts().join('\n').toStdString();
    EXPECT_TRUE(Main->bStartOK);
    EXPECT_FALSE(Vars->bServer);
    // a single PC on the embedded engine serves no workstations
    EXPECT_EQ(Main->windowTitle(), "Tarvion 26");
    // Local: the embedded engine on the program folder's file.
    EXPECT_EQ(Main_DM->IBDatabase1.DatabaseName, dataFile());
    EXPECT_TRUE(Main_DM->IBDatabaseBerichte.Connected());

    // No house stored yet: the first house is selected.
    const QStringList houses = comboItems(Main->HausCBox);
    ASSERT_EQ(houses.size(), 2);
    EXPECT_TRUE(houses[0].startsWith("005 - Testhaus")) << houses[0].toStdString();
    EXPECT_TRUE(houses[1].startsWith("997 - Muster-Mietshaus")) << houses[1].toStdString();
    EXPECT_EQ(Vars->iAktObj, 5);
    EXPECT_EQ(Main->HausCBox->currentIndex(), 0);
    EXPECT_EQ(Vars->sHausName, "005  Testhaus Ringstraße 1");
    EXPECT_EQ(Vars->iAnzObj, 2);
    QTableView* hausGrid = Main->cxGridDBTableViewObjekte;
    EXPECT_EQ(column(hausGrid, 0), QStringList({"5", "997"}));
    EXPECT_EQ(hausGrid->currentIndex().row(), 0);
    EXPECT_EQ(column(hausGrid, columnOf(hausGrid, "Abrechnungszeitraum"))[0], "01.01.2025 - 31.12.2025");

    // Status bar: weekday and date, program date, units of all houses (house 5's two, the sample
    // house's five).
    const QDate today = QDate::currentDate();
    EXPECT_EQ(Main->dxStatusBar1Datum->text(), " " + QLocale(QLocale::German).dayName(today.dayOfWeek()) +
                                                   ", " + today.toString("dd.MM.yyyy"));
    EXPECT_EQ(Main->dxStatusBar1Version->text(), " Version vom: " + Main->dtExeDatei.toString("dd.MM.yyyy"));
    EXPECT_EQ(Main->dxStatusBar1Einheiten->text(), "Einheiten gesamt: 7");

    // Choosing the sample house in the selector.
    Main->HausCBox->setCurrentIndex(1);
    EXPECT_EQ(Vars->iAktObj, 997);
    EXPECT_TRUE(Vars->sHausName.startsWith("997  Muster-Mietshaus")) << Vars->sHausName.toStdString();
    EXPECT_EQ(hausGrid->currentIndex().row(), 1);

    // Tenant list of the sample house: the five current tenants with their flats, hint shown.
    ClickNav("Mieter");
    QTableView* mieter = Main->cxGridDBTableViewMieter;
    EXPECT_EQ(Main->cxGrid1->currentWidget(), mieter);
    EXPECT_EQ(column(mieter, columnOf(mieter, "Mieter Nr.")), QStringList({"1", "2", "4", "5", "6"}));
    EXPECT_EQ(column(mieter, columnOf(mieter, "Wohnung")),
              QStringList({"EG links", "EG rechts", "1. OG rechts", "Dachgeschoss", "1. OG links"}));
    EXPECT_EQ(Vars->iAktKNR, 100100);
    EXPECT_EQ(Vars->iAktEinh, 1);
    EXPECT_TRUE(Main->PanelMieterListeHinweis->isVisible());

    // A click on a row takes its context; the header "Mieter Nr." turns the order round.
    const QRect row3 = mieter->visualRect(mieter->model()->index(2, 0));
    QTest::mouseClick(mieter->viewport(), Qt::LeftButton, {}, row3.center());
    EXPECT_EQ(Vars->iAktKNR, 100400);
    EXPECT_EQ(Vars->iAktEinh, 4);
    const int nrCol = columnOf(mieter, "Mieter Nr.");
    QHeaderView* header = mieter->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(nrCol) + 5, header->height() / 2));
    EXPECT_EQ(iMieterSortierung, 2);
    EXPECT_EQ(column(mieter, nrCol), QStringList({"6", "5", "4", "2", "1"}));

    // The hint goes away for good.
    QTest::mouseClick(Main->MieterListeHinweisBtn, Qt::LeftButton);
    EXPECT_FALSE(Main->PanelMieterListeHinweis->isVisible());
    EXPECT_EQ(TIniFile(iniFile()).ReadInteger("START", "MieterListeHinweis", -1), 0);

    // Back to the houses; closing stores the house and the window position.
    ClickNav("Objektdaten");
    EXPECT_EQ(Main->cxGrid1->currentWidget(), hausGrid);
    Main->resize(1100, 700);
    Main->move(40, 30);
    Main->close();
    TIniFile ini(iniFile());
    EXPECT_EQ(ini.ReadInteger("START", "ObjNum", -1), 997);
    EXPECT_FALSE(ini.ReadBool("Main", "wsMaximized", true));
    EXPECT_EQ(ini.ReadInteger("Main", "Width", -1), 1100);
    EXPECT_EQ(ini.ReadInteger("Main", "Height", -1), 700);
    // The client area's position, without the frame, as the next start sets it.
    EXPECT_EQ(ini.ReadInteger("Main", "Left", -1), Main->geometry().x());
    EXPECT_EQ(ini.ReadInteger("Main", "Top", -1), Main->geometry().y());
    EXPECT_EQ(ini.ReadDateTime("START", "ExeIniDate", {}), Main->dtExeDatei);

    // The next start selects the stored house.
    Destroy();
    Start();
    ASSERT_TRUE(Main->StartAbgeschlossen());
    EXPECT_EQ(Vars->iAktObj, 997);
    EXPECT_EQ(Main->HausCBox->currentIndex(), 1);
}

// The selector keeps each entry's house number: house 1000 is not house 100.
TEST_F(MainTest, SelectorTellsHouse1000FromHouse100) {
    Direct d(dataFile());
    for (int onr : {100, 1000})
        d.exec(QStringLiteral("insert into OBJEKTE (ONR, OBEZ, OSTRASSE, OPLZORT, ART, BSONST, ARCHIVIERT) "
                              "values (%1, 'Haus %1', 'Weg %1', '10115 Berlin', 'Haus', 0, 'N')")
                   .arg(onr));
    d.db.Close();
    TIniFile(iniFile()).WriteInteger("START", "ObjNum", 1000);
    TMsgDlgRecorder boxes;
    Start();
    ASSERT_TRUE(Main->StartAbgeschlossen()) << boxes.texts().join('\n').toStdString();
    EXPECT_TRUE(Main->HausCBox->currentText().startsWith("1000 - Haus 1000"))
        << Main->HausCBox->currentText().toStdString();
    EXPECT_EQ(Vars->iAktObj, 1000);
    const int i100 = Main->HausCBox->findData(100);
    const int i1000 = Main->HausCBox->findData(1000);
    ASSERT_GE(i100, 0);
    ASSERT_GE(i1000, 0);
    Main->HausCBox->setCurrentIndex(i100);
    EXPECT_EQ(Vars->iAktObj, 100);
    Main->HausCBox->setCurrentIndex(i1000);
    EXPECT_EQ(Vars->iAktObj, 1000);
    EXPECT_TRUE(Vars->sHausName.startsWith("1000  Haus 1000")) << Vars->sHausName.toStdString();
    // The house grid's row of house 1000 selects house 1000 in the selector.
    QTableView* grid = Main->cxGridDBTableViewObjekte;
    Main->HausCBox->setCurrentIndex(i100);
    const int row = column(grid, 0).indexOf("1000");
    ASSERT_GE(row, 0);
    grid->setCurrentIndex(grid->model()->index(row, 0));
    EXPECT_EQ(Main->HausCBox->currentIndex(), i1000);
    EXPECT_EQ(Vars->iAktObj, 1000);
    EXPECT_EQ(DM_2->mGetCBoxIndex(comboItems(Main->HausCBox), 1000), i1000);
    EXPECT_EQ(DM_2->mGetCBoxIndex(comboItems(Main->HausCBox), 100), i100);
}

TEST_F(MainTest, HouseDeleteRemovesTheHouseKeepsSharedAddressesAndEmptiesTheSelectorAtTheEnd) {
    addHouse5(dataFile());
    Direct check(dataFile());
    const QVariant becker = check.scalar("select BEWNR from BEWADR where MIETERNR = '1'");
    TMsgDlgRecorder boxes({mrCancel});
    Start();
    ASSERT_TRUE(Main->StartAbgeschlossen());
    ASSERT_EQ(Vars->iAktObj, 5);

    // Cancel at the first question deletes nothing.
    ClickNav("Objektdaten", "Löschen");
    ASSERT_EQ(boxes.count(), 1) << boxes.texts().join("\n").toStdString();
    EXPECT_EQ(boxes.last().Text,
              "Die Stammdaten des Objektes 5, der Wohnungen und die eingetragenen Kosten werden "
              "gelöscht.");
    EXPECT_EQ(check.scalar("select count(*) from OBJEKTE where ONR = 5").toInt(), 1);
    EXPECT_FALSE(Main->NavItem("Objektdaten", "Löschen")->isDisabled());

    boxes.clear();
    boxes.answer({mrOk, mrYes, mrOk});
    ClickNav("Objektdaten", "Löschen");
    ASSERT_EQ(boxes.count(), 3) << boxes.texts().join("\n").toStdString();
    EXPECT_EQ(boxes.requests()[1].Text, "Haus 5 „Testhaus“ wirklich löschen?");
    EXPECT_EQ(boxes.requests()[1].DefaultResult, mrNo);
    EXPECT_EQ(boxes.last().Text, "Haus 005  Testhaus Ringstraße 1 wurde gelöscht.");
    check.tr.CommitRetaining();
    EXPECT_EQ(check.scalar("select count(*) from OBJEKTE where ONR = 5").toInt(), 0);
    EXPECT_EQ(check.scalar("select count(*) from WOHNUNG where ONR = 5").toInt(), 0);
    EXPECT_EQ(check.scalar("select count(*) from KONTEN where ONR = 5").toInt(), 0);
    // The address of house 5 alone goes; the one shared with the sample house stays.
    EXPECT_EQ(check.scalar("select count(*) from BEWADR where BEWNR = 900").toInt(), 0);
    EXPECT_EQ(check.scalar("select count(*) from BEWADR where BEWNR = " + becker.toString()).toInt(), 1);
    // The neighbour becomes the current house.
    EXPECT_EQ(Vars->iAktObj, 997);
    EXPECT_EQ(Vars->iAnzObj, 1);
    EXPECT_EQ(comboItems(Main->HausCBox).size(), 1);
    EXPECT_TRUE(Vars->sHausName.startsWith("997  Muster-Mietshaus"));
    EXPECT_EQ(Main->dxStatusBar1Einheiten->text(), "Einheiten gesamt: 5");

    // The last house.
    boxes.clear();
    boxes.answer({mrOk, mrYes, mrOk});
    ClickNav("Objektdaten", "Löschen");
    ASSERT_EQ(boxes.count(), 3) << boxes.texts().join("\n").toStdString();
    EXPECT_TRUE(boxes.last().Text.startsWith("Haus 997  Muster-Mietshaus"))
        << boxes.last().Text.toStdString();
    EXPECT_EQ(Vars->iAktObj, 0);
    EXPECT_EQ(Vars->iAnzObj, 0);
    EXPECT_EQ(Main->HausCBox->count(), 0);
    EXPECT_TRUE(Vars->sHausName.isEmpty());
    EXPECT_EQ(Main->cxGridDBTableViewObjekte->model()->rowCount(), 0);
    EXPECT_FALSE(Main->NavItem("Objektdaten", "Löschen")->isDisabled());

    // Without a house the command only says so.
    boxes.clear();
    ClickNav("Objektdaten", "Löschen");
    EXPECT_EQ(boxes.texts(), QStringList({"Noch kein Haus angelegt."}));
}

// A delete that fails half-way (a row another user holds, a rule that refuses, a CHECK constraint, a unique
// key) is rolled back whole: the house keeps every row, also after the next commit, and the user is told why
// in German, without the engine's words or the rule's name.
TEST_F(MainTest, FailedHouseDeleteLeavesTheHouseWholeAndSaysWhy) {
    addHouse5(dataFile());
    {
        Direct d(dataFile());
        d.exec("insert into BUCHUNG (BNR, ONRSOLL, KSOLL, ONRHABEN, KHABEN, BETRAG, LBNR, SPLITNR) "
               "values (950001, 5, 100100, 5, 60030, 100, 77, 950001)");
        d.exec("insert into SLEVBUCH (ONR, LBNR) values (5, 77)");
        d.exec("insert into SPLITBUCH (BNR, BETRAG, OPBETRAG) values (950001, 100, 100)");
        d.exec("insert into NKMASTER (ONR, KNR, BKANT) values (5, 100100, 10)");
        d.exec("insert into ZAEHLERSTAMM (ID, ONR, ENR) values (gen_id(ZAEHLERSTAMM_ID_GEN, 1), 5, 1)");
        d.exec("insert into FOTOS (ID, ONR, KNR, PFAD) values (gen_id(FOTOS_ID_GEN, 1), 5, 100100, 'a.jpg')");
        d.exec("create exception E_GESPERRT 'Das Haus ist für die Prüfung gesperrt.'");
        d.exec("create table PRUEF (N integer check (N > 0))");
        d.exec("create table DOPPELT (N integer primary key)");
        d.exec("insert into DOPPELT (N) values (1)");
        d.exec("create trigger OBJEKTE_BD_PRUEFUNG for OBJEKTE before delete as begin if (old.ONR = 5) then "
               "begin "
               "if (exists (select 1 from ZTERMIN where HAUS = -5)) then exception E_GESPERRT; "
               "if (exists (select 1 from ZTERMIN where HAUS = -6)) then insert into PRUEF (N) values (0); "
               "if (exists (select 1 from ZTERMIN where HAUS = -7)) then insert into DOPPELT (N) values (1); "
               "end end");
        d.exec("insert into ZTERMIN (HAUS) values (-5)");
    }
    Direct check(dataFile());
    auto haus = [&check] {
        check.tr.CommitRetaining();
        QStringList l;
        for (const char* t :
             {"OBJEKTE where ONR = 5", "WOHNUNG where ONR = 5", "KONTEN where ONR = 5",
              "BEWOHNER where ONR = 5", "ANTEILE where ONR = 5", "BUCHUNG where LBNR = 77",
              "SLEVBUCH where LBNR = 77", "SPLITBUCH where BNR = 950001", "NKMASTER where ONR = 5",
              "ZAEHLERSTAMM where ONR = 5", "FOTOS where ONR = 5", "BEWADR where BEWNR = 900"})
            l << QString::fromLatin1(t).section(' ', 0, 0) + '=' +
                     check.scalar(QStringLiteral("select count(*) from ") + t).toString();
        return l.join(' ').toStdString();
    };
    const std::string ganz = haus();
    ASSERT_EQ(ganz, "OBJEKTE=1 WOHNUNG=2 KONTEN=4 BEWOHNER=2 ANTEILE=2 BUCHUNG=1 SLEVBUCH=1 SPLITBUCH=1 "
                    "NKMASTER=1 ZAEHLERSTAMM=1 FOTOS=1 BEWADR=1");

    TMsgDlgRecorder boxes;
    Start();
    ASSERT_TRUE(Main->StartAbgeschlossen());
    ASSERT_EQ(Vars->iAktObj, 5);
    struct Fall {
        const char* name;
        const char* grund; // a part of the reason shown
        int termin;        // which refusal of the rule is armed
    };
    const QRegularExpression fremd(QStringLiteral("\\b(lock|conflict|concurrent|update|violation|violates|"
                                                  "constraint|exception|trigger|At|line|col)\\b|"
                                                  "OBJEKTE_BD_PRUEFUNG|E_GESPERRT|PRUEF|DOPPELT|INTEG_"),
                                   QRegularExpression::CaseInsensitiveOption);
    for (const Fall& f :
         {Fall{"gesperrte Zeile", "Ein anderer Benutzer bearbeitet gerade Daten dieses Objekts.", -5},
          Fall{"Regel der Datenbank",
               "Die Datenbank lehnt die Änderung ab: Das Haus ist für die Prüfung gesperrt.", -5},
          Fall{"CHECK", "Ein Pflichtfeld ist leer oder ein Wert ist nicht zulässig", -6},
          Fall{"Schlüssel", "Einen Eintrag mit diesem Schlüssel gibt es schon", -7}}) {
        SCOPED_TRACE(f.name);
        check.exec(QStringLiteral("update ZTERMIN set HAUS = %1 where HAUS < 0").arg(f.termin));
        // Another user holds a statement row of the house until the first case is over.
        Direct anderer(dataFile());
        if (QString::fromLatin1(f.name) == "gesperrte Zeile")
            anderer.db.ExecuteImmediate("update NKMASTER set BKANT = 11 where ONR = 5", &anderer.tr);
        boxes.clear();
        boxes.answer({mrOk, mrYes, mrOk});
        ClickNav("Objektdaten", "Löschen");
        ASSERT_EQ(boxes.count(), 3) << boxes.texts().join("\n").toStdString();
        EXPECT_EQ(boxes.last().Type, TMsgDlgType::mtError);
        EXPECT_TRUE(boxes.last().Text.startsWith("Das Objekt wurde nicht gelöscht.\r\r"))
            << boxes.last().Text.toStdString();
        EXPECT_TRUE(boxes.last().Text.contains(QString::fromUtf8(f.grund), Qt::CaseInsensitive))
            << boxes.last().Text.toStdString();
        EXPECT_FALSE(boxes.last().Text.contains(fremd)) << boxes.last().Text.toStdString();
        anderer.tr.Rollback();
        EXPECT_EQ(haus(), ganz);
        // Nothing of the delete is left pending for a later commit.
        Main_DM->IBTransaction1.CommitRetaining();
        EXPECT_EQ(haus(), ganz);
        EXPECT_EQ(Vars->iAktObj, 5);
        EXPECT_EQ(Vars->iAnzObj, 2);
        EXPECT_EQ(Main->HausCBox->count(), 2);
        EXPECT_FALSE(Main->NavItem("Objektdaten", "Löschen")->isDisabled());
    }

    // Once the rule lets it, the same delete goes through in the same transaction.
    check.exec("delete from ZTERMIN where HAUS < 0");
    boxes.clear();
    boxes.answer({mrOk, mrYes, mrOk});
    ClickNav("Objektdaten", "Löschen");
    EXPECT_EQ(boxes.last().Text, "Haus 005  Testhaus Ringstraße 1 wurde gelöscht.");
    EXPECT_EQ(haus(), "OBJEKTE=0 WOHNUNG=0 KONTEN=0 BEWOHNER=0 ANTEILE=0 BUCHUNG=0 SLEVBUCH=0 SPLITBUCH=0 "
                      "NKMASTER=0 ZAEHLERSTAMM=0 FOTOS=0 BEWADR=0");
}

// The previous edition's user folder: moved when the new one is missing, else a hint shown once.
TEST_F(MainTest, PreviousEditionsFolderIsMovedOrReportedOnce) {
    const QString alt = docs.path() + "/Tarvion24";
    QDir().mkpath(alt);
    TIniFile(alt + "/TARVION2024.INI").WriteInteger("START", "ObjNum", 997);
    QFile::copy(dataFile(), progDir + "Daten/TARVION2024.FDB");
    {
        TMsgDlgRecorder boxes;
        Create();
        EXPECT_FALSE(QFileInfo::exists(alt));
        EXPECT_EQ(TIniFile(iniFile()).ReadInteger("START", "ObjNum", 0), 997);
        EXPECT_FALSE(QFileInfo::exists(docs.path() + "/Tarvion/TARVION2024.INI"));
        // Both database files exist: nothing moved, a hint for later.
        EXPECT_TRUE(QFileInfo::exists(progDir + "Daten/TARVION2024.FDB"));
        Main->show();
        ASSERT_TRUE(Main->StartAbgeschlossen());
        ASSERT_EQ(boxes.count(), 1) << boxes.texts().join("\n").toStdString();
        EXPECT_EQ(boxes.last().Text,
                  "Im Ordner \"" + QDir::toNativeSeparators(progDir + "Daten") +
                      "\" liegt noch die Datei \"TARVION2024.FDB\" aus Tarvion 24. Sie wurde "
                      "nicht übernommen, weil dort bereits \"TARVION.FDB\" vorhanden ist. "
                      "Tarvion arbeitet mit \"TARVION.FDB\". Die alte Datei wird nur noch für "
                      "eine Datenübernahme benötigt; wenden Sie sich dazu bitte an den Support.");
        EXPECT_EQ(Vars->iAktObj, 997);
        Destroy();
    }

    // Old and new user folder both present: the folder hint, once; the service log gets it every time.
    QDir().mkpath(alt);
    for (int run = 0; run < 2; ++run) {
        TMsgDlgRecorder boxes;
        Start();
        ASSERT_TRUE(Main->StartAbgeschlossen());
        EXPECT_TRUE(QFileInfo(alt).isDir());
        const QString folderHint = "Der Ordner \"" + QDir::toNativeSeparators(alt) +
                                   "\" aus Tarvion 24 wurde nicht übernommen, weil der Ordner \"" +
                                   QDir::toNativeSeparators(docs.path() + "/Tarvion") +
                                   "\" bereits vorhanden ist.";
        if (run == 0) {
            ASSERT_EQ(boxes.count(), 1) << boxes.texts().join("\n").toStdString();
            EXPECT_TRUE(boxes.last().Text.startsWith(folderHint)) << boxes.last().Text.toStdString();
        } else {
            EXPECT_EQ(boxes.count(), 0) << boxes.texts().join('\n').toStdString();
        }
        Destroy();
    }
    QFile log(docs.path() + "/Tarvion/service_datei.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(log.readAll()).count("  Start: Der Ordner \""), 2);
    TIniFile ini(iniFile());
    EXPECT_TRUE(ini.ValueExists("START", "AltdatenHinweis_Ordner_Tarvion24"));
    EXPECT_TRUE(ini.ValueExists("START", "AltdatenHinweis_FDB_Daten"));
}

// Starts that end before the main window works.
TEST_F(MainTest, FailedStartsShowTheirBoxAndConnectNothing) {
    {
        // No deployment settings: no credentials.
        QFile::remove(progDir + "deployment.ini");
        TMsgDlgRecorder boxes;
        Start();
        ASSERT_EQ(boxes.count(), 1) << boxes.texts().join("\n").toStdString();
        EXPECT_TRUE(boxes.last().Text.startsWith("Die Zugangsdaten für die Datenbank konnten nicht ermittelt "
                                                 "werden:\r\n\r\n"));
        EXPECT_TRUE(boxes.last().Text.endsWith("\r\n\r\nDer Start von Tarvion wird abgebrochen."));
        EXPECT_EQ(boxes.last().Type, TMsgDlgType::mtError);
        EXPECT_FALSE(Main->bStartOK);
        EXPECT_FALSE(Main->StartAbgeschlossen());
        EXPECT_FALSE(Main_DM->IBDatabase1.Connected());
        Destroy();
    }
    {
        // A damaged local database file.
        WriteDeployment("SYSDBA", QString());
        QFile f(dataFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("kaputt");
        f.close();
        TMsgDlgRecorder boxes;
        Start();
        ASSERT_EQ(boxes.count(), 1) << boxes.texts().join("\n").toStdString();
        EXPECT_EQ(boxes.last().Type, TMsgDlgType::mtWarning);
        EXPECT_TRUE(
            boxes.last().Text.startsWith("Verbindung zur Datenbank " + dataFile() + " nicht möglich.\r\r"))
            << boxes.last().Text.toStdString();
        EXPECT_FALSE(Main->bStartOK);
        EXPECT_FALSE(Main->StartAbgeschlossen());
    }
}

// The tenant commands open the resident dialog: "Neu" with the house's period, "Bearbeiten" and a
// double click on the tenant list with the row's context; the list is read again afterwards.
TEST_F(MainTest, TenantCommandsOpenTheResidentDialog) {
    struct Aufruf {
        bool bNeu;
        QString sVon, sBis;
        int iKNR;
    };
    QList<Aufruf> aufrufe;
    DialogAufrufe().BewDialog = [&](bool bNeu, const QString& sVon, const QString& sBis) {
        aufrufe.append({bNeu, sVon, sBis, Vars->iAktKNR});
    };
    TMsgDlgRecorder boxes;
    Start();
    ASSERT_TRUE(Main->StartAbgeschlossen());
    ASSERT_EQ(Vars->iAktObj, 997);
    ClickNav("Mieter");
    QTableView* mieter = Main->cxGridDBTableViewMieter;
    const QRect row3 = mieter->visualRect(mieter->model()->index(2, 0));
    QTest::mouseClick(mieter->viewport(), Qt::LeftButton, {}, row3.center());
    QTest::mouseDClick(mieter->viewport(), Qt::LeftButton, {}, row3.center());
    ClickNav("Mieter", "Bearbeiten");
    ClickNav("Mieter", "Neu");
    DialogAufrufe().BewDialog = {};
    ASSERT_EQ(aufrufe.size(), 3);
    EXPECT_FALSE(aufrufe[0].bNeu);
    EXPECT_EQ(aufrufe[0].iKNR, 100400);
    EXPECT_FALSE(aufrufe[1].bNeu);
    EXPECT_EQ(aufrufe[1].iKNR, 100400);
    EXPECT_TRUE(aufrufe[2].bNeu);
    EXPECT_EQ(aufrufe[2].sVon, "01.01.2025");
    EXPECT_EQ(aufrufe[2].sBis, "31.12.2025");
    EXPECT_EQ(boxes.count(), 0) << boxes.texts().join('\n').toStdString();
    EXPECT_EQ(mieter->model()->rowCount(), 5);
}
