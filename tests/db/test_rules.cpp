// The insert, renumber and delete rules of the database (triggers) on a fresh copy of TARVION.FDB.

#include "DbTest.h"

#include <QStringList>

using dbtest::DbTest;
using dbtest::M;

namespace {

// Tables whose rows belong to an account (house ONR, account KNR), with a row to add for it.
struct AccountRow {
    const char* table;
    // Both markers are filled by chained QString::arg calls, which replace the lowest-numbered
    // marker first, so the house must be passed before the account in each use.
    const char* insert; // %1 house, %2 account
};
// The order of this list matters: rowsOf and all both walk it to build one text, and the tests
// compare these texts as a whole. A table added here is covered at once by addAccountRows, rowsOf
// and all. Its statement must add exactly one row per call, or comparisons with all(1) fail.
const AccountRow kAccountRows[] = {
    {"PERSONEN", "insert into PERSONEN (LFNR, ONR, KNR, ANZ, AB, PTNR) "
                 "values (gen_id(PERSONEN_LFNR_GEN, 1), %1, %2, 2, '2023-01-01', 1)"},
    {"ZAEHLERSTAND",
     "insert into ZAEHLERSTAND (ONR, KNR, ID_ZAEHLER, ZANF, ZENDE) values (%1, %2, 77, 10, 25)"},
    {"STAFFELVZ",
     "insert into STAFFELVZ (ONR, KNR, ZPOS, DATUM1, BETRAG1) values (%1, %2, 3, '2023-01-01', 50)"},
    {"ANTBACK", "insert into ANTBACK (BACKUP_ID, ONR, KNR, S3) values (1, %1, %2, 70)"},
    {"BETREUT", "insert into BETREUT (ONR, KNR) values (%1, %2)"},
    {"HDDETAIL",
     "insert into HDDETAIL (NR, ONR, KNR, BETRAG) values (gen_id(HDDETAIL_NR_GEN, 1), %1, %2, 12)"},
    {"UMLAGEAUSNAHME", "insert into UMLAGEAUSNAHME (ONR, BEKNR, KNR) values (%1, %2, 40001)"},
    {"NKMASTER", "insert into NKMASTER (ONR, KNR, BKANT) values (%1, %2, 100)"},
    {"NKDETAIL",
     "insert into NKDETAIL (NR, ONR, KNR, HAUPT_NR) values (gen_id(NKDETAIL_NR_GEN, 1), %1, %2, 1)"},
    {"NKGUTNA", "insert into NKGUTNA (ONR, KNR, GESERG) values (%1, %2, -5)"},
    {"NKANPASS", "insert into NKANPASS (ONR, KNR, ART, BETRAG) values (%1, %2, 1, 60)"},
    {"ABRANTEILE", "insert into ABRANTEILE (ID, ONR, KNR, ENR, S3) values (1, %1, %2, 3, 70)"},
    {"FOTOS", "insert into FOTOS (ID, ONR, KNR, PFAD) values (gen_id(FOTOS_ID_GEN, 1), %1, %2, 'a.jpg')"},
};

// Fixture that gives each test two houses, 1 and 2, without units. The tests change rows through
// plain SQL and compare rowsOf, what the database holds for an account, with all, the text
// expected for it.
class RulesTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Covers every house number that the tests create above zero (1, 2, 3 and 5), so rows left
        // in the database copy can neither collide with the inserts nor change the counts.
        exec("delete from OBJEKTE where ONR between 1 and 9");
        // Has to run before the two house inserts, because inserting a house copies the kinds
        // stored under house -1 into it.
        exec("delete from VORAUSZ where ONR = -1"); // no template kinds in the houses below
        exec("insert into OBJEKTE (ONR, OBEZ, OSTRASSE, OPLZORT) values (1, 'Haus A', 'Weg 1', '12345 Ort')");
        exec("insert into OBJEKTE (ONR, OBEZ) values (2, 'Haus B')");
    }
    // A unit as the resident dialog and the import insert it.
    void unit(int onr, int enr) {
        // The account numbers are derived from the unit number with two digits left free at the
        // end for former residents: unit 3 gets 100300 and 200300, unit 13 gets 101300 and 201300.
        exec(QString("insert into WOHNUNG (ONR, ENR, BKNR, EKNR, ART, EBEZ) values (%1, %2, %3, %4, "
                     "'Wohnung', 'EG')")
                 .arg(onr)
                 .arg(enr)
                 .arg(100000 + enr * 100)
                 .arg(200000 + enr * 100));
    }
    // A further resident account as Vars.mSetDatenNeuerMieter inserts it.
    void residentAccount(int onr, int knr, int enr) {
        // The account goes in before its tenancy, the order in which the program works. The
        // reverse order is legal too and is covered by TenancyAndOwnershipHaveTheirAccount.
        exec(QString("insert into KONTEN (ONR, KNR, ENR, KKLASSE, KBEZ, KKSTNR, KBEW, KUST, EA) "
                     "values (%1, %2, %3, 60, 'Unbelegt', 1, 'J', 0, 1)")
                 .arg(onr)
                 .arg(knr)
                 .arg(enr));
        exec(QString("insert into BEWOHNER (ONR, KNR, ENR, ID, BNAME, BVNAME) "
                     "values (%1, %2, %3, gen_id(BEW_EIG_ID_GEN, 1), '', '')")
                 .arg(onr)
                 .arg(knr)
                 .arg(enr));
    }
    // Everything that belongs to account knr: its rows in the tables above, both booking sides,
    // its tenancy and shares.
    void addAccountRows(int onr, int knr) {
        for (const auto& r : kAccountRows)
            exec(QString(r.insert).arg(onr).arg(knr));
        // Debit side: the amount due is booked from the account to 60030 in the same house. The
        // marker %1 occurs twice and a single arg call fills both places.
        exec(
            QString("insert into BUCHUNG (BNR, ONRSOLL, KSOLL, ONRHABEN, KHABEN, BETRAG, DATUM, WDATUM) "
                    "values (gen_id(BUCHUNG_BNR_GEN, 1), %1, %2, %1, 60030, 300, '2023-12-31', '2023-12-31')")
                .arg(onr)
                .arg(knr));
        // The number is drawn before the insert because the booking and its BUCHZAHL row must
        // carry the same BNR. The select from rdb$database, Firebird's one-row system table, just
        // serves to step the generator.
        const int pay = scalar("select gen_id(BUCHUNG_BNR_GEN, 1) from rdb$database").toInt();
        // Credit side: the payment goes from bank account 1200 to the account, which is also named
        // in KNROP. One call therefore gives a count of 1 each for HABEN and KNROP, while SOLL
        // comes from the booking before.
        exec(QString(
                 "insert into BUCHUNG (BNR, ONRSOLL, KSOLL, ONRHABEN, KHABEN, BETRAG, DATUM, WDATUM, KNROP) "
                 "values (%3, %1, 1200, %1, %2, 300, '2023-12-31', '2023-12-31', %2)")
                 .arg(onr)
                 .arg(knr)
                 .arg(pay));
        exec(QString("insert into BUCHZAHL (BNR, KNR, BETRAG, OPNR) values (%1, %2, 300, 1)")
                 .arg(pay)
                 .arg(knr));
    }
    // Rows of account (onr, knr) per table, the bookings as one entry.
    std::string rowsOf(int onr, int knr) {
        QStringList r;
        for (const auto& a : kAccountRows) {
            // UMLAGEAUSNAHME holds the resident account in BEKNR; its KNR is another account,
            // 40001 in the row added above. Counting by KNR would give 0 there.
            const QString col = QString(a.table) == "UMLAGEAUSNAHME" ? "BEKNR" : "KNR";
            r << QString("%1=%2").arg(a.table).arg(
                count(QString("%1 where ONR = %2 and %3 = %4").arg(a.table).arg(onr).arg(col).arg(knr)));
        }
        r << QString("BEWOHNER=%1")
                 .arg(count(QString("BEWOHNER where ONR = %1 and KNR = %2").arg(onr).arg(knr)));
        r << QString("ANTEILE=%1")
                 .arg(count(QString("ANTEILE where ONR = %1 and KNR = %2").arg(onr).arg(knr)));
        r << QString("SOLL=%1").arg(
            count(QString("BUCHUNG where ONRSOLL = %1 and KSOLL = %2").arg(onr).arg(knr)));
        r << QString("HABEN=%1")
                 .arg(count(QString("BUCHUNG where ONRHABEN = %1 and KHABEN = %2").arg(onr).arg(knr)));
        r << QString("KNROP=%1")
                 .arg(count(QString("BUCHUNG where ONRSOLL = %1 and KNROP = %2").arg(onr).arg(knr)));
        // The BUCHZAHL row is counted by its account and gets its house through the booking it
        // belongs to, as the same account number can exist in several houses. The first arg call
        // fills %1, the house, although %2 comes earlier in the text.
        r << QString("BUCHZAHL=%1")
                 .arg(count(QString("BUCHZAHL z where z.KNR = %2 and exists (select 1 from BUCHUNG b "
                                    "where b.BNR = z.BNR and b.ONRHABEN = %1)")
                                .arg(onr)
                                .arg(knr)));
        return r.join(' ').toStdString();
    }
    // n rows in every table; the bookings (both sides, KNROP, BUCHZAHL) counted apart when given.
    static std::string all(int n, int bookings = -1) {
        // A negative value means that no separate number was given, so all(1) expects 1
        // everywhere, while all(0, 1) expects the account's rows gone and its bookings still
        // there. An explicit 0 is kept as it is.
        if (bookings < 0) bookings = n;
        QStringList r;
        for (const auto& a : kAccountRows)
            r << QString("%1=%2").arg(a.table).arg(n);
        // These names must follow in the same order as in rowsOf, since the two results are
        // compared as plain strings.
        for (const char* x : {"BEWOHNER", "ANTEILE"})
            r << QString("%1=%2").arg(x).arg(n);
        for (const char* x : {"SOLL", "HABEN", "KNROP", "BUCHZAHL"})
            r << QString("%1=%2").arg(x).arg(bookings);
        return r.join(' ').toStdString();
    }
};

