// The resident dialog on the sample house 997: a new unit with its resident, the save and its
// faults, the tenant change and its undo, person counts, exceptions and wage costs as the statement
// engine reads them.

#include "MDEnv.h"
#include "core/mDM_2.h"
#include "masterdata/Eanzpers.h"
#include "masterdata/mBewedit.h"
#include "masterdata/mLohnKosten.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/numedit.h"
#include "statement/mAbrEngine.h"
#include "statement/uAbrAuswDaten.h"
#include "statement/uAbrErstellen.h"
#include "statement/uAbrLauf.h"

#include <QCheckBox>
#include <QLabel>

using mdtest::MDTest;

namespace {

// Runs the resident dialog on a sample database the way a user would and then compares what the
// dialog shows with what the tables hold. A test first queues the answers to the message boxes it
// expects, then hands its clicks and inputs as a lambda to Neu or Bearbeiten, and reads the stored
// rows after the dialog has closed. The house, the current account and the billing engine live in
// globals, so set-up and tear-down put them in order around a test. Zeilen takes a snapshot of one
// unit's rows, which lets a test prove that an undone, refused or discarded action changed
// nothing.
class Bewohner : public MDTest {
protected:
    void SetUp() override {
        MDTest::SetUp();
        // House and sort order are assigned after the base set-up, so nothing done there can
        // overwrite them, and before StatusLoad runs.
        Vars->iAktObj = 997;
        iMieterSortierung = 1;
        Vars->StatusLoad();
    }
    void TearDown() override {
        // Deleting a null pointer does nothing, so tests that never create the engine pass through
        // here too. The reset to null matters because one test calls TearDown itself and the
        // framework calls it again at the end; without it the engine could be deleted twice.
        delete AbrEngine;
        AbrEngine = nullptr;
        MDTest::TearDown();
    }

