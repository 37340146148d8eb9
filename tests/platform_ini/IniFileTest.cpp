/*
 * Runs TIniFile against real files in a temporary folder and compares what it returns, or the
 * bytes it leaves on disk, with fixed expectations. Reading tests put raw bytes in place first and
 * then ask through the object; writing tests go the other way and read back through the same
 * object, a second one or the plain file. The object is expected to hold no private copy of the
 * file, so several objects and outside changes can be mixed. Failed reads fall back to the
 * caller's default, while failed writes raise EIniFileException.
 */
#include "platform/ini/IniFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

namespace {

// GoogleTest builds a new fixture for every test, so each starts with an empty folder and no test
// sees another's file.
class IniFileTest : public ::testing::Test {
protected:
    // Its destructor removes the folder with its contents, also after a failed assertion.
    QTemporaryDir dir;

    // Builds the name without creating anything; the missing-file tests depend on that.
    QString path(const QString& name = QStringLiteral("TARVION.INI")) const { return dir.filePath(name); }

    // Replaces the whole file, since WriteOnly truncates. Text mode is left off so that CR, LF and
    // single-byte umlauts reach the disk unchanged. The QFile closes on return, so the next read
    // sees the data. A failed ASSERT leaves just this helper; the calling test runs on.
    void writeBytes(const QByteArray& bytes, const QString& name = QStringLiteral("TARVION.INI")) const {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // A file that cannot be opened gives an empty array, so this cannot tell a missing file from
    // an empty one.
    QByteArray readBytes(const QString& name = QStringLiteral("TARVION.INI")) const {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// One row of the table: the file's raw bytes, the names asked for, and the text that must come
// back. The names are decoded as UTF-8 even where the file bytes are Windows-1252.
struct ReadCase {
    const char* what;
    QByteArray file;
    const char* section;
    const char* key;
    QString expected; // "<default>" when the default must come back
};

// Differs from the empty string on purpose: "K=" must return "", a missing key must return this
// text.
const QString kDefault = QStringLiteral("<default>");

TEST_F(IniFileTest, ReadStringTable) {
    // The umlaut literals are split after the escape because "b" and "e" of "bersicht" are hex
    // digits and would be read as part of \x9C. "M\xFCnchen" needs no split, as "n" is no hex
    // digit.
    const ReadCase cases[] = {
        {"section and key ignore case", "[Start]\nObjNum=5\n", "START", "objnum", "5"},
        {"umlaut names ignore case",
         "[\xC3\x9C"
         "bersicht]\nK=1\n",
         "\xC3\xBC"
         "bersicht",
         "k", "1"},
        {"comma value is one value", "[INTHK]\n12=16,00\n", "INTHK", "12", "16,00"},
        {"date-time value raw", "[START]\nExeIniDate=11.01.2000 10:00:00\n", "START", "ExeIniDate",
         "11.01.2000 10:00:00"},
        {"list with commas and semicolons", "[A]\nL=a, b;c\n", "A", "L", "a, b;c"},
        {"equals sign inside value", "[A]\nK=b=c\n", "A", "K", "b=c"},
        {"quotes are kept", "[A]\nK=\"x y\"\n", "A", "K", "\"x y\""},
        {"blanks around = and value trimmed", "[A]\n  Key \t=   two  words  \n", "A", "key", "two  words"},
        {"blanks around section name", "[ Main ]\nWidth=800\n", "main", "Width", "800"},
        {"empty value is not the default", "[A]\nK=\n", "A", "K", ""},
        {"duplicate key: first wins", "[A]\nK=first\nK=second\n", "A", "K", "first"},
        {"duplicate section: first counts", "[A]\nX=1\n[A]\nK=late\n", "A", "K", kDefault},
        {"missing key", "[A]\nK=1\n", "A", "Other", kDefault},
        {"missing section", "[A]\nK=1\n", "B", "K", kDefault},
        {"key of another section", "[A]\nK=1\n[B]\nJ=2\n", "B", "K", kDefault},
        {"key before any section", "K=1\n[A]\n", "A", "K", kDefault},
        {"comment line is no key", "[A]\n;K=1\n", "A", "K", kDefault},
        {"CRLF line ends", "[A]\r\nK=1\r\nJ=2\r\n", "A", "J", "2"},
        {"CR line ends", "[A]\rK=1\rJ=2", "A", "J", "2"},
        {"last line without line end", "[A]\nK=1", "A", "K", "1"},
        {"Windows-1252 umlaut", "[ABRAUSW]\r\nORT=M\xFCnchen\r\n", "ABRAUSW", "ORT", "M\xC3\xBCnchen"},
        {"Windows-1252 euro sign and quote", "[A]\nK=5 \x80 \x84x\x93\n", "A", "K",
         "5 \xE2\x82\xAC \xE2\x80\x9Ex\xE2\x80\x9C"},
        {"UTF-8 umlaut", "[ABRAUSW]\nORT=M\xC3\xBCnchen\n", "ABRAUSW", "ORT", "M\xC3\xBCnchen"},
        {"UTF-8 with BOM", "\xEF\xBB\xBF[START]\nSkin=VS2010\n", "START", "Skin", "VS2010"},
    };
    // Each row overwrites the same file and gets a new object, so no row depends on the one
    // before.
    for (const ReadCase& c : cases) {
        writeBytes(c.file);
        TIniFile ini(path());
        EXPECT_EQ(ini.ReadString(QString::fromUtf8(c.section), QString::fromUtf8(c.key), kDefault),
                  c.expected)
            << c.what;
    }
}

// Covers both the typed defaults and the side effect: reading or listing must not leave an empty
// file behind.
TEST_F(IniFileTest, MissingFileGivesDefaultsAndIsNotCreated) {
    TIniFile ini(path());
    EXPECT_EQ(ini.ReadString("START", "DBIP", ""), "");
    EXPECT_EQ(ini.ReadInteger("START", "MieterListeHinweis", 1), 1);
    EXPECT_FALSE(ini.ReadBool("Voreinstellungen", "NeuesAusDemWeb", false));
    EXPECT_DOUBLE_EQ(ini.ReadFloat("MAWagnis", "MAW", 2.0), 2.0);
    EXPECT_TRUE(ini.ReadSections().isEmpty());
    EXPECT_FALSE(ini.SectionExists("START"));
    EXPECT_FALSE(QFile::exists(path()));
}

// Neither of the two folders exists beforehand. A second object reads the value back, which proves
// that it reached the disk and not just the first object's memory.
TEST_F(IniFileTest, WriteCreatesFileAndFolders) {
    const QString file = dir.filePath("Tarvion/Unter/TARVION.INI");
    TIniFile ini(file);
    ini.WriteInteger("START", "ObjNum", 7);
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(TIniFile(file).ReadInteger("start", "OBJNUM", 0), 7);
}

TEST_F(IniFileTest, WriteFailureRaises) {
    // An ordinary file stands where the path needs a folder, so the folder cannot be created and
    // the write has to fail.
    writeBytes("no folder", "plain.txt");
    TIniFile ini(dir.filePath("plain.txt/TARVION.INI"));
    EXPECT_THROW(ini.WriteString("A", "K", "1"), EIniFileException);
}

// A file that exists but cannot be read gives defaults, and is never overwritten by a write.
TEST_F(IniFileTest, UnreadableFileIsNotReplaced) {
    // A folder with the INI's name exists but cannot be opened as a file. Unlike removed
    // permissions, this also works when the tests run as an administrator.
    ASSERT_TRUE(QDir(dir.path()).mkdir("TARVION.INI"));
    TIniFile ini(path());
    EXPECT_EQ(ini.ReadInteger("START", "ObjNum", 4), 4);
    EXPECT_THROW(ini.WriteInteger("START", "ObjNum", 1), EIniFileException);
    // Deleting has to raise here as well, although a missing key in a readable file is accepted
    // silently.
    EXPECT_THROW(ini.DeleteKey("START", "ObjNum"), EIniFileException);
    EXPECT_TRUE(QFileInfo(path()).isDir());
}

// Two windows each hold their own object on the file and store their own section in turns.
TEST_F(IniFileTest, TwoWritersKeepEachOthersKeys) {
    // Both objects exist before the first write. If either kept the file's content from its
    // construction and wrote that back, the other's keys would be lost.
    TIniFile mainWin(path());
    TIniFile abrWin(path());
    mainWin.WriteInteger("Main", "Width", 800);
    abrWin.WriteInteger("Abr", "Width", 600);
    mainWin.WriteInteger("Main", "Height", 500);
    // Takes away Width=600, so the later read gives -1, while the Main section written through the
    // other object must survive.
    abrWin.EraseSection("Abr");
    abrWin.WriteInteger("Abr", "Left", 10);
    mainWin.WriteString("START", "Skin", "VS2010");

    TIniFile check(path());
    EXPECT_EQ(check.ReadInteger("Main", "Width", -1), 800);
    EXPECT_EQ(check.ReadInteger("Main", "Height", -1), 500);
    EXPECT_EQ(check.ReadInteger("Abr", "Width", -1), -1);
    EXPECT_EQ(check.ReadInteger("Abr", "Left", -1), 10);
    EXPECT_EQ(check.ReadString("START", "Skin", ""), "VS2010");
}

// The second text has the same length as the first and follows at once, so a cache checked by file
// size or a coarse time stamp would still return 3.
TEST_F(IniFileTest, ChangesOfTheFileAreSeenAtOnce) {
    TIniFile ini(path());
    writeBytes("[START]\nObjNum=3\n");
    EXPECT_EQ(ini.ReadInteger("START", "ObjNum", 0), 3);
    writeBytes("[START]\nObjNum=4\n");
    EXPECT_EQ(ini.ReadInteger("START", "ObjNum", 0), 4);
}

// The lone byte FC is not valid UTF-8, so the file is read as Windows-1252; the write turns it
// into C3 BC. The comment, the CRLF ends and the blank line stay, and the new key goes above that
// blank line, not below it.
TEST_F(IniFileTest, WriteKeepsTheRestOfTheFileAndWritesUtf8) {
    writeBytes("; Einstellungen\r\n[ABRAUSW]\r\nORT=M\xFCnchen\r\n\r\n[START]\r\nobjnum=1\r\n");
    TIniFile ini(path());
    ini.WriteInteger("START", "ObjNum", 2);           // existing key: its spelling and line stay
    ini.WriteString("ABRAUSW", "EMAILFAXDRUCK", "1"); // new key: inside its section
    EXPECT_EQ(readBytes(),
              QByteArray("; Einstellungen\r\n[ABRAUSW]\r\nORT=M\xC3\xBCnchen\r\nEMAILFAXDRUCK=1\r\n"
                         "\r\n[START]\r\nobjnum=2\r\n"));
    EXPECT_EQ(ini.ReadString("abrausw", "ort", ""), QStringLiteral("München"));
}

// A file started by the object uses LF, and a blank line separates the sections.
TEST_F(IniFileTest, NewSectionIsAppended) {
    TIniFile ini(path());
    ini.WriteString("A", "K", "1");
    ini.WriteString("B", "K", "2");
    EXPECT_EQ(readBytes(), QByteArray("[A]\nK=1\n\n[B]\nK=2\n"));
}

TEST_F(IniFileTest, WrittenValuesComeBackRaw) {
    TIniFile ini(path());
    const QString values[] = {"16,00", "01.02.2024 10:00:00", "a,b;c", "\"q\"", "x=y", "M\u00fcnchen \u20ac"};
    for (const QString& v : values) {
        ini.WriteString("Werte", "K", v);
        EXPECT_EQ(ini.ReadString("werte", "k", kDefault), v);
    }
}

// Every CR and LF becomes one blank, so the CRLF before ObjNum gives two. Written as they are, the
// breaks would turn the value into a section [B] with a key of its own.
TEST_F(IniFileTest, LineBreaksInWrittenTextStayOnOneLine) {
    TIniFile ini(path());
    ini.WriteString("A", "K", "x\n[B]\r\nObjNum=9");
    EXPECT_EQ(ini.ReadSections(), QStringList{"A"});
    EXPECT_EQ(ini.ReadString("A", "K", ""), "x [B]  ObjNum=9");
}

TEST_F(IniFileTest, TypedReadsFromRawText) {
    writeBytes("[T]\n"
               "int=42\nneg=-7\nhex=0x1F\nintText=abc\nintFloat=3,5\nempty=\n"
               "b1=1\nb0=0\nb2=2\nbTrue=True\n"
               "f1=16,00\nf2=2,5E3\nf3=-,5\nfPoint=2.5\nfThousands=1.234,5\n"
               "d1=11.01.2000\nd2=01.02.2024 10:05:30\nd3=1.2.2024 9:05\nd4=01.02.2024 10:05:30.250\n"
               "dBad=31.02.2024\ndIso=2024-02-01\n");
    TIniFile ini(path());
    // Hex text is accepted: 0x1F is 16 + 15 = 31. "3,5" is not cut to 3; text that is not a whole
    // number gives the default.
    EXPECT_EQ(ini.ReadInteger("T", "int", 0), 42);
    EXPECT_EQ(ini.ReadInteger("T", "neg", 0), -7);
    EXPECT_EQ(ini.ReadInteger("T", "hex", 0), 31);
    EXPECT_EQ(ini.ReadInteger("T", "intText", -1), -1);
    EXPECT_EQ(ini.ReadInteger("T", "intFloat", -1), -1);
    EXPECT_EQ(ini.ReadInteger("T", "empty", -1), -1);

    // Any number other than 0 counts as true, so 2 does. "True" is no number and yields the
    // default, which is why it is asked with both defaults.
    EXPECT_TRUE(ini.ReadBool("T", "b1", false));
    EXPECT_FALSE(ini.ReadBool("T", "b0", true));
    EXPECT_TRUE(ini.ReadBool("T", "b2", false));
    EXPECT_FALSE(ini.ReadBool("T", "bTrue", false));
    EXPECT_TRUE(ini.ReadBool("T", "bTrue", true));

    // The comma is the decimal sign: "2,5E3" is 2500 and "-,5" is -0.5. A point is refused, even
    // as thousands separator, so the last two return 2.0.
    EXPECT_DOUBLE_EQ(ini.ReadFloat("T", "f1", 0), 16.0);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("T", "f2", 0), 2500.0);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("T", "f3", 0), -0.5);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("T", "fPoint", 2.0), 2.0);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("T", "fThousands", 2.0), 2.0);