// One insert into WOHNUNG has to produce two accounts, a tenancy, an ownership and one share row,
// each with its default values. The test reads them table by table.
TEST_F(RulesTest, NewUnitComesWithAccountsTenancyOwnershipAndShares) {
    unit(1, 3);
    // Both accounts, with the values a new resident account gets everywhere.
    auto k = open("select * from KONTEN where ONR = 1 and KNR in (100300, 200300) order by KNR");
    // An assertion that ends the test, because the checks below read both rows. Sorting by KNR
    // puts the resident account 100300 first and the owner account 200300 second.
    ASSERT_EQ(k->RecordCount(), 2);
    EXPECT_EQ(k->FieldByName("KKLASSE").AsInteger(), 60);
    EXPECT_EQ(k->FieldByName("KBEZ").AsString(), "Unbelegt");
    EXPECT_EQ(k->FieldByName("KBEW").AsString(), "J");
    EXPECT_EQ(k->FieldByName("KKSTNR").AsInteger(), 1);
    EXPECT_EQ(k->FieldByName("EA").AsInteger(), 1);
    EXPECT_EQ(k->FieldByName("ENR").AsInteger(), 3);
    // The text form is built from the number: 100300 splits into resident, unit 003 and suffix 00,
    // giving B.003.00. The owner account 200300 gives E.003.00 in the same way.
    EXPECT_EQ(k->FieldByName("KNRSTR").AsString(), "B.003.00");
    EXPECT_EQ(k->FieldByName("INAKTIV").AsString(), "N");
    EXPECT_EQ(k->FieldByName("KBRUTTOWJ").AsCurrency(), M("0"));
    k->Next();
    EXPECT_EQ(k->FieldByName("KKLASSE").AsInteger(), 61);
    EXPECT_EQ(k->FieldByName("KBEW").AsString(), "N");
    EXPECT_EQ(k->FieldByName("KNRSTR").AsString(), "E.003.00");

    auto b = open("select * from BEWOHNER where ONR = 1 and KNR = 100300");
    ASSERT_FALSE(b->Eof());
    // Kept for two later checks: the ownership must have a different ID, and the share row must
    // have this same one.
    const int bewId = b->FieldByName("ID").AsInteger();
    EXPECT_GT(bewId, 0);
    EXPECT_EQ(b->FieldByName("ENR").AsInteger(), 3);
    EXPECT_EQ(b->FieldByName("BEWSTATUS").AsInteger(), 0);
    EXPECT_EQ(b->FieldByName("SOLLTAG").AsInteger(), 1);
    EXPECT_EQ(b->FieldByName("SEPA_LS_TEXTSCHL").AsInteger(), 5);
    EXPECT_EQ(b->FieldByName("EINWILLIGUNG").AsString(), "NNNNNN");
    EXPECT_EQ(b->FieldByName("BMWSTAUSW").AsString(), "N");
    EXPECT_EQ(b->FieldByName("BMWSTSATZ").AsInteger(), 0);
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(b->FieldByName(QString("Z%1").arg(i)).AsCurrency(), M("0")) << i;

    auto e = open("select * from EIGENTUEMER where ONR = 1 and KNR = 200300");
    ASSERT_FALSE(e->Eof());
    EXPECT_EQ(e->FieldByName("EIGNR").AsInteger(), -1);
    EXPECT_EQ(e->FieldByName("ENR").AsInteger(), 3);
    EXPECT_GT(e->FieldByName("ID").AsInteger(), 0);
    EXPECT_NE(e->FieldByName("ID").AsInteger(), bewId);
    EXPECT_EQ(e->FieldByName("SEPA_LS_TEXTSCHL").AsInteger(), 5);
    EXPECT_EQ(e->FieldByName("Z48").AsCurrency(), M("0"));

    // The unit's shares: one unit, key 47, every other share 0 (Wohnfläche, Heizkosten, x Tage ...).
    auto a = open("select * from ANTEILE where ONR = 1 and KNR = 100300");
    ASSERT_FALSE(a->Eof());
    EXPECT_EQ(a->FieldByName("ID").AsInteger(), bewId);
    EXPECT_EQ(a->FieldByName("LKBEZ").AsString(),
              "Lohnkosten1;Lohnkosten2;Lohnkosten3;Lohnkosten4;Lohnkosten5");
    // Walks all 99 share columns, of which S4 and S47 alone must be 1. The column number is
    // printed on failure, as the message would otherwise not tell which share is wrong.
    for (int s = 1; s <= 99; ++s)
        EXPECT_EQ(a->FieldByName(QString("S%1").arg(s)).AsCurrency(), (s == 4 || s == 47) ? M("1") : M("0"))
            << s;
    // Shares hang on the resident account; the owner account of the same unit gets none.
    EXPECT_EQ(count("ANTEILE where ONR = 1 and KNR = 200300"), 0);
}

