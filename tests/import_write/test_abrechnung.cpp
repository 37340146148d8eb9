// An imported house is settled by the statement run: the import writes into the program's database
// while the main connection is closed, then the run settles the house from its imported costs.

#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "import/mImpAllg_Datamod.h"
#include "import/mImpEx_datamod.h"
#include "statement/mAbrEngine.h"
#include "statement/uAbrAuswDaten.h"
#include "statement/uAbrErstellen.h"
#include "statement/uAbrLauf.h"
#include "statement/uAbrechnung.h"
#include "tests/support/CoreEnv.h"
#include "tools/mkjet4_beispiel.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(ImportAbrechnung, AnImportedHouseIsSettledFromItsImportedCosts) {
    QTemporaryDir dir;
    IniPfad = dir.path() + '/';
    TMsgDlgRecorder rec;
    testsupport::CoreEnv env(false);
    {
        // the import on its own connection, the main one closed
        TImpAllg_DM allg;
        ImpAllg_DM = &allg;
        const QString d = dir.path() + '/';
        ASSERT_TRUE(allg.ImpConnect(1, 0, 0, 0, 0, 0, env.data().path(), d, d, d, d, d, d, "TARVION.INI"));
        TImpEx_DM ex;
        ImpEx_DM = &ex;
        const QString mdb = d + "Daten10.mdb";
        jet4::WriteJet4(mdb, jet4::BeispielTabellen());
        ASSERT_TRUE(ex.TarvionDatenLoad(mdb, nullptr, nullptr));
        ASSERT_TRUE(ex.ProcessData(1));
        ASSERT_TRUE(ex.ImportRun(nullptr));
        int a = 0, b = 0, c = 0, e = 0, f = 0;
        ASSERT_TRUE(allg.ImpDisconnect(1, a, b, c, e, f));
        ImpEx_DM = nullptr;
        ImpAllg_DM = nullptr;
    }
    ASSERT_EQ(env.data().scalar("select OBEZ from OBJEKTE where ONR = 1").toString(), "Gartenweg 3");
    env.Connect();
    Vars->StatusLoad();
    Vars->iAktObj = 1;
    Vars->UpdateUSchlList(1, false);
    Vars->mVZArten(1);
    Vars->mCheckIfVerwendet(1);
    Vars->iAbrTyp = 1;
    const QDate von(2023, 1, 1), bis(2023, 12, 31);
    // the statement dialog's preparation: the year-end booking of each cost account
    ASSERT_TRUE(mJahresendbuchungenErstellen(mBuchungsKontextAusVars(), 0, von, bis));
    Main_DM->IBTransaction1.CommitRetaining();
    env.data().exec("update KONTEN set KABRECHNEN = 1, IHRABRVON = '2023-01-01', IHRABRBIS = '2023-12-31' "
                    "where ONR = 1 and KNR in (100100, 100200)");
    Main_DM->IBTransaction1.CommitRetaining();
    AbrEngine = new TAbrEngine();
    AbrOptionen_Typ o;
    o.iBKHK = 3;
    o.iRunden = 10;
    o.bNullWertGeskUnterdr = true;
    o.bIstVZ = true;
    o.dtAbrVon = von;
    o.dtAbrBis = bis;
    o.HeuteMEdit = "15.03.2024";
    o.sHausBericht = "Gartenweg 3, 12345 Musterstadt";
    TAbrAuswDaten ausw;
    ausw.dtAbrVon = von;
    ausw.dtAbrBis = bis;
    QString sFehler;
    const bool ok = mAbrechnungErstellen(o, ausw, sFehler);
    delete AbrEngine;
    AbrEngine = nullptr;
    ASSERT_TRUE(ok) << sFehler.toStdString();
    // insurance 700.00 by living area: Becker 80 m² of 140 = 400.00, Klein 60 m² = 300.00
    EXPECT_EQ(env.data()
                  .scalar("select cast(cast(sum(KANTEIL) as numeric(18, 2)) as varchar(20)) from NKDETAIL "
                          "where ONR = 1 and KNR = 100100")
                  .toString(),
              "400.00");
    EXPECT_EQ(env.data()
                  .scalar("select cast(cast(sum(KANTEIL) as numeric(18, 2)) as varchar(20)) from NKDETAIL "
                          "where ONR = 1 and KNR = 100200")
                  .toString(),
              "300.00");
    IniPfad.clear();
}
