// The statement dialog's booking step on the sample house 997 (a tenant change in flat 3): the bookings
// it leaves, row by row, a second showing that writes nothing, and a failure inside it, which leaves
// the bookings and the results of the earlier run as they were.

#include "BerichtEnv.h"
#include "tests/support/Buchungsbild.h"

namespace {

using namespace berichttest;

QStringList programmZeilen(const QString& sql) {
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    q.SetSQL(sql);
    q.Open();
    return testsupport::Rows(q);
}

// The bookings of the house and the results of its last run, as the program's transaction sees them.
QStringList stand() {
    return testsupport::Buchungsbild(Main_DM->IBDatabase1, Main_DM->IBTransaction1, ONR) +
           programmZeilen(QStringLiteral("select * from NKMASTER where ONR = 997 order by KNR")) +
           programmZeilen(QStringLiteral("select * from NKDETAIL where ONR = 997 order by NR")) +
           programmZeilen(QStringLiteral("select * from ABRANTEILE where ONR = 997 order by ID"));
}

class Buchungsschritt : public BerichtTest {
protected:
    bool schritt() {
        return mAbrBuchungenErstellen(mBuchungsKontextAusVars(), daten.iInklGew, daten.iKNRList,
                                      daten.iLEVIndex, daten.dtBKVon, daten.dtBKBis);
    }
};

} // namespace

TEST_F(Buchungsschritt, LeavesTheRowsOfTheStoredRowSetOnEveryShowing) {
    aufbauen();
    ASSERT_FALSE(HasFatalFailure());
    const QStringList ist = testsupport::Buchungsbild(Main_DM->IBDatabase1, Main_DM->IBTransaction1, ONR);
    EXPECT_TRUE(testsupport::GleichesBuchungsbild(ist, QStringLiteral("haus997"))) << "Zeilen in haus997.ist.txt";
    // Shown again, the step finds every booking as it would write it and writes none.
    const auto generator = [] {
        return programmZeilen(QStringLiteral("select gen_id(BUCHUNG_BNR_GEN, 0), gen_id(HDBUCH_NR_GEN, 0) from "
                                             "RDB$DATABASE"));
    };
    const QStringList vorher = generator();
    ASSERT_TRUE(schritt());
    EXPECT_EQ(testsupport::Buchungsbild(Main_DM->IBDatabase1, Main_DM->IBTransaction1, ONR), ist);
    EXPECT_EQ(generator(), vorher);
    EXPECT_TRUE(meldungen.isEmpty()) << meldungen.join('\n').toStdString();
}

// The advance payments of every resident changed; the database refuses a delete or an insert for the
// fourth resident of six: the three before it were rebooked inside the step, and that is taken back
// with the rest.
TEST_F(Buchungsschritt, AFailureInsideLeavesTheEarlierBookingsAndResults) {
    struct Fall {
        const char* trigger;
        bool wirft; // the error reaches the caller (else: False with a message)
    };
    const Fall faelle[] = {
        {"before delete as begin if (old.KSOLL = 100301) then exception E_ABR_GESPERRT; end", false},
        {"before insert as begin if (new.KSOLL = 100301) then exception E_ABR_GESPERRT; end", true},
        {"before insert as begin if (new.KHABEN = 100301 and new.TEXT = 'Zahlung') then exception "
         "E_ABR_GESPERRT; end",
         true},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.trigger);
        aufbauen();
        ASSERT_FALSE(HasFatalFailure());
        abrechnen();
        ASSERT_FALSE(HasFatalFailure());
        programm(QStringLiteral("update BEWOHNER set Z3 = Z3 + 12 where ONR = 997"));
        programm(QStringLiteral("create exception E_ABR_GESPERRT 'Buchung gesperrt'"));
        Main_DM->mSpeichern();
        programm(QStringLiteral("create trigger T_ABR_GESPERRT for BUCHUNG ") +
                 QString::fromLatin1(f.trigger));
        Main_DM->mSpeichern();
        const QStringList vorher = stand();
        ASSERT_GT(vorher.size(), 60);
        meldungen.clear();
        if (f.wirft) {
            EXPECT_THROW(schritt(), EDatabaseError);
            EXPECT_TRUE(meldungen.isEmpty());
        } else {
            EXPECT_FALSE(schritt());
            ASSERT_EQ(meldungen.size(), 1);
            EXPECT_TRUE(meldungen.first().contains(QStringLiteral("nicht gelöscht")));
        }
        EXPECT_EQ(stand(), vorher);
        // The transaction goes on, and a commit keeps the rows as they were.
        Main_DM->mSpeichern();
        EXPECT_EQ(stand(), vorher);
        TearDown();
        SetUp();
    }
}

// Deleting an account's bookings of the period, refused by the database: the user is told why, and
// every booking stays.
TEST_F(Buchungsschritt, ARefusedDeleteOfAnAccountsBookingsIsReported) {
    aufbauen();
    ASSERT_FALSE(HasFatalFailure());
    programm(QStringLiteral("create exception E_ABR_GESPERRT 'Buchung gesperrt'"));
    Main_DM->mSpeichern();
    programm(QStringLiteral("create trigger T_ABR_GESPERRT for BUCHUNG before delete as begin "
                            "if (old.KSOLL = 100301) then exception E_ABR_GESPERRT; end"));
    Main_DM->mSpeichern();
    const QStringList vorher = stand();
    meldungen.clear();
    EXPECT_FALSE(mKontoBuchungenLoeschen(mBuchungsKontextAusVars(), 100301, daten.dtBKVon, daten.dtBKBis));
    ASSERT_EQ(meldungen.size(), 1);
    EXPECT_TRUE(meldungen.first().contains(QStringLiteral("nicht gelöscht")));
    EXPECT_TRUE(meldungen.first().contains(QStringLiteral("Buchung gesperrt")));
    EXPECT_EQ(stand(), vorher);
}
