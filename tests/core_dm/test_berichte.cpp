// The start-up import of the shipped report templates into QRREPORT of the reports database.

#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/MsgDlg.h"
#include "tests/support/CoreEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

using testsupport::CoreEnv;

namespace {

// The information box is compared as one whole string: this heading, then each listed name
// followed by \r. Any change to the wording or the line ends must be made here too.
const char* const kHeader =
    "Folgende Berichte wurden aktualisiert (aufgrund neuer Service-Datei oder Datenwiederherstellung):\r\r";

// Gives the smallest well-formed report for a title. The title goes in unescaped, so a "<" or "&"
// in it would break the XML. Tests also call it again to build the text they expect back from the
// table.
QString templateText(const QString& title) {
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<report title=\"%1\">\n"
                          "  <band kind=\"title\" name=\"T\" height=\"5\"/>\n</report>\n")
        .arg(title);
}

// Points the global paths DatenPfad and IniPfad at a temporary folder, so that mNeueService finds
// only the files a test has written and its log lands there too. A test writes templates with
// file(), lists them with index(), runs the import and checks the table through rows() and
// report().
class TemplateImport : public ::testing::Test {
protected:
    void SetUp() override {
        env = std::make_unique<CoreEnv>();
        // Saved only after CoreEnv exists, so TearDown puts back the paths that were in force with
        // the environment set up.
        savedDaten = DatenPfad;
        savedIni = IniPfad;
        // The trailing slash is needed: folder and file names are appended to DatenPfad and
        // IniPfad directly.
        DatenPfad = dir.filePath("Daten/");
        IniPfad = dir.filePath("Benutzer/");
        QDir().mkpath(DatenPfad + "SKRIPTE");
        QDir().mkpath(IniPfad);
    }
    void TearDown() override {
        DatenPfad = savedDaten;
        IniPfad = savedIni;
        env.reset();
    }
    // Writes a template and sets its modification time, the day of which the import stores as
    // DATUM. A failed ASSERT here leaves only this helper; the test itself runs on.
    void file(const QString& name, const QString& text, const QDateTime& written) {
        QFile f(DatenPfad + "SKRIPTE/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        f.close();
        // setFileTime needs an open file, and ReadWrite keeps the content where WriteOnly would
        // truncate it. The close before it flushes the text, so no late write can overwrite the
        // time set here.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(written, QFileDevice::FileModificationTime));
    }
    // Replaces the whole QRREPORT.INI, so a second call drops sections that it does not repeat.
    void index(const QString& text) {
        QFile f(DatenPfad + "SKRIPTE/QRREPORT.INI");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }
    // One string per row, as in "12|TBewAbrPr|Abrechnung Mieter|05.03.2025". The order by NR makes
    // the lists comparable, and the date carries no hour.
    QStringList rows() {
        QStringList out;
        auto c = env->reports().connectAgain();
        TIBQuery q(c.db.get());
        q.SetSQL("select NR, TYP, NAME, DATUM from QRREPORT order by NR");
        for (q.Open(); !q.Eof(); q.Next())
            out << QStringLiteral("%1|%2|%3|%4")
                       .arg(q.FieldByName("NR").AsInteger())
                       .arg(q.FieldByName("TYP").AsString(), q.FieldByName("NAME").AsString(),
                            q.FieldByName("DATUM").AsDate().toString("dd.MM.yyyy"));
        return out;
    }
    // A number without a row comes back as an empty string, which the check for 900 relies on.
    QString report(int nr) {
        return env->reports()
            .scalar(QStringLiteral("select REPORT from QRREPORT where NR = %1").arg(nr))
            .toString();
    }
    std::unique_ptr<CoreEnv> env;
    QTemporaryDir dir;
    QString savedDaten, savedIni;
};

// The whole base name must be a number: "12a" gives -1, not 12. Folder and upper-case ending do
// not matter.
TEST(TemplateFileName, NumberOfTheFileName) {
    EXPECT_EQ(TVars::mQREPFileNameGetNR("296.qr2"), 296);
    EXPECT_EQ(TVars::mQREPFileNameGetNR("/x/SKRIPTE/12.QR2"), 12);
    EXPECT_EQ(TVars::mQREPFileNameGetNR("abc.qr2"), -1);
    EXPECT_EQ(TVars::mQREPFileNameGetNR("12a.qr2"), -1);
}

// The file alone is not enough: without QRREPORT.INI the import stores nothing and stays silent.
TEST_F(TemplateImport, WithoutIndexNothingIsImported) {
    file("12.qr2", templateText("A"), QDateTime(QDate(2025, 3, 5), QTime(17, 0)));
    TMsgDlgRecorder rec;
    Main_DM->mNeueService();
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(rec.count(), 0);
}

TEST_F(TemplateImport, NewFilesNewerFilesAndSameDay) {
    const QString euro = templateText(QStringLiteral("Abrechnung „Musterhaus“ – 1.234,56 €"));
    file("12.qr2", euro, QDateTime(QDate(2025, 3, 5), QTime(17, 0)));
    file("296.qr2", templateText("Liste"), QDateTime(QDate(2025, 3, 5), QTime(9, 0)));
    file("512.qr2", templateText("Ohne Typ"), QDateTime(QDate(2025, 3, 5), QTime(9, 0)));
    file("77.qr2", "<report><band", QDateTime(QDate(2025, 3, 5), QTime(9, 0)));
    file("abc.qr2", templateText("Kein Name"), QDateTime(QDate(2025, 3, 5), QTime(9, 0)));
    file("13.txt", templateText("Andere Endung"), QDateTime(QDate(2025, 3, 5), QTime(9, 0)));
    // abc.qr2 and 13.txt are on disk but have no section here, and they appear neither in the
    // table nor in a message.
    index("[12.qr2]\nName=Abrechnung Mieter\nTyp=TBewAbrPr\n[296.qr2]\nName=Adressliste\nTyp=TBBankAdrDlg\n"
          "[512.qr2]\nName=Entwurf\n[77.qr2]\nName=Kaputt\nTyp=TObjList\n");
    {
        TMsgDlgRecorder rec;
        Main_DM->mNeueService();
        // 512 has no type: not stored, but listed; 77 cannot be read: named in a warning.
        EXPECT_EQ(rows(), (QStringList{"12|TBewAbrPr|Abrechnung Mieter|05.03.2025",
                                       "296|TBBankAdrDlg|Adressliste|05.03.2025"}));
        ASSERT_EQ(rec.count(), 2);
        EXPECT_EQ(rec.requests()[0].Text, QString(kHeader) + "Abrechnung Mieter\rAdressliste\rEntwurf\r");
        EXPECT_EQ(rec.requests()[0].Type, TMsgDlgType::mtInformation);
        // Only the start is compared, because the parser's own detail follows "XML-Fehler".
        EXPECT_TRUE(rec.requests()[1].Text.startsWith(
            "Bericht 77.qr2 (Kaputt) wurde nicht übernommen: Bericht 77 ist fehlerhaft: XML-Fehler"))
            << rec.requests()[1].Text.toStdString();
        QFile log(IniPfad + "service_datei.log");
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_TRUE(
            QString::fromUtf8(log.readAll()).contains("Bericht 77.qr2 (Kaputt) wurde nicht übernommen"));
    }
    EXPECT_EQ(report(12), euro); // "€" and „…“ come back as they were
    // (A file without type stays new and is listed again at every import: taken away here.)
    QFile::remove(DatenPfad + "SKRIPTE/512.qr2");
    QFile::remove(DatenPfad + "SKRIPTE/77.qr2");
    // Same day, later hour: unchanged. A file of the next day replaces text and day, not name and type.
    file("12.qr2", templateText("Neu am selben Tag"), QDateTime(QDate(2025, 3, 5), QTime(23, 0)));
    // 6 March is later than the stored 5 March, so 296 is replaced; 12 moves only from 17:00 to
    // 23:00 of the same day and keeps its text.
    file("296.qr2", templateText("Neu am 6."), QDateTime(QDate(2025, 3, 6), QTime(8, 0)));
    index("[12.qr2]\nName=Umbenannt\nTyp=TObjList\n[296.qr2]\nName=Umbenannt\nTyp=TObjList\n");
    {
        TMsgDlgRecorder rec;
        Main_DM->mNeueService();
        EXPECT_EQ(rows(), (QStringList{"12|TBewAbrPr|Abrechnung Mieter|05.03.2025",
                                       "296|TBBankAdrDlg|Adressliste|06.03.2025"}));
        EXPECT_EQ(report(12), euro);
        EXPECT_EQ(report(296), templateText("Neu am 6."));
        ASSERT_EQ(rec.count(), 1);
        // The box names the stored "Adressliste", not "Umbenannt" from the new index.
        EXPECT_EQ(rec.last().Text, QString(kHeader) + "Adressliste\r");
    }
    // Nothing new: no message. The dataset selects by type again.
    {
        TMsgDlgRecorder rec;
        Main_DM->mNeueService();
        EXPECT_EQ(rec.count(), 0);
    }
    EXPECT_EQ(Main_DM->ReportIBDataSet.SQL(), "select * from QRREPORT where TYP=:STYP order by NR");
}

TEST_F(TemplateImport, TheShippedTemplatesAreImported) {
    // The build's SKRIPTE folder: every entry of its QRREPORT.INI lands in the table, with the number of
    // its file name, its type and its name, and nothing else does.
    DatenPfad = QStringLiteral(TARVION_DATA_DIR "/");
    TMsgDlgRecorder rec;
    Main_DM->mNeueService();
    const TIniFile ini(QStringLiteral(TARVION_DATA_DIR "/SKRIPTE/QRREPORT.INI"));
    // Sorted by number like rows(), so both lists can be compared element by element.
    std::map<int, QString> expected;
    for (const QString& section : ini.ReadSections())
        expected[TVars::mQREPFileNameGetNR(section)] =
            QStringLiteral("%1|%2|%3")
                .arg(TVars::mQREPFileNameGetNR(section))
                .arg(ini.ReadString(section, "Typ", QString()), ini.ReadString(section, "Name", QString()));
    // Guards against a missing or empty index, where two empty lists would compare equal.
    ASSERT_GE(expected.size(), 2u);
    QStringList want;
    for (const auto& [nr, row] : expected)
        want << row;
    QStringList got;
    // Keeps NR, TYP and NAME and cuts off DATUM, which depends on the file times of the build
    // folder.
    for (const QString& row : rows())
        got << row.section(QLatin1Char('|'), 0, 2);
    EXPECT_EQ(got, want);
    // The information box about imported reports is expected here; only a warning, meaning a
    // refused template, fails the test.
    for (const TMsgDlgRequest& r : rec.requests())
        EXPECT_NE(r.Type, TMsgDlgType::mtWarning) << r.Text.toStdString();
    // The probe template of the tools is not shipped to users.
    EXPECT_FALSE(QFileInfo::exists(TARVION_DATA_DIR "/SKRIPTE/900.qr2"));
    EXPECT_TRUE(report(900).isEmpty());
}

} // namespace
