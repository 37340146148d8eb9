// Nothing changes behind the user's back: numbers of deleted units, report templates that try to write,
// input that is not a number or cannot be stored, databases that cannot be read at the start.

#include "platform/db/IBDatabase.h"
#include "platform/db/IBQuery.h"
#include "tests/support/DriveOrdner.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using Lauf = testsupport::DriveLauf;

class SchutzTest : public ::testing::Test, protected testsupport::TDriveOrdner {
protected:
    void SetUp() override { ASSERT_TRUE(Anlegen()); }

    static QStringList meldungen(const Lauf& l) {
        QStringList out;
        for (const QString& z : l.out)
            if (z.startsWith("MSG: ")) out << z;
        return out;
    }

    int buchungenAuf(int knr) const {
        return scalar(QString("select count(*) from buchung where onrsoll = 997 and ksoll = %1 or onrhaben = "
                              "997 and khaben = %1")
                          .arg(knr))
            .toInt();
    }

    int kontoVon(const QString& name) const {
        return scalar("select b.knr from bewohner b join bewadr a on a.bewnr = b.bewnr where b.onr = 997 and "
                      "a.bvname = '" +
                      name + "'")
            .toInt();
    }

    int bnrGenerator() const { return scalar("select gen_id(BUCHUNG_BNR_GEN, 0) from rdb$database").toInt(); }
};

// The highest unit's tenant is deleted; his bookings stay. The next new tenant gets a unit and account
// of his own, with no booking on it.
TEST_F(SchutzTest, NewTenantAfterTheHighestUnitWasDeletedStartsWithoutBookings) {
    const int neumann = buchungenAuf(100500);
    ASSERT_EQ(neumann, 24);
    const Lauf weg =
        drive({"command", "Mieter", "choose", "cxGridDBTableViewMieter", "5", "command", "Mieter/Löschen"},
              {"Ja", "Ja", "Ja"});
    ASSERT_EQ(weg.rc, 0) << weg.err.toStdString() << weg.out.join('\n').toStdString();
    ASSERT_EQ(scalar("select count(*) from wohnung where onr = 997 and enr = 5").toInt(), 0)
        << weg.out.join('\n').toStdString();

    const Lauf neu = drive({"command", "Mieter/Neu", "set", "DBEditBVNAME=Karl Klein", "set",
                            "DBEditBBRIEFANREDE_BK=Sehr geehrter Herr Klein,", "set", "DBEditEBEZ=2. OG",
                            "click", "OKCloseBtn"});
    ASSERT_EQ(neu.rc, 0) << neu.err.toStdString() << neu.out.join('\n').toStdString();
    const int klein = kontoVon("Karl Klein");
    EXPECT_EQ(klein, 100600);
    EXPECT_EQ(buchungenAuf(klein), 0);
    EXPECT_EQ(buchungenAuf(100500), neumann); // kept, on the old number
}

// A template's query reads through an attachment of its own that may only read: the program's session
// context and the generators stay as they are; a ';' in a string ends no statement.
TEST_F(SchutzTest, TemplateQueriesChangeNeitherTheSessionNorTheGenerators) {
    vorlage(951, "select rdb$set_context('USER_SESSION', 'HAUSKOPIE', '1') as R from rdb$database");
    vorlage(952, "select gen_id(BUCHUNG_BNR_GEN, -160) as G from rdb$database");
    vorlage(953, "select next value for BUCHUNG_BNR_GEN as G from rdb$database");
    vorlage(954, "select 'Miete; Nebenkosten' as T from rdb$database");
    vorlage(955, "select count(*) from BUCHUNG where TEXT containing ';'");
    const int bnr = bnrGenerator();

    // The context is set in the template's own session only: a new tenant afterwards is stored whole.
    const Lauf kontext =
        drive({"preview", "951", "close", "command", "Mieter/Neu", "set", "DBEditBVNAME=Karl Klein", "set",
               "DBEditBBRIEFANREDE_BK=Sehr geehrter Herr Klein,", "set", "DBEditEBEZ=2. OG", "click",
               "OKCloseBtn"});
    ASSERT_EQ(kontext.rc, 0) << kontext.err.toStdString() << kontext.out.join('\n').toStdString();
    EXPECT_TRUE(meldungen(kontext).isEmpty()) << kontext.out.join('\n').toStdString();
    EXPECT_EQ(kontoVon("Karl Klein"), 100600);

    for (const char* nr : {"952", "953"}) {
        SCOPED_TRACE(nr);
        const Lauf gen = drive({"preview", nr, "close"});
        EXPECT_EQ(gen.rc, 2) << gen.out.join('\n').toStdString();
        EXPECT_TRUE(gen.err.contains("ließ sich nicht zeigen")) << gen.err.toStdString();
        EXPECT_EQ(bnrGenerator(), bnr);
    }

    for (const char* nr : {"954", "955"}) {
        SCOPED_TRACE(nr);
        const Lauf semikolon = drive({"preview", nr, "close"});
        EXPECT_EQ(semikolon.rc, 0) << semikolon.err.toStdString();
        EXPECT_TRUE(semikolon.out.contains("WINDOW: Vorschau")) << semikolon.out.join('\n').toStdString();
    }
}