TEST_F(RulesTest, UnitWithoutAccountNumbersGetsThoseOfItsNumber) {
    // Names neither BKNR nor EKNR, so both must be filled from the unit number: 100000 + 12 * 100
    // = 101200 and 200000 + 12 * 100 = 201200.
    exec("insert into WOHNUNG (ONR, ENR) values (2, 12)");
    EXPECT_EQ(scalar("select BKNR from WOHNUNG where ONR = 2 and ENR = 12").toInt(), 101200);
    EXPECT_EQ(scalar("select EKNR from WOHNUNG where ONR = 2 and ENR = 12").toInt(), 201200);
    // The accounts must be created under the numbers just filled in, so the numbers have to be set
    // before the accounts are made.
    EXPECT_EQ(count("KONTEN where ONR = 2 and KNR in (101200, 201200)"), 2);
}

TEST_F(RulesTest, ResidentAccountGetsItsShareRow) {
    unit(1, 3);
    // Tenant change: the pending account of an existing unit; the share row is there at once and
    // takes the tenancy's ID when the tenancy follows.
    exec("insert into KONTEN (ONR, KNR, ENR, KKLASSE, KBEZ, KKSTNR, KBEW, KUST, EA) "
         "values (1, 100099, 3, 60, 'Unbelegt', 1, 'J', 0, 1)");
    EXPECT_EQ(count("ANTEILE where ONR = 1 and KNR = 100099"), 1);
    // The ID stays null until a tenancy exists. Inserting the tenancy must then fill the existing
    // share row and not add a second one.
    EXPECT_TRUE(scalar("select ID from ANTEILE where ONR = 1 and KNR = 100099").isNull());
    exec("insert into BEWOHNER (ONR, KNR, ENR, ID) values (1, 100099, 3, 4711)");
    EXPECT_EQ(scalar("select ID from ANTEILE where ONR = 1 and KNR = 100099").toInt(), 4711);
    // The program's update of the copied shares finds the row.
    exec("UPDATE ANTEILE SET s3 = 71.5, s4 = 1, s47 = 1 WHERE onr = 1 AND knr = 100099");
    EXPECT_EQ(scalar("select S3 from ANTEILE where ONR = 1 and KNR = 100099").toString(), "71.5");

    // Import of an earlier tenant before its unit: the tenancy provides the share row.
    residentAccount(1, 100501, 5);
    EXPECT_EQ(count("ANTEILE where ONR = 1 and KNR = 100501"), 1);
    // Owner accounts carry no share row of their own.
    exec("insert into KONTEN (ONR, KNR, ENR, KKLASSE) values (1, 200301, 3, 61)");
    EXPECT_EQ(count("ANTEILE where ONR = 1 and KNR = 200301"), 0);
    // Each account has exactly one share row.
    EXPECT_EQ(count("ANTEILE where ONR = 1"), 3);
}

