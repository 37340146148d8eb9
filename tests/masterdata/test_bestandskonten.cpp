// Balance accounts run for real: the list, the account dialog with its checks and IBAN fields, the
// renaming of booking accounts, delete with its refusals, the landlord filter and the entry of the
// booking account number.

#include "MDEnv.h"
#include "core/mDM_2.h"
#include "masterdata/mBANKED.h"
#include "masterdata/mBANKLIST.h"
#include "masterdata/mBankKNRInput.h"
#include "masterdata/mHSTAMM.h"
#include "platform/ui/DBGrid.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QToolButton>
#include <set>

using mdtest::MDTest;

namespace {

// Drives the real bank account dialogs against a test database and checks message boxes, field
// texts and stored rows. A test queues its steps with WennOffen, then opens the dialog, whose exec
// runs until those steps or a button close it. Steps for a dialog opened from another dialog are
// queued inside the outer steps, just before the click that opens it. The list and the account
// dialog share DM_2->BankIBDataSet, so its current record decides which account is edited. Answers
// to message boxes are queued in boxen beforehand, and the boxes shown are read back from it
// afterwards.
class Bestandskonten : public MDTest {
protected:
    void SetUp() override {
        MDTest::SetUp();
        sparkasse = Wert(QStringLiteral("select levbanknr from objekte where onr = 997")).toInt();
    }
    // Runs the account list modally. iNr goes in as the list's starting account, and the rename
    // test relies on it by clicking Edit without a Locate. The steps must be queued before exec,
    // which does not return while the list is open. The choice is copied to gewaehlt because the
    // dialog is gone once this returns.
    int Liste(const std::function<void(TBankListDlg&)>& schritte, int iNr = -1) {
        TBankListDlg l;
        l.iNeuBankNr = iNr;
        l.OKBtn->setText(QStringLiteral("&Auswahl"));
        WennOffen([&](QDialog&) { schritte(l); });
        const int r = l.exec();
        gewaehlt = l.iNeuBankNr;
        return r;
    }
    // Collects the NR column of the rows now in the grid model. As a set it ignores row order and
    // folds duplicates, so count() gives 0 or 1.
    static std::set<int> Nummern(TBankListDlg& l) {
        std::set<int> s;
        for (int r = 0; r < l.cxGridBankList->Model()->rowCount(); ++r)
            s.insert(l.cxGridBankList->Model()->ValueAt(r, QStringLiteral("NR")).toInt());
        return s;
    }
    // A bank account no house uses.
    int NeueBank(const QString& kurz) {
        // The number comes from the generator, so it can serve as the key of the new row and be
        // handed back to the caller. ART 0 matters as well: the list query selects by ART.
        const int nr = Main_DM->mGetGenValue(QStringLiteral("BANKEN_NR_GEN"), 1);
        Main_DM->IBTransaction1.CommitRetaining();
        env->data().exec(
            QStringLiteral("insert into BANKEN (NR, ART, KURZBEZ, BEZEICHNUNG, INHABER, IBAN, KSTAND) "
                           "values (%1, 0, '%2', 'Testbank', 'Inhaber', 'DE89 3704 0044 0532 0130 00', 0)")
                .arg(nr)
                .arg(kurz));
        return nr;
    }
    // Account that house 997 names in LEVBANKNR, read anew for each test. It serves as the account
    // in use.
    int sparkasse = 0;
    // iNeuBankNr as the last Liste call left it.
    int gewaehlt = 0;
};

// Saves an incomplete account again and again, filling one more field each time, so that each
// refusal shows which check comes next: holder, short name, IBAN, then bank name. The last save
// succeeds, and the new account is chosen in the list.
TEST_F(Bestandskonten, NewAccountPassesTheChecksInTheirOrder) {
    QStringList hinweise;
    int nr = 0;
    Liste([&](TBankListDlg& l) {
        WennOffen([&](QDialog& d) {
            EXPECT_EQ(d.findChild<QGroupBox*>(QStringLiteral("cxGroupBoxBank"))->title(),
                      QStringLiteral("Bankkonto"));
            // Read while the dialog is open, since the new record already has its number here. The
            // list row, the choice and the stored row are all looked up by it later.
            nr = DM_2->BankIBDataSet.FieldByName(QStringLiteral("NR")).AsInteger();
            // Tries to save and notes the last message, or an empty string if none came. The
            // dialog must stay open, so this does not suit the final save that is meant to close
            // it.
            auto speichern = [&] {
                boxen.clear();
                Klick(d, "OKBtn");
                hinweise << (boxen.count() ? boxen.last().Text : QString());
                EXPECT_TRUE(d.isVisible());
            };
            speichern();
            Tippen(d, "DBEditINHABER", QStringLiteral("Hausverwaltung Brandt"));
            speichern();
            Tippen(d, "DBEditKURZBEZ", QStringLiteral("Giro"));
            speichern();
            // Bank code and account number build the IBAN when the account field is left.
            Tippen(d, "DBEditBLZ", QStringLiteral("370 400 44"));
            // The typed blanks are dropped, leaving 532013000. In the IBAN the number is padded to
            // ten digits: DE, check digits 89, bank code 37040044, account 0532013000.
            Tippen(d, "DBEditKNR", QStringLiteral("532 013 000"));
            Verlassen(d, "DBEditKNR");
            EXPECT_EQ(K<QLineEdit>(d, "DBEditIBAN")->text(), QStringLiteral("DE89 3704 0044 0532 0130 00"));
            EXPECT_EQ(K<QLineEdit>(d, "DBEditKNR")->text(), QStringLiteral("532013000"));
            // Holder, short name and IBAN are present by now, so the missing bank name is what
            // stops this save.
            speichern();
            Tippen(d, "DBEditBEZEICHNUNG", QStringLiteral("Commerzbank"));
            boxen.clear();
            Klick(d, "OKBtn");
        });
        l.NeuBitBtn->click();
        EXPECT_TRUE(l.cxGridBankList->Locate(QStringLiteral("NR"), nr));
        EXPECT_TRUE(l.dxStatusBar1->text().endsWith(QStringLiteral(" Bestandskonten")));
        l.OKBtn->click();
    });
    const QString leer = QStringLiteral("\r\r");
    // Stops the test before the indexing below if a save attempt is missing.
    ASSERT_EQ(hinweise.size(), 4);
    EXPECT_EQ(hinweise[0], QStringLiteral("Bitte geben Sie einen Inhaber ein.") + leer);
    EXPECT_EQ(hinweise[1], QStringLiteral("Bitte geben Sie eine Kurzbezeichnung ein.") + leer);
    EXPECT_EQ(
        hinweise[2],
        QStringLiteral("Bitte geben Sie eine IBAN ein.") + leer +
            QStringLiteral("Die IBAN steht auf Ihren Kontoauszügen oder IBAN bei Ihrer Bank erfragen."));
    EXPECT_EQ(hinweise[3],
              QStringLiteral("Bitte wählen Sie zuerst aus dem anschließeden Fenster ein Bankkonto aus.") +
                  leer);
    EXPECT_EQ(gewaehlt, nr);
    const QString w = QStringLiteral(" from banken where nr = %1").arg(nr);
    EXPECT_EQ(Wert("select iban" + w).toString(), QStringLiteral("DE89 3704 0044 0532 0130 00"));
    EXPECT_EQ(Wert("select art" + w).toInt(), 0);
    // The test never enters this number, so it has to come from the program or the database.
    EXPECT_EQ(Wert("select datevknr" + w).toInt(), 1800);
    // Cast to text so that the comparison covers the two decimals and involves no floating-point
    // value.
    EXPECT_EQ(Wert("select cast(kstand as varchar(20))" + w).toString(), QStringLiteral("0.00"));
    EXPECT_EQ(Wert("select inhaber" + w).toString(), QStringLiteral("Hausverwaltung Brandt"));
}

// Each case types bank code, account number and an IBAN, leaves the IBAN field and compares its
// text and the boxes. Every dialog is cancelled, so the cases do not build on each other's input.
TEST_F(Bestandskonten, IbanFieldIsCheckedWhenLeft) {
    // One case: the typed IBAN, the answer queued for the question, the field text after leaving,
    // and the expected question. The first IBAN is valid and only gets capitals and groups of
    // four. The second has check digits 88 instead of 89: "No" empties the field, "Yes" puts in
    // the IBAN built from bank code and account number. The last one has 21 characters where DE
    // needs 22.
    struct Fall {
        const char* iban;
        int antwort;
        const char* danach;
        const char* frage; // start of the question, empty: none
    } faelle[] = {
        {"de89370400440532013000", 0, "DE89 3704 0044 0532 0130 00", ""},
        {"DE88 3704 0044 0532 0130 00", mrNo, "",
         "Die IBAN ist ungültig (Prüfsummencheck). Eingabe berichtigen?"},
        {"DE88 3704 0044 0532 0130 00", mrYes, "DE89 3704 0044 0532 0130 00", "Die IBAN ist ungültig"},
        {"DE5137040044053201300", mrNo, "",
         "Die IBAN ist ungültig (eine IBAN mit dem Ländercode DE hat 22 Stellen, diese hat 21)"},
    };
    TIBDataSet& b = DM_2->BankIBDataSet;
    b.Close();
    b.Open();
    // Bearbeiten is given no account number and works on the current record, so the dataset must
    // stand on this account before the dialogs open.
    ASSERT_TRUE(b.Locate(QStringLiteral("NR"), sparkasse));
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.iban);
        boxen.clear();
        boxen.answer({f.antwort});
        TBankEdDlg d;
        d.iArten = 0;
        WennOffen([&](QDialog& dlg) {
            // Bank code and account number are the source of the replacement IBAN after "Yes". The
            // leading zero is typed here, so the account number already has its ten digits.
            Tippen(dlg, "DBEditBLZ", QStringLiteral("37040044"));
            Tippen(dlg, "DBEditKNR", QStringLiteral("0532013000"));
            Tippen(dlg, "DBEditIBAN", QString::fromLatin1(f.iban));
            Verlassen(dlg, "DBEditIBAN");
            EXPECT_EQ(K<QLineEdit>(dlg, "DBEditIBAN")->text(), QString::fromLatin1(f.danach));
            Klick(dlg, "CancelBtn");
        });
        EXPECT_FALSE(d.Bearbeiten());
        if (*f.frage) {
            // "Ja" with bank code and account number: the notice names the IBAN put in place of the typed.
            ASSERT_EQ(boxen.count(), f.antwort == mrYes ? 2 : 1);
            // The question is the first box. After "Yes" the notice follows as the last one and
            // quotes the rejected IBAN exactly as typed.
            EXPECT_TRUE(boxen.requests().front().Text.startsWith(QString::fromUtf8(f.frage)))
                << boxen.requests().front().Text.toStdString();
            EXPECT_TRUE(boxen.requests().front().OhneVorlauf);
            if (f.antwort == mrYes)
                EXPECT_EQ(boxen.last().Text, QStringLiteral("Die IBAN ") + QString::fromLatin1(f.iban) +
                                                 " wurde durch die aus BLZ und Konto-Nr. gebildete IBAN " +
                                                 QString::fromLatin1(f.danach) + " ersetzt.");
        } else {
            EXPECT_EQ(boxen.count(), 0);
        }
    }
    // IBAN 0: an account without bank data, no check.
    boxen.clear();
    TBankEdDlg d;
    // A single 0 fills the bank code with eight zeros, the account number with one and the BIC
    // with eleven. It is no valid IBAN, yet no question may appear.
    WennOffen([&](QDialog& dlg) {
        Tippen(dlg, "DBEditIBAN", QStringLiteral("0"));
        Verlassen(dlg, "DBEditIBAN");
        EXPECT_EQ(K<QLineEdit>(dlg, "DBEditBLZ")->text(), QStringLiteral("00000000"));
        EXPECT_EQ(K<QLineEdit>(dlg, "DBEditKNR")->text(), QStringLiteral("0"));
        EXPECT_EQ(K<QLineEdit>(dlg, "DBEditBIC")->text(), QStringLiteral("00000000000"));
        Klick(dlg, "CancelBtn");
    });
    d.Bearbeiten();
    EXPECT_EQ(boxen.count(), 0);
    // Cancel kept the stored account as it was.
    EXPECT_EQ(Wert(QStringLiteral("select iban from banken where nr = %1").arg(sparkasse)).toString(),
              QStringLiteral("DE70370501981015963478"));
}

