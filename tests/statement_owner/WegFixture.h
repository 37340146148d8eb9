#pragma once

// Reserves of an owners' association on a small house worked out by hand.
//
// House 700, statement year 2023 (365 days), key 51 with unit 1: 600 and unit 2: 400 of 1000.
// Unit 1: owner A (account 200101) until 30.06.2023, owner B (200100) from 01.07.2023 (184 days;
// A has 181). Unit 2: owner C (200200) all year. Reserve position 1: advance-payment account 60110,
// reserve account 84000, withdrawals against 84100, special additions from 84200, special
// withdrawals to 84300, bank account 1800 with interest (kind 1) and tax (kind 2).
//
// Before 2023: A owed and paid 1200.00, C 800.00; a special addition of 500.00 (credit 84000).
// 2023: A owes 2 x 300.00 and pays both, B owes 2 x 300.00 and pays one, C owes and pays 4 x 200.00;
// special addition 250.00; withdrawal 1000.00; special withdrawal 100.00 of which 40.00 is booked
// back; interest 42.50 on 1800 split 50.00 (kind 1) + 5.00 (kind 0, counts as 1) - 12.50 (kind 2).
//
// House: opening 1200 + 800 + 500 = 2500.00 (owed and paid); additions owed 600 + 600 + 800 =
// 2000.00, paid 600 + 300 + 800 = 1700.00; withdrawal -1000.00, special withdrawal -100 + 40 =
// -60.00, special addition 250.00, interest and tax 55.00 - 12.50 = 42.50.
// Closing paid 2500 + 1700 - 1000 - 60 + 250 + 42.50 = 3432.50, owed 3732.50.
//
// For the whole statement run (laufHaus): the owners' cost account 40010 "Hausmeister" (KBEW 'N',
// key 51 "Miteigentum" of type 1 at 100 %) with 1190.00 at 19 % (net 1000.00) and 535.00 at 7 % (net
// 500.00) in 2023: 1725.00 gross, 1500.00 net. Shares of key 51: unit 1 600 (A and B), unit 2 400
// (C); house total 1000. The owners' account 40030 "Kleinteile" (key 51) with 1.08 at 7 % and 1.20 at
// 19 %: 2.28 gross. A tenant D (100200) in unit 2 all year, and the residents' cost account 40020
// "Müllabfuhr" (KBEW 'J', key 1 "Wohnfläche" of type 1: unit 1 80, unit 2 60 = 140) with 700.00
// allocable and 100.00 marked not to be allocated.

// Fixture: the house as above, the engine of the run, the datasets and helpers the tests of the
// owners' statement share.

#include "core/mDM_2.h"
#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "statement/mAbrEngine.h"
#include "statement/uAbrAuswDaten.h"
#include "statement/uAbrErstellen.h"
#include "statement/uAbrLauf.h"
#include "statement/uAbrRuecklagen.h"
#include "tests/support/CoreEnv.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

#include <memory>
#include <utility>

