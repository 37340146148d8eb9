// The stored procedures on a small fixture whose figures are worked out by hand.

#include "DbTest.h"

#include <QMap>
#include <QStringList>

using dbtest::DbTest;
using dbtest::M;

namespace {

// House 1, statement period 2023. Advance-payment kinds: rent 60010, operating costs 60030 (kind
// 11), heating 60040 (12) for residents; housing money 60150 (15) for owners. Units 1 and 2 with
// the resident accounts 100100 (former resident 100101) and 100200, bank booking account 1200,
// cost account 40001.
class ProcTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        exec("delete from OBJEKTE");
        exec("delete from BUCHUNG");
        exec("delete from VORAUSZ where ONR = -1");
        exec("insert into OBJEKTE (ONR, OBEZ, OSTRASSE, OPLZORT, LEVBANKNR) values (1, 'Haus', 'Weg 1', '1 "
             "Ort', 7)");
        for (const char* k : {"'Miete', 10, 60010", "'Betriebskosten', 11, 60030", "'Heizkosten', 12, 60040",
                              "'Hausgeld', 15, 60150"})
            exec(QString("insert into VORAUSZ (ONR, BEZ, KKLASSE, KNR, SOLL) values (1, %1, 1)").arg(k));
        for (int enr : {1, 2})
            exec(QString("insert into WOHNUNG (ONR, ENR, BKNR, EKNR, ART) values (1, %1, %2, %3, 'Wohnung')")
                     .arg(enr)
                     .arg(100000 + enr * 100)
                     .arg(200000 + enr * 100));
        exec("insert into KONTEN (ONR, KNR, ENR, KKLASSE, KBEZ, KBEW) values (1, 100101, 1, 60, 'Alt', 'J')");
        exec("insert into KONTEN (ONR, KNR, KBEZ, KKLASSE) values (1, 1200, 'Bank', 20)");
        exec("insert into KONTEN (ONR, KNR, KBEZ, KKLASSE) values (1, 40001, 'Wasser', 1)");