    // "Neu" with the house's statement period.
    void Neu(std::function<void(QDialog&)> actions) {
        Vars->UpdateBewListe(2, iMieterSortierung);
        TBewEditDlg dlg;
        // The two dates become the start and end of the new tenancy; the first test reads them
        // back from bewohner as 2025-01-01 and 2025-12-31.
        dlg.mNeu(QStringLiteral("01.01.2025"), QStringLiteral("31.12.2025"));
        // The actions have to be handed over before exec, because exec returns only once the
        // dialog has closed.
        WennOffen(std::move(actions));
        dlg.exec();
    }
    // Types a value and then leaves the field, so that whatever the dialog does on losing the
    // focus takes part in the test. Use it where the input is a number; plain texts and dates go
    // through Tippen alone.
    static void Zahl(QWidget& d, const char* name, const QString& text) {
        Tippen(d, name, text);
        Verlassen(d, name);
    }
    // A person count through the list and entry dialogs.
    void Personen(QWidget& d, const QString& anz, const QString& ab) {
        // The handlers are armed from the outside in, each before the click that opens its dialog:
        // the list before PersZahlBtn, the entry before NeuBtn. Armed after the click, a handler
        // would come too late, since the click does not return while a modal dialog is open.
        WennOffen([=](QDialog& liste) {
            WennOffen([=](QDialog& eintrag) {
                Zahl(eintrag, "DBEditANZ", anz);
                // An empty date leaves the one the entry dialog proposes, which is how the first
                // test checks the proposal.
                if (!ab.isEmpty()) Tippen(eintrag, "DBDateEditAB", ab);
                Klick(eintrag, "OKBtn");
            });
            Klick(liste, "NeuBtn");
            Klick(liste, "ZurueckBtn");
        });
        Klick(d, "PersZahlBtn");
    }
    // The accounts of the target list with their tenancies as own periods.
    void Markieren() {
        // A resident account without a row in bewohner gets null in both dates, because a subquery
        // that finds no row yields null. Accounts from 200000 upwards lie outside the range and
        // stay as they are.
        env->data().exec(QStringLiteral("update konten k set KABRECHNEN = 1, IHRABRVON = (select VBEGINN "
                                        "from bewohner b where b.onr = k.onr "
                                        "and b.knr = k.knr), IHRABRBIS = (select VENDE from bewohner b where "
                                        "b.onr = k.onr and b.knr = k.knr) "
                                        "where k.onr = 997 and k.knr between 100000 and 199999"));
    }
    // Every row of the unit's resident accounts (suffix 00 to 99), one text each, in a fixed order.
    QStringList Zeilen(int enr) {
        QStringList out;
        // The unit number is the hundreds part of the account: unit 2 gives 100000 + 200 = 100200
        // up to 100099 + 200 = 100299. The account ending in 00 is the current resident, the
        // following ones are former residents.
        const QString bereich = QStringLiteral("onr = 997 and knr between %1 and %2")
                                    .arg(100000 + enr * 100)
                                    .arg(100099 + enr * 100);
        // The rows are read over a connection and transaction of their own, so changes another
        // transaction has not committed do not show up in the snapshot.
        auto c = env->data().connectAgain();
        // Only the columns named here take part in a comparison; a new column that an undo must
        // restore has to be added. The dates zdanf and zdende of the readings are left out, and
        // the undo test checks them on its own. The sorting makes two snapshots comparable line by
        // line.
        for (const QString& sql :
             {QStringLiteral("select knr, kbez, kklasse, ea, inaktiv, enr from konten where %1 order by knr"),
              QStringLiteral("select knr, id, bewnr, vbeginn, vende, z3, z4, bewstatus from bewohner where "
                             "%1 order by knr"),
              QStringLiteral(
                  "select knr, id, s3, s4, s5, s6, s8, s47, lkbez, s31 from anteile where %1 order by knr"),
              QStringLiteral("select knr, ab, anz from personen where %1 order by knr, ab"),
              QStringLiteral("select knr, id_zaehler, zanf, zende from zaehlerstand where %1 order by knr, "
                             "id_zaehler")}) {
            TIBQuery q(c.db.get(), c.tr.get());
            q.SetSQL(sql.arg(bereich));
            q.Open();
            out << testsupport::Rows(q);
        }
        return out;
    }
};

TEST_F(Bewohner, NewUnitHasItsAccountsSharesTenMetersAndPersons) {
    Neu([&](QDialog& d) {
        Tippen(d, "DBEditMIETERNR", QStringLiteral("7"));
        Tippen(d, "DBEditBVNAME", QStringLiteral("Karl Klein"));
        Tippen(d, "DBEditBBRIEFANREDE_BK", QStringLiteral("Sehr geehrter Herr Klein,"));
        Tippen(d, "DBEditEBEZ", QStringLiteral("2. OG"));
        Zahl(d, "DBEditS3", QStringLiteral("55"));
        Zahl(d, "DBEditZ3", QStringLiteral("600"));
        // No date is passed, so the count is stored with the proposed one.
        Personen(d, QStringLiteral("2"), {});
        Klick(d, "OKCloseBtn");
        // A refused save would leave the dialog open; the texts of the message boxes are then
        // printed as the reason.
        EXPECT_FALSE(d.isVisible()) << boxen.texts().join('\n').toStdString();
    });
    EXPECT_EQ(boxen.count(), 0) << boxen.texts().join('\n').toStdString();
    // Units 1 to 5 exist: the new one is unit 6 with accounts 100600 and 200600 (committed).
    EXPECT_EQ(Wert(QStringLiteral("select ebez from wohnung where onr = 997 and enr = 6")).toString(),
              "2. OG");
    // The account name is put together from the resident's name and the unit's floor, here "Karl
    // Klein" and "2. OG".
    EXPECT_EQ(Wert(QStringLiteral("select kbez from konten where onr = 997 and knr = 100600")).toString(),
              "Karl Klein 2. OG");
    EXPECT_EQ(Wert(QStringLiteral("select ea from konten where onr = 997 and knr = 100600")).toInt(), 6);
    EXPECT_EQ(Wert(QStringLiteral("select kklasse from konten where onr = 997 and knr = 200600")).toInt(),
              61);
    EXPECT_EQ(Wert(QStringLiteral("select eignr from eigentuemer where onr = 997 and knr = 200600")).toInt(),
              -1);
    EXPECT_EQ(Wert(QStringLiteral(
                       "select vbeginn || ' ' || vende || ' ' || z3 from bewohner where onr = 997 and knr = "
                       "100600"))
                  .toString(),
              "2025-01-01 2025-12-31 600.00");
    // No address was typed. The new address row is still expected to carry street and town, the
    // same ones the statement run further down uses for the house.
    EXPECT_EQ(
        Wert(QStringLiteral(
                 "select a.bvname || '|' || a.bstr || '|' || a.bplzort from bewadr a join bewohner b on "
                 "b.bewnr = a.bewnr where b.onr = 997 and b.knr = 100600"))
            .toString(),
        "Karl Klein|Veilchenstr. 10|80200 München");
    // Of these values just the 55 in s3 was typed; the others are what a new share row starts
    // with, among them 1 in s4 and s47 and five names for the wage costs, joined by semicolons.
    EXPECT_EQ(
        Wert(QStringLiteral(
                 "select s3 || ' ' || s4 || ' ' || s5 || ' ' || s6 || ' ' || s8 || ' ' || s47 || ' ' || "
                 "lkbez from anteile where onr = 997 and knr = 100600"))
            .toString(),
        "55.0000 1.0000 0.0000 0.0000 0.0000 1.0000 "
        "Lohnkosten1;Lohnkosten2;Lohnkosten3;Lohnkosten4;Lohnkosten5");
    // LIST skips nulls, so meters without a unit are turned into "-" to be counted: four units and
    // six dashes make ten meters. The sorted inner select fixes the order of the text.
    EXPECT_EQ(Wert(QStringLiteral(
                       "select list(coalesce(zaehleinh, '-'), ',') from (select zaehleinh from zaehlerstamm "
                       "where onr = 997 and enr = 6 and zaehlnam = 'Freier Zähler' and zumrech = 1 and "
                       "uschlu1 = 7 order by sortierung)"))
                  .toString(),
              "m³,m³,Einh,m³,-,-,-,-,-,-");
    // Ten meters need ten opening readings for the new account, both values 0. The join on the
    // unit makes sure they belong to the meters of unit 6.
    EXPECT_EQ(Anzahl(QStringLiteral(
                  "select count(*) from zaehlerstand z join zaehlerstamm m on m.id = z.id_zaehler where "
                  "z.onr = 997 and z.knr = 100600 and m.enr = 6 and z.zanf = 0 and z.zende = 0")),
              10);
    // The first person count proposes the tenancy's start.
    EXPECT_EQ(Wert(QStringLiteral("select cast(anz as integer) || ' ' || ab || ' ' || ptnr from personen "
                                  "where onr = 997 and knr = 100600"))
                  .toString(),
              "2 2025-01-01 1");
}

TEST_F(Bewohner, NewUnitInAHouseWithoutUnitsIsUnitOneAndCancelLeavesNoTrace) {
    env->data().exec(
        QStringLiteral("insert into objekte (ONR, OBEZ, BSONST, OSTRASSE, OPLZORT, BKVON, BKBIS) values (5, "
                       "'Leer', 0, 'Weg 1', '12345 Ort', '2025-01-01', '2025-12-31')"));
    Vars->iAktObj = 5;
    // Addresses hang on the resident number and not on the house, so the whole table is counted
    // before and after.
    const int adressen = Anzahl(QStringLiteral("select count(*) from bewadr"));
    int knr = 0;
    boxen.answer({mrNo}); // "Abbruch" in the question on closing
    Neu([&](QDialog& d) {
        // The account number is read while the dialog is open, since it sits in a global that may
        // have changed by the time the dialog is closed. With no unit in the house the first one
        // is 1, which gives 100000 + 1 × 100 = 100100.
        knr = Vars->iAktKNR;
        Tippen(d, "DBEditBVNAME", QStringLiteral("Neu"));
        Klick(d, "CancelBtn");
    });
    EXPECT_EQ(knr, 100100);
    ASSERT_EQ(boxen.count(), 1);
    EXPECT_TRUE(boxen.last().Text.startsWith(
        "Die Daten des neu eingetragenen Mieters wurden noch nicht gespeichert."));
    // The account check starts at 100000 because lower numbers are used for the house's own
    // accounts, such as the cost accounts around 40000.
    for (const char* sql :
         {"select count(*) from wohnung where onr = 5",
          "select count(*) from konten where onr = 5 and knr >= 100000",
          "select count(*) from bewohner where onr = 5", "select count(*) from anteile where onr = 5",
          "select count(*) from zaehlerstamm where onr = 5"}) {
        EXPECT_EQ(Anzahl(QString::fromLatin1(sql)), 0) << sql;
    }
    EXPECT_EQ(Anzahl(QStringLiteral("select count(*) from bewadr")), adressen);
}

// The checks of the save: each refuses with its message and stores nothing.
TEST_F(Bewohner, ChecksRefuseTheSave) {
    // Each row gives a field, the input that makes it invalid and the start of the expected
    // message. Wagner's tenancy runs over the whole of 2025, so an end of 31.12.2024 lies before
    // its start.
    const struct {
        const char* feld;
        const char* wert;
        const char* meldung;
    } faelle[] = {
        {"cxDBTextEdit14", "Erbengemeinschaft Mül", "Die eingegebene Anrede ist zu lang."},
        {"DBEditBBRIEFANREDE_BK", "", "Geben Sie bitte die Briefanrede."},
        {"DBEditVENDE", "31.12.2024", "Ungültiger Zeitraum eingegeben (\"Vom:\" größer als \"Bis zum:\")."},
        {"DBEditVENDE", "", "Ungültiger Zeitraum eingegeben - Bis zum."},
        {"DBEditEBEZ", "", "Bitte das Feld \"Geschosslage\" der Einheit eingeben."},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.feld);
        // The messages of the previous case are dropped, so the last one checked below belongs to
        // this case.
        boxen.clear();
        Bearbeiten(100200, [&](QDialog& d) {
            Tippen(d, f.feld, QString::fromUtf8(f.wert));
            // The new name is valid in itself. It serves as the probe: if the refused save stored
            // anything early, the name would turn up in bewadr.
            Tippen(d, "DBEditBVNAME", QStringLiteral("Elisabeth Wagner-Berg"));
            Klick(d, "OKCloseBtn");
            EXPECT_TRUE(d.isVisible());
        });
        // The number of boxes is left open on purpose; what counts is that the last one names the
        // fault.
        ASSERT_GE(boxen.count(), 1);
        EXPECT_TRUE(boxen.last().Text.startsWith(QString::fromUtf8(f.meldung)))
            << boxen.last().Text.toStdString();
        EXPECT_EQ(Wert(QStringLiteral(
                           "select a.bvname from bewadr a join bewohner b on b.bewnr = a.bewnr where b.onr = "
                           "997 and b.knr = 100200"))
                      .toString(),
                  "Elisabeth Wagner");
        // Two of the cases type into the end date, so the stored end is checked as well as the
        // name.
        EXPECT_EQ(
            Wert(QStringLiteral("select vende from bewohner where onr = 997 and knr = 100200")).toString(),
            "2025-12-31");
    }
}

