// The owner's master row, its house-money adjustments and the owner columns of the credit row, on
// the owners' association of WegFixture.h (house 700, 2023), with house money on top:
//
//   house money (kind 15, account 60150): A owes 2 x 250.00 and pays both; B owes 2 x 250.00 and
//   pays one; C owes and pays 4 x 150.00. With the reserve payments of the fixture the payment
//   table holds B: HG_IST 250 + 300 = 550.00, HG_SOLL 500 + 600 = 1100.00, RL1 300.00 / RL1_SOLL
//   600.00; C: HG_IST = HG_SOLL = 600 + 800 = 1400.00; A: 500 + 600 = 1100.00 both. House: house
//   money paid 1350.00, owed 1600.00; reserves paid 1700.00, owed 2000.00; withdrawals -1000.00.
//
// The owner's cost lines are stood in for by the running sum of owner cost shares: house costs of
// 3000.00 on key 51, B 3000 x 600 / 1000 x 184 / 365 = 907.397... = 907.40, C 3000 x 400 / 1000 =
// 1200.00. The owners' reserve figures are those of test_ruecklagen.cpp: B withdrawal -302.47,
// additions owed 600.00; C -400.00 and 800.00. House money is paid quarterly (3 months).

#include "statement/uAbrZeilen.h"
#include "statement/uAbrZeilen_Eigentuemer.h"
#include "tests/statement_owner/WegFixture.h"

#include <QMap>

