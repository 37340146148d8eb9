// The reader of the earlier version's database over files written by the Jet 4 writer, and the
// writer's example file read by Debian's own mdb-tools.

#include "platform/db/Value.h"
#include "platform/jetdb/JetDb.h"
#include "tests/support/JetWriter.h"
#include "tests/support/Warten.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace jet4;

namespace {

// The directory is removed with everything in it when the object goes out of scope. The tests
// declare it before their TJetDatabase, so the database object is destroyed first.
struct JetFile {
    QTemporaryDir dir;
    // Only names the file. It exists once WriteJet4 has written it, and a second write to the same
    // path replaces the first.
    QString path() const { return dir.path() + "/t.mdb"; }
};

// Every type, a NULL row and a row of empty and zero values.
JetTable allTypes() {
    // The order of the columns fixes the order of the values in each row below, since rows are
    // plain positional lists.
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
    // Values at the edges: characters outside Latin-1, an amount below one unit with a minus sign,
    // a decimal of 18 digits, and 300 characters for the column placed on long-value pages.
    t.rows.push_back({1, "Größe €", QString::fromUtf8("Ā Łódź"), 1234.5599999999999,
                      QDateTime(QDate(2023, 12, 31), QTime(13, 45, 10)), "-0.01", "99999999999999.9999", true,
                      -7, 200, 1.5f, "kurz", QString(300, QChar(0xE4))});
    // An empty QVariant stands for NULL. The Boolean gets a real false, because a Jet Boolean has
    // no NULL state.
    t.rows.push_back({2, {}, {}, {}, {}, {}, {}, false, {}, {}, {}, {}, {}});
    // The counterpart to the NULL row: "" and 0 are values and must come back as such. The date is
    // given without a time.
    t.rows.push_back({3, "", "", 0.0, QDate(1850, 6, 1), "0", "-1.5", false, 0, 0, 0.0f, "", ""});
    return t;
}

// A cell as mdb-export prints it with the options of mdbExport(): NULL as \x01, dates ISO, doubles
// "%.16g", Currency with four decimals, Booleans 0/1.
QString exportText(const TField& f) {
    // Must come before the NULL check, so that a Boolean is printed as 0 or 1 and never as the
    // NULL mark.
    if (f.DataType() == TFieldType::Boolean) return f.AsBoolean() ? "1" : "0";
    // The mark keeps NULL apart from an empty string, which would otherwise print alike and hide a
    // mix-up of the two.
    if (f.IsNull()) return QStringLiteral("\x01");
    switch (f.DataType()) {
    case TFieldType::DateTime:
        return f.AsDateTime().toString("yyyy-MM-dd HH:mm:ss");
    case TFieldType::Float:
        return QString::asprintf("%.16g", f.AsFloat());
    // The digits come from the scaled integer, with no double in between. Raw -12500 at scale 4
    // gives div = 10000, whole part 1 and remainder 2500, hence "-1.2500".
    case TFieldType::Numeric: {
        const int64_t raw = f.value().RawInt(), scale = f.value().Scale();
        int64_t div = 1;
        for (int i = 0; i < scale; ++i)
            div *= 10;
        const uint64_t a = uint64_t(raw < 0 ? -raw : raw);
        // The sign is put in front separately because the whole part can be 0: raw -100 at scale 4
        // is "-" + "0" + "." + "0100". Without the padding the remainder 100 would read as .100.
        return QString(raw < 0 ? "-" : "") + QString::number(a / uint64_t(div)) + '.' +
               QString::number(a % uint64_t(div)).rightJustified(int(scale), '0');
    }
    case TFieldType::Integer:
        return QString::number(f.AsInteger());
    default:
        return f.AsString();
    }
}

// The rows of a table as Debian's mdb-export prints them: cells joined by \x1f.
QStringList mdbExport(const QString& file, const QString& table) {
    QProcess p;
    // Header and quoting are switched off, and control characters separate cells and rows, so that
    // blanks, commas or line breaks inside a cell cannot be taken for separators.
    p.start("mdb-export", {"-H", "-Q", "-d", "\x1f", "-R", "\x1e", "-0", "\x01", "-T", "%Y-%m-%d %H:%M:%S",
                           "-D", "%Y-%m-%d %H:%M:%S", file, table});
    // EXPECT and not ASSERT, since the fatal macros return without a value and so cannot be used
    // in a function that returns one.
    EXPECT_TRUE(p.waitForFinished(testsupport::kWarteGrenzeMs));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Each row ends with \x1e, so the split leaves an empty part after the last one, which is
    // dropped.
    return QString::fromUtf8(p.readAllStandardOutput()).split(QChar(0x1e), Qt::SkipEmptyParts);
}

// Renders the rows with the same cell format and the same \x1f separator as mdbExport(), so the
// two lists can be compared as plain strings. The rows keep the order in which ReadTable delivers
// them.
QStringList readRows(TJetDatabase& db, const QString& table) {
    TdxMemData m;
    db.ReadTable(table, m);
    QStringList rows;
    for (m.First(); !m.Eof(); m.Next()) {
        QStringList cells;
        for (int i = 0; i < m.FieldCount(); ++i)
            cells << exportText(m.Fields(i));
        rows << cells.join(QChar(0x1f));
    }
    return rows;
}

bool haveMdbExport() {
    return !QStandardPaths::findExecutable("mdb-export").isEmpty();
}

} // namespace