// A later step of the save fails (the share row is refused): the message names the failure, nothing
// of the save is committed, and the dialog stays open with what was typed for a correction.
TEST_F(Bewohner, FailedLaterStepCommitsNothingAndKeepsTheDialogOpen) {
    // The trigger fires on the single value 77, so the same dialog can first run into the fault
    // and then pass with 78, without the trigger being dropped in between.
    env->data().exec(QStringLiteral("create exception E_ANTEILE 'Anteile gesperrt'"));
    env->data().exec(
        QStringLiteral("create trigger T_ANTEILE for ANTEILE before update as begin if (new.S3 = 77) then "
                       "exception E_ANTEILE; end"));
    Bearbeiten(100200, [&](QDialog& d) {
        // The name belongs to another table than the refused share. Only if both are written in
        // one transaction does the failure of the share take the name back as well.
        Tippen(d, "DBEditBVNAME", QStringLiteral("Elisabeth Wagner-Berg"));
        Zahl(d, "DBEditS3", QStringLiteral("77"));
        Klick(d, "OKCloseBtn");
        EXPECT_TRUE(d.isVisible());
        // A failed ASSERT leaves just this lambda, not the test; the checks after Bearbeiten still
        // run.
        ASSERT_EQ(boxen.count(), 1);
        EXPECT_TRUE(boxen.last().Text.startsWith("Die Daten konnten nicht gespeichert werden.\r\r"));
        EXPECT_TRUE(boxen.last().Text.contains("Anteile gesperrt")) << boxen.last().Text.toStdString();
        // Not even the own transaction holds the name any longer.
        EXPECT_EQ(
            Anzahl(QStringLiteral("select count(*) from bewadr where bvname = 'Elisabeth Wagner-Berg'")), 0);
        // The rollback concerns the database alone: the fields must still show the input, the
        // number in its display format with two decimals.
        EXPECT_EQ(K<QLineEdit>(d, "DBEditBVNAME")->text(), "Elisabeth Wagner-Berg");
        EXPECT_EQ(K<TNumberEdit>(d, "DBEditS3")->text(), "77,00");
        // The area corrected, a save that passes stores both.
        Zahl(d, "DBEditS3", QStringLiteral("78"));
        Klick(d, "OKCloseBtn");
        EXPECT_FALSE(d.isVisible());
    });
    // The account name follows the corrected save too: the new name plus the floor "EG rechts".
    EXPECT_EQ(Wert(QStringLiteral("select kbez from konten where onr = 997 and knr = 100200")).toString(),
              "Elisabeth Wagner-Berg EG rechts");
    EXPECT_EQ(Wert(QStringLiteral("select s3 from anteile where onr = 997 and knr = 100200")).toDouble(), 78);
}

// A save that a rule of the database refuses once (on the tenancy or on the shares; by "Speichern" or
// by the click on "Mieter Nr." that saves before it sorts the list) keeps the advance, the area and a
// meter reading and the second name as typed; the next save stores all four.
TEST_F(Bewohner, SaveRefusedOnceKeepsTheTypedValuesForTheNextSave) {
    // Puts the four values from four tables into one text, so a single comparison covers them. The
    // second name goes through coalesce because joining a null with || would make the whole text
    // null.
    const QString gespeichert = QStringLiteral(
        "select b.z3 || '|' || a.s3 || '|' || z.zende || '|' || coalesce(r.bname, '') from bewohner b join "
        "anteile a on a.onr = b.onr and a.knr = b.knr join zaehlerstand z on z.onr = b.onr and z.knr = "
        "b.knr and z.id_zaehler = 11 join bewadr r on r.bewnr = b.bewnr where b.onr = 997 and b.knr = "
        "100200");
    const struct {
        const char* tabelle;
        bool bKopf; // saved by the header click
    } faelle[] = {{"BEWOHNER", false}, {"ANTEILE", false}, {"BEWOHNER", true}};
    for (const auto& [tabelle, bKopf] : faelle) {
        SCOPED_TRACE(tabelle);
        SCOPED_TRACE(bKopf);
        // The fixture is torn down and built again by hand, because each round creates a
        // generator, an exception and a trigger under the same names and starts from the original
        // values. The framework's own TearDown then follows for the last round.
        TearDown();
        SetUp();
        boxen.clear();
        // A generator is not rolled back with the transaction. The first update of the row draws 1
        // and is refused; although that save is undone, the next one draws 2 and passes. A counter
        // kept in a table would fall back with the rollback and refuse every time.
        env->data().exec(QStringLiteral("create generator G_EINMAL"));
        env->data().exec(QStringLiteral("create exception E_EINMAL 'Einmal gesperrt'"));
        env->data().exec(QStringLiteral("create trigger T_EINMAL for %1 before update as begin if (new.KNR = "
                                        "100200 and gen_id(G_EINMAL, 1) = 1) then exception E_EINMAL; end")
                             .arg(QString::fromLatin1(tabelle)));
        const QString vorher = Wert(gespeichert).toString();
        // Makes sure the expected second name is not there from the start, as the last check would
        // then prove nothing about it.
        ASSERT_FALSE(vorher.endsWith("|Zweitname")) << vorher.toStdString();
        Bearbeiten(100200, [&](QDialog& d) {
            Tippen(d, "DBEditBNAME", QStringLiteral("Zweitname"));
            Zahl(d, "DBEditZ3", QStringLiteral("1500"));
            Zahl(d, "DBEditS3", QStringLiteral("60,5"));
            TDBTableModel* m = K<TDBGrid>(d, "cxGridZaehler")->Model();
            const int zeile = m->FindRow(QStringLiteral("ID_ZAEHLER"), 11); // Kaltwasser 188,5 / 226,5
            ASSERT_GE(zeile, 0);
            // In the meter grid column 0 is the name, 1 the old reading, 2 the new reading and 3
            // the consumption. The new reading goes from 226,5 to 240,25.
            ASSERT_TRUE(m->setData(m->index(zeile, 2), QStringLiteral("240,25"), Qt::EditRole));
            if (bKopf)
                static_cast<TBewEditDlg&>(d).cxGridKtoAuswDBTableView2MIETERNRHeaderClick();
            else
                Klick(d, "OKBtn");
            ASSERT_EQ(boxen.count(), 1);
            EXPECT_TRUE(boxen.last().Text.startsWith("Die Daten konnten nicht gespeichert werden.\r\r"));
            EXPECT_TRUE(boxen.last().Text.contains("Einmal gesperrt")) << boxen.last().Text.toStdString();
            // The values are compared as one text with those from before, so a save that stored
            // part of them would be noticed.
            EXPECT_EQ(Wert(gespeichert).toString(), vorher);
            EXPECT_EQ(K<TNumberEdit>(d, "DBEditZ3")->text(), "1.500,00");
            EXPECT_EQ(K<TNumberEdit>(d, "DBEditS3")->text(), "60,50");
            EXPECT_EQ(m->data(m->index(zeile, 2), Qt::DisplayRole).toString(), "240,250");
            EXPECT_EQ(K<QLineEdit>(d, "DBEditBNAME")->text(), "Zweitname");
            // Nothing is typed again before this second save; what it stores can come only from
            // the values kept in the dialog.
            Klick(d, "OKCloseBtn");
            EXPECT_FALSE(d.isVisible());
        });
        // Still the one message of the refused save: the second save went through without another.
        EXPECT_EQ(boxen.count(), 1) << boxen.texts().join('\n').toStdString();
        EXPECT_EQ(Wert(gespeichert).toString(), "1500.00|60.5000|240.2500|Zweitname");
    }
}

// A meter reading whose row another connection holds: the grid keeps it and says why; a save while
// the row is still held is refused the same way and keeps it; once the row is free the next save
// stores it.
TEST_F(Bewohner, ReadingRefusedByAHeldRowStaysTypedAndIsStoredLater) {
    const QString stand =
        QStringLiteral("select zende from zaehlerstand where onr = 997 and knr = 100200 and id_zaehler = 11");
    // The second connection sets the value to itself. Nothing changes, but its open transaction
    // holds the row, and another transaction cannot write it until that one ends. The object must
    // therefore live on while the dialog is in use.
    auto anderer = env->data().connectAgain();
    anderer.db->ExecuteImmediate(
        QStringLiteral(
            "update zaehlerstand set zende = zende where onr = 997 and knr = 100200 and id_zaehler = 11"),
        anderer.tr.get());
    Bearbeiten(100200, [&](QDialog& d) {
        TDBTableModel* m = K<TDBGrid>(d, "cxGridZaehler")->Model();
        const int zeile = m->FindRow(QStringLiteral("ID_ZAEHLER"), 11);
        ASSERT_GE(zeile, 0);
        // Takes the typed text, the text the cell must go on showing, the button that saves and
        // the connection holding the row.
        ZelleGegenGehalteneZeile(d, m, m->index(zeile, 2), QStringLiteral("240,25"),
                                 QStringLiteral("240,250"), "OKBtn", anderer);
        // the consumption of the reading kept: 240,25 − 188,5 = 51,75
        EXPECT_EQ(m->data(m->index(zeile, 3), Qt::DisplayRole).toString(), "51,750");
        // At this point the reading exists in the grid alone; the table still has the old value
        // until the next save.
        EXPECT_EQ(Wert(stand).toDouble(), 226.5);
        Klick(d, "OKCloseBtn");
        EXPECT_FALSE(d.isVisible());
    });
    // One message for the cell and one for the save while the row was held; the closing save adds
    // none.
    EXPECT_EQ(boxen.count(), 2) << boxen.texts().join('\n').toStdString();
    EXPECT_EQ(Wert(stand).toDouble(), 240.25);
}

