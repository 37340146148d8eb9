// A list whose template the report engine refuses: an error box with the cause, the loop ends quietly.

#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "platform/report/ReportDesigner.h"
#include "platform/ui/MsgDlg.h"
#include "tests/support/CoreEnv.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using testsupport::CoreEnv;

namespace {

// Stores a broken template under the type TKaputt and asks mActivatePrinter for that type. The
// call must not throw: it returns -1 and shows one box. Each test parameter is the full text of
// one such template.
class ListTemplate : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        env = std::make_unique<CoreEnv>();
        Vars->iAktObj = 997;
    }
    void TearDown() override { env.reset(); }
    void store(const QString& text) { env->ReportSpeichern(950, "TKaputt", "Kaputt", text); }
    std::unique_ptr<CoreEnv> env;
    TReportDesignerDialog dlg;
};

TEST_P(ListTemplate, IsRefusedInAnErrorBox) {
    store(QString::fromUtf8(GetParam()));
    TMsgDlgRecorder boxes;
    int nr = 0;
    // nr starts at 0, so the -1 checked next can only come from the call.
    ASSERT_NO_THROW(nr = Vars->mActivatePrinter("TKaputt", &dlg));
    EXPECT_EQ(nr, -1);
    ASSERT_EQ(boxes.texts().size(), 1);
    const QString text = boxes.texts().first();
    EXPECT_TRUE(text.startsWith("Die Liste kann nicht gedruckt werden.\r\r")) << text.toStdString();
    // The fixed opening is 39 characters long with its two \r, so at least four characters of
    // cause must follow.
    EXPECT_GT(text.size(), 42) << text.toStdString();
    // Raw database or parser wording must not reach the user.
    EXPECT_FALSE(text.contains(QRegularExpression("Dynamic|SQL error|Table unknown|Token|line \\d|column|"
                                                  "exception|Ausnahmefall")))
        << text.toStdString();
    // The report dataset must be closed after the failure too.
    EXPECT_FALSE(Main_DM->ReportIBDataSet.Active());
}

// The first is well-formed and fails on its SQL, the second is not even XML. A further string here
// becomes a further test case.
const char* const kVorlagen[] = {
    // a table the database does not have
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<report name=\"K\" title=\"K\">\n"
    "  <dataset name=\"D\"><sql>select X from GIBT_ES_NICHT</sql></dataset>\n"
    "  <band kind=\"detail\" name=\"B\" height=\"5\" dataset=\"D\"/>\n</report>\n",
    // a template that is no report at all
    "kein Bericht",
};

INSTANTIATE_TEST_SUITE_P(Vorlagen, ListTemplate, ::testing::ValuesIn(kVorlagen));

} // namespace