TEST(JetDb, ReadsEveryTypeWithRealNulls) {
    JetFile f;
    WriteJet4(f.path(), {allTypes()});
    TJetDatabase db;
    db.Open(f.path());
    EXPECT_EQ(db.TableNames(), QStringList{"Alle Typen"});
    TdxMemData m;
    // Asked for in lower case although the file says "Alle Typen": table names are matched without
    // regard to case.
    db.ReadTable(QStringLiteral("alle typen"), m);
    // Fatal on a wrong count, since the checks below step through exactly three rows.
    ASSERT_EQ(m.RecordCount(), 3);
    m.First();
    EXPECT_EQ(m.FieldByName("Name").AsString(), QString::fromUtf8("Größe €"));
    EXPECT_EQ(m.FieldByName("Unkomprimiert").AsString(), QString::fromUtf8("Ā Łódź"));
    EXPECT_EQ(m.FieldByName("Größe").AsFloat(), 1234.5599999999999);
    EXPECT_EQ(m.FieldByName("Datum").AsDateTime(), QDateTime(QDate(2023, 12, 31), QTime(13, 45, 10)));
    // Currency carries four decimals, so "-0.01" is raw -100.
    EXPECT_EQ(m.FieldByName("Betrag").AsCurrency(), Currency::FromRaw(-100));
    // Compared as the raw integer, because a double cannot hold all 18 digits.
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
    // The empty texts of row 3 must be neither NULL nor anything but "", for compressed,
    // uncompressed and both kinds of memo columns.
    for (const char* c : {"Name", "Unkomprimiert", "Notiz", "Langtext"}) {
        EXPECT_FALSE(m.FieldByName(c).IsNull()) << c;
        EXPECT_EQ(m.FieldByName(c).AsString(), "") << c;
    }
    // Scale 4 again: -1.5 is raw -15000.
    EXPECT_EQ(m.FieldByName("Dezimal").value().RawInt(), -15000);
}