class WegFixture : public ::testing::Test {
public:
    static constexpr int kONR = 700;
    static constexpr int kB = 900000; // booking numbers above those of the shipped sample house

protected:
    void SetUp() override {
        env = std::make_unique<testsupport::CoreEnv>();
        exec("insert into OBJEKTE (ONR, OBEZ, OSTRASSE, OPLZORT, ART) values (700, 'WEG Lindenhof', "
             "'Lindenweg 3', '12345 Musterstadt', 'WEG')");
        exec("delete from VORAUSZ where ONR = 700");
        exec("insert into VORAUSZ (ONR, BEZ, KKLASSE, KNR, SOLL) values (700, 'Hausgeld', 15, 60150, 1)");
        exec("insert into VORAUSZ (ONR, BEZ, KKLASSE, KNR, SOLL) values (700, 'Rücklage', 110, 60110, 1)");
        for (int enr : {1, 2})
            exec(
                QString("insert into WOHNUNG (ONR, ENR, BKNR, EKNR, ART) values (700, %1, %2, %3, 'Wohnung')")
                    .arg(enr)
                    .arg(100000 + enr * 100)
                    .arg(200000 + enr * 100));
        exec("insert into KONTEN (ONR, KNR, ENR, KKLASSE, KBEZ, KBEW) values (700, 200101, 1, 61, 'A', 'N')");
        exec("insert into EIGENTUEMER (ID, ONR, KNR, ENR, EZBEGINN, EZENDE) values (gen_id(BEW_EIG_ID_GEN, "
             "1), 700, 200101, 1, '2020-01-01', "
             "'2023-06-30')");
        exec(
            "update EIGENTUEMER set EZBEGINN = '2023-07-01', EZENDE = null where ONR = 700 and KNR = 200100");
        exec(
            "update EIGENTUEMER set EZBEGINN = '2015-01-01', EZENDE = null where ONR = 700 and KNR = 200200");
        exec("update KONTEN set KABRECHNEN = 1 where ONR = 700 and KNR >= 200000");
        exec("update KONTEN set KBEZ = 'B' where ONR = 700 and KNR = 200100");
        exec("update KONTEN set KBEZ = 'C' where ONR = 700 and KNR = 200200");
        for (auto [knr, bez] : {std::pair{1200, "Bank"}, std::pair{1800, "Rücklagenkonto Bank"},
                                std::pair{84000, "Instandhaltungsrücklage"}, std::pair{84100, "Entnahmen"},
                                std::pair{84200, "Sonderzuführung"}, std::pair{84300, "Sonderentnahme"}})
            exec(QString("insert into KONTEN (ONR, KNR, KBEZ, KKLASSE) values (700, %1, '%2', 20)")
                     .arg(knr)
                     .arg(bez));
        exec("insert into RUECKPOS (NR, ONR, KONTO_VZ, KNRP, KENTN, KSONDERZUF, KSONDERENTN, USCHL, NAME, "
             "POS1CHECK, POS1NAME, POS2CHECK, POS2NAME) values (1, 700, 60110, 84000, 84100, 84200, 84300, "
             "51, "
             "'Instandhaltungsrücklage', 'J', 'Zinsen', 'J', 'Kapitalertragsteuer')");
        exec("insert into RUECKBKT (NR, ONR, RUECKPOS, KNR, BEZ) values (1, 700, 1, 1800, 'Rücklagenkonto')");

        // Before the period.
        owed(1, 200101, "1200", "2022-06-15");
        paid(2, 200101, "1200", "2022-06-20", 1);
        owed(3, 200200, "800", "2022-06-15");
        paid(4, 200200, "800", "2022-06-20", 3);
        book(5, 84200, 84000, "500", "2022-03-01");
        // 2023.
        owed(10, 200101, "300", "2023-01-15");
        paid(11, 200101, "300", "2023-01-20", 10);
        owed(12, 200101, "300", "2023-04-15");
        paid(13, 200101, "300", "2023-04-20", 12);
        owed(14, 200100, "300", "2023-07-15");
        paid(15, 200100, "300", "2023-07-20", 14);
        owed(16, 200100, "300", "2023-10-15");
        int bnr = 20;
        for (const char* d : {"2023-01-15", "2023-04-15", "2023-07-15", "2023-10-15"}) {
            owed(bnr, 200200, "200", d);
            paid(bnr + 1, 200200, "200", d, bnr);
            bnr += 2;
        }
        book(30, 84200, 84000, "250", "2023-03-01");
        book(31, 84000, 84100, "1000", "2023-09-10");
        book(32, 84000, 84300, "100", "2023-11-20");
        book(33, 84300, 84000, "40", "2023-11-25"); // special withdrawal booked back in part
        book(34, 1800, 84000, "42.50", "2023-12-31", "ARTOP = 0");
        for (auto [art, betrag] : {std::pair{1, "50"}, std::pair{0, "5"}, std::pair{2, "-12.50"}})
            exec(QString(
                     "insert into BUCHZAHL (BNR, KNR, BETRAG, ARTOP, MWSTOP) values (%3, 84000, %1, %2, 0)")
                     .arg(betrag)
                     .arg(art)
                     .arg(34 + kB));

        Vars->iAktObj = kONR;
        Vars->iAbrTyp = 3;
        AbrEngine = new TAbrEngine();
    }
    void TearDown() override {
        konto.reset();
        delete AbrEngine;
        AbrEngine = nullptr;
        Vars->iAbrTyp = 1;
        iObjektArt = TObjektArt::Mietshaus;
        if (iniDir) IniPfad.clear();
        iniDir.reset();
        env.reset();
    }

