// Year-end bookings and automatic advance-payment bookings on the example house 500 (period 2023).

#include "PrepEnv.h"

#include <gtest/gtest.h>

namespace {

const QString kBuchungenDesHauses =
    QStringLiteral("select count(*) from BUCHUNG where ONRSOLL = 500 or ONRHABEN = 500");

// Bookings of the house without their numbers, for comparing two runs.
const QString kBuchungsbild = QStringLiteral(
    "select KSOLL, KHABEN, BETRAG, OPBETRAG, DATUM, WDATUM, TEXT, MWST, ARTOP, KNROP, BANKNRSOLL, "
    "BANKNRHABEN, "
    "iif(SPLITNR is null, 'N', 'J'), iif(OPNR is null, 'N', 'J') from BUCHUNG where ONRSOLL = 500 "
    "order by KSOLL, KHABEN, DATUM, BETRAG");

// Rows whose partner is missing (allocations, split heads, household-services rows).
const QString kVerwaiste = QStringLiteral(
    "select (select count(*) from BUCHZAHL z where not exists (select 1 from BUCHUNG b where b.BNR = z.BNR) "
    "or not exists (select 1 from BUCHUNG b where b.BNR = z.OPNR)) + "
    "(select count(*) from SPLITBUCH s where not exists (select 1 from BUCHUNG b where b.BNR = s.BNR)) + "
    "(select count(*) from HDBUCH h where not exists (select 1 from BUCHUNG b where b.BNR = h.BNR)) from "
    "rdb$database");

double saldo(PrepEnv& e, int iKNR) {
    return e
        .scalar(QStringLiteral("select SALDO from KONTOSALDO(500, %1, '2023-01-01', '2023-12-31', 'J')")
                    .arg(iKNR))
        .toDouble();
}

void mitHaushaltsnahemAnteil(TestDatabase& db) {
    // 300.00 of the garden costs 1200.00 are labour (household services).
    db.exec(QStringLiteral("update KONTEN set KUST = 300 where ONR = 500 and KNR = 40000"));
}

} // namespace

TEST(Jahresendbuchungen, ReplaceTheInvoicesOfThePeriodByOneBookingPerCostAccount) {
    PrepEnv e([](TestDatabase& db) {
        mitHaushaltsnahemAnteil(db);
        // An invoice of the previous year stays.
        db.exec(
            QStringLiteral("insert into BUCHUNG (BNR, ONRSOLL, KSOLL, ONRHABEN, KHABEN, BETRAG, MWST, DATUM, "
                           "WDATUM, TEXT, NICHTUMLEGEN, GN) values (gen_id(BUCHUNG_BNR_GEN, 1), 500, 40000, "
                           "500, 1200, 77, 0, '2022-12-15', '2022-12-15', 'Rechnung 2022', 'N', 0)"));
    });
    ASSERT_TRUE(mJahresendbuchungenErstellen(mBuchungsKontextAusVars(), 0, AbrFixture::AbrVon(),
                                             AbrFixture::AbrBis()));

    // KWBRUTTOALT of the three cost accounts, credited to the bank account 1200 on the period end;
    // INKLGEW 0 gives no VAT.
    const QString bank = QString::number(e.iBank);
    EXPECT_EQ(
        e.rows(QStringLiteral("select KSOLL, KHABEN, BETRAG, MWST, DATUM, WDATUM, TEXT, ARTSOLL, ARTHABEN, "
                              "BANKNRHABEN, NICHTUMLEGEN, GN from BUCHUNG where ONRSOLL = 500 and KSOLL "
                              "between 40000 and 40036 order by KSOLL, DATUM")),
        (QStringList{QStringLiteral("40000|1200|77|0|15.12.2022|15.12.2022|Rechnung 2022|1|20||N|0"),
                     "40000|1200|1200|0|31.12.2023|31.12.2023|Jahresendbuchung|1|20|" + bank + "|N|0",
                     "40004|1200|1919|0|31.12.2023|31.12.2023|Jahresendbuchung|1|20|" + bank + "|N|0",
                     "40020|1200|500|0|31.12.2023|31.12.2023|Jahresendbuchung|1|20|" + bank + "|N|0"}));
    // Household services of the garden account: labour 300.00, material 1200.00 - 300.00 = 900.00.
    EXPECT_EQ(
        e.rows(QStringLiteral("select h.BETRAG, h.BETRAG_GES, h.BETRAG_MATERIAL, h.ART, h.TEXT, b.KSOLL "
                              "from HDBUCH h join BUCHUNG b on b.BNR = h.BNR")),
        QStringList{QStringLiteral("300|1200|900|4|Gartenarbeiten|40000")});
    // The balances of the cost accounts stay what was invoiced.
    EXPECT_DOUBLE_EQ(saldo(e, 40004), 1919.00);
    EXPECT_DOUBLE_EQ(saldo(e, 40020), 500.00);
}

