// A new house before the house dialog shows it: number, defaults, the accounts and keys of chart 13,
// and a failure half-way that leaves no trace.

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

} // namespace
