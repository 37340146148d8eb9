// Text, path, file, CSV and device routines of TUtils.

#include "Lib/Utils.h"
#include "LibTest.h"
#include "platform/memdata/MemData.h"
#include "platform/sys/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Lib::TUtils;

TEST(UtilsTest, FirstLetterUpperCase) {
    // Blanks, brackets, slashes and punctuation start a new word, a hyphen does not, so
    // lüdenscheidt stays lower case. A leading ü is left as it is. With lowerAll the text is
    // lowered first, which turns EIN HAUS into Ein Haus.
    const struct {
        const char* in;
        bool lowerAll;
        const char* out;
    } cases[] = {{"", false, ""},
                 {"x", false, "X"},
                 {"ein haus (b)", false, "Ein Haus (B)"},
                 {"EIN HAUS", true, "Ein Haus"},
                 {"müller-lüdenscheidt/ost;a", false, "Müller-lüdenscheidt/Ost;A"},
                 {"über alles", false, "über Alles"},
                 {"a.b,c:d[e]f{g}h\\i\"j\tk\nl", false, "A.B,C:D[E]F{G}H\\I\"J\tK\nL"}};
    for (const auto& c : cases)
        EXPECT_EQ(TUtils::FirstLetterUpperCase(QString::fromUtf8(c.in), c.lowerAll), QString::fromUtf8(c.out))
            << c.in;
}

TEST(UtilsTest, FormatCurrency) {
    TUtils::SetFormatSettings();
    // The routine serves an amount while it is being typed. Missing decimals are filled up, so
    // 12,5 becomes 12,50. After a backspace or with too many decimals the comma moves instead: the
    // digits 125 become 1,25 and 12345 becomes 123,45. Thousands separators and leading zeros are
    // dropped, and with 0 decimals the comma still remains.
    const struct {
        const char* in;
        int decimals;
        bool backspace;
        const char* out;
    } cases[] = {{"", 2, false, "0,00"},      {"12,5", 2, false, "12,50"},  {"12,5", 2, true, "1,25"},
                 {"5", 2, false, "5,00"},     {"0,05", 2, false, "0,05"},   {"1.234,56", 2, false, "1234,56"},
                 {"007,1", 2, false, "7,10"}, {"3,141", 3, false, "3,141"}, {"12,345", 2, false, "123,45"},
                 {"9", 0, false, "9,"}};
    for (const auto& c : cases)
        EXPECT_EQ(TUtils::FormatCurrency(c.in, c.decimals, c.backspace), c.out) << c.in << " " << c.backspace;
}

TEST(UtilsTest, SmallTextRoutines) {
    EXPECT_EQ(TUtils::JustNumber("DE89 3704-0044/0532 0130 00"), "89370400440532013000");
    // Contains looks for any of the parts inside the text and ignores case; an empty list finds
    // nothing.
    EXPECT_TRUE(TUtils::Contains("Heizkosten 2024", {"xyz", "KOSTEN"}));
    EXPECT_FALSE(TUtils::Contains("Heizkosten", {}));
    // MatchText compares whole texts, also without regard to case, so Miete does not match Mieter.
    EXPECT_TRUE(TUtils::MatchText("Miete", {"BK", "miete"}));
    EXPECT_FALSE(TUtils::MatchText("Miete", {"Mieter"}));
    // A null value becomes an empty text.
    EXPECT_EQ(TUtils::VarToStr(QVariant()), "");
    EXPECT_EQ(TUtils::VarToStr(42), "42");
    EXPECT_EQ(TUtils::LongDateTimeFormat(), "dd.MM.yyyy hh:mm:ss.zzz");
    EXPECT_EQ(TUtils::LongDateShortTimeFormat(), "dd.MM.yyyy hh:mm");
}

TEST(UtilsTest, Paths) {
    // The number says how many folders are taken off the end. A closing slash is not counted as
    // one, so /a/b/c/ less 2 gives /a. With 0 the path stays as it is, and the root is kept as
    // "/".
    const struct {
        const char* path;
        int n;
        const char* out;
    } cases[] = {{"/a/b/c/", 2, "/a"}, {"/a/b/c", 1, "/a/b"}, {"/a/b", 0, "/a/b"}, {"/a", 1, "/"}};
    for (const auto& c : cases)
        EXPECT_EQ(TUtils::RemovePathFromDir(c.path, c.n), c.out) << c.path;
    EXPECT_EQ(TUtils::Combine("/a", QStringList{"b", "c.ini"}), "/a/b/c.ini");
    // An absolute second part replaces the first instead of being appended.
    EXPECT_EQ(TUtils::Combine("/a/", "/etc"), "/etc");
    EXPECT_EQ(TUtils::GetParentDir("/a/b/c.ini"), "/a/b");
    // This is the folder of the program, not the working directory of the process. It ends with a
    // slash, so names can be appended directly, as in the Images path below.
    EXPECT_EQ(TUtils::GetCurrentDir(), tsys::ProgramDir());
    EXPECT_TRUE(TUtils::GetCurrentDir().endsWith('/'));
    EXPECT_EQ(TUtils::GetCurrentDirImages("x.png").toStdString(),
              (TUtils::GetCurrentDir() + "Images/x.png").toStdString());
    // Both calls throw on this platform, so callers cannot count on a path from them.
    EXPECT_THROW(TUtils::GetTempDocumentsPath(), ELibException);
    EXPECT_THROW(TUtils::RemoveTempSharedDocumentsPath(), ELibException);
}