// The reverse of the usual order: tenancy and ownership are inserted with neither unit nor account
// present. Each must create its own account, class 60 for the resident and 61 for the owner.
TEST_F(RulesTest, TenancyAndOwnershipHaveTheirAccount) {
    exec("insert into BEWOHNER (ONR, KNR, ENR, ID) values (2, 100701, 7, 1)");
    exec("insert into EIGENTUEMER (ONR, KNR, ENR, ID) values (2, 200700, 7, 2)");
    EXPECT_EQ(scalar("select KKLASSE from KONTEN where ONR = 2 and KNR = 100701").toInt(), 60);
    EXPECT_EQ(scalar("select KKLASSE from KONTEN where ONR = 2 and KNR = 200700").toInt(), 61);
    EXPECT_EQ(scalar("select ID from ANTEILE where ONR = 2 and KNR = 100701").toInt(), 1);
}

// Plays through a whole tenant change: the old account moves to a former number, a new one is
// prepared under 100099 and takes over 100300, and then all of it is undone. Unit 4 serves as
// control throughout.
TEST_F(RulesTest, TenantChangeMovesEveryRowOfTheAccount) {
    unit(1, 3);
    addAccountRows(1, 100300);
    unit(1, 4); // a neighbour that must not move
    addAccountRows(1, 100400);
    // Checks the starting point, so that later differences can come from the renumbering alone.
    ASSERT_EQ(rowsOf(1, 100300), all(1));

    // Moving out: the current account becomes the former account 100301.
    exec("update KONTEN set KNR = 100301 where ONR = 1 and KNR = 100300");
    // Checked together with the next line: the rows must arrive under the new number and be gone
    // from the old one, so a copy left behind is noticed as well.
    EXPECT_EQ(rowsOf(1, 100301), all(1));
    EXPECT_EQ(rowsOf(1, 100300), all(0));
    EXPECT_EQ(scalar("select KNRSTR from KONTEN where ONR = 1 and KNR = 100301").toString(), "B.003.01");
    // The unit keeps pointing to 100300 although that account has just moved away. The number
    // stands for the current resident and is taken again by the new one further down.
    EXPECT_EQ(scalar("select BKNR from WOHNUNG where ONR = 1 and ENR = 3").toInt(), 100300);
    EXPECT_EQ(scalar("select ZENDE from ZAEHLERSTAND where ONR = 1 and KNR = 100301").toString(), "25");

    // The new resident under the pending number, then fixed as the unit's current account.
    residentAccount(1, 100099, 3);
    // The new resident's reading starts at 25, the end reading that addAccountRows gave the old
    // one. This tells the two residents' rows apart after the renumbering.
    exec("insert into ZAEHLERSTAND (ABLESEART, ID_ZAEHLER, KNR, ONR, ZANF, ZDANF, ZENDE) "
         "values (0, 77, 100099, 1, 25, '2024-01-01', 25)");
    exec("update KONTEN set KNR = 100300 where ONR = 1 and KNR = 100099");
    EXPECT_EQ(count("BEWOHNER where ONR = 1 and KNR = 100300"), 1);
    EXPECT_EQ(count("ANTEILE where ONR = 1 and KNR = 100300"), 1);
    EXPECT_EQ(scalar("select ZANF from ZAEHLERSTAND where ONR = 1 and KNR = 100300").toString(), "25");
    // Counts cannot be negative, so a sum of 0 means that each of the four tables is free of the
    // pending number.
    EXPECT_EQ(count("KONTEN where ONR = 1 and KNR = 100099") + count("BEWOHNER where KNR = 100099") +
                  count("ANTEILE where KNR = 100099") + count("ZAEHLERSTAND where KNR = 100099"),
              0);
    EXPECT_EQ(scalar("select KNRSTR from KONTEN where ONR = 1 and KNR = 100300").toString(), "B.003.00");
    EXPECT_EQ(rowsOf(1, 100400), all(1));
    EXPECT_EQ(rowsOf(1, 100301), all(1));

    // Undo: the current account is deleted with its rows, the former one takes its place.
    exec("delete from KONTEN where ONR = 1 and KNR = 100300");
    exec("update KONTEN set KNR = 100300 where ONR = 1 and KNR = 100301");
    EXPECT_EQ(rowsOf(1, 100300), all(1));
    EXPECT_EQ(rowsOf(1, 100301), all(0));
}

