// The whole statement run of the owners' association of WegFixture.h (house 700, 2023) for the
// owner statement types, with figures worked out by hand below and in WegFixture.h (the cost
// accounts, keys and the tenant of laufHaus).
//
// Owners' cost lines (type-1 key: share × own days / 365):
//   A (181 days): 1725 × 600 / 1000 × 181 / 365 = 187335 / 365 = 513.246… = 513.25; net at 7 %
//     500 × 0.6 × 181 / 365 = 148.767… = 148.77, at 19 % 1000 × 0.6 × 181 / 365 = 297.534… = 297.53
//     (together 446.30 = 1500 × 0.6 × 181 / 365 = 446.301…).
//   B (184 days): 1035 × 184 / 365 = 521.753… = 521.75; 151.232… = 151.23, 302.465… = 302.47
//     (453.70 = 453.698…).
//   C (365 days): 1725 × 0.4 = 690.00; 200.00 and 400.00.
//   513.25 + 521.75 + 690.00 = 1725.00, the account's costs.
// The owners' account 40030 "Kleinteile" (key 51) with 1.08 at 7 % (net 1.0093) and 1.20 at 19 %
// (net 1.0084): 2.28 gross, 2.0177 net. C's line: 2.28 x 0.4 = 0.912 = 0.91; net 0.40372 = 0.40 and
// 0.40336 = 0.40, but the line's net share is 2.0177 x 0.4 = 0.80708 = 0.81: the cent goes to the
// first column, 0.41 at 7 %. B's line: 2.28 x 0.6 x 184 / 365 = 0.6896… = 0.69.
// House money: 1725.00 + 2.28 + the reserve additions owed 2000.00 = 3727.28.

#include "statement/uAbrFuellen.h"
#include "tests/statement_owner/WegFixture.h"

#include <QRegularExpression>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

class LaufTest : public WegFixture {
protected:
    void SetUp() override {
        WegFixture::SetUp();
        laufHaus();
    }
    // Lines of account iKNR: "section:text" -> "KANTEIL|SANTEIL|KGESAMT|SGESAMT".
    QMap<QString, QString> zeilen(int iKNR, const char* tabelle = "NKDETAIL") {
        QMap<QString, QString> z;
        TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
        q.SetSQL(QString("select HAUPT_NR, KNAME, KANTEIL, SANTEIL, KGESAMT, SGESAMT from %1 where ONR = 700 "
                         "and KNR = %2")
                     .arg(tabelle)
                     .arg(iKNR));
        q.Open();
        for (; !q.Eof(); q.Next()) {
            QStringList w;
            for (const char* f : {"KANTEIL", "SANTEIL", "KGESAMT", "SGESAMT"})
                w << q.FieldByName(f).AsCurrency().ToString(2);
            z[q.FieldByName("HAUPT_NR").AsString() + ':' + q.FieldByName("KNAME").AsString()] = w.join('|');
        }
        return z;
    }
    QString wert(const QString& sql) { return scalar(sql).toString(); }
    int anzahl(const char* tabelle) {
        return scalar(QString("select count(*) from %1 where ONR = 700").arg(tabelle)).toInt();
    }
};

