// System utilities on Linux: texts, CSV, numbers, run parameters, and the service, firewall and
// process routines against fake tools that record their arguments.

#include "Lib/Messaging.h"
#include "Lib/Windows/Utils.h"
#include "LibTest.h"
#include "platform/memdata/MemData.h"
#include "tests/support/Warten.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using WU = Lib::Windows::TUtils;

// A quoted delimiter stays inside its field and the enclosing quotes are dropped, while a doubled
// quote inside is kept doubled. A trailing delimiter opens one more empty field, so "a;b;" gives
// three fields; only the empty line gives an empty list instead of one empty field.
TEST(WindowsUtilsTest, ParseCsv) {
    const struct {
        const char* line;
        char delimiter, quote;
        QStringList fields;
    } cases[] = {{"a,'b,c',,d", ',', '\'', {"a", "b,c", "", "d"}},
                 {"a;b;", ';', '"', {"a", "b", ""}},
                 {";;", ';', '"', {"", "", ""}},
                 {"\"x;y\";z", ';', '"', {"x;y", "z"}},
                 {"\"doppelt \"\"\";z", ';', '"', {"doppelt \"\"", "z"}},
                 {"ohne", ';', '"', {"ohne"}},
                 {"", ';', '"', {}}};
    for (const auto& c : cases)
        EXPECT_EQ(WU::mParseCSV(c.line, QChar(c.delimiter), QChar(c.quote)), c.fields) << c.line;
}

TEST(WindowsUtilsTest, TextHelpers) {
    // The title's text goes with the head, and the body tag is found in capitals and with an
    // attribute.
    EXPECT_EQ(WU::StripHtmlMarkup("<html><head><title>T</title></head><BODY class=x>Guten <b>Tag</b></body>"),
              "Guten Tag");
    EXPECT_EQ(WU::StripHtmlMarkup("a<br>b"), "ab");
    // A line break goes before each paragraph tag except one that starts the text; the tag's own
    // case is kept.
    EXPECT_EQ(WU::fPTag("<p>eins<P>zwei<p>drei"), "<p>eins\r\n<P>zwei\r\n<p>drei");
    EXPECT_EQ(WU::fPTag("ohne"), "ohne");
    EXPECT_EQ(WU::SetStingLength("<IMG SRC=\"a.png\">"), "<IMG SRC=\"a.png\">");
    // The leading letter becomes a digit (B 1, E 2, S 3) and the dots go: "E.005.00" gives 2, 005,
    // 00, so "200500". Digits alone pass unchanged; a text with neither a known letter nor digits
    // gives an empty one.
    const struct {
        const char *in, *out;
    } konten[] = {
        {"E.005.00", "200500"}, {"B.000.99", "100099"}, {"S.1.2", "312"}, {"01200", "01200"}, {"x", ""}};
    for (const auto& k : konten)
        EXPECT_EQ(WU::mPunktRaus(k.in), k.out) << k.in;
    EXPECT_EQ(WU::GetFileDetail("/bin/sh", "FileVersion"), "");

    TdxMemData m;
    m.AddField("NAME", TFieldType::String, 20);
    // The blob column is there to be left out: neither the heading nor the data line below has a
    // place for it.
    m.AddField("BILD", TFieldType::Blob);
    m.AddField("NR", TFieldType::Integer);
    m.Open();
    m.Append();
    m.FieldByName("NAME").SetAsString("Schulz");
    m.FieldByName("NR").SetAsInteger(7);
    m.Post();
    // The flag chooses between the line of field names and the data, both separated by tabs.
    EXPECT_EQ(WU::mGetCSVStringFromdxMemData(true, m), "NAME\tNR");
    EXPECT_EQ(WU::mGetCSVStringFromdxMemData(false, m), "Schulz\t7");
}

