// Steps of the house dialog that write while the dialog's own edits are pending: a failed bank
// assignment and a failed empty bank of a new house take back only their own rows; what the user did
// before stays, and the message names the cause.

#include "MDEnv.h"
#include "core/mDM_2.h"
#include "masterdata/mBANKLIST.h"
#include "masterdata/mHSTAMM.h"
#include "platform/ui/DBGrid.h"

#include <QToolButton>

using mdtest::MDTest;

namespace {

class HausSchritte : public MDTest {
protected:
    void SetUp() override {
        MDTest::SetUp();
        verw = Wert(QStringLiteral("select verwnr from objekte where onr = 997")).toInt();
        sparkasse = Wert(QStringLiteral("select levbanknr from objekte where onr = 997")).toInt();
        Vars->iAktVerw = verw;
        Vars->iAktObj = 997;
        Vars->iAnzObj = 1;
    }
    // The exception E_TEST and a table whose row switches the rule `trigger` on (bAn: at once; off: the
    // row deleted from outside); the connection is opened again so that it knows the new rule.
    void Regel(const QString& trigger, bool bAn = true) {
        env->data().exec(QStringLiteral("create exception E_TEST 'Bankverbindung gesperrt'"));
        env->data().exec(QStringLiteral("create table SPERRE (AN integer)"));
        if (bAn) env->data().exec(QStringLiteral("insert into SPERRE (AN) values (1)"));
        if (!trigger.isEmpty()) env->data().exec(trigger);
        env->Disconnect();
        env->Connect();
    }
    static QString Sperre(const char* tabelle) {
        return QStringLiteral("create trigger T_SPERRE for %1 before insert as begin if (exists(select 1 "
                              "from SPERRE)) then exception E_TEST; end")
            .arg(QString::fromLatin1(tabelle));
    }
    // A balance account no house uses.
    int NeueBank() {
        const int nr = Main_DM->mGetGenValue(QStringLiteral("BANKEN_NR_GEN"), 1);
        Main_DM->IBTransaction1.CommitRetaining();
        env->data().exec(
            QStringLiteral("insert into BANKEN (NR, ART, KURZBEZ, BEZEICHNUNG, INHABER, IBAN, KSTAND) "
                           "values (%1, 0, 'Giro', 'Testbank', 'Inhaber', 'DE89 3704 0044 0532 0130 00', 0)")
                .arg(nr));
        return nr;
    }
    // The balance-account list that opens next chooses account `nr`.
    static void BankWaehlen(int nr) {
        WennOffen([nr](QDialog& l) {
            auto* liste = qobject_cast<TBankListDlg*>(&l);
            ASSERT_NE(liste, nullptr);
            ASSERT_TRUE(liste->cxGridBankList->Locate(QStringLiteral("NR"), nr));
            liste->OKBtn->click();
        });
    }
    // "Auswählen" of the house dialog, the balance account `bank` chosen in the list.
    static void Auswaehlen(THStammDlg& dlg, int bank) {
        BankWaehlen(bank);
        dlg.cxButton1->click();
    }
    int verw = 0;
    int sparkasse = 0;
};

// The typed cost amount of account 40001 is pending when the bank's booking account or its link
// cannot be written; after the message, "Speichern und Schließen" stores it, and the house keeps its
// former bank.
TEST_F(HausSchritte, FailedBankAssignmentKeepsTheTypedCosts) {
    struct Fall {
        const char* name;
        QString regel;         // trigger; empty: the booking account number is taken
        QString meldung;       // the message box shows exactly this
        bool bAnderer = false; // the account row is written by another PC and not yet committed
    };
    const QString grund =
        QStringLiteral("Das Konto %1 der Bankverbindung konnte nicht angelegt werden.\r\n\r\n"
                       "Die Datenbank lehnt die Änderung ab: Bankverbindung gesperrt");
    const Fall faelle[] = {
        {"Konto vergeben", QString(),
         QStringLiteral("Konto %1 ist bereits vorhanden. Bitte eine andere Kontonummer eingeben.")},
        {"KONTEN", Sperre("KONTEN"), grund},
        {"OBJBANKEN", Sperre("OBJBANKEN"), grund},
        // The engine reports the key of the other PC's pending row as taken; the number is the program's
        // choice, the dialog has no field for it.
        {"anderer PC", QString(),
         QStringLiteral("Die Kontonummer %1, die Tarvion für diese Bankverbindung vorsieht, belegt gerade "
                        "ein anderer Arbeitsplatz mit einem noch nicht gespeicherten Konto. Bitte warten "
                        "Sie, bis dort gespeichert ist, und klicken Sie dann erneut auf „Auswählen“."),
         true},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        TearDown();
        SetUp();
        boxen.clear();
        Regel(f.regel);
        const int giro = NeueBank();
        const int knr = Vars->mGetNewObjBankKNR(997, 0);
        ASSERT_GE(knr, 1200);
        // A booking account of that number without a bank link.
        const QString belegt =
            QStringLiteral("insert into KONTEN (ONR, KNR, KBEZ, KKLASSE, KKSTNR, EA) values "
                           "(997, %1, 'Belegt', 20, 3, 4)")
                .arg(knr);
        testsupport::TestDatabase::Conn anderer;
        if (f.bAnderer) {
            anderer = env->data().connectAgain();
            anderer.db->ExecuteImmediate(belegt, anderer.tr.get());
        } else if (f.regel.isEmpty()) {
            env->data().exec(belegt);
        }
        const QVariant vorher = Wert("select kwbruttoalt from konten where onr = 997 and knr = 40001");
        ASSERT_NE(vorher.toDouble(), 777.0);
        THStammDlg dlg;
        dlg.mBearbeiten();
        WennOffen([&](QDialog&) {
            TDBTableModel* m = dlg.cxGrid1->Model();
            const int r = m->FindRow(QStringLiteral("KNR"), 40001);
            ASSERT_GE(r, 0);
            ASSERT_TRUE(m->setData(m->index(r, 1), QStringLiteral("777,00"), Qt::EditRole));
            Auswaehlen(dlg, giro);
            ASSERT_EQ(boxen.count(), 1);
            EXPECT_EQ(boxen.last().Text, f.meldung.arg(knr));
            // Not stored yet: the edit is the dialog's until it is saved.
            EXPECT_EQ(Wert("select kwbruttoalt from konten where onr = 997 and knr = 40001"), vorher);
            Klick(dlg, "OKCloseBtn");
            EXPECT_FALSE(dlg.isVisible());
        });
        dlg.exec();
        if (anderer.tr) anderer.tr->Rollback();
        EXPECT_TRUE(Vars->bOk);
        EXPECT_EQ(Wert("select kwbruttoalt from konten where onr = 997 and knr = 40001").toDouble(), 777.0);
        EXPECT_EQ(Wert(QStringLiteral("select count(*) from OBJBANKEN where BANKNR = %1").arg(giro)).toInt(),
                  0);
        EXPECT_EQ(Wert(QStringLiteral("select count(*) from KONTEN where BANKNR = %1").arg(giro)).toInt(), 0);
        EXPECT_EQ(
            Wert(QStringLiteral("select count(*) from KONTEN where ONR = 997 and KNR = %1").arg(knr)).toInt(),
            f.regel.isEmpty() && !f.bAnderer ? 1 : 0);
        EXPECT_EQ(Wert(QStringLiteral("select LEVBANKNR from OBJEKTE where ONR = 997")).toInt(), sparkasse);
        EXPECT_EQ(Vars->iAktBank, sparkasse);
    }
}

// Another PC assigns a bank to the same house and has not saved yet: the box asks to wait and to click
// "Auswählen" again; once the other PC has saved, that click links the bank under the next free number.
TEST_F(HausSchritte, AnotherPCsPendingBankAccountWaitAndChooseAgain) {
    const int giro = NeueBank();
    const int fremd = NeueBank();
    const int knr = Vars->mGetNewObjBankKNR(997, 0);
    auto anderer = env->data().connectAgain();
    anderer.db->ExecuteImmediate(
        QStringLiteral("insert into KONTEN (ONR, KNR, KBEZ, KKLASSE, KKSTNR, EA, BANKNR) values "
                       "(997, %1, 'Fremd', 20, 3, 4, %2)")
            .arg(knr)
            .arg(fremd),
        anderer.tr.get());
    anderer.db->ExecuteImmediate(
        QStringLiteral("insert into OBJBANKEN (ONR, BANKNR, KNR) values (997, %1, %2)").arg(fremd).arg(knr),
        anderer.tr.get());
    THStammDlg dlg;
    dlg.mBearbeiten();
    WennOffen([&](QDialog&) {
        Auswaehlen(dlg, giro);
        ASSERT_EQ(boxen.count(), 1);
        EXPECT_TRUE(
            boxen.last().Text.contains(QStringLiteral("Bitte warten Sie, bis dort gespeichert ist, "
                                                      "und klicken Sie dann erneut auf „Auswählen“.")))
            << boxen.last().Text.toStdString();
        anderer.tr->Commit();
        Auswaehlen(dlg, giro);
        EXPECT_EQ(boxen.count(), 1) << boxen.texts().join("\n").toStdString();
        Klick(dlg, "OKCloseBtn");
    });
    dlg.exec();
    const int neu =
        Wert(QStringLiteral("select KNR from OBJBANKEN where ONR = 997 and BANKNR = %1").arg(giro)).toInt();
    EXPECT_GT(neu, knr);
    EXPECT_LT(neu, 1400);
    EXPECT_EQ(Wert(QStringLiteral("select BANKNR from KONTEN where ONR = 997 and KNR = %1").arg(neu)).toInt(),
              giro);
}

// A new house saved without a bank whose empty bank cannot be written: nothing is stored, the dialog
// stays open with what was typed and says why; once the cause is gone the next save stores the house
// whole with its empty bank, accounts and keys.
TEST_F(HausSchritte, NewHouseWhoseEmptyBankFailsStaysOpenAndIsSavedWholeLater) {
    for (const char* tabelle : {"BANKEN", "KONTEN", "OBJBANKEN"}) {
        SCOPED_TRACE(tabelle);
        TearDown();
        SetUp();
        boxen.clear();
        Regel(Sperre(tabelle), false);
        THStammDlg dlg;
        int nr = 0;
        ASSERT_TRUE(dlg.mNeu(nr));
        // The rule refuses from here on: the house's accounts and keys are made.
        env->data().exec(QStringLiteral("insert into SPERRE (AN) values (1)"));
        const int banken = Wert(QStringLiteral("select count(*) from BANKEN")).toInt();
        WennOffen([&](QDialog& d) {
            Tippen(d, "DBEditOBEZ", QStringLiteral("Ost"));
            Tippen(d, "DBEditOSTRASSE", QStringLiteral("Hauptstr. 1"));
            Tippen(d, "DBEditOPLZORT", QStringLiteral("12345 Ort"));
            Main_DM->ObjekteIBDataset.FieldByName(QStringLiteral("VERWNR")).SetAsInteger(verw);
            boxen.answer({mrYes});
            Klick(d, "OKCloseBtn");
            EXPECT_TRUE(d.isVisible());
            ASSERT_EQ(boxen.count(), 2); // the bank question, then the failure
            EXPECT_EQ(boxen.last().Text,
                      QStringLiteral("Die Daten konnten nicht gespeichert werden.\r\n\r\nDie leere "
                                     "Bankverbindung konnte nicht angelegt werden.\r\n\r\nDie Datenbank "
                                     "lehnt die Änderung ab: Bankverbindung gesperrt"));
            EXPECT_FALSE(Vars->bOk);
            EXPECT_EQ(dlg.DBEditOBEZ->text(), QStringLiteral("Ost"));
            EXPECT_EQ(dlg.DBEditOPLZORT->text(), QStringLiteral("12345 Ort"));
            EXPECT_EQ(Wert(QStringLiteral("select count(*) from objekte where onr = %1").arg(nr)).toInt(), 0);
            EXPECT_EQ(Wert(QStringLiteral("select count(*) from BANKEN")).toInt(), banken);
            // The house's rows are still pending in the dialog.
            EXPECT_EQ(Main_DM->ObjekteIBDataset.FieldByName(QStringLiteral("ONR")).AsInteger(), nr);
            env->data().exec(QStringLiteral("delete from SPERRE"));
            boxen.answer({mrYes});
            Klick(d, "OKCloseBtn");
            EXPECT_FALSE(d.isVisible());
        });
        dlg.exec();
        EXPECT_TRUE(Vars->bOk);
        EXPECT_EQ(Vars->iAktObj, nr);
        const QString w = QStringLiteral(" from objekte where onr = %1").arg(nr);
        EXPECT_EQ(Wert("select obez" + w).toString(), QStringLiteral("Ost"));
        EXPECT_EQ(Wert("select oplzort" + w).toString(), QStringLiteral("12345 Ort"));
        const int bank = Wert("select levbanknr" + w).toInt();
        EXPECT_EQ(Wert("select levbanknr2" + w).toInt(), bank);
        // One empty bank: the failed attempt left none behind.
        EXPECT_EQ(Wert(QStringLiteral("select count(*) from BANKEN")).toInt(), banken + 1);
        EXPECT_EQ(
            Wert(QStringLiteral("select knr from objbanken where onr = %1 and banknr = %2").arg(nr).arg(bank))
                .toInt(),
            1200);
        EXPECT_EQ(
            Wert(QStringLiteral("select count(*) from konten where onr = %1 and knr = 1200").arg(nr)).toInt(),
            1);
        EXPECT_EQ(Wert(QStringLiteral("select count(*) from buschlu where onr = %1").arg(nr)).toInt(), 49);
        EXPECT_EQ(Wert(QStringLiteral("select count(*) from euschlu where onr = %1").arg(nr)).toInt(), 50);
        EXPECT_EQ(
            Wert(QStringLiteral("select count(*) from konten where onr = %1 and knr between 40000 and 40025")
                     .arg(nr))
                .toInt(),
            26);
    }
}

} // namespace