TEST(Jahresendbuchungen, GrossCostsCarryTheRateOfGrossOverNet) {
    PrepEnv e([](TestDatabase& db) {
        db.exec(QStringLiteral(
            "update KONTEN set KWBRUTTOALT = 119, KWBRUTTO = 100 where ONR = 500 and KNR = 40000"));
        db.exec(QStringLiteral("update KONTEN set KWBRUTTO = 0 where ONR = 500 and KNR = 40004"));
        db.exec(QStringLiteral("update KONTEN set KWBRUTTO = 467.29 where ONR = 500 and KNR = 40020"));
    });
    ASSERT_TRUE(mJahresendbuchungenErstellen(mBuchungsKontextAusVars(), 1, AbrFixture::AbrVon(),
                                             AbrFixture::AbrBis()));
    // (119 / 100 - 1) x 100 = 19; no net amount: 0 (no division); (500 / 467.29 - 1) x 100 = 6.99994 -> 7.00.
    EXPECT_EQ(
        e.rows(QStringLiteral("select KSOLL, BETRAG, MWST from BUCHUNG where ONRSOLL = 500 and KSOLL between "
                              "40000 and 40036 order by KSOLL")),
        (QStringList{QStringLiteral("40000|119|19"), QStringLiteral("40004|1919|0"),
                     QStringLiteral("40020|500|7")}));
}