    static constexpr int A = 200101, B = 200100, C = 200200, D = 100200;

    // The keys, cost accounts, cost bookings and the tenant of unit 2 for the whole statement run
    // (described above), the own periods of 2023 and the settings the run reads.
    void laufHaus() {
        iniDir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(iniDir->isValid());
        IniPfad = iniDir->path() + QLatin1Char('/');
        exec("insert into EUSCHLU (LFDNR, ART, BEZ, EINHEIT, NR, ONR) values (900051, 1, 'Miteigentum', "
             "'MEA', 51, 700)");
        exec("insert into BUSCHLU (LFDNR, ART, BEZ, EINHEIT, NR, ONR) values (900001, 1, 'Wohnfläche', "
             "'m²', 1, 700)");
        for (auto [knr, s] : {std::pair{B, "S51 = 600"}, std::pair{A, "S51 = 600"}, std::pair{C, "S51 = 400"},
                              std::pair{100100, "S1 = 80"}, std::pair{D, "S1 = 60"}}) {
            exec(QString("update or insert into ANTEILE (ONR, KNR) values (700, %1) matching (ONR, KNR)")
                     .arg(knr));
            exec(QString("update ANTEILE set %1 where ONR = 700 and KNR = %2").arg(s).arg(knr));
        }
        exec("insert into KONTEN (ONR, KNR, KBEZ, KNRSTR, KKLASSE, KKSTNR, KBEW, KUSCHLNR1, KUSCHLPROZ1) "
             "values (700, 40010, 'Hausmeister', '40010', 1, 1, 'N', 51, 10000)");
        exec("insert into KONTEN (ONR, KNR, KBEZ, KNRSTR, KKLASSE, KKSTNR, KBEW, KUSCHLNR1, KUSCHLPROZ1) "
             "values (700, 40030, 'Kleinteile', '40030', 1, 1, 'N', 51, 10000)");
        exec("insert into KONTEN (ONR, KNR, KBEZ, KNRSTR, KKLASSE, KKSTNR, KBEW, KUSCHLNR1, KUSCHLPROZ1) "
             "values (700, 40020, 'Müllabfuhr', '40020', 1, 1, 'J', 1, 10000)");
        // The special additions' counter account kept like a cost account of the owners: its bookings
        // belong to the reserve block, not to the costs.
        exec("update KONTEN set KKSTNR = 1, KBEW = 'N', KUSCHLNR1 = 51, KUSCHLPROZ1 = 10000 where ONR = 700 "
             "and KNR = 84200");
        book(40, 40010, 1200, "1190", "2023-05-10", "MWST = 19, NICHTUMLEGEN = 'N'");
        book(41, 40010, 1200, "535", "2023-08-10", "MWST = 7, NICHTUMLEGEN = 'N'");
        book(44, 40030, 1200, "1.08", "2023-03-10", "MWST = 7, NICHTUMLEGEN = 'N'");
        book(45, 40030, 1200, "1.20", "2023-03-10", "MWST = 19, NICHTUMLEGEN = 'N'");
        book(42, 40020, 1200, "700", "2023-06-10", "NICHTUMLEGEN = 'N'");
        book(43, 40020, 1200, "100", "2023-06-11", "NICHTUMLEGEN = 'J'");
        // The tenant of unit 2.
        exec("insert into BEWADR (BEWNR, BNAME) values (900200, 'D')");
        exec("update BEWOHNER set BEWNR = 900200, VBEGINN = '2020-01-01' where ONR = 700 and KNR = 100200");
        exec("update KONTEN set KBEZ = 'D', KABRECHNEN = 1 where ONR = 700 and KNR = 100200");
        perioden(2023);
        exec("delete from USTSAETZE");
        Vars->StatusLoad();
        Vars->UpdateUSchlList(kONR, false);
        Vars->mVZArten(kONR);
    }

