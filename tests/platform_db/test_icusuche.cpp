// The program's answer to the embedded engine's search for the ICU libraries.

#include "platform/db/IcuSuche.h"
#include "tests/support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::TestDatabase;

TEST(IcuSuche, OnlyIcuNamesNoFolderHoldsAreRefused) {
    const std::set<std::string> icu72 = {"libicuuc.so.72", "libicui18n.so.72", "libicuuc.so.72.1"};
    const struct {
        const char* name;
        std::set<std::string> vorhanden;
        bool bZumLader;
    } faelle[] = {
        {"libicuuc.so.72", icu72, true},
        {"libicui18n.so.72", icu72, true},
        {"libicuuc.so.72.1", icu72, true},
        {"libicuuc.so.5", icu72, false},
        {"libicuuc.so.7_2", icu72, false},
        {"libicuuc.so.7", icu72, false},
        {"libicui18n.so.419", icu72, false},
        {"libicuuc.so.73", icu72, false},
        // A path is opened by the loader without a search.
        {"/opt/icu/lib/libicuuc.so.5", icu72, true},
        {"libQt6Core.so.6", icu72, true},
        {"libicudata.so.72", icu72, true},
        {nullptr, icu72, true},
        // No ICU library in any folder: the loader searches as it would.
        {"libicuuc.so.5", {}, true},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(IcuSuche::ZumLader(f.name, f.vorhanden), f.bZumLader) << (f.name ? f.name : "(null)");
}

TEST(IcuSuche, IcuNamesOfTheFoldersAreFound) {
    QTemporaryDir a, b;
    ASSERT_TRUE(a.isValid() && b.isValid());
    for (const char* n : {"libicuuc.so.72", "libicuuc.so.72.1", "libicudata.so.72", "libfoo.so.1"}) {
        QFile f(QDir(a.path()).filePath(QString::fromLatin1(n)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QFile f(QDir(b.path()).filePath(QStringLiteral("libicui18n.so.74")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const auto namen =
        IcuSuche::IcuDateien({a.path().toStdString(), "/gibt/es/nicht", b.path().toStdString()});
    EXPECT_EQ(namen, (std::set<std::string>{"libicuuc.so.72", "libicuuc.so.72.1", "libicui18n.so.74"}));
}

// The engine asks for the ICU names through the program's dlopen and hands the loader only names that
// a library folder holds; upper case of non-ASCII text (done by ICU) works as before.
TEST(IcuSuche, TheEngineLoadsIcuWithoutASearch) {
    if (!IcuSuche::Aktiv()) GTEST_SKIP() << "the program's dlopen stands only on Linux x86-64";
    auto t = TestDatabase::Empty();
    t->exec("create table W (TEXT varchar(20) character set WIN1252)");
    t->exec("insert into W values ('Müller Öl')");
    EXPECT_EQ(t->scalar("select upper(TEXT) from W").toString(), QStringLiteral("MÜLLER ÖL"));
    EXPECT_EQ(t->scalar("select upper(_utf8 'straße äöü') from rdb$database").toString(),
              QStringLiteral("STRAßE ÄÖÜ"));

    const std::set<std::string>& vorhanden = IcuSuche::Vorhanden();
    ASSERT_FALSE(vorhanden.empty()) << "no ICU library in the library folders";
    const IcuSuche::Stand s = IcuSuche::Abfragen();
    EXPECT_GT(s.iGefragt, 0) << "the engine's search did not pass the program's dlopen";
    EXPECT_LT(s.iGeladen, s.iGefragt);
    EXPECT_GE(s.iGeladen, 1);
    for (const std::string& n : s.geladen)
        EXPECT_TRUE(vorhanden.count(n)) << n;
}