// Two houses keep the same bank under different account numbers, 1200 in house 997 and 1210 in
// house 3. Both must get the new name, so the link is BANKNR and not the account number.
TEST_F(Bestandskonten, NewShortNameRenamesTheBookingAccountsInEveryHouse) {
    env->data().exec(QStringLiteral("insert into OBJEKTE (ONR, OBEZ, BSONST) values (3, 'Drei', 0)"));
    env->data().exec(
        QStringLiteral("insert into KONTEN (ONR, KNR, KBEZ, KKLASSE, BANKNR) values (3, 1210, 'Bank alt', "
                       "20, %1)")
            .arg(sparkasse));
    Liste(
        [&](TBankListDlg& l) {
            // Queued before the Edit click, because that click opens the account dialog on top of
            // the list.
            WennOffen([&](QDialog& d) {
                Tippen(d, "DBEditKURZBEZ", QStringLiteral("Giro"));
                Klick(d, "OKBtn");
            });
            l.EditBitBtn->click();
            l.OKBtn->click();
        },
        sparkasse);
    EXPECT_EQ(gewaehlt, sparkasse);
    // Leaving the account field put the IBAN into its groups of four.
    const QString name = QStringLiteral("Bank (Giro, IBAN: DE70 3705 0198 1015 9634 78)");
    // The name is built from the short name and the IBAN. The old text is replaced as a whole, as
    // "Bank alt" in house 3 shows.
    EXPECT_EQ(Wert(QStringLiteral("select kbez from konten where onr = 997 and knr = 1200")).toString(),
              name);
    EXPECT_EQ(Wert(QStringLiteral("select kbez from konten where onr = 3 and knr = 1210")).toString(), name);
    EXPECT_EQ(Wert(QStringLiteral("select kurzbez from banken where nr = %1").arg(sparkasse)).toString(),
              QStringLiteral("Giro"));
}

