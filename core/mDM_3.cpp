/*
 * Binds the BETREUT dataset through the main data module, so Main_DM must exist before a TDM_3 is
 * built.
 */
#include "core/mDM_3.h"

#include "core/mMain_Datamod.h"

TDM_3* DM_3 = nullptr;

TDM_3::TDM_3() {
    Main_DM->pBind(BetreutIBDataSet, "BetreutIBDataSet");
    BetreutIBDataSet.SetSelectSQL(QStringLiteral("select * from BETREUT where ONR=:Param1 and KNR=:Param2"));
    TMain_DM::pKeyed(BetreutIBDataSet, QStringLiteral("BETREUT"), QStringLiteral("ONR;KNR"));
}