// The order of the steps carries the test: shorten the tenancy, take the snapshot, change the
// tenant, check both accounts, undo the change and compare with the snapshot.
TEST_F(Bewohner, TenantChangeInUnitOneAndItsUndoRestoreEveryRow) {
    // Becker's tenancy ends on 30.06.2025; the change needs an end before the house's period end.
    Bearbeiten(100100, [&](QDialog& d) {
        Tippen(d, "DBEditVENDE", QStringLiteral("30.06.2025"));
        Klick(d, "OKCloseBtn");
    });
    ASSERT_EQ(Wert(QStringLiteral("select vende from bewohner where onr = 997 and knr = 100100")).toString(),
              "2025-06-30");
    // Taken after the tenancy was shortened, because the undo leads back to the state just before
    // the change, with the end on 30.06., and not to the original year.
    const QStringList vorher = Zeilen(1);
    const QString s3 =
        Wert(QStringLiteral("select s3 from anteile where onr = 997 and knr = 100100")).toString();

    boxen.answer({mrOk});
    Bearbeiten(100100, [&](QDialog& d) {
        EXPECT_TRUE(K<QAbstractButton>(d, "MieterNeuBtn")->isEnabled());
        Klick(d, "MieterNeuBtn");
        // While the change is open, the new tenant is kept under the provisional number 100099,
        // just below the accounts of unit 1, and 100101 is set aside for the former one. The save
        // turns 100099 into 100100.
        EXPECT_EQ(Vars->iAktKNR, 100099);
        EXPECT_EQ(Vars->iAusGezKNR, 100101);
        // The list of residents is locked during the change, so nobody can move to another
        // resident with the provisional account still open.
        EXPECT_FALSE(K<QWidget>(d, "cxGridKtoAuswDBTableView2")->isEnabled());
        // The new tenancy starts on the day after the old end, 30.06. plus one day, and runs to
        // the end of the house's period.
        EXPECT_EQ(K<QLineEdit>(d, "DBEditVBEGINN")->text(), "01.07.2025");
        EXPECT_EQ(K<QLineEdit>(d, "DBEditVENDE")->text(), "31.12.2025");
        EXPECT_EQ(K<QLineEdit>(d, "DBEditBVNAME")->text(), "");
        Tippen(d, "DBEditBVNAME", QStringLiteral("Nina Neu"));
        Tippen(d, "DBEditBBRIEFANREDE_BK", QStringLiteral("Sehr geehrte Frau Neu,"));
        Klick(d, "OKCloseBtn");
        EXPECT_FALSE(d.isVisible());
    });
    // The provisional account must not outlive the save.
    EXPECT_EQ(Anzahl(QStringLiteral("select count(*) from konten where onr = 997 and knr = 100099")), 0);
    // The former tenant moved to 100101 with all his rows, the new one is the unit's current account.
    EXPECT_EQ(Wert(QStringLiteral("select kbez from konten where onr = 997 and knr = 100101")).toString(),
              "Thomas und Anna Becker EG links");
    EXPECT_EQ(Wert(QStringLiteral("select kbez from konten where onr = 997 and knr = 100100")).toString(),
              "Nina Neu EG links");
    EXPECT_EQ(
        Wert(QStringLiteral("select vbeginn || ' ' || vende from bewohner where onr = 997 and knr = 100101"))
            .toString(),
        "2025-01-01 2025-06-30");
    EXPECT_EQ(
        Wert(QStringLiteral("select vbeginn || ' ' || vende from bewohner where onr = 997 and knr = 100100"))
            .toString(),
        "2025-07-01 2025-12-31");
    // The person count of 3 moves with the former tenant; the new one starts without a count and
    // has to be given one. The area, which belongs to the flat, is carried over.
    EXPECT_EQ(
        Anzahl(QStringLiteral("select count(*) from personen where onr = 997 and knr = 100101 and anz = 3")),
        1);
    EXPECT_EQ(Anzahl(QStringLiteral("select count(*) from personen where onr = 997 and knr = 100100")), 0);
    EXPECT_EQ(Wert(QStringLiteral("select s3 from anteile where onr = 997 and knr = 100100")).toString(), s3);
    // The new readings start and end at the old end readings; the old rows carry the old tenancy's dates.
    EXPECT_EQ(Anzahl(QStringLiteral(
                  "select count(*) from zaehlerstand n join zaehlerstand a on a.onr = n.onr and "
                  "a.id_zaehler = n.id_zaehler and a.knr = 100101 where n.onr = 997 and n.knr = 100100 "
                  "and n.zanf = a.zende and n.zende = a.zende and n.zdanf = '2025-07-01' and a.zdanf = "
                  "'2025-01-01' and a.zdende = '2025-06-30'")),
              Anzahl(QStringLiteral("select count(*) from zaehlerstand where onr = 997 and knr = 100101")));
    // Becker's cold water meter ended at 530, so the new tenant begins there.
    EXPECT_EQ(
        Wert(QStringLiteral("select zanf from zaehlerstand where onr = 997 and knr = 100100 and zende > 0"))
            .toString(),
        "530");

    // Undo on the former tenant (the most recent one of the unit).
    boxen.clear();
    // The answers are used up in this order; the last mrOk closes the notice that the change was
    // undone. The count of 3 below also shows that the later "Abbruch" asks nothing.
    boxen.answer({mrOk, mrYes, mrOk});
    Bearbeiten(100101, [&](QDialog& d) {
        // A change can be started from the current tenant only, the undo from the former one.
        EXPECT_FALSE(K<QAbstractButton>(d, "MieterNeuBtn")->isEnabled());
        ASSERT_TRUE(K<QAbstractButton>(d, "RueckgangBtn")->isEnabled());
        Klick(d, "RueckgangBtn");
        // After the undo the dialog shows the unit's current account again, as 100101 no longer
        // exists.
        EXPECT_EQ(Vars->iAktKNR, 100100);
        Klick(d, "CancelBtn");
    });
    ASSERT_EQ(boxen.count(), 3) << boxen.texts().join('\n').toStdString();
    EXPECT_EQ(boxen.last().Text, "Mieterwechsel wurde rückgängig gemacht.");
    QStringList nachher = Zeilen(1);
    EXPECT_EQ(nachher, vorher);
    // The reading rows keep the dates of the tenancy they were read for.
    EXPECT_EQ(Anzahl(QStringLiteral(
                  "select count(*) from zaehlerstand where onr = 997 and knr = 100100 and (zdanf <> "
                  "'2025-01-01' or zdende <> '2025-06-30')")),
              0);
}