// A trigger makes the renaming of the booking accounts fail. The account and its booking accounts
// must be written together or not at all, otherwise the short name would change while KONTEN keeps
// the old one.
TEST_F(Bestandskonten, FailedRenameWritesNeitherTheAccountNorItsBookingAccounts) {
    env->data().exec(QStringLiteral("create exception E_TEST 'Konto gesperrt'"));
    // The condition matches the start of the generated name, "Bank (" plus the short name typed
    // below. Updates of KONTEN with other names pass.
    env->data().exec(QStringLiteral("create trigger T_KONTEN for KONTEN before update as begin if (new.KBEZ "
                                    "starting with 'Bank (Gesperrt') then "
                                    "exception E_TEST; end"));
    env->Disconnect();
    env->Connect();
    TBankEdDlg d;
    DM_2->BankIBDataSet.Close();
    DM_2->BankIBDataSet.Open();
    ASSERT_TRUE(DM_2->BankIBDataSet.Locate(QStringLiteral("NR"), sparkasse));
    bool offen = false;
    WennOffen([&](QDialog& dlg) {
        Tippen(dlg, "DBEditKURZBEZ", QStringLiteral("Gesperrt"));
        Klick(dlg, "OKBtn");
        // Noted before Cancel closes the dialog: after the failed save it must still be open, so
        // the input is not lost.
        offen = dlg.isVisible();
        Klick(dlg, "CancelBtn");
    });
    EXPECT_FALSE(d.Bearbeiten());
    EXPECT_TRUE(offen);
    ASSERT_GE(boxen.count(), 1);
    EXPECT_TRUE(boxen.requests()[0].Text.contains(QStringLiteral("Konto gesperrt")));
    EXPECT_EQ(Wert(QStringLiteral("select kurzbez from banken where nr = %1").arg(sparkasse)).toString(),
              QStringLiteral("Sparkasse"));
    EXPECT_EQ(Wert(QStringLiteral("select kbez from konten where onr = 997 and knr = 1200")).toString(),
              QStringLiteral("Bank (Sparkasse, IBAN: DE70 3705 0198 1015 9634 78)"));
}

