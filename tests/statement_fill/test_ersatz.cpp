// A tenant statement writes its cost lines over the house's earlier ones: a second run, after the
// house changed, gives the same lines in the same order as a run on the house without earlier lines,
// and takes the earlier numbers of each account in turn. A line equal to the earlier one in every
// column is not written again.

#include "FillEnv.h"

#include <map>

namespace filltest {

namespace {

struct Fall {
    const char* name;
    const char* vorher;    // before the first run (none: "")
    const char* aendern;   // between the runs (statements separated by ';')
    QList<int> auswahl;    // the chosen accounts (none: all)
    double rKAnteilA40000; // Anton Albers's garden line after the second run
    int iZeilenA;          // and his lines: one per cost account with a key, the heating line
    bool bErsetzt = true;  // the earlier lines are written over (not deleted first)
};

void PrintTo(const Fall& f, std::ostream* os) {
    *os << f.name;
}

// A cost line without its number, as text.
QString ohneNr(const QString& zeile) {
    return zeile.section(QLatin1Char('|'), 1);
}

class ErsatzBasis : public FillTest {
protected:
    void abrechnen(const QList<int>& auswahl) {
        TAbrAuswDaten dlg;
        dlg.dtAbrVon = AbrFixture::AbrVon();
        dlg.dtAbrBis = AbrFixture::AbrBis();
        dlg.iGewaehltKNRList = auswahl;
        dlg.bTeilauswahl = !auswahl.isEmpty();
        QString sFehler;
        ASSERT_TRUE(mAbrechnungErstellen(optionen(), dlg, sFehler)) << sFehler.toStdString();
    }
    // The house's cost lines by account in the order of their numbers.
    static QStringList zeilen() {
        TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
        q.SetSQL(QStringLiteral("select * from NKDETAIL where ONR = 500 order by KNR, NR"));
        q.Open();
        return testsupport::Rows(q);
    }
    // Number → account of the house's cost lines.
    std::map<int, int> nummern() {
        std::map<int, int> m;
        TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
        q.SetSQL(QStringLiteral("select NR, KNR from NKDETAIL where ONR = 500"));
        for (q.Open(); !q.Eof(); q.Next())
            m[q.Fields(0).AsInteger()] = q.Fields(1).AsInteger();
        return m;
    }
};

class ErsatzTest : public ErsatzBasis, public ::testing::WithParamInterface<Fall> {};

TEST_P(ErsatzTest, GleicheZeilenWieOhneFruehereErgebnisse) {
    const Fall& f = GetParam();
    aufbauen([&f](TestDatabase& db) {
        if (*f.vorher) db.exec(QString::fromLatin1(f.vorher));
    });
    abrechnen({});
    const std::map<int, int> frueher = nummern();
    ASSERT_GT(frueher.size(), 10u);
    std::map<int, int> frueherJeKonto;
    for (const auto& [nr, knr] : frueher)
        ++frueherJeKonto[knr];

    for (const QString& sql : QString::fromLatin1(f.aendern).split(QLatin1Char(';')))
        exec(sql);
    Main_DM->IBTransaction1.CommitRetaining();
    abrechnen(f.auswahl);
    const QStringList ersetzt = zeilen();
    const std::map<int, int> jetzt = nummern();
    EXPECT_NEAR(kanteil(A, QStringLiteral("40000")), f.rKAnteilA40000, 0.001);
    EXPECT_EQ(anzahl(QStringLiteral("select count(*) from NKDETAIL where ONR = 500 and KNR = %1").arg(A)),
              f.iZeilenA);

    std::map<int, int> jetztJeKonto;
    for (const auto& [nr, knr] : jetzt)
        ++jetztJeKonto[knr];
    // A selection settles only its accounts: the others' earlier lines are gone, as after a delete.
    for (const auto& [knr, n] : jetztJeKonto)
        if (!f.auswahl.isEmpty()) EXPECT_TRUE(f.auswahl.contains(knr)) << "Konto " << knr;
    if (f.bErsetzt) {
        // Every line that kept an earlier number kept its account's; an account takes as many
        // earlier numbers as it has lines now, at most as many as it had.
        int iGenommen = 0;
        for (const auto& [nr, knr] : jetzt) {
            const auto it = frueher.find(nr);
            if (it == frueher.end()) continue;
            EXPECT_EQ(it->second, knr) << "Nummer " << nr;
            ++iGenommen;
        }
        int iErwartet = 0;
        for (const auto& [knr, n] : jetztJeKonto)
            iErwartet += std::min(n, frueherJeKonto[knr]);
        EXPECT_EQ(iGenommen, iErwartet);
    }

    // The same house without earlier lines.
    exec(QStringLiteral("delete from NKDETAIL where ONR = 500"));
    Main_DM->IBTransaction1.CommitRetaining();
    abrechnen(f.auswahl);
    const QStringList frisch = zeilen();
    ASSERT_EQ(ersetzt.size(), frisch.size());
    for (qsizetype i = 0; i < frisch.size(); ++i)
        EXPECT_EQ(ohneNr(ersetzt[i]), ohneNr(frisch[i])) << "Zeile " << i;
}

// The garden costs 1200.00 by 50 of 200 m² give Anton Albers 300.00, 1300.00 give 325.00. The area
// is a share of the flats: an account left out of the run leaves its flat's 80 m² in the total.
INSTANTIATE_TEST_SUITE_P(
    Lauf, ErsatzTest,
    ::testing::Values(Fall{"BetragGeaendert",
                           "",
                           "update BUCHUNG set BETRAG = BETRAG + 100 where ONRSOLL = 500 and KSOLL = 40000",
                           {},
                           325.00,
                           4},
                      Fall{"WenigerZeilen",
                           "",
                           "update KONTEN set KUSCHLPROZ1 = 0 where ONR = 500 and KNR = 40004",
                           {},
                           300.00,
                           3},
                      Fall{"MehrZeilen",
                           "update KONTEN set KUSCHLPROZ1 = 0 where ONR = 500 and KNR = 40004",
                           "update KONTEN set KUSCHLPROZ1 = 10000 where ONR = 500 and KNR = 40004",
                           {},
                           300.00,
                           4},
                      Fall{"KontoNichtMehrImLauf",
                           "",
                           "update KONTEN set KABRECHNEN = 0 where ONR = 500 and KNR = 100300",
                           {},
                           300.00,
                           4},
                      // The generator behind the earlier numbers: a new number could be one of
                      // them, so they are deleted first.
                      Fall{"GeneratorZurueck",
                           "update KONTEN set KUSCHLPROZ1 = 0 where ONR = 500 and KNR = 40004",
                           "alter sequence NKDETAIL_NR_GEN restart with 0;"
                           "update KONTEN set KUSCHLPROZ1 = 10000 where ONR = 500 and KNR = 40004",
                           {},
                           300.00,
                           4,
                           false},
                      Fall{"Teilauswahl",
                           "",
                           "update BUCHUNG set BETRAG = BETRAG + 100 where ONRSOLL = 500 and KSOLL = 40000",
                           {A, C},
                           325.00,
                           4}),
    [](const ::testing::TestParamInfo<Fall>& i) { return std::string(i.param.name); });

// Number → (record version, cost account, name) of the house's cost lines.
std::map<int, QStringList> staende() {
    std::map<int, QStringList> m;
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    q.SetSQL(QStringLiteral("select NR, RDB$RECORD_VERSION, KANRS, KNAME from NKDETAIL where ONR = 500"));
    for (q.Open(); !q.Eof(); q.Next())
        m[q.Fields(0).AsInteger()] = {q.Fields(1).AsString(), q.Fields(2).AsString(), q.Fields(3).AsString()};
    return m;
}

using UnberuehrtTest = ErsatzBasis;

// The numbers of the house's cost lines in ascending order.
QList<int> nummernDesHauses() {
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    q.SetSQL(QStringLiteral("select NR from NKDETAIL where ONR = 500 order by NR"));
    QList<int> nr;
    for (q.Open(); !q.Eof(); q.Next())
        nr << q.Fields(0).AsInteger();
    return nr;
}

// The garden costs change and the name of cost account 40004 gains a trailing blank: the lines of
// both are written anew (the blank stored), every other line keeps its record version.
TEST_F(UnberuehrtTest, GleicheZeilenWerdenNichtNeuGeschrieben) {
    aufbauen();
    abrechnen({});
    const std::map<int, QStringList> vorher = staende();
    exec(QStringLiteral("update BUCHUNG set BETRAG = BETRAG + 100 where ONRSOLL = 500 and KSOLL = 40000"));
    exec(QStringLiteral("update KONTEN set KBEZ = KBEZ || ' ' where ONR = 500 and KNR = 40004"));
    Main_DM->IBTransaction1.CommitRetaining();
    abrechnen({});
    const std::map<int, QStringList> nachher = staende();
    EXPECT_NEAR(kanteil(A, QStringLiteral("40000")), 325.00, 0.001);
    ASSERT_EQ(nachher.size(), vorher.size());
    int iNeu = 0, iGleich = 0;
    for (const auto& [nr, z] : nachher) {
        const auto it = vorher.find(nr);
        ASSERT_NE(it, vorher.end()) << "Nummer " << nr;
        const bool bGeaendert = z[1] == QStringLiteral("40000") || z[1] == QStringLiteral("40004");
        if (bGeaendert) {
            EXPECT_NE(z[0], it->second[0]) << "Nummer " << nr << " " << z[1].toStdString();
            ++iNeu;
        } else {
            EXPECT_EQ(z[0], it->second[0]) << "Nummer " << nr << " " << z[1].toStdString();
            ++iGleich;
        }
        if (z[1] == QStringLiteral("40004")) {
            EXPECT_TRUE(z[2].endsWith(QLatin1Char(' '))) << z[2].toStdString();
            EXPECT_EQ(z[2], it->second[2] + QLatin1Char(' '));
        }
    }
    EXPECT_GE(iNeu, 8);
    EXPECT_GE(iGleich, 8);
}

// Account A's numbers have a gap after a run that gave it one line more (the new number lies above
// the house's earlier ones): a third run on the unchanged house reads them one by one and leaves
// every line as it is.
TEST_F(UnberuehrtTest, NummernMitLueckeBleibenUnberuehrt) {
    aufbauen([](TestDatabase& db) {
        db.exec(QStringLiteral("update KONTEN set KUSCHLPROZ1 = 0 where ONR = 500 and KNR = 40004"));
    });
    abrechnen({});
    exec(QStringLiteral("update KONTEN set KUSCHLPROZ1 = 10000 where ONR = 500 and KNR = 40004"));
    Main_DM->IBTransaction1.CommitRetaining();
    abrechnen({});
    const std::map<int, QStringList> zweiter = staende();
    ASSERT_EQ(anzahl(QStringLiteral("select count(*) from NKDETAIL where ONR = 500 and KNR = %1").arg(A)), 4);
    ASSERT_NE(
        anzahl(
            QStringLiteral("select max(NR) - min(NR) + 1 from NKDETAIL where ONR = 500 and KNR = %1").arg(A)),
        4);
    abrechnen({});
    EXPECT_EQ(staende(), zweiter);
    EXPECT_NEAR(kanteil(A, QStringLiteral("40000")), 300.00, 0.001);
}

// Three more flats far apart in their account numbers (120000, 140000, 160000): the earlier lines are
// read in ranges of accounts, and after a range whose lines all differ from their earlier rows the next
// ranges are read without the rows. Every line of the changed run differs (costs, names and heating
// shares changed), so each is written, also where its earlier row was not read, and the lines equal
// those of the same run on the house without earlier lines.
TEST_F(UnberuehrtTest, GeaenderterLaufUeberDreiKontenbereicheSchreibtJedeZeile) {
    const int konten[] = {120000, 140000, 160000};
    aufbauen([&konten](TestDatabase& db) {
        for (int knr : konten) {
            const int enr = (knr - 100000) / 100;
            db.exec(QStringLiteral("insert into WOHNUNG (ONR, ENR, ART, EBEZ) values (500, %1, 'Wohnung', "
                                   "'Wohnung %1')")
                        .arg(enr));
            db.exec(QStringLiteral("update BEWOHNER set BEWNR = (select BEWNR from BEWADR where MIETERNR = "
                                   "'501'), VBEGINN = '2020-01-01' where ONR = 500 and KNR = %1")
                        .arg(knr));
            db.exec(
                QStringLiteral("update KONTEN set KBEZ = 'Mieter %1', EA = 6, INAKTIV = 'N', KABRECHNEN = "
                               "1, IHRABRVON = '2023-01-01', IHRABRBIS = '2023-12-31' where ONR = 500 and "
                               "KNR = %1")
                    .arg(knr));
            db.exec(QStringLiteral("update ANTEILE set S3 = 40, HEIZK = 100 where ONR = 500 and KNR = %1")
                        .arg(knr));
        }
    });
    abrechnen({});
    for (int knr : konten)
        ASSERT_GE(
            anzahl(QStringLiteral("select count(*) from NKDETAIL where ONR = 500 and KNR = %1").arg(knr)), 2)
            << knr;
    exec(QStringLiteral("update BUCHUNG set BETRAG = BETRAG + 100 where ONRSOLL = 500 and KSOLL < 100000"));
    exec(QStringLiteral("update KONTEN set KBEZ = KBEZ || ' neu' where ONR = 500 and KNR < 100000"));
    exec(QStringLiteral("update ANTEILE set HEIZK = HEIZK + 10 where ONR = 500"));
    Main_DM->IBTransaction1.CommitRetaining();
    abrechnen({});
    const QStringList ersetzt = zeilen();

    exec(QStringLiteral("delete from NKDETAIL where ONR = 500"));
    Main_DM->IBTransaction1.CommitRetaining();
    abrechnen({});
    const QStringList frisch = zeilen();
    ASSERT_EQ(ersetzt.size(), frisch.size());
    for (qsizetype i = 0; i < frisch.size(); ++i)
        EXPECT_EQ(ohneNr(ersetzt[i]), ohneNr(frisch[i])) << "Zeile " << i;
}

// Earlier lines of five accounts far apart, each in a range of its own, read as the accounts ask for
// them; an account's numbers come in ascending order. After a range whose compared lines all differed
// the next two ranges are read without their rows (their lines are written without a comparison), the
// third is compared again. The numbers no account took are deleted at the end.
TEST_F(UnberuehrtTest, FruehereZeilenWerdenJeKontenbereichGelesen) {
    aufbauen();
    exec(QStringLiteral("delete from NKDETAIL where ONR = 500"));
    const int konten[] = {100100, 120000, 140000, 160000, 180000};
    for (int k = 0; k < 5; ++k)
        for (int i = 2; i >= 0; --i)
            exec(QStringLiteral(
                     "insert into NKDETAIL (NR, HAUPT_NR, ONR, KNR, NAME) values (%1, 0, 500, %2, 'Z%1')")
                     .arg(1000 + 10 * k + i)
                     .arg(konten[k]));
    Main_DM->IBTransaction1.CommitRetaining();

    TFruehereZeilen f(500);
    ASSERT_TRUE(f.Vorhanden());
    f.Spalten(QStringLiteral("NKDETAIL"), QStringLiteral("NR, KNR, NAME"), 0, 1);
    EXPECT_EQ(f.Nimm(konten[0]), 1000);
    EXPECT_EQ(f.Nimm(konten[0]), 1001);
    const std::vector<TValue>* z = f.Zeile(1000);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ((*z)[2].AsString(), QStringLiteral("Z1000"));
    f.Verglichen(false);
    f.Verglichen(false);
    EXPECT_EQ(f.Nimm(konten[1]), 1010);
    EXPECT_EQ(f.Zeile(1010), nullptr);
    EXPECT_EQ(f.Nimm(konten[2]), 1020);
    EXPECT_EQ(f.Nimm(konten[2]), 1021);
    EXPECT_EQ(f.Nimm(konten[2]), 1022);
    EXPECT_EQ(f.Nimm(konten[2]), std::nullopt);
    EXPECT_EQ(f.Zeile(1020), nullptr);
    EXPECT_EQ(f.Nimm(konten[3]), 1030);
    ASSERT_NE(f.Zeile(1030), nullptr);
    EXPECT_EQ(f.Nimm(130000), std::nullopt); // no earlier lines
    f.RestLoeschen();

    const QList<int> uebrig = nummernDesHauses();
    EXPECT_EQ(uebrig, (QList<int>{1000, 1001, 1010, 1020, 1021, 1022, 1030}));
}

// A range read without its rows: an account whose numbers have gaps gets them in ascending order as
// well as one without; the numbers left over are deleted at the end.
TEST_F(UnberuehrtTest, NummernMitLueckeOhneZeilenGelesen) {
    aufbauen();
    exec(QStringLiteral("delete from NKDETAIL where ONR = 500"));
    const std::pair<int, int> zeilen[] = {{1000, 100100}, {1015, 120000}, {1010, 120000},
                                          {1012, 120000}, {1021, 140000}, {1020, 140000}};
    for (const auto& [nr, knr] : zeilen)
        exec(QStringLiteral(
                 "insert into NKDETAIL (NR, HAUPT_NR, ONR, KNR, NAME) values (%1, 0, 500, %2, 'Z%1')")
                 .arg(nr)
                 .arg(knr));
    Main_DM->IBTransaction1.CommitRetaining();

    TFruehereZeilen f(500);
    f.Spalten(QStringLiteral("NKDETAIL"), QStringLiteral("NR, KNR, NAME"), 0, 1);
    EXPECT_EQ(f.Nimm(100100), 1000);
    f.Verglichen(false);
    EXPECT_EQ(f.Nimm(120000), 1010);
    EXPECT_EQ(f.Zeile(1010), nullptr);
    EXPECT_EQ(f.Nimm(120000), 1012);
    EXPECT_EQ(f.Nimm(140000), 1020);
    f.RestLoeschen();

    const QList<int> uebrig = nummernDesHauses();
    EXPECT_EQ(uebrig, (QList<int>{1000, 1010, 1012, 1020}));
}

// After two ranges read without their rows, the range compared again holds only the next few
// accounts (an eighth of a range); the account after them starts a range of its own.
TEST_F(UnberuehrtTest, NachBereichenOhneVergleichWirdEineStichprobeVerglichen) {
    aufbauen();
    exec(QStringLiteral("delete from NKDETAIL where ONR = 500"));
    const int konten[] = {100100, 120000, 140000, 141000, 145000};
    for (int k = 0; k < 5; ++k)
        exec(QStringLiteral(
                 "insert into NKDETAIL (NR, HAUPT_NR, ONR, KNR, NAME) values (%1, 0, 500, %2, 'Z%1')")
                 .arg(1000 + 10 * k)
                 .arg(konten[k]));
    Main_DM->IBTransaction1.CommitRetaining();

    TFruehereZeilen f(500);
    f.Spalten(QStringLiteral("NKDETAIL"), QStringLiteral("NR, KNR, NAME"), 0, 1);
    EXPECT_EQ(f.Nimm(konten[0]), 1000);
    ASSERT_NE(f.Zeile(1000), nullptr);
    f.Verglichen(false);
    EXPECT_EQ(f.Nimm(konten[1]), 1010);
    EXPECT_EQ(f.Zeile(1010), nullptr);
    EXPECT_EQ(f.Nimm(konten[2]), 1020);
    EXPECT_EQ(f.Zeile(1020), nullptr);
    // The sample: 141000 lies within an eighth of the range after 140000, 145000 beyond it.
    EXPECT_EQ(f.Nimm(konten[3]), 1030);
    ASSERT_NE(f.Zeile(1030), nullptr);
    EXPECT_EQ((*f.Zeile(1030))[2].AsString(), QStringLiteral("Z1030"));
    EXPECT_EQ(f.Zeile(1040), nullptr);
    f.Verglichen(true);
    EXPECT_EQ(f.Nimm(konten[4]), 1040);
    ASSERT_NE(f.Zeile(1040), nullptr);
    EXPECT_EQ(f.Zeile(1030), nullptr);
}

} // namespace

} // namespace filltest