TEST(JetDb, DatesFromTheDayNumberAlsoBefore1900) {
    struct Fall {
        QDateTime value;
    } faelle[] = {{QDateTime(QDate(1850, 6, 1), QTime(0, 0))},
                  {QDateTime(QDate(1899, 12, 29), QTime(6, 0))},
                  {QDateTime(kNullDatum, QTime(0, 0))},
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
    // Compares by position, so the rows must come back in the order written. The index printed on
    // a failure has already been advanced: 1 stands for the first row.
    for (m.First(); !m.Eof(); m.Next())
        EXPECT_EQ(m.Fields(0).AsDateTime(), faelle[i++].value) << i;
    // Without this, a table read with too few rows would pass the loop unnoticed.
    EXPECT_EQ(i, 5);
}

TEST(JetDb, LongMemoChainAndCharsetIndependentOfEnvironment) {
    JetTable t{"Größen", {{"Größe", JetType::Text, 20}, {"Text", JetType::Memo}}, {}};
    // 20001 characters do not fit on one 4096-byte page, so the memo runs over a chain of pages.
    // The euro sign at the very end is lost if the chain is cut short.
    t.rows.push_back({"500 m²", QString(20000, QChar(0xE4)) + "€"});
    JetFile f;
    WriteJet4(f.path(), {t});
    // The mdbtools library takes its output character set from this variable. It is set around
    // Open only and removed before the first assertion that could leave the test, so that later
    // tests in the process do not inherit it.
    qputenv("MDBICONV", "ISO-8859-1");
    TJetDatabase db;
    db.Open(f.path());
    qunsetenv("MDBICONV");
    TdxMemData m;
    // Builds "GRÖßEN" and asks for the columns in another case too: names must match beyond ASCII,
    // Ö with ö, in tables and columns alike.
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
        // Reached only when Open did not throw.
        FAIL();
    } catch (const EJetError& e) {
        EXPECT_TRUE(e.Message().contains("fehlt.mdb")) << e.Message().toStdString();
    }
    QFile junk(f.path());
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // Two pages' worth of bytes without a Jet header: the file exists and can be read, so the
    // refusal has to come from its content.
    junk.write(QByteArray(8192, 'x'));
    junk.close();
    EXPECT_THROW(db.Open(f.path()), EJetError);

    // Replaces the junk with a valid file. The same TJetDatabase is used on purpose: two failed
    // attempts must leave it able to open a file.
    WriteJet4(f.path(), {JetTable{"T", {{"A", JetType::Text, 5}}, {}}});
    db.Open(f.path());
    TdxMemData m;
    try {
        // A exists and B does not, so the message has to pick out the missing one.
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
    // QProcess::execute returns a negative number when the program cannot start or crashes, so
    // comparing with 0 covers those cases as well as a failing exit code.
    ASSERT_EQ(QProcess::execute(TARVION_BUILD_DIR "/mkjet4", {file}), 0);
    QProcess p;
    p.start(tables, {"-1", file});
    ASSERT_TRUE(p.waitForFinished(testsupport::kWarteGrenzeMs));
    // The comparison includes the order of the tables; -1 prints one name per line.
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
              (QStringList{"Kostenarten", "KostenartenHausnahe", "Mieter-Stammdaten",
                           "Mieter-StammdatenHausnahe"}));
    p.start(json, {file, "Kostenarten"});
    ASSERT_TRUE(p.waitForFinished(testsupport::kWarteGrenzeMs));
    const QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
    // One row with its line break already splits into two parts, so this asks for at least one
    // complete line.
    ASSERT_GE(lines.size(), 2);
    // Text that is not JSON gives an empty object here, and the value checks below then fail.
    const QJsonObject first = QJsonDocument::fromJson(lines[0]).object();
    EXPECT_EQ(first.value("Objektnummer").toString(), QString::fromUtf8("Lindenstraße 12"));
    EXPECT_EQ(first.value("kosten2").toDouble(), 1200.0);
    EXPECT_EQ(first.value(QString::fromUtf8("Kostenschlüssel1")).toString(), QString::fromUtf8("Wohnfläche"));
    EXPECT_EQ(first.size() > 10, true);
}

