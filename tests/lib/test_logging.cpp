// The rotating log file: lines, levels, rotation by size and by day, pruning and the INI record.

#include "Lib/Logging.h"
#include "LibTest.h"
#include "platform/ini/IniFile.h"
#include "tests/support/Warten.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Checks the rotating log through real files in a temporary folder: entries go in through
// LogWriteNow or LogWrite, and the files are then read back and compared as text. The fixture
// holds one TLogFile whose FileName changes when a rotation happens, so tests watch that field to
// notice a new file. Reading goes from files() to lines() to texts(), which strips the time stamps
// to make results repeatable. Tests that expect the closing line call LogClose first, and TearDown
// calls it again, so closing a closed log has to stay harmless. The last two tests cover widget
// paths and the click hooks that write through the global ToolkitLog.
struct LoggingTest : ::testing::Test {
    QTemporaryDir dir;
    TLogFile log;
    void SetUp() override {
        log.Folder = dir.filePath("log");
        log.Prefix = "Dienst";
        log.IniPath = dir.filePath("log.ini");
        log.LineFormat = "hh:mm:ss";
        // The log keeps a pointer to the fixture's own member, so the fixture must outlive any
        // write. TearDown closes the log while that member still exists.
        log.FlushFlag = &flush;
    }
    bool flush = true;
    void TearDown() override { LogClose(log); }
    // Sorted by name, and the names carry date and time, so the newest file comes last. The
    // pattern leaves out files of other prefixes.
    QStringList files() const {
        return QDir(log.Folder).entryList({"Dienst_*.txt"}, QDir::Files, QDir::Name);
    }
    QStringList lines(const QString& name) const {
        QFile f(log.Folder + "/" + name);
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList l = QString::fromUtf8(f.readAll()).split("\r\n");
        // The final line end leaves one empty element after the split. It is dropped, so last() is
        // the last written line and an empty file gives an empty list.
        if (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
        return l;
    }
    // The lines without their time stamps.
    QStringList texts(const QString& name) const {
        // Fits only the fixture's LineFormat "hh:mm:ss". The blank after the stamp stays, which is
        // why expected texts start with a space, while continuation lines have neither stamp nor
        // blank.
        static const QRegularExpression stampAtStart("^\\d\\d:\\d\\d:\\d\\d");
        QStringList r;
        for (QString l : lines(name))
            r << l.remove(stampAtStart);
        return r;
    }
};

TEST_F(LoggingTest, LinesLevelsAndEscapes) {
    ASSERT_TRUE(LogOpen(log));
    // Bits 0 and 2 are set, so levels 1 and 4 are written and level 2 is dropped. A dropped entry
    // still returns true, because being filtered is not a failure.
    log.LevelMask = 0b0101;
    EXPECT_TRUE(LogWriteNow(log, "Start\tmit\aKlingel\r\nund Zeilen", "[A] ", 1));
    EXPECT_TRUE(LogWriteNow(log, "nicht geschrieben", "", 2));
    // The NUL is appended as a QChar because a C string literal would end at it.
    EXPECT_TRUE(LogWriteNow(log, QString("\x1b") + QChar(0) + "x", "", 4));
    LogClose(log);
    ASSERT_EQ(files().size(), 1);
    EXPECT_EQ(files().first(), log.FileName);
    EXPECT_EQ(texts(log.FileName).join("|"),
              " Logfile Start| [A] Start<TAB>mit<BEL>Klingel|und Zeilen| <ESC><NUL>x| "
              "Logfile abgeschlossen");
    EXPECT_EQ(TIniFile(log.IniPath).ReadString("Log", "Filename", ""), log.FileName);
    EXPECT_EQ(EscapeControlChars(QString(QChar(31)) + QChar(11)), "<US><VT>");
}

TEST_F(LoggingTest, RotationBySizeAndPruning) {
    // An entry takes 49 bytes: 8 for the stamp, 1 blank, 8 for "Zeile 0 ", 30 for the x and 2 for
    // the line end. The size line (59 bytes in UTF-8) and the closing line (32) must fit below 200
    // as well, so a rotated file has room for two entries at most and twelve entries rotate more
    // than three times.
    log.MaxSize = 200;
    log.KeepFiles = 2;
    // Files of another prefix stay.
    QDir().mkpath(log.Folder);
    QFile(log.Folder + "/Anderes_20200101_000000.txt").open(QIODevice::WriteOnly);
    ASSERT_TRUE(LogOpen(log));
    const QString first = log.FileName;
    int rotations = 0;
    QString last = first;
    for (int i = 0; i < 12; ++i) {
        EXPECT_TRUE(LogWriteNow(log, QString("Zeile %1 ").arg(i) + QString(30, 'x'), "", 1));
        if (log.FileName != last) {
            ++rotations;
            last = log.FileName;
        }
    }
    EXPECT_GE(rotations, 3);
    // Never beyond the maximum size within a file; the old file ends with the size line and closing line.
    LogClose(log);
    const QStringList all = files();
    EXPECT_EQ(all.size(), 3); // two kept and the current one
    // With at least three rotations there are three or more old files, and KeepFiles = 2 lets the
    // first one go.
    EXPECT_FALSE(all.contains(first));
    for (const QString& f : all)
        EXPECT_LT(QFile(log.Folder + "/" + f).size(), 200) << f.toStdString();
    // The last file was ended by LogClose alone. The one before it was ended by a rotation and
    // therefore carries the size line too.
    const QStringList old = texts(all[all.size() - 2]);
    ASSERT_GE(old.size(), 2);
    EXPECT_EQ(old[old.size() - 2], " maximale Größe erreicht und/oder Datumswechsel");
    EXPECT_EQ(old.last(), " Logfile abgeschlossen");
    EXPECT_TRUE(QFile::exists(log.Folder + "/Anderes_20200101_000000.txt"));
    // Distinct names although the rotations came within one second.
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), all.size());
}