// Three accounts take the three ways through delete: one assigned to a house, one used by a
// posting without being assigned to a house, and one free. Only the free one may go.
TEST_F(Bestandskonten, DeleteIsRefusedWhileTheAccountIsUsed) {
    const int frei = NeueBank(QStringLiteral("Frei"));
    const int gebucht = NeueBank(QStringLiteral("Gebucht"));
    // The posting refers to the account through BANKNRSOLL. It is the only one for this new
    // account, hence "1 Buchungen" in the refusal.
    env->data().exec(
        QStringLiteral(
            "insert into BUCHUNG (BNR, ONRSOLL, KSOLL, ONRHABEN, KHABEN, BETRAG, BANKNRSOLL) values (%1, "
            "997, 1200, 997, 40000, 10, %2)")
            .arg(Main_DM->mGetGenValue(QStringLiteral("BUCHUNG_BNR_GEN"), 1) + 100000)
            .arg(gebucht));
    // The name is BEZEICHNUNG, which the question shows, not the short name; both new accounts are
    // therefore called Testbank. An empty nennt is contained in any text and checks nothing.
    struct Fall {
        int nr;
        const char* name;
        const char* meldung; // start of the refusal, empty: deleted
        const char* nennt;
    } faelle[] = {
        {sparkasse, "Sparkasse KölnBonn",
         "Das Bestandskonto kann nicht gelöscht werden, da es für mindestens ein Objekt", ""},
        {gebucht, "Testbank",
         "Das Bestandskonto kann nicht gelöscht werden, da es für mindestens ein bestehendes Haus",
         "1 Buchungen"},
        {frei, "Testbank", "", ""},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.nr);
        boxen.clear();
        // "Yes" answers the question and OK the refusal. The free account shows no second box.
        boxen.answer({mrYes, mrOk});
        Liste([&](TBankListDlg& l) {
            // Delete acts on the selected row, so the right one must be found first. A failed
            // ASSERT inside a lambda leaves just the lambda, not the test.
            ASSERT_TRUE(l.cxGridBankList->Locate(QStringLiteral("NR"), f.nr));
            l.DelBitBtn->click();
            EXPECT_EQ(Nummern(l).count(f.nr), *f.meldung ? 1u : 0u);
        });
        ASSERT_GE(boxen.count(), 1);
        EXPECT_EQ(boxen.requests()[0].Text,
                  QStringLiteral("Ausgewähltes Bestandskonto \"%1\" wirklich löschen?")
                      .arg(QString::fromUtf8(f.name)));
        if (*f.meldung) {
            ASSERT_EQ(boxen.count(), 2);
            EXPECT_TRUE(boxen.last().Text.startsWith(QString::fromUtf8(f.meldung)))
                << boxen.last().Text.toStdString();
            EXPECT_TRUE(boxen.last().Text.contains(QString::fromUtf8(f.nennt)));
            EXPECT_EQ(Anzahl(QStringLiteral("select count(*) from banken where nr = %1").arg(f.nr)), 1);
        } else {
            EXPECT_EQ(boxen.count(), 1);
            EXPECT_EQ(Anzahl(QStringLiteral("select count(*) from banken where nr = %1").arg(f.nr)), 0);
        }
    }
}