// Renumbering must not merge two accounts. If the target number still has rows, the statement has
// to fail as a whole.
TEST_F(RulesTest, RenumberingOntoRowsThatAreStillThereFails) {
    unit(1, 3);
    exec("insert into ANTEILE (ONR, KNR) values (1, 100399)"); // a share row without account
    EXPECT_THROW(exec("update KONTEN set KNR = 100399 where ONR = 1 and KNR = 100300"), EDatabaseError);
    // Ends the failed change before reading on. The tenancy must then still be found under 100300,
    // which shows that the account was not left half renumbered.
    t->tr().RollbackRetaining();
    EXPECT_EQ(count("BEWOHNER where ONR = 1 and KNR = 100300"), 1);
}

// Deleting an account removes the rows that describe it, but its bookings must stay, since the
// other side of each booking, such as bank account 1200, would otherwise change its balance.
TEST_F(RulesTest, DeletedAccountTakesItsRowsButKeepsItsBookings) {
    unit(1, 3);
    addAccountRows(1, 100300);
    unit(2, 3); // the same account number in another house
    addAccountRows(2, 100300);
    exec("insert into SPLITBUCH (BNR, BETRAG, OPBETRAG) values (900555, 900, 900)");
    // A second debit booking on the account, this one the head of a split and an open item of its
    // own. The BUCHZAHL row added next refers to it through OPNR.
    exec("insert into BUCHUNG (BNR, ONRSOLL, KSOLL, ONRHABEN, KHABEN, BETRAG, SPLITNR, OPNR) "
         "values (900555, 1, 100300, 1, 60030, 600, 900555, 900555)");
    exec("insert into BUCHZAHL (BNR, KNR, BETRAG, OPNR) values (900556, 60030, 600, 900555)");
    // Both values are taken before the deletion and compared afterwards, so the test does not
    // depend on which bookings the database copy already contains.
    const int bookings = count("BUCHUNG");
    const QVariant bankSide = scalar("select sum(BETRAG) from BUCHUNG where ONRSOLL = 1 and KSOLL = 1200");

    exec("delete from KONTEN where ONR = 1 and KNR = 100300");
    // Rows keyed by house and account go, every booking stays with its split and allocations
    // (two debit bookings: the one of addAccountRows and the split head).
    std::string want = all(0, 1);
    // all can express just one number for all booking entries, so the debit count is corrected in
    // the text. SOLL=1 occurs once in it, and the 6 is the length of that piece.
    want.replace(want.find("SOLL=1"), 6, "SOLL=2");
    EXPECT_EQ(rowsOf(1, 100300), want);
    EXPECT_EQ(count("BUCHUNG"), bookings);
    EXPECT_EQ(scalar("select sum(BETRAG) from BUCHUNG where ONRSOLL = 1 and KSOLL = 1200"), bankSide);
    EXPECT_EQ(count("SPLITBUCH where BNR = 900555"), 1);
    EXPECT_EQ(count("BUCHZAHL where OPNR = 900555"), 1);
    // The same account number in house 2 must be untouched; a rule that looked at KNR without ONR
    // would empty it.
    EXPECT_EQ(rowsOf(2, 100300), all(1));
    // The owner account of the unit stays.
    EXPECT_EQ(count("EIGENTUEMER where ONR = 1 and KNR = 200300"), 1);
}