TEST(Vorauszahlungsbuchungen, OneSplitDebitPositionAndOnePaymentPerResident) {
    PrepEnv e;
    ASSERT_EQ(e.count(kBuchungenDesHauses), 149);
    ASSERT_TRUE(e.vorbereiten());

    // Z3 / Z4: A 1200.00 / 600.00, B 240.00 / 120.00, C 810.00 / 540.00, D 1428.00 / 714.00, booked on
    // 31.12.2023 against 60020 (position 3) and 60030 (position 4), fully settled.
    EXPECT_EQ(
        e.rows(QStringLiteral("select KSOLL, KHABEN, BETRAG, OPBETRAG, DATUM, TEXT, MWST from BUCHUNG where "
                              "ONRSOLL = 500 and KSOLL between 100000 and 199999 order by KSOLL, KHABEN")),
        (QStringList{"100100|60020|1200|0|31.12.2023|Zahlung|0", "100100|60030|600|0|31.12.2023|Zahlung|0",
                     "100200|60020|810|0|31.12.2023|Zahlung|0", "100200|60030|540|0|31.12.2023|Zahlung|0",
                     "100201|60020|240|0|31.12.2023|Zahlung|0", "100201|60030|120|0|31.12.2023|Zahlung|0",
                     "100300|60020|1428|0|31.12.2023|Zahlung|0", "100300|60030|714|0|31.12.2023|Zahlung|0"}));
    // One payment per resident into the direct-debit bank: 1800.00, 1350.00, 360.00, 2142.00; beside it
    // D's settlement of 25.00, which is no debit-side booking of the resident and stays.
    const QString bank = QString::number(e.iBank);
    EXPECT_EQ(
        e.rows(QStringLiteral("select KSOLL, KHABEN, BETRAG, BANKNRSOLL, DATUM, TEXT, GN from BUCHUNG where "
                              "ONRSOLL = 500 and KSOLL = 1200 and KHABEN between 100000 and 199999 order by "
                              "KHABEN, BETRAG")),
        (QStringList{"1200|100100|1800|" + bank + "|31.12.2023|Zahlung|0",
                     "1200|100200|1350|" + bank + "|31.12.2023|Zahlung|0",
                     "1200|100201|360|" + bank + "|31.12.2023|Zahlung|0",
                     QStringLiteral("1200|100300|25||20.01.2023|Nachzahlung Betriebskosten 2022|1"),
                     "1200|100300|2142|" + bank + "|31.12.2023|Zahlung|0"}));
    // Each payment settles its resident's split head part by part.
    EXPECT_EQ(e.rows(QStringLiteral(
                  "select s.BETRAG, s.OPBETRAG, h.KSOLL from SPLITBUCH s join BUCHUNG h on h.BNR = "
                  "s.BNR order by h.KSOLL")),
              (QStringList{"1800|0|100100", "1350|0|100200", "360|0|100201", "2142|0|100300"}));
    EXPECT_EQ(
        e.rows(QStringLiteral("select p.KHABEN, z.KNR, z.BETRAG, z.ARTOP, z.MWSTOP, t.KHABEN from BUCHZAHL z "
                              "join BUCHUNG p on p.BNR = z.BNR join BUCHUNG t on t.BNR = z.OPNR where "
                              "p.OPNR = t.SPLITNR order by p.KHABEN, z.KNR")),
        (QStringList{"100100|60020|1200|11|0|60020", "100100|60030|600|12|0|60030",
                     "100200|60020|810|11|0|60020", "100200|60030|540|12|0|60030",
                     "100201|60020|240|11|0|60020", "100201|60030|120|12|0|60030",
                     "100300|60020|1428|11|0|60020", "100300|60030|714|12|0|60030"}));
    // The monthly bookings and A's rent of January (also a debit-side booking) are gone.
    EXPECT_EQ(
        e.count(QStringLiteral("select count(*) from BUCHUNG where ONRSOLL = 500 and (TEXT starting with "
                               "'Soll ' or TEXT starting with 'Zahlung ')")),
        0);
    // 3 year-end + 4 x (2 parts + 1 payment) + the settlement = 16.
    EXPECT_EQ(e.count(kBuchungenDesHauses), 16);
    // Balances: the residents owe nothing, D has the 25.00 settlement to its credit; the bank holds
    // 5652.00 + 25.00 received - 3619.00 costs = 2058.00.
    for (int knr : {AbrFixture::KNR_A, AbrFixture::KNR_B, AbrFixture::KNR_C})
        EXPECT_DOUBLE_EQ(saldo(e, knr), 0.0) << knr;
    EXPECT_DOUBLE_EQ(saldo(e, AbrFixture::KNR_D), -25.00);
    EXPECT_DOUBLE_EQ(saldo(e, 1200), 2058.00);
}

