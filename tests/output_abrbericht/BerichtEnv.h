#pragma once
// House 997 "Muster-Mietshaus" after a statement run on a fresh database copy, as the statement
// dialog leaves it before the preview: the residents listed, the year-end and advance-payment
// bookings written, the run committed, the master and detail rows open. A test changes the house
// through `vorher` (on the fixture's own connection) before the program connects.

#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "output/uAbrBericht.h"
#include "platform/report/ReportDesigner.h"
#include "platform/report/ReportExport.h"
#include "platform/ui/MsgDlg.h"
#include "statement/mAbrEngine.h"
#include "statement/uAbrAuswDaten.h"
#include "statement/uAbrErstellen.h"
#include "statement/uAbrLauf.h"
#include "statement/uAbrechnung.h"
#include "tests/support/CoreEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace berichttest {

using testsupport::TestDatabase;

constexpr int ONR = 997;

// The text of a shipped template file (reports/SKRIPTE/<nr>.qr2).
inline QString vorlage(int nr) {
    QFile f(QStringLiteral(TARVION_SOURCE_DIR "/reports/SKRIPTE/%1.qr2").arg(nr));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

// A statement on the program's connection and transaction.
inline void programm(const QString& sql) {
    TIBSQL q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    q.SetSQL(sql);
    q.ExecQuery();
}

// The registered preview window of the tests: keeps the pages of every preview.
class TSeitenErfasser : public TReportPreviewInterface {
public:
    void Show(TReportDesignerDialog& dlg) override { seiten.push_back(dlg.Pages()); }
    void ShowModal(TReportDesignerDialog& dlg) override { seiten.push_back(dlg.Pages()); }
    std::vector<std::shared_ptr<TReportPages>> seiten;
};

class BerichtTest : public ::testing::Test {
protected:
    void SetUp() override {
        erfasser = std::make_shared<TSeitenErfasser>();
        SetReportPreviewInterface(erfasser);
        SetMsgDlgResponder([this](const TMsgDlgRequest& req) {
            meldungen << req.Text;
            return DefaultResultOf(req);
        });
        mAbrBerichtAnpassungAnmelden();
    }
    void TearDown() override {
        AbrBerichtLauf = nullptr;
        SetReportPreviewInterface(nullptr);
        SetMsgDlgResponder({});
        if (Main_DM) Main_DM->AbrReportDesignerDialog = nullptr;
        delete AbrEngine;
        AbrEngine = nullptr;
        env.reset();
        IniPfad.clear();
    }

    // The house as shipped with `vorher` applied, the program connected with the context of the house.
    void verbinden(const std::function<void(TestDatabase&)>& vorher = {}) {
        ASSERT_TRUE(iniDir.isValid());
        IniPfad = iniDir.path() + QLatin1Char('/');
        env = std::make_unique<testsupport::CoreEnv>(false);
        if (vorher) vorher(env->data());
        env->Connect();
        Vars->StatusLoad();
        Vars->iAktObj = ONR;
        Vars->UpdateUSchlList(ONR, false);
        Vars->mVZArten(ONR);
        Vars->iAbrTyp = 1;
        Vars->mCheckIfVerwendet(ONR);
        AbrEngine = new TAbrEngine();
    }

    // The house listed, prepared and ready for the run, as the statement dialog leaves it when shown.
    void aufbauen(const std::function<void(TestDatabase&)>& vorher = {}) {
        verbinden(vorher);
        if (HasFatalFailure()) return;
        int iLev = 0, iLev2 = 0, iInkl = 0;
        ASSERT_TRUE(
            mHoleObjektBankZeitraum(mAbrKontextAusVars(), iLev, iLev2, iInkl, daten.dtBKVon, daten.dtBKBis));
        daten.iLEVIndex = iLev;
        daten.iLEVIndex2 = iLev2;
        daten.iInklGew = iInkl;
        daten.dtAbrVon = daten.dtBKVon;
        daten.dtAbrBis = daten.dtBKBis;
        // The resident list of the dialog: every tenancy overlapping the period, clipped to it.
        programm(QStringLiteral("update KONTEN k set KABRECHNEN = 1, "
                                "IHRABRVON = (select maxvalue(b.VBEGINN, date '2025-01-01') from BEWOHNER b "
                                "where b.ONR = k.ONR and b.KNR = k.KNR), "
                                "IHRABRBIS = (select minvalue(coalesce(b.VENDE, date '2025-12-31'), "
                                "date '2025-12-31') from BEWOHNER b where b.ONR = k.ONR and b.KNR = k.KNR) "
                                "where k.ONR = 997 and k.KNR between 100000 and 199999"));
        daten.iKNRList = {100100, 100200, 100300, 100301, 100400, 100500};
        ASSERT_TRUE(
            mJahresendbuchungenErstellen(mBuchungsKontextAusVars(), iInkl, daten.dtBKVon, daten.dtBKBis));
        ASSERT_TRUE(mVorauszahlungenBuchen(mBuchungsKontextAusVars(), daten.iKNRList, iLev, daten.dtBKVon,
                                           daten.dtBKBis));
        Main_DM->mSpeichern();
    }

    // The run of the confirmed dialog; then the master and detail rows as the run opens them.
    void abrechnen() {
        AbrOptionen_Typ o;
        o.iBKHK = 3;
        o.iRunden = 10;
        o.bNullWerteUnterdr = daten.NullCheckBox;
        o.bNullWertGeskUnterdr = daten.cbNullWGKosten;
        o.bIstVZ = daten.IstVZRadioButton;
        o.dtAbrVon = daten.dtAbrVon;
        o.dtAbrBis = daten.dtAbrBis;
        o.HeuteMEdit = QStringLiteral("15.03.2026");
        o.BEinlMemo = {
            QStringLiteral("anbei erhalten Sie die Abrechnung der Betriebskosten für das Jahr 2025.")};
        o.BGuthMemo = {QStringLiteral("Das Guthaben überweisen wir Ihnen in den nächsten Tagen.")};
        o.BNachzMemo = {QStringLiteral("Bitte überweisen Sie den Betrag innerhalb von 30 Tagen.")};
        o.sHausBericht = QStringLiteral("Veilchenstr. 10, 80200 München");
        QString sFehler;
        ASSERT_TRUE(mAbrechnungErstellen(o, daten, sFehler)) << sFehler.toStdString();
        oeffnen();
    }

    // The master and detail rows of the house as the run opens them for the preview.
    static void oeffnen() {
        TMain_DM& dm = *Main_DM;
        dm.NKMasterIBDataSet.Close();
        dm.NKMasterIBDataSet.SetSelectSQL(
            QStringLiteral("select * from nkmaster where ONR=:IONR\norder by KNR"));
        dm.NKMasterIBDataSet.ParamByName(QStringLiteral("IONR")).SetAsInteger(ONR);
        dm.NKMasterIBDataSet.Open();
        dm.NKDetailIBDataSet.Close();
        dm.NKDetailIBDataSet.ParamByName(QStringLiteral("IONR")).SetAsInteger(ONR);
        dm.NKDetailIBDataSet.Open();
    }

    // The shipped templates into the reports database, as the first start of a new build does it.
    void vorlagenImportieren() {
        const QString sAlt = DatenPfad;
        DatenPfad = QStringLiteral(TARVION_DATA_DIR "/");
        Main_DM->mNeueService();
        DatenPfad = sAlt;
    }

    // The preview of the first template of type sTyp as the statement dialog shows it; the pages of
    // the preview window.
    std::shared_ptr<TReportPages> vorschau(const QString& sTyp) {
        TIBQuery q(&Main_DM->IBDatabaseBerichte, &Main_DM->IBTransactionBerichte);
        q.SetSQL(QStringLiteral("select NR from QRREPORT where TYP = :TYP order by NR"));
        q.ParamByName(QStringLiteral("TYP")).SetAsString(sTyp);
        q.Open();
        if (q.Eof()) return nullptr;
        iVorschauReportNr = q.FieldByName(QStringLiteral("NR")).AsInteger();
        q.Close();
        Main_DM->AbrReportDesignerDialog = &dlg;
        AbrBerichtLauf = &daten;
        erfasser->seiten.clear();
        Main_DM->mVorschau(sTyp == QLatin1String("HDBescheinigung"));
        return erfasser->seiten.empty() ? nullptr : erfasser->seiten.back();
    }

    // The pages through the engine's text export (lines CR LF, pages separated by form feeds).
    static QStringList exportText(const TReportPages& pages) {
        QTemporaryDir dir;
        const QString f = dir.filePath(QStringLiteral("bericht.txt"));
        ExportReportPages(pages, TExportFormat::Text, f);
        QFile file(f);
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\f'));
    }

    void exec(const QString& sql) { env->data().exec(sql); }

    QVariant scalar(const QString& sql) { return env->data().scalar(sql); }

    TAbrAuswDaten daten;
    TReportDesignerDialog dlg;
    std::shared_ptr<TSeitenErfasser> erfasser;
    QStringList meldungen;
    QTemporaryDir iniDir;
    std::unique_ptr<testsupport::CoreEnv> env;
};

} // namespace berichttest