    // A date found in no entry, so a returned default cannot pass for a parsed value. A missing
    // time means midnight, missing seconds mean 0, and 31.02. is refused, not moved into March.
    const QDateTime def(QDate(1999, 9, 9), QTime(9, 9));
    EXPECT_EQ(ini.ReadDateTime("T", "d1", def), QDateTime(QDate(2000, 1, 11), QTime(0, 0)));
    EXPECT_EQ(ini.ReadDateTime("T", "d2", def), QDateTime(QDate(2024, 2, 1), QTime(10, 5, 30)));
    EXPECT_EQ(ini.ReadDateTime("T", "d3", def), QDateTime(QDate(2024, 2, 1), QTime(9, 5)));
    EXPECT_EQ(ini.ReadDateTime("T", "d4", def), QDateTime(QDate(2024, 2, 1), QTime(10, 5, 30, 250)));
    EXPECT_EQ(ini.ReadDateTime("T", "dBad", def), def);
    EXPECT_EQ(ini.ReadDateTime("T", "dIso", def), def);
    EXPECT_EQ(ini.ReadDateTime("T", "missing", def), def);
}

TEST_F(IniFileTest, TypedWritesInGermanFormats) {
    TIniFile ini(path());
    // The lambdas hold the object by reference. Several rows write the same key, so each must be
    // read back before the next row runs.
    struct {
        std::function<void()> write;
        const char* key;
        const char* raw;
    } cases[] = {
        {[&] { ini.WriteInteger("T", "i", -12); }, "i", "-12"},
        {[&] { ini.WriteBool("T", "b", true); }, "b", "1"},
        {[&] { ini.WriteBool("T", "b", false); }, "b", "0"},
        {[&] { ini.WriteFloat("T", "f", 2.5); }, "f", "2,5"},
        {[&] { ini.WriteFloat("T", "f", 16.0); }, "f", "16"},
        {[&] { ini.WriteFloat("T", "f", 0.1); }, "f", "0,1"},
        {[&] { ini.WriteFloat("T", "f", -1234567.89); }, "f", "-1234567,89"},
        {[&] { ini.WriteFloat("T", "f", 1e20); }, "f", "1E20"},
        {[&] { ini.WriteFloat("T", "f", 1.5e-7); }, "f", "1,5E-7"},
        {[&] { ini.WriteDateTime("T", "d", QDateTime(QDate(2000, 1, 11), QTime(0, 0))); }, "d", "11.01.2000"},
        {[&] { ini.WriteDateTime("T", "d", QDateTime(QDate(2024, 2, 1), QTime(10, 5, 30, 250))); }, "d",
         "01.02.2024 10:05:30.250"},
    };
    for (const auto& c : cases) {
        c.write();
        EXPECT_EQ(ini.ReadString("T", c.key, kDefault), c.raw);
    }
    // what is written reads back
    ini.WriteFloat("T", "f", 1.5e-7);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("T", "f", 0), 1.5e-7);
    const QDateTime dt(QDate(2024, 2, 1), QTime(10, 5, 30, 250));
    ini.WriteDateTime("T", "d", dt);
    EXPECT_EQ(ini.ReadDateTime("T", "d", QDateTime()), dt);
}