        // 100100: split debit position 600.00 (kind 11) + 300.00 (kind 12), settled by one payment.
        book(101, 100100, 60030, "600", "0", "2023-12-31", "2023-12-31",
             "OPNR = 101, SPLITNR = 101, OPBETRAG = 0");
        book(102, 100100, 60040, "300", "0", "2023-12-31", "2023-12-31",
             "OPNR = 101, SPLITNR = 101, OPBETRAG = 0");
        exec("insert into SPLITBUCH (BNR, BETRAG, OPBETRAG) values (101, 900, 0)");
        book(103, 1200, 100100, "900", "0", "2023-12-31", "2023-12-31",
             "OPNR = 101, ARTOP = 0, KNROP = 0, MWSTOP = 0");
        exec("insert into BUCHZAHL (BNR, KNR, BETRAG, OPNR, ARTOP, MWSTOP) values (103, 60030, 600, 101, 11, "
             "0)");
        exec("insert into BUCHZAHL (BNR, KNR, BETRAG, OPNR, ARTOP, MWSTOP) values (103, 60040, 300, 102, 12, "
             "0)");
        // 100100: 119.00 with 19 % VAT, half paid.
        book(104, 100100, 60030, "119", "19", "2023-06-15", "2023-06-15", "OPNR = 104, OPBETRAG = 59.50");
        book(105, 1200, 100100, "59.50", "0", "2023-06-20", "2023-06-20",
             "OPNR = 104, ARTOP = 11, KNROP = 60030, MWSTOP = 19");
        // 100100: last year's arrears of 50.00 (GN 1), paid in February.
        book(107, 100100, 60030, "50", "0", "2022-12-31", "2022-12-31", "OPNR = 107, OPBETRAG = 0, GN = 1");
        book(106, 1200, 100100, "50", "0", "2023-02-10", "2023-02-10",
             "OPNR = 107, ARTOP = 11, KNROP = 60030, GN = 1");
        // 100101 (former resident): 200.00 heating, paid.
        book(108, 100101, 60040, "200", "0", "2023-04-30", "2023-04-30", "OPNR = 108, OPBETRAG = 0");
        book(109, 1200, 100101, "200", "0", "2023-04-30", "2023-04-30", "OPNR = 108, KNROP = 60040");
        // 100200: 100.00 owed in December, paid on 31.12. with value date 02.01.2024.
        book(111, 100200, 60030, "100", "0", "2023-12-01", "2023-12-01", "OPNR = 111, OPBETRAG = 0");
        book(110, 1200, 100200, "100", "0", "2023-12-31", "2024-01-02", "OPNR = 111, KNROP = 60030");
        // No advance payments: a charge of 25.00 to the cost account, housing money of an owner,
        // the cost account's year-end booking (238.00 at 19 %) and a bill of 50.00 at 7 % dated
        // 31.12.2023 with value date 05.01.2024.
        book(112, 100100, 40001, "25", "0", "2023-03-01", "2023-03-01", "GN = 0");
        book(113, 200100, 60150, "1000", "0", "2023-12-31", "2023-12-31", "OPNR = 113");
        book(114, 40001, 1200, "238", "19", "2023-12-31", "2023-12-31", "GN = 0");
        book(115, 40001, 1200, "50", "7", "2023-12-31", "2024-01-05", "GN = 0");
    }

    // One booking: debit account, credit account (house 1 on both sides), amount, VAT, dates and
    // further assignments.
    void book(int bnr, int soll, int haben, const char* betrag, const char* mwst, const char* datum,
              const char* wdatum, const char* more) {
        exec(QString("insert into BUCHUNG (BNR, ONRSOLL, KSOLL, ONRHABEN, KHABEN, BETRAG, MWST, DATUM, "
                     "WDATUM, GN) "
                     "values (%1, 1, %2, 1, %3, %4, %5, '%6', '%7', 0)")
                 .arg(bnr)
                 .arg(soll)
                 .arg(haben)
                 .arg(betrag)
                 .arg(mwst)
                 .arg(datum)
                 .arg(wdatum));
        exec(QString("update BUCHUNG set %1 where BNR = %2").arg(more).arg(bnr));
    }

    // ABR_VZ_BE rows as "KNR/VZPOS/GN" -> "paid|paid net|owed|owed net".
    QMap<QString, QString> vz(const QString& args) {
        QMap<QString, QString> r;
        for (auto q = open("select * from ABR_VZ_BE(" + args + ")"); !q->Eof(); q->Next()) {
            const QString key = QString("%1/%2/%3")
                                    .arg(q->FieldByName("KNR").AsInteger())
                                    .arg(q->FieldByName("VZPOS").AsInteger())
                                    .arg(q->FieldByName("GN").AsInteger());
            EXPECT_FALSE(r.contains(key)) << key.toStdString();
            r[key] = q->FieldByName("SUM_VZ").AsCurrency().ToString(2) + "|" +
                     q->FieldByName("SUM_VZ_NETTO").AsCurrency().ToString(4) + "|" +
                     q->FieldByName("SUM_VZ_SOLL").AsCurrency().ToString(2) + "|" +
                     q->FieldByName("SUM_VZ_NETTO_SOLL").AsCurrency().ToString(4);
            EXPECT_EQ(q->FieldByName("ENR").AsInteger(), q->FieldByName("KNR").AsInteger() % 100000 / 100);
        }
        return r;
    }
};

TEST_F(ProcTest, AdvancePaymentsByKindAndSettlementFlag) {
    const QMap<QString, QString> byValueDate = vz("1, '2023-01-01', '2023-12-31', 100000, 199999, 'N', 'J'");
    // 100100 kind 11, ordinary: owed 600.00 + 119.00 = 719.00, net 600 + 119 * 100 / 119 = 700;
    // paid 600.00 (share of the split payment) + 59.50 = 659.50, net 600 + 59.50 * 100 / 119 = 650.
    EXPECT_EQ(byValueDate.value("100100/11/0"), "659,50|650,0000|719,00|700,0000");
    // The February payment settles last year's result: paid only, flag 1.
    EXPECT_EQ(byValueDate.value("100100/11/1"), "50,00|50,0000|0,00|0,0000");
    EXPECT_EQ(byValueDate.value("100100/12/0"), "300,00|300,0000|300,00|300,0000");
    EXPECT_EQ(byValueDate.value("100101/12/0"), "200,00|200,0000|200,00|200,0000");
    // The payment of 100200 has its value date in 2024.
    EXPECT_EQ(byValueDate.value("100200/11/0"), "0,00|0,0000|100,00|100,0000");
    EXPECT_EQ(byValueDate.size(), 5); // the charge to 40001 and the owner's housing money are no part

    // By booking date the payment of 31.12.2023 counts.
    const QMap<QString, QString> byBookingDate =
        vz("1, '2023-01-01', '2023-12-31', 100000, 199999, 'N', 'N'");
    EXPECT_EQ(byBookingDate.value("100200/11/0"), "100,00|100,0000|100,00|100,0000");

    // Per unit the former resident counts under the unit's account: 300 + 200 heating.
    const QMap<QString, QString> perUnit = vz("1, '2023-01-01', '2023-12-31', 100000, 199999, 'J', 'J'");
    EXPECT_EQ(perUnit.value("100100/12/0"), "500,00|500,0000|500,00|500,0000");
    EXPECT_FALSE(perUnit.contains("100101/12/0"));

    // Owner accounts take the owner kinds; the range excludes everything else.
    const QMap<QString, QString> owners = vz("1, '2023-01-01', '2023-12-31', 200000, 299999, 'N', 'J'");
    ASSERT_EQ(owners.size(), 1);
    EXPECT_EQ(owners.value("200100/15/0"), "0,00|0,0000|1000,00|1000,0000");
    EXPECT_TRUE(vz("1, '2023-01-01', '2023-12-31', 100200, 100200, 'N', 'J'").contains("100200/11/0"));
    EXPECT_TRUE(vz("2, '2023-01-01', '2023-12-31', 100000, 199999, 'N', 'J'").isEmpty());
}

