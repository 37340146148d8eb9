// The reader of the earlier version's database over files written by the Jet 4 writer, and the
// writer's example file read by Debian's own mdb-tools.

#include "platform/jetdb/JetDb.h"
#include "tests/support/JetWriter.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace jet4;

namespace {

struct JetFile {
    QTemporaryDir dir;
    QString path() const { return dir.path() + "/t.mdb"; }
};

// Every type, a NULL row and a row of empty and zero values.
JetTable allTypes() {
    JetTable t{QStringLiteral("Alle Typen"),
               {{"Nr", JetType::Long, 0, true},
                {"Name", JetType::Text, 50},
                {"Unkomprimiert", JetType::Text, 50, false, false},
                {"Größe", JetType::Double},
                {"Datum", JetType::DateTime},
                {"Betrag", JetType::Currency},
                {"Dezimal", JetType::Numeric},
                {"Ja", JetType::Boolean},
                {"Kurz", JetType::Integer},
                {"Byte", JetType::Byte},
                {"Einfach", JetType::Single},
                {"Notiz", JetType::Memo},
                {"Langtext", JetType::Memo, 0, false, true, MemoPlace::LongValue}},
               {}};
    t.rows.push_back({1, "Größe €", QString::fromUtf8("Ā Łódź"), 1234.5599999999999,
                      QDateTime(QDate(2023, 12, 31), QTime(13, 45, 10)), "-0.01", "99999999999999.9999", true,
                      -7, 200, 1.5f, "kurz", QString(300, QChar(0xE4))});
    t.rows.push_back({2, {}, {}, {}, {}, {}, {}, false, {}, {}, {}, {}, {}});
    t.rows.push_back({3, "", "", 0.0, QDate(1850, 6, 1), "0", "-1.5", false, 0, 0, 0.0f, "", ""});
    return t;
}

} // namespace

TEST(JetDb, ReadsEveryTypeWithRealNulls) {
    JetFile f;
    WriteJet4(f.path(), {allTypes()});
    TJetDatabase db;
    db.Open(f.path());
    EXPECT_EQ(db.TableNames(), QStringList{"Alle Typen"});
    TdxMemData m;
    db.ReadTable(QStringLiteral("alle typen"), m);
    ASSERT_EQ(m.RecordCount(), 3);
    m.First();
    EXPECT_EQ(m.FieldByName("Name").AsString(), QString::fromUtf8("Größe €"));
    EXPECT_EQ(m.FieldByName("Unkomprimiert").AsString(), QString::fromUtf8("Ā Łódź"));
    EXPECT_EQ(m.FieldByName("Größe").AsFloat(), 1234.5599999999999);
    EXPECT_EQ(m.FieldByName("Datum").AsDateTime(), QDateTime(QDate(2023, 12, 31), QTime(13, 45, 10)));
    EXPECT_EQ(m.FieldByName("Betrag").AsCurrency(), Currency::FromRaw(-100));
    EXPECT_EQ(m.FieldByName("Dezimal").value().RawInt(), 999999999999999999LL);
    EXPECT_TRUE(m.FieldByName("Ja").AsBoolean());
    EXPECT_EQ(m.FieldByName("Kurz").AsInteger(), -7);
    EXPECT_EQ(m.FieldByName("Byte").AsInteger(), 200);
    EXPECT_EQ(m.FieldByName("Einfach").AsFloat(), 1.5);
    EXPECT_EQ(m.FieldByName("Notiz").AsString(), "kurz");
    EXPECT_EQ(m.FieldByName("Langtext").AsString(), QString(300, QChar(0xE4)));
    m.Next();
    for (const char* c :
         {"Name", "Unkomprimiert", "Größe", "Datum", "Betrag", "Dezimal", "Kurz", "Notiz", "Langtext"})
        EXPECT_TRUE(m.FieldByName(QString::fromUtf8(c)).IsNull()) << c;
    EXPECT_FALSE(m.FieldByName("Ja").AsBoolean());
    m.Next();
    for (const char* c : {"Name", "Unkomprimiert", "Notiz", "Langtext"}) {
        EXPECT_FALSE(m.FieldByName(c).IsNull()) << c;
        EXPECT_EQ(m.FieldByName(c).AsString(), "") << c;
    }
    EXPECT_EQ(m.FieldByName("Dezimal").value().RawInt(), -15000);
}

