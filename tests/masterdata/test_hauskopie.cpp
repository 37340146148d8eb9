// House copy of the sample house: table by table equal except the numbers and names it renews, one
// transaction that a failure half-way leaves without a trace, and every trigger active afterwards.

#include "MDEnv.h"
#include "masterdata/mHSTAMM.h"
#include "masterdata/uHausKopie.h"

#include <algorithm>

using mdtest::MDTest;

namespace {

// Each test runs the copy of house 997 and then judges it by counts and rows read from the
// database, with house 1 as the expected target. Zeilen turns a house's rows into comparable texts
// and leaves out the columns in which the copy has to differ, while Inaktiv looks at the triggers
// of the whole database. One test compares the copy with its source, one makes the copy fail
// through a trigger of its own, and the last goes through the house dialog, once cancelled and
// once saved.
class HausKopie : public MDTest {
protected:
    void SetUp() override {
        MDTest::SetUp();
        Vars->iAktObj = 997;
        Vars->iAnzObj = 1;
    }
    // The rows of a house as sorted texts, without the given columns and ONR.
    QStringList Zeilen(const QString& tabelle, int onr, const QStringList& ohne, const QString& und = {}) {
        // A second connection with its own transaction does not see uncommitted rows, so a copy
        // that was written but not committed would come out as empty.
        auto c = env->data().connectAgain();
        TIBQuery q(c.db.get(), c.tr.get());
        // The text in `und` goes into the statement as it stands, so it has to be empty or begin
        // with "and".
        q.SetSQL(QStringLiteral("select * from %1 where onr = %2 %3").arg(tabelle).arg(onr).arg(und));
        q.Open();
        QStringList out;
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList z;
            for (int i = 0; i < q.FieldCount(); ++i) {
                const QString n = q.Fields(i).FieldName().toUpper();
                // Field names are upper-cased before this test, so the entries of `ohne` must be
                // in capitals, or the column stays in the comparison. The name in front of the
                // value shows in a failed comparison which column differs.
                if (n != QLatin1String("ONR") && !ohne.contains(n))
                    z << n + QLatin1Char('=') + q.Fields(i).AsString();
            }
            out << z.join(QLatin1Char('|'));
        }
        // The select has no order, and the two houses may deliver their rows differently. Sorting
        // removes that difference but keeps duplicates, so a row missing or copied twice still
        // fails.
        std::sort(out.begin(), out.end());
        return out;
    }
    int Inaktiv() {
        return Anzahl(QStringLiteral("select count(*) from rdb$triggers where rdb$trigger_inactive = 1"));
    }
};

