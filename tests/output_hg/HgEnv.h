#pragma once
// The owners' association of WegFixture (house 700) with statement rows of its owners, the datasets
// opened as the statement run opens them for the preview, and a loaded owners' template with its
// adaptation.

#include "output/uAbrBericht.h"
#include "output/uAbrBericht_HG.h"
#include "platform/report/ReportModel.h"
#include "tests/statement_owner/WegFixture.h"

#include <QFile>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace hgtest {

// The text of a shipped template file (reports/SKRIPTE/<nr>.qr2).
inline QString vorlage(int nr) {
    QFile f(QStringLiteral(TARVION_SOURCE_DIR "/reports/SKRIPTE/%1.qr2").arg(nr));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

class HgTest : public WegFixture {
protected:
    void SetUp() override {
        WegFixture::SetUp();
        Vars->sGeldSymbol = QStringLiteral("€");
    }
    void TearDown() override {
        anpassung.reset();
        report.reset();
        iObjektArt = TObjektArt::Mietshaus;
        WegFixture::TearDown();
    }
    // The statement rows of the house as the run opens them for the preview (bWipl: the business
    // plan's).
    static void oeffnen(bool bWipl = false) {
        TMain_DM& dm = *Main_DM;
        Vars->pSetNKDataSetTable(dm.NKMasterIBDataSet, true, bWipl);
        Vars->pSetNKDataSetTable(dm.NKDetailIBDataSet, false, bWipl);
        const QString w = bWipl ? QStringLiteral("_WIPL") : QString();
        dm.NKMasterIBDataSet.Close();
        dm.NKMasterIBDataSet.SetSelectSQL(
            QStringLiteral("select * from nkmaster%1 where ONR=:IONR\norder by KNR").arg(w));
        dm.NKDetailIBDataSet.Close();
        dm.NKDetailIBDataSet.SetSelectSQL(
            QStringLiteral(
                "select * from NKDETAIL%1 where ONR=:IONR order by ONR,KNR,HAUPT_NR,EAR,ABRNR,KANRS,NR")
                .arg(w));
        for (TIBDataSet* ds : {&dm.NKMasterIBDataSet, &dm.NKDetailIBDataSet}) {
            ds->ParamByName(QStringLiteral("IONR")).SetAsInteger(kONR);
            ds->Open();
        }
    }
    // The template loaded and adapted with the run record `daten`.
    void laden(const QString& xml) {
        mAbrBerichtHGAnmelden();
        anpassung = std::make_shared<TAbrBerichtAnpassung>(daten);
        report = TReport::FromXml(xml, QStringLiteral("Test"));
        anpassung->AfterReportLoaded(*report);
    }

    TAbrAuswDaten daten;
    std::shared_ptr<TAbrBerichtAnpassung> anpassung;
    std::unique_ptr<TReport> report;
};

} // namespace hgtest
