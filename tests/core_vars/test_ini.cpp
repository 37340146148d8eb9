// The settings file TARVION.INI: defaults of a missing file, round trips, window positions and skins.

#include "VarsEnv.h"

#include "platform/ini/IniFile.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

using varstest::VarsTest;

namespace {

using Settings = VarsTest;

// Midnight of the current day, because the dates compared with it carry no time of day.
QDateTime today() {
    return QDateTime(QDate::currentDate(), QTime(0, 0));
}

// One row for a settings value. Both functions give or take their value as text in the end, so
// numbers, dates and paths pass through the same comparison. The read function runs twice, before
// and after the write, so it must not depend on what the first run left behind.
struct KeyCase {
    const char* name;
    std::function<QString()> read; // through the program's routine
    QString expectedDefault;       // from a missing file
    std::function<void()> write;   // a value other than the default
    QString expectedAfterWrite;
};

// Text down to the second; milliseconds are dropped. The build time below, 14 March 2026 at
// 9:30:05, becomes "14.03.2026 09:30:05".
QString dt(const QDateTime& d) {
    return d.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

TEST_F(Settings, EveryKeyReadsItsDefaultFromAMissingFileAndRoundTrips) {
    // The lambdas hold this dialog by reference. Skin, program date and tenant list hint have no
    // routine of their own here: they travel with the position of the window named "Main".
    QDialog main;
    main.resize(400, 300);
    const QDateTime build(QDate(2026, 3, 14), QTime(9, 30, 5));
    const std::vector<KeyCase> cases = {
        {"START/ObjNum",
         [] {
             // Starts at a value that is neither the default nor the written one, so a read that
             // leaves the variable alone shows up as "-5".
             int onr = -5;
             Vars->ReadWriteObjNum(0, "START", onr);
             return QString::number(onr);
         },
         "0",
         [] {
             int onr = 997;
             Vars->ReadWriteObjNum(1, "START", onr);
         },
         "997"},
        {"START/DBIP+DBPath",
         [] {
             // Both texts are filled beforehand, so the expected "|" proves that a missing file
             // blanks them and does not just leave them as they were.
             QString ip = "x", path = "y";
             Vars->ReadWriteDBIPPath(0, "START", ip, path);
             return ip + '|' + path;
         },
         "|",
         [] {
             QString ip = "192.168.0.10", path = "/srv/tarvion/";
             Vars->ReadWriteDBIPPath(1, "START", ip, path);
         },
         "192.168.0.10|/srv/tarvion/"},
        {"Voreinstellungen/NeuesAusDemWeb", [] { return QString::number(Vars->ReadWriteNeuesAusDemWeb(1)); },
         "0", [] { TIniFile(TarvionIniDatei()).WriteBool("Voreinstellungen", "NeuesAusDemWeb", true); }, "1"},
        {"Voreinstellungen/NeuesAusDemWebDatum",
         [] {
             // With code 2 the return value is false even when the read works; the result arrives
             // in the two date fields of Vars.
             EXPECT_FALSE(Vars->ReadWriteNeuesAusDemWeb(2));
             EXPECT_EQ(Vars->dtAktuellesDatum, today());
             return dt(Vars->dtNeuesAusDemWebDatum);
         },
         dt(today()),
         [] {
             TIniFile(TarvionIniDatei())
                 .WriteDateTime("Voreinstellungen", "NeuesAusDemWebDatum",
                                QDateTime(QDate(2026, 1, 2), QTime(0, 0)));
         },
         "02.01.2026 00:00:00"},
        {"START/Skin",
         [&] {
             Vars->ReadFormPosition("Main", &main);
             return sSkinName;
         },
         "Fusion",
         [&] {
             // The skin is passed through the global sSkinName, so it must be set before the main
             // window's position is written.
             sSkinName = "Windows";
             Vars->WriteFormPosition("Main", &main);
         },
         "Windows"},
        {"START/ExeIniDate",
         [&] {
             Vars->ReadFormPosition("Main", &main);
             return dt(Vars->dtExeIniDate);
         },
         "11.01.2000 00:00:00",
         [&] {
             // Written from dtProgrammVersion but read back into dtExeIniDate. As these are two
             // fields, the new date can reach the second one only by way of the file.
             Vars->dtProgrammVersion = build;
             Vars->WriteFormPosition("Main", &main);
         },
         "14.03.2026 09:30:05"},
        {"START/MieterListeHinweis",
         [&] {
             Vars->ReadFormPosition("Main", &main);
             return QString::number(Vars->iMLHinweis);
         },
         "1", [] { TIniFile(TarvionIniDatei()).WriteInteger("START", "MieterListeHinweis", 0); }, "0"},
    };
    for (const KeyCase& c : cases) {
        // Drops the values of the previous row, so the first read really meets a missing file.
        QFile::remove(TarvionIniDatei());
        EXPECT_EQ(c.read(), c.expectedDefault) << c.name;
        EXPECT_FALSE(QFile::exists(TarvionIniDatei())) << c.name << ": reading created the file";
        c.write();
        EXPECT_EQ(c.read(), c.expectedAfterWrite) << c.name;
    }
}

TEST_F(Settings, OtherFunctionCodesChangeNothing) {
    // Code 0 reads and code 1 writes in these two routines. With 2 and 5 the variables keep their
    // values and no file appears.
    int onr = 42;
    Vars->ReadWriteObjNum(2, "START", onr);
    QString ip = "a", path = "b";
    Vars->ReadWriteDBIPPath(5, "START", ip, path);
    EXPECT_EQ(onr, 42);
    EXPECT_EQ(ip, QStringLiteral("a"));
    EXPECT_FALSE(QFile::exists(TarvionIniDatei()));
    TIniFile(TarvionIniDatei()).WriteBool("Voreinstellungen", "NeuesAusDemWeb", true);
    EXPECT_FALSE(Vars->ReadWriteNeuesAusDemWeb(3));
    EXPECT_FALSE(Vars->ReadWriteNeuesAusDemWeb(1));
}

TEST_F(Settings, WindowPositionsSurviveASecondWindowWritingItsOwnSection) {
    QDialog haus, bew;
    haus.move(10, 20);
    haus.resize(300, 200);
    bew.move(50, 60);
    bew.resize(250, 150);
    Vars->WriteFormPosition("Haus", &haus);
    Vars->WriteFormPosition("Bew", &bew);
    // The same dialog takes both positions in turn, and its 100 by 100 matches neither stored
    // size, so each read has to replace what was there.
    QDialog again;
    again.resize(100, 100);
    Vars->ReadFormPosition("Haus", &again);
    EXPECT_EQ(again.pos(), QPoint(10, 20));
    EXPECT_EQ(again.size(), QSize(300, 200));
    Vars->ReadFormPosition("Bew", &again);
    EXPECT_EQ(again.pos(), QPoint(50, 60));
    EXPECT_EQ(again.size(), QSize(250, 150));
    // Rewriting one section drops its old keys only.
    TIniFile(TarvionIniDatei()).WriteString("Haus", "Alt", "x");
    Vars->WriteFormPosition("Haus", &haus);
    // The exact list proves that "Alt" is gone and also fixes the order in which the keys are
    // written.
    EXPECT_EQ(TIniFile(TarvionIniDatei()).ReadSection("Haus"),
              QStringList({"wsMaximized", "Width", "Height", "Left", "Top"}));
    EXPECT_EQ(TIniFile(TarvionIniDatei()).ReadInteger("Bew", "Left", -1), 50);
}

TEST_F(Settings, OffScreenPositionsComeBackAtZero) {
    TIniFile ini(TarvionIniDatei());
    // Left lies far beyond the screen's right edge and Top above its upper one; the read turns
    // both into 0. The width of 200 is usable and is taken over.
    ini.WriteInteger("Abr", "Left", 5000);
    ini.WriteInteger("Abr", "Top", -30);
    ini.WriteInteger("Abr", "Width", 200);
    ini.WriteInteger("Abr", "Height", -1);
    QDialog d;
    // Moved away from the origin first, so that the position (0, 0) must come from the read.
    d.move(7, 8);
    d.resize(120, 90);
    Vars->ReadFormPosition("Abr", &d);
    EXPECT_EQ(d.pos(), QPoint(0, 0));
    EXPECT_EQ(d.size(), QSize(200, 90)); // a height of -1 keeps the design height
}

TEST_F(Settings, MaximisedWindowIsStoredByThePixelDensity) {
    // The same maximised window is stored in two ways. At 96 pixels per inch the flag alone is
    // written, without a size. At 144 it is stored as not maximised, at position 0, 0 and one
    // pixel smaller each way: 640 by 480 becomes 639 by 479.
    QDialog d;
    d.resize(640, 480);
    d.setWindowState(Qt::WindowMaximized);
    iPixelsPerInch = 96;
    Vars->WriteFormPosition("Main", &d);
    EXPECT_EQ(TIniFile(TarvionIniDatei()).ReadSection("Main"), QStringList({"wsMaximized"}));
    EXPECT_TRUE(TIniFile(TarvionIniDatei()).ReadBool("Main", "wsMaximized", false));
    iPixelsPerInch = 144;
    Vars->WriteFormPosition("Main", &d);
    // The density is a global, so it goes back to 0 as soon as the second write is done.
    iPixelsPerInch = 0;
    TIniFile ini(TarvionIniDatei());
    // The fallback is the opposite of the expected value, so a missing key fails here instead of
    // passing as false.
    EXPECT_FALSE(ini.ReadBool("Main", "wsMaximized", true));
    EXPECT_EQ(ini.ReadInteger("Main", "Width", 0), 639);
    EXPECT_EQ(ini.ReadInteger("Main", "Height", 0), 479);
    EXPECT_EQ(ini.ReadInteger("Main", "Left", -1), 0);
    EXPECT_EQ(ini.ReadInteger("Main", "Top", -1), 0);
}

// A settings file that cannot be written (here a folder in its place, which stops root as well) keeps
// its old values; the service log names the window and the cause.
TEST_F(Settings, UnwritableSettingsFileGoesToTheServiceLog) {
    const QString datei = IniPfad + QStringLiteral("GESPERRT.INI");
    ASSERT_TRUE(QDir().mkpath(datei));
    QDialog d;
    d.resize(300, 200);
    // Takes the file's path as an argument, so the test can aim at the folder while TARVION.INI
    // stays out of it.
    WriteFormPositionTo(datei, QStringLiteral("Haus"), &d);
    // The failed write must not have removed or replaced what stood at the path.
    EXPECT_TRUE(QFileInfo(datei).isDir());
    QFile log(IniPfad + QStringLiteral("service_datei.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString sLog = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(sLog.contains(QStringLiteral("Fensterposition \"Haus\" nicht gespeichert: Die Datei ") +
                              datei + QStringLiteral(" kann nicht gelesen werden.")))
        << sLog.toStdString();
}

TEST_F(Settings, UnknownSkinGivesTheDefaultAlsoForAMaximisedMainWindow) {
    TIniFile ini(TarvionIniDatei());
    // A maximised window needs no size or position from the file, yet the read still has to go on
    // to the skin and the hint in START.
    ini.WriteBool("Main", "wsMaximized", true);
    ini.WriteInteger("START", "MieterListeHinweis", 0);
    QDialog d;
    for (const char* skin : {"TheBezier", "Nebel", "Windows"}) {
        // Written through an object that stays open, so the value must reach the file at once for
        // the next ReadFormPosition to see it.
        ini.WriteString("START", "Skin", skin);
        Vars->ReadFormPosition("Main", &d);
        EXPECT_TRUE(d.windowState() & Qt::WindowMaximized);
        // A missing key would give 1, so 0 shows that the hint was read from the file.
        EXPECT_EQ(Vars->iMLHinweis, 0);
        EXPECT_EQ(sSkinName, QLatin1String(skin) == QLatin1String("Windows") ? QStringLiteral("Windows")
                                                                             : QStringLiteral("Fusion"))
            << skin;
    }
    // Both routines must accept a null window; the test passes here by getting through the calls.
    Vars->ReadFormPosition("Main", nullptr);
    Vars->WriteFormPosition("Main", nullptr);
}

} // namespace
