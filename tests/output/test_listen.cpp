// The fixed lists through the list form and the template store, on the example house of the
// statement tests: rows and totals against hand-counted figures.

#include "core/mDM_2.h"
#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/mU1_DM.h"
#include "output/mListenQr.h"
#include "output/uAusgabe.h"
#include "platform/report/ReportDesigner.h"
#include "platform/report/ReportPages.h"
#include "platform/ui/MsgDlg.h"
#include "tests/support/AbrFixture.h"
#include "tests/support/CoreEnv.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <gtest/gtest.h>

using testsupport::AbrFixture;
using testsupport::CoreEnv;

namespace {

// Takes the pages of every preview instead of showing them.
struct Fang : TReportPreviewInterface {
    QStringList texte;
    std::shared_ptr<TReportPages> seiten; // of the last preview
    void Show(TReportDesignerDialog& d) override { ShowModal(d); }
    void ShowModal(TReportDesignerDialog& d) override {
        texte << d.Pages()->Text();
        seiten = d.Pages();
        Vars->iReportPreviewResult = 0;
    }
};

class Listen : public ::testing::Test {
protected:
    void SetUp() override {
        env = std::make_unique<CoreEnv>();
        AbrFixture::Build(env->data());
        AbrFixture::SetContext();
        Vars->sHausName = QStringLiteral("500  Beispielhaus");
        Vars->sGeldSymbol = QStringLiteral("€");
        // The shipped list templates.
        const QDir skripte(QStringLiteral(TARVION_SOURCE_DIR "/reports/SKRIPTE"));
        auto c = env->reports().connectAgain();
        TIBQuery q(c.db.get());
        q.SetSQL("insert into QRREPORT (NR, TYP, NAME, REPORT, DATUM) values (:NR, :TYP, '', :REPORT, "
                 "'2025-01-01')");
        for (const auto& [nr, typ] : {std::pair{295, "TObjList"},
                                      {296, "TBBankAdrDlg"},
                                      {297, "TObjektdatenAusdruck"},
                                      {408, "TBZaehler"},
                                      {410, "TNKGutNzDlg"},
                                      {411, "TPMALTDlg"}}) {
            QFile f(skripte.filePath(QStringLiteral("%1.qr2").arg(nr)));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            q.ParamByName("NR").SetAsInteger(nr);
            q.ParamByName("TYP").SetAsString(QString::fromLatin1(typ));
            q.ParamByName("REPORT").SetAsMemo(QString::fromUtf8(f.readAll()));
            q.ExecSQL();
        }
        c.tr->Commit();
        fang = std::make_shared<Fang>();
        SetReportPreviewInterface(fang);
        mAusgabeDialogeAnmelden();
        SetMsgDlgResponder([this](const TMsgDlgRequest& r) {
            meldungen << r.Text;
            return DefaultResultOf(r);
        });
    }
    void TearDown() override {
        SetMsgDlgResponder({});
        SetReportPreviewInterface(nullptr);
        env.reset();
    }
    // Lines of the one printed list that start with `anfang`.
    QStringList zeilen(const QString& anfang) const {
        EXPECT_EQ(fang->texte.size(), 1);
        QStringList r;
        if (fang->texte.isEmpty()) return r;
        for (const QString& z : fang->texte.front().split(QRegularExpression("[\n\f]")))
            if (z.startsWith(anfang)) r << z;
        return r;
    }
    void ergebnis(int knr, const char* betrag) {
        env->data().exec(
            QStringLiteral("insert into NKGUTNA (ONR, KNR, KBEZ, KNRSTR, GESERG, KOSTEN, VZ, ABRVON, "
                           "ABRBIS) values (500, %1, 'Konto %1', 'B.%1', %2, 0, 0, '2023-01-01', "
                           "'2023-12-31')")
                .arg(knr)
                .arg(QString::fromLatin1(betrag)));
    }
    std::unique_ptr<CoreEnv> env;
    std::shared_ptr<Fang> fang;
    QStringList meldungen;
};

TEST_F(Listen, ResultListTotalsCreditsAndArrearsApart) {
    // Credits 120.50 + 1000.00 = 1120.50; arrears 45.25 + 0.00 (a result of 0 counts as arrears).
    ergebnis(100100, "120.50");
    ergebnis(100200, "-45.25");
    ergebnis(100201, "1000.00");
    ergebnis(100300, "0");
    Vars->mDruckListeGN(500, AbrFixture::AbrVon(), AbrFixture::AbrBis());
    ASSERT_TRUE(meldungen.isEmpty()) << meldungen.join("|").toStdString();
    EXPECT_EQ(zeilen("Summe der Guthaben"), QStringList{"Summe der Guthaben 1.120,50 €"});
    EXPECT_EQ(zeilen("Summe der Nachzahlungen"), QStringList{"Summe der Nachzahlungen 45,25 €"});
    EXPECT_EQ(zeilen("B.").size(), 4); // every result row of the house, arrears and credits
    EXPECT_EQ(zeilen("500  Beispielhaus").size(), 1);
    EXPECT_EQ(zeilen("Abrechnung vom 01.01.2023 bis 31.12.2023").size(), 1);
    // The dataset has its own statement back, open on the house.
    EXPECT_TRUE(DM_2->NKNachzIBDataSet.SelectSQL().contains("GesErg<=0"));
    EXPECT_EQ(DM_2->NKNachzIBDataSet.RecordCount(), 2);
}

TEST_F(Listen, ResultListOnlyCreditsAndNone) {
    Vars->mDruckListeGN(500, AbrFixture::AbrVon(), AbrFixture::AbrBis());
    ASSERT_EQ(meldungen.size(), 1);
    EXPECT_TRUE(
        meldungen[0].startsWith("Für das ausgewählte Haus wurde noch keine Abrechnung durchgeführt."));
    EXPECT_TRUE(fang->texte.isEmpty());

    ergebnis(100100, "7.05");
    Vars->mDruckListeGN(500, AbrFixture::AbrVon(), AbrFixture::AbrBis());
    EXPECT_EQ(zeilen("Summe der Guthaben"), QStringList{"Summe der Guthaben 7,05 €"});
    EXPECT_EQ(zeilen("Summe der Nachzahlungen"), QStringList{"Summe der Nachzahlungen 0,00 €"});
}

TEST_F(Listen, PersonsDaysSplitsWherePersonsChangeAndKeepsPendingWork) {
    // Work of another dialog, not yet committed, in the shared transaction.
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    q.SetSQL("update OBJEKTE set OBEZ = 'Noch nicht gespeichert' where ONR = 500");
    q.ExecSQL();

    Vars->mDruckListePxT(500, AbrFixture::AbrVon(), AbrFixture::AbrBis());
    ASSERT_TRUE(meldungen.isEmpty()) << meldungen.join("|").toStdString();
    // By hand: A 2 persons all year; B (moved out 31.03.) 1 person 01.01.–31.03. = 90 days;
    // C (moved in 01.04.) 2 persons to 30.06. = 91 days, 3 persons from 01.07. = 184 days; D 1 × 365.
    TdxMemData& pt = DM_2->PTIBDataSet;
    QStringList rows;
    for (pt.First(); !pt.Eof(); pt.Next())
        rows << QStringLiteral("%1 %2-%3 %4x%5")
                    .arg(pt.FieldByName("KNR").AsInteger())
                    .arg(pt.FieldByName("VON").AsDate().toString("dd.MM."),
                         pt.FieldByName("BIS").AsDate().toString("dd.MM."))
                    .arg(pt.FieldByName("PERS").AsFloat())
                    .arg(pt.FieldByName("TAGE").AsFloat());
    EXPECT_EQ(rows, (QStringList{"100100 01.01.-31.12. 2x365", "100200 01.04.-30.06. 2x91",
                                 "100200 01.07.-31.12. 3x184", "100201 01.01.-31.03. 1x90",
                                 "100300 01.01.-31.12. 1x365"}));
    // 730 + 182 + 552 + 90 + 365 = 1919 person days.
    EXPECT_EQ(zeilen("Summe Personen x Tage"), QStringList{"Summe Personen x Tage 1.919"});
    EXPECT_EQ(zeilen("Zeitraum: Abrechnungszeitraum von 01.01.2023 bis 31.12.2023").size(), 1);

    q.Close();
    q.SetSQL("select OBEZ from OBJEKTE where ONR = 500");
    q.Open();
    EXPECT_EQ(q.FieldByName("OBEZ").AsString(), "Noch nicht gespeichert");
    q.Close();
}

// A name wider than its column wraps inside it: on every line of the list each text ends before the next
// one begins (the name never runs into the "von" date), and the whole name is printed.
TEST_F(Listen, PersonsDaysNameWrapsInsideItsColumn) {
    const QString sName = "Dr. Hans-Joachim Neumann-Dierks und Friederike Neumann Dachgeschoss";
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    q.SetSQL("update KONTEN set KBEZ = :KBEZ where ONR = 500 and KNR = 100300");
    q.ParamByName("KBEZ").SetAsString(sName);
    q.ExecSQL();

    Vars->mDruckListePxT(500, AbrFixture::AbrVon(), AbrFixture::AbrBis());
    ASSERT_TRUE(meldungen.isEmpty()) << meldungen.join("|").toStdString();
    ASSERT_TRUE(fang->seiten);
    QStringList name;
    int iZeilenMitVon = 0;
    for (const TReportPage& seite : fang->seiten->pages)
        for (const auto& zeile : seite.Lines()) {
            // The inked extent of each text by its alignment, left to right.
            std::vector<std::pair<double, double>> x;
            for (const TPageItem* it : zeile) {
                const double w = ReportMetrics::TextWidth(it->font, it->text);
                const double x0 = (it->alignment & Qt::AlignRight) ? it->rect.right() - w : it->rect.left();
                x.push_back({x0, x0 + w});
                if (it->element == "Name" && sName.contains(it->text)) name << it->text;
                if (it->element == "VON") ++iZeilenMitVon;
            }
            std::sort(x.begin(), x.end());
            for (size_t i = 0; i + 1 < x.size(); ++i)
                EXPECT_LE(x[i].second, x[i + 1].first)
                    << zeile[0]->text.toStdString() << " … " << zeile.back()->text.toStdString();
        }
    EXPECT_EQ(iZeilenMitVon, 5);
    EXPECT_GE(name.size(), 2);
    // The lines break at blanks or after a hyphen.
    EXPECT_EQ(name.join(QString()).remove(' '), QString(sName).remove(' ')) << name.join('|').toStdString();
}

TEST_F(Listen, ResidentListWithAndWithoutFormerResidents) {
    TLiPrForm form;
    form.iArt = 21;
    form.mStart(1, false);
    // Current residents of house 500 by tenant number: 501, 503, 504 (502 moved out).
    EXPECT_EQ(zeilen("50"), (QStringList{"501 Anton Albers Gartenweg 5 12345 Beispielstadt",
                                         "503 Carl Claasen Gartenweg 5 12345 Beispielstadt",
                                         "504 Dora Dierks GmbH Gartenweg 5 12345 Beispielstadt"}));
    EXPECT_FALSE(U1_DM->ListenIBQuery.SQL().contains("500")); // the house is a bound parameter
    fang->texte.clear();
    form.mStart(1, true);
    EXPECT_EQ(zeilen("50").size(), 4);
    EXPECT_EQ(zeilen("4 Adressen").size(), 1);

    // Another kind of form opens the query and prints nothing.
    fang->texte.clear();
    TLiPrForm andere;
    andere.iArt = 22;
    andere.mStart(1, false);
    EXPECT_TRUE(fang->texte.isEmpty());
}

TEST_F(Listen, HouseListAndMeterSheet) {
    TLiPrForm form;
    form.iArt = 20;
    form.mStart(0, false);
    // Houses other than 0: the sample house 997 of the shipped database and the example house 500.
    EXPECT_EQ(zeilen("2 Objekte").size(), 1);
    EXPECT_EQ(zeilen("997 ").size(), 1);
    EXPECT_EQ(zeilen("500 ").size(), 1);

    fang->texte.clear();
    Vars->iAktEinh = 2;
    TLiPrForm bogen;
    bogen.iArt = 23;
    bogen.mStart(5, false);
    EXPECT_EQ(zeilen("Bewohner Carl Claasen").size(), 1);
    EXPECT_EQ(zeilen("Mietzeit 01.04.2023 – offen").size(), 1);
}

// The house data sheet shows a unit's tenant and his co-resident in two columns as the resident list of
// the main window does ("Name", "Name Mitbewohner"), not run together.
TEST_F(Listen, HouseDataSheetKeepsTenantAndCoResidentApart) {
    env->data().exec(
        "update BEWADR set BVNAME = 'Anton Albers', BNAME = 'Erika Albers' where MIETERNR = '501'");
    TLiPrForm form;
    form.iArt = 22;
    form.mStart(4, false);
    ASSERT_TRUE(meldungen.isEmpty()) << meldungen.join("|").toStdString();
    ASSERT_TRUE(fang->seiten);
    const TPageItem *kopfName = nullptr, *kopfMit = nullptr, *name = nullptr, *mit = nullptr;
    for (const TReportPage& seite : fang->seiten->pages)
        for (const TPageItem& it : seite.items) {
            if (it.text == "Name") kopfName = &it;
            if (it.text == "Name Mitbewohner") kopfMit = &it;
            if (it.text == "Anton Albers") name = &it;
            if (it.text == "Erika Albers") mit = &it;
        }
    ASSERT_TRUE(kopfName && kopfMit && name && mit) << fang->texte.join('\n').toStdString();
    // Each name in its own column, under its heading, with room between them.
    EXPECT_DOUBLE_EQ(name->rect.left(), kopfName->rect.left());
    EXPECT_DOUBLE_EQ(mit->rect.left(), kopfMit->rect.left());
    EXPECT_DOUBLE_EQ(name->rect.top(), mit->rect.top());
    EXPECT_LT(name->rect.left() + ReportMetrics::TextWidth(name->font, name->text) + 1, mit->rect.left());
}

} // namespace