// Account fremd belongs to house 4 of another landlord, while frei belongs to no house. With the
// filter on, fremd disappears but frei stays, so an unassigned account can still be chosen.
TEST_F(Bestandskonten, LandlordFilterAndEmptyList) {
    const int frei = NeueBank(QStringLiteral("Frei"));
    const int fremd = NeueBank(QStringLiteral("Fremd"));
    env->data().exec(
        QStringLiteral("insert into OBJEKTE (ONR, OBEZ, BSONST, VERWNR) values (4, 'Vier', 0, 4711)"));
    env->data().exec(
        QStringLiteral("insert into OBJBANKEN (ONR, KNR, BANKNR) values (4, 1200, %1)").arg(fremd));
    // 0 limits the list to the landlord in iAktVerw, here the one of house 997; 1 further down
    // lifts the limit.
    Vars->iAlleObjekteZeigen = 0;
    Vars->iAktVerw = Wert(QStringLiteral("select verwnr from objekte where onr = 997")).toInt();
    std::set<int> liste;
    Liste([&](TBankListDlg& l) { liste = Nummern(l); });
    EXPECT_EQ(liste, (std::set<int>{sparkasse, frei}));
    Vars->iAlleObjekteZeigen = 1;
    Liste([&](TBankListDlg& l) { liste = Nummern(l); });
    EXPECT_EQ(liste, (std::set<int>{sparkasse, frei, fremd}));
    // No account: the choice gives -1.
    env->data().exec(QStringLiteral("delete from banken"));
    // OK still closes an empty list with mrOk, so callers have to look at the number, not just the
    // result.
    EXPECT_EQ(Liste([&](TBankListDlg& l) { l.OKBtn->click(); }), mrOk);
    EXPECT_EQ(gewaehlt, -1);
    // The query is set back when the list closes.
    EXPECT_EQ(DM_2->BankIBDataSet.SelectSQL(), QStringLiteral("select * from banken\nwhere ART = :iart"));
}

