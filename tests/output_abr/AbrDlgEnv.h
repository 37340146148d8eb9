#pragma once
// House 997 "Muster-Mietshaus" as shipped, on fresh database copies, with the core as the main window
// leaves it for the house; the statement dialog driven offscreen. Previews are recorded (type of the
// template, number of pages) instead of shown.

#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "output/mAbrechnung.h"
#include "platform/report/ReportPages.h"
#include "platform/ui/Entedit.h"
#include "platform/ui/ListenAuswahl.h"
#include "platform/ui/MsgDlg.h"
#include "statement/mAbrEngine.h"
#include "tests/support/CoreEnv.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace abrdlgtest {

using testsupport::TestDatabase;

// Every preview the engine asks for: the template type shown and its pages.
class TVorschauProtokoll : public TReportPreviewInterface {
public:
    struct Eintrag {
        QString sTyp;
        QString sText;
    };
    std::vector<Eintrag> Eintraege;
    void Show(TReportDesignerDialog& d) override { ShowModal(d); }
    void ShowModal(TReportDesignerDialog& d) override {
        TIBQuery q(&Main_DM->IBDatabaseBerichte, &Main_DM->IBTransactionBerichte);
        q.SetSQL(QStringLiteral("select TYP from QRREPORT where NR = :NR"));
        q.ParamByName(QStringLiteral("NR")).SetAsInteger(iVorschauReportNr);
        q.Open();
        Eintraege.push_back(
            {q.FieldByName(QStringLiteral("TYP")).AsString(), d.Pages() ? d.Pages()->Text() : QString()});
    }
};

class AbrDlgTest : public ::testing::Test {
protected:
    void TearDown() override {
        SetReportPreviewInterface(nullptr);
        delete AbrEngine;
        AbrEngine = nullptr;
        env.reset();
        IniPfad.clear();
    }

    // The house as shipped with `vorher` applied (on the fixture's own connection), connected, the
    // context of house 997 set and two templates (the probe listing) stored as the statement and
    // the certificate.
    void aufbauen(const std::function<void(TestDatabase&)>& vorher = {}) {
        ASSERT_TRUE(iniDir.isValid());
        IniPfad = iniDir.path() + QLatin1Char('/');
        env = std::make_unique<testsupport::CoreEnv>(false);
        if (vorher) vorher(env->data());
        QFile f(QStringLiteral(TARVION_SOURCE_DIR "/reports/probe.xml"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString probe = QString::fromUtf8(f.readAll());
        vorlage(950, QStringLiteral("TBewAbrPr"), probe);
        vorlage(951, QStringLiteral("HDBescheinigung"), probe);
        env->Connect();
        Vars->StatusLoad();
        Vars->iAktObj = 997;
        Vars->sHausName = QStringLiteral("997  Muster-Mietshaus Veilchenstr. 10");
        Vars->UpdateUSchlList(997, false);
        Vars->mVZArten(997);
        Vars->iAbrTyp = 1;
        vorschau = std::make_shared<TVorschauProtokoll>();
        SetReportPreviewInterface(vorschau);
    }

    void vorlage(int nr, const QString& typ, const QString& text) {
        auto c = env->reports().connectAgain();
        TIBQuery q(c.db.get());
        q.SetSQL(
            QStringLiteral("insert into QRREPORT (NR, TYP, NAME, REPORT, DATUM) values (:NR, :TYP, :TYP, "
                           ":REPORT, '2025-01-01')"));
        q.ParamByName(QStringLiteral("NR")).SetAsInteger(nr);
        q.ParamByName(QStringLiteral("TYP")).SetAsString(typ);
        q.ParamByName(QStringLiteral("REPORT")).SetAsMemo(text);
        q.ExecSQL();
        c.tr->Commit();
    }

    // mStart of a new dialog; `imDialog` runs inside the shown dialog (it confirms or cancels it).
    void starten(const std::function<void(TAbrAuswDlg&)>& imDialog, int iAbrTyp = 1) {
        TAbrAuswDlg dlg;
        Vars->iAbrTyp = iAbrTyp;
        // Once the dialog runs modally.
        QTimer warten;
        bool bGelaufen = false;
        QObject::connect(&warten, &QTimer::timeout, [&] {
            if (bGelaufen || QApplication::activeModalWidget() != &dlg) return;
            bGelaufen = true;
            warten.stop();
            if (imDialog) imDialog(dlg);
            if (dlg.isVisible()) dlg.BtnCancel->click();
        });
        warten.start(10);
        dlg.mStart();
    }

    // Moves the source rows whose text starts with one of the account texts to the target list.
    static void waehlen(TAbrAuswDlg& dlg, const QStringList& konten) {
        dlg.SrcGrid->clearSelection();
        for (int r = 0; r < dlg.Auswahl->Src().RecordCount(); ++r)
            for (const QString& k : konten)
                if (dlg.Auswahl->Src().Value(r, 0).toString().startsWith(k))
                    dlg.SrcGrid->selectionModel()->select(dlg.Auswahl->Src().index(r, 0),
                                                          QItemSelectionModel::Select |
                                                              QItemSelectionModel::Rows);
        dlg.IncludeBtn->click();
    }

    void exec(const QString& sql) { env->data().exec(sql); }
    QVariant scalar(const QString& sql) { return env->data().scalar(sql); }
    int anzahl(const QString& sql) { return scalar(sql).toInt(); }

    QTemporaryDir iniDir;
    std::unique_ptr<testsupport::CoreEnv> env;
    std::shared_ptr<TVorschauProtokoll> vorschau;
};

} // namespace abrdlgtest