TEST(Vorauszahlungsbuchungen, ShowingTheDialogTwiceGivesTheSameBookings) {
    PrepEnv e([](TestDatabase& db) {
        mitHaushaltsnahemAnteil(db);
        // A debit position of A before the period stays untouched.
        db.exec(QStringLiteral("insert into BUCHUNG (BNR, ONRSOLL, KSOLL, ONRHABEN, KHABEN, BETRAG, "
                               "OPBETRAG, MWST, DATUM, WDATUM, "
                               "TEXT, GN) values (gen_id(BUCHUNG_BNR_GEN, 1), 500, 100100, 500, 60020, 100, "
                               "100, 0, '2022-12-01', "
                               "'2022-12-01', 'Vorjahr', 0)"));
        db.exec(QStringLiteral("update BUCHUNG set OPNR = BNR where TEXT = 'Vorjahr'"));
    });
    const auto anzahl = [&e] {
        return QStringList{e.scalar(kBuchungenDesHauses).toString(),
                           e.scalar(QStringLiteral("select count(*) from BUCHZAHL")).toString(),
                           e.scalar(QStringLiteral("select count(*) from SPLITBUCH")).toString(),
                           e.scalar(QStringLiteral("select count(*) from HDBUCH")).toString()};
    };
    ASSERT_TRUE(e.vorbereiten());
    const QStringList bild1 = e.rows(kBuchungsbild);
    // 16 as above + the debit position of 2022; 8 allocations, 4 split heads, 1 household-services row.
    EXPECT_EQ(anzahl(), (QStringList{"17", "8", "4", "1"}));

    ASSERT_TRUE(e.vorbereiten());
    EXPECT_EQ(anzahl(), (QStringList{"17", "8", "4", "1"}));
    EXPECT_EQ(e.rows(kBuchungsbild), bild1);
    EXPECT_EQ(e.count(kVerwaiste), 0);
    EXPECT_EQ(e.msgs.count(), 0) << e.msgs.texts().join(QLatin1Char('\n')).toStdString();
}

TEST(Vorauszahlungsbuchungen, OnlyAHeatingAdvanceGivesOneDebitPositionWithoutSplit) {
    PrepEnv e([](TestDatabase& db) {
        db.exec(QStringLiteral("update BEWOHNER set Z3 = 0 where ONR = 500 and KNR = 100200"));
    });
    ASSERT_TRUE(e.vorbereiten());
    // C: 540.00 at position 4 alone, its own open item, settled by a payment of kind 12.
    EXPECT_EQ(
        e.rows(QStringLiteral("select KHABEN, BETRAG, OPBETRAG, iif(OPNR = BNR, 'eigen', 'fremd'), "
                              "coalesce(SPLITNR, 0) from BUCHUNG where ONRSOLL = 500 and KSOLL = 100200")),
        QStringList{QStringLiteral("60030|540|0|eigen|0")});
    EXPECT_EQ(
        e.rows(QStringLiteral("select p.BETRAG, p.ARTOP, p.KNROP, p.MWSTOP from BUCHUNG p join BUCHUNG s on "
                              "s.BNR = p.OPNR where p.ONRSOLL = 500 and p.KSOLL = 1200 and p.KHABEN = 100200 "
                              "and s.KSOLL = 100200")),
        QStringList{QStringLiteral("540|12|60030|0")});
    EXPECT_EQ(e.count(QStringLiteral("select count(*) from SPLITBUCH")), 3);
    EXPECT_EQ(e.count(QStringLiteral("select count(*) from BUCHZAHL z join BUCHUNG p on p.BNR = z.BNR where "
                                     "p.ONRSOLL = 500 and p.KHABEN = 100200")),
              0);
}

