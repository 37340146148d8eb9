#pragma once
// The row writers on a fresh database copy with the example house 500 as the current house: the
// result datasets open for the house as the statement loop leaves them, a run context with the
// values that a test sets directly, and one row of the resident query as a memory table.

#include "core/mDM_2.h"
#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "platform/memdata/MemData.h"
#include "statement/mAbrEngine.h"
#include "statement/uAbrLauf.h"
#include "tests/support/AbrFixture.h"
#include "tests/support/CoreEnv.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace zeilentest {

using testsupport::AbrFixture;
using Werte = std::map<QString, QVariant>;

class ZeilenTest : public ::testing::Test {
protected:
    void SetUp() override {
        env = std::make_unique<testsupport::CoreEnv>();
        AbrFixture::Build(env->data());
        AbrFixture::SetContext();
        Vars->iAbrTyp = 1;
        Vars->sGeldSymbol = QStringLiteral("€");
        iLand = TLand::Deutschland;
        sLandKz = QStringLiteral("D");
        AbrEngine = new TAbrEngine();
        oeffnen();

        lauf.Optionen.dtAbrVon = AbrFixture::AbrVon();
        lauf.Optionen.dtAbrBis = AbrFixture::AbrBis();
        lauf.Optionen.HeuteMEdit = QStringLiteral("15.03.2024");
        lauf.Optionen.sHausBericht = QStringLiteral("Gartenweg 5, 12345 Beispielstadt");
        lauf.iAbrTage = 365;
        lauf.iIhrAbrTage = 365;
        lauf.Bewohner = &bew;
    }
    void TearDown() override {
        delete AbrEngine;
        AbrEngine = nullptr;
        iLand = TLand::Deutschland;
        sLandKz = QStringLiteral("D");
        env.reset();
    }

    // The result datasets of the house, as the loop opens them; an empty advance-payment table.
    void oeffnen() {
        TMain_DM& dm = *Main_DM;
        for (TIBDataSet* ds : {&dm.NKDetailIBDataSet, &dm.NKMasterIBDataSet, &dm.NKAnpassIBDataSet}) {
            ds->Close();
            ds->ParamByName(QStringLiteral("IONR")).SetAsInteger(AbrFixture::ONR);
            ds->Open();
        }
        TIBDataSet& g = DM_2->NKNachzIBDataSet;
        g.Close();
        g.SetSelectSQL(QStringLiteral("select * from NKGUTNA where ONR =:IONR"));
        g.ParamByName(QStringLiteral("IONR")).SetAsInteger(AbrFixture::ONR);
        g.Open();
        dm.VorauszIBDataSet.Close();
        dm.VorauszIBDataSet.ParamByName(QStringLiteral("IONR")).SetAsInteger(AbrFixture::ONR);
        dm.VorauszIBDataSet.Open();
        dm.dxMemDataVZ.Close();
        dm.dxMemDataVZ.Open();
    }