// A number field refuses what is not a number and keeps the text; the save does not run until it is one.
// A character that the database cannot store is named.
TEST_F(SchutzTest, InputThatIsNotANumberOrCannotBeStoredIsRefusedWithItsCause) {
    const double flaeche = scalar("select s3 from anteile where onr = 997 and knr = 100200").toDouble();
    struct Fall {
        const char* eingabe;
        const char* meldung;
    } faelle[] = {
        {"DBEditS3=1e12",
         "MSG: Warnung: „1e12“ ist keine Zahl. Bitte geben Sie eine Zahl ein, z. B. 1.234,50."},
        {"DBEditS3=abc",
         "MSG: Warnung: „abc“ ist keine Zahl. Bitte geben Sie eine Zahl ein, z. B. 1.234,50."},
        {"DBEditS3=12,5,0", "MSG: Warnung: „12,5,0“ ist keine Zahl."},
        {"DBEditBNAME=Łukasz", "„Ł“ (U+0141) in „Łukasz“ kann nicht gespeichert werden"},
        {"DBEditBNAME=Anna 😀", "„😀“ (U+1f600) in „Anna 😀“ kann nicht gespeichert werden"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.eingabe);
        const Lauf l = drive({"command", "Mieter", "choose", "cxGridDBTableViewMieter", "2", "command",
                              "Mieter/Bearbeiten", "set", f.eingabe, "click", "OKCloseBtn", "close"});
        const QStringList m = meldungen(l);
        ASSERT_FALSE(m.isEmpty()) << l.out.join('\n').toStdString() << l.err.toStdString();
        EXPECT_TRUE(m.front().contains(QString::fromUtf8(f.meldung))) << m.join('\n').toStdString();
        EXPECT_DOUBLE_EQ(scalar("select s3 from anteile where onr = 997 and knr = 100200").toDouble(),
                         flaeche);
        EXPECT_EQ(
            scalar("select a.bname from bewadr a join bewohner b on b.bewnr = a.bewnr where b.onr = 997 "
                   "and b.knr = 100200")
                .toString()
                .contains("ukasz"),
            false);
    }
}

// A database file cut short ends the start with its cause in German and the exit code of an aborted
// start; the next start is a first instance again.
TEST_F(SchutzTest, ACutOffDatabaseEndsTheStart) {
    QFile f(daten + "/TARVION.FDB");
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.resize(f.size() / 2));
    f.close();
    for (int lauf = 0; lauf < 2; ++lauf) {
        SCOPED_TRACE(lauf);
        const Lauf l = drive({"command", "Hilfe / Service/Info"});
        EXPECT_EQ(l.rc, 3) << l.out.join('\n').toStdString();
        const QStringList m = meldungen(l);
        ASSERT_EQ(m.size(), 1) << l.out.join('\n').toStdString();
        EXPECT_TRUE(m[0].contains("ist beschädigt oder leer")) << m[0].toStdString();
        EXPECT_FALSE(m[0].contains("Ausnahmefall")) << m[0].toStdString();
    }
}

} // namespace