TEST_F(LoggingTest, RotationByDay) {
    log.LineFormat = "dd.MM.yyyy hh:mm:ss";
    const QDateTime yesterday = QDateTime::currentDateTime().addDays(-1);
    // Presetting the start time and a matching name makes LogOpen work with a file that belongs to
    // yesterday.
    log.StartTime = yesterday;
    log.FileName = "Dienst_" + yesterday.toString("yyyyMMdd_hhmmss") + ".txt";
    ASSERT_TRUE(LogOpen(log));
    ASSERT_TRUE(LogWrite(log, "gestern", "", 1, yesterday));
    // The write has just given the file today's modification time. Without setting it back, the
    // next write would find no change of day.
    log.File->setFileTime(yesterday, QFileDevice::FileModificationTime);
    const QString old = log.FileName;
    ASSERT_TRUE(LogWriteNow(log, "heute", "", 1));
    EXPECT_NE(log.FileName, old);
    EXPECT_EQ(files().size(), 2);
    // The stamp holds a date here, which texts() would not strip, so only the line ends are
    // compared.
    EXPECT_TRUE(lines(old).last().endsWith(" Logfile abgeschlossen"));
    EXPECT_TRUE(lines(log.FileName).last().endsWith(" heute"));

    // Without day changes the next day goes on in the same file.
    log.DayChange = false;
    log.File->setFileTime(yesterday, QFileDevice::FileModificationTime);
    const QString current = log.FileName;
    ASSERT_TRUE(LogWriteNow(log, "weiter", "", 1));
    EXPECT_EQ(log.FileName, current);
}

TEST_F(LoggingTest, FullDiskWritesNothing) {
    ASSERT_TRUE(LogOpen(log));
    // Ten bytes are left above 33554432, but the entry needs 27 with stamp and line end. The write
    // is refused as a whole and returns false, so no partial line shows up in the file.
    log.FreeSpace = [](const QString&) { return qint64(33554432 + 10); };
    EXPECT_FALSE(LogWriteNow(log, "passt nicht mehr", "", 1));
    log.FreeSpace = nullptr;
    EXPECT_TRUE(LogWriteNow(log, "passt", "", 1));
    LogClose(log);
    EXPECT_EQ(texts(files().first()).join("|"), " Logfile Start| passt| Logfile abgeschlossen");
    // A missing file is reported as -1, which keeps it distinct from an empty file of size 0.
    EXPECT_EQ(LogFileSize(log.Folder + "/fehlt.txt"), -1);
    QDateTime t;
    EXPECT_FALSE(LogFileLastWriteTime(log.Folder + "/fehlt.txt", t));
}

