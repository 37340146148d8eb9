// Data checks before a statement, the tenant list, the unit's datasets, the deletes and the table switch.

#include "VarsEnv.h"

#include "core/mU2_DM.h"

#include <QDir>
#include <QFile>
#include <QListWidget>

using varstest::VarsTest;

namespace {

using Checks = VarsTest;
using TenantList = VarsTest;
using Deletes = VarsTest;

// Texts come back from top to bottom, so comparisons with the result check the order of the
// entries too. An empty list gives an empty QStringList.
QStringList items(const QListWidget& l) {
    QStringList out;
    for (int i = 0; i < l.count(); ++i)
        out << l.item(i)->text();
    return out;
}

// The second argument of GetProzentSumme is an account to leave out of the sum; 0 leaves out none,
// as no account has that number.
TEST_F(Checks, PercentSharesOfTheUnitsAndAUnitThatMissesHundred) {
    // 21.40 + 16.95 + 21.40 + 16.95 + 23.30 = 100.00 over the base accounts 1xx00.
    EXPECT_NEAR(Vars->GetProzentSumme(997, 0, true), 100.00, 1e-9);
    // Without flat 1: 100.00 - 21.40 = 78.60.
    EXPECT_NEAR(Vars->GetProzentSumme(997, 100100, false), 78.60, 1e-9);
    // S6 is the share column the percent sum reads. Lowering flat 5 from 23.30 to 13.30 must show
    // up in full, because a house that misses 100 is found through this sum.
    exec("update ANTEILE set S6 = 13.30 where ONR=997 and KNR=100500");
    // 100.00 - 23.30 + 13.30 = 90.00.
    EXPECT_NEAR(Vars->GetProzentSumme(997, 0, true), 90.00, 1e-9);
    EXPECT_DOUBLE_EQ(Vars->GetProzentSumme(5, 0, true), 0.0); // the sum of no rows is NULL
}

TEST_F(Checks, ShareSumCountsTheUnitsBaseAccountsOnly) {
    // A former resident's account ending in 10 must not count as a base account.
    exec("insert into KONTEN (ONR, KNR, ENR, KKLASSE, KBEZ, KKSTNR, KBEW, KUST, EA) values (997, 100310, 3, "
         "60, "
         "'Früher', 1, 'J', 0, 1)");
    // Unit 3's former account gets the same 68.50 as its base account. Counted by mistake it would
    // give 320.00 + 68.50 = 388.50, so the expected 320.00 proves that both final digits decide,
    // not just the last one.
    exec("update ANTEILE set S3 = 68.50 where ONR=997 and KNR=100310");
    // Area key 3: 68.50 + 54.20 + 68.50 + 54.20 + 74.60 = 320.00 (not 388.50).
    EXPECT_NEAR(Vars->CheckAnteil(997, 3), 320.00, 1e-9);
    // Key 5 ("Punkte") is used by no cost account with costs.
    EXPECT_EQ(Vars->CheckAnteil(997, 5), -1.0);
    // Key 5 now has an account with costs, while its shares are still zero. The result changes
    // from -1, which means that nothing uses the key, to a real sum of 0. Callers must keep the
    // two apart: only the 0 is a problem to report.
    exec("update KONTEN set KUSCHLNR1 = 5, KWBRUTTOALT = 100 where ONR=997 and KNR=40001");
    EXPECT_EQ(Vars->CheckAnteil(997, 5), 0.0);
}

TEST_F(Checks, ProblemListNamesACostAccountWithoutKeyAndMissingShares) {
    QListWidget list;
    // mCheckIfVerwendet renews the used marks in USchlList and runs before each
    // CheckUmlageschluessel here. After a change to the accounts' keys it has to run again, or the
    // marks describe the old state.
    Vars->mCheckIfVerwendet(997);
    Vars->CheckUmlageschluessel(&list);
    // The untouched house must give no entry; otherwise the entries expected further down could
    // not be put down to the updates. On a failure the entries found are printed.
    EXPECT_TRUE(items(list).isEmpty()) << items(list).join('\n').toStdString();

    exec("update KONTEN set KUSCHLNR1 = 0 where ONR=997 and KNR=40002");                    // no key
    exec("update KONTEN set KUSCHLNR1 = 5, KWBRUTTOALT = 100 where ONR=997 and KNR=40001"); // points, all 0
    exec("update ZAEHLERSTAND set ZENDE = ZANF where ONR=997");                             // no consumption
    exec("update PERSONEN set ANZ = 0 where ONR=997 and KNR=100200");                       // no persons
    exec("update KONTEN set KABRECHNEN = 1 where ONR=997 and KNR=100200"); // in the statement
    Vars->mCheckIfVerwendet(997);
    Vars->CheckUmlageschluessel(&list);
    // Accounts without a key come first, then single residents, then the messages for a key as a
    // whole. The missing points and the missing consumption give one line each for the house, not
    // one for each unit.
    EXPECT_EQ(items(list), QStringList({" 40002 Hausreinigung",
                                        "B.002.00 Elisabeth Wagner EG ... - Keine Personenzahl eingegeben",
                                        "Keine Punkte eingegeben", "Kein Verbrauch eingegeben"}));
    // The entry carries its account number as user data, so the account can be reached without
    // taking the display text apart.
    EXPECT_EQ(list.item(0)->data(Qt::UserRole).toInt(), 40002);
}

TEST_F(Checks, UsedKeysAreMarkedWithTheirCostGroup) {
    // A stale mark is planted on a key that no account of the house uses. mCheckIfVerwendet must
    // clear such marks as well as set new ones, or a key would stay in use after its last account
    // dropped it.
    Vars->USchlList[45].bVerwendet = true;
    Vars->mCheckIfVerwendet(997);
    for (int key : {2, 3, 4, 6, 7})
        EXPECT_TRUE(Vars->USchlList[key].bVerwendet) << key;
    EXPECT_FALSE(Vars->USchlList[45].bVerwendet);
    EXPECT_EQ(Vars->USchlList[3].KKreis, 1);
    // The key stands in the account's second key column here, so both columns count. The account's
    // KKSTNR of 2 must arrive as the key's KKreis.
    exec("update KONTEN set KUSCHLNR2 = 52, KKSTNR = 2 where ONR=997 and KNR=40016");
    Vars->mCheckIfVerwendet(997);
    EXPECT_TRUE(Vars->USchlList[52].bVerwendet);
    EXPECT_EQ(Vars->USchlList[52].KKreis, 2);
}

TEST_F(Checks, FieldLengthsFolderRightsAndHouseholdServices) {
    EXPECT_EQ(Vars->CheckDbTableFieldLength("BEWADR", "BNAME"), 80);
    EXPECT_EQ(Vars->CheckDbTableFieldLength("BEWADR", "KEINFELD"), 0);
    EXPECT_FALSE(Vars->CheckSchluesselEinheit());
    // Three cost accounts of 997 carry a household-services part.
    EXPECT_FALSE(Vars->CheckKostenHD());
    // CheckKostenHD takes no house number and works on iAktObj. Its result is true when no cost
    // account has a household-services part: false for 997 with its three, true for house 5.
    Vars->iAktObj = 5;
    EXPECT_TRUE(Vars->CheckKostenHD());

    TMsgDlgRecorder rec;
    EXPECT_TRUE(Vars->mCheckOrdnerZugriffsRechte(IniPfad, false));
    // The rights check must not leave a TEST.INI behind in the folder it examined.
    EXPECT_FALSE(QFile::exists(IniPfad + "TEST.INI"));
    const QString gone = IniPfad + "weg/";
    // With true as second argument a missing folder is reported by the return value alone; with
    // false the same failure also shows the message box.
    EXPECT_FALSE(Vars->mCheckOrdnerZugriffsRechte(gone, true));
    EXPECT_EQ(rec.count(), 0);
    EXPECT_FALSE(Vars->mCheckOrdnerZugriffsRechte(gone, false));
    EXPECT_EQ(rec.texts(), QStringList({"Der Ordner:\r\r" + gone + "\r\rwurde verschoben oder entfernt."}));
}

TEST_F(TenantList, CurrentFormerAndAllResidentsInTenantNumberOrder) {
    auto names = [] {
        QStringList out;
        TIBDataSet& adr = Main_DM->BewAdrIBDataSet;
        for (adr.First(); !adr.Eof(); adr.Next())
            out << adr.FieldByName("MIETERNR").AsString();
        return out;
    };
    // A two-digit number is needed to tell the orders apart: sorted as plain text, 10 would stand
    // between 1 and 2 instead of after 5.
    exec("update BEWADR set MIETERNR = '10' where MIETERNR = '6'");
    // The first argument picks the residents: 0 for the current ones, 1 for the former, 2 for
    // both. In this house that makes 5, 1 and 6 rows.
    Vars->UpdateBewListe(0, 1);
    // The position is checked before names() is called, because names() walks the same dataset to
    // its end.
    EXPECT_EQ(Main_DM->BewAdrIBDataSet.RecNo(), 1);
    EXPECT_EQ(names(), QStringList({"1", "2", "4", "5", "10"})); // numeric order of the collation
    EXPECT_EQ(Vars->iAnzEinh, 5);
    ASSERT_TRUE(Vars->BewNrListe);
    EXPECT_EQ(Vars->BewNrListe->size(), 5);
    // BewNrListe holds the person numbers in the order of the rows: its first entry belongs to
    // tenant number 1, the resident of account 100100.
    EXPECT_EQ(Vars->BewNrListe->front(), bewnrOf(100100));
    // SetMieterOrder takes no direction. After this call the next UpdateBewListe delivers the rows
    // in descending order; the test calls it once more before going on.
    Vars->SetMieterOrder();
    Vars->UpdateBewListe(0, 1);
    EXPECT_EQ(names(), QStringList({"10", "5", "4", "2", "1"}));
    Vars->SetMieterOrder();
    Vars->UpdateBewListe(1, 1);
    EXPECT_EQ(names(), QStringList({"3"}));
    Vars->UpdateBewListe(2, 1);
    EXPECT_EQ(names().size(), 6);
    // Houses of owners' associations have no tenant list.
    exec("update OBJEKTE set BSONST = 1 where ONR = 997");
    Vars->UpdateBewListe(2, 1);
    EXPECT_TRUE(names().isEmpty());
    // For such a house the number list still exists but is empty, so it can be read without a null
    // check after UpdateBewListe.
    EXPECT_TRUE(Vars->BewNrListe->isEmpty());
}

TEST_F(TenantList, DatasetsOfTheCurrentUnit) {
    // mOpenBewEinhDataG has no parameters and finds its rows through these fields, so they must be
    // set first and must belong together: 100400 is the base account of unit 4.
    Vars->iAktEinh = 4;
    Vars->iAktKNR = 100400;
    Vars->mOpenBewEinhDataG();
    EXPECT_EQ(Main_DM->WohnungIBDataSet.FieldByName("EBEZ").AsString(), QStringLiteral("1. OG rechts"));
    EXPECT_EQ(Main_DM->BewohnerIBDataSet.FieldByName("KNR").AsInteger(), 100400);
    EXPECT_NEAR(Main_DM->AnteileIBDataSet.FieldByName("S3").AsFloat(), 54.20, 1e-9);
    EXPECT_EQ(U2_DM->IBDataSetZaehlerStamm.RecordCount(), 10);
    // One person, two from 01.09.
    EXPECT_EQ(Main_DM->PersonenIBDataSet.RecordCount(), 2);
    EXPECT_FALSE(Vars->DataIsModified());
    Main_DM->BewohnerIBDataSet.Edit();
    // Edit mode alone counts as modified, even though no field has been given a new value.
    EXPECT_TRUE(Vars->DataIsModified());
    // The resident dataset is still in edit mode here. CloseDataSets must end that edit as well,
    // not just close the datasets that are idle.
    Vars->CloseDataSets();
    EXPECT_FALSE(Vars->DataIsModified());
    EXPECT_FALSE(Main_DM->AnteileIBDataSet.Active());
    EXPECT_FALSE(U2_DM->IBDataSetZaehlerstand.Active());
}

TEST_F(TenantList, StatementDatasetSwitchesToTheBusinessPlanTablesOnce) {
    TIBDataSet& m = Main_DM->NKMasterIBDataSet;
    // The second argument goes with the dataset, true for the master and false for the detail; the
    // third chooses the business-plan tables.
    Vars->pSetNKDataSetTable(m, true, true);
    EXPECT_TRUE(m.SelectSQL().contains("NKMASTER_WIPL"));
    // The switch is repeated on purpose. The plain name is contained in the business-plan name, so
    // a simple replacement would append the suffix a second time and name a table that does not
    // exist.
    Vars->pSetNKDataSetTable(m, true, true);
    EXPECT_FALSE(m.SelectSQL().contains("NKMASTER_WIPL_WIPL"));
    EXPECT_TRUE(m.RefreshSQL.isEmpty() || m.RefreshSQL.contains("NKMASTER_WIPL"));
    // A posted row goes into the business-plan table.
    m.ParamByName("IONR").SetAsInteger(997);
    m.Open();
    m.Append();
    m.FieldByName("ONR").SetAsInteger(997);
    m.FieldByName("KNR").SetAsInteger(100100);
    // Post uses the dataset's insert statement, not its select, so the two counts below show that
    // the insert was switched to the other table too.
    m.Post();
    Main_DM->IBTransaction1.CommitRetaining();
    EXPECT_EQ(scalar("select count(*) from NKMASTER_WIPL where ONR=997").toInt(), 1);
    EXPECT_EQ(scalar("select count(*) from NKMASTER where ONR=997").toInt(), 0);
    m.Close();
    Vars->pSetNKDataSetTable(m, true, false);
    EXPECT_TRUE(m.SelectSQL().contains("NKMASTER"));
    // This is the check that counts: the plain table name is also found inside the business-plan
    // name, so the line above would hold even without switching back.
    EXPECT_FALSE(m.SelectSQL().contains("_WIPL"));
    TIBDataSet& d = Main_DM->NKDetailIBDataSet;
    const QString plain = d.SelectSQL();
    Vars->pSetNKDataSetTable(d, false, false); // no business-plan name: unchanged, letter case kept
    EXPECT_EQ(d.SelectSQL(), plain);
}

TEST_F(Deletes, FormerResidentGoesWithHisAddressUnlessAnotherTenancyUsesIt) {
    const int hoffmann = bewnrOf(100301);
    auto adrCount = [&](int bewnr) {
        return scalar(QStringLiteral("select count(*) from BEWADR where BEWNR=%1").arg(bewnr)).toInt();
    };
    // Hoffmann also rents the new flat 6 (a later tenancy of the same person).
    exec("insert into WOHNUNG (ONR, ENR, EBEZ) values (997, 6, 'Souterrain')");
    // The resident row of flat 6 is only updated, not inserted, so it must already exist once the
    // unit has been added. Hoffmann's address now has two tenancies, 100301 and 100600.
    exec(QStringLiteral("update BEWOHNER set BEWNR=%1 where ONR=997 and KNR=100600").arg(hoffmann));
    Vars->UpdateBewListe(1, 1);
    // The delete needs two things in step: the list's current row, which supplies the name for the
    // question, and iAktKNR, which names the account to delete.
    ASSERT_TRUE(Main_DM->BewAdrIBDataSet.Locate("BEWNR", hoffmann));
    Vars->iAktKNR = 100301;

    // Named as the list shows him (he has no co-resident).
    TMsgDlgRecorder rec({mrNo});
    EXPECT_FALSE(Vars->mMieterLoeschenEx(true));
    EXPECT_EQ(rec.last().Text, "Möchten Sie den Bewohner Jonas Hoffmann wirklich löschen?");
    EXPECT_TRUE(Vars->CheckKNR(997, 100301));
    // With a co-resident: both names, as the list's two columns show them.
    exec(QStringLiteral("update BEWADR set BNAME = 'Eva Hoffmann' where BEWNR = %1").arg(hoffmann));
    // The list is read again because its rows still hold the names from before the update; reading
    // it also loses the position, hence the second Locate.
    Vars->UpdateBewListe(1, 1);
    ASSERT_TRUE(Main_DM->BewAdrIBDataSet.Locate("BEWNR", hoffmann));
    EXPECT_FALSE(Vars->mMieterLoeschenEx(true));
    EXPECT_EQ(rec.last().Text, "Möchten Sie den Bewohner Jonas Hoffmann, Eva Hoffmann wirklich löschen?");

    rec.answer({mrYes});
    EXPECT_TRUE(Vars->mMieterLoeschenEx(true));
    EXPECT_EQ(scalar("select count(*) from KONTEN where ONR=997 and KNR=100301").toInt(), 0);
    EXPECT_EQ(scalar("select count(*) from BEWOHNER where ONR=997 and KNR=100301").toInt(), 0);
    // Tenancy 100600 still refers to the person, so the address must survive the delete of 100301.
    EXPECT_EQ(adrCount(hoffmann), 1);

    // The last tenancy of the person: now the address goes too.
    Vars->UpdateBewListe(0, 1);
    ASSERT_TRUE(Main_DM->BewAdrIBDataSet.Locate("BEWNR", hoffmann));
    Vars->iAktKNR = 100600;
    EXPECT_TRUE(Vars->mMieterLoeschenEx(true));
    EXPECT_EQ(adrCount(hoffmann), 0);
}

TEST_F(Deletes, CurrentResidentTakesTheWholeUnit) {
    const int wagner = bewnrOf(100200);
    Vars->UpdateBewListe(0, 1);
    ASSERT_TRUE(Main_DM->BewAdrIBDataSet.Locate("BEWNR", wagner));
    Vars->iAktEinh = 2;
    Vars->iAktKNR = 100200;
    const char* buchungen = "select count(*) from BUCHUNG where (ONRSOLL=997 and KSOLL=100200) or "
                            "(ONRHABEN=997 and KHABEN=100200)";
    // The count is fixed before the delete; without it, finding the same 24 afterwards would not
    // prove that any bookings were there to keep.
    ASSERT_EQ(scalar(buchungen).toInt(), 24);
    TMsgDlgRecorder rec({mrYes});
    EXPECT_TRUE(Vars->mMieterLoeschenEx(false));
    // The unit's bookings are also those of the bank and advance-payment accounts: they stay.
    EXPECT_EQ(scalar(buchungen).toInt(), 24);
    EXPECT_TRUE(rec.last().Text.startsWith("Wenn Sie den Mieter Elisabeth Wagner löschen,\rwird die "
                                           "komplette Wohneinheit inklusive früherer Mieter"));
    EXPECT_TRUE(rec.last().Text.endsWith("eine andere Person eintragen [Nein]?"));
    EXPECT_EQ(scalar("select count(*) from WOHNUNG where ONR=997 and ENR=2").toInt(), 0);
    EXPECT_EQ(scalar("select count(*) from KONTEN where ONR=997 and KNR in (100200, 200200)").toInt(), 0);
    EXPECT_EQ(scalar("select count(*) from ZAEHLERSTAMM where ONR=997 and ENR=2").toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from BEWADR where BEWNR=%1").arg(wagner)).toInt(), 0);
    // Of the five units just one may go; a delete that forgot the unit number would show here.
    EXPECT_EQ(scalar("select count(*) from WOHNUNG where ONR=997").toInt(), 4);
}

// "Ja" to the delete of the whole unit and the delete fails: the box says that nothing was deleted and
// why, the engine's text goes to the service log, and every row of the unit is still there.
TEST_F(Deletes, AFailedUnitDeleteSaysWhyAndDeletesNothing) {
    struct Fall {
        const char* name;
        bool bRegel; // a rule refuses the unit's delete; else another connection holds the unit's row
        QString grund;
    };
    const Fall faelle[] = {
        {"Regel", true, QStringLiteral("Die Datenbank lehnt die Änderung ab: Einheit gesperrt")},
        {"gesperrt", false,
         QStringLiteral(
             "Ein anderer Benutzer bearbeitet diese Daten gerade; sie sind für ihn gesperrt. Bitte "
             "warten Sie, bis er gespeichert hat, und versuchen Sie es dann erneut.")},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        // Each case starts on a fresh fixture. Otherwise the trigger of the first case would also
        // refuse the delete in the second, and the lock would never be reached.
        TearDown();
        SetUp();
        testsupport::TestDatabase::Conn anderer;
        if (f.bRegel) {
            exec("create exception E_TEST 'Einheit gesperrt'");
            exec("create trigger T_SPERRE for WOHNUNG before delete as begin exception E_TEST; end");
            // The connection is opened anew so that the delete runs on one that was made after the
            // trigger existed.
            env->Disconnect();
            env->Connect();
        } else {
            anderer = env->data().connectAgain();
            // The update changes no value, but as long as its transaction stays open Firebird
            // keeps the row locked against other writers. It must not be committed before the
            // delete has been tried.
            anderer.db->ExecuteImmediate(
                QStringLiteral("update WOHNUNG set EBEZ = EBEZ where ONR=997 and ENR=2"), anderer.tr.get());
        }
        const int wagner = bewnrOf(100200);
        const char* zaehler = "select count(*) from ZAEHLERSTAMM where ONR=997 and ENR=2";
        const int iZaehler = scalar(zaehler).toInt();
        ASSERT_GT(iZaehler, 0);
        Vars->UpdateBewListe(0, 1);
        ASSERT_TRUE(Main_DM->BewAdrIBDataSet.Locate("BEWNR", wagner));
        Vars->iAktEinh = 2;
        Vars->iAktKNR = 100200;
        // An edit the tenant dialog has pending: the failed delete leaves it for the dialog's save.
        Main_DM->TempIBSQL.Close();
        // This edit is executed but not committed, so it shares the transaction with the delete. A
        // failed delete may therefore take back its own steps only; a full rollback would lose
        // this text as well.
        Main_DM->TempIBSQL.SetSQL("update KONTEN set KBEZ = 'Offen' where ONR=997 and KNR=40001");
        Main_DM->TempIBSQL.ExecQuery();
        TMsgDlgRecorder rec({mrYes});
        EXPECT_FALSE(Vars->mMieterLoeschenEx(false));
        // Two boxes: the question answered with yes, then the failure notice.
        ASSERT_EQ(rec.count(), 2);
        EXPECT_EQ(rec.last().Text,
                  QStringLiteral(
                      "Die Wohneinheit konnte nicht gelöscht werden. Es wurde nichts gelöscht.\r\n\r\n") +
                      f.grund);
        // Only the lock case has a second connection; in the other one the transaction pointer is
        // null.
        if (anderer.tr) anderer.tr->Rollback();
        // Nothing of the delete is pending either.
        Main_DM->mSpeichern();
        // The counts are read after the save has committed. Meters that were deleted before the
        // unit's row was refused, and not restored, would be missing now.
        EXPECT_EQ(scalar(zaehler).toInt(), iZaehler);
        EXPECT_EQ(scalar("select KBEZ from KONTEN where ONR=997 and KNR=40001").toString(),
                  QStringLiteral("Offen"));
        EXPECT_EQ(scalar("select count(*) from WOHNUNG where ONR=997 and ENR=2").toInt(), 1);
        EXPECT_EQ(scalar("select count(*) from KONTEN where ONR=997 and KNR=100200").toInt(), 1);
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from BEWADR where BEWNR=%1").arg(wagner)).toInt(),
                  1);
        // The log must hold the engine's own wording, while the box shows the user the translated
        // reason.
        EXPECT_TRUE(
            serviceLog().contains(f.bRegel ? QStringLiteral("E_TEST") : QStringLiteral("concurrent update")))
            << serviceLog().toStdString();
    }
}

TEST_F(Deletes, EmptyListShowsTheNoticeAndCostPositionIsSwitchedOff) {
    Vars->iAktObj = 5;
    Vars->UpdateBewListe(0, 1);
    TMsgDlgRecorder rec;
    EXPECT_FALSE(Vars->mMieterLoeschenEx(true));
    EXPECT_EQ(rec.texts(), QStringList({Vars->sListLeer}));
    // Guards the comparison above, which would also hold for a box without any text.
    EXPECT_FALSE(Vars->sListLeer.isEmpty());

    // The cost position is not removed: its row stays, with group 3 and key -1. The change is
    // pending until the commit that follows.
    EXPECT_TRUE(Vars->mKostenpositionLoeschen(997, 40000));
    Main_DM->IBTransaction1.CommitRetaining();
    EXPECT_EQ(scalar("select KKSTNR || '|' || KUSCHLNR1 from KONTEN where ONR=997 and KNR=40000").toString(),
              QStringLiteral("3|-1"));
}

} // namespace