// After a tenant change whose new tenancy starts a month after the old one ends, the first person
// count of the new tenant proposes the "Vom" shown, not the stored day after the old end; counts
// read as they are ("2", "1,5").
TEST_F(Bewohner, NewTenantsFirstPersonCountStartsWithTheTenancyShown) {
    Bearbeiten(100100, [&](QDialog& d) {
        Tippen(d, "DBEditVENDE", QStringLiteral("30.06.2025"));
        Klick(d, "OKCloseBtn");
    });
    boxen.answer({mrOk});
    QString vorschlag;
    QStringList anzahlen;
    Bearbeiten(100100, [&](QDialog& d) {
        Klick(d, "MieterNeuBtn");
        ASSERT_EQ(K<QLineEdit>(d, "DBEditVBEGINN")->text(), "01.07.2025");
        // The start is moved by a month without a save, so the two sources differ: the dialog says
        // 01.08., the day after the old end is 01.07.
        Tippen(d, "DBEditVBEGINN", QStringLiteral("01.08.2025"));
        Tippen(d, "DBEditBVNAME", QStringLiteral("Nina Neu"));
        Tippen(d, "DBEditBBRIEFANREDE_BK", QStringLiteral("Sehr geehrte Frau Neu,"));
        WennOffen([&](QDialog& liste) {
            WennOffen([&](QDialog& eintrag) {
                // Read before anything is typed, so this is the dialog's own proposal.
                vorschlag = K<QLineEdit>(eintrag, "DBDateEditAB")->text();
                Zahl(eintrag, "DBEditANZ", QStringLiteral("2"));
                anzahlen << K<QLineEdit>(eintrag, "DBEditANZ")->text();
                Klick(eintrag, "OKBtn");
            });
            Klick(liste, "NeuBtn");
            // A handler serves one dialog, so the second entry needs a new one before the next
            // click on NeuBtn.
            WennOffen([&](QDialog& eintrag) {
                Zahl(eintrag, "DBEditANZ", QStringLiteral("1,5"));
                Tippen(eintrag, "DBDateEditAB", QStringLiteral("01.10.2025"));
                Klick(eintrag, "OKBtn");
            });
            Klick(liste, "NeuBtn");
            auto* grid = K<TDBGrid>(liste, "cxGrid1");
            // Adds the counts as the list shows them to the one read in the entry dialog; together
            // they give "2", "2", "1,5". A fixed number of decimals such as "2,00" would fail.
            for (int r = 0; r < grid->model()->rowCount(); ++r)
                anzahlen << grid->model()->index(r, 0).data().toString();
            Klick(liste, "ZurueckBtn");
        });
        Klick(d, "PersZahlBtn");
        // The main dialog shows the count from the start of the tenancy, 2, although 1,5 applies
        // from October.
        EXPECT_EQ(K<QLineEdit>(d, "DBEditANZ")->text(), "2");
        Klick(d, "OKCloseBtn");
        EXPECT_FALSE(d.isVisible()) << boxen.texts().join('\n').toStdString();
    });
    EXPECT_EQ(vorschlag, "01.08.2025") << boxen.texts().join('\n').toStdString();
    EXPECT_EQ(anzahlen, QStringList({"2", "2", "1,5"}));
    // Sorted in the inner select, since LIST itself promises no order.
    EXPECT_EQ(Wert(QStringLiteral("select list(ab, ' ') from (select ab from personen where onr = 997 and "
                                  "knr = 100100 order by ab)"))
                  .toString(),
              "2025-08-01 2025-10-01");
}

TEST_F(Bewohner, RefusedTenantChangesChangeNothing) {
    const QStringList vorher = Zeilen(2);
    boxen.answer({mrOk});
    Bearbeiten(100200, [&](QDialog& d) { Klick(d, "MieterNeuBtn"); }); // ends on the house's period end
    EXPECT_TRUE(boxen.last().Text.startsWith("Wechsel nicht möglich. Bitte prüfen Sie das Mietende"))
        << boxen.last().Text.toStdString();
    boxen.clear();
    // Cancelled at the first box, the change ends there: no second message may follow, unlike the
    // attempt above, which was confirmed and then refused.
    boxen.answer({mrCancel});
    Bearbeiten(100200, [&](QDialog& d) { Klick(d, "MieterNeuBtn"); });
    EXPECT_EQ(boxen.count(), 1);
    // One comparison covers both attempts.
    EXPECT_EQ(Zeilen(2), vorher);
}

// Person counts of 1 from 01.01. and 3 from 01.07.2025 for Wagner (unit 2, whole year): 181 × 1 +
// 184 × 3 = 733 person-days in place of 365. House total before: Becker 3 × 365 = 1095, Wagner 365,
// Hoffmann 2 × 181 = 362, Schulz 2 × 184 = 368, Yilmaz 1 × 243 + 2 × 122 = 487, Neumann 4 × 365 = 1460:
// 4137; afterwards 4137 − 365 + 733 = 4505.
TEST_F(Bewohner, PersonPeriodsSplitThePersonDaysOfTheEngine) {
    Markieren();
    AbrEngine = new TAbrEngine();
    // Works out the total anew at each call: the list of keys is reloaded for the house and the
    // keys in use are marked before the engine runs, so the second call sees the counts stored in
    // between. The result is read from entry 2 of the list, which holds the person-days here.
    auto tage = [] {
        Vars->UpdateUSchlList(997, false);
        Vars->mCheckIfVerwendet(997);
        TAbrKontext K = mAbrKontextAusVars();
        K.iONR = 997;
        AbrEngine->mBerechne_Abrechnung_GesamtAnteile(K, QDate(2025, 1, 1), QDate(2025, 12, 31),
                                                      QDate(2025, 12, 31));
        return Vars->USchlList[2].rGesamt;
    };
    EXPECT_DOUBLE_EQ(tage(), 4137);
    Bearbeiten(100200, [&](QDialog& d) {
        // Adds a second count to the existing one of 1 person; the earlier count then ends where
        // this one begins, on 30.06.
        Personen(d, QStringLiteral("3"), QStringLiteral("01.07.2025"));
        EXPECT_TRUE(K<QLabel>(d, "LabelPersHinweis")->isVisible());
        // A count from after the tenancy's end is refused (its period would end before it begins).
        WennOffen([&](QDialog& liste) {
            WennOffen([&](QDialog& eintrag) {
                Zahl(eintrag, "DBEditANZ", QStringLiteral("2"));
                Tippen(eintrag, "DBDateEditAB", QStringLiteral("01.01.2026"));
                Klick(eintrag, "OKBtn");
                EXPECT_TRUE(eintrag.isVisible());
                EXPECT_TRUE(boxen.last().Text.startsWith(
                    "Das Datum „Ab Datum“ liegt nach dem Ende des Zeitraums (31.12.2025)."))
                    << boxen.last().Text.toStdString();
                // The refused entry has to be closed by hand. Left open, it would keep the list
                // below it from going on.
                Klick(eintrag, "BtnCancel");
            });
            Klick(liste, "NeuBtn");
            Klick(liste, "ZurueckBtn");
        });
        Klick(d, "PersZahlBtn");
        Klick(d, "OKCloseBtn");
    });
    // Two rows: the original count and the 3 from July. The refused one from 2026 left nothing
    // behind.
    EXPECT_EQ(Anzahl(QStringLiteral("select count(*) from personen where onr = 997 and knr = 100200")), 2);
    EXPECT_DOUBLE_EQ(tage(), 4505);
}