TEST(Vorauszahlungsbuchungen, AHouseWithoutDirectDebitBankStopsWithAMessage) {
    PrepEnv e([](TestDatabase& db) {
        db.exec(QStringLiteral("update OBJEKTE set LEVBANKNR = null where ONR = 500"));
    });

    int iLEV = -5, iLEV2 = -5, iInklGew = -5;
    QDate dtVon(2000, 1, 1), dtBis(2000, 1, 1);
    EXPECT_FALSE(mHoleObjektBankZeitraum(mAbrKontextAusVars(), iLEV, iLEV2, iInklGew, dtVon, dtBis));
    EXPECT_EQ(iLEV, 0);
    EXPECT_FALSE(dtVon.isValid());
    EXPECT_FALSE(dtBis.isValid());
    ASSERT_EQ(e.msgs.count(), 1);
    EXPECT_TRUE(e.msgs.last().Text.contains(QStringLiteral("keine Bank für den Lastschrifteinzug")));

    // Neither the dialog's flow nor a direct call with the empty period (or 30.12.1899) books anything.
    EXPECT_FALSE(e.vorbereiten());
    EXPECT_FALSE(mJahresendbuchungenErstellen(mBuchungsKontextAusVars(), 0, QDate(), QDate()));
    EXPECT_FALSE(mJahresendbuchungenErstellen(mBuchungsKontextAusVars(), 0, kNullDatum, kNullDatum));
    EXPECT_FALSE(mVorauszahlungenBuchen(mBuchungsKontextAusVars(), {AbrFixture::KNR_A}, 0, QDate(), QDate()));
    EXPECT_FALSE(mVorauszahlungenBuchen(mBuchungsKontextAusVars(), {AbrFixture::KNR_A}, 0,
                                        AbrFixture::AbrBis(), AbrFixture::AbrVon()));
    EXPECT_EQ(e.count(kBuchungenDesHauses), 149);
    EXPECT_EQ(e.count(QStringLiteral("select count(*) from BUCHUNG where DATUM < '1900-01-01'")), 0);
    EXPECT_EQ(e.msgs.count(), 6);
    EXPECT_TRUE(e.msgs.last().Text.contains(QStringLiteral("Abrechnungszeitraum")));
}

TEST(Vorauszahlungsbuchungen, AFailedDeleteStopsBeforeTheAdvancesAreBookedAgain) {
    PrepEnv e([](TestDatabase& db) {
        // The database refuses to delete B's bookings.
        db.exec(QStringLiteral("create exception E_GESPERRT 'Buchung gesperrt'"));
        db.exec(QStringLiteral("create trigger T_GESPERRT for BUCHUNG before delete as begin if (old.KSOLL = "
                               "100201) then exception E_GESPERRT; end"));
    });
    // Every account's debit-side bookings before the dialog is shown.
    const QString kJeKonto = QStringLiteral(
        "select KSOLL, count(*), sum(BETRAG) from BUCHUNG where ONRSOLL = 500 group by KSOLL order by KSOLL");
    const QStringList vorher = e.rows(kJeKonto);
    EXPECT_FALSE(e.buchungsschritt());
    ASSERT_EQ(e.msgs.count(), 1);
    EXPECT_EQ(e.msgs.last().Type, TMsgDlgType::mtError);
    EXPECT_TRUE(e.msgs.last().Text.contains(QStringLiteral("B.002.01")));
    EXPECT_TRUE(e.msgs.last().Text.contains(QStringLiteral("nicht gelöscht")));

    // B keeps its 6 monthly debit positions and 5 payments (320.00) and gets no second set.
    EXPECT_EQ(e.count(QStringLiteral("select count(*) from BUCHUNG where ONRSOLL = 500 and KSOLL = 100201")),
              6);
    EXPECT_EQ(
        e.rows(QStringLiteral(
            "select count(*), sum(BETRAG) from BUCHUNG where ONRSOLL = 500 and KSOLL = 1200 and KHABEN = "
            "100201")),
        QStringList{QStringLiteral("5|320")});
    // A (first in the list) was rebooked inside the step and got its old bookings back with
    // everything else: no account, cost accounts included, changed.
    EXPECT_EQ(
        e.count(QStringLiteral(
            "select count(*) from BUCHUNG where ONRSOLL = 500 and KSOLL = 100100 and TEXT = 'Zahlung'")),
        0);
    EXPECT_EQ(e.rows(kJeKonto), vorher);
}