TEST(UtilsTest, TemporaryFolderIsTheLibrarysOwn) {
    // Another program's file in the system's temporary folder survives the clean-up.
    QTemporaryDir system;
    // Qt reads TMPDIR when asked for the temporary folder, so the variable has to be set before
    // the first path is requested. The test then works inside its own folder.
    qputenv("TMPDIR", system.path().toUtf8());
    QFile other(system.filePath("fremd.txt"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();

    const QString own = TUtils::ForceTempPublicPath();
    // The library has to use a folder of its own below the temporary one, because the clean-up
    // deletes it whole. Canonical paths are compared so that symbolic links do not hide an
    // equality.
    EXPECT_NE(QDir(own).canonicalPath(), QDir(system.path()).canonicalPath());
    EXPECT_TRUE(own.startsWith(QDir::tempPath()));
    // Neither the group nor other users may read the folder.
    EXPECT_FALSE(QFileInfo(own).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup));
    QFile mine(own + "/eigen.txt");
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.close();
    // The folder goes together with its content, here eigen.txt, while the file and the folder
    // around it remain.
    EXPECT_TRUE(TUtils::RemoveTempPublicPath());
    EXPECT_FALSE(QFileInfo::exists(own));
    EXPECT_TRUE(other.exists());
    EXPECT_TRUE(QFileInfo::exists(system.path()));
    // The variable belongs to the whole process; left set, it would point later tests to a folder
    // that is deleted at the end of this one.
    qunsetenv("TMPDIR");
}

TEST(UtilsTest, TextFiles) {
    QTemporaryDir dir;
    QFile f(dir.filePath("a.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The single byte DF is ß in Latin-1 and not valid UTF-8 here, so the file must be read as
    // 8-bit text. The literal is split because the e would otherwise be taken as another hex digit
    // of the escape.
    f.write("Stra\xDF"
            "e");
    f.close();
    EXPECT_EQ(TUtils::TxtToString(f.fileName()), QStringLiteral("Straße"));
    // An existing file is not overwritten: the old content is read back afterwards.
    TUtils::StringToTxt(f.fileName(), "anders");
    EXPECT_EQ(TUtils::TxtToString(f.fileName()), QStringLiteral("Straße"));
    EXPECT_THROW(TUtils::TxtToString(dir.filePath("fehlt.txt")), ELibException);
    QString result = "alt";
    // Whether the libraries are found depends on the machine, so the test checks the link between
    // both results: success comes with an empty text, which also shows that the old value is
    // cleared.
    const bool ok = TUtils::IndyCheckSslLibFiles(result);
    EXPECT_EQ(ok, result.isEmpty());
    if (!ok) EXPECT_TRUE(result.startsWith("Es scheint, dass eine oder mehrere notwendige Dateien [lib"));
}

TEST(UtilsTest, CsvDoublesQuotesAndKeepsTheRecord) {
    TdxMemData m;
    m.AddField("KNR", TFieldType::Integer);
    m.AddField("NAME", TFieldType::String, 40);
    m.AddField("BETRAG", TFieldType::Numeric, 0, 2);
    // A data set that is not open gives an empty text without even the heading line.
    EXPECT_EQ(TUtils::CsvFromDataSet(m), "");
    m.Open();
    // The values test the quoting: inner quotes have to be doubled, and the semicolon in a;b must
    // not split the field. The amounts come out with a comma and without filled-up decimals, 12,5
    // and not 12,50.
    for (auto [k, n, b] : {std::tuple{1, "Haus \"Am See\"", "12,5"}, std::tuple{2, "a;b", "-3"}}) {
        m.Append();
        m.FieldByName("KNR").SetAsInteger(k);
        m.FieldByName("NAME").SetAsString(n);
        m.FieldByName("BETRAG").SetAsString(b);
        m.Post();
    }
    m.First();
    EXPECT_EQ(TUtils::CsvFromDataSet(m),
              "KNR;NAME;BETRAG\r\n\"1\";\"Haus \"\"Am See\"\"\";\"12,5\"\r\n\"2\";\"a;b\";\"-3\"\r\n");
    // The export runs through all records and then has to return to the one it started on.
    EXPECT_EQ(m.RecNo(), 1);
}

TEST(UtilsTest, DeviceFunctionsOfTheDesktop) {
    bool granted = false, refused = false;
    // The callback for a granted permission runs before the call returns. The return value is
    // false all the same, so the callback is what counts.
    EXPECT_FALSE(TUtils::RequestPermissionCamera([&] { granted = true; }, [&] { refused = true; }));
    EXPECT_TRUE(granted);
    EXPECT_FALSE(refused);
    EXPECT_TRUE(TUtils::IsPermissionGrantedReadWriteExternalStorage());
    // The calls for telephone and installed apps report false here, while OpenApkFile reports
    // true.
    EXPECT_FALSE(TUtils::CallNumber("0301234"));
    EXPECT_FALSE(TUtils::HasCallService());
    EXPECT_FALSE(TUtils::IsAppInstalled("x"));
    EXPECT_TRUE(TUtils::OpenApkFile("x"));
}

} // namespace