// An advance-payment account with several kinds: residents take the first resident kind by NR,
// owners the first owner kind; sums of two accounts of one kind come together.
TEST_F(ProcTest, AdvancePaymentAccountWithSeveralKinds) {
    for (const char* k :
         {"9001, 1, 'Heizung', 12", "9002, 1, 'Hausgeld Heizung', 15", "9003, 1, 'Betrieb', 11"})
        exec(QString("insert into VORAUSZ (NR, ONR, BEZ, KKLASSE, KNR, SOLL) values (%1, 60050, 1)").arg(k));
    book(120, 100200, 60050, "40", "0", "2023-05-01", "2023-05-01", "OPNR = 120, OPBETRAG = 0");
    book(121, 1200, 100200, "40", "0", "2023-05-03", "2023-05-03", "KNROP = 60050");
    book(122, 200100, 60050, "70", "0", "2023-05-01", "2023-05-01", "OPNR = 122");
    const QMap<QString, QString> r = vz("1, '2023-01-01', '2023-12-31', 100000, 299999, 'N', 'J'");
    EXPECT_EQ(r.value("100200/12/0"), "40,00|40,0000|40,00|40,0000");
    // 100200 kind 11: only the December position on 60030
    EXPECT_EQ(r.value("100200/11/0"), "0,00|0,0000|100,00|100,0000");
    // housing money 1000.00 on 60150 and 70.00 on 60050
    EXPECT_EQ(r.value("200100/15/0"), "0,00|0,0000|1070,00|1070,0000");
    EXPECT_EQ(r.size(), 7);
}

// Bookings without a settlement flag count as ordinary ones: one row with the flag 0.
TEST_F(ProcTest, AdvancePaymentsWithoutFlagCountWithTheOrdinaryOnes) {
    book(130, 100200, 60040, "80", "0", "2023-03-01", "2023-03-01", "OPNR = 130, OPBETRAG = 0, GN = NULL");
    book(131, 1200, 100200, "30", "0", "2023-03-05", "2023-03-05",
         "OPNR = 130, KNROP = 60040, MWSTOP = 0, GN = NULL");
    book(132, 100200, 60040, "119", "19", "2023-04-01", "2023-04-01", "OPNR = 132, OPBETRAG = 59.50");
    book(133, 1200, 100200, "59.50", "0", "2023-04-05", "2023-04-05",
         "OPNR = 132, KNROP = 60040, MWSTOP = 19");
    for (const char* einheit : {"'N'", "'J'"}) {
        const QMap<QString, QString> r =
            vz(QString("1, '2023-01-01', '2023-12-31', 100000, 199999, %1, 'J'").arg(einheit));
        // paid 30.00 + 59.50, net 30 + 59.50 * 100 / 119 = 80; owed 80.00 + 119.00, net 80 + 100
        EXPECT_EQ(r.value("100200/12/0"), "89,50|80,0000|199,00|180,0000") << einheit;
        EXPECT_EQ(r.value("100200/11/0"), "0,00|0,0000|100,00|100,0000") << einheit;
    }
}