// An exception of Wagner (100200) from the waste costs (40004, key 2): her line of that account carries
// nothing. Without it: 1126.80 × 365 / 4137 = 99.4155… → 99.42.
TEST_F(Bewohner, ExceptionRemovesTheResidentsShareOfThatAccount) {
    // Runs a complete statement for the year and returns Wagner's share of account 40004. It is
    // called before and after the exception is entered, so it prepares the marks and lists again
    // each time.
    auto lauf = [&] {
        Markieren();
        Vars->UpdateUSchlList(997, false);
        Vars->mVZArten(997);
        Vars->mCheckIfVerwendet(997);
        Vars->iAbrTyp = 1;
        AbrOptionen_Typ o;
        o.dtAbrVon = QDate(2025, 1, 1);
        o.dtAbrBis = QDate(2025, 12, 31);
        o.HeuteMEdit = QStringLiteral("15.03.2026");
        o.sHausBericht = QStringLiteral("Veilchenstr. 10, 80200 München");
        TAbrAuswDaten a;
        // The period stands in both the options and the result data, and the two must agree.
        a.dtAbrVon = o.dtAbrVon;
        a.dtAbrBis = o.dtAbrBis;
        QString sFehler;
        // EXPECT is used because a fatal ASSERT cannot stand in a lambda that returns a value.
        EXPECT_TRUE(mAbrechnungErstellen(o, a, sFehler)) << sFehler.toStdString();
        return Wert(QStringLiteral(
                        "select kanteil from nkdetail where onr = 997 and knr = 100200 and kanrs = '40004'"))
            .toDouble();
    };
    // The engine has to exist before the first run; TearDown deletes it.
    AbrEngine = new TAbrEngine();
    // The amount is rounded to cents but comes back as a double, hence the small tolerance.
    EXPECT_NEAR(lauf(), 99.42, 0.001);

    Bearbeiten(100200, [&](QDialog& d) {
        WennOffen([&](QDialog& aus) {
            for (int i = 0; i < 2; ++i) { // the second time the key refuses it silently
                WennOffen([&](QDialog& wahl) {
                    Tippen(wahl, "EditSuche", QStringLiteral("müll"));
                    auto* g = K<TDBGrid>(wahl, "cxGrid1");
                    // The search must leave exactly one account, so that focusing row 0 picks the
                    // waste costs and nothing else.
                    ASSERT_EQ(g->Model()->rowCount(), 1);
                    g->FocusRow(0);
                    Klick(wahl, "OKBtn");
                });
                Klick(aus, "HinzufuegenBtn");
            }
            // Two rounds of adding, one row in the list.
            EXPECT_EQ(K<TDBGrid>(aus, "cxGrid1")->Model()->rowCount(), 1);
            Klick(aus, "ZurueckBtn");
        });
        Klick(d, "AusnahmenBtn");
        Klick(d, "OKCloseBtn");
    });
    EXPECT_EQ(boxen.count(), 0) << boxen.texts().join('\n').toStdString();
    // A double entry would read "40004,40004".
    EXPECT_EQ(Wert(QStringLiteral("select list(knr) from umlageausnahme where onr = 997 and beknr = 100200"))
                  .toString(),
              "40004");
    EXPECT_NEAR(lauf(), 0, 0.001);
    // The amount is not lost: it moves to the part that is not passed on to the resident. This
    // also shows that the line itself still exists.
    EXPECT_NEAR(Wert(QStringLiteral(
                         "select kanteil_nichtuml from nkdetail where onr = 997 and knr = 100200 and kanrs = "
                         "'40004'"))
                    .toDouble(),
                99.42, 0.001);
}

TEST_F(Bewohner, WageCostsHoldFiveRowsAndASixthIsRefused) {
    Bearbeiten(100200, [&](QDialog& d) {
        WennOffen([&](QDialog& lohn) {
            auto* g = K<TDBGrid>(lohn, "cxGrid1");
            ASSERT_EQ(g->Model()->rowCount(), kLohnkostenZeilen);
            g->setFocus();
            // The cursor goes to the last of the five rows, where Down or Insert could otherwise
            // add a new one.
            g->setCurrentIndex(g->Model()->index(4, 1));
            for (int key : {Qt::Key_Down, Qt::Key_Insert})
                QTest::keyClick(g, static_cast<Qt::Key>(key));
            EXPECT_EQ(g->Model()->rowCount(), kLohnkostenZeilen);
            g->Model()->setData(g->Model()->index(0, 1), QStringLiteral("120,50"), Qt::EditRole);
            // The second name is replaced by a blank. On saving, an empty name falls back to a
            // default, so the stored list below has "Direkte Lohnkosten2" in that place.
            g->Model()->setData(g->Model()->index(1, 0), QStringLiteral(" "), Qt::EditRole);
            EXPECT_EQ(K<QLabel>(lohn, "FooterSumme")->text(), "120,50 €");
            Klick(lohn, "ZurueckBtn");
        });
        Klick(d, "dxBarLargeButton1");
        // A direct cost renames the house's cost account and is stored gross (and net) with the resident.
        auto* dk = K<TDBGrid>(d, "cxGridDirKosten")->Model();
        ASSERT_EQ(dk->rowCount(), 10);
        EXPECT_EQ(dk->ValueAt(0, QStringLiteral("KNR")).toInt(), 40027);
        // Column 0 of the direct costs is the name and column 2 the gross amount. The name ends up
        // in the house's account 40027, the amount in the resident's share row.
        dk->setData(dk->index(0, 0), QStringLiteral("Gartenschlauch"), Qt::EditRole);
        dk->setData(dk->index(0, 2), QStringLiteral("12,50"), Qt::EditRole);
        EXPECT_EQ(K<QLabel>(d, "FooterDirKosten")->text(), "12,50 €");
        // A sixth row put into the table by other means is not written.
        TdxMemData& m = DM_2->dxMemDataLohnKosten;
        // The row goes straight into the table in memory, past the grid that refused it. Post is
        // needed to make it part of the table before the save reads it.
        m.Append();
        m.FieldByName(QStringLiteral("FName")).SetAsString(QStringLiteral("Sechste"));
        m.FieldByName(QStringLiteral("SValueB")).SetAsCurrency(Currency::FromInt(99));
        m.Post();
        Klick(d, "OKCloseBtn");
    });
    // Five names and no "Sechste": the save stops after the fifth row whatever the table holds.
    // The amount column s36 stays at 0 for the same reason.
    EXPECT_EQ(Wert(QStringLiteral("select lkbez from anteile where onr = 997 and knr = 100200")).toString(),
              "Lohnkosten1;Direkte Lohnkosten2;Lohnkosten3;Lohnkosten4;Lohnkosten5");
    EXPECT_EQ(
        Wert(QStringLiteral(
                 "select s31 || ' ' || s32 || ' ' || coalesce(s36, 0) from anteile where onr = 997 and knr = "
                 "100200"))
            .toString(),
        "120.5000 0.0000 0.0000");
    EXPECT_EQ(Wert(QStringLiteral("select kbez from konten where onr = 997 and knr = 40027")).toString(),
              "Gartenschlauch");
    EXPECT_DOUBLE_EQ(
        Wert(QStringLiteral("select s10 from anteile where onr = 997 and knr = 100200")).toDouble(), 12.5);
}

TEST_F(Bewohner, PickerOffersTheAllocatableCostAccountsAndFindsByNameOrNumber) {
    // All five names contain "Müll", but only 40502 may be offered. 98000 and 60190 are ruled out
    // by their numbers, 40500 by SEV = 1 and 40501 by KBEW = 'N'. The doubled apostrophe in the
    // last name is plain SQL quoting.
    for (const char* sql : {"insert into konten (ONR, KNR, KBEZ, KKLASSE, KKSTNR, KBEW) values (997, 98000, "
                            "'Sonderkonto Müll', 1, 1, 'J')",
                            "insert into konten (ONR, KNR, KBEZ, KKLASSE, KKSTNR, KBEW) values (997, 60190, "
                            "'Verrechnung Müll', 1, 1, 'J')",
                            "insert into konten (ONR, KNR, KBEZ, KKLASSE, KKSTNR, KBEW, SEV) values (997, "
                            "40500, 'Eigene Müllkosten', 1, 1, "
                            "'J', 1)",
                            "insert into konten (ONR, KNR, KBEZ, KKLASSE, KKSTNR, KBEW) values (997, 40501, "
                            "'Müll Eigentümer', 1, 1, 'N')",
                            "insert into konten (ONR, KNR, KBEZ, KKLASSE, KKSTNR, KBEW) values (997, 40502, "
                            "'Müller''s Gartenhilfe', 1, 1, "
                            "'J')"})
        env->data().exec(QString::fromUtf8(sql));
    const struct {
        const char* suche;
        QStringList konten;
    } faelle[] = {
        {"müll", {"40004", "40502"}}, // any letter case of the name; the excluded accounts never
        {"MÜLLER'S", {"40502"}},      // an apostrophe is searched as typed
        {"4000", {"40000", "40001", "40002", "40003", "40004", "40005", "40006", "40007", "40008", "40009"}},
    };
    Bearbeiten(100200, [&](QDialog& d) {
        WennOffen([&](QDialog& aus) {
            WennOffen([&](QDialog& wahl) {
                auto* g = K<TDBGrid>(wahl, "cxGrid1");
                // The number of accounts without a search, against which the reset is measured.
                const int alle = g->Model()->rowCount();
                // The reset button is visible just while a search is active.
                EXPECT_FALSE(K<QWidget>(wahl, "SucheResetBtn")->isVisible());
                for (const auto& f : faelle) {
                    SCOPED_TRACE(f.suche);
                    Tippen(wahl, "EditSuche", QString::fromUtf8(f.suche));
                    // The account numbers are collected in the order of the rows, so the sorting
                    // is checked along with the hits.
                    QStringList gefunden;
                    for (int r = 0; r < g->Model()->rowCount(); ++r)
                        gefunden << g->Model()->ValueAt(r, QStringLiteral("KNR")).toString();
                    EXPECT_EQ(gefunden, f.konten);
                    EXPECT_TRUE(K<QWidget>(wahl, "SucheResetBtn")->isVisible());
                }
                Klick(wahl, "SucheResetBtn");
                // The hint is real text in the field, with a leading blank, and not a placeholder;
                // after a reset it must stand there again without working as a search.
                EXPECT_EQ(K<QLineEdit>(wahl, "EditSuche")->text(), " Suchen (hier klicken oder F4)");
                EXPECT_EQ(g->Model()->rowCount(), alle);
                EXPECT_FALSE(K<QWidget>(wahl, "SucheResetBtn")->isVisible());
                Klick(wahl, "BtnCancel");
            });
            Klick(aus, "HinzufuegenBtn");
            // "Entfernen" on an empty list says so.
            Klick(aus, "EntfernenBtn");
            // This one message comes from "Entfernen"; searching and cancelling the picker raised
            // none.
            EXPECT_EQ(boxen.count(), 1);
            Klick(aus, "ZurueckBtn");
        });
        Klick(d, "AusnahmenBtn");
    });
    EXPECT_EQ(Anzahl(QStringLiteral("select count(*) from umlageausnahme")), 0);
}