TEST_F(RulesTest, StrayPendingAccountIsCleanedUpWithItsRows) {
    unit(1, 3);
    residentAccount(1, 100099, 3);
    exec("insert into PERSONEN (LFNR, ONR, KNR, ANZ) values (998, 1, 100099, 1)");
    // The condition names no house, so the statement removes the pending account wherever it
    // exists. The rows in the other tables must go with it.
    exec("DELETE FROM KONTEN WHERE KNR = 100099");
    EXPECT_EQ(count("BEWOHNER where KNR = 100099") + count("ANTEILE where KNR = 100099") +
                  count("PERSONEN where KNR = 100099"),
              0);
}

TEST_F(RulesTest, DeletedUnitTakesAllItsAccountsAlong) {
    unit(1, 3);
    addAccountRows(1, 100300);
    // A former resident of unit 3. No column of the unit names this account, so it has to be found
    // by its unit or its number when the unit is deleted.
    residentAccount(1, 100301, 3);
    addAccountRows(1, 100301);
    unit(1, 13); // 101300 must not be mistaken for a former resident of unit 3
    exec("insert into ZAEHLERSTAMM (ID, ONR, ENR, ZAEHLNAM) values (77, 1, 3, 'Kaltwasser')");
    // Vars.mMieterLoeschenEx for the current resident.
    exec("delete from zaehlerstamm where ONR = 1 and ENR = 3");
    exec("delete from wohnung where ONR = 1 and ENR = 3");
    EXPECT_EQ(count("KONTEN where ONR = 1 and KNR in (100300, 100301, 200300)"), 0);
    // The accounts' own rows are gone while the bookings remain, the same outcome as when a single
    // account is deleted.
    EXPECT_EQ(rowsOf(1, 100300), all(0, 1));
    EXPECT_EQ(rowsOf(1, 100301), all(0, 1));
    EXPECT_EQ(count("EIGENTUEMER where ONR = 1 and KNR = 200300"), 0);
    EXPECT_EQ(count("KONTEN where ONR = 1 and KNR in (101300, 201300)"), 2);
    EXPECT_EQ(count("BEWOHNER where ONR = 1 and KNR = 101300"), 1);
}

// Both houses are filled alike and just the first is deleted. House 2 then shows that no rule
// reaches beyond the deleted house.
TEST_F(RulesTest, DeletedHouseLeavesNothingBehind) {
    for (int onr : {1, 2}) {
        unit(onr, 1);
        addAccountRows(onr, 100100);
        exec(
            QString("insert into KONTEN (ONR, KNR, KBEZ, KKLASSE) values (%1, 40001, 'Wasser', 1)").arg(onr));
        exec(QString("insert into BUSCHLU (LFDNR, ONR, NR, BEZ) values (gen_id(BUSCHLU_LFDNR_GEN, 1), %1, 3, "
                     "'Wohnfläche')")
                 .arg(onr));
        exec(QString("insert into VORAUSZ (ONR, BEZ, KKLASSE, KNR) values (%1, 'BK', 11, 60030)").arg(onr));
        exec(QString("insert into ZAEHLERSTAMM (ID, ONR, ENR) values (gen_id(ZAEHLERSTAMM_ID_GEN, 1), %1, 1)")
                 .arg(onr));
        exec(QString("insert into OBJBANKEN (ONR, BANKNR, KNR) values (%1, 1, 1200)").arg(onr));
    }
    exec("delete from OBJEKTE where ONR = 1");
    QStringList left;
    // Tables that still hold rows are collected first and reported together, so one failed run
    // names all of them and not merely the first.
    for (const char* table :
         {"WOHNUNG",  "KONTEN",       "BEWOHNER",     "EIGENTUEMER", "ANTEILE",        "ANTBACK",
          "PERSONEN", "ZAEHLERSTAMM", "ZAEHLERSTAND", "STAFFELVZ",   "UMLAGEAUSNAHME", "BUSCHLU",
          "VORAUSZ",  "OBJBANKEN",    "FOTOS",        "BETREUT",     "HDDETAIL",       "NKMASTER",
          "NKDETAIL", "NKGUTNA",      "NKANPASS",     "ABRANTEILE"})
        if (count(QString("%1 where ONR = 1").arg(table)) != 0) left << table;
    // Bookings do not survive the house, unlike the deletion of an account or a unit. Either side
    // in house 1 is enough to count as a leftover.
    if (count("BUCHUNG where ONRSOLL = 1 or ONRHABEN = 1") != 0) left << "BUCHUNG";
    EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
    EXPECT_EQ(rowsOf(2, 100100), all(1));
    // The three are 100100 and 200100 from the unit and 40001 added in the loop.
    EXPECT_EQ(count("KONTEN where ONR = 2"), 3);
}