TEST_F(ProcTest, SinglePaymentRowsAddUpToTheSums) {
    // Debit parts 101, 102, 104, 108, 111 and the payments 103 (two allocations), 105, 106, 109.
    auto q = open("select count(*) as n, sum(SUM_VZ) as vz, sum(SUM_VZ_SOLL) as soll from VZ_BE_DETAIL(1, "
                  "'2023-01-01', '2023-12-31', 100000, 199999, 'J')");
    EXPECT_EQ(q->FieldByName("N").AsInteger(), 10);
    // paid 900 + 59.50 + 50 + 200 = 1209.50; owed 600 + 300 + 119 + 200 + 100 = 1319.00
    EXPECT_EQ(q->FieldByName("VZ").AsCurrency(), M("1209,50"));
    EXPECT_EQ(q->FieldByName("SOLL").AsCurrency(), M("1319,00"));
    // The caller's sum per account, kind and flag over the payments before the period.
    auto before =
        open("select SUM(SUM_VZ_SOLL) as s from VZ_BE_DETAIL(1, '1900-01-01', '2022-12-31', 100000, "
             "199999, 'N') group by KNR, VZPOS, GN");
    ASSERT_FALSE(before->Eof());
    EXPECT_EQ(before->FieldByName("S").AsCurrency(), M("50,00"));
}

TEST_F(ProcTest, AdvancePaymentsOfOneAccount) {
    auto paid = open("select * from ABRECHNUNG_VZ(1, 100100, '2023-01-01', '2023-12-31', 'J', 'N')");
    // ordinary payments only: 659.50 operating costs (not the settlement of 50.00), 300.00 heating
    EXPECT_EQ(paid->FieldByName("BKVZ").AsCurrency(), M("659,50"));
    EXPECT_EQ(paid->FieldByName("HKVZ").AsCurrency(), M("300,00"));
    EXPECT_EQ(paid->FieldByName("BKVZ_NETTO").AsCurrency(), M("650,00"));
    auto owed = open("select * from ABRECHNUNG_VZ(1, 100100, '2023-01-01', '2023-12-31', 'N', 'N')");
    EXPECT_EQ(owed->FieldByName("BKVZ").AsCurrency(), M("719,00"));
    EXPECT_EQ(owed->FieldByName("HKVZ").AsCurrency(), M("300,00"));
    auto none = open("select * from ABRECHNUNG_VZ(1, 100200, '2023-01-01', '2023-12-31', 'J', 'N')");
    ASSERT_FALSE(none->Eof());
    EXPECT_EQ(none->FieldByName("BKVZ").AsCurrency(), M("0")); // value date 2024
    auto byBooking = open("select * from ABRECHNUNG_VZ(1, 100200, '2023-01-01', '2023-12-31', 'J', 'J')");
    EXPECT_EQ(byBooking->FieldByName("BKVZ").AsCurrency(), M("100,00"));
}

TEST_F(ProcTest, BalanceGrossAndNetByValueOrBookingDate) {
    // 40001 in 2023 by value date: debit 238.00 (19 %) minus credit 25.00 = 213.00;
    // net 238 * 100 / 119 - 25 = 200 - 25 = 175.
    auto v = open("select * from KONTOSALDO(1, 40001, '2023-01-01', '2023-12-31', 'J')");
    EXPECT_EQ(v->FieldByName("SALDO").AsCurrency(), M("213,00"));
    EXPECT_EQ(v->FieldByName("SALDONETTO").AsCurrency(), M("175,00"));
    // By booking date the bill of 50.00 at 7 % counts as well: 263.00; net 175 + 5000 / 107
    // = 175 + 46.7290 = 221.7290.
    auto b = open("select * from KONTOSALDO(1, 40001, '2023-01-01', '2023-12-31', 'N')");
    EXPECT_EQ(b->FieldByName("SALDO").AsCurrency(), M("263,00"));
    EXPECT_EQ(b->FieldByName("SALDONETTO").AsCurrency(), M("221,729"));
    // Resident 100100: debits 600 + 300 + 119 + 25 = 1044.00, credits 900 + 59.50 + 50 = 1009.50.
    auto r = open("select * from KONTOSALDO(1, 100100, '2023-01-01', '2023-12-31', 'J')");
    EXPECT_EQ(r->FieldByName("SALDO").AsCurrency(), M("34,50"));
    // An account without bookings gives one row of zeros.
    auto e = open("select * from KONTOSALDO(1, 40099, '2023-01-01', '2023-12-31', 'J')");
    ASSERT_FALSE(e->Eof());
    EXPECT_EQ(e->FieldByName("SALDO").AsCurrency(), M("0"));
    EXPECT_EQ(e->FieldByName("SALDONETTO").AsCurrency(), M("0"));
}