// Rows as Access leaves them after edits: deleted ones still in their pages, moved ones behind a
// pointer on a later page. Every live row is read once, in the order of its first slot, with every
// cell as mdb-export prints it (which lists the moved rows at their new place).
TEST(JetDb, DeletedAndMovedRowsReadAsMdbExportPrintsThem) {
    if (!haveMdbExport()) GTEST_SKIP() << "mdbtools is not installed";
    JetTable t{"Bearbeitet",
               {{"Nr", JetType::Long},
                {"Name", JetType::Text, 120},
                {"Betrag", JetType::Currency},
                {"Wert", JetType::Double},
                {"Tag", JetType::DateTime},
                {"Ja", JetType::Boolean},
                {"Notiz", JetType::Memo}},
               {}};
    // 60 rows of about 200 bytes over several pages; every 7th deleted, every 5th moved, a long
    // memo on long-value pages in a moved row
    QStringList expected;
    for (int i = 1; i <= 60; ++i) {
        // Deleted is tested first, so row 35, divisible by both 7 and 5, is deleted. That makes 8
        // deleted, 11 moved and 41 live rows, and 52 to be read.
        const RowState st = i % 7 == 0 ? RowState::Deleted : i % 5 == 0 ? RowState::Moved : RowState::Live;
        const QString memo = i == 10 ? QString(3000, QChar(0xF6)) : QStringLiteral("Notiz %1").arg(i);
        // i / 8.0 is exact in binary, so both sides print the same digits. Every 9th memo is NULL,
        // among them row 45, which is also moved.
        t.rows.push_back({i, QStringLiteral("Mieter %1 ").arg(i) + QString(80, QChar('a' + i % 26)),
                          QStringLiteral("%1.25").arg(-i), i / 8.0,
                          QDateTime(QDate(2023, 1, 1).addDays(i), QTime(i % 24, 30)), i % 2 == 0,
                          i % 9 == 0 ? QVariant() : QVariant(memo)});
        // One state per row, at the same index as the row.
        t.states.push_back(st);
        // Moved rows stay in the expected list at their original position.
        if (st != RowState::Deleted) expected << QString::number(i);
    }
    JetFile f;
    WriteJet4(f.path(), {t});
    TJetDatabase db;
    db.Open(f.path());
    const QStringList ours = readRows(db, "Bearbeitet");
    QStringList nr;
    for (const QString& r : ours)
        nr << r.section(QChar(0x1f), 0, 0);
    EXPECT_EQ(nr, expected);
    QStringList theirs = mdbExport(f.path(), "Bearbeitet"), sorted = ours;
    // Also proves that the file really holds moved rows: without them both lists would be equal
    // and the test would show nothing.
    EXPECT_NE(theirs, ours); // the moved rows come last there
    // Sorting both removes only the difference in order. A row read twice or left out still makes
    // the lists differ.
    theirs.sort();
    sorted.sort();
    EXPECT_EQ(sorted, theirs);
}

// The example file as Access leaves it after edits (mkjet4 --bearbeitet): every table reads like the
// unedited example, every cell as mdb-export prints it.
TEST(JetDb, EditedExampleFileReadsLikeMdbExport) {
    if (!haveMdbExport()) GTEST_SKIP() << "mdbtools is not installed";
    QTemporaryDir dir;
    const QString edited = dir.path() + "/b.mdb", plain = dir.path() + "/p.mdb";
    ASSERT_EQ(QProcess::execute(TARVION_BUILD_DIR "/mkjet4", {"--bearbeitet", edited}), 0);
    ASSERT_EQ(QProcess::execute(TARVION_BUILD_DIR "/mkjet4", {plain}), 0);
    TJetDatabase a, b;
    a.Open(edited);
    b.Open(plain);
    for (const QString& table : b.TableNames()) {
        SCOPED_TRACE(table.toStdString());
        const QStringList ours = readRows(a, table);
        // Compared unsorted: edits must not change the order of the rows either.
        EXPECT_EQ(ours, readRows(b, table));
        QStringList theirs = mdbExport(edited, table), sorted = ours;
        theirs.sort();
        sorted.sort();
        EXPECT_EQ(sorted, theirs);
        // Searched in the joined rows, so a hit in any cell of the table counts.
        EXPECT_FALSE(ours.join('\n').contains("Neumann"));
        EXPECT_FALSE(ours.join('\n').contains("Alte Gasse"));
    }
}

// A file of a newer Access version (ACE, version byte 2 and later) is refused with a German message.
TEST(JetDb, NewerAccessFormatRefused) {
    JetFile f;
    // A valid file with one row, in which only the version byte is then changed, so nothing else
    // can cause the refusal.
    WriteJet4(f.path(), {JetTable{"T", {{"A", JetType::Text, 5}}, {JetRow{QVariant("x")}}}});
    for (char version : {0x02, 0x03, 0x05}) {
        QFile file(f.path());
        // ReadWrite keeps the content; WriteOnly alone would truncate the file to nothing.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek(0x14);
        file.write(&version, 1);
        // Closed before Open, so that the changed byte has reached the file.
        file.close();
        TJetDatabase db;
        try {
            db.Open(f.path());
            // Printed as a number, since the char itself would be an unreadable control character.
            FAIL() << int(version);
        } catch (const EJetError& e) {
            EXPECT_TRUE(e.Message().contains("neueren Access-Version")) << e.Message().toStdString();
            // A refused file must not leave the database object open.
            EXPECT_FALSE(db.IsOpen());
        }
    }
}