// The booking account of a newly assigned bank is committed (and with it the cost typed before) while
// another PC holds the house row: the box says what that commit stored and what is still only in the
// dialog, and the database holds exactly that, after "Abbruch" as after the next save.
TEST_F(HausSchritte, BankAssignmentCommittedWhileTheHouseIsHeldSaysWhatWasStored) {
    for (const bool bSpeichern : {false, true}) {
        SCOPED_TRACE(bSpeichern ? "then saved" : "then Abbruch");
        TearDown();
        SetUp();
        const int giro = NeueBank();
        const int knr = Vars->mGetNewObjBankKNR(997, 0);
        const QString bkbis =
            Wert("select BKBIS from OBJEKTE where ONR = 997").toDate().toString("dd.MM.yyyy");
        ASSERT_NE(bkbis, "30.11.2025");
        ASSERT_NE(Wert("select kwbruttoalt from konten where onr = 997 and knr = 40001").toDouble(), 777.0);
        testsupport::TestDatabase::Conn anderer = env->data().connectAgain();

        THStammDlg dlg;
        dlg.mBearbeiten();
        QString text;
        WennOffen([&](QDialog&) {
            // A cost amount and a period end typed, then the house row taken by another PC.
            TDBTableModel* m = dlg.cxGrid1->Model();
            const int r = m->FindRow(QStringLiteral("KNR"), 40001);
            ASSERT_GE(r, 0);
            ASSERT_TRUE(m->setData(m->index(r, 1), QStringLiteral("777,00"), Qt::EditRole));
            Tippen(dlg, "DBEditBKBIS", QStringLiteral("30.11.2025"));
            Verlassen(dlg, "DBEditBKBIS");
            anderer.db->ExecuteImmediate("update OBJEKTE set ABRNOTIZ = 'anderer PC' where ONR = 997",
                                         anderer.tr.get());
            BankWaehlen(giro);
            dlg.cxButton1->click();
            ASSERT_EQ(boxen.count(), 1);
            text = boxen.last().Text;
            EXPECT_FALSE(text.contains("Ihre Eingaben wurden noch nicht gespeichert")) << text.toStdString();
            EXPECT_TRUE(text.startsWith(
                QStringLiteral("Das Bestandskonto \"Giro\" ist diesem Haus mit dem Buchungskonto %1 \"Bank "
                               "(Giro, IBAN: DE89 3704 0044 0532 0130 00)\" zugeordnet; beides ist "
                               "gespeichert, ebenso die Änderungen an den Kosten, die Sie vorher in diesem "
                               "Fenster eingegeben hatten.")
                    .arg(knr)))
                << text.toStdString();
            EXPECT_TRUE(text.contains("Ein anderer Benutzer bearbeitet dieses Haus gerade"))
                << text.toStdString();
            EXPECT_TRUE(text.contains("Diese Auswahl und Ihre übrigen Eingaben im Haus sind noch nicht "
                                      "gespeichert und bleiben erhalten"))
                << text.toStdString();
            EXPECT_TRUE(text.endsWith("\"Abbruch\" nimmt das Gespeicherte nicht zurück."))
                << text.toStdString();

            // What the box calls stored is stored; what it calls kept is only in the dialog.
            EXPECT_EQ(Wert("select kwbruttoalt from konten where onr = 997 and knr = 40001").toDouble(),
                      777.0);
            EXPECT_EQ(Wert(QStringLiteral("select BANKNR from KONTEN where ONR = 997 and KNR = %1").arg(knr))
                          .toInt(),
                      giro);
            EXPECT_EQ(
                Wert(QStringLiteral("select KNR from OBJBANKEN where ONR = 997 and BANKNR = %1").arg(giro))
                    .toInt(),
                knr);
            EXPECT_EQ(Wert("select LEVBANKNR from OBJEKTE where ONR = 997").toInt(), sparkasse);
            TIBDataSet& o = Main_DM->ObjekteIBDataset;
            EXPECT_EQ(o.FieldByName("LEVBANKNR").AsInteger(), giro);
            EXPECT_EQ(o.FieldByName("BKBIS").AsDate(), QDate(2025, 11, 30));
            EXPECT_EQ(dlg.DBEditBKBIS->text(), "30.11.2025");

            anderer.tr->Rollback();
            boxen.clear();
            Klick(dlg, bSpeichern ? "OKCloseBtn" : "CancelBtn");
            EXPECT_FALSE(dlg.isVisible());
            EXPECT_EQ(boxen.count(), 0) << boxen.texts().join('\n').toStdString();
        });
        dlg.exec();
        ASSERT_FALSE(text.isEmpty());
        // Stored before stays stored either way.
        EXPECT_EQ(Wert("select kwbruttoalt from konten where onr = 997 and knr = 40001").toDouble(), 777.0);
        EXPECT_EQ(
            Wert(QStringLiteral("select count(*) from OBJBANKEN where ONR = 997 and BANKNR = %1").arg(giro))
                .toInt(),
            1);
        // The kept input goes with the next save, and only with it.
        EXPECT_EQ(Wert("select LEVBANKNR from OBJEKTE where ONR = 997").toInt(),
                  bSpeichern ? giro : sparkasse);
        EXPECT_EQ(Wert("select BKBIS from OBJEKTE where ONR = 997").toDate().toString("dd.MM.yyyy"),
                  bSpeichern ? QStringLiteral("30.11.2025") : bkbis);
    }
}