TEST_F(HausKopie, CopyEqualsTheSampleHouseTableByTable) {
    int nr = 0;
    ASSERT_TRUE(mHausKopieren(997, nr)) << boxen.texts().join('\n').toStdString();
    // The queries below have house 1 written into them, so another number has to end the test
    // here.
    ASSERT_EQ(nr, 1);
    EXPECT_EQ(Inaktiv(), 0);
    // `ohne` names the columns in which the copy may differ, and `und` narrows the rows. KONTEN is
    // compared in full only above 100000; the lower accounts follow below with selected columns.
    const struct {
        const char* tabelle;
        QStringList ohne;
        QString und;
    } faelle[] = {
        {"VORAUSZ", {"NR", "MWSTSATZ_G", "MWSTSATZ_P"}, {}},
        {"BUSCHLU", {"LFDNR", "DEZ", "VERWENDET", "MKRNR"}, {}},
        {"EUSCHLU", {"LFDNR", "DEZ", "VERWENDET", "MKRNR"}, {}},
        {"KONTEN", {}, "and knr > 100000"},
        {"OBJBANKEN", {}, {}},
        {"WOHNUNG", {}, {}},
        {"BEWOHNER", {"ID", "BEWNR"}, {}},
        {"EIGENTUEMER", {"ID"}, {}},
        {"ANTEILE", {"ID"}, {}},
        {"ZAEHLERSTAMM", {"ID"}, {}},
        {"ZAEHLERSTAND", {"ID_ZAEHLER"}, {}},
        {"PERSONEN", {"LFNR"}, {}},
        {"STAFFELVZ", {}, {}},
    };
    for (const auto& f : faelle) {
        const QString t = QString::fromLatin1(f.tabelle);
        const QStringList alt = Zeilen(t, 997, f.ohne, f.und);
        EXPECT_EQ(Zeilen(t, 1, f.ohne, f.und), alt) << f.tabelle;
        // Two empty lists are equal as well, so these four tables must have rows in house 997 for
        // the comparison to prove something. The other tables may be empty.
        EXPECT_FALSE(alt.isEmpty() && (t == "WOHNUNG" || t == "BEWOHNER" || t == "ANTEILE" || t == "KONTEN"))
            << f.tabelle;
    }
    // Cost and booking accounts: the kept columns; balances start at 0, the last statement's costs travel.
    const QStringList spalten = {"KNR", "KBEZ", "KUSCHLNR1", "KKLASSE", "KWBRUTTOALT", "KNRSTR"};
    // Both houses are read with the same filter and in account order, so the lists match row by
    // row. An account of class 15 in house 997, for example, is left out here, and a later check
    // demands that the copy has none below 100000.
    auto konten = [&](int onr) {
        auto c = env->data().connectAgain();
        TIBQuery q(c.db.get(), c.tr.get());
        q.SetSQL(QStringLiteral("select %1 from konten where onr = %2 and knr <= 99999 and kklasse not in "
                                "(10,11,12,15,16,17) and kklasse not between 110 and 500 order by knr")
                     .arg(spalten.join(','))
                     .arg(onr));
        q.Open();
        return testsupport::Rows(q);
    };
    EXPECT_EQ(konten(1), konten(997));
    // A null balance also passes, because a comparison with null is not true in SQL and the row is
    // not counted.
    EXPECT_EQ(
        Anzahl("select count(*) from konten where onr = 1 and (kbrutto <> 0 or opbetrag <> 0 or kust <> 0)"),
        0);
    EXPECT_EQ(
        Anzahl(
            "select count(*) from konten where onr = 1 and knr <= 99999 and kklasse in (10,11,12,15,16,17)"),
        0);
    EXPECT_EQ(Wert("select obez from objekte where onr = 1").toString(),
              QStringLiteral("Kopie Muster-Mietshaus"));
    EXPECT_EQ(Wert("select ostrasse from objekte where onr = 1").toString(),
              QStringLiteral("Veilchenstr. 10"));
    // New identities: shares point to the copy's residents, tenancies to copied addresses, readings to
    // the copy's meters.
    EXPECT_EQ(
        Anzahl("select count(*) from anteile a where a.onr = 1 and exists (select 1 from bewohner b where "
               "b.onr = 997 and b.id = a.id)"),
        0);
    // The check before would also pass if the shares pointed to no resident at all. Equal numbers
    // of matched shares rule that out, and still allow shares that have no resident in the source
    // either.
    EXPECT_EQ(
        Anzahl("select count(*) from anteile a where a.onr = 1 and exists (select 1 from bewohner b where "
               "b.onr = 1 and b.id = a.id)"),
        Anzahl("select count(*) from anteile a where a.onr = 997 and exists (select 1 from bewohner b where "
               "b.onr = 997 and b.id = a.id)"));
    // A resident without an address number is not counted here; the next check likewise asks for
    // an address row only where a number is set.
    EXPECT_EQ(
        Anzahl("select count(*) from bewohner b where b.onr = 1 and b.bewnr in (select bewnr from bewohner "
               "where onr = 997)"),
        0);
    EXPECT_EQ(Anzahl("select count(*) from bewohner b where b.onr = 1 and b.bewnr is not null and not exists "
                     "(select 1 from bewadr a where a.bewnr = b.bewnr)"),
              0);
    EXPECT_EQ(Anzahl("select count(*) from zaehlerstand s where s.onr = 1 and not exists (select 1 from "
                     "zaehlerstamm m where m.onr = 1 and m.id = s.id_zaehler)"),
              0);
    // Without readings the check above would pass with nothing to test.
    EXPECT_GT(Anzahl("select count(*) from zaehlerstand where onr = 1"), 0);
}

