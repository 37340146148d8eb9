// The statement dialog's booking step on the example house 500 (a tenant change in flat 2, monthly
// bookings and a rent entered by hand): the bookings it leaves, row by row, on a first and a second
// showing of the dialog.

#include "PrepEnv.h"
#include "tests/support/Buchungsbild.h"

#include <gtest/gtest.h>

namespace {

QStringList bild() {
    return testsupport::Buchungsbild(Main_DM->IBDatabase1, Main_DM->IBTransaction1, AbrFixture::ONR);
}

} // namespace

TEST(Buchungsschritt, LeavesTheRowsOfTheStoredRowSetOnEveryShowing) {
    PrepEnv e([](TestDatabase& db) {
        db.exec(QStringLiteral("update KONTEN set KUST = 300 where ONR = 500 and KNR = 40000"));
        // Invoices of the period on a cost account with an allocation, which goes with them.
        db.exec(QStringLiteral("insert into BUCHZAHL (BNR, KNR, BETRAG, OPNR) select BNR, KSOLL, BETRAG, BNR "
                               "from BUCHUNG where ONRSOLL = 500 and KSOLL = 40004"));
    });
    ASSERT_TRUE(e.buchungsschritt());
    QStringList ist = bild();
    ASSERT_TRUE(e.buchungsschritt());
    ist << QStringLiteral("== zweites Mal") << bild();
    EXPECT_TRUE(testsupport::GleichesBuchungsbild(ist, QStringLiteral("haus500")))
        << "Zeilen in haus500.ist.txt";
    EXPECT_EQ(e.msgs.count(), 0) << e.msgs.texts().join(QLatin1Char('\n')).toStdString();
}