// Owners' statement (type 3) and owner and tenant statement (type 2): the owners' statements of
// sections 1 to 5 are the same; the figures of the reserve are those of WegFixture.h and
// test_ruecklagen.cpp (A 181 days, B 184 days, C all year).
TEST_F(LaufTest, OwnersStatementsOfTheYear) {
    // A reserve account among the owners' cost accounts (class 30, outside the house money) shows
    // its costs and charges nothing: the reserve section settles it.
    exec("insert into KONTEN (ONR, KNR, KBEZ, KNRSTR, KKLASSE, KKSTNR, KBEW, KUSCHLNR1, KUSCHLPROZ1, RLPOS) "
         "values (700, 40040, 'Rücklagenzuführung', '40040', 30, 1, 'N', 51, 10000, 1)");
    book(46, 40040, 1200, "300", "2023-04-01");
    for (int iTyp : {3, 2}) {
        SCOPED_TRACE(iTyp);
        ASSERT_NO_FATAL_FAILURE(ganzerLauf(iTyp, 2023));
        const QMap<QString, QString> a = zeilen(A), b = zeilen(B), c = zeilen(C);
        // Section 1: costs, withdrawals (house -1000.00), additions owed (house 2000.00).
        EXPECT_EQ(a.value("1:Hausmeister"), "513,25|600,00|1725,00|1000,00");
        EXPECT_EQ(b.value("1:Hausmeister"), "521,75|600,00|1725,00|1000,00");
        EXPECT_EQ(c.value("1:Hausmeister"), "690,00|400,00|1725,00|1000,00");
        EXPECT_EQ(a.value("1:Entnahmen"), "-297,53|0,00|-1000,00|0,00");
        EXPECT_EQ(b.value("1:Entnahmen"), "-302,47|0,00|-1000,00|0,00");
        EXPECT_EQ(c.value("1:Entnahmen"), "-400,00|0,00|-1000,00|0,00");
        EXPECT_EQ(a.value("1:Zuführung lt. Wirtschaftsplan"), "600,00|0,00|2000,00|0,00");
        EXPECT_EQ(b.value("1:Zuführung lt. Wirtschaftsplan"), "600,00|0,00|2000,00|0,00");
        EXPECT_EQ(c.value("1:Zuführung lt. Wirtschaftsplan"), "800,00|0,00|2000,00|0,00");
        // Section 2: A's block (paid | owed of the owner, paid | owed of the house).
        EXPECT_EQ(a.value("2:Anfangsstand"), "1500,00|1500,00|2500,00|2500,00");
        EXPECT_EQ(a.value("2:Beitragsverpflichtung lt. Wirtschaftsplan"), "600,00|600,00|1700,00|2000,00");
        EXPECT_EQ(a.value("2:Sonderzuführung"), "74,38|74,38|250,00|250,00");
        EXPECT_EQ(a.value("2:Sonderentnahme"), "-17,85|-17,85|-60,00|-60,00");
        EXPECT_EQ(a.value("2:Entnahme"), "-297,53|-297,53|-1000,00|-1000,00");
        EXPECT_EQ(a.value("2:Zinsen"), "16,36|16,36|55,00|55,00");
        EXPECT_EQ(a.value("2:Kapitalertragsteuer"), "-3,72|-3,72|-12,50|-12,50");
        EXPECT_EQ(a.value("2:Endstand"), "1871,64|1871,64|3432,50|3732,50");
        EXPECT_EQ(b.value("2:Endstand"), "1939,50|2239,50|3432,50|3732,50");
        EXPECT_EQ(c.value("2:Endstand"), "1493,00|1493,00|3432,50|3732,50");
        // The predecessor's closing opens the successor's reserve.
        EXPECT_EQ(b.value("2:Anfangsstand"), "1871,64|1871,64|2500,00|2500,00");
        // Section 3: only B still owes reserves (600.00 - 300.00).
        EXPECT_EQ(b.value("3:B"), "300,00|0,00|0,00|0,00");
        EXPECT_FALSE(a.contains("3:A"));
        EXPECT_FALSE(c.contains("3:C"));
        // Section 4: B's advance payments.
        EXPECT_EQ(b.value("4:Gefordert lt. Wirtschaftsplan"), "600,00|0,00|600,00|0,00");
        EXPECT_EQ(b.value("4:20.07.2023 Zahlung"), "300,00|0,00|300,00|0,00");
        EXPECT_EQ(b.value("4:Summe Bezahlt"), "300,00|0,00|300,00|0,00");
        // Section 5: the heading of the bank accounts.
        EXPECT_TRUE(b.contains("5:Entwicklung Geldkonten"));
        // No special-levy account and no reserve account makes a cost line.
        for (const auto* z : {&a, &b, &c})
            EXPECT_EQ(z->keys().filter(QRegularExpression("^1:")).size(), 5)
                << z->keys().join(", ").toStdString();

        // The VAT split of the cost lines adds up to their net share.
        EXPECT_EQ(
            wert(QString("select cast(MWST3 as integer) || '|' || cast(NETTO3 as numeric(18,2)) || '|' || "
                         "cast(MWST5 as integer) || '|' || cast(NETTO5 as numeric(18,2)) from NKDETAIL "
                         "where ONR = 700 and KNR = %1 and KNAME = 'Hausmeister'")
                     .arg(A)),
            "7|148.77|19|297.53");
        EXPECT_EQ(wert(QString("select cast(NETTO3 as numeric(18,2)) || '|' || cast(NETTO5 as numeric(18,2)) "
                               "from NKDETAIL where ONR = 700 and KNR = %1 and KNAME = 'Hausmeister'")
                           .arg(B)),
                  "151.23|302.47");
        EXPECT_EQ(c.value("1:Kleinteile"), "0,91|400,00|2,28|1000,00");
        EXPECT_EQ(c.value("1:Rücklagenzuführung"), "0,00|400,00|300,00|1000,00");
        EXPECT_EQ(wert(QString("select cast(NETTO3 as numeric(18,2)) || '|' || cast(NETTO5 as numeric(18,2)) "
                               "from NKDETAIL where ONR = 700 and KNR = %1 and KNAME = 'Kleinteile'")
                           .arg(C)),
                  "0.41|0.40");
        EXPECT_EQ(
            wert("select cast(SATZ1 as integer) || ',' || cast(SATZ2 as integer) || ',' || cast(SATZ3 as "
                 "integer) || ',' || cast(SATZ4 as integer) || ',' || cast(SATZ5 as integer) || ',' || "
                 "cast(SATZ6 as integer) from USTSAETZE where NR = 1"),
            "0,5,7,16,19,0");
        // The owners' cost account holds the balance gross and net.
        EXPECT_EQ(
            wert("select cast(OPBETRAG as numeric(18,2)) || '|' || cast(MAW as numeric(18,2)) || '|' || "
                 "cast(KGESAMTMITNUML as numeric(18,2)) || '|' || cast(KGESAMTMITNUMLNETTO as "
                 "numeric(18,2)) from KONTEN where ONR = 700 and KNR = 40010"),
            "1725.00|1500.00|1725.00|1500.00");

        // House money: the costs and the additions owed. B's share: 521.75 + 0.69 - 302.47 + 600.00.
        EXPECT_EQ(wert(QString("select cast(HAUSGGES as numeric(18,2)) || '|' || cast(HAUSGANT as "
                               "numeric(18,2)) from NKMASTER where ONR = 700 and KNR = %1")
                           .arg(B)),
                  "3727.28|819.97");

        // Type 2 also settles the tenant, with the whole balance of the residents' account (800.00):
        // 800 × 60 / 140 = 342.857… = 342.86. Type 3 of this house has no tenant pass.
        if (iTyp == 2) {
            EXPECT_EQ(zeilen(D).value("1:Müllabfuhr"), "342,86|60,00|800,00|140,00");
        } else {
            EXPECT_TRUE(zeilen(D).isEmpty());
            EXPECT_EQ(
                scalar(QString("select count(*) from NKMASTER where ONR = 700 and KNR = %1").arg(D)).toInt(),
                0);
        }
        EXPECT_EQ(anzahl("NKMASTER_WIPL") + anzahl("NKDETAIL_WIPL"), 0);
    }
}