TEST_F(Bestandskonten, BookingAccountNumberEntry) {
    // The dialog is not told the house or the bank, so this query is opened for both before it
    // runs.
    TIBQuery& hb = Main_DM->HausBankIBQuery;
    hb.Close();
    hb.ParamByName(QStringLiteral("IONR")).SetAsInteger(997);
    hb.ParamByName(QStringLiteral("INR")).SetAsInteger(sparkasse);
    hb.Open();
    // 1099 and 1400 lie just outside the range, 1100 and 1399 are its ends and are accepted. 1200
    // is inside but already taken in house 997.
    struct Fall {
        const char* eingabe;
        const char* meldung; // empty: accepted
    } faelle[] = {
        {"1400", "Bitte eine Kontonummer grösser 1100 und kleiner 1399 eingeben."},
        {"1099", "Bitte eine Kontonummer grösser 1100 und kleiner 1399 eingeben."},
        {"12a0", "Bitte einen numerischen Wert eingeben."},
        {"1200",
         "Die eingegebene Kontonummer ist bereits für eine andere Bank/Kasse vergeben. Bitte eine andere "
         "Kontonummer eingeben."},
        {"1399", ""},
        {"1100", ""},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.eingabe);
        boxen.clear();
        TBankKNRInputDlg d;
        QStringList angeboten;
        WennOffen([&](QDialog&) {
            for (int i = 0; i < d.ComboBoxKNR->count(); ++i)
                angeboten << d.ComboBoxKNR->itemText(i);
            // The text is set freely, so a number such as 1399 can be entered whether or not the
            // box offers it.
            d.ComboBoxKNR->setEditText(QString::fromLatin1(f.eingabe));
            d.OKBtn->click();
        });
        const int r = d.exec();
        // value(0) yields an empty string for an empty list, so this check fails cleanly instead
        // of reading past the end.
        EXPECT_EQ(angeboten.value(0), QStringLiteral("1210"));
        EXPECT_FALSE(angeboten.contains(QStringLiteral("1200")));
        EXPECT_EQ(angeboten.size(), 9);
        if (*f.meldung) {
            EXPECT_NE(r, mrOk);
            ASSERT_EQ(boxen.count(), 1);
            EXPECT_EQ(boxen.last().Text, QString::fromUtf8(f.meldung));
        } else {
            EXPECT_EQ(r, mrOk);
            EXPECT_EQ(d.iKNR, QString::fromLatin1(f.eingabe).toInt());
        }
    }
    // A cash box: 1000 to 1099.
    TBankKNRInputDlg k;
    // Must be set before exec, since the offered numbers depend on it. OK is pressed without
    // typing and takes the first one, 1000.
    k.bKasse = true;
    QString erstes;
    WennOffen([&](QDialog&) {
        erstes = k.ComboBoxKNR->itemText(0);
        k.OKBtn->click();
    });
    EXPECT_EQ(k.exec(), mrOk);
    EXPECT_EQ(erstes, QStringLiteral("1000"));
    EXPECT_EQ(k.iKNR, 1000);
}