TEST(WindowsUtilsTest, NumbersAndDates) {
    // Ties round away from zero, on both sides of it. 2.125 and 0.5 are exact in binary, so they
    // test a real tie and not a value slightly beside it. The results are compared as double, so
    // the extra digits of long double don't count.
    const struct {
        long double value;
        int places;
        long double result;
    } rounding[] = {
        {2.125L, 2, 2.13L}, {-2.125L, 2, -2.13L}, {0.5L, 0, 1.0L}, {-0.5L, 0, -1.0L}, {2.124L, 2, 2.12L}};
    for (const auto& r : rounding)
        EXPECT_EQ(static_cast<double>(WU::RoundX(r.value, r.places)), static_cast<double>(r.result))
            << static_cast<double>(r.value);
    EXPECT_EQ(static_cast<double>(WU::RoundUp(0.5L)), 1.0);
    EXPECT_EQ(WU::MyRound(0.125), 0.13);

    // In 100512 the digits 005 after the first one give unit 5, and the ending 12 sets alt; with
    // the ending 00, as in 200500, alt stays false. A number without this six-digit form gives -1.
    const struct {
        int knr;
        bool alt;
        int enr;
    } units[] = {{100512, true, 5}, {200500, false, 5}, {4711, false, -1}, {100100, false, 1}};
    for (const auto& u : units) {
        bool alt = false;
        int enr = 0;
        WU::mGetWhgNr(u.knr, alt, enr);
        EXPECT_EQ(enr, u.enr) << u.knr;
        EXPECT_EQ(alt, u.alt) << u.knr;
    }

    // The last day of March shows how months are counted: one month back there is no 31 February,
    // so the leap year's 29th is expected, and six months back gives 30 September.
    const QDateTime end(QDate(2024, 3, 31), QTime(10, 0));
    const struct {
        int index;
        QDateTime when;
    } reminders[] = {{0, end.addSecs(-300)},
                     {3, end.addSecs(-1800)},
                     {4, end.addSecs(-3600)},
                     {15, end.addSecs(-12 * 3600)},
                     {16, end.addDays(-1)},
                     {22, end.addDays(-7)},
                     {23, end.addDays(-14)},
                     {24, end.addDays(-21)},
                     {25, QDateTime(QDate(2024, 2, 29), QTime(10, 0))},
                     {30, QDateTime(QDate(2023, 9, 30), QTime(10, 0))}};
    for (const auto& r : reminders)
        EXPECT_EQ(WU::mGetErinnerungDateTime(r.index, end), r.when) << r.index;
    // The valid indexes run from 0 to 30; both neighbours of that range must throw instead of
    // returning some date.
    EXPECT_THROW(WU::mGetErinnerungDateTime(31, end), ELibException);
    EXPECT_THROW(WU::mGetErinnerungDateTime(-1, end), ELibException);
}

TEST(WindowsUtilsTest, RunParameters) {
    QTemporaryDir dir;
    // Entry 0 is the program itself and isn't counted, so three entries give a count of 2. The
    // first parameter is written in lower case to show that names are found regardless of case,
    // and its double slash must come back as a single one.
    WU::RunParams = {"/opt/Tarvion26", "/logfilespath=" + dir.path() + "//",
                     "/EncConfigIniFileFullPath=/fehlt/x.enc"};
    EXPECT_EQ(WU::GetRunParamCount(), 2);
    EXPECT_EQ(WU::GetRunParamStr(0), "/opt/Tarvion26");
    EXPECT_EQ(WU::GetRunParamLogFilesPath(true), dir.path() + "/");
    // The flag decides what a path that doesn't exist does: true throws, false gives an empty
    // text.
    EXPECT_THROW(WU::GetRunParamEncConfigIniFileFullPath(true), ELibException);
    EXPECT_EQ(WU::GetRunParamEncConfigIniFileFullPath(false), "");
    EXPECT_EQ(WU::GetRunParamValue("/Fehlt="), "");
    WU::RunParams = {"/opt/Tarvion26", "/LogFilesPath=/gibt/es/nicht"};
    EXPECT_EQ(WU::GetRunParamLogFilesPath(false), "");
    try {
        WU::GetRunParamLogFilesPath(true);
        FAIL();
    } catch (const ELibException& e) {
        EXPECT_EQ(e.Message(), "Daten wurden nicht gefunden: /LogFilesPath=/gibt/es/nicht");
    }
    // The list is static and would otherwise carry over into later tests.
    WU::RunParams.clear();
}