// The current owners hold the house's reserve, and the closing of 2023 opens 2024: a second run of
// 2024 (no bookings) opens B with 1939.50 / 2239.50, C with 1493.00 and the house with 3432.50 /
// 3732.50; its closings are the same.
TEST_F(LaufTest, ReservesCarryForward) {
    ASSERT_NO_FATAL_FAILURE(ganzerLauf(3, 2023));
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    auto summe = [&](const char* spalte) {
        return wert(QString("select cast(cast(sum(%1) as numeric(18,2)) as varchar(20)) from NKDETAIL where "
                            "ONR = 700 and HAUPT_NR = 2 "
                            "and KNAME = 'Endstand' and KNR in (%2, %3)")
                        .arg(spalte)
                        .arg(B)
                        .arg(C));
    };
    EXPECT_EQ(summe("KANTEIL"), "3432.50"); // = the house's closing, paid
    EXPECT_EQ(summe("SANTEIL"), "3732.50"); // owed
    const QString b23 = zeilen(B).value("2:Endstand"), c23 = zeilen(C).value("2:Endstand");

    perioden(2024);
    ASSERT_NO_FATAL_FAILURE(ganzerLauf(3, 2024));
    const QMap<QString, QString> b = zeilen(B), c = zeilen(C);
    EXPECT_EQ(b.value("2:Anfangsstand"), "1939,50|2239,50|3432,50|3732,50");
    EXPECT_EQ(c.value("2:Anfangsstand"), "1493,00|1493,00|3432,50|3732,50");
    EXPECT_EQ(b.value("2:Anfangsstand"), b23);
    EXPECT_EQ(c.value("2:Anfangsstand"), c23);
    EXPECT_EQ(b.value("2:Endstand"), b23);
    EXPECT_TRUE(zeilen(A).isEmpty());
}