TEST_F(ProcTest, BalanceSplitByVatRate) {
    auto q = open("select * from KONTOSALDO_UST(1, 40001, '2023-01-01', '2023-12-31', 'N')");
    EXPECT_EQ(q->FieldByName("SALDO").AsCurrency(), M("263,00"));
    // rising rates: 0 % (the credit of 25.00), 7 % (50 * 100 / 107), 19 % (238 * 100 / 119)
    EXPECT_EQ(q->FieldByName("MWST1").AsCurrency(), M("0"));
    EXPECT_EQ(q->FieldByName("NETTO1").AsCurrency(), M("-25"));
    EXPECT_EQ(q->FieldByName("MWST2").AsCurrency(), M("7"));
    EXPECT_EQ(q->FieldByName("NETTO2").AsCurrency(), M("46,729"));
    EXPECT_EQ(q->FieldByName("MWST3").AsCurrency(), M("19"));
    EXPECT_EQ(q->FieldByName("NETTO3").AsCurrency(), M("200"));
    EXPECT_EQ(q->FieldByName("NETTO4").AsCurrency(), M("0"));
    EXPECT_EQ(q->FieldByName("SALDONETTO").AsCurrency(), M("221,729"));
}

TEST_F(ProcTest, BalanceBeforeADay) {
    const std::tuple<const char*, const char*> cases[] = {
        {"1, 40001, '2024-01-01', 'N', 'J'", "213,00"},  // 238 - 25, value dates before 2024
        {"1, 40001, '2024-01-01', 'N', 'N'", "263,00"},  // plus the bill booked 31.12.2023
        {"1, 40001, '2024-01-01', 'J', 'J'", "238,00"},  // debit side alone
        {"1, 40001, '2023-12-31', 'N', 'J'", "-25,00"},  // the day itself does not count
        {"1, 100100, '2023-01-01', 'N', 'J'", "50,00"}}; // last year's arrears
    for (const auto& [args, saldo] : cases)
        EXPECT_EQ(
            open(QString("select * from KONTOSALDO_ALT(%1)").arg(args))->FieldByName("SALDO").AsCurrency(),
            M(saldo))
            << args;
}

TEST_F(ProcTest, OpenItemsOfADebitPosition) {
    // An open split on 100200 (400 + 200), a half-paid single position and a credit of 30.00.
    book(116, 100200, 60030, "400", "0", "2023-12-31", "2023-12-31",
         "OPNR = 116, SPLITNR = 116, OPBETRAG = 400");
    book(117, 100200, 60040, "200", "0", "2023-12-31", "2023-12-31",
         "OPNR = 116, SPLITNR = 116, OPBETRAG = 200");
    exec("insert into SPLITBUCH (BNR, BETRAG, OPBETRAG) values (116, 600, 600)");
    book(118, 100200, 60040, "-30", "0", "2023-12-31", "2023-11-30", "OPNR = 118, OPBETRAG = -30");

    auto s = open("select * from OFFENE_SOLLSTELLUNGEN_DIREKT(117)");
    ASSERT_EQ(s->RecordCount(), 1);
    EXPECT_EQ(s->FieldByName("BNR").AsInteger(), 116); // the split as a whole
    EXPECT_EQ(s->FieldByName("SPLITNR").AsInteger(), 116);
    EXPECT_EQ(s->FieldByName("OPBETRAG").AsCurrency(), M("600"));
    EXPECT_EQ(s->FieldByName("ONR").AsInteger(), 1);
    EXPECT_EQ(s->FieldByName("KNR").AsInteger(), 100200);
    EXPECT_EQ(s->FieldByName("KKLASSE").AsInteger(), 60);
    EXPECT_EQ(s->FieldByName("ISDEBITOR").AsInteger(), 1);
    EXPECT_TRUE(s->FieldByName("LBNR").IsNull());

    auto h = open("select * from OFFENE_SOLLSTELLUNGEN_DIREKT(104)");
    ASSERT_EQ(h->RecordCount(), 1);
    EXPECT_TRUE(h->FieldByName("SPLITNR").IsNull());
    EXPECT_EQ(h->FieldByName("OPBETRAG").AsCurrency(), M("59,50"));
    EXPECT_EQ(h->FieldByName("ARTOP").AsInteger(), 11);
    EXPECT_EQ(h->FieldByName("KNROP").AsInteger(), 60030);
    EXPECT_EQ(h->FieldByName("MWST").AsCurrency(), M("19"));
    EXPECT_EQ(h->FieldByName("WDATUM").AsDate(), QDate(2023, 6, 15));

    auto c = open("select * from OFFENE_SOLLSTELLUNGEN_DIREKT(118)");
    ASSERT_EQ(c->RecordCount(), 1);
    EXPECT_EQ(c->FieldByName("ISDEBITOR").AsInteger(), 2);
    EXPECT_EQ(c->FieldByName("ARTOP").AsInteger(), 12);

    // Settled positions and unknown numbers have no open item.
    for (int bnr : {101, 102, 108, 999})
        EXPECT_TRUE(open(QString("select * from OFFENE_SOLLSTELLUNGEN_DIREKT(%1)").arg(bnr))->Eof()) << bnr;
}