// With the account numbers 1200 to 1399 of the house all taken, a further bank is refused with the
// message and gets no account (not account 0).
TEST_F(Bestandskonten, BankOfAHouseWithoutFreeAccountNumberIsRefused) {
    // The recursion starts at 1201 from the single row of rdb$database and adds one while k is
    // below 1399, giving 199 rows up to 1399. With 1200 already in use, no number is left.
    env->data().exec(QStringLiteral("insert into OBJBANKEN (ONR, KNR, BANKNR) with recursive r (k) as "
                                    "(select 1201 from rdb$database union all select k + 1 from r where k < "
                                    "1399) select 997, k, %1 from r")
                         .arg(sparkasse));
    const int giro = NeueBank(QStringLiteral("Giro"));
    // Set before mBearbeiten, which loads the current house. The dialog itself only runs with exec
    // further down.
    Vars->iAktObj = 997;
    THStammDlg dlg;
    dlg.mBearbeiten();
    WennOffen([&](QDialog&) {
        WennOffen([&](QDialog& l) {
            // The house dialog creates this list itself, so the steps get it as a plain QDialog
            // and must cast it to reach the grid.
            auto* liste = qobject_cast<TBankListDlg*>(&l);
            ASSERT_NE(liste, nullptr);
            ASSERT_TRUE(liste->cxGridBankList->Locate(QStringLiteral("NR"), giro));
            liste->OKBtn->click();
        });
        dlg.cxButton1->click();
        // Runs after the list has closed, so the house is saved following the refusal and the
        // checks below see what was really written.
        Klick(dlg, "OKCloseBtn");
    });
    dlg.exec();
    EXPECT_TRUE(
        boxen.texts().contains(QStringLiteral("Alle Kontonummern sind bereits für anderen Banken vergeben.")))
        << boxen.texts().join('\n').toStdString();
    // Catches both wrong outcomes: an account with number 0, and any booking account tied to the
    // refused bank.
    EXPECT_EQ(Wert(QStringLiteral("select count(*) from KONTEN where ONR = 997 and (KNR = 0 or BANKNR = %1)")
                       .arg(giro))
                  .toInt(),
              0);
    EXPECT_EQ(Wert(QStringLiteral("select count(*) from OBJBANKEN where BANKNR = %1").arg(giro)).toInt(), 0);
    EXPECT_EQ(Wert(QStringLiteral("select LEVBANKNR from OBJEKTE where ONR = 997")).toInt(), sparkasse);
}

} // namespace