// Business plans (type 4; type 5 with residents) write only NKMASTER_WIPL and NKDETAIL_WIPL, and a
// second plan replaces the first. The plan: 1800.00 for 40010 and an addition of 2400.00 to
// position 1 (key 51 of its withdrawal account): house money 4200.00. A prepared fixed amount
// (40050, key 52 of type 3: B 10, C 30 of 40; 107.00 gross, 100.00 net at 7 %) gives C 107 x 0.75
// = 80.25 with the net 75.00 in the 7 % column. C: 690.00 + 0.91 + 80.25 (the costs of the period)
// + 2400 x 400 / 1000 = 960.00 gives house money 1731.16 and a new house money per quarter
// (iHausGeldPeriode 3) of 1731.16 / 365 x 365 / 12 x 3 = 432.79 = 433.00, rounded up to whole
// euros. Type 5 adds C's unit's tenant D: (700.00 + 100.00, the whole balance) x 60 / 140 = 342.86;
// 2074.02 / 12 x 3 = 518.505 = 519.00.
TEST_F(LaufTest, BusinessPlansWriteTheirOwnTables) {
    exec("insert into KONTEN (ONR, KNR, KBEZ, KKLASSE, KWBRUTTO) values (700, 60110, "
         "'Zuführung Rücklage', 30, 2400)");
    exec("update KONTEN set KWBRUTTO = 1800 where ONR = 700 and KNR = 40010");
    exec("update KONTEN set KUSCHLNR1 = 51 where ONR = 700 and KNR = 84100");
    exec("insert into EUSCHLU (LFDNR, ART, BEZ, EINHEIT, NR, ONR) values (900052, 3, 'Pauschale', 'EUR', 52, "
         "700)");
    exec(QString("update ANTEILE set S52 = 10 where ONR = 700 and KNR = %1").arg(B));
    exec(QString("update ANTEILE set S52 = 30 where ONR = 700 and KNR = %1").arg(C));
    exec("insert into KONTEN (ONR, KNR, KBEZ, KNRSTR, KKLASSE, KKSTNR, KBEW, KUSCHLNR1, KUSCHLPROZ1, "
         "OPBETRAG, "
         "MAW, FESTBPROZ) values (700, 40050, 'Pauschale', '40050', 1, 1, 'N', 52, 10000, 107, 100, 7)");
    Vars->UpdateUSchlList(kONR, false);
    for (int iTyp : {4, 5}) {
        SCOPED_TRACE(iTyp);
        ASSERT_NO_FATAL_FAILURE(ganzerLauf(iTyp, 2023));
        for (const char* t : {"NKMASTER", "NKDETAIL", "NKGUTNA", "NKANPASS"})
            EXPECT_EQ(anzahl(t), 0) << t;
        EXPECT_EQ(scalar("select count(*) from NKMASTER_WIPL where ONR = 700").toInt(), 3);
        const QMap<QString, QString> c = zeilen(C, "NKDETAIL_WIPL");
        EXPECT_EQ(c.value("1:Hausmeister"), "690,00|400,00|1725,00|1000,00");
        EXPECT_EQ(c.value("1:Zuführung Rücklage"), "960,00|400,00|2400,00|1000,00");
        EXPECT_EQ(c.value("1:Pauschale"), "80,25|30,00|107,00|40,00");
        EXPECT_EQ(
            wert(QString("select cast(MWST3 as integer) || '|' || cast(NETTO3 as numeric(18,2)) || '|' || "
                         "cast(NETTO6 as numeric(18,2)) from NKDETAIL_WIPL where ONR = 700 and KNR = %1 "
                         "and KNAME = 'Pauschale'")
                     .arg(C)),
            "7|75.00|0.00");
        EXPECT_EQ(wert(QString("select cast(cast(HAUSGGES as numeric(18,2)) as varchar(20)) from "
                               "NKMASTER_WIPL where ONR = 700 and KNR = %1")
                           .arg(C)),
                  "4200.00");
        if (iTyp == 5) {
            EXPECT_EQ(c.value("1:Müllabfuhr"), "342,86|60,00|800,00|140,00");
            EXPECT_EQ(wert(QString("select cast(HAUSGANT as numeric(18,2)) || '|' || cast(HGNEUVZ as "
                                   "numeric(18,2)) from NKMASTER_WIPL where ONR = 700 and KNR = %1")
                               .arg(C)),
                      "2074.02|519.00");
            // The tenant gets no statement of its own; its statement number follows the owners'.
            EXPECT_TRUE(zeilen(D, "NKDETAIL_WIPL").isEmpty());
        } else {
            EXPECT_FALSE(c.contains("1:Müllabfuhr"));
            EXPECT_EQ(wert(QString("select cast(HAUSGANT as numeric(18,2)) || '|' || cast(HGNEUVZ as "
                                   "numeric(18,2)) from NKMASTER_WIPL where ONR = 700 and KNR = %1")
                               .arg(C)),
                      "1731.16|433.00");
        }
    }
}