// The box names the database's own rule in German; the engine's text stays in the service log.
TEST(Vorauszahlungsbuchungen, AFailedDeleteNamesTheRuleWithoutTheEngineText) {
    PrepEnv e([](TestDatabase& db) {
        db.exec(QStringLiteral("create exception E_GESPERRT 'Buchung gesperrt'"));
        db.exec(QStringLiteral("create trigger T_GESPERRT for BUCHUNG before delete as begin if (old.KSOLL = "
                               "100201) then exception E_GESPERRT; end"));
    });
    EXPECT_FALSE(e.buchungsschritt());
    ASSERT_EQ(e.msgs.count(), 1);
    const QString& text = e.msgs.last().Text;
    EXPECT_TRUE(text.contains(QStringLiteral("Die Datenbank lehnt die Änderung ab: Buchung gesperrt")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("E_GESPERRT"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("trigger"), Qt::CaseInsensitive)) << text.toStdString();
}

// The house and the warning come from the context the caller hands down, not from the global state:
// the current house of the program is another one, and the warning reaches the callback, no box.
TEST(Vorauszahlungsbuchungen, TheHouseBankStepReadsItsContext) {
    PrepEnv e;
    const int iAktObj = Vars->iAktObj;
    Vars->iAktObj = 999;
    const struct {
        int iONR;
        bool bGefunden;
        int iWarnungen;
    } faelle[] = {{500, true, 0}, {999, false, 1}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.iONR);
        TAbrKontext K = mAbrKontextAusVars();
        K.iONR = f.iONR;
        QStringList warnungen;
        K.Meldungen.Warnung = [&warnungen](const QString& s) { warnungen << s; };
        int iLEV = -5, iLEV2 = -5, iInklGew = -5;
        QDate dtVon, dtBis;
        EXPECT_EQ(mHoleObjektBankZeitraum(K, iLEV, iLEV2, iInklGew, dtVon, dtBis), f.bGefunden);
        EXPECT_EQ(dtVon.isValid(), f.bGefunden);
        EXPECT_EQ(warnungen.size(), f.iWarnungen);
        EXPECT_EQ(e.msgs.count(), 0);
    }
    Vars->iAktObj = iAktObj;
}

