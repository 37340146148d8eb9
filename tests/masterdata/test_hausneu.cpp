// A new house before the house dialog shows it: number, defaults, the accounts and keys of chart 13, a
// failure half-way that leaves no trace, another PC making a house of the same number at the same
// moment, and the houses that a program ended before their first save leaves for the next start.

#include "MDEnv.h"
#include "masterdata/uHausKopie.h"
#include "masterdata/uHausNeu.h"

#include <QDate>

using mdtest::MDTest;

namespace {

class HausNeu : public MDTest {
protected:
    void SetUp() override {
        MDTest::SetUp();
        Vars->iAktVerw = Wert(QStringLiteral("select verwnr from objekte where onr = 997")).toInt();
        Vars->iAktObj = 997;
    }
    // What the program's own connection sees: its rows not yet committed too.
    static QVariant Eigen(const QString& sql) {
        TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
        q.SetSQL(sql);
        q.Open();
        return q.Eof() ? QVariant() : q.Fields(0).Value();
    }
    int Zahl(const QString& sql, int onr) { return Eigen(sql.arg(onr)).toInt(); }
    // A statement of another PC's program, left uncommitted.
    static void Andere(testsupport::TestDatabase::Conn& c, const QString& sql) {
        TIBSQL s(c.db.get(), c.tr.get());
        s.SetSQL(sql);
        s.ExecQuery();
    }
};

TEST_F(HausNeu, NewHouseHasTheChartsAccountsAndKeys) {
    for (int onr : {1, 2, 4})
        env->data().exec(
            QStringLiteral("insert into OBJEKTE (ONR, OBEZ, BSONST) values (%1, 'H', 0)").arg(onr));
    int nr = 0;
    ASSERT_TRUE(mNeuesHausAnlegen(nr));
    EXPECT_EQ(nr, 3);
    EXPECT_EQ(Vars->iAktObj, 3);
    EXPECT_EQ(boxen.count(), 0) << boxen.texts().join('\n').toStdString();
    // The row waits in edit state for the dialog, with its period.
    TIBDataSet& o = Main_DM->ObjekteIBDataset;
    EXPECT_EQ(o.State(), TDataSetState::Edit);
    const int jahr = QDate::currentDate().year();
    EXPECT_EQ(o.FieldByName(QStringLiteral("BKVON")).AsDate(), QDate(jahr, 1, 1));
    EXPECT_EQ(o.FieldByName(QStringLiteral("BKBIS")).AsDate(), QDate(jahr, 12, 31));

    const QString konten = QStringLiteral("select count(*) from konten where onr = %1");
    // Nothing is committed before the house dialog's save: a program ended now leaves no house.
    for (const char* t : {"OBJEKTE", "KONTEN", "BUSCHLU", "EUSCHLU", "VORAUSZ"})
        EXPECT_EQ(
            Wert(QStringLiteral("select count(*) from %1 where onr = 3").arg(QString::fromLatin1(t))).toInt(),
            0)
            << t;
    const int vorlage = Anzahl(QStringLiteral(
        "select count(*) from stammkto where onr = 13 and (kbew = 'J' or kbew is null) and knr < 100000"));
    ASSERT_GT(vorlage, 10);
    EXPECT_EQ(Zahl(konten, 3), vorlage);
    EXPECT_EQ(
        Zahl(QStringLiteral("select count(*) from konten k join stammkto s on s.knr = k.knr and s.onr = 13 "
                            "where k.onr = %1 and k.kbez is not distinct from s.kbez and k.kuschlnr1 is not "
                            "distinct from s.kuschlnr1 and k.kklasse is not distinct from s.kklasse"),
             3),
        vorlage);
    EXPECT_EQ(
        Zahl(QStringLiteral("select count(*) from konten where onr = %1 and (kbrutto <> 0 or kbruttowj <> 0 "
                            "or kwbrutto <> 0 or kwbruttoalt <> 0 or opbetrag <> 0)"),
             3),
        0);
    EXPECT_EQ(Zahl(QStringLiteral("select count(*) from buschlu where onr = %1 and nr between 1 and 49"), 3),
              49);
    EXPECT_EQ(Zahl(QStringLiteral("select count(*) from euschlu where onr = %1 and nr between 50 and 99"), 3),
              50);
    EXPECT_EQ(
        Zahl(QStringLiteral("select count(*) from buschlu b join buschlu v on v.mkrnr = 13 and v.nr = b.nr "
                            "where b.onr = %1 and b.bez is not distinct from v.bez and b.art = v.art"),
             3),
        49);
    // The house row itself is written too, with its defaults.
    const QString w = QStringLiteral(" from objekte where onr = 3");
    EXPECT_EQ(Eigen("select hfrei1" + w).toString(), QStringLiteral("Frei 1"));
    EXPECT_EQ(Eigen("select wfrei12" + w).toString(), QStringLiteral("Frei 12"));
    EXPECT_EQ(Eigen("select heizextern" + w).toString(), QStringLiteral("N"));
    // No landlord yet, not the one of the house shown before.
    ASSERT_GT(Vars->iAktVerw, 0);
    EXPECT_TRUE(Eigen("select verwnr" + w).isNull());
    EXPECT_EQ(Eigen("select mahntage3" + w).toInt(), 21);
    // Statement options: the column of total costs shows, only all-zero lines are left out.
    EXPECT_EQ(Eigen("select abrcbwerte" + w).toString(), QStringLiteral("0;0;0;0"));
    EXPECT_TRUE(Eigen("select bmahnabschl_3" + w).toString().contains(QStringLiteral("klären.Sollten Sie")));
    EXPECT_EQ(Eigen("select cast(abrnkeinltext as varchar(8000))" + w).toString(),
              Wert(QStringLiteral("select cast(abrnkeinltext as varchar(8000)) from objekte where onr = 997"))
                  .toString());
}

TEST_F(HausNeu, FailureHalfWayLeavesNoTrace) {
    env->data().exec(QStringLiteral("create exception E_TEST 'Schlüssel gesperrt'"));
    env->data().exec(QStringLiteral("create trigger T_EUSCHLU for EUSCHLU before insert as begin if (new.NR "
                                    "= 77) then exception E_TEST; end"));
    env->Disconnect();
    env->Connect();
    int nr = 0;
    EXPECT_FALSE(mNeuesHausAnlegen(nr));
    EXPECT_EQ(nr, 1);
    EXPECT_EQ(Vars->iAktObj, 997);
    ASSERT_EQ(boxen.count(), 1);
    EXPECT_TRUE(
        boxen.last().Text.startsWith(QStringLiteral("Das neue Haus 1 konnte nicht angelegt werden:")));
    EXPECT_TRUE(boxen.last().Text.contains(QStringLiteral("Schlüssel gesperrt")));
    for (const char* t : {"OBJEKTE", "KONTEN", "BUSCHLU", "EUSCHLU", "VORAUSZ", "ANTEILE"})
        EXPECT_EQ(Anzahl(QStringLiteral("select count(*) from %1 where onr = 1").arg(QString::fromLatin1(t))),
                  0)
            << t;
}

TEST_F(HausNeu, NoFreeNumberIsRefusedWithoutTouchingHouseOne) {
    env->data().exec(
        QStringLiteral("insert into OBJEKTE (ONR, OBEZ, BSONST) with recursive n(i) as (select 1 from "
                       "rdb$database union all select i + 1 from n where i < 996) select i, 'H', 0 from n"));
    env->data().exec(
        QStringLiteral("insert into BUSCHLU (LFDNR, ONR, NR, BEZ) values (-5, 1, 2, 'Eigener')"));
    for (bool kopie : {false, true}) {
        boxen.clear();
        int nr = 0;
        EXPECT_FALSE(kopie ? mHausKopieren(997, nr) : mNeuesHausAnlegen(nr));
        ASSERT_EQ(boxen.count(), 1);
        EXPECT_TRUE(
            boxen.last().Text.contains(QStringLiteral("alle Hausnummern von 1 bis 996 sind vergeben")));
        EXPECT_EQ(Vars->iAktObj, 997);
    }
    EXPECT_EQ(Anzahl(QStringLiteral("select count(*) from objekte where onr = 1")), 1);
    EXPECT_EQ(Anzahl(QStringLiteral("select count(*) from buschlu where onr = 1")), 1);
    EXPECT_EQ(Anzahl(QStringLiteral("select count(*) from objekte where onr > 997")), 0);
}

// The other PC has written house 1 a moment ago and not committed it yet, so the number looked free
// here too: the house made here takes 2, whole and without a box, and the other PC keeps its house 1.
TEST_F(HausNeu, SecondPcAtTheSameMomentGetsTheNextFreeNumber) {
    for (const bool kopie : {false, true}) {
        SCOPED_TRACE(kopie ? "Kopieren" : "Neu");
        boxen.clear();
        Vars->iAktObj = 997;
        auto andere = env->data().connectAgain();
        ASSERT_EQ(Vars->mGetObjNumEx(true), 1);
        Andere(andere, QStringLiteral("insert into OBJEKTE (ONR, OBEZ, BSONST) values (1, 'Anderer PC', 0)"));
        int nr = 0;
        ASSERT_TRUE(kopie ? mHausKopieren(997, nr) : mNeuesHausAnlegen(nr))
            << boxen.texts().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(boxen.count(), 0) << boxen.texts().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(nr, 2);
        if (kopie) {
            // Committed whole under the new number, marked as being made by this program.
            EXPECT_EQ(Wert(QStringLiteral("select obez from objekte where onr = 2")).toString(),
                      QStringLiteral("Kopie Muster-Mietshaus"));
            const int einheiten = Anzahl(QStringLiteral("select count(*) from wohnung where onr = 997"));
            ASSERT_GT(einheiten, 0);
            EXPECT_EQ(Anzahl(QStringLiteral("select count(*) from wohnung where onr = 2")), einheiten);
            EXPECT_EQ(Wert(QStringLiteral("select in_anlage from objekte where onr = 2")).toInt(),
                      Eigen(QStringLiteral("select current_connection from rdb$database")).toInt());
        } else {
            EXPECT_EQ(Vars->iAktObj, 2);
            EXPECT_EQ(Main_DM->ObjekteIBDataset.FieldByName(QStringLiteral("ONR")).AsInteger(), 2);
            EXPECT_EQ(Eigen(QStringLiteral("select count(*) from buschlu where onr = 2")).toInt(), 49);
            EXPECT_GT(Eigen(QStringLiteral("select count(*) from konten where onr = 2")).toInt(), 10);
            EXPECT_EQ(Eigen(QStringLiteral("select count(*) from konten where onr = 1")).toInt(), 0);
        }
        // The other PC's save goes through: nothing of its house was touched.
        andere.tr->Commit();
        EXPECT_EQ(Wert(QStringLiteral("select obez from objekte where onr = 1")).toString(),
                  QStringLiteral("Anderer PC"));
        // Both gone again for the next case.
        Main_DM->ObjekteIBDataset.Cancel();
        Main_DM->mVerwerfen();
        env->data().exec(QStringLiteral("delete from objekte where onr in (1, 2)"));
    }
}

// The start removes a house whose making program has ended, whole (the copy's accounts, keys, units
// and the addresses only its residents had); a house that a running program is making, and every saved
// house, stay.
TEST_F(HausNeu, StartRemovesOnlyTheHousesOfProgramsThatEnded) {
    int nr = 0;
    ASSERT_TRUE(mHausKopieren(997, nr));
    ASSERT_EQ(nr, 1);
    const QString adressen = QStringLiteral(
        "select count(*) from bewadr where bewnr in (select bewnr from bewohner where onr = %1)");
    const int adressen997 = Anzahl(adressen.arg(997));
    ASSERT_GT(Anzahl(adressen.arg(1)), 0);
    // Made by a program that has ended: no connection has this number.
    env->data().exec(QStringLiteral("update objekte set in_anlage = 2147480000 where onr = 1"));
    // Being made by a program that runs on, committed by its landlord's save.
    auto andere = env->data().connectAgain();
    Andere(andere, QStringLiteral("insert into OBJEKTE (ONR, OBEZ, BSONST, IN_ANLAGE) select 2, '', 0, "
                                  "current_connection from rdb$database"));
    andere.tr->Commit();
    env->data().exec(QStringLiteral("insert into OBJEKTE (ONR, OBEZ, BSONST) values (3, 'Gespeichert', 0)"));
    const int sonstige = Anzahl(QStringLiteral("select count(*) from bewadr"));

    EXPECT_EQ(Vars->mUnfertigeHaeuserEntfernen(), QList<int>({1}));
    for (const char* t : {"OBJEKTE", "KONTEN", "BUSCHLU", "EUSCHLU", "VORAUSZ", "OBJBANKEN", "WOHNUNG",
                          "BEWOHNER", "ANTEILE"})
        EXPECT_EQ(Anzahl(QStringLiteral("select count(*) from %1 where onr = 1").arg(QString::fromLatin1(t))),
                  0)
            << t;
    EXPECT_LT(Anzahl(QStringLiteral("select count(*) from bewadr")), sonstige);
    EXPECT_EQ(Anzahl(adressen.arg(997)), adressen997);
    EXPECT_EQ(Anzahl(QStringLiteral("select count(*) from objekte where onr in (2, 3, 997)")), 3);
    EXPECT_EQ(boxen.count(), 0) << boxen.texts().join(QLatin1Char('\n')).toStdString();

    // Once that program has ended too, its house goes at the next start.
    andere.db->Close();
    EXPECT_EQ(Vars->mUnfertigeHaeuserEntfernen(), QList<int>({2}));
    EXPECT_EQ(Anzahl(QStringLiteral("select count(*) from objekte where onr in (3, 997)")), 2);
}

} // namespace