TEST(LoggingPathTest, ControlPath) {
    QWidget form;
    form.setObjectName("Form");
    auto* tabs = new QTabWidget(&form);
    tabs->setObjectName("Seiten");
    auto* page = new QWidget;
    page->setObjectName("tsAllgemein");
    tabs->addTab(page, "Allgemein");
    auto* panel = new QWidget(page);
    panel->setObjectName("pnl");
    auto* label = new QLabel(panel);
    label->setObjectName("lbl");
    // The path runs from the outermost parent down to the direct parent and leaves out the control
    // itself. A tab page appears with its quoted tab text instead of its object name, and the
    // container that QTabWidget puts between itself and the page does not appear. A control
    // without a parent gives an empty path.
    EXPECT_EQ(ControlPath(label, "."), "Form.Seiten.'Allgemein'.pnl");
    EXPECT_EQ(ControlPath(&form, "."), "");
    EXPECT_EQ(ControlPath(nullptr, "."), "");
}

TEST_F(LoggingTest, ToolkitHooksWriteOnlyWhileTheReferenceIsSet) {
    // Installing the hooks writes nothing yet; whether a click is logged depends on ToolkitLog at
    // that moment.
    InstallToolkitLogHooks();
    QWidget form;
    form.setObjectName("Form");
    auto* l = new QVBoxLayout(&form);
    auto* bar = new QWidget;
    bar->setObjectName("dxBarManager1Bar");
    auto* neu = new QToolButton(bar);
    neu->setObjectName("dxBarButtonNeu");
    neu->setText("Neu");
    auto* tabs = new QTabWidget;
    tabs->setObjectName("PageControl1");
    for (const char* name : {"tsEins", "tsZwei", "tsDrei"}) {
        auto* page = new QWidget;
        page->setObjectName(name);
        tabs->addTab(page, QString(name).mid(2));
    }
    auto* ribbon = new QTabBar;
    ribbon->setObjectName("dxRibbon1");
    ribbon->addTab("Start");
    ribbon->addTab("Ansicht");
    for (QWidget* w : {bar, static_cast<QWidget*>(tabs), static_cast<QWidget*>(ribbon)})
        l->addWidget(w);
    form.show();
    // The clicks aim at tab rectangles, which need a shown and laid out form.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, testsupport::kWarteGrenzeMs));
    auto clickAll = [&](int page, int tab) {
        QTest::mouseClick(neu, Qt::LeftButton);
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(page).center());
        QTest::mouseClick(ribbon, Qt::LeftButton, {}, ribbon->tabRect(tab).center());
    };

    // Unset: nothing is written, no file is made.
    ASSERT_EQ(ToolkitLog, nullptr);
    clickAll(1, 1);
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_FALSE(QDir(log.Folder).exists());

    ASSERT_TRUE(LogOpen(log));
    ToolkitLog = &log;
    // Page 1 and ribbon tab 1 are active from the first round, so 2 and 0 are real changes and
    // both get logged.
    clickAll(2, 0);
    // The page that is already active changes nothing.
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(2).center());
    // The global must not keep pointing at the fixture's log after the test. The clicks that
    // follow change both tabs and still leave no line.
    ToolkitLog = nullptr;
    clickAll(0, 1);
    LogClose(log);
    EXPECT_EQ(texts(log.FileName),
              QStringList({" Logfile Start", " Form.dxBarManager1Bar.dxBarButtonNeu.DoClick",
                           " Form.PageControl1.ChangeActivePage to tsDrei", " Form.dxRibbon1.Start.Click",
                           " Logfile abgeschlossen"}));
}

} // namespace