// In a house whose costs are kept with VAT (INKLGEW 1) a resident who shows VAT typed his advances
// net: each position is booked gross at his rate, rounded once, and the payment carries the rate.
//   D (19 %): Z3 1200.00 -> 1200.00 x 1.19 = 1428.00, Z4 600.00 -> 714.00; payment 2142.00 over
//             both parts (split), each allocation at 19 %; net 1200.00 and 600.00 again.
//   C (7 %):  only Z4 540.05 -> 540.05 x 1.07 = 577.8535 -> 577.85 (single booking, no split); the
//             payment of 577.85 itself carries 7 %.
//   A, B (no VAT): as typed, 1200.00 / 600.00 and 240.00 / 120.00, MWST 0.
// Switzerland books the same; without the switch, and in Austria, every resident is booked as typed with
// MWST 0.
TEST(Vorauszahlungsbuchungen, AdvancesOfAVatResidentCarryHisVatWhereTheHouseKeepsVat) {
    struct Bild {
        QStringList teile;       // KSOLL|KHABEN|BETRAG|MWST of the debit positions
        QStringList zahlungen;   // KHABEN|BETRAG|ARTOP|MWSTOP of the payments
        QStringList zuordnungen; // KHABEN of the payment|KNR|BETRAG|MWSTOP of its allocations
        QStringList vz;          // VZPOS|paid gross|net|owed gross|net of D
    };
    // A and B as typed; C's one amount and D's two at the rate given (rows in the order of the accounts).
    const auto bild = [](const QString& c, const QString& cSatz, const QString& d3, const QString& d4,
                         const QString& dSumme, const QString& dSatz) {
        const QString cTeil = "100200|60030|" + c + "|" + cSatz;
        const QStringList d = {"100300|60020|" + d3 + "|" + dSatz, "100300|60030|" + d4 + "|" + dSatz};
        const QStringList ab = {"100100|60020|1200|0", "100100|60030|600|0", "100201|60020|240|0",
                                "100201|60030|120|0"};
        return Bild{QStringList{ab[0], ab[1], cTeil, ab[2], ab[3]} + d,
                    {"100100|1800|0|0", "100200|" + c + "|12|" + cSatz, "100201|360|0|0",
                     "100300|" + dSumme + "|0|0"},
                    ab + d,
                    {"11|" + d3 + "|1200|" + d3 + "|1200", "12|" + d4 + "|600|" + d4 + "|600"}};
    };
    const Bild mitUst = bild("577,85", "7", "1428", "714", "2142", "19");
    const Bild ohneUst = bild("540,05", "0", "1200", "600", "1800", "0");
    const struct Fall {
        const char* name;
        int iInklGew, iLand;
        const Bild& bild;
    } faelle[] = {{"switch ticked", 1, 1, mitUst},
                  {"switch not ticked", 0, 1, ohneUst},
                  {"Austria", 1, 2, ohneUst},
                  {"Switzerland", 1, 3, mitUst}};
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        PrepEnv e([&f](TestDatabase& db) {
            db.exec(QStringLiteral("update OBJEKTE set INKLGEW = %1 where ONR = 500").arg(f.iInklGew));
            db.exec(QStringLiteral("update STATUS set LAND = %1 where NR = 1").arg(f.iLand));
            db.exec(QStringLiteral("update BEWOHNER set Z3 = 1200, Z4 = 600, BMWSTAUSW = 'J', BMWSTSATZ = 1 "
                                   "where ONR = 500 and KNR = 100300"));
            db.exec(QStringLiteral("update BEWOHNER set Z3 = 0, Z4 = 540.05, BMWSTAUSW = 'J', BMWSTSATZ = 2 "
                                   "where ONR = 500 and KNR = 100200"));
        });
        ASSERT_TRUE(e.vorbereiten());
        EXPECT_EQ(e.rows(QStringLiteral("select KSOLL, KHABEN, BETRAG, MWST from BUCHUNG where ONRSOLL = 500 "
                                        "and KSOLL between 100000 and 199999 order by KSOLL, KHABEN")),
                  f.bild.teile);
        EXPECT_EQ(
            e.rows(QStringLiteral("select KHABEN, BETRAG, ARTOP, MWSTOP from BUCHUNG where ONRSOLL = 500 "
                                  "and KSOLL = 1200 and TEXT = 'Zahlung' order by KHABEN")),
            f.bild.zahlungen);
        EXPECT_EQ(e.rows(QStringLiteral("select p.KHABEN, z.KNR, z.BETRAG, z.MWSTOP from BUCHZAHL z join "
                                        "BUCHUNG p on p.BNR = z.BNR where p.ONRSOLL = 500 and p.TEXT = "
                                        "'Zahlung' order by p.KHABEN, z.KNR")),
                  f.bild.zuordnungen);
        // Nothing stays open.
        EXPECT_EQ(e.count(QStringLiteral("select count(*) from BUCHUNG where ONRSOLL = 500 and KSOLL between "
                                         "100000 and 199999 and OPBETRAG <> 0")),
                  0);
        // What the statement reads as D's advances: paid and owed, gross and net (GN 0).
        EXPECT_EQ(
            e.rows(QStringLiteral("select VZPOS, SUM_VZ, cast(SUM_VZ_NETTO as numeric(18,2)), "
                                  "SUM_VZ_SOLL, cast(SUM_VZ_NETTO_SOLL as numeric(18,2)) from "
                                  "ABR_VZ_BE(500, '2023-01-01', '2023-12-31', 100300, 100300, 'N', 'J') "
                                  "where GN = 0 order by VZPOS")),
            f.bild.vz);
        // Shown again, the step finds its rows and writes none.
        const QString kGenerator = QStringLiteral("select gen_id(BUCHUNG_BNR_GEN, 0) from RDB$DATABASE");
        const QString vorher = e.scalar(kGenerator).toString();
        ASSERT_TRUE(e.vorbereiten());
        EXPECT_EQ(e.scalar(kGenerator).toString(), vorher);
        EXPECT_EQ(e.msgs.count(), 0) << e.msgs.texts().join(QLatin1Char('\n')).toStdString();
    }
}
