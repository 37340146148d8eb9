/*
 * Prepares the queries and data sets behind the house list, units, meters, readings and fees. The
 * constructor does this work once against Main_DM, which has to exist first; users then set
 * parameters and open. A reading's consumption and meter name are calculated per row, the name
 * from the separate meter data set, so that set has to be open for names to appear.
 */
#include "core/mU2_DM.h"

#include "core/mMain_Datamod.h"

TU2_DM* U2_DM = nullptr;

TU2_DM::TU2_DM() {
    setupComponents();
}

void TU2_DM::setupComponents() {
    // Houses of the main window's list with their direct-debit bank; a house without one is listed too.
    Main_DM->pBind(ObjekteIBQuery, "ObjekteIBQuery");
    // A missing manager counts as 0 and a missing archive mark as 'N', so the values set below let
    // through each house with a manager number up to 100000. "first 1" holds the subselect to one
    // row, as a second one would make the statement fail.
    ObjekteIBQuery.SetSQL(QStringLiteral(
        "select o.*, b.BEZEICHNUNG, b.INHABER, b.IBAN,\n"
        "(select first 1 ob.KNR from OBJBANKEN ob where ob.ONR = o.ONR and ob.BANKNR = o.LEVBANKNR) as KNR\n"
        "from OBJEKTE o left join BANKEN b on b.NR = o.LEVBANKNR\n"
        "where o.ONR <> 0 and coalesce(o.VERWNR, 0) between :IVERWVON and :IVERWBIS\n"
        "and coalesce(o.ARCHIVIERT, 'N') in (:SARCHIV1, :SARCHIV2)\n"
        "order by o.ONR"));
    ObjekteIBQuery.ParamByName(QStringLiteral("IVERWVON")).SetAsInteger(0);
    ObjekteIBQuery.ParamByName(QStringLiteral("IVERWBIS")).SetAsInteger(100000);
    ObjekteIBQuery.ParamByName(QStringLiteral("SARCHIV1")).SetAsString(QStringLiteral("J"));
    ObjekteIBQuery.ParamByName(QStringLiteral("SARCHIV2")).SetAsString(QStringLiteral("N"));

    Main_DM->pBind(EinhIBQuery, "EinhIBQuery");
    // The left joins keep a unit without resident or owner in the list, with those columns NULL.
    EinhIBQuery.SetSQL(QStringLiteral(
        "select w.ONR, w.ENR, w.EBEZ, w.ART, w.BKNR, w.EKNR, b.BEWNR, a.BNAME, a.BVNAME, e.EIGNR, "
        "ea.ENAME, ea.EVNAME\n"
        "from WOHNUNG w\n"
        "left join BEWOHNER b on b.ONR = w.ONR and b.KNR = w.BKNR\n"
        "left join BEWADR a on a.BEWNR = b.BEWNR\n"
        "left join EIGENTUEMER e on e.ONR = w.ONR and e.KNR = w.EKNR\n"
        "left join EIGADR ea on ea.EIGNR = e.EIGNR\n"
        "where w.ONR = :IONR\n"
        "order by w.ENR"));

    Main_DM->pBind(IBDataSetZaehlerStamm, "IBDataSetZaehlerStamm");
    IBDataSetZaehlerStamm.SetSelectSQL(
        QStringLiteral("select * from zaehlerstamm where onr=:onr and enr=:enr"));
    TMain_DM::pKeyed(IBDataSetZaehlerStamm, QStringLiteral("ZAEHLERSTAMM"), QStringLiteral("ID"));

    Main_DM->pBind(IBDataSetZaehlerstand, "IBDataSetZaehlerstand");
    IBDataSetZaehlerstand.SetSelectSQL(
        QStringLiteral("select * from zaehlerstand where onr=:onr and knr=:knr"));
    TMain_DM::pKeyed(IBDataSetZaehlerstand, QStringLiteral("ZAEHLERSTAND"),
                     QStringLiteral("ONR;KNR;ID_ZAEHLER"));
    // These two are no table columns; the handler below fills them for each row.
    IBDataSetZaehlerstand.AddCalcField(QStringLiteral("ZNAME"), TFieldType::String, 30);
    IBDataSetZaehlerstand.AddCalcField(QStringLiteral("ZVERBRAUCH"), TFieldType::Float);
    IBDataSetZaehlerstand.OnCalcFields = [this](TDataSet& ds) { IBDataSetZaehlerstandCalcFields(ds); };

    Main_DM->pBind(VerwVergIBDataSet, "VerwVergIBDataSet");
    VerwVergIBDataSet.SetSelectSQL(QStringLiteral("select * from VERWVERG where ONR=:ONR order by nr"));
    TMain_DM::pKeyed(VerwVergIBDataSet, QStringLiteral("VERWVERG"), QStringLiteral("ONR;NR"));
}

void TU2_DM::IBDataSetZaehlerstandCalcFields(TDataSet& DataSet) {
    // Subtracted as Currency, 0.3 - 0.1 is exactly 0.2; in floating point it would not be.
    const Currency verbrauch = DataSet.FieldByName(QStringLiteral("ZENDE")).AsCurrency() -
                               DataSet.FieldByName(QStringLiteral("ZANF")).AsCurrency();
    DataSet.FieldByName(QStringLiteral("ZVERBRAUCH")).SetAsFloat(verbrauch.ToDouble());

    // Name of the reading's meter among the unit's meters.
    TField& name = DataSet.FieldByName(QStringLiteral("ZNAME"));
    // Cleared first, so a reading whose meter is not found shows no name.
    name.Clear();
    if (IBDataSetZaehlerStamm.Active()) {
        const QVariant v = IBDataSetZaehlerStamm.Lookup(
            QStringLiteral("ID"), {DataSet.FieldByName(QStringLiteral("ID_ZAEHLER")).Value()},
            QStringLiteral("ZAEHLNAM"));
        if (v.isValid() && !v.isNull()) name.SetAsString(v.toString());
    }
}