TEST_F(IniFileTest, ListingErasingDeleting) {
    writeBytes(
        "[Main]\nwsMaximized=0\nWidth=800\n; note\nwidth=1\n[Leer]\n[START]\nObjNum=3\n[main]\nTop=5\n");
    TIniFile ini(path());
    // Sections appear in file order with their first spelling. The second [main] is not listed
    // again, and the empty [Leer] is listed although SectionExists denies it.
    EXPECT_EQ(ini.ReadSections(), (QStringList{"Main", "Leer", "START"}));
    EXPECT_EQ(ini.ReadSection("MAIN"), (QStringList{"wsMaximized", "Width"}));
    EXPECT_TRUE(ini.SectionExists("main"));
    EXPECT_FALSE(ini.SectionExists("Leer")); // a section without keys counts as absent
    EXPECT_TRUE(ini.ValueExists("main", "WIDTH"));
    EXPECT_FALSE(ini.ValueExists("main", "Top")); // only in the second, shadowed section

    // Both Width=800 and width=1 must go; with just the first removed, the second would become the
    // visible value.
    ini.DeleteKey("main", "width");
    EXPECT_FALSE(ini.ValueExists("Main", "Width")); // the duplicate is gone as well
    EXPECT_EQ(ini.ReadString("Main", "wsMaximized", ""), "0");

    // Both [Main] and [main] are removed. Otherwise the shadowed section would move up and Top=5
    // would suddenly be found.
    ini.EraseSection("MAIN");
    EXPECT_EQ(ini.ReadSections(), (QStringList{"Leer", "START"}));
    EXPECT_EQ(ini.ReadString("Main", "Top", kDefault), kDefault);
    EXPECT_EQ(ini.ReadInteger("START", "ObjNum", 0), 3);

    ini.DeleteKey("START", "Missing"); // nothing to do, no error
    ini.EraseSection("Missing");
    EXPECT_EQ(ini.ReadInteger("START", "ObjNum", 0), 3);
}

} // namespace