namespace {

using Grids = VarsTest;

TEST_F(Grids, AccountTextsUnitNamesAndNetGrossColumns) {
    TdxMemData t;
    t.AddField("BEWNR", TFieldType::Integer);
    t.AddField("KNRSTR", TFieldType::String, 20);
    t.AddField("EBEZ", TFieldType::String, 60);
    t.AddField("NETTO", TFieldType::Float);
    t.AddField("BRUTTO", TFieldType::Float);
    t.Open();
    // Two known persons and one number that belongs to nobody, to cover the failed lookup.
    for (int bewnr : {bewnrOf(100200), bewnrOf(100301), -5}) {
        t.Append();
        t.FieldByName("BEWNR").SetAsInteger(bewnr);
        t.Post();
    }
    Vars->SetKNRSTR(t, "BEWNR", "KNRSTR");
    Vars->SetEBEZ(t, "BEWNR", "EBEZ");
    QStringList texts;
    for (t.First(); !t.Eof(); t.Next())
        texts << t.FieldByName("KNRSTR").AsString() + '|' + t.FieldByName("EBEZ").AsString();
    // An unknown person has account 0: "00000".
    EXPECT_EQ(texts, QStringList({"B.002.00|EG rechts", "B.003.01|1. OG links", "00000|"}));
    EXPECT_EQ(Vars->rcount, 3);

    t.First();
    // The calculations below need one row with a net amount; the other two rows stay without any
    // amount.
    t.Edit();
    t.FieldByName("NETTO").SetAsFloat(100);
    t.Post();
    // This routine fills the gross column from the net one. SetNettoBruttoValues works the other
    // way and goes through the rows, taking the net from the gross.
    Vars->SetNettoBruttoValue(t, 0, "NETTO", "BRUTTO", true);
    EXPECT_NEAR(t.FieldByName("BRUTTO").AsFloat(), 119.0, 1e-9); // 100 × 1.19
    Vars->SetNettoBruttoValues(t, "NETTO", "BRUTTO", true);
    t.First();
    EXPECT_NEAR(t.FieldByName("NETTO").AsFloat(), 100.0, 1e-9); // 119 / 1.19
    t.Next();
    EXPECT_TRUE(t.FieldByName("NETTO").IsNull()); // no gross: unchanged
    Vars->SetNettoBruttoValues(t, "NETTO", "BRUTTO", false);
    t.First();
    // With false as last argument the net amount is set to 0, although the row has a gross of 119.
    EXPECT_EQ(t.FieldByName("NETTO").AsFloat(), 0.0);
}

TEST_F(Grids, PersonPeriodsOutsideTheTenancy) {
    exec("insert into PERSONEN (LFNR, ONR, KNR, PTNR, AB, ANZ) values (gen_id(PERSONEN_LFNR_GEN, 1), 997, "
         "100301, "
         "1, '2025-08-01', 1)");
    // The two person keys are marked by hand here, without a run of mCheckIfVerwendet.
    Vars->USchlList[2].bVerwendet = true;
    Vars->USchlList[51].bVerwendet = true;
    QListWidget list;
    // An old entry that must be gone afterwards: mPxTProbleme empties the list before filling it.
    list.addItem("alt");
    Vars->mPxTProbleme(&list, 7);
    EXPECT_EQ(
        items(list),
        QStringList({"B.003.01 Jonas Hoffmann 1. OG... - Personen ab 01.08.2025, Auszug war am 30.06.2025"}));
    // With the owners: their five accounts have no person count.
    Vars->mPxTProbleme(&list, 0);
    // One entry for Hoffmann's period plus five for the owners makes 6.
    EXPECT_EQ(list.count(), 6);
    EXPECT_TRUE(items(list).last().endsWith("... - Keine Personenzahl eingegeben"));
    Vars->mPxTProbleme(&list, 8);
    EXPECT_EQ(list.count(), 0);
}

} // namespace