TEST_F(HausKopie, FailureHalfWayLeavesNoTraceAndTheRulesWork) {
    // The address rows are counted over all houses, so leftovers of the failed copy show only
    // against the number before it.
    const int adressen = Anzahl(QStringLiteral("select count(*) from bewadr"));
    env->data().exec(QStringLiteral("create exception E_TEST 'Zähler gesperrt'"));
    // Readings of house 997 stay allowed; the first one inserted for the copy raises the
    // exception, and whatever the copy wrote before it has to disappear.
    env->data().exec(QStringLiteral("create trigger T_ZS for ZAEHLERSTAND before insert as begin if (new.ONR "
                                    "<> 997) then exception E_TEST; end"));
    // The program's connection is opened again so that it knows the new trigger.
    env->Disconnect();
    env->Connect();
    Vars->iAktObj = 997;
    int nr = 0;
    EXPECT_FALSE(mHausKopieren(997, nr));
    ASSERT_EQ(boxen.count(), 1);
    EXPECT_TRUE(boxen.last().Text.startsWith(QStringLiteral("Das Haus 997 konnte nicht kopiert werden")));
    EXPECT_TRUE(boxen.last().Text.contains(QStringLiteral("Zähler gesperrt")));
    for (const char* t : {"OBJEKTE", "KONTEN", "BUSCHLU", "EUSCHLU", "VORAUSZ", "WOHNUNG", "BEWOHNER",
                          "ANTEILE", "ZAEHLERSTAMM", "OBJBANKEN"})
        EXPECT_EQ(Anzahl(QStringLiteral("select count(*) from %1 where onr = 1").arg(QString::fromLatin1(t))),
                  0)
            << t;
    EXPECT_EQ(Anzahl(QStringLiteral("select count(*) from bewadr")), adressen);
    EXPECT_EQ(Inaktiv(), 0);
    // The session's rules work again: a new unit gets its tenancy and accounts.
    TIBSQL& s = Main_DM->TempIBSQL;
    s.Close();
    // Only the unit is inserted. The tenancy counted below must therefore come from the database's
    // triggers, which shows that they run again after the failure.
    s.SetSQL(QStringLiteral("insert into WOHNUNG (ONR, ENR, EBEZ) values (997, 77, 'Neu')"));
    s.ExecQuery();
    Main_DM->IBTransaction1.CommitRetaining();
    EXPECT_EQ(Anzahl("select count(*) from bewohner where onr = 997 and enr = 77"), 1);
}

TEST_F(HausKopie, CancelledCopyIsRemovedSavedCopyStays) {
    const int adressen = Anzahl(QStringLiteral("select count(*) from bewadr"));
    {
        THStammDlg dlg;
        int nr = 0;
        ASSERT_TRUE(dlg.mKopieren(nr));
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Neues Haus 1"));
        EXPECT_EQ(Vars->iAktObj, 1);
        // The click has to be arranged before exec, which returns only when the dialog has closed.
        WennOffen([&](QDialog& d) { Klick(d, "CancelBtn"); });
        dlg.exec();
    }
    EXPECT_EQ(Vars->iAktObj, 997);
    EXPECT_FALSE(Vars->bOk);
    EXPECT_EQ(Anzahl("select count(*) from objekte where onr = 1"), 0);
    EXPECT_EQ(Anzahl("select count(*) from bewohner where onr = 1"), 0);
    // Removing the house alone is not enough: the addresses made for the copy's residents must go
    // too, which brings the total back to its starting value.
    EXPECT_EQ(Anzahl(QStringLiteral("select count(*) from bewadr")), adressen);
    {
        THStammDlg dlg;
        int nr = 0;
        // The copy gets number 1 again, as the checks below require, so the cancelled one must
        // have freed it.
        ASSERT_TRUE(dlg.mKopieren(nr));
        WennOffen([&](QDialog& d) {
            Tippen(d, "DBEditOBEZ", QStringLiteral("Zweites Haus"));
            Klick(d, "OKCloseBtn");
            EXPECT_FALSE(d.isVisible());
        });
        dlg.exec();
    }
    EXPECT_TRUE(Vars->bOk);
    EXPECT_EQ(Vars->iAktObj, 1);
    // The typed name has replaced the one the copy was given, so the dialog's edit reached the
    // copied row.
    EXPECT_EQ(Wert("select obez from objekte where onr = 1").toString(), QStringLiteral("Zweites Haus"));
    EXPECT_GT(Anzahl("select count(*) from bewohner where onr = 1"), 0);
}

} // namespace
