// INI routines of the library on missing, unusable and concurrently written files.

#include "Lib/ManageIniFile.h"
#include "Lib/Utils.h"
#include "LibTest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

using Lib::TUtils;

// Each test works in a temporary folder of its own, which QTemporaryDir removes afterwards.
struct IniTest : ::testing::Test {
    QTemporaryDir dir;
    QString path() const { return dir.path(); }
    // Writes the bytes unchanged, so a test controls the encoding of the file. A failed ASSERT
    // leaves only this helper; the test itself goes on.
    void write(const QString& name, const QByteArray& content) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // The count is static. With three attempts an unusable file costs two waits of 100 ms; with
    // the usual 30 it would be 29 waits, about 2.9 seconds.
    void SetUp() override { TUtils::IniRetryCount = 3; }
    void TearDown() override { TUtils::IniRetryCount = 30; }
};

// Reading must not create the file, while writing also creates the missing folder "sub". Section
// and key are found regardless of case.
TEST_F(IniTest, MissingFileGivesDefaultsAndWritingCreatesIt) {
    EXPECT_EQ(TUtils::IniFileRead(path(), "vq73.ini", "Server", "Host", "localhost"), "localhost");
    EXPECT_EQ(TUtils::IniFileReadInt(path(), "vq73.ini", "Server", "Port", "3050"), 3050);
    EXPECT_FALSE(QFile::exists(dir.filePath("vq73.ini")));
    EXPECT_TRUE(TUtils::IniFileWrite(path(), "sub/vq73.ini", "Server", "Host", "nas"));
    EXPECT_EQ(TUtils::IniFileRead(path(), "sub/vq73.ini", "server", "HOST", ""), "nas");
}

TEST_F(IniTest, TypedReads) {
    write("a.ini", "[S]\nI=42\nX=4x\nB1=-1\nB0=0\nBT=true\nBF=False\nBX=ja\n[Ü]\nK=Größe\n");
    // The two readings differ on purpose: "true" is 0 as a number, "4x" is 0 and not 4, and -1
    // counts as true. "ja" is not a true value.
    const struct {
        const char* key;
        int asInt;
        bool asBool;
    } cases[] = {{"I", 42, true}, {"X", 0, false},  {"B1", -1, true}, {"B0", 0, false},
                 {"BT", 0, true}, {"BF", 0, false}, {"BX", 0, false}, {"fehlt", 0, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(TUtils::IniFileReadInt(path(), "a.ini", "S", c.key, ""), c.asInt) << c.key;
        EXPECT_EQ(TUtils::IniFileReadBool(path(), "a.ini", "S", c.key, ""), c.asBool) << c.key;
    }
    // The section is written "[Ü]", so ignoring case has to work beyond ASCII.
    EXPECT_EQ(TUtils::IniFileRead(path(), "a.ini", "ü", "K", ""), "Größe");
    // Windows-1252 content.
    write("w.ini", "[S]\nK=M\xFCnchen \x80\n");
    // The byte FC alone is not valid UTF-8, and 80 is the euro sign in Windows-1252 but a control
    // character in Latin-1. The result therefore tells the three encodings apart.
    EXPECT_EQ(TUtils::IniFileRead(path(), "w.ini", "S", "K", ""), QStringLiteral("München €"));
}

TEST_F(IniTest, UnusableFileRaisesAfterItsRetries) {
    // A folder in place of the file: neither root nor anyone else can read or write it as a file.
    ASSERT_TRUE(QDir(path()).mkdir("ordner.ini"));
    QElapsedTimer t;
    t.start();
    // The default "d" is not returned: it stands in for a missing file, not for one that can't be
    // read.
    EXPECT_THROW(TUtils::IniFileRead(path(), "ordner.ini", "S", "K", "d"), ELibException);
    EXPECT_GE(t.elapsed(), 200); // two waits of 100 ms between three attempts
    EXPECT_THROW(TUtils::IniFileWrite(path(), "ordner.ini", "S", "K", "v"), ELibException);
    // A file in place of the folder.
    write("datei", "x");
    EXPECT_THROW(TUtils::IniFileWrite(dir.filePath("datei"), "a.ini", "S", "K", "v"), ELibException);
}

TEST_F(IniTest, ReadOnlyFileKeepsItsContent) {
    write("ro.ini", "[S]\nK=alt\n");
    QFile::setPermissions(dir.filePath("ro.ini"), QFileDevice::ReadOwner);
    // Root may write despite the permission bits, so the refusal can only be checked for other
    // users.
    if (::geteuid() != 0) {
        EXPECT_THROW(TUtils::IniFileWrite(path(), "ro.ini", "S", "K", "neu"), ELibException);
        EXPECT_EQ(TUtils::IniFileRead(path(), "ro.ini", "S", "K", ""), "alt");
    }
    EXPECT_EQ(TUtils::IniFileRead(path(), "ro.ini", "S", "K", ""),
              TManageIniFile::ReadIni(path(), "ro.ini", "S", "K", ""));
}

TEST_F(IniTest, ConcurrentWritersLoseNoKey) {
    // Every thread has its own section in the one shared file. A key that is missing afterwards
    // was lost when another thread wrote.
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w)
        writers.emplace_back([this, w] {
            for (int k = 0; k < 25; ++k)
                TUtils::IniFileWrite(path(), "c.ini", QString("T%1").arg(w), QString("K%1").arg(k),
                                     QString::number(k));
        });
    for (auto& t : writers)
        t.join();
    // The default -1 lies outside 0 to 24, so a lost key shows even where the expected value is 0.
    for (int w = 0; w < 4; ++w)
        for (int k = 0; k < 25; ++k)
            ASSERT_EQ(
                TUtils::IniFileReadInt(path(), "c.ini", QString("T%1").arg(w), QString("K%1").arg(k), "-1"),
                k)
                << w << "/" << k;
}

TEST_F(IniTest, ClearReportsWhatTheDeletionDid) {
    write("x.ini", "[S]\nK=1\n");
    EXPECT_TRUE(TUtils::IniFileClear(path(), "x.ini"));
    EXPECT_FALSE(QFile::exists(dir.filePath("x.ini")));
    EXPECT_FALSE(TUtils::IniFileClear(path(), "x.ini"));
    // A folder with content can't be deleted like a file; the answer is false, without an
    // exception.
    ASSERT_TRUE(QDir(path()).mkpath("voll.ini/inhalt"));
    EXPECT_FALSE(TUtils::IniFileClear(path(), "voll.ini"));
}

TEST_F(IniTest, ReadingFromMemory) {
    // Blanks around key and value are dropped.
    EXPECT_EQ(TManageIniFile::ReadIni(QByteArray("[a]\nb = c \n"), "A", "B", "d"), "c");
    EXPECT_EQ(TManageIniFile::ReadIni(QByteArray("[a]\nb=c\n"), "A", "X", "d"), "d");
}

} // namespace