// Fake systemctl, pkexec, nft and pkill in a folder of their own; each records its arguments.
struct FakeTools : ::testing::Test {
    // Holds the scripts, their log calls.log and the svc folder with one state file per service.
    // The code under test starts the scripts through the paths set in SetUp, and the tests read
    // back what was logged.
    QTemporaryDir dir;
    QString d() const { return dir.path(); }
    void script(const QString& name, const QByteArray& body) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/bash\n" + body);
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    void SetUp() override {
        // The scripts inherit this variable and find their log and state files only through it, so
        // it must be set before one runs.
        qputenv("FAKE_DIR", d().toUtf8());
        // A service is a file in svc holding its state word, with an empty .service file beside it
        // as its unit. start and stop rewrite the word; a .never file makes start stay at
        // "activating". daemon-reload drops the state of services whose unit file is gone, which
        // is how a deletion becomes visible to a later show.
        script("systemctl", R"SH(echo "systemctl $*" >> "$FAKE_DIR/calls.log"
if [ "$1" = "-H" ]; then shift 2; fi
cmd="$1"; shift
case "$cmd" in
show) prop="$1"; shift; [ "$1" = "--" ] && shift; s="$FAKE_DIR/svc/$1"
  if [ "$prop" = "--property=FragmentPath" ]; then echo "FragmentPath=$s.service"; exit 0; fi
  if [ ! -f "$s" ]; then echo "LoadState=not-found"; echo "ActiveState=inactive"; exit 0; fi
  echo "LoadState=loaded"; echo "ActiveState=$(cat "$s")";;
start) [ "$1" = "--" ] && shift; s="$FAKE_DIR/svc/$1"
  if [ -f "$s.never" ]; then echo activating > "$s"; else echo active > "$s"; fi;;
stop) [ "$1" = "--" ] && shift; echo inactive > "$FAKE_DIR/svc/$1";;
daemon-reload) for s in "$FAKE_DIR"/svc/*; do case "$s" in *.service|*.never) continue;; esac
  [ -f "$s.service" ] || rm -f "$s"; done;;
esac
exit 0
)SH");
        // Logs only the program it was given and then becomes that program, so a privileged call
        // to a fake leaves two lines: pkexec first, then the tool.
        script("pkexec", R"SH(echo "pkexec $1" >> "$FAKE_DIR/calls.log"; exec "$@")SH");
        script("pkill", R"SH(echo "pkill $*" >> "$FAKE_DIR/calls.log")SH");
        // The listing is fixed and isn't changed by add or delete. Two rules share one comment
        // (handles 7 and 12) and a third (9) must survive their removal. An nft.fail file makes
        // every call fail after it was logged.
        script("nft", R"SH(echo "nft $*" >> "$FAKE_DIR/calls.log"
[ -f "$FAKE_DIR/nft.fail" ] && exit 1
if [ "$1" = "-a" ]; then cat <<'END'
table inet filter {
	chain input {
		tcp dport 3060 accept comment "Tarvion DB" # handle 7
		tcp dport 80 accept comment "Web" # handle 9
		tcp dport 3061 accept comment "Tarvion DB" # handle 12
	}
}
END
fi
exit 0
)SH");
        QDir().mkpath(dir.filePath("svc"));
        WU::SystemctlPath = dir.filePath("systemctl");
        WU::PkexecPath = dir.filePath("pkexec");
        WU::NftPath = dir.filePath("nft");
        WU::PkillPath = dir.filePath("pkill");
        // Keeps the waits for a service state short; the test of the wait itself sets its own
        // interval.
        WU::ServicePollMs = 10;
    }
    // These settings are static and outlive the fixture. ProcDir is reset here too, although only
    // a single test changes it.
    void TearDown() override {
        WU::SystemctlPath = "systemctl";
        WU::PkexecPath = "pkexec";
        WU::NftPath = "nft";
        WU::PkillPath = "pkill";
        WU::ServicePollMs = 1000;
        WU::ProcDir = "/proc";
        qunsetenv("FAKE_DIR");
    }
    void service(const QString& name, const QByteArray& state) {
        QFile f(dir.filePath("svc/" + name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(state + "\n");
        // Opening for writing is enough to create the empty unit file; without it the next
        // daemon-reload would remove the state.
        QFile(dir.filePath("svc/" + name + ".service")).open(QIODevice::WriteOnly);
    }
    // Reads the log and deletes it, so each call returns only what was recorded since the last
    // one. Call it once and keep the result when several checks need the same lines. No log gives
    // an empty list.
    QStringList calls() {
        QFile f(dir.filePath("calls.log"));
        QStringList l =
            f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split('\n') : QStringList();
        l.removeAll(QString());
        QFile::remove(dir.filePath("calls.log"));
        return l;
    }
};

TEST_F(FakeTools, ServiceStatesFromSystemd) {
    const struct {
        const char* active;
        quint16 state;
    } cases[] = {{"active", 4},       {"inactive", 1},  {"failed", 1}, {"activating", 2},
                 {"deactivating", 3}, {"reloading", 5}, {"seltsam", 0}};
    // "failed" counts as stopped (1), and a word systemd doesn't use gives 0, the same as a
    // service that isn't found.
    for (const auto& c : cases) {
        service("tarvion-db", c.active);
        EXPECT_EQ(WU::CheckWindowsServiceState("", "tarvion-db"), c.state) << c.active;
    }
    EXPECT_EQ(WU::CheckWindowsServiceState("", "fehlt"), 0);
    // Empties the log so that the comparison below sees exactly the one call made for the remote
    // host.
    calls();
    QLabel label;
    service("tarvion-db", "active");
    EXPECT_TRUE(WU::CheckWindowsServiceIsRunning("nas", "tarvion-db", &label));
    EXPECT_EQ(label.text(), "Status des Dienstes: Läuft ...");
    EXPECT_EQ(calls(), QStringList{"systemctl -H nas show --property=LoadState,ActiveState -- tarvion-db"});
    EXPECT_FALSE(WU::CheckWindowsServiceIsStopped("", "tarvion-db", &label));
    EXPECT_EQ(label.text(), "Status des Dienstes: Gestoppt NICHT ...");
    EXPECT_FALSE(WU::CheckWindowsServiceIsInstalled("", "fehlt", &label));
    EXPECT_EQ(label.text(), "Status des Dientes: Installiert NICHT ...");
    // A systemctl that can't be started also reads as state 0, not as an error.
    WU::SystemctlPath = d() + "/gibt-es-nicht";
    EXPECT_EQ(WU::CheckWindowsServiceState("", "tarvion-db"), 0);
}

TEST_F(FakeTools, StartStopAndDelete) {
    QStringList announced;
    // The handler writes to a local list, so it must be unsubscribed before the test ends. The
    // cast relies on each message arriving here being a TMessagingService.
    int id = TMessagingService::Subscribe([&](QObject*, const TMessageBase& m) {
        const auto& s = static_cast<const TMessagingService&>(m);
        announced << QString::number(int(s.MsgAction().value(0))) + " " + s.Reference();
    });
    service("tarvion-db", "inactive");
    EXPECT_TRUE(WU::ServiceStart("tarvion-db", true, true, true));
    // Only the first two lines are compared, since the status queries of the wait follow them.
    EXPECT_EQ(calls().mid(0, 2),
              (QStringList{"pkexec " + WU::SystemctlPath, "systemctl start -- tarvion-db"}));
    EXPECT_TRUE(WU::ServiceStop("tarvion-db", false, "", true));
    EXPECT_EQ(calls().first(), "systemctl stop -- tarvion-db");
    // Deleting has to disable the unit, remove its file and reload systemd; only the reload makes
    // the fake forget the state, so the 0 below depends on all of it.
    EXPECT_TRUE(WU::ServiceDelete("tarvion-db", false, "", true));
    EXPECT_FALSE(QFile::exists(dir.filePath("svc/tarvion-db.service")));
    EXPECT_EQ(WU::CheckWindowsServiceState("", "tarvion-db"), 0);
    const QStringList c = calls();
    EXPECT_TRUE(c.contains("systemctl disable -- tarvion-db"));
    EXPECT_TRUE(c.contains("systemctl daemon-reload"));
    TMessagingService::Unsubscribe(id);
    // One message per operation, in the order start, stop, delete.
    EXPECT_EQ(announced, (QStringList{"24 tarvion-db", "25 tarvion-db", "23 tarvion-db"}));
    // A name that looks like an option stays a name.
    service("-x", "inactive");
    WU::ServiceStart("-x", false, false, true);
    EXPECT_TRUE(calls().contains("systemctl start -- -x"));
}

TEST_F(FakeTools, AServiceThatNeverRunsFailsAfterTheWait) {
    // Undoes the fixture's short interval, because the length of the wait is what is measured
    // here.
    WU::ServicePollMs = 1000;
    service("langsam", "inactive");
    QFile(dir.filePath("svc/langsam.never")).open(QIODevice::WriteOnly);
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(WU::ServiceStart("langsam", false, true, true));
    EXPECT_GE(t.elapsed(), 9500);
    // The failed start leaves the service as it is, still starting (2).
    EXPECT_EQ(WU::CheckWindowsServiceState("", "langsam"), 2);
}

TEST_F(FakeTools, FirewallRulesReportTheToolsOutcome) {
    EXPECT_TRUE(WU::FirewallAddRulePort("Tarvion DB", 3060));
    EXPECT_EQ(calls(),
              (QStringList{"pkexec " + WU::NftPath,
                           "nft add rule inet filter input tcp dport 3060 accept comment \"Tarvion DB\""}));
    // Every rule with this comment is deleted by its handle, not just the first.
    EXPECT_TRUE(WU::FirewallRemoveRule("Tarvion DB"));
    const QStringList c = calls();
    EXPECT_TRUE(c.contains("nft -a list chain inet filter input"));
    EXPECT_TRUE(c.contains("nft delete rule inet filter input handle 7"));
    EXPECT_TRUE(c.contains("nft delete rule inet filter input handle 12"));
    EXPECT_FALSE(c.contains("nft delete rule inet filter input handle 9"));
    // The tool itself succeeds here; false comes from finding no rule of that name.
    EXPECT_FALSE(WU::FirewallRemoveRule("Unbekannt"));
    calls();

    QFile(dir.filePath("nft.fail")).open(QIODevice::WriteOnly);
    EXPECT_FALSE(WU::FirewallAddRulePort("Tarvion DB", 3060));
    // "Web" is in the listing, so this false can only come from the failing tool.
    EXPECT_FALSE(WU::FirewallRemoveRule("Web"));
    QFile::remove(dir.filePath("nft.fail"));
    calls();
    // A quote would end the comment text inside the nft rule, so such a name is refused before a
    // tool is started; the empty log below proves it.
    EXPECT_FALSE(WU::FirewallAddRulePort("x\" drop", 3060));
    EXPECT_FALSE(WU::FirewallRemoveRule("x\""));
    EXPECT_FALSE(WU::FirewallAddRule("Tarvion", "/opt/Tarvion26"));
    EXPECT_TRUE(WU::LastMessage.contains("nftables"));
    EXPECT_TRUE(calls().isEmpty());
}

TEST_F(FakeTools, ProcessesByTheirWholeName) {
    // Linux cuts comm to 15 characters, so process 105 can be found by its full name only through
    // its exe link. 104 differs from 103 in case and has a link.
    const struct {
        const char* pid;
        const char* comm;
        const char* exe;
    } procs[] = {{"101", "bash", nullptr},
                 {"102", "a", nullptr},
                 {"103", "Tarvion26", nullptr},
                 {"104", "tarvion26", "/opt/tarvion/Tarvion26"},
                 {"105", "sehr-langer-pro", "/opt/sehr-langer-programmname"}};
    const QString proc = dir.filePath("proc");
    for (const auto& p : procs) {
        QDir().mkpath(proc + "/" + p.pid);
        QFile f(proc + "/" + p.pid + "/comm");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(p.comm) + "\n");
        if (p.exe) QFile::link(p.exe, proc + "/" + p.pid + "/exe");
    }
    // An entry that is no process number must be passed over.
    QDir().mkpath(proc + "/self");
    WU::ProcDir = proc;
    EXPECT_EQ(WU::TaskRunningCount("a"), 1);
    EXPECT_EQ(WU::TaskRunningCount("TARVION26"), 2);
    // The counts add up: one "a", one "bash" and two "Tarvion26".
    EXPECT_EQ(WU::TaskRunningCount(QStringList{"a", "bash", "Tarvion26"}), 4);
    EXPECT_EQ(WU::TaskRunningCount("sehr-langer-programmname"), 1);
    EXPECT_FALSE(WU::IsTaskRunning("arvion26"));
    // One result per name, in order: the path from the process that has a link, the given
    // substitute for one that runs without a readable path, and an empty text for one that doesn't
    // run.
    EXPECT_EQ(WU::TaskFullPath({"Tarvion26", "a", "fehlt"}, "k. A."),
              (QStringList{"/opt/tarvion/Tarvion26", "k. A.", ""}));
    calls();
    EXPECT_EQ(WU::KillTask("Tarvion26", true), 0);
    // The -x option keeps pkill to whole names, as the counting above does.
    EXPECT_EQ(calls(), (QStringList{"pkexec " + WU::PkillPath, "pkill -KILL -i -x -- Tarvion26"}));
}

TEST_F(FakeTools, KillsOnlyItsOwnProbe) {
    // A copy of sleep with a name no other program has.
    const QString name = QString("tvprobe%1").arg(::getpid() % 100000);
    const QString exe = dir.filePath(name);
    ASSERT_TRUE(QFile::copy("/bin/sleep", exe));
    QFile::setPermissions(exe, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QProcess p;
    // The 30 seconds limit how long the process can stay if a step below fails.
    p.start(exe, {"30"});
    ASSERT_TRUE(p.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return WU::IsTaskRunning(name); }, testsupport::kWarteGrenzeMs));
    EXPECT_EQ(WU::TaskRunningCount(name), 1);
    EXPECT_EQ(WU::KillTask(name, false), 1);
    // Collects the ended child; until then it would remain in /proc as a zombie under its name and
    // could still be counted.
    EXPECT_TRUE(p.waitForFinished(testsupport::kWarteGrenzeMs));
    EXPECT_FALSE(WU::IsTaskRunning(name));
    EXPECT_EQ(WU::KillTask(name, false), 0);
}

TEST_F(FakeTools, StartingPrograms) {
    const QString out = dir.filePath("out.txt");
    // The last argument waits for the end, so the file can be read at once. As a list, the shell
    // command stays one argument.
    EXPECT_TRUE(WU::ShellExecute("/bin/sh", d(), QStringList{"-c", "pwd > out.txt"}, false, true));
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The temporary folder may lie behind a symbolic link, so the real path is compared.
    EXPECT_EQ(QString::fromUtf8(f.readAll()).trimmed(), QDir(d()).canonicalPath());
    // The text form must split like a command line: the quoted part reaches sh as one argument
    // after -c.
    EXPECT_TRUE(WU::ShellExecute("/bin/sh", d(), "-c \"echo a b > zwei.txt\"", 1, true, true));
    EXPECT_TRUE(calls().contains("pkexec /bin/sh"));
    EXPECT_TRUE(QFile::exists(dir.filePath("zwei.txt")));
    // A missing program must be reported with and without waiting for its end.
    EXPECT_FALSE(WU::ShellExecute(d() + "/gibt-es-nicht", d(), QStringList{}, false, true));
    EXPECT_FALSE(WU::ShellExecute(d() + "/gibt-es-nicht", d(), QStringList{}, false, false));
    EXPECT_THROW(WU::ConsoleCurrentScreenClear(), ELibException); // the tests' output is no console
}

} // namespace