// The house copy writes the rows the switched-off triggers would make; with the triggers of
// Part "copy" off no row is made twice and nothing collides.
TEST_F(RulesTest, HouseCopyWithItsTriggersOffCopiesWithoutCollisions) {
    unit(1, 1);
    unit(1, 2);
    residentAccount(1, 100101, 1);
    exec("insert into VORAUSZ (ONR, BEZ, KKLASSE, KNR) values (1, 'BK', 11, 60030)");
    exec("insert into VORAUSZ (ONR, BEZ, KKLASSE, KNR) values (1, 'HK', 12, 60040)");
    exec("insert into RUECKBKT (NR, ONR, BEZ) values (gen_id(RUECKBKT_NR_GEN, 1), 1, 'Rücklage')");

    // ALTER TRIGGER changes the database itself and not just this connection, so each trigger is
    // switched on again right after the one insert that needs it off.
    exec("ALTER TRIGGER OBJEKTE_AI INACTIVE");
    exec("insert into OBJEKTE (ONR, OBEZ) select 3, 'Kopie ' || OBEZ from OBJEKTE where ONR = 1");
    exec("ALTER TRIGGER OBJEKTE_AI ACTIVE");
    // Advance-payment kinds without NR, in the old order.
    exec("insert into VORAUSZ (ONR, BEZ, KKLASSE, KNR) select 3, BEZ, KKLASSE, KNR from VORAUSZ where ONR = "
         "1 order by NR");
    exec("ALTER TRIGGER RUECKBKT_BI INACTIVE");
    // Supplies the number and the four zero amounts itself, as nothing fills them in while the
    // trigger is off.
    exec("insert into RUECKBKT (NR, ONR, BEZ, ANFSTAND, ENDSTAND, ZUF, ENTN) "
         "select gen_id(RUECKBKT_NR_GEN, 1), 3, BEZ, 0, 0, 0, 0 from RUECKBKT where ONR = 1");
    exec("ALTER TRIGGER RUECKBKT_BI ACTIVE");
    // The accounts are copied before the units, with their own triggers still on. House 3 has no
    // unit yet, so no share rows may appear, which the ANTEILE count of 0 below confirms.
    exec("insert into KONTEN (ONR, KNR, ENR, KKLASSE, KBEZ, KBEW, KNRSTR) "
         "select 3, KNR, ENR, KKLASSE, KBEZ, KBEW, KNRSTR from KONTEN where ONR = 1 and KNR > 100000");
    exec("ALTER TRIGGER WOHNUNG_BI INACTIVE");
    exec("insert into WOHNUNG (ONR, ENR, BKNR, EKNR, ART) select 3, ENR, BKNR, EKNR, ART from WOHNUNG where "
         "ONR = 1");
    exec("ALTER TRIGGER WOHNUNG_BI ACTIVE");
    exec("ALTER TRIGGER BEWOHNER_AI INACTIVE");
    // The offset of 1000 is used for the share rows as well, so a copied share row keeps the ID of
    // its copied tenancy: a tenancy with ID 12 becomes 1012 in both tables.
    exec(
        "insert into BEWOHNER (ONR, KNR, ENR, ID) select 3, KNR, ENR, ID + 1000 from BEWOHNER where ONR = 1");
    exec("ALTER TRIGGER BEWOHNER_AI ACTIVE");
    exec("ALTER TRIGGER EIGENTUEMER_AI INACTIVE");
    exec("insert into EIGENTUEMER (ONR, KNR, ENR, ID) select 3, KNR, ENR, ID + 1000 from EIGENTUEMER where "
         "ONR = 1");
    exec("ALTER TRIGGER EIGENTUEMER_AI ACTIVE");
    EXPECT_EQ(count("ANTEILE where ONR = 3"), 0);
    exec("insert into ANTEILE (ONR, KNR, ID, S3, S4) select 3, KNR, ID + 1000, S3, S4 from ANTEILE where ONR "
         "= 1");

    for (const char* table :
         {"KONTEN", "WOHNUNG", "BEWOHNER", "EIGENTUEMER", "ANTEILE", "VORAUSZ", "RUECKBKT"})
        EXPECT_EQ(count(QString("%1 where ONR = 3").arg(table)),
                  count(QString("%1 where ONR = 1").arg(table)))
            << table;
    EXPECT_EQ(scalar("select count(distinct NR) from VORAUSZ where ONR = 3").toInt(), 2);
    // The copied kinds must get new numbers above those of house 1. Together with the sorted
    // insert this keeps their order, so the first one is again class 11.
    EXPECT_GT(scalar("select min(NR) from VORAUSZ where ONR = 3").toInt(),
              scalar("select max(NR) from VORAUSZ where ONR = 1").toInt());
    EXPECT_EQ(scalar("select KKLASSE from VORAUSZ where ONR = 3 order by NR rows 1").toInt(), 11);
    EXPECT_EQ(scalar("select ANFSTAND from RUECKBKT where ONR = 3").toString(), "0");
}