TEST(JetDb, DatesFromTheDayNumberAlsoBefore1900) {
    struct Fall {
        QDateTime value;
    } faelle[] = {{QDateTime(QDate(1850, 6, 1), QTime(0, 0))},
                  {QDateTime(QDate(1899, 12, 29), QTime(6, 0))},
                  {QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
                  {QDateTime(QDate(1900, 1, 1), QTime(23, 59, 59))},
                  {QDateTime(QDate(2099, 2, 28), QTime(12, 0))}};
    JetTable t{"D", {{"Datum", JetType::DateTime}}, {}};
    for (const Fall& f : faelle)
        t.rows.push_back({f.value});
    JetFile f;
    WriteJet4(f.path(), {t});
    TJetDatabase db;
    db.Open(f.path());
    TdxMemData m;
    db.ReadTable("D", m);
    int i = 0;
    for (m.First(); !m.Eof(); m.Next())
        EXPECT_EQ(m.Fields(0).AsDateTime(), faelle[i++].value) << i;
    EXPECT_EQ(i, 5);
}

TEST(JetDb, LongMemoChainAndCharsetIndependentOfEnvironment) {
    JetTable t{"Größen", {{"Größe", JetType::Text, 20}, {"Text", JetType::Memo}}, {}};
    t.rows.push_back({"500 m²", QString(20000, QChar(0xE4)) + "€"});
    JetFile f;
    WriteJet4(f.path(), {t});
    qputenv("MDBICONV", "ISO-8859-1");
    TJetDatabase db;
    db.Open(f.path());
    qunsetenv("MDBICONV");
    TdxMemData m;
    db.ReadTable(QString::fromUtf8("GRÖSSEN").replace("SS", QString::fromUtf8("ß")), m,
                 {QString::fromUtf8("GRÖßE"), "text"});
    ASSERT_EQ(m.RecordCount(), 1);
    EXPECT_EQ(m.FieldByName(QString::fromUtf8("größe")).AsString(), QString::fromUtf8("500 m²"));
    EXPECT_EQ(m.FieldByName("Text").AsString(), QString(20000, QChar(0xE4)) + QString::fromUtf8("€"));
}

TEST(JetDb, ErrorsNameFileTableAndColumn) {
    JetFile f;
    TJetDatabase db;
    try {
        db.Open(f.dir.path() + "/fehlt.mdb");
        FAIL();
    } catch (const EJetError& e) {
        EXPECT_TRUE(e.Message().contains("fehlt.mdb")) << e.Message().toStdString();
    }
    QFile junk(f.path());
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(8192, 'x'));
    junk.close();
    EXPECT_THROW(db.Open(f.path()), EJetError);

    WriteJet4(f.path(), {JetTable{"T", {{"A", JetType::Text, 5}}, {}}});
    db.Open(f.path());
    TdxMemData m;
    try {
        db.ReadTable("T", m, {"A", "B"});
        FAIL();
    } catch (const EJetError& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8("In der Tabelle „T“ fehlt die Spalte „B“."));
    }
    EXPECT_THROW(db.ReadTable("U", m), EJetError);
}

TEST(JetDb, ExampleFileAcceptedByMdbTools) {
    const QString tables = QStandardPaths::findExecutable("mdb-tables");
    const QString json = QStandardPaths::findExecutable("mdb-json");
    if (tables.isEmpty() || json.isEmpty()) GTEST_SKIP() << "mdbtools is not installed";
    QTemporaryDir dir;
    const QString file = dir.path() + "/x.mdb";
    ASSERT_EQ(QProcess::execute(TARVION_BUILD_DIR "/mkjet4", {file}), 0);
    QProcess p;
    p.start(tables, {"-1", file});
    ASSERT_TRUE(p.waitForFinished());
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
              (QStringList{"Kostenarten", "KostenartenHausnahe", "Mieter-Stammdaten",
                           "Mieter-StammdatenHausnahe"}));
    p.start(json, {file, "Kostenarten"});
    ASSERT_TRUE(p.waitForFinished());
    const QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
    ASSERT_GE(lines.size(), 2);
    const QJsonObject first = QJsonDocument::fromJson(lines[0]).object();
    EXPECT_EQ(first.value("Objektnummer").toString(), QString::fromUtf8("Lindenstraße 12"));
    EXPECT_EQ(first.value("kosten2").toDouble(), 1200.0);
    EXPECT_EQ(first.value(QString::fromUtf8("Kostenschlüssel1")).toString(), QString::fromUtf8("Wohnfläche"));
    EXPECT_EQ(first.size() > 10, true);
}