namespace {

class EigMasterTest : public WegFixture {
protected:
    void SetUp() override {
        WegFixture::SetUp();
        hausgeld(40, 200101, "250", "2023-01-15", true);
        hausgeld(42, 200101, "250", "2023-04-15", true);
        hausgeld(44, 200100, "250", "2023-07-15", true);
        hausgeld(46, 200100, "250", "2023-10-15", false);
        int bnr = 50;
        for (const char* d : {"2023-01-15", "2023-04-15", "2023-07-15", "2023-10-15"}) {
            hausgeld(bnr, 200200, "150", d, true);
            bnr += 2;
        }
        // Own periods, names and addresses.
        for (auto [knr, von, bis] :
             {std::tuple{200101, "2023-01-01", "2023-06-30"}, std::tuple{200100, "2023-07-01", "2023-12-31"},
              std::tuple{200200, "2023-01-01", "2023-12-31"}})
            exec(QString("update KONTEN set IHRABRVON = '%2', IHRABRBIS = '%3', KABRECHNEN = 2, KNRSTR = "
                         "'E.%4' where ONR = 700 and KNR = %1")
                     .arg(knr)
                     .arg(von, bis)
                     .arg(knr % 100000, 5, 10, QLatin1Char('0')));
        for (auto [knr, eignr, anrede, briefan, name] :
             {std::tuple{200101, 7003, "Herr", "Sehr geehrter Herr", "Anton Adler"},
              std::tuple{200100, 7001, "Herr", "Sehr geehrter Herr", "Bernd Berger"},
              std::tuple{200200, 7002, "Frau", "Sehr geehrte Frau", "Clara Conrad"}}) {
            exec(
                QString("insert into EIGADR (EIGNR, EANREDE, EBRIEFAN, EVNAME, EFIRMA, ESTR, EPLZORT) values "
                        "(%1, '%2', '%3', '%4', 'N', 'Lindenweg 3', '12345 Musterstadt')")
                    .arg(eignr)
                    .arg(anrede, briefan, name));
            exec(QString("update EIGENTUEMER set EIGNR = %2, EMWSTAUSW = 'N' where ONR = 700 and KNR = %1")
                     .arg(knr)
                     .arg(eignr));
        }
        exec(
            "update WOHNUNG set EBEZ = case ENR when 1 then 'EG links' else 'OG rechts' end where ONR = 700");
        // The position's advance-payment account.
        exec("insert into KONTEN (ONR, KNR, KBEZ, KKLASSE) values (700, 60110, 'Zuführung Rücklage', 30)");
        // Graduated house money of B (monthly): house money 80.00 from 01.07.2023 and 90.00 from
        // 01.01.2024, reserve 100.00 from 01.07.2023.
        exec("insert into STAFFELVZ (ONR, KNR, ZPOS, DATUM1, BETRAG1, DATUM2, BETRAG2) values (700, 200100, "
             "1, "
             "'2023-07-01', 80, '2024-01-01', 90)");
        exec("insert into STAFFELVZ (ONR, KNR, ZPOS, DATUM1, BETRAG1) values (700, 200100, 2, '2023-07-01', "
             "100)");
        Vars->EigVZArten.bSoll[1] = Vars->EigVZArten.bSoll[2] = true;

        jahr(2023);
        TMain_DM& dm = *Main_DM;
        Vars->pSetNKDataSetTable(dm.NKMasterIBDataSet, true, false);
        Vars->pSetNKDataSetTable(dm.NKDetailIBDataSet, false, false);
        for (TIBDataSet* ds : {&dm.NKMasterIBDataSet, &dm.NKDetailIBDataSet, &dm.NKAnpassIBDataSet}) {
            ds->Close();
            ds->ParamByName("IONR").SetAsInteger(kONR);
            ds->Open();
        }
        TIBDataSet& g = DM_2->NKNachzIBDataSet;
        g.Close();
        g.SetSelectSQL("select * from NKGUTNA where ONR =:IONR");
        g.ParamByName("IONR").SetAsInteger(kONR);
        g.Open();

        lauf.bBewohner = false;
        lauf.iAbrTage = 365;
        lauf.rHausgGes = Currency::FromInt(3000);
        lauf.Optionen.dtAbrVon = von;
        lauf.Optionen.dtAbrBis = bis;
        lauf.Optionen.iRunden = 10;
        lauf.Optionen.iHausGeldPeriode = 3;
        lauf.Optionen.HeuteMEdit = "31.12.2023";
        lauf.Optionen.sHausBericht = "Lindenweg 3, 12345 Musterstadt";
        lauf.Optionen.EEinlMemo = QStringList{"anbei die Hausgeldabrechnung."};
        lauf.Optionen.ENachzMemo = QStringList{"Bitte überweisen Sie den Betrag."};
        lauf.Optionen.EGuthMemo = QStringList{"Wir erstatten den Betrag."};
        lauf.rKontoAnteil[51] = 0;
        Vars->USchlList[51].rGesamt = 1000;
        Vars->USchlList[51].SArt = TSchlArt::Zeitanteil;
    }
    void TearDown() override {
        eig.reset();
        Vars->EigVZArten.bSoll[1] = Vars->EigVZArten.bSoll[2] = false;
        WegFixture::TearDown();
    }

    // House money owed by an owner account, and its payment when bBezahlt.
    void hausgeld(int bnr, int knr, const char* betrag, const char* datum, bool bBezahlt) {
        book(bnr, knr, 60150, betrag, datum, qPrintable(QString("OPNR = %1").arg(bnr + kB)));
        if (bBezahlt)
            book(bnr + 1, 1200, knr, betrag, datum,
                 qPrintable(QString("OPNR = %1, KNROP = 60150, TEXT = 'Zahlung'").arg(bnr + kB)));
    }