    // The own periods of the year as the statement dialog sets them; A owned unit 1 only in 2023.
    void perioden(int iJahr) {
        const QString j = QString::number(iJahr);
        exec(QString("update KONTEN set KABRECHNEN = 1, IHRABRVON = '%1-07-01', IHRABRBIS = '%1-12-31' "
                     "where ONR = 700 and KNR = %2")
                 .arg(j)
                 .arg(B));
        exec(QString("update KONTEN set IHRABRVON = '%1-01-01', IHRABRBIS = '%1-12-31' where ONR = 700 and "
                     "KNR in (%2, %3)")
                 .arg(j)
                 .arg(C)
                 .arg(D));
        exec(QString("update KONTEN set KABRECHNEN = %1, IHRABRVON = '2023-01-01', IHRABRBIS = '2023-06-30' "
                     "where ONR = 700 and KNR = %2")
                 .arg(iJahr == 2023 ? QStringLiteral("1") : QStringLiteral("null"))
                 .arg(A));
        if (iJahr > 2023)
            exec(QString("update KONTEN set IHRABRVON = '%1-01-01' where ONR = 700 and KNR = %2")
                     .arg(j)
                     .arg(B));
    }

    AbrOptionen_Typ laufOptionen(int iJahr) {
        AbrOptionen_Typ o;
        o.iRunden = 1;
        o.bNullWertGeskUnterdr = true;
        o.dtAbrVon = QDate(iJahr, 1, 1);
        o.dtAbrBis = QDate(iJahr, 12, 31);
        o.HeuteMEdit = QStringLiteral("15.03.2024");
        o.CheckBoxPosWEG_RL = o.CheckBoxPosWEGOffeneRL = o.CheckBoxPosVZEIG = o.cbBanken = true;
        o.ENachzMemo = QStringList{"Bitte überweisen Sie den Betrag."};
        o.EGuthMemo = QStringList{"Wir erstatten den Betrag."};
        o.iHausGeldPeriode = 3;
        return o;
    }

    // The whole run of statement type iTyp for the year, as the statement dialog starts it.
    void ganzerLauf(int iTyp, int iJahr, const std::function<void(AbrOptionen_Typ&)>& anders = {}) {
        Vars->iAbrTyp = iTyp;
        von = QDate(iJahr, 1, 1);
        bis = QDate(iJahr, 12, 31);
        TAbrAuswDaten ausw;
        QString sFehler;
        AbrOptionen_Typ o = laufOptionen(iJahr);
        if (anders) anders(o);
        ASSERT_TRUE(mAbrechnungErstellen(o, ausw, sFehler)) << sFehler.toStdString();
    }
    void exec(const QString& sql) { env->data().exec(sql); }
    QVariant scalar(const QString& sql) { return env->data().scalar(sql); }
    void book(int bnr, int soll, int haben, const char* betrag, const char* datum,
              const char* more = nullptr) {
        exec(QString("insert into BUCHUNG (BNR, ONRSOLL, KSOLL, ONRHABEN, KHABEN, BETRAG, MWST, DATUM, "
                     "WDATUM, GN) "
                     "values (%1, 700, %2, 700, %3, %4, 0, '%5', '%5', 0)")
                 .arg(bnr + kB)
                 .arg(soll)
                 .arg(haben)
                 .arg(betrag)
                 .arg(datum));
        if (more) exec(QString("update BUCHUNG set %1 where BNR = %2").arg(more).arg(bnr + kB));
    }
    // A reserve addition owed by an owner account, and its payment from the bank.
    void owed(int bnr, int knr, const char* betrag, const char* datum) {
        book(bnr, knr, 60110, betrag, datum, qPrintable(QString("OPNR = %1").arg(bnr + kB)));
    }
    void paid(int bnr, int knr, const char* betrag, const char* datum, int opnr) {
        book(bnr, 1200, knr, betrag, datum,
             qPrintable(QString("OPNR = %1, KNROP = 60110, TEXT = 'Zahlung'").arg(opnr + kB)));
    }