TEST_F(Bewohner, VacancyAndVatAreStoredWithTheTenancy) {
    // Answers the question whether the name is to be replaced.
    boxen.answer({mrYes});
    Bearbeiten(100200, [&](QDialog& d) {
        // Ticking "leer" offers to replace the name; the letter salutation is not asked for then.
        K<QCheckBox>(d, "IstLeerCBox")->setChecked(true);
        EXPECT_EQ(K<QLineEdit>(d, "DBEditBVNAME")->text(), "Leerstand");
        // An empty salutation normally stops the save; for a vacant unit it must pass.
        EXPECT_EQ(K<QLineEdit>(d, "DBEditBBRIEFANREDE_BK")->text(), "");
        Zahl(d, "UStEdit", QStringLiteral("19"));
        Klick(d, "OKCloseBtn");
        EXPECT_FALSE(d.isVisible());
    });
    ASSERT_EQ(boxen.count(), 1);
    EXPECT_TRUE(
        boxen.last().Text.startsWith("Soll „Mieter Name 1“ („Elisabeth Wagner“) durch „Leerstand“ ersetzt"));
    // The vacancy is stored as 1 in bewstatus and the VAT flag as J.
    EXPECT_EQ(
        Wert(QStringLiteral("select bewstatus || bmwstausw from bewohner where onr = 997 and knr = 100200"))
            .toString(),
        "1J");
    // The tenancy does not store the rate itself but its place in Mwst_Saetze. The list holds
    // fractions, so 0.19 × 100 gives the 19 typed.
    const int satz =
        Wert(QStringLiteral("select bmwstsatz from bewohner where onr = 997 and knr = 100200")).toInt();
    // Place 0 means no rate. The check comes before the access, so the list is not read with such
    // a value.
    ASSERT_GE(satz, 1);
    EXPECT_DOUBLE_EQ(Vars->Mwst_Saetze[satz] * 100, 19);
    EXPECT_EQ(Wert(QStringLiteral("select kbez from konten where onr = 997 and knr = 100200")).toString(),
              "Leerstand EG rechts");
    // A rate that is not configured is stored as none and shown as 0 the next time.
    Bearbeiten(100200, [&](QDialog& d) {
        EXPECT_DOUBLE_EQ(K<TNumberEdit>(d, "UStEdit")->Value(), 19);
        // 17 has no place in the list of rates, so the save stores 0 and the field changes to 0
        // while the dialog stays open.
        Zahl(d, "UStEdit", QStringLiteral("17"));
        Klick(d, "OKBtn");
        EXPECT_DOUBLE_EQ(K<TNumberEdit>(d, "UStEdit")->Value(), 0);
        Klick(d, "CancelBtn");
    });
    // Just the rate falls back to 0; the flag J set by the first save stays.
    EXPECT_EQ(
        Wert(QStringLiteral("select bmwstsatz || bmwstausw from bewohner where onr = 997 and knr = 100200"))
            .toString(),
        "0J");
}

TEST_F(Bewohner, MeterReadingsKeepOldBelowNew) {
    Bearbeiten(100100, [&](QDialog& d) {
        auto* g = K<TDBGrid>(d, "cxGridZaehler");
        auto* m = g->Model();
        int zeile = -1;
        // The row is looked up by its known end reading of 530, so the test does not depend on the
        // order of the meters.
        for (int i = 0; i < m->rowCount(); ++i)
            if (m->ValueAt(i, QStringLiteral("ZENDE")).toDouble() == 530) zeile = i;
        ASSERT_GE(zeile, 0);
        EXPECT_EQ(m->data(m->index(zeile, 3), Qt::DisplayRole).toString(), "118,000"); // 530 − 412
        // "Stand alt" above "Stand neu" stays as typed; the save says so and stores nothing. Equal
        // values are accepted.
        const qsizetype vorher = boxen.count();
        m->setData(m->index(zeile, 1), QStringLiteral("600"), Qt::EditRole);
        // Typing a wrong pair raises no message; it is checked on saving. This lets a user correct
        // both readings in either order.
        EXPECT_EQ(boxen.count(), vorher);
        Klick(d, "OKBtn");
        ASSERT_EQ(boxen.count(), vorher + 1);
        EXPECT_TRUE(boxen.last().Text.startsWith("Stand alt größer als Stand neu: Zähler „Kaltwasser“"))
            << boxen.last().Text.toStdString();
        // The reading to correct is in view, with the focus.
        EXPECT_TRUE(g->hasFocus());
        EXPECT_FALSE(g->visibleRegion().isEmpty());
        EXPECT_EQ(m->ValueAt(zeile, QStringLiteral("ZANF")).toDouble(), 600);
        // Both readings become 412. The save accepts the pair, as the count of messages stays the
        // same: a consumption of 0 is valid.
        m->setData(m->index(zeile, 1), QStringLiteral("412"), Qt::EditRole);
        m->setData(m->index(zeile, 2), QStringLiteral("412"), Qt::EditRole);
        Klick(d, "OKBtn");
        EXPECT_EQ(boxen.count(), vorher + 1);
        EXPECT_EQ(m->ValueAt(zeile, QStringLiteral("ZENDE")).toDouble(), 412);
        m->setData(m->index(zeile, 2), QStringLiteral("540"), Qt::EditRole);
        Klick(d, "ZaehlUmszBitBtn");
        // The button takes the new reading over as the old one, so 540 stands on both sides and
        // the consumption is 540 − 540 = 0.
        EXPECT_EQ(m->ValueAt(zeile, QStringLiteral("ZANF")).toDouble(), 540);
        EXPECT_EQ(K<QLabel>(d, "FooterZaehler")->text(), "Summe: 0,000");
        // The delete button works on the focused row, so that row has to be chosen first. It sets
        // the readings to 0 and leaves the meter in the list.
        g->FocusRow(zeile);
        Klick(d, "ZaehlDelBitBtn");
        EXPECT_EQ(m->ValueAt(zeile, QStringLiteral("ZENDE")).toDouble(), 0);
        // The name belongs to the meter: an edit of the cell renames it.
        QAbstractItemDelegate* del = g->itemDelegateForColumn(0);
        // The cell editor is created and committed by hand, without the view. For that reason the
        // test also has to delete it.
        QWidget* ed = del->createEditor(g->viewport(), {}, m->index(zeile, 0));
        ASSERT_NE(qobject_cast<QLineEdit*>(ed), nullptr);
        qobject_cast<QLineEdit*>(ed)->setText(QStringLiteral("Kaltwasser Küche"));
        del->setModelData(ed, m, m->index(zeile, 0));
        delete ed;
        EXPECT_EQ(m->data(m->index(zeile, 0), Qt::DisplayRole).toString(), "Kaltwasser Küche");
        Klick(d, "OKCloseBtn");
    });
    // The new name is stored with the meter of the unit, not with the resident's reading.
    EXPECT_EQ(
        Anzahl(QStringLiteral("select count(*) from zaehlerstamm where onr = 997 and enr = 1 and zaehlnam = "
                              "'Kaltwasser Küche'")),
        1);
    EXPECT_EQ(Anzahl(QStringLiteral(
                  "select count(*) from zaehlerstand where onr = 997 and knr = 100100 and (zanf <> 0 or "
                  "zende <> 0)")),
              0);
}

