// Landlord list and landlord dialog run for real: create, edit, cancel, delete with the refusal for a
// landlord that a house names, and a save whose commit fails.

#include "MDEnv.h"
#include "masterdata/mVERWALT.h"
#include "masterdata/mverwlist.h"
#include "platform/ui/DBGrid.h"

#include <QToolButton>

using mdtest::MDTest;

namespace {

// The dialogs run through their real modal loop. Steps handed to WennOffen have to be registered
// before exec() or before the click that opens a dialog, because both block until that dialog is
// closed. Answers to message boxes are queued in boxen beforehand for the same reason, in the
// order in which the boxes appear.
class Verwalter : public MDTest {
protected:
    void SetUp() override {
        MDTest::SetUp();
        // The number is read from house 997, not fixed here, so brandt is by construction a
        // landlord that a house names. The refusal to delete depends on that.
        brandt = Wert(QStringLiteral("select verwnr from objekte where onr = 997")).toInt();
        Vermieter500();
        Vermieter();
        Vars->iAktVerw = brandt;
    }
    // Runs the list with the given steps; returns its modal result.
    int Liste(const std::function<void(TVerwListDlg&)>& schritte, bool bAuswahl = false) {
        TVerwListDlg l;
        l.liVerwNr = brandt;
        if (bAuswahl) l.OKBtn->setText(QStringLiteral("&Auswahl"));
        // The lambda holds l and schritte by reference. That works because exec() returns while
        // both are still alive.
        WennOffen([&](QDialog&) { schritte(l); });
        return l.exec();
    }
    // False when the list shows no row with this number, so callers can assert that a landlord is
    // listed before they act on the focused row.
    static bool ZeigeAuf(TVerwListDlg& l, int nr) {
        return l.cxGridVerwList->Locate(QStringLiteral("NR"), nr);
    }
    int brandt = 0;
};

TEST_F(Verwalter, NewLandlordIsStoredWithTheFixedMailSettings) {
    boxen.answer({mrYes});
    int nr = 0;
    Liste([&](TVerwListDlg& l) {
        // Registered inside the steps of the list and ahead of the click on "Neu", as that click
        // returns after the landlord dialog has closed.
        WennOffen([&](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Stammdaten Vermieter"));
            // The new row already has its number while the dialog is open. It is kept here because
            // the queries further down need it to find the stored row.
            nr = Main_DM->VerwalterIBDataSet.FieldByName(QStringLiteral("NR")).AsInteger();
            Tippen(d, "DBEditVERWNAME", QStringLiteral("Anna Neu"));
            Tippen(d, "DBEditVERWORT", QStringLiteral("50667 Köln"));
            Tippen(d, "DBEditVERWMAIL", QStringLiteral("anna@example.org"));
            Klick(d, "OKBtn");
        });
        l.dxBarButtonNeu->click();
        EXPECT_TRUE(ZeigeAuf(l, nr));
        l.OKBtn->click();
    });
    // nr is still 0 if the landlord dialog did not open and its steps did not run.
    ASSERT_GT(nr, 0);
    EXPECT_EQ(boxen.last().Text, QStringLiteral("Möchten Sie einen neuen Verwalter eingeben?"));
    const QString w = QStringLiteral(" from verwalter where nr = %1").arg(nr);
    EXPECT_EQ(Wert("select verwname" + w).toString(), QStringLiteral("Anna Neu"));
    EXPECT_EQ(Wert("select verwort" + w).toString(), QStringLiteral("50667 Köln"));
    // Nothing was typed for the columns from here to bgruppe_nr, so their values come from the
    // program's own defaults for a new landlord.
    EXPECT_EQ(Wert("select mailport" + w).toInt(), 25);
    EXPECT_EQ(Wert("select usetls" + w).toInt(), 0);
    EXPECT_EQ(Wert("select alleobjektezeigen" + w).toInt(), 1);
    EXPECT_EQ(Wert("select sslmode" + w).toString(), QStringLiteral("E"));
    EXPECT_EQ(Wert("select bgruppe_nr" + w).toInt(), 0);
    EXPECT_TRUE(Vars->bVerwEMail_Ja);
    EXPECT_EQ(Vars->iAlleObjekteZeigen, 1);
    // No: nothing is appended.
    boxen.answer({mrNo});
    // Compared with the count before the click, so the test does not depend on how many landlords
    // the fixture creates.
    const int vorher = Anzahl(QStringLiteral("select count(*) from verwalter"));
    Liste([&](TVerwListDlg& l) { l.dxBarButtonNeu->click(); });
    EXPECT_EQ(Anzahl(QStringLiteral("select count(*) from verwalter")), vorher);
}

// Three changes are pending when the dialog is cancelled: OPLZORT, written earlier in the same
// transaction, the unposted OBEZ and the typed VERWNAME. The last two must go and the first must
// stay, so a rollback of the whole transaction would fail here.
TEST_F(Verwalter, CancelTakesBackTheLandlordAndTheHouseRowButNothingElse) {
    // A change of the shared transaction made before the dialog opened.
    Main_DM->TempIBSQL.SetSQL(QStringLiteral("update objekte set oplzort = '50999 Köln' where onr = 997"));
    Main_DM->TempIBSQL.ExecQuery();
    TIBDataSet& o = Main_DM->ObjekteIBDataset;
    o.Close();
    o.SetSelectSQL(QStringLiteral("select * from objekte where onr = :IONR"));
    o.ParamByName(QStringLiteral("IONR")).SetAsInteger(997);
    o.Open();
    // The house row is left in edit mode without a Post, which gives the cancel an open edit to
    // take back.
    o.Edit();
    o.FieldByName(QStringLiteral("OBEZ")).SetAsString(QStringLiteral("Geändert"));
    TIBDataSet& v = Main_DM->VerwalterIBDataSet;
    ASSERT_TRUE(v.Locate(QStringLiteral("NR"), brandt));
    v.Edit();
    TVerwDatenDlg d;
    WennOffen([&](QDialog& dlg) {
        Tippen(dlg, "DBEditVERWNAME", QStringLiteral("Niemand"));
        Klick(dlg, "BtnCancel");
    });
    EXPECT_EQ(d.exec(), mrCancel);
    EXPECT_EQ(o.State(), TDataSetState::Browse);
    EXPECT_EQ(o.FieldByName(QStringLiteral("OBEZ")).AsString(), QStringLiteral("Muster-Mietshaus"));
    EXPECT_EQ(v.FieldByName(QStringLiteral("VERWNAME")).AsString(), QStringLiteral("Claudia Brandt"));
    // Committed before the query, so the check shows that the earlier change can still be stored
    // after the cancel.
    Main_DM->IBTransaction1.CommitRetaining();
    EXPECT_EQ(Wert(QStringLiteral("select oplzort from objekte where onr = 997")).toString(),
              QStringLiteral("50999 Köln"));
}

// All three rounds close the window itself and click neither button. The blocks destroy one dialog
// before the next is created on the same row.
TEST_F(Verwalter, ClosingWithChangesAsks) {
    TIBDataSet& v = Main_DM->VerwalterIBDataSet;
    ASSERT_TRUE(v.Locate(QStringLiteral("NR"), 500));
    // Unchanged: closes without a question.
    v.Edit();
    {
        TVerwDatenDlg d;
        WennOffen([&](QDialog& dlg) { dlg.close(); });
        d.exec();
        EXPECT_EQ(boxen.count(), 0);
    }
    // Changed, Yes: saved and closed.
    boxen.answer({mrYes});
    v.Edit();
    {
        TVerwDatenDlg d;
        WennOffen([&](QDialog& dlg) {
            Tippen(dlg, "DBEditVERWTEL", QStringLiteral("0221 1"));
            dlg.close();
        });
        // The result is mrOk although OK was not clicked: answering Yes counts as a save.
        EXPECT_EQ(d.exec(), mrOk);
    }
    ASSERT_EQ(boxen.count(), 1);
    EXPECT_EQ(boxen.last().Text, QStringLiteral("Änderungen speichern?"));
    EXPECT_EQ(Wert(QStringLiteral("select verwtel from verwalter where nr = 500")).toString(),
              QStringLiteral("0221 1"));
    // Changed, No: dropped.
    boxen.answer({mrNo});
    v.Edit();
    {
        TVerwDatenDlg d;
        WennOffen([&](QDialog& dlg) {
            Tippen(dlg, "DBEditVERWTEL", QStringLiteral("0221 2"));
            dlg.close();
        });
        EXPECT_EQ(d.exec(), mrCancel);
    }
    // If the refused "0221 2" were still pending in the transaction, this commit would store it
    // and the query below would show it.
    Main_DM->IBTransaction1.CommitRetaining();
    EXPECT_EQ(Wert(QStringLiteral("select verwtel from verwalter where nr = 500")).toString(),
              QStringLiteral("0221 1"));
}

TEST_F(Verwalter, FailedCommitKeepsTheDialogOpenAndReportsIt) {
    env->data().exec(QStringLiteral("create exception E_TEST 'Verbindung unterbrochen'"));
    // The trigger raises while a landlord is called "Fehlschlag" and lets other commits pass. The
    // error therefore comes from the commit, after the row itself has been accepted, and renaming
    // the landlord is enough to clear it.
    env->data().exec(
        QStringLiteral("create trigger T_COMMIT on transaction commit as begin if (exists(select 1 "
                       "from verwalter where verwname = 'Fehlschlag')) then exception E_TEST; end"));
    // Database triggers take effect for new connections.
    env->Disconnect();
    env->Connect();
    TIBDataSet& v = Main_DM->VerwalterIBDataSet;
    // Reopened so that the rows come from the new connection.
    v.Close();
    v.Open();
    ASSERT_TRUE(v.Locate(QStringLiteral("NR"), 500));
    v.Edit();
    TVerwDatenDlg d;
    bool offen = false;
    WennOffen([&](QDialog& dlg) {
        Tippen(dlg, "DBEditVERWNAME", QStringLiteral("Fehlschlag"));
        Klick(dlg, "OKBtn");
        // Noted inside the steps, because after exec() the dialog is closed in any case.
        offen = dlg.isVisible();
        // Put right and saved again: now it goes through.
        Tippen(dlg, "DBEditVERWNAME", QStringLiteral("Otto Frei-Neu"));
        Klick(dlg, "OKBtn");
    });
    EXPECT_EQ(d.exec(), mrOk);
    EXPECT_TRUE(offen);
    ASSERT_GE(boxen.count(), 1);
    EXPECT_TRUE(boxen.requests()[0].Text.startsWith(
        QStringLiteral("Die Daten des Vermieters konnten nicht gespeichert werden:")));
    // The server's own exception text has to reach the user, not just the general sentence before
    // it.
    EXPECT_TRUE(boxen.requests()[0].Text.contains(QStringLiteral("Verbindung unterbrochen")));
    EXPECT_EQ(Wert(QStringLiteral("select verwname from verwalter where nr = 500")).toString(),
              QStringLiteral("Otto Frei-Neu"));

    // Failed and then cancelled: the row is as it was.
    v.Edit();
    TVerwDatenDlg d2;
    WennOffen([&](QDialog& dlg) {
        Tippen(dlg, "DBEditVERWNAME", QStringLiteral("Fehlschlag"));
        Klick(dlg, "OKBtn");
        // The failed save has already tried to write the name, so this cancel has more to undo
        // than typed text.
        Klick(dlg, "BtnCancel");
    });
    EXPECT_EQ(d2.exec(), mrCancel);
    // A leftover "Fehlschlag" would set off the trigger again in this commit.
    Main_DM->IBTransaction1.CommitRetaining();
    EXPECT_EQ(Wert(QStringLiteral("select verwname from verwalter where nr = 500")).toString(),
              QStringLiteral("Otto Frei-Neu"));
}

TEST_F(Verwalter, DeleteIsRefusedWhileAHouseNamesTheLandlord) {
    // Yes answers the question and OK the refusal that follows it.
    boxen.answer({mrYes, mrOk});
    const int ergebnis = Liste([&](TVerwListDlg& l) {
        ASSERT_TRUE(ZeigeAuf(l, brandt));
        l.dxBarButtonDel->click();
        EXPECT_TRUE(l.isVisible());
        l.OKBtn->click();
    });
    EXPECT_EQ(ergebnis, mrOk);
    ASSERT_EQ(boxen.count(), 2);
    EXPECT_EQ(
        boxen.requests()[0].Text,
        QStringLiteral("Möchten Sie den Vermieter Claudia Brandt Hausverwaltung Brandt wirklich löschen?"));
    EXPECT_TRUE(boxen.requests()[1].Text.startsWith(QStringLiteral(
        "Der Vermieter kann nicht gelöscht werden, da dieser mindestens noch einem Haus zugeordnet ist.")));
    EXPECT_TRUE(boxen.requests()[1].Text.contains(QStringLiteral("Haus 997 Muster-Mietshaus")));
    EXPECT_EQ(Anzahl(QStringLiteral("select count(*) from verwalter where nr = %1").arg(brandt)), 1);

    // A landlord no house names: deleted, the list closes without a choice.
    boxen.clear();
    boxen.answer({mrYes, mrOk});
    // The steps do not close the list. The deletion does, and mrNo tells the caller that no
    // landlord was chosen.
    EXPECT_EQ(Liste([&](TVerwListDlg& l) {
                  ASSERT_TRUE(ZeigeAuf(l, 500));
                  l.dxBarButtonDel->click();
              }),
              mrNo);
    EXPECT_EQ(boxen.last().Text, QStringLiteral("Der aktuelle Vermieter wurde gelöscht."));
    EXPECT_EQ(Anzahl(QStringLiteral("select count(*) from verwalter where nr = 500")), 0);
}

TEST_F(Verwalter, ChoosingPositioningAndEmptyList) {
    // Selection mode: a double click chooses.
    TVerwListDlg l;
    // The caption of the OK button is all that is set here to get selection mode, so changing that
    // text also changes how the list behaves.
    l.OKBtn->setText(QStringLiteral("&Auswahl"));
    WennOffen([&](QDialog&) {
        ZeigeAuf(l, 500);
        // The signal stands in for the double click and carries the row that ZeigeAuf has just
        // focused.
        emit l.cxGridVerwList->rowActivated(l.cxGridVerwList->FocusedRow());
    });
    EXPECT_EQ(l.exec(), mrOk);
    EXPECT_EQ(l.liVerwNr, 500);
    EXPECT_EQ(l.liWarVerwalter, 0);
    // An unknown number: the first row, whose name becomes the current one.
    TVerwListDlg l2;
    WennOffen([&](QDialog&) {
        l2.mGotoKey(4711);
        EXPECT_EQ(l2.cxGridVerwList->FocusedRow(), 0);
    });
    l2.exec();
    EXPECT_EQ(Vars->sVerwName, QStringLiteral("Claudia Brandt"));
    // No landlords: "Bearbeiten" and "Löschen" show the notice.
    env->data().exec(QStringLiteral("delete from verwalter"));
    // The rows were deleted past this dataset, so it has to be reopened before the list can appear
    // empty.
    TIBDataSet& v = Main_DM->VerwalterIBDataSet;
    v.Close();
    v.Open();
    Liste([&](TVerwListDlg& lst) {
        lst.dxBarButtonBearbeiten->click();
        lst.dxBarButtonDel->click();
    });
    // Two clicks, two notices: neither button went on to a dialog or a question of its own.
    ASSERT_EQ(boxen.count(), 2);
    EXPECT_EQ(boxen.requests()[0].Text, mListeLeerText());
    EXPECT_EQ(boxen.requests()[1].Text, mListeLeerText());
}

} // namespace