    // The advance-payment step of an owners' association statement for the year: the payments, the
    // house figures of the reserve positions.
    void jahr(int iJahr) {
        von = QDate(iJahr, 1, 1);
        bis = QDate(iJahr, 12, 31);
        TAbrAuswDaten ausw;
        Main_DM->dxMemDataVZ.Close();
        Main_DM->dxMemDataVZ.Open();
        AbrEngine->mABR_Fill_VZ_MemData_Check_RL(mAbrKontextAusVars(), ausw, von, bis, true, false, false);
    }
    TRuecklagen_Abrechnung eigentuemer(int knr, const QDate& dtVon, const QDate& dtBis) {
        const double rAnteil = knr % 100000 / 100 == 1 ? 600 : 400;
        return mBerechneRuecklagenFuerEigentuemer(kONR, knr, 1, von, bis, dtVon, dtBis, rAnteil, 1000,
                                                  Main_DM->AbrVZIBQuery, Main_DM->AbrVZ_ABIBQuery,
                                                  AbrEngine->recRLPositionen[1]);
    }

    // The run context on B's account with its share of key 51 (600 of 1000).
    void kontoB() {
        konto = std::make_unique<TIBQuery>(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
        konto->SetSQL("select KNR, KBEZ, KNRSTR from KONTEN where ONR = 700 and KNR = 200100");
        konto->Open();
        lauf.Bewohner = konto.get();
        lauf.rKontoAnteil[51] = 600;
        Vars->USchlList[51].rGesamt = 1000;
        Vars->USchlList[51].SEinh = "MEA";
        Vars->USchlList[51].SBez = "Miteigentum";
    }
    // The result datasets open on the house, the run context on B's account (key 51: 600 of 1000,
    // 184 of 365 days).
    void zeilenLauf() {
        TIBDatabase& d = Main_DM->IBDatabase1;
        d.ExecuteImmediate(
            "insert into NKMASTER (ONR, KNR, HAUSGANT, HAUSGERG, GESERG) values (700, 200100, 0, 0, 0)",
            &Main_DM->IBTransaction1);
        Vars->pSetNKDataSetTable(Main_DM->NKMasterIBDataSet, true, false);
        Vars->pSetNKDataSetTable(Main_DM->NKDetailIBDataSet, false, false);
        for (TIBDataSet* ds : {&Main_DM->NKMasterIBDataSet, &Main_DM->NKDetailIBDataSet}) {
            ds->Close();
            ds->ParamByName("IONR").SetAsInteger(kONR);
            ds->Open();
        }
        kontoB();
        lauf.iAbrTage = 365;
        lauf.iIhrAbrTage = 184;
        lauf.Optionen.dtAbrVon = von;
        lauf.Optionen.dtAbrBis = bis;
    }
    // Lines of B: text -> "KANTEIL|SANTEIL|KGESAMT|SGESAMT".
    QMap<QString, QString> zeilenWerte() {
        QMap<QString, QString> z;
        TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
        q.SetSQL("select KNAME, KANTEIL, SANTEIL, KGESAMT, SGESAMT from NKDETAIL where ONR = 700 and KNR = "
                 "200100");
        q.Open();
        for (; !q.Eof(); q.Next()) {
            QStringList w;
            for (const char* f : {"KANTEIL", "SANTEIL", "KGESAMT", "SGESAMT"})
                w << q.FieldByName(f).AsCurrency().ToString(2);
            z[q.FieldByName("KNAME").AsString()] = w.join('|');
        }
        return z;
    }

    std::unique_ptr<TIBQuery> konto;
    AbrLauf_Typ lauf;
    std::unique_ptr<testsupport::CoreEnv> env;
    QDate von, bis;
    std::unique_ptr<QTemporaryDir> iniDir; // the settings folder of the whole run
};