    // The owner query of the owner pass on account knr, and the account values the loop sets.
    void eigentuemerKonto(int knr, double rHausgAnt) {
        eig = std::make_unique<TIBQuery>(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
        eig->SetSQL(
            QString(
                "select k.ONR, k.KNR, k.MAWAGNIS, k.KBEZ, k.KNRSTR, k.KKLASSE, k.IHRABRVON, k.IHRABRBIS, "
                "e.EMWSTAUSW as MWSTAUSW, e.EMWSTSATZ as MWSTSATZ, e.Z1, e.Z2, e.Z3, e.Z4, e.Z5, e.Z6, e.Z7, "
                "e.Z8, "
                "e.EZBEGINN, e.EZENDE, e.EIGNR, e.RECHNR, e.RECHNRSTR, a.EFIRMA as Firma, a.EFIRMANAME as "
                "FirmaName, a.ADR_NR_POSTANSCHRIFT, a.ENAME as Name, a.ENAME2 as Name2, a.EANREDE as Anrede, "
                "a.EANREDE2 as Anrede2, a.EVNAME as VName, a.EVNAME2 as VName2, a.ESTR as Str, a.EPLZORT as "
                "PLZOrt, a.EBRIEFAN as BriefAn, a.ETITEL as Titel, a.ETITEL2 as Titel2, a.EZUSATZ as Zusatz, "
                "a.EZUSATZ2 as Zusatz2, a.EEMAIL as EMAIL, a.EFAX as FAX, a.ELAND as LAND, w.EBEZ, w.ART, "
                "w.ENR "
                "from KONTEN k join EIGENTUEMER e on e.ONR = k.ONR and e.KNR = k.KNR join WOHNUNG w on w.ONR "
                "= "
                "k.ONR and w.ENR = k.ENR left join EIGADR a on a.EIGNR = e.EIGNR where k.ONR = 700 and k.KNR "
                "= "
                "%1")
                .arg(knr));
        eig->Open();
        lauf.Bewohner = eig.get();
        lauf.mKontoSummenLoeschen();
        lauf.rHausgAnt = Currency::FromDouble(rHausgAnt);
        lauf.rKontoAnteil[51] = knr / 100 % 1000 == 1 ? 600 : 400;
        const QDate dtVon = eig->FieldByName("IHRABRVON").AsDate();
        const QDate dtBis = eig->FieldByName("IHRABRBIS").AsDate();
        lauf.iIhrAbrTage = static_cast<int>(dtVon.daysTo(dtBis)) + 1;
    }
    // The statement loop's steps of an owners' association statement from the master row on.
    void abrechnen(int knr, double rHausgAnt) {
        eigentuemerKonto(knr, rHausgAnt);
        mNKMasterZeileSchreiben(mitKontext(lauf));
        OwnerReserves(mitKontext(lauf), knr, eig->FieldByName("IHRABRVON").AsDate(),
                      eig->FieldByName("IHRABRBIS").AsDate());
        mNKGutNaZeileSchreiben(mitKontext(lauf), knr);
        Main_DM->IBTransaction1.CommitRetaining();
    }
    // Columns of a stored row, amounts as "0.00".
    QString wert(const QString& tabelle, int knr, const QString& spalte) {
        return scalar(QString("select cast(%1 as varchar(120)) from %2 where ONR = 700 and KNR = %3")
                          .arg(spalte, tabelle)
                          .arg(knr))
            .toString();
    }
    // NKANPASS rows of an account: kind -> "BETRAG|RUECKLBEZ".
    QMap<int, QString> anpassung(int knr) {
        QMap<int, QString> z;
        TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
        q.SetSQL(
            QString("select ART, cast(BETRAG as varchar(20)) as B, RUECKLBEZ from NKANPASS where ONR = 700 "
                    "and KNR = %1")
                .arg(knr));
        q.Open();
        for (; !q.Eof(); q.Next())
            z[q.FieldByName("ART").AsInteger()] =
                q.FieldByName("B").AsString() + '|' + q.FieldByName("RUECKLBEZ").AsString();
        return z;
    }

    std::unique_ptr<TIBQuery> eig;
};

// B, owner from 01.07.2023 (184 days):
//   HAUSGVZ = HG_IST 550.00; HAUSGANT 907.40; no special levy; HAUSGERG = 550 - 907.40 = -357.40.
//   New house money per quarter: (907.40 + 600.00 additions owed) / 184 x 365 / 12 x 3 =
//   1650603 / 2208 = 747.555... rounded up to a multiple of 10: 750.00.
//   Graduated house money valid on 31.12.2023: (80.00 + 100.00) x 3 = 540.00 (the 90.00 of 2024
//   not yet).
//   Reserves: paid 300.00, owed 600.00, missing 300.00; withdrawal share -302.47 of the house's
//   -1000.00; house paid 1350 + 1700 = 3050.00, reserves owed 2000.00.
//   After the reserve lines: HAUSGANT 907.40 - 302.47 + 600 = 1204.93, result 550 - 1204.93 =
//   -654.93, which the credit row repeats: costs 1204.93, payments 550.00, RL1 300 - 600 = -300.00.
TEST_F(EigMasterTest, MasterRowOfTheNewOwner) {
    abrechnen(200100, 907.40);
    const char* n = "NKMASTER";
    for (auto [spalte, soll] : std::initializer_list<std::pair<const char*, const char*>>{
             {"ALT", "N"},
             {"ENR", "1"},
             {"IHRABRTAGE", "184"},
             {"ABRTAGE", "365"},
             {"HAUSGGES", "3000.00"},
             {"HAUSGVZ", "550.00"},
             {"HAUSGVZUST", "0.00"},
             {"HG_IST", "550.00"},
             {"HG_SOLL", "1100.00"},
             {"WEG_ZUF_GES_IST", "300.00"},
             {"WEG_ZUF_GES_SOLL", "600.00"},
             {"WEG_ZUF_ANTEIL_FEHLBETRAG", "300.00"},
             {"OPGN", "0.00"},
             {"HG_GESAMTVZ", "3050.00"},
             {"RL_GESAMTSOLL", "2000.00"},
             {"ENTRL_GESAMT", "-1000.00"},
             {"ENTRL_ANTEIL", "-302.47"},
             {"IS_SOLLABR", "N"},
             {"HGALT", "540.00"},
             {"HGNEUVZ", "750.00"},
             {"SPITZEAUSW", "N"},
             {"MAWAGNIS", "0.00"},
             {"HAUSGANT", "1204.93"},
             {"HAUSGERG", "-654.93"},
             {"GESERG", "-654.93"},
             {"EINL_ZEILE1", "anbei die Hausgeldabrechnung."},
             {"ABSCHL_ZEILE1", "Bitte überweisen Sie den Betrag."},
             {"ADR_2", "Bernd Berger"},
             {"BRIEF_ANREDE", "Sehr geehrter Herr Bernd Berger,"},
             {"KNRSTR", "E.00100"},
             {"HAUS_WOHNUNG", "für Lindenweg 3, 12345 Musterstadt,  EG links"}})
        EXPECT_EQ(wert(n, 200100, spalte), soll) << spalte;
    EXPECT_EQ(scalar("select SPITZEMONATE from NKMASTER where ONR = 700 and KNR = 200100").toInt(), 6);

    const char* g = "NKGUTNA";
    EXPECT_EQ(wert(g, 200100, "KOSTEN"), "1204.93");
    EXPECT_EQ(wert(g, 200100, "VZ"), "550.00");
    EXPECT_EQ(wert(g, 200100, "GESERG"), "-654.93");
    EXPECT_EQ(wert(g, 200100, "RL1"), "-300.00");
    EXPECT_EQ(wert(g, 200100, "RL2"), "0.00");
    EXPECT_EQ(wert(g, 200100, "RL49"), "0.00");
    EXPECT_EQ(wert(g, 200100, "KNRSTR"), "E.00100"); // no statement number: the account text
    EXPECT_EQ(wert(g, 200100, "STATUS"), "-1");
}

// C, owner all year, here with costs of 2200.00, a special levy of 2500.00 on key 51 (C: 400 /
// 1000 x 2500 = 1000.00) and VAT of owner statements at 19 %:
//   HAUSGVZ 1400.00, VAT in it 1400 - 1176.47 = 223.53; withdrawal share -400.00, VAT -400 -
//   (-336.13) = -63.87; levy VAT 1000 - 840.336... = 159.66; result 1400 + 1000 - 2200 = 200.00
//   (credit text). New house money (2200 + 800) / 365 x 365 / 12 x 3 = 750.00 exactly, which the
//   rounding to 10 leaves at 750.00 (in binary floating point the quotient comes out a hair above
//   750 and would go up to 760).
//   After the reserve lines: HAUSGANT 2200 - 400 + 800 = 2600.00, result 200 + 400 - 800 = -200.00;
//   the credit row: costs 2600.00, payments 1400 + 1000 = 2400.00, result -200.00, RL1 800 - 800 = 0.
TEST_F(EigMasterTest, MasterRowWithSpecialLevyAndVat) {
    lauf.Optionen.rIstSonUmlageBetrag = {Currency::FromInt(2500), {}, {}, {}, {}};
    lauf.Optionen.iSonderUmlageSchl = {51, 0, 0, 0, 0};
    lauf.Optionen.bWEGUST = true;
    lauf.bMwstAusw = true;
    lauf.rMwstSatz = 0.19;
    eigentuemerKonto(200200, 2200);
    mNKMasterZeileSchreiben(mitKontext(lauf));
    Main_DM->IBTransaction1.CommitRetaining();
    const char* n = "NKMASTER";
    for (auto [spalte, soll] : std::initializer_list<std::pair<const char*, const char*>>{
             {"HAUSGVZ", "1400.00"},
             {"HAUSGVZUST", "223.53"},
             {"ENTRL_ANTEIL", "-400.00"},
             {"ENTRL_ANTEIL_UST", "-63.87"},
             {"SONUML_GESAMT", "2500.00"},
             {"SONUML_ANTEIL", "1000.00"},
             {"SONUML_UST", "159.66"},
             {"HAUSGANT", "2200.00"},
             {"HAUSGERG", "200.00"},
             {"GESERG", "200.00"},
             {"HGNEUVZ", "750.00"},
             {"HGALT", "0.00"},
             {"ABSCHL_ZEILE1", "Wir erstatten den Betrag."}})
        EXPECT_EQ(wert(n, 200200, spalte), soll) << spalte;
    EXPECT_NEAR(scalar("select MWSTAUS from NKMASTER where ONR = 700 and KNR = 200200").toDouble(), 19, 1e-9);

    OwnerReserves(mitKontext(lauf), 200200, QDate(2023, 1, 1), QDate(2023, 12, 31));
    mNKGutNaZeileSchreiben(mitKontext(lauf), 200200);
    Main_DM->IBTransaction1.CommitRetaining();
    EXPECT_EQ(wert(n, 200200, "HAUSGANT"), "2600.00");
    EXPECT_EQ(wert(n, 200200, "GESERG"), "-200.00");
    EXPECT_EQ(wert("NKGUTNA", 200200, "KOSTEN"), "2600.00");
    EXPECT_EQ(wert("NKGUTNA", 200200, "VZ"), "2400.00");
    EXPECT_EQ(wert("NKGUTNA", 200200, "GESERG"), "-200.00");
    EXPECT_EQ(wert("NKGUTNA", 200200, "RL1"), "0.00");
}

// Adjustments per quarter: a reserve part is key share / total x the house's additions owed in the
// period (2000.00) / 12 months x 3.
//   B: 600 / 1000 x 2000 / 12 x 3 = 300.00; house money 750.00 - 300 = 450.00 "Anteil Kosten und
//   Lasten".
//   C: 400 / 1000 x 2000 / 12 x 3 = 200.00; 500 - 200 = 300.00; an old kind 3 goes. Written again
//   with new house money of 520.00 it replaces the rows: 320.00 and 200.00, one row per kind.
//   A (account 200101, a former owner): no row. A business plan writes none either.
TEST_F(EigMasterTest, HouseMoneyAdjustments) {
    Main_DM->IBDatabase1.ExecuteImmediate(
        "insert into NKANPASS (ONR, KNR, ART, BETRAG, STATUS) values (700, 200200, 3, 99, 'N')",
        &Main_DM->IBTransaction1);
    Main_DM->NKAnpassIBDataSet.Close();
    abrechnen(200100, 907.40);
    abrechnen(200200, 1200);
    abrechnen(200101, 500);
    EXPECT_EQ(wert("NKMASTER", 200101, "ALT"), "J");
    EXPECT_EQ(anpassung(200100), (QMap<int, QString>{{18, "450.00|Anteil Kosten und Lasten"},
                                                     {210, "300.00|Anteil Instandhaltungsrücklage"}}));
    EXPECT_EQ(anpassung(200200), (QMap<int, QString>{{18, "300.00|Anteil Kosten und Lasten"},
                                                     {210, "200.00|Anteil Instandhaltungsrücklage"}}));
    EXPECT_TRUE(anpassung(200101).isEmpty());
    EXPECT_EQ(wert("NKANPASS", 200100, "NAME"), "Bernd Berger");
    EXPECT_EQ(scalar("select WOHNUNG from NKANPASS where ONR = 700 and KNR = 200100 and ART = 18").toString(),
              "Wohnung 1 EG links");

    eigentuemerKonto(200200, 1200);
    ASSERT_TRUE(Main_DM->NKMasterIBDataSet.Locate("ONR;KNR", {kONR, 200200}));
    mNKAnpassHausgeldSchreiben(mitKontext(lauf), 200200, Currency::FromInt(520));
    lauf.bWipl = true;
    mNKAnpassHausgeldSchreiben(mitKontext(lauf), 200200, Currency::FromInt(999));
    Main_DM->IBTransaction1.CommitRetaining();
    EXPECT_EQ(anpassung(200200), (QMap<int, QString>{{18, "320.00|Anteil Kosten und Lasten"},
                                                     {210, "200.00|Anteil Instandhaltungsrücklage"}}));
    EXPECT_EQ(scalar("select count(*) from NKANPASS where ONR = 700").toInt(), 4);
}

// Nothing is divided by 0:
//   no key total: no reserve part and no shared withdrawal, so C's new house money is (1200 + the
//   800.00 C owes by its own bookings) / 365 x 365 / 12 x 3 = 500.00, all of it "Anteil Kosten und
//   Lasten"; after the reserve lines the house-money share is 1200 + 800 = 2000.00.
//   B without own days: no new house money (0.00), and its adjustment is 0.00.
TEST_F(EigMasterTest, NothingDividedByZero) {
    Vars->USchlList[51].rGesamt = 0;
    abrechnen(200200, 1200);
    EXPECT_EQ(anpassung(200200), (QMap<int, QString>{{18, "500.00|Anteil Kosten und Lasten"},
                                                     {210, "0.00|Anteil Instandhaltungsrücklage"}}));
    EXPECT_EQ(wert("NKMASTER", 200200, "ENTRL_ANTEIL"), "0.00");
    EXPECT_EQ(wert("NKMASTER", 200200, "HAUSGANT"), "2000.00"); // 1200 + 800 owed, no withdrawal share

    eigentuemerKonto(200100, 907.40);
    lauf.iIhrAbrTage = 0;
    mNKMasterZeileSchreiben(mitKontext(lauf));
    Main_DM->IBTransaction1.CommitRetaining();
    EXPECT_EQ(wert("NKMASTER", 200100, "HGNEUVZ"), "0.00");
    EXPECT_EQ(anpassung(200100), (QMap<int, QString>{{18, "0.00|Anteil Kosten und Lasten"},
                                                     {210, "0.00|Anteil Instandhaltungsrücklage"}}));
}

} // namespace