TEST_F(ProcTest, BookingPropertiesOfADebitAccount) {
    exec("update BEWOHNER set BLASTJA = 'J', BMWSTAUSW = 'J', BMWSTSATZ = 1 where ONR = 1 and KNR = 100100");
    exec("update EIGENTUEMER set ELASTJA = null, EMWSTAUSW = 'N', EMWSTSATZ = 2 where ONR = 1 and KNR = "
         "200100");
    const std::tuple<int, const char*> cases[] = {
        {100100, "J J N 1 7"}, {100200, "N N N 0 7"}, {200100, "N N N 2 7"}, {40001, "N N N 0 7"}};
    for (const auto& [knr, expected] : cases) {
        auto q = open(QString("select * from SOLLBUCH_GET_ART_MWST(1, %1)").arg(knr));
        EXPECT_EQ(QString("%1 %2 %3 %4 %5")
                      .arg(q->FieldByName("ISLASTSCHR").AsString())
                      .arg(q->FieldByName("ISGEWERBLICH").AsString())
                      .arg(q->FieldByName("AUSTRIA").AsString())
                      .arg(q->FieldByName("MWSTSATZ").AsInteger())
                      .arg(q->FieldByName("GKONTO").AsInteger()),
                  QString(expected))
            << knr;
    }
    exec("update STATUS set LAND = 2 where NR = 1");
    EXPECT_EQ(open("select * from SOLLBUCH_GET_ART_MWST(1, 100100)")->FieldByName("AUSTRIA").AsString(), "J");
}

TEST_F(ProcTest, HouseListInTheOrderOfTheHouseSelector) {
    exec("insert into OBJEKTE (ONR, OBEZ, VERWNR) values (12, 'B-Haus', 2)");
    exec("insert into OBJEKTE (ONR, OBEZ, VERWNR, LEVBANKNR) values (3, 'A-Haus', 1, 8)");
    exec("insert into OBJEKTE (ONR, OBEZ) values (997, 'Musterhaus')");
    exec("insert into OBJEKTE (ONR, OBEZ) values (0, 'Alle Häuser')");
    exec("insert into OBJEKTE (ONR, OBEZ) values (-1, 'Vorlage')");
    exec("insert into OBJBANKEN (ONR, BANKNR, KNR) values (12, 9, 1201)");
    auto list = [&](const QString& args) {
        QStringList r;
        for (auto q = open("select * from GET_HAUSLIST(" + args + ")"); !q->Eof(); q->Next())
            r << QString::number(q->FieldByName("ONR").AsInteger()) + ":" + q->FieldByName("OBEZ").AsString();
        return r.join(' ');
    };
    EXPECT_EQ(list("-1, -1"), "1:Haus 3:A-Haus 12:B-Haus 997:Musterhaus");
    EXPECT_EQ(list("-1, 2"), "12:B-Haus");
    EXPECT_EQ(list("8, -1"), "3:A-Haus");
    EXPECT_EQ(list("9, -1"), "12:B-Haus");
    EXPECT_EQ(list("7, 1"), ""); // house 1 has no manager 1
    auto q = open("select * from GET_HAUSLIST(-1, -1)");
    EXPECT_EQ(q->FieldByName("OSTRASSE").AsString(), "Weg 1");
    EXPECT_EQ(q->FieldByName("OPLZORT").AsString(), "1 Ort");
}