namespace {

using Diagnostics = VarsTest;

TEST_F(Diagnostics, OpenQueriesAreWrittenToAFile) {
    auto files = [] { return QDir(IniPfad).entryList({"997_OpenCompo_*.txt"}, QDir::Files); };
    // Nothing may be open at the start, since the first call has to prove that no file is written
    // without an open dataset.
    Vars->CloseDataSets();
    Vars->GetOffeneQueriesUndDatasets(997);
    EXPECT_TRUE(files().isEmpty());
    TIBDataSet& b = Main_DM->BewohnerIBDataSet;
    b.ParamByName("IONR").SetAsInteger(997);
    b.ParamByName("IKNR").SetAsInteger(100100);
    b.Open();
    Vars->GetOffeneQueriesUndDatasets(997);
    // The test stops here if the file is missing, because front() must not be called on an empty
    // list.
    ASSERT_EQ(files().size(), 1);
    QFile f(IniPfad + files().front());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    // Each open dataset gives one block: name, state, select statement, its parameters in order,
    // then a dividing line.
    EXPECT_EQ(lines, QStringList({"IBDataset -> BewohnerIBDataSet", "State -> dsBrowse",
                                  "SelectSQL -> " + b.SelectSQL(), "Parameter 0 -> 997",
                                  "Parameter 1 -> 100100", "------------------------------"}));
}

} // namespace