TEST_F(RulesTest, NewHouseTakesTheTemplateAdvancePaymentKinds) {
    // Frees house 0, which is inserted at the end of the test, and removes any house row -1. The
    // templates below are rows in VORAUSZ alone and need no house.
    exec("delete from OBJEKTE where ONR in (0, -1)");
    exec("insert into VORAUSZ (ONR, BEZ, KKLASSE, KNR, SOLL, PRIOR, MWSTSATZ) values (-1, 'Miete', 10, "
         "60010, 1, 1, 0)");
    exec("insert into VORAUSZ (ONR, BEZ, KKLASSE, KNR, SOLL, PRIOR, MWSTSATZ) values (-1, 'Betriebskosten', "
         "11, 60030, 1, 2, 1)");
    exec("insert into OBJEKTE (ONR, OBEZ) values (5, 'Neu')");
    QStringList kinds;
    // Reading in order of NR checks the sequence too: the new house must number its kinds in the
    // order of the templates.
    for (auto q =
             open("select BEZ, KKLASSE, KNR, SOLL, PRIOR, MWSTSATZ from VORAUSZ where ONR = 5 order by NR");
         !q->Eof(); q->Next())
        kinds << QString("%1/%2/%3/%4/%5/%6")
                     .arg(q->FieldByName("BEZ").AsString())
                     .arg(q->FieldByName("KKLASSE").AsInteger())
                     .arg(q->FieldByName("KNR").AsInteger())
                     .arg(q->FieldByName("SOLL").AsInteger())
                     .arg(q->FieldByName("PRIOR").AsInteger())
                     .arg(q->FieldByName("MWSTSATZ").AsInteger());
    EXPECT_EQ(kinds.join(' '), "Miete/10/60010/1/1/0 Betriebskosten/11/60030/1/2/1");
    // Templates and shared rows (houses -1 and 0) take nothing.
    exec("insert into OBJEKTE (ONR, OBEZ) values (0, 'Alle')");
    EXPECT_EQ(count("VORAUSZ where ONR = 0"), 0);
}

TEST_F(RulesTest, BookingKindsLeftEmptyTakeTheAccountClasses) {
    unit(1, 3);
    exec("insert into KONTEN (ONR, KNR, KBEZ, KKLASSE) values (1, 1200, 'Bank', 20)");
    // Account 60030 may already exist in house 0 of the database copy, so it is updated or
    // inserted, whichever applies. House 1 has no such account, which forces the lookup on to
    // house 0.
    exec("update or insert into KONTEN (ONR, KNR, KBEZ, KKLASSE) values (0, 60030, 'VZ Betriebskosten', 11) "
         "matching (ONR, KNR)");
    // Makes sure that 4711 exists in neither of the two houses searched, so that its class cannot
    // be found.
    exec("delete from KONTEN where ONR in (0, 1) and KNR = 4711");
    exec("insert into BUCHUNG (BNR, ONRSOLL, KSOLL, ONRHABEN, KHABEN, BETRAG) values (900001, 1, 100300, 1, "
         "60030, 600)");
    // Gives both kinds explicitly. A value that is present must be kept, as the rule fills empty
    // ones only.
    exec("insert into BUCHUNG (BNR, ONRSOLL, KSOLL, ONRHABEN, KHABEN, BETRAG, ARTSOLL, ARTHABEN) "
         "values (900002, 1, 40001, 1, 1200, 50, 1, 20)");
    exec("insert into BUCHUNG (BNR, ONRSOLL, KSOLL, ONRHABEN, KHABEN, BETRAG) values (900003, 1, 1200, 1, "
         "4711, "
         "5)");
    EXPECT_EQ(scalar("select ARTSOLL from BUCHUNG where BNR = 900001").toInt(), 60);
    EXPECT_EQ(scalar("select ARTHABEN from BUCHUNG where BNR = 900001").toInt(), 11); // account of house 0
    EXPECT_EQ(scalar("select ARTSOLL from BUCHUNG where BNR = 900002").toInt(), 1);
    EXPECT_EQ(scalar("select ARTSOLL from BUCHUNG where BNR = 900003").toInt(), 20);
    // An unknown account leaves the kind empty and does not stop the booking from being stored.
    EXPECT_TRUE(scalar("select ARTHABEN from BUCHUNG where BNR = 900003").isNull());
}

TEST_F(RulesTest, RequiredAmountsDefaultToZero) {
    // Vars.mSetDatenNeuerMieter names neither KBRUTTOWJ nor RFREI1; a template row may carry NULL.
    exec("insert into KONTEN (ONR, KNR, KBEZ, KBRUTTOWJ, RFREI1) values (1, 40002, 'Strom', null, null)");
    // In SQL a sum with a null in it is null, so the result 0 proves that both columns were
    // filled.
    EXPECT_EQ(scalar("select KBRUTTOWJ + RFREI1 from KONTEN where ONR = 1 and KNR = 40002").toString(), "0");
    // An account that belongs to no unit has its plain number as text form, without letter or
    // dots.
    EXPECT_EQ(scalar("select KNRSTR from KONTEN where ONR = 1 and KNR = 40002").toString(), "40002");
    exec("insert into RUECKBKT (ONR, BEZ) values (1, 'Rücklage')");
    EXPECT_GT(scalar("select NR from RUECKBKT where ONR = 1").toInt(), 0);
    EXPECT_EQ(scalar("select ANFSTAND + ENDSTAND + ZUF + ENTN from RUECKBKT where ONR = 1").toString(), "0");
}

} // namespace