TEST_F(ProcTest, SingleAccountStatementRowsAndRunningBalance) {
    struct Row {
        int bnr;
        const char *miete, *bk, *hk, *hausgeld, *saldo, *ust;
        const char *isop, *isgn;
    };
    // Balance before 2023: last year's arrears -50.00. Debits count negative, payments positive.
    const Row expected[] = {
        {106, "0", "50", "0", "50", "0", "0", "N", "J"},           // settles the arrears (GN 1)
        {112, "0", "0", "0", "-25", "-25", "0", "N", "N"},         // no advance payment
        {104, "0", "-119", "0", "-119", "-144", "-19", "J", "N"},  // 119 - 119 * 100 / 119 = 19 VAT
        {105, "0", "59,5", "0", "59,5", "-84,5", "9,5", "N", "N"}, // at the settled item's 19 %
        {101, "0", "-600", "0", "-600", "-684,5", "0", "J", "N"},
        {102, "0", "0", "-300", "-300", "-984,5", "0", "J", "N"},
        {103, "0", "600", "300", "900", "-84,5", "0", "N", "N"}, // split over the two kinds
    };
    auto q =
        open("select * from EINZKAUS(1, 100100, '2023-01-01', '2023-12-31', 'J', 'N') order by Datum, BNR");
    ASSERT_EQ(q->RecordCount(), 7);
    for (const Row& r : expected) {
        ASSERT_FALSE(q->Eof());
        EXPECT_EQ(q->FieldByName("BNR").AsInteger(), r.bnr);
        EXPECT_EQ(q->FieldByName("MIETE").AsCurrency(), M(r.miete)) << r.bnr;
        EXPECT_EQ(q->FieldByName("BK").AsCurrency(), M(r.bk)) << r.bnr;
        EXPECT_EQ(q->FieldByName("HK").AsCurrency(), M(r.hk)) << r.bnr;
        EXPECT_EQ(q->FieldByName("HAUSGELD").AsCurrency(), M(r.hausgeld)) << r.bnr;
        EXPECT_EQ(q->FieldByName("SALDO").AsCurrency(), M(r.saldo)) << r.bnr;
        EXPECT_EQ(q->FieldByName("USTBETRAG").AsCurrency(), M(r.ust)) << r.bnr;
        EXPECT_EQ(q->FieldByName("ISOP").AsString(), r.isop) << r.bnr;
        EXPECT_EQ(q->FieldByName("ISGN").AsString(), r.isgn) << r.bnr;
        q->Next();
    }
    // The counter account's name; value date and booking date.
    auto c = open("select * from EINZKAUS(1, 100100, '2023-01-01', '2023-12-31', 'J', 'N') where BNR = 112");
    EXPECT_EQ(c->FieldByName("BEMERKUNG").AsString(), "Wasser");
    EXPECT_EQ(c->FieldByName("DATUM").AsDate(), QDate(2023, 3, 1));
    EXPECT_EQ(c->FieldByName("DATUM2").AsDate(), QDate(2023, 3, 1));

    // Without debit positions only the payments and the charge remain; the balance stays true.
    QStringList rows;
    for (auto p = open(
             "select * from EINZKAUS(1, 100100, '2023-01-01', '2023-12-31', 'J', 'J') order by Datum, BNR");
         !p->Eof(); p->Next())
        rows << QString::number(p->FieldByName("BNR").AsInteger()) + ":" +
                    p->FieldByName("SALDO").AsCurrency().ToString(2);
    EXPECT_EQ(rows.join(' '), "106:0,00 112:-25,00 105:-84,50 103:-84,50");

    // 100200 by booking date: the payment dated 31.12.2023 (value date 2024) is in; DATUM2 is its
    // booking date.
    auto d = open("select * from EINZKAUS(1, 100200, '2023-01-01', '2023-12-31', 'N', 'N') where BNR = 110");
    ASSERT_FALSE(d->Eof());
    EXPECT_EQ(d->FieldByName("DATUM").AsDate(), QDate(2024, 1, 2));
    EXPECT_EQ(d->FieldByName("DATUM2").AsDate(), QDate(2023, 12, 31));
    EXPECT_EQ(d->FieldByName("SALDO").AsCurrency(), M("0"));
}

} // namespace