// An owners' association of house kind 2 settles the tenants per owner account as well: C's
// statement gets D's share of the residents' costs, 700 x 60 / 140 = 300.00, in a statement
// numbered after the owners'. With amounts owed and the sum option the
// tenants' advance payments owed (600.00 for operating costs) join the owners' housing money owed.
TEST_F(LaufTest, HouseKindTwoSettlesTenantsPerOwner) {
    exec("insert into VORAUSZ (ONR, BEZ, KKLASSE, KNR, SOLL) values (700, 'Betriebskosten', 11, 60100, 1)");
    book(50, D, 60100, "600", "2023-02-01");
    iObjektArt = TObjektArt::Sondereigentum;
    ASSERT_NO_FATAL_FAILURE(ganzerLauf(3, 2023, [](AbrOptionen_Typ& o) {
        o.bIstVZ = false;
        o.bVZSUM = true;
    }));
    EXPECT_NEAR(AbrEngine->rEigHGSollGesamt.ToDouble(), 600.00, 1e-9);
    EXPECT_EQ(zeilen(C).value("1:Müllabfuhr"), "300,00|60,00|700,00|140,00");
    EXPECT_EQ(zeilen(B).value("1:Müllabfuhr"), "0,00|0,00|700,00|140,00"); // no tenant of unit 1 listed
    // The owners' statements are numbered 1 (B), 2 (A), 3 (C); the tenants' lines follow per owner in
    // the order of unit and ownership: A 5, B 6, C 7.
    auto nr = [&](int iKNR) {
        return wert(QString("select list(distinct ABRNR) from NKDETAIL where ONR = 700 and KNR = %1 and "
                            "KNAME = 'Müllabfuhr'")
                        .arg(iKNR));
    };
    EXPECT_EQ(nr(A), "5");
    EXPECT_EQ(nr(B), "6");
    EXPECT_EQ(nr(C), "7");
    EXPECT_EQ(wert(QString("select list(distinct ABRNR) from NKDETAIL where ONR = 700 and KNR = %1 and "
                           "KNAME = 'Hausmeister'")
                       .arg(C)),
              "3");
    EXPECT_TRUE(zeilen(D).isEmpty());
}

// A type outside 1 to 5 writes no statement and still restores the arrears selection.
TEST_F(LaufTest, OtherTypesWriteNothing) {
    ASSERT_NO_FATAL_FAILURE(ganzerLauf(6, 2023));
    for (const char* t : {"NKMASTER", "NKDETAIL", "NKGUTNA", "NKMASTER_WIPL", "NKDETAIL_WIPL"})
        EXPECT_EQ(anzahl(t), 0) << t;
    EXPECT_EQ(DM_2->NKNachzIBDataSet.SelectSQL(), "select * from NKGUTNA where ONR =:IONR\nand GesErg<=0");
}

} // namespace