    // The resident query's row: the fixture's Anton Albers (flat 1, 2023) with `w` on top.
    void bewohner(const Werte& w = {}) {
        Werte v = {{QStringLiteral("KNR"), AbrFixture::KNR_A},
                   {QStringLiteral("ONR"), AbrFixture::ONR},
                   {QStringLiteral("KBEZ"), QStringLiteral("Anton Albers Erdgeschoss")},
                   {QStringLiteral("KNRSTR"), QStringLiteral("B.001.00")},
                   {QStringLiteral("ABRMNR"), QStringLiteral("501")},
                   {QStringLiteral("ENR"), 1},
                   {QStringLiteral("EBEZ"), QStringLiteral("Erdgeschoss")},
                   {QStringLiteral("ART"), QStringLiteral("Wohnung")},
                   {QStringLiteral("IHRABRVON"), QDate(2023, 1, 1)},
                   {QStringLiteral("IHRABRBIS"), QDate(2023, 12, 31)},
                   {QStringLiteral("MAWAGNIS"), QStringLiteral("N")},
                   {QStringLiteral("BEWSTATUS"), 0},
                   {QStringLiteral("Firma"), QStringLiteral("N")},
                   {QStringLiteral("Anrede"), QStringLiteral("Herrn")},
                   {QStringLiteral("BriefAn"), QStringLiteral("Sehr geehrter Herr")},
                   {QStringLiteral("VName"), QStringLiteral("Anton Albers")},
                   {QStringLiteral("Str"), QStringLiteral("Gartenweg 5")},
                   {QStringLiteral("PLZOrt"), QStringLiteral("12345 Beispielstadt")},
                   {QStringLiteral("ADR_NR_POSTANSCHRIFT"), 0}};
        for (const auto& [k, x] : w)
            v[k] = x;
        static const char* const ganz[] = {
            "KNR", "ONR", "ENR", "BEWSTATUS", "ADR_NR_POSTANSCHRIFT", "KOMMUNIKATIONSKANAL"};
        static const char* const text[] = {
            "KBEZ",   "KNRSTR",   "ABRMNR",  "EBEZ",     "ART",       "MAWAGNIS",
            "EMAIL",  "EMAIL_JA", "FAX",     "Firma",    "FirmaName", "POSTANSCHRIFT_ART",
            "Name",   "Name2",    "Anrede",  "Anrede2",  "VName",     "VName2",
            "Str",    "PLZOrt",   "BriefAn", "BriefAn2", "AnredeBK",  "Titel",
            "Titel2", "Zusatz",   "Zusatz2", "LAND"};
        bew.Close();
        bew.ClearFields();
        for (const char* f : ganz)
            bew.AddField(QString::fromLatin1(f), TFieldType::Integer);
        for (const char* f : text)
            bew.AddField(QString::fromLatin1(f), TFieldType::String, 255);
        for (const char* f : {"IHRABRVON", "IHRABRBIS"})
            bew.AddField(QString::fromLatin1(f), TFieldType::Date);
        for (int i = 1; i <= 8; ++i)
            bew.AddField(QStringLiteral("Z%1").arg(i), TFieldType::Numeric, 0, 2);
        bew.Open();
        bew.Append();
        for (const auto& [k, x] : v)
            bew.FieldByName(k).SetValue(x);
        bew.Post();
    }

    // The account's row of the advance payments of the run.
    void vorauszahlung(int knr, double bk, double bkNetto, double hk, double hkNetto) {
        TdxMemData& vz = Main_DM->dxMemDataVZ;
        vz.Append();
        vz.FieldByName(QStringLiteral("KNR")).SetAsInteger(knr);
        vz.FieldByName(QStringLiteral("BK")).SetAsFloat(bk);
        vz.FieldByName(QStringLiteral("BK_NETTO")).SetAsFloat(bkNetto);
        vz.FieldByName(QStringLiteral("HK")).SetAsFloat(hk);
        vz.FieldByName(QStringLiteral("HK_NETTO")).SetAsFloat(hkNetto);
        vz.Post();
    }

    // First column of a select in the run's own transaction (invalid QVariant for NULL or no row).
    QVariant wert(const QString& sql) {
        TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
        q.SetSQL(sql);
        q.Open();
        if (q.Eof() || q.Fields(0).IsNull()) return {};
        return q.Fields(0).Value();
    }
    // A column of the master row of account knr.
    QVariant master(const char* col, int knr = AbrFixture::KNR_A) {
        return wert(QStringLiteral("select %1 from NKMASTER where ONR = 500 and KNR = %2")
                        .arg(QString::fromLatin1(col))
                        .arg(knr));
    }
    double betrag(const char* col, int knr = AbrFixture::KNR_A) { return master(col, knr).toDouble(); }
    void exec(const QString& sql) { env->data().exec(sql); }

    // The run context of the global state as the test has set it, taken over just before a writer runs.
    AbrLauf_Typ& mitKontext(AbrLauf_Typ& l) {
        l.K = mAbrKontextAusVars();
        return l;
    }

    std::unique_ptr<testsupport::CoreEnv> env;
    AbrLauf_Typ lauf;
    TdxMemData bew;
};

} // namespace zeilentest
