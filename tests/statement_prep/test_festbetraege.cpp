// The gate before a run: fixed amounts, their VAT percentage and net amount, and the net costs of the
// 16 % half year 01.07.2020 to 31.12.2020.

#include "PrepEnv.h"

#include <gtest/gtest.h>

namespace {

QString d(const QDate& x) {
    return x.toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace

TEST(SechzehnProzent, WindowClippedToThePeriod) {
    const struct {
        QDate von, bis;
        bool bErgebnis;
        const char *von16, *bis16;
    } faelle[] = {
        {{2020, 1, 1}, {2020, 12, 31}, true, "01.07.2020", "31.12.2020"},  // both ends inside
        {{2020, 10, 1}, {2021, 9, 30}, true, "01.10.2020", "31.12.2020"},  // across the end
        {{2020, 1, 1}, {2020, 9, 30}, true, "01.07.2020", "30.09.2020"},   // across the start
        {{2020, 8, 1}, {2020, 11, 30}, false, "01.08.2020", "30.11.2020"}, // wholly inside: no end inside
        {{2021, 1, 1}, {2021, 12, 31}, false, "01.01.2021", "31.12.2021"}, // after
        {{2019, 1, 1}, {2019, 12, 31}, false, "01.01.2019", "31.12.2019"}, // before
    };
    for (const auto& f : faelle) {
        QDate v16, b16;
        EXPECT_EQ(mSechzehnProzentFenster(v16, b16, f.von, f.bis), f.bErgebnis) << d(f.von).toStdString();
        EXPECT_EQ(d(v16), QLatin1String(f.von16));
        EXPECT_EQ(d(b16), QLatin1String(f.bis16));
    }
}

TEST(SechzehnProzent, NetCostsOfTheHalfYearByPeriod) {
    PrepEnv e([](TestDatabase& db) {
        // No resident shows VAT: the stored percentages stay.
        db.exec(QStringLiteral("update BEWOHNER set BMWSTAUSW = 'N' where ONR = 500"));
        db.exec(QStringLiteral(
            "insert into BUSCHLU (LFDNR, NR, ONR, BEZ, EINHEIT, ART, WEG, ZAEHLER, ZSUMME) values "
            "(gen_id(BUSCHLU_LFDNR_GEN, 1), 31, 500, 'Punkte', 'Pkt', 3, 'N', 'N', 0)"));
        const struct {
            int knr;
            const char *proz, *op;
        } konten[] = {{40030, "16", "1160"},  // net 1160 / 1.16 = 1000.00
                      {40031, "7", "391.62"}, // net 391.62 / 1.07 = 366.00; booked 386.62 (5.00 less)
                      {40032, "7", "214"},    // net 200.00; booked 107.00 + 107.00 = 214.00
                      {40033, "19", "119"},   // net 100.00
                      {40034, "-100", "50"}}; // no gross balance: net 0
        for (const auto& k : konten)
            db.exec(QStringLiteral(
                        "insert into KONTEN (ONR, KNR, KBEZ, KVERTEILUNG, KBEW, KKSTNR, KKLASSE, EA, "
                        "KUSCHLNR1, KUSCHLNR2, KUSCHLPROZ1, FESTBPROZ, OPBETRAG) values (500, %1, 'Konto "
                        "%1', 'J', 'J', 1, 1, 1, 31, -1, 10000, %2, %3)")
                        .arg(k.knr)
                        .arg(QLatin1String(k.proz), QLatin1String(k.op)));
        for (auto [knr, datum, betrag] :
             {std::tuple{40031, "2020-03-15", "386.62"}, std::tuple{40032, "2020-03-15", "107"},
              std::tuple{40032, "2020-09-15", "107"}})
            db.exec(QStringLiteral(
                        "insert into BUCHUNG (BNR, ONRSOLL, KSOLL, ONRHABEN, KHABEN, BETRAG, MWST, DATUM, "
                        "WDATUM, TEXT, NICHTUMLEGEN, GN) values (gen_id(BUCHUNG_BNR_GEN, 1), 500, %1, "
                        "500, 1200, %3, 7, '%2', '%2', 'Rechnung', 'N', 0)")
                        .arg(knr)
                        .arg(QLatin1String(datum), QLatin1String(betrag)));
    });

    const QString sql =
        QStringLiteral("select KNR, MAW, NBK_16KOSTEN from KONTEN where ONR = 500 and KNR between "
                       "40030 and 40034 order by KNR");
    const QStringList unberuehrt{"40030|1000|9,99", "40031|366|9,99", "40032|200|9,99", "40033|100|9,99",
                                 "40034|0|9,99"};
    const struct {
        QDate von, bis;
        QStringList erwartet;
    } faelle[] = {
        // 2020 (366 days, window 184 days): 16 % the whole net amount; 7 % with a balance 5.00 off
        // OPBETRAG: 366.00 / 366 x 184 = 184.00; 7 % with balance = OPBETRAG: the net booked in the
        // window, 107.00 at 7 % = 100.00; 19 %: 0; -100 %: 0.00 / 366 x 184 = 0.
        {{2020, 1, 1},
         {2020, 12, 31},
         {"40030|1000|1000", "40031|366|184", "40032|200|100", "40033|100|0", "40034|0|0"}},
        // 01.10.2020-30.09.2021 (365 days, window 01.10.-31.12.2020 = 92 days), no booking in the
        // period: 366.00 / 365 x 92 = 92.25; 200.00 / 365 x 92 = 50.41.
        {{2020, 10, 1},
         {2021, 9, 30},
         {"40030|1000|1000", "40031|366|92,25", "40032|200|50,41", "40033|100|0", "40034|0|0"}},
        // 01.01.-30.09.2020 (274 days, window 01.07.-30.09. = 92 days): 366.00 / 274 x 92 = 122.89;
        // both bookings of 40032 inside, the one of 15.09. in the window: 100.00.
        {{2020, 1, 1},
         {2020, 9, 30},
         {"40030|1000|1000", "40031|366|122,89", "40032|200|100", "40033|100|0", "40034|0|0"}},
        {{2020, 8, 1}, {2020, 11, 30}, unberuehrt}, // wholly inside the window
        {{2021, 1, 1}, {2021, 12, 31}, unberuehrt}, // after it
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(d(f.von).toStdString() + "-" + d(f.bis).toStdString());
        e.exec(QStringLiteral("update KONTEN set NBK_16KOSTEN = 9.99 where ONR = 500"));
        ASSERT_TRUE(mFestbetraegeVorbereiten(mAbrKontextAusVars(), 7, f.von, f.bis));
        Main_DM->IBTransaction1.CommitRetaining(); // the caller of the gate commits
        EXPECT_EQ(e.rows(sql), f.erwartet);
    }
}

TEST(Festbetraege, TheGateSetsTheAmountsOfValueAndMeterKeys) {
    PrepEnv e([](TestDatabase& db) {
        db.exec(QStringLiteral(
            "insert into BUSCHLU (LFDNR, NR, ONR, BEZ, EINHEIT, ART, WEG, ZAEHLER, ZSUMME) values "
            "(gen_id(BUSCHLU_LFDNR_GEN, 1), 9, 500, 'Heizkosten', 'EUR', 3, 'N', 'N', 0)"));
        db.exec(QStringLiteral(
            "insert into BUSCHLU (LFDNR, NR, ONR, BEZ, EINHEIT, ART, WEG, ZAEHLER, ZSUMME) values "
            "(gen_id(BUSCHLU_LFDNR_GEN, 1), 31, 500, 'Punkte', 'Pkt', 3, 'N', 'N', 0)"));
        const struct {
            int knr, schl;
            const char *op, *stand;
        } konten[] = {{40030, 9, "10", "null"},  // money key: the key total
                      {40031, 31, "99", "1"},    // KSTANDABRECHNEN 1: the booked balance
                      {40032, 31, "0", "null"}}; // nothing stored, nothing booked: the key total
        for (const auto& k : konten)
            db.exec(QStringLiteral(
                        "insert into KONTEN (ONR, KNR, KBEZ, KVERTEILUNG, KBEW, KKSTNR, KKLASSE, EA, "
                        "KUSCHLNR1, KUSCHLNR2, KUSCHLPROZ1, OPBETRAG, KSTANDABRECHNEN) values (500, %1, "
                        "'Konto %1', 'J', 'J', 1, 1, 1, %2, -1, 10000, %3, %4)")
                        .arg(k.knr)
                        .arg(k.schl)
                        .arg(QLatin1String(k.op), QLatin1String(k.stand)));
        db.exec(QStringLiteral(
            "insert into BUCHUNG (BNR, ONRSOLL, KSOLL, ONRHABEN, KHABEN, BETRAG, MWST, DATUM, "
            "WDATUM, TEXT, NICHTUMLEGEN, GN) values (gen_id(BUCHUNG_BNR_GEN, 1), 500, 40031, 500, "
            "1200, 119, 19, '2023-05-02', '2023-05-02', 'Rechnung', 'N', 0)"));
        // The meter key's stored amount is not used.
        db.exec(QStringLiteral("update KONTEN set OPBETRAG = 777 where ONR = 500 and KNR = 40020"));
    });
    // House totals as the key-total step leaves them.
    Vars->USchlList[9].rGesamt = 1250;
    Vars->USchlList[31].rGesamt = 42;
    ASSERT_TRUE(
        mFestbetraegeVorbereiten(mAbrKontextAusVars(), 7, AbrFixture::AbrVon(), AbrFixture::AbrBis()));
    Main_DM->IBTransaction1.CommitRetaining(); // the caller of the gate commits

    // D shows VAT, so FESTBPROZ comes from the balances: 40020 500.00 gross = net -> 0;
    // 40031 119.00 / 100.00 -> 19, net 119.00 / 1.19 = 100.00; no bookings -> 0.
    EXPECT_EQ(
        e.rows(QStringLiteral("select KNR, OPBETRAG, FESTBPROZ, MAW from KONTEN where ONR = 500 and KNR in "
                              "(40020, 40030, 40031, 40032) order by KNR")),
        (QStringList{"40020|500|0|500", "40030|1250|0|1250", "40031|119|19|100", "40032|42|0|42"}));
    // Accounts by other keys are no fixed amounts.
    EXPECT_EQ(
        e.rows(QStringLiteral("select coalesce(OPBETRAG, -1), coalesce(MAW, -1) from KONTEN where ONR = 500 "
                              "and KNR = 40000")),
        QStringList{QStringLiteral("-1|-1")});
}

TEST(Festbetraege, NoGrossBalanceGivesANetOfZeroNotADivisionByZero) {
    PrepEnv e([](TestDatabase& db) {
        db.exec(QStringLiteral("update BEWOHNER set BMWSTAUSW = 'N' where ONR = 500"));
        // -100 % makes the divisor 1 + FESTBPROZ / 100 zero; -99.5 % lies within 1 of it.
        db.exec(QStringLiteral(
            "update KONTEN set FESTBPROZ = -100, OPBETRAG = 500 where ONR = 500 and KNR = 40020"));
    });
    // The meter key's total becomes the amount (nothing booked in 2020): 500.00.
    Vars->USchlList[7].rGesamt = 500;
    for (const char* proz : {"-100", "-99.5"}) {
        e.exec(QStringLiteral("update KONTEN set FESTBPROZ = %1 where ONR = 500 and KNR = 40020")
                   .arg(QLatin1String(proz)));
        ASSERT_TRUE(
            mFestbetraegeVorbereiten(mAbrKontextAusVars(), 7, QDate(2020, 1, 1), QDate(2020, 12, 31)));
        Main_DM->IBTransaction1.CommitRetaining(); // the caller of the gate commits
        EXPECT_EQ(
            e.rows(QStringLiteral("select MAW, NBK_16KOSTEN from KONTEN where ONR = 500 and KNR = 40020")),
            QStringList{QStringLiteral("0|0")})
            << proz;
    }
}

// The net amount OPBETRAG / (1 + FESTBPROZ / 100) exactly, rounded once half away from zero: the
// percentage is a decimal of two places, never its binary neighbour.
TEST(Festbetraege, NetAmountOfATwoPlacePercentageIsExactAndRoundedOnce) {
    const struct {
        int knr;
        const char *proz, *op, *maw;
    } konten[] = {
        // 327.24 / 1.0368 = 315.625 exactly (315.625 x 1.0368 = 315.625 + 11.615 = 327.24): 315.63.
        {40030, "3.68", "327.24", "315,63"},
        // 3.24 / 1.0368 = 3.125 (3.125 x 1.0368 = 3.24): 3.13; the negative tie away from zero.
        {40031, "3.68", "3.24", "3,13"},
        {40032, "3.68", "-327.24", "-315,63"},
        // 0.14 / 1.12 = 0.125 and 0.13 / 1.04 = 0.125: 0.13 both.
        {40033, "12", "0.14", "0,13"},
        {40034, "4", "0.13", "0,13"},
        // 100.00 / 1.19 = 84.0336...: 84.03; 10.70 / 1.07 = 10.00.
        {40035, "19", "100", "84,03"},
        {40036, "7", "10.7", "10"},
        // The percentage as 103.68 - 100 gives it in binary, as the recomputed percentage was stored:
        // 3.68 all the same, 315.63.
        {40037, "3.680000000000007", "327.24", "315,63"},
    };
    PrepEnv e([&konten](TestDatabase& db) {
        // No resident shows VAT: the stored percentages stay.
        db.exec(QStringLiteral("update BEWOHNER set BMWSTAUSW = 'N' where ONR = 500"));
        db.exec(QStringLiteral(
            "insert into BUSCHLU (LFDNR, NR, ONR, BEZ, EINHEIT, ART, WEG, ZAEHLER, ZSUMME) values "
            "(gen_id(BUSCHLU_LFDNR_GEN, 1), 31, 500, 'Punkte', 'Pkt', 3, 'N', 'N', 0)"));
        for (const auto& k : konten)
            db.exec(QStringLiteral(
                        "insert into KONTEN (ONR, KNR, KBEZ, KVERTEILUNG, KBEW, KKSTNR, KKLASSE, EA, "
                        "KUSCHLNR1, KUSCHLNR2, KUSCHLPROZ1, FESTBPROZ, OPBETRAG) values (500, %1, 'Konto "
                        "%1', 'J', 'J', 1, 1, 1, 31, -1, 10000, %2, %3)")
                        .arg(k.knr)
                        .arg(QLatin1String(k.proz), QLatin1String(k.op)));
    });
    ASSERT_TRUE(
        mFestbetraegeVorbereiten(mAbrKontextAusVars(), 7, AbrFixture::AbrVon(), AbrFixture::AbrBis()));
    Main_DM->IBTransaction1.CommitRetaining(); // the caller of the gate commits
    QStringList erwartet;
    for (const auto& k : konten)
        erwartet << QStringLiteral("%1|%2").arg(k.knr).arg(QLatin1String(k.maw));
    EXPECT_EQ(e.rows(QStringLiteral("select KNR, MAW from KONTEN where ONR = 500 and KNR between 40030 and "
                                    "40037 order by KNR")),
              erwartet);
}

// A resident shows VAT: the percentage comes from the bookings, 3.68, and the net amount from it.
TEST(Festbetraege, NetAmountAtTheRecomputedPercentage) {
    PrepEnv e([](TestDatabase& db) {
        db.exec(QStringLiteral(
            "insert into BUSCHLU (LFDNR, NR, ONR, BEZ, EINHEIT, ART, WEG, ZAEHLER, ZSUMME) values "
            "(gen_id(BUSCHLU_LFDNR_GEN, 1), 31, 500, 'Punkte', 'Pkt', 3, 'N', 'N', 0)"));
        db.exec(QStringLiteral("insert into KONTEN (ONR, KNR, KBEZ, KVERTEILUNG, KBEW, KKSTNR, KKLASSE, EA, "
                               "KUSCHLNR1, KUSCHLNR2, KUSCHLPROZ1, FESTBPROZ, OPBETRAG) values (500, 40030, "
                               "'Konto 40030', 'J', 'J', 1, 1, 1, 31, -1, 10000, 0, 327.24)"));
        for (auto [betrag, mwst] : {std::pair{"72.73", 19}, std::pair{"254.51", 0}})
            db.exec(QStringLiteral(
                        "insert into BUCHUNG (BNR, ONRSOLL, KSOLL, ONRHABEN, KHABEN, BETRAG, MWST, DATUM, "
                        "WDATUM, TEXT, NICHTUMLEGEN, GN) values (gen_id(BUCHUNG_BNR_GEN, 1), 500, 40030, "
                        "500, 1200, %1, %2, '2023-05-02', '2023-05-02', 'Rechnung', 'N', 0)")
                        .arg(QLatin1String(betrag))
                        .arg(mwst));
    });
    ASSERT_TRUE(
        mFestbetraegeVorbereiten(mAbrKontextAusVars(), 7, AbrFixture::AbrVon(), AbrFixture::AbrBis()));
    Main_DM->IBTransaction1.CommitRetaining(); // the caller of the gate commits
    // Gross 72.73 + 254.51 = 327.24, net 72.73 / 1.19 = 61.11... + 254.51 = 315.62...: 327.24 /
    // 315.62... x 100 = 103.68 (to two places), 3.68 %. Net amount 327.24 / 1.0368 = 315.625 exactly
    // (315.625 x 1.0368 = 315.625 + 11.615 = 327.24): 315.63.
    EXPECT_EQ(e.rows(QStringLiteral("select FESTBPROZ, MAW from KONTEN where ONR = 500 and KNR = 40030")),
              QStringList{QStringLiteral("3,68|315,63")});
}

// The booked balance one cent off OPBETRAG is a difference: the half year's share goes by days, not by
// the net booked in the window.
TEST(SechzehnProzent, ABalanceOneCentOffCountsAsDifferent) {
    PrepEnv e([](TestDatabase& db) {
        db.exec(QStringLiteral("update BEWOHNER set BMWSTAUSW = 'N' where ONR = 500"));
        db.exec(QStringLiteral(
            "insert into BUSCHLU (LFDNR, NR, ONR, BEZ, EINHEIT, ART, WEG, ZAEHLER, ZSUMME) values "
            "(gen_id(BUSCHLU_LFDNR_GEN, 1), 31, 500, 'Punkte', 'Pkt', 3, 'N', 'N', 0)"));
        for (auto [knr, op] : {std::pair{40030, "214.01"}, std::pair{40031, "214"}}) {
            db.exec(QStringLiteral(
                        "insert into KONTEN (ONR, KNR, KBEZ, KVERTEILUNG, KBEW, KKSTNR, KKLASSE, EA, "
                        "KUSCHLNR1, KUSCHLNR2, KUSCHLPROZ1, FESTBPROZ, OPBETRAG) values (500, %1, 'Konto "
                        "%1', 'J', 'J', 1, 1, 1, 31, -1, 10000, 7, %2)")
                        .arg(knr)
                        .arg(QLatin1String(op)));
            for (const char* datum : {"2020-03-15", "2020-09-15"})
                db.exec(QStringLiteral(
                            "insert into BUCHUNG (BNR, ONRSOLL, KSOLL, ONRHABEN, KHABEN, BETRAG, MWST, "
                            "DATUM, WDATUM, TEXT, NICHTUMLEGEN, GN) values (gen_id(BUCHUNG_BNR_GEN, 1), "
                            "500, %1, 500, 1200, 107, 7, '%2', '%2', 'Rechnung', 'N', 0)")
                            .arg(knr)
                            .arg(QLatin1String(datum)));
        }
    });
    ASSERT_TRUE(mFestbetraegeVorbereiten(mAbrKontextAusVars(), 7, QDate(2020, 1, 1), QDate(2020, 12, 31)));
    Main_DM->IBTransaction1.CommitRetaining(); // the caller of the gate commits
    // Booked 107.00 + 107.00 = 214.00. 40030: 214.01 / 1.07 = 200.0093... (MAW 200.01), by days
    // 21401 / 107 x 184 / 366 = 3937784 / 39162 = 100.5511...: 100.55. 40031 (equal): the net booked
    // in the window, 107.00 / 1.07 = 100.00.
    EXPECT_EQ(e.rows(QStringLiteral("select KNR, MAW, NBK_16KOSTEN from KONTEN where ONR = 500 and KNR in "
                                    "(40030, 40031) order by KNR")),
              (QStringList{"40030|200,01|100,55", "40031|200|100"}));
}