TEST_F(Bewohner, DiscardedTenantChangeLeavesTheDatabaseAsBefore) {
    // The latest end that still allows a change: one day of the house's period is left. The
    // snapshot comes after this update, since it is the state the discarded change must return to.
    env->data().exec(
        QStringLiteral("update bewohner set vende = '2025-12-30' where onr = 997 and knr = 100200"));
    const QStringList vorher = Zeilen(2);
    const int adressen = Anzahl(QStringLiteral("select count(*) from bewadr"));
    boxen.answer({mrOk, mrNo}); // the warning, then "Abbruch" in the close question
    Bearbeiten(100200, [&](QDialog& d) {
        Klick(d, "MieterNeuBtn");
        // The provisional number is 100099 for unit 2 as well; it does not depend on the unit.
        EXPECT_EQ(Vars->iAktKNR, 100099);
        // The tenancy ended a day before the house's period end: the new one starts on that end itself.
        EXPECT_EQ(K<QLineEdit>(d, "DBEditVBEGINN")->text(), "31.12.2025");
        EXPECT_EQ(K<QLineEdit>(d, "DBEditVENDE")->text(), "31.12.2025");
        Tippen(d, "DBEditBVNAME", QStringLiteral("Otto Offen"));
        Klick(d, "CancelBtn");
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(Zeilen(2), vorher);
    // 100099 lies outside the range 100200 to 100299 that Zeilen(2) reads, so it needs a check of
    // its own.
    EXPECT_EQ(Anzahl(QStringLiteral("select count(*) from konten where onr = 997 and knr = 100099")), 0);
    EXPECT_EQ(Anzahl(QStringLiteral("select count(*) from bewadr")), adressen);
}

TEST_F(Bewohner, DeleteOfAFormerResidentOrOfTheOnlyUnit) {
    // A former resident: his account and its rows go, the unit stays.
    boxen.answer({mrYes});
    Bearbeiten(100301, [&](QDialog& d) {
        Klick(d, "MieterLoeschenBtn");
        // Other residents of the unit remain, so the dialog stays open and moves to a different
        // account.
        EXPECT_TRUE(d.isVisible());
        EXPECT_NE(Vars->iAktKNR, 100301);
        Klick(d, "CancelBtn");
    });
    EXPECT_TRUE(boxen.requests().front().Text.startsWith("Möchten Sie den Bewohner "))
        << boxen.texts().join('\n').toStdString();
    EXPECT_EQ(Anzahl(QStringLiteral("select count(*) from konten where onr = 997 and knr = 100301")), 0);
    EXPECT_EQ(Anzahl(QStringLiteral("select count(*) from bewohner where onr = 997 and knr = 100300")), 1);

    // The only resident of a house: the whole unit goes and the dialog closes.
    env->data().exec(
        QStringLiteral("insert into objekte (ONR, OBEZ, BSONST, OSTRASSE, OPLZORT, BKVON, BKBIS) values (5, "
                       "'Klein', 0, 'Weg 1', '12345 Ort', '2025-01-01', '2025-12-31')"));
    Vars->iAktObj = 5;
    boxen.clear();
    boxen.answer({mrYes});
    Neu([&](QDialog& d) {
        Tippen(d, "DBEditBVNAME", QStringLiteral("Ida Einzig"));
        Tippen(d, "DBEditBBRIEFANREDE_BK", QStringLiteral("Sehr geehrte Frau Einzig,"));
        Tippen(d, "DBEditEBEZ", QStringLiteral("EG"));
        // Saves and keeps the dialog open. The unit must be in the database first, or its deletion
        // would prove nothing.
        Klick(d, "OKBtn");
        ASSERT_EQ(Anzahl(QStringLiteral("select count(*) from wohnung where onr = 5")), 1);
        // With the last resident gone the dialog has nothing left to show and closes itself.
        Klick(d, "MieterLoeschenBtn");
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_TRUE(boxen.last().Text.startsWith("Wenn Sie den Mieter Ida Einzig löschen,"))
        << boxen.texts().join('\n').toStdString();
    // The deletion has to reach the meters and the address too, not just the unit and its
    // accounts.
    for (const char* sql : {"select count(*) from wohnung where onr = 5",
                            "select count(*) from konten where onr = 5 and knr >= 100000",
                            "select count(*) from zaehlerstamm where onr = 5",
                            "select count(*) from bewadr where bvname = 'Ida Einzig'"})
        EXPECT_EQ(Wert(QString::fromLatin1(sql)).toInt(), 0) << sql;
}

// The percent shares of the current residents: 78.60 besides Becker's. With his 21.40 they make 100 and
// the list moves on (saving him); 21.90 makes 100.5: the list stays, the save only warns.
TEST_F(Bewohner, PercentSharesAboveHundredKeepTheListOnTheResident) {
    // Each row gives the share typed, the account shown after the click on Wagner and the number
    // of messages. 78,60 + 21,40 = 100,00 is allowed; 78,60 + 21,90 = 100,50 is not.
    const struct {
        const char* s6;
        int knrDanach;
        int meldungen;
    } faelle[] = {{"21,40", 100200, 0}, {"21,90", 100100, 1}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.s6);
        boxen.clear();
        Bearbeiten(100100, [&](QDialog& d) {
            Zahl(d, "DBEditS6", QString::fromLatin1(f.s6));
            auto* g = K<TDBGrid>(d, "cxGridKtoAuswDBTableView2");
            const int wagner = g->Model()->FindRow(QStringLiteral("MIETERNR"), QStringLiteral("2"));
            ASSERT_GE(wagner, 0);
            // A real mouse click is sent, since the grid moves its own mark on the click before
            // the dialog decides whether to leave the resident. Changing the row in code would
            // pass over that conflict.
            QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                              g->visualRect(g->Model()->index(wagner, 0)).center());
            EXPECT_EQ(Vars->iAktKNR, f.knrDanach);
            EXPECT_EQ(boxen.count(), f.meldungen);
            // The list marks the resident shown, also once the click's events are handled.
            QCoreApplication::processEvents();
            const int gezeigt =
                f.meldungen ? g->Model()->FindRow(QStringLiteral("MIETERNR"), QStringLiteral("1")) : wagner;
            // The current row and the selected row are separate in the grid and both have to point
            // to the resident shown.
            EXPECT_EQ(g->currentIndex().row(), gezeigt);
            const QModelIndexList markiert = g->selectionModel()->selectedRows();
            ASSERT_EQ(markiert.size(), 1);
            EXPECT_EQ(markiert.front().row(), gezeigt);
            if (f.meldungen) {
                // The sum of 100,50 appears in the message as 101%.
                EXPECT_TRUE(boxen.last().Text.endsWith("nicht überschreiten. (101%)"))
                    << boxen.last().Text.toStdString();
                // The save warns a second time but stores the share and closes, unlike the change
                // of resident, which is held back.
                Klick(d, "OKCloseBtn");
                EXPECT_FALSE(d.isVisible());
                EXPECT_EQ(boxen.count(), 2);
            }
        });
        EXPECT_DOUBLE_EQ(
            Wert(QStringLiteral("select s6 from anteile where onr = 997 and knr = 100100")).toDouble(),
            QString::fromLatin1(f.s6).replace(',', '.').toDouble());
    }
}

} // namespace
