// The data layer against a real embedded Firebird database (and the test server where named).

#include "platform/db/IBQuery.h"
#include "platform/db/IBServices.h"
#include "platform/db/SqlScript.h"
#include "tests/support/TestDb.h"

#include <QFile>
#include <ctime>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

using testsupport::TestDatabase;

namespace {

class FirebirdTest : public ::testing::Test {
protected:
    void SetUp() override {
        t = TestDatabase::Empty();
        t->exec("create table T (ID integer not null primary key, NAME varchar(40), BETRAG numeric(18,2), "
                "ANTEIL numeric(18,4), KLEIN numeric(9,2), DATUM date, ZEIT timestamp, FLAG char(1), "
                "MEMO blob sub_type text, BIN blob sub_type binary)");
        t->exec("create generator T_GEN");
    }
    std::unique_ptr<TestDatabase> t;
};

TEST_F(FirebirdTest, NamedParametersRepeatAndNullsRoundTrip) {
    TIBQuery ins(&t->db());
    ins.SetSQL("insert into T (ID, NAME, BETRAG, DATUM) values (:ID, :NAME, :BETRAG, :DATUM)");
    ASSERT_EQ(ins.ParamCount(), 4);
    ins.ParamByName(":ID").SetAsInteger(1);
    ins.ParamByName("name").SetAsString("Müller");
    ins.ParamByName("BETRAG").Clear();
    ins.ParamByName("DATUM").SetAsString("31.03.2024");
    ins.ExecSQL();
    EXPECT_EQ(ins.RowsAffected(), 1);
    ins.ParamByName("ID").SetAsInteger(2);
    ins.ParamByName("NAME").Clear();
    ins.ParamByName("BETRAG").SetAsFloat(12.5);
    ins.ParamByName("DATUM").SetAsDate(QDate(2024, 12, 31));
    ins.ExecSQL(); // prepared once, run again
    EXPECT_TRUE(ins.Prepared());

    TIBQuery q(&t->db());
    // The same name twice binds one value to both places.
    q.SetSQL("select ID, NAME, BETRAG, DATUM from T where ID = :X or ID = :X + 10 order by ID");
    EXPECT_EQ(q.ParamCount(), 1);
    q.ParamByName("X").SetAsInteger(1);
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("name").AsString(), "Müller");
    EXPECT_TRUE(q.FieldByName("BETRAG").IsNull());
    EXPECT_EQ(q.FieldByName("BETRAG").AsFloat(), 0.0);
    EXPECT_EQ(q.FieldByName("DATUM").AsDate(), QDate(2024, 3, 31));
    EXPECT_EQ(q.FieldByName("DATUM").AsString(), "31.03.2024");
    q.Close();
    q.ParamByName("X").SetAsInteger(2);
    q.Open();
    EXPECT_TRUE(q.FieldByName("NAME").IsNull());
    EXPECT_EQ(q.FieldByName("BETRAG").AsString(), "12,5");
    EXPECT_THROW(q.FieldByName("NICHTDA"), EDatabaseError);
    EXPECT_THROW(q.ParamByName("NICHTDA"), EDatabaseError);
}

TEST_F(FirebirdTest, MoneyIsExact) {
    TIBQuery ins(&t->db());
    ins.SetSQL("insert into T (ID, BETRAG, ANTEIL) values (:ID, :B, :A)");
    const double values[] = {0.1, 0.2};
    for (int i = 0; i < 2; ++i) {
        ins.ParamByName("ID").SetAsInteger(i + 1);
        ins.ParamByName("B").SetAsFloat(values[i]);
        ins.ParamByName("A").SetAsFloat(values[i] / 3); // 0.0333.. -> 0.0333, 0.0666.. -> 0.0667
        ins.ExecSQL();
    }
    ins.ParamByName("ID").SetAsInteger(3);
    ins.ParamByName("B").SetAsCurrency(Currency::FromString("12345678901234,56"));
    ins.ParamByName("A").SetAsString("1,23456"); // rounds to 1.2346
    ins.ExecSQL();

    TIBQuery q(&t->db());
    q.SetSQL("select sum(BETRAG) S, sum(ANTEIL) A from T where ID < 3");
    q.Open();
    EXPECT_EQ(q.FieldByName("S").AsCurrency(), Currency::FromString("0,30"));
    EXPECT_EQ(q.FieldByName("S").AsString(), "0,3");
    EXPECT_EQ(q.FieldByName("A").AsCurrency(), Currency::FromString("0,1000")); // 0.0333 + 0.0667
    q.SetSQL("select BETRAG, ANTEIL from T where ID = 3");
    q.Open();
    EXPECT_EQ(q.FieldByName("BETRAG").AsCurrency().Raw(), 123456789012345600LL);
    EXPECT_EQ(q.FieldByName("BETRAG").AsCurrency().ToString(2), "12345678901234,56");
    EXPECT_EQ(q.FieldByName("BETRAG").AsString(), "12345678901234,56"); // 16 digits, no double between
    EXPECT_EQ(q.FieldByName("ANTEIL").AsCurrency(), Currency::FromString("1,2346"));
}

// A double stored into NUMERIC(18,2) rounds half away from zero on its decimal value, as MyRound
// does; the text of a NUMERIC value comes from its scaled integer.
TEST_F(FirebirdTest, DoublesRoundOnTheirDecimalValue) {
    const struct {
        double in;
        const char* text;
    } cases[] = {{1.005, "1,01"},
                 {2.675, "2,68"},
                 {0.285, "0,29"},
                 {-2.675, "-2,68"},
                 {-0.005, "-0,01"},
                 {1234.5, "1234,5"},
                 {9007199254740.99, "9007199254740,99"},
                 {-12345678901234.5, "-12345678901234,5"}};
    TIBQuery ins(&t->db());
    ins.SetSQL("insert into T (ID, BETRAG) values (:ID, :B)");
    int id = 0;
    for (const auto& c : cases) {
        ins.ParamByName("ID").SetAsInteger(++id);
        ins.ParamByName("B").SetAsFloat(c.in);
        ins.ExecSQL();
    }
    TIBQuery q(&t->db());
    q.SetSQL("select BETRAG from T order by ID");
    q.Open();
    for (const auto& c : cases) {
        ASSERT_FALSE(q.Eof());
        EXPECT_EQ(q.FieldByName("BETRAG").AsString(), QString::fromLatin1(c.text)) << c.in;
        q.Next();
    }
}

// An amount with more decimals than its parameter is rounded half away from zero when bound, not
// cut, into both storage widths of NUMERIC(p,2).
TEST_F(FirebirdTest, CurrenciesWithMoreDecimalsRoundWhenBound) {
    const struct {
        const char* in;
        const char* text;
    } cases[] = {{"12,345", "12,35"},   {"-0,005", "-0,01"}, {"12,3449", "12,34"},
                 {"-12,345", "-12,35"}, {"0,0049", "0"},     {"0,995", "1"}};
    TIBQuery ins(&t->db());
    ins.SetSQL("insert into T (ID, BETRAG, KLEIN) values (:ID, :B, :K)");
    int id = 0;
    for (const auto& c : cases) {
        ins.ParamByName("ID").SetAsInteger(++id);
        ins.ParamByName("B").SetAsCurrency(Currency::FromString(QString::fromLatin1(c.in)));
        ins.ParamByName("K").SetAsCurrency(Currency::FromString(QString::fromLatin1(c.in)));
        ins.ExecSQL();
    }
    TIBQuery q(&t->db());
    q.SetSQL("select BETRAG, KLEIN from T order by ID");
    q.Open();
    for (const auto& c : cases) {
        ASSERT_FALSE(q.Eof());
        EXPECT_EQ(q.FieldByName("BETRAG").AsString(), QString::fromLatin1(c.text)) << c.in;
        EXPECT_EQ(q.FieldByName("KLEIN").AsString(), QString::fromLatin1(c.text)) << c.in;
        q.Next();
    }
}

// Sums of amounts stay exact at four places; rounding to fewer places takes ties away from zero.
TEST(CurrencyTest, SumsAreExactAndRoundHalfAwayFromZero) {
    Currency s;
    for (int i = 0; i < 10; ++i)
        s += Currency::FromDouble(0.1);
    EXPECT_EQ(s, Currency::FromInt(1)); // ten times 0.1 in doubles is 0.9999999999999999
    const struct {
        const char* in;
        int places;
        const char* out;
    } cases[] = {{"2,675", 2, "2,6800"},    {"-2,675", 2, "-2,6800"}, {"0,0049", 2, "0,0000"},
                 {"-0,0050", 2, "-0,0100"}, {"1,23456", 3, "1,2350"}, {"7,5", 0, "8,0000"}};
    for (const auto& c : cases)
        EXPECT_EQ(Currency::FromString(QString::fromLatin1(c.in)).Rounded(c.places).ToString(4),
                  QString::fromLatin1(c.out))
            << c.in << " " << c.places;
    EXPECT_EQ((Currency::FromString("100,005") - Currency::FromString("0,01")).Rounded(2).ToDouble(), 100.0);
}

// A value keeps its content in the one member its type uses: assigning, copying and moving between
// values of other types, growing a row and re-typing must carry the content whole.
TEST(ValueTest, ContentSurvivesCopiesMovesAndRetypingAcrossTypes) {
    std::vector<TValue> werte;
    werte.emplace_back(TFieldType::Integer).SetAsInteger(42);
    werte.emplace_back(TFieldType::Numeric, 2).SetAsString(QStringLiteral("1234,56"));
    werte.emplace_back(TFieldType::Float).SetAsFloat(2.5);
    werte.emplace_back(TFieldType::String).SetAsString(QStringLiteral("Straße 12"));
    werte.emplace_back(TFieldType::Memo).SetAsString(QStringLiteral("Zeile 1\r\nZeile 2"));
    werte.emplace_back(TFieldType::Blob).SetAsBytes(QByteArray("\x01\x02\x00\x03", 4));
    werte.emplace_back(TFieldType::Date).SetAsDate(QDate(2025, 12, 31));
    werte.emplace_back(TFieldType::DateTime).SetAsDateTime(QDateTime(QDate(2025, 7, 1), QTime(13, 5, 7)));
    werte.emplace_back(TFieldType::String); // null
    const QStringList erwartet = {"42",        "1234,56", "2,5", "Straße 12", "Zeile 1\r\nZeile 2",
                                  QString::fromLatin1("\x01\x02\x00\x03", 4), "31.12.2025",
                                  "01.07.2025 13:05:07", ""};
    for (size_t i = 0; i < werte.size(); ++i) {
        const TValue& q = werte[i];
        EXPECT_EQ(q.AsString(), erwartet[int(i)]) << i;
        for (const TValue& ziel : werte) {
            TValue kopie = ziel;
            kopie = q;
            TValue bewegt = ziel;
            bewegt = TValue(q);
            const TValue neu(q);
            for (const TValue* v : {static_cast<const TValue*>(&kopie), &std::as_const(bewegt), &neu}) {
                EXPECT_EQ(v->Type(), q.Type()) << i;
                EXPECT_EQ(v->IsNull(), q.IsNull()) << i;
                EXPECT_EQ(v->AsString(), q.AsString()) << i;
                EXPECT_EQ(v->RawBytes(), q.RawBytes()) << i;
                EXPECT_EQ(v->RawDateTime(), q.RawDateTime()) << i;
            }
        }
    }
    // A row that grows moves its values; the texts stay.
    std::vector<TValue> zeile;
    for (int i = 0; i < 100; ++i)
        zeile.emplace_back(TFieldType::String).SetAsString(QString::number(i));
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(zeile[size_t(i)].RawString(), QString::number(i));
    // An untyped value takes the type of what it is given; a text value read as a scaled number
    // becomes one.
    TValue frei;
    frei.SetAsString(QStringLiteral("frei"));
    EXPECT_EQ(frei.Type(), TFieldType::String);
    EXPECT_EQ(frei.RawString(), QStringLiteral("frei"));
    frei.SetRawNumeric(-1205, 2);
    EXPECT_EQ(frei.Type(), TFieldType::Numeric);
    EXPECT_EQ(frei.AsString(), QStringLiteral("-12,05"));
    EXPECT_TRUE(frei.RawString().isEmpty());
}

// Rows read one after another: every column keeps its own value whatever the row before held in it
// or in the next column (the same text, another text of the same length, NULL, the empty text);
// CHAR values lose their trailing blanks only; numbers, flags and NULLs come as stored, also on a
// second run of the statement.
TEST_F(FirebirdTest, RowsKeepEveryColumnsOwnValueFromRowToRow) {
    t->exec("create table Z (ID integer not null primary key, A varchar(10), B varchar(10), C char(4), "
            "N numeric(18,2), K smallint, J boolean)");
    // ID, A, B, C, N, K, J as SQL literals.
    const char* const kZeilen[][7] = {
        {"1", "'Müller'", "'Müller'", "'ab'", "12.50", "1", "true"},
        {"2", "'Müller'", "'Möller'", "'ab'", "12.50", "1", "true"},
        {"3", "null", "'Möllex'", "' ab'", "null", "null", "null"},
        {"4", "'Müller'", "''", "'ab  '", "-0.01", "0", "false"},
        {"5", "''", "null", "null", "0", "-32768", "true"},
        {"6", "'€ 5'", "'€ 5'", "'€'", "9999999999999999.99", "32767", "false"},
    };
    for (const auto& z : kZeilen)
        t->exec(QStringLiteral("insert into Z values (%1, %2, %3, %4, %5, %6, %7)")
                    .arg(QString::fromUtf8(z[0]), QString::fromUtf8(z[1]), QString::fromUtf8(z[2]),
                         QString::fromUtf8(z[3]), QString::fromUtf8(z[4]), QString::fromUtf8(z[5]),
                         QString::fromUtf8(z[6])));
    // The values as read: text, or <null>; numbers in German form, flags as J/N.
    const QStringList kErwartet = {
        "1|Müller|Müller|ab|12,5|1|J",
        "2|Müller|Möller|ab|12,5|1|J",
        "3|<null>|Möllex| ab|<null>|<null>|<null>",
        "4|Müller||ab|-0,01|0|N",
        "5||<null>|<null>|0|-32768|J",
        "6|€ 5|€ 5|€|9999999999999999,99|32767|N",
    };
    TIBQuery q(&t->db());
    q.SetSQL("select * from Z where ID >= :VON order by ID");
    for (int iVon : {1, 3}) {
        q.Close();
        q.ParamByName("VON").SetAsInteger(iVon);
        q.Open();
        QStringList gelesen;
        for (; !q.Eof(); q.Next()) {
            QStringList z;
            for (int i = 0; i < q.FieldCount(); ++i) {
                const TField& f = q.Fields(i);
                z << (f.IsNull()                            ? QStringLiteral("<null>")
                      : f.DataType() == TFieldType::Boolean ? QString(f.AsBoolean() ? "J" : "N")
                                                            : f.AsString());
            }
            gelesen << z.join('|');
        }
        EXPECT_EQ(gelesen.join('\n').toStdString(), kErwartet.mid(iVon - 1).join('\n').toStdString());
    }
    q.Close();
    q.ParamByName("VON").SetAsInteger(1);
    q.Open();
    // The empty text is a text, not NULL; the types follow the columns.
    q.SetRecNo(5);
    EXPECT_FALSE(q.FieldByName("A").IsNull());
    EXPECT_EQ(q.FieldByName("A").DataType(), TFieldType::String);
    EXPECT_EQ(q.FieldByName("N").DataType(), TFieldType::Numeric);
    EXPECT_EQ(q.FieldByName("N").AsCurrency(), Currency::FromInt(0));
    q.SetRecNo(1);
    EXPECT_EQ(q.FieldByName("N").AsCurrency(), Currency::FromScaled(1250, 2));
    EXPECT_EQ(q.FieldByName("K").DataType(), TFieldType::Integer);
}

TEST_F(FirebirdTest, ValuesThatDoNotFitAreRefused) {
    TIBQuery ins(&t->db());
    ins.SetSQL("insert into T (ID, BETRAG, KLEIN) values (:ID, :B, :K)");
    ins.ParamByName("ID").SetAsInteger(1);
    ins.ParamByName("K").SetAsInteger(1);
    ins.ParamByName("B").SetAsFloat(1e16); // 17 digits before the comma: NUMERIC(18,2) holds 16
    EXPECT_THROW(ins.ExecSQL(), EDatabaseError);
    ins.ParamByName("B").SetAsString("9999999999999999,99"); // the largest that fits
    ins.ExecSQL();
    ins.ParamByName("ID").SetAsInteger(2);
    ins.ParamByName("K").SetAsFloat(30000000.0); // NUMERIC(9,2) holds up to 21474836.47
    EXPECT_THROW(ins.ExecSQL(), EDatabaseError);
    ins.ParamByName("K").SetAsFloat(std::numeric_limits<double>::infinity());
    EXPECT_THROW(ins.ExecSQL(), EDatabaseError);
    EXPECT_EQ(t->scalar("select count(*) from T").toInt(), 1);
}

TEST_F(FirebirdTest, Win1252TextsAndBlobsRoundTrip) {
    QString big;
    while (big.toUtf8().size() < 100 * 1024)
        big += QStringLiteral("Zeile %1: Äpfel, Öl, Übergrößen – 5 € Grüße\r\n").arg(big.size());
    QByteArray bin;
    for (int i = 0; i < 70000; ++i)
        bin.append(static_cast<char>(i % 256));
    TIBQuery ins(&t->db());
    ins.SetSQL("insert into T (ID, NAME, MEMO, BIN) values (1, :N, :M, :B)");
    ins.ParamByName("N").SetAsString("äöüß€ÄÖÜ");
    ins.ParamByName("M").SetAsString(big);
    ins.ParamByName("B").SetAsBytes(bin);
    ins.ExecSQL();
    TIBQuery q(&t->db());
    q.SetSQL("select NAME, MEMO, BIN, char_length(MEMO) L from T");
    q.Open();
    EXPECT_EQ(q.FieldByName("NAME").AsString(), "äöüß€ÄÖÜ");
    EXPECT_EQ(q.FieldByName("MEMO").DataType(), TFieldType::Memo);
    EXPECT_EQ(q.FieldByName("MEMO").AsString(), big);
    EXPECT_EQ(q.FieldByName("L").AsInteger(), big.size());
    EXPECT_EQ(q.FieldByName("BIN").AsBytes(), bin);
    // A character outside Windows-1252 is refused rather than mangled, and named.
    ins.SetSQL("insert into T (ID, NAME) values (2, :N)");
    ins.ParamByName("N").SetAsString(QStringLiteral("Łódź"));
    try {
        ins.ExecSQL();
        ADD_FAILURE() << "stored";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Das Zeichen „Ł“ (U+0141) in „Łódź“ kann nicht "
                                                          "gespeichert werden.")))
            << e.Message().toStdString();
    }
    // A text longer than its column is refused.
    ins.ParamByName("N").SetAsString(QString(41, 'x'));
    EXPECT_THROW(ins.ExecSQL(), EIBError);
}

// Whatever character set a connection asks for, texts reach the WIN1252 columns as the characters they
// are, through parameters and through the statement text alike, and come back unchanged.
TEST_F(FirebirdTest, TextsKeepTheirCharactersWhateverCharsetTheConnectionAsksFor) {
    for (const char* ctype : {"WIN1252", "UTF8", "NONE", ""}) {
        SCOPED_TRACE(ctype);
        t->exec("delete from T");
        TIBDatabase db;
        TIBTransaction tr(&db);
        db.DefaultTransaction = &tr;
        db.DatabaseName = t->path();
        db.Params << "user_name=SYSDBA";
        if (*ctype) db.Params << QStringLiteral("lc_ctype=") + ctype;
        db.Open();
        TIBQuery ins(&db);
        ins.SetSQL("insert into T (ID, NAME) values (1, :N)");
        ins.ParamByName("N").SetAsString(QStringLiteral("äöü€"));
        ins.ExecSQL();
        ins.SetSQL(QStringLiteral("insert into T (ID, NAME) values (2, '12,5 m²')"));
        ins.ExecSQL();
        tr.Commit();

        TIBQuery q(&db);
        q.SetSQL(QStringLiteral("select ID, NAME from T where NAME in ('äöü€', '12,5 m²') order by ID"));
        q.Open();
        ASSERT_FALSE(q.Eof());
        EXPECT_EQ(q.FieldByName("NAME").AsString(), QStringLiteral("äöü€"));
        q.Next();
        ASSERT_FALSE(q.Eof());
        EXPECT_EQ(q.FieldByName("NAME").AsString(), QStringLiteral("12,5 m²"));
        q.Close();
        tr.Commit();
        db.Close();

        // The bytes stored are those of Windows-1252: ä E4, ö F6, ü FC, € 80, ² B2.
        EXPECT_EQ(t->scalar("select octet_length(NAME) from T where ID = 1").toInt(), 4);
        EXPECT_EQ(
            t->scalar("select list(ascii_val(substring(NAME from 1 for 1)) || ' ' || "
                      "ascii_val(substring(NAME from 2 for 1)) || ' ' || ascii_val(substring(NAME "
                      "from 3 for 1)) || ' ' || ascii_val(substring(NAME from 4 for 1))) from T where ID = 1")
                .toString(),
            QStringLiteral("228 246 252 128"));
        EXPECT_EQ(t->scalar("select ascii_val(substring(NAME from 7 for 1)) from T where ID = 2").toInt(),
                  178);
    }
}

TEST_F(FirebirdTest, RetainingCommitAndRollback) {
    auto other = t->connectAgain();
    TIBQuery ins(&t->db());
    ins.SetSQL("insert into T (ID, NAME) values (:ID, 'x')");
    ins.ParamByName("ID").SetAsInteger(1);
    ins.ExecSQL();
    t->tr().CommitRetaining();
    EXPECT_TRUE(t->tr().InTransaction());

    TIBQuery seen(other.db.get());
    seen.SetSQL("select count(*) from T");
    seen.Open();
    EXPECT_EQ(seen.Fields(0).AsInteger(), 1);

    ins.ParamByName("ID").SetAsInteger(2);
    ins.ExecSQL();
    t->tr().RollbackRetaining();
    EXPECT_TRUE(t->tr().InTransaction());
    EXPECT_EQ(t->scalar("select count(*) from T").toInt(), 1);
    seen.Close();
    seen.Open();
    EXPECT_EQ(seen.Fields(0).AsInteger(), 1);
}

TEST_F(FirebirdTest, GeneratorCountsAndErrorsCarryCodes) {
    const int64_t a = t->db().GenId("T_GEN");
    EXPECT_EQ(t->db().GenId("T_GEN"), a + 1);
    EXPECT_EQ(t->db().GenId("T_GEN", 0), a + 1);
    EXPECT_THROW(t->db().GenId("T_GEN; drop table T"), EDatabaseError);

    t->exec("insert into T (ID) values (1)");
    try {
        t->exec("insert into T (ID) values (1)");
        FAIL() << "duplicate key accepted";
    } catch (const EIBError& e) {
        EXPECT_TRUE(e.HasCode(335544665L)) << e.Message().toStdString(); // unique key violation
        EXPECT_EQ(e.SQLCode(), -803);
        EXPECT_EQ(e.SQLState(), "23000");
    }
    try {
        t->exec("select * from NICHT_DA");
        FAIL();
    } catch (const EIBError& e) {
        EXPECT_EQ(e.SQLCode(), -204);
        EXPECT_TRUE(e.Message().contains("NICHT_DA"));
    }
}

TEST_F(FirebirdTest, CatalogueProbes) {
    EXPECT_TRUE(t->db().TableExists("t"));
    EXPECT_FALSE(t->db().TableExists("U"));
    EXPECT_TRUE(t->db().ColumnExists("T", "name"));
    EXPECT_FALSE(t->db().ColumnExists("T", "NAME2"));
    EXPECT_EQ(t->db().ColumnLength("T", "NAME"), 40);
    EXPECT_EQ(t->db().ColumnLength("T", "NAME2"), -1);
    EXPECT_TRUE(t->db().GeneratorExists("T_GEN"));
    EXPECT_FALSE(t->db().CollationExists("MIETERLIST"));
    t->exec("create collation MIETERLIST for UTF8 from UNICODE 'NUMERIC-SORT=1'");
    EXPECT_TRUE(t->db().CollationExists("MIETERLIST"));
}

TEST_F(FirebirdTest, EditableDatasetWritesThroughItsStatements) {
    t->exec("insert into T (ID, NAME, BETRAG) values (1, 'Alt', 10)");
    TIBDataSet ds(&t->db());
    ds.SetSelectSQL("select ID, NAME, BETRAG, FLAG from T order by ID");
    ds.InsertSQL = "insert into T (ID, NAME, BETRAG, FLAG) values (:ID, :NAME, :BETRAG, 'J')";
    ds.ModifySQL = "update T set ID = :ID, NAME = :NAME, BETRAG = :BETRAG where ID = :OLD_ID";
    ds.DeleteSQL = "delete from T where ID = :OLD_ID";
    ds.RefreshSQL = "select FLAG from T where ID = :ID";
    ds.Open();
    ds.Append();
    ds.FieldByName("ID").SetAsInteger(2);
    ds.FieldByName("NAME").SetAsString("Neu");
    ds.FieldByName("BETRAG").SetAsString("1.234,56");
    ds.Post();
    EXPECT_EQ(ds.FieldByName("FLAG").AsString(), "J"); // re-read after the insert
    ASSERT_TRUE(ds.Locate("ID", 1));
    ds.Edit();
    ds.FieldByName("ID").SetAsInteger(5);
    ds.FieldByName("NAME").SetAsString("Geändert");
    ds.Post();
    EXPECT_EQ(t->scalar("select NAME from T where ID = 5").toString(), "Geändert");
    EXPECT_EQ(t->scalar("select BETRAG from T where ID = 2").toDouble(), 1234.56);
    ASSERT_TRUE(ds.Locate("NAME", "neu", {.CaseInsensitive = true}));
    ds.Delete();
    EXPECT_EQ(t->scalar("select count(*) from T").toInt(), 1);
    ds.Edit();
    ds.FieldByName("NAME").SetAsString("verworfen");
    ds.Cancel();
    EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Geändert");

    // Without a modify statement the dataset refuses to post and keeps the edit open.
    TIBQuery ro(&t->db());
    ro.SetSQL("select ID from T");
    ro.Open();
    ro.Edit();
    EXPECT_THROW(ro.Post(), EDatabaseError);
    EXPECT_EQ(ro.State(), TDataSetState::Edit);
}

// A row the dataset is told the table holds already is posted without a write; the dataset goes on
// as after any post.
TEST_F(FirebirdTest, UniDirectionalDatasetWritesEveryRowAndKeepsOnlyTheLast) {
    TIBDataSet ds(&t->db());
    ds.SetSelectSQL("select ID, NAME from T");
    ds.InsertSQL = "insert into T (ID, NAME) values (:ID, :NAME)";
    ds.UniDirectional = true;
    ds.Open();
    auto anhaengen = [&ds](int von, int bis) {
        for (int i = von; i <= bis; ++i) {
            ds.Append();
            ds.FieldByName("ID").SetAsInteger(i);
            ds.FieldByName("NAME").SetAsString(QStringLiteral("Zeile %1").arg(i));
            ds.Post();
        }
    };
    anhaengen(1, 3);
    EXPECT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 3);
    EXPECT_EQ(t->scalar("select count(*) from T").toInt(), 3);
    EXPECT_EQ(t->scalar("select NAME from T where ID = 2").toString(), "Zeile 2");

    std::vector<int> gefragt;
    ds.Gespeichert = [&gefragt](const TDataSet::Row& r) {
        gefragt.push_back(r[0].AsInteger());
        return r[0].AsInteger() == 5;
    };
    anhaengen(4, 6);
    EXPECT_EQ(gefragt, (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(ds.State(), TDataSetState::Browse);
    EXPECT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 6);
    EXPECT_EQ(t->scalar("select count(*) from T").toInt(), 5);
    EXPECT_EQ(t->scalar("select count(*) from T where ID = 5").toInt(), 0);
    EXPECT_EQ(t->scalar("select NAME from T where ID = 6").toString(), "Zeile 6");
}

// Opened without rows: the select's columns with their types, no row read; appended rows go to the
// table beside the stored ones. A statement without result columns is refused.
TEST_F(FirebirdTest, DatasetOpenedWithoutRowsHasTheColumnsAndAppends) {
    TIBQuery fuell(&t->db());
    fuell.SetSQL("insert into T (ID, NAME) values (:ID, 'alt')");
    for (int i : {1, 2}) {
        fuell.ParamByName("ID").SetAsInteger(i);
        fuell.ExecSQL();
    }
    TIBDataSet ds(&t->db());
    ds.SetSelectSQL("select ID, NAME from T where ID >= :VON");
    ds.InsertSQL = "insert into T (ID, NAME) values (:ID, :NAME)";
    ds.ParamByName("VON").SetAsInteger(1);
    ds.OpenOhneZeilen();
    ASSERT_TRUE(ds.Active());
    EXPECT_EQ(ds.RecordCount(), 0);
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.FieldNames(), QStringList({"ID", "NAME"}));
    EXPECT_EQ(ds.FieldByName("ID").DataType(), TFieldType::Integer);
    ds.Append();
    ds.FieldByName("ID").SetAsInteger(3);
    ds.FieldByName("NAME").SetAsString(QStringLiteral("neu"));
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(t->scalar("select count(*) from T").toInt(), 3);
    EXPECT_EQ(t->scalar("select NAME from T where ID = 3").toString(), "neu");
    ds.Close();
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 3);

    TIBQuery upd(&t->db());
    upd.SetSQL("update T set NAME = 'x' where ID = 1");
    EXPECT_THROW(upd.OpenOhneZeilen(), EDatabaseError);
    EXPECT_FALSE(upd.Active());
    EXPECT_EQ(t->scalar("select NAME from T where ID = 1").toString(), "alt");
}

// Stored dates and times are wall-clock values: daylight-saving time of the local zone changes
// neither the day number nor what is written and read back.
TEST_F(FirebirdTest, DateTimesKeepTheirWallClockInSummerTime) {
    const QByteArray alt = qgetenv("TZ");
    const bool bHatteTZ = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    tzset();
    const QDateTime sommer(QDate(2024, 7, 1), QTime(12, 0));
    ASSERT_EQ(sommer.offsetFromUtc(), 7200); // the zone is in effect

    TValue v(TFieldType::DateTime);
    v.SetAsDateTime(sommer);
    EXPECT_DOUBLE_EQ(v.AsFloat(), 45474.5); // 2024-07-01 is day 45474 after 30.12.1899
    TValue w(TFieldType::DateTime);
    w.SetAsFloat(45474.5);
    EXPECT_EQ(w.AsDateTime(), sommer);

    TIBQuery ins(&t->db());
    ins.SetSQL("insert into T (ID, DATUM, ZEIT) values (1, :DATUM, :ZEIT)");
    ins.ParamByName("DATUM").SetAsDate(QDate(2024, 3, 31)); // the day the clocks go forward
    ins.ParamByName("ZEIT").SetAsDateTime(sommer);
    ins.ExecSQL();
    EXPECT_EQ(t->scalar("select cast(ZEIT as varchar(30)) from T").toString(), "2024-07-01 12:00:00.0000");
    TIBQuery sel(&t->db());
    sel.SetSQL("select DATUM, ZEIT from T");
    sel.Open();
    EXPECT_EQ(sel.FieldByName("ZEIT").AsDateTime(), sommer);
    EXPECT_EQ(sel.FieldByName("DATUM").AsDate(), QDate(2024, 3, 31));
    EXPECT_DOUBLE_EQ(sel.FieldByName("DATUM").AsFloat(), 45382); // 45292 (1.1.2024) + 90
    sel.Close();

    if (bHatteTZ)
        qputenv("TZ", alt);
    else
        qunsetenv("TZ");
    tzset();
}

TEST_F(FirebirdTest, GeneratedUpdateStatementsUseTheKey) {
    t->exec("insert into T (ID, NAME) values (1, 'A')");
    TIBDataSet ds(&t->db());
    ds.SetSelectSQL("select t.*, 'x' as EXTRA from T t order by ID");
    ds.SetUpdateTable("T", "ID");
    ds.Open();
    ds.Edit();
    ds.FieldByName("ID").SetAsInteger(9);
    ds.FieldByName("NAME").SetAsString("B");
    ds.Post();
    ds.Append();
    ds.FieldByName("ID").SetAsInteger(2);
    ds.FieldByName("EXTRA").SetAsString("not a column");
    ds.Post();
    EXPECT_EQ(t->scalar("select list(ID || NAME) from T where ID = 9").toString(), "9B");
    EXPECT_EQ(t->scalar("select count(*) from T").toInt(), 2);
    ASSERT_TRUE(ds.Locate("ID", 9));
    ds.Delete();
    EXPECT_EQ(t->scalar("select count(*) from T").toInt(), 1);

    // Pointed at another table, the dataset writes there and no longer into T.
    t->exec("create table T2 (ID integer not null primary key, NAME varchar(40))");
    ds.Close();
    ds.SetSelectSQL("select ID, NAME from T2");
    ds.SetUpdateTable("T2", "ID");
    ds.Open();
    ds.Append();
    ds.FieldByName("ID").SetAsInteger(7);
    ds.Post();
    EXPECT_EQ(t->scalar("select count(*) from T2").toInt(), 1);
    EXPECT_EQ(t->scalar("select count(*) from T").toInt(), 1);
    // A changed statement text is prepared anew.
    ds.ModifySQL = "update T2 set NAME = 'fest' where ID = :OLD_ID";
    ds.Edit();
    ds.Post();
    EXPECT_EQ(t->scalar("select NAME from T2").toString(), "fest");
}

// A row read before another statement changed it: its post writes only what the row itself changed.
TEST_F(FirebirdTest, GeneratedUpdateWritesOnlyTheChangedColumns) {
    t->exec("insert into T (ID, NAME, BETRAG, ANTEIL, MEMO, BIN) values (1, 'A', 10.00, 0.5, 'm', 'b')");
    TIBDataSet ds(&t->db());
    ds.SetSelectSQL("select * from T order by ID");
    ds.SetUpdateTable("T", "ID");
    ds.Open();
    // Written behind the dataset's back, in the same transaction, after the row was read.
    TIBSQL other(&t->db());
    other.SetSQL("update T set BETRAG = 397.93, MEMO = 'neu', BIN = 'neu' where ID = 1");
    other.ExecQuery();
    const struct {
        const char* feld;
        std::function<void(TField&)> setzen;
        const char* sql;
        const char* erwartet;
    } faelle[] = {
        {"NAME", [](TField& f) { f.SetAsString("B"); }, "select NAME || '|' || BETRAG || '|' || MEMO from T",
         "B|397.93|neu"},
        {"ANTEIL", [](TField& f) { f.SetAsFloat(0.25); }, "select ANTEIL || '|' || BETRAG from T",
         "0.2500|397.93"},
        // Set to the value it has: nothing to write, the other values stay.
        {"NAME", [](TField& f) { f.SetAsString("B"); },
         "select NAME || '|' || BETRAG || '|' || cast(BIN as varchar(10)) from T", "B|397.93|neu"},
        // A change of the key moves the row, the other values stay.
        {"ID", [](TField& f) { f.SetAsInteger(5); }, "select ID || NAME || BETRAG from T", "5B397.93"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.feld);
        ds.Edit();
        f.setzen(ds.FieldByName(f.feld));
        ds.Post();
        EXPECT_EQ(t->scalar(f.sql).toString(), QString::fromLatin1(f.erwartet));
    }
}

TEST_F(FirebirdTest, ProcedureOutputAndCommandCursor) {
    t->exec("insert into T (ID, BETRAG) values (1, 2.5)");
    t->exec("insert into T (ID, BETRAG) values (2, 3.25)");
    TIBQuery ddl(&t->db());
    ddl.ParamCheck = false;
    ddl.SetSQL("create procedure SUMME (VON integer) returns (S numeric(18,2)) as begin "
               "select sum(BETRAG) from T where ID >= :VON into :S; suspend; end");
    ddl.ExecSQL();
    t->tr().CommitRetaining();

    TIBQuery ep(&t->db());
    ep.SetSQL("execute procedure SUMME :V");
    ep.ParamByName("V").SetAsInteger(1);
    ep.ExecSQL();
    EXPECT_EQ(ep.FieldByName("S").AsCurrency(), Currency::FromString("5,75"));

    TIBSQL cmd(&t->db());
    cmd.SetSQL("select ID from T order by ID");
    cmd.ExecQuery();
    int n = 0;
    for (; !cmd.Eof(); cmd.Next())
        n += cmd.FieldByName("ID").AsInteger();
    EXPECT_EQ(n, 3);
    cmd.SetSQL("update T set BETRAG = 0 where ID = :ID");
    cmd.ParamByName("ID").SetAsInteger(2);
    cmd.ExecQuery();
    EXPECT_EQ(cmd.RowsAffected(), 1);
}

TEST_F(FirebirdTest, BackupAndRestoreThroughServices) {
    for (int i = 1; i <= 50; ++i)
        t->exec(QStringLiteral("insert into T (ID, NAME, BETRAG) values (%1, 'Zeile %1 äö', %1.25)").arg(i));
    t->tr().Commit();
    const QString bak = t->folder() + "/test.fbk";
    const QString restored = t->folder() + "/restored.fdb";
    QStringList lines;
    TIBBackupService b;
    b.Params << "user_name=SYSDBA";
    b.Verbose = true;
    b.DatabaseName = t->path();
    b.BackupFile << bak + "=4096";
    b.Attach();
    b.Run([&](const QString& l) { lines << l; });
    b.Detach();
    EXPECT_TRUE(QFile::exists(bak));
    EXPECT_GT(lines.size(), 5);

    TIBRestoreService r;
    r.Params << "user_name=SYSDBA";
    r.Verbose = true;
    r.DatabaseName = restored;
    r.BackupFile << bak;
    r.PageSize = 4096;
    r.PageBuffers = 3000;
    r.Replace = true;
    r.UseAllSpace = true;
    lines.clear();
    r.Run([&](const QString& l) { lines << l; });
    r.Detach();
    EXPECT_GT(lines.size(), 5);

    TIBDatabase db;
    TIBTransaction tr(&db);
    db.DefaultTransaction = &tr;
    db.DatabaseName = restored;
    db.Params << "user_name=SYSDBA"
              << "lc_ctype=UTF8";
    db.Open();
    TIBQuery q(&db);
    q.SetSQL("select count(*), sum(BETRAG), max(NAME) from T");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 50);
    EXPECT_EQ(q.Fields(1).AsCurrency(), Currency::FromString("1287,50")); // 1275 + 50 * 0.25
    EXPECT_EQ(q.Fields(2).AsString(), "Zeile 9 äö");

    // A restore from a missing file reports an error.
    TIBRestoreService bad;
    bad.Params << "user_name=SYSDBA";
    bad.DatabaseName = t->folder() + "/x.fdb";
    bad.BackupFile << t->folder() + "/fehlt.fbk";
    EXPECT_THROW(bad.Run({}), EIBError);
}

TEST(SqlScriptTest, SplitsLikeIsql) {
    const auto st = SplitSqlScript("-- Kommentar\ncreate table A (X integer);\n"
                                   "insert into A values (1); /* ; */ insert into A values (2);\n"
                                   "SET TERM ^ ;\ncreate procedure P as begin exit; end^\nSET TERM ; ^\n"
                                   "insert into B values ('a;b''c');\nSET SQL DIALECT 3;\ncommit;");
    ASSERT_EQ(st.size(), 6u);
    EXPECT_EQ(st[0].Text, "create table A (X integer)");
    EXPECT_EQ(st[0].Line, 2);
    EXPECT_EQ(st[2].Text, "insert into A values (2)");
    EXPECT_EQ(st[3].Text, "create procedure P as begin exit; end");
    EXPECT_EQ(st[3].Line, 5);
    EXPECT_EQ(st[4].Text, "insert into B values ('a;b''c')");
    EXPECT_EQ(st[5].Text, "commit");
}

TEST_F(FirebirdTest, ScriptErrorsNameTheLine) {
    try {
        RunSqlScript(t->db(), "insert into T (ID) values (1);\n\ninsert into T (XX) values (2);",
                     "probe.sql");
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().startsWith("probe.sql, Zeile 3:")) << e.Message().toStdString();
    }
}

// Connection through the Firebird server the test run starts on port 3060.
TEST(FirebirdServerTest, ConnectsWithTestUserAndRefusesWrongPassword) {
    TARVION_NEEDS_TEST_SERVER();
    const QByteArray host = qgetenv("TARVION_TEST_FB_HOST");
    auto t = TestDatabase::Empty();
    t->exec("create table S (A integer)");
    t->exec("insert into S values (7)");
    t->exec("grant all on S to " + qEnvironmentVariable("TARVION_TEST_FB_USER"));
    t->tr().Commit();
    t->db().Close();
    const QString remote = QStringLiteral("%1/%2:%3")
                               .arg(QString(host), qEnvironmentVariable("TARVION_TEST_FB_PORT"), t->path());

    TIBDatabase db;
    TIBTransaction tr(&db);
    db.DefaultTransaction = &tr;
    db.DatabaseName = remote;
    db.Params << "user_name=" + qEnvironmentVariable("TARVION_TEST_FB_USER")
              << "password=" + qEnvironmentVariable("TARVION_TEST_FB_PASSWORD") << "lc_ctype=UTF8";
    db.Open();
    TIBQuery q(&db);
    q.SetSQL("select A from S");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 7);
    db.Close();

    TIBDatabase bad;
    bad.DatabaseName = remote;
    bad.Params << "user_name=" + qEnvironmentVariable("TARVION_TEST_FB_USER") << "password=falsch"
               << "lc_ctype=UTF8";
    try {
        bad.Open();
        FAIL() << "wrong password accepted";
    } catch (const EIBError& e) {
        EXPECT_TRUE(e.HasCode(335544472L)) << e.Message().toStdString(); // login refused
        EXPECT_FALSE(bad.Connected());
    }
}

} // namespace

namespace {

// One user of a database through the test server: its connection, transaction and a dataset over
// the row of table P with key 1.
struct Benutzer {
    explicit Benutzer(const QString& remote) : tr(&db), ds(&db, &tr) {
        db.DefaultTransaction = &tr;
        db.DatabaseName = remote;
        db.Params << "user_name=" + qEnvironmentVariable("TARVION_TEST_FB_USER")
                  << "password=" + qEnvironmentVariable("TARVION_TEST_FB_PASSWORD") << "lc_ctype=UTF8";
        db.Open();
        ds.objectName = "P";
        ds.SetSQL("select * from P where NR = 1");
        ds.SetUpdateTable("P", "NR");
        ds.Open();
    }
    void aendern(const char* feld, const QString& wert) {
        ds.Edit();
        ds.FieldByName(feld).SetAsString(wert);
    }
    TIBDatabase db;
    TIBTransaction tr;
    TIBQuery ds;
};

} // namespace

// Two users save the same row through the server: changes of different columns both stay; a column
// both changed gives the second a German conflict with his input kept, and his second save wins.
TEST(FirebirdServer, ConcurrentSavesOfOneRowLoseNothing) {
    TARVION_NEEDS_TEST_SERVER();
    auto t = TestDatabase::Empty();
    t->exec("create table P (NR integer not null primary key, NAME varchar(40), TEL varchar(20))");
    t->exec("insert into P values (1, 'Albers', '111')");
    t->exec("grant all on P to " + qEnvironmentVariable("TARVION_TEST_FB_USER"));
    t->tr().Commit();
    t->db().Close();
    const QString remote = QStringLiteral("%1/%2:%3")
                               .arg(qEnvironmentVariable("TARVION_TEST_FB_HOST"),
                                    qEnvironmentVariable("TARVION_TEST_FB_PORT"), t->path());
    Benutzer a(remote), b(remote);
    auto gespeichert = [&](const char* feld) {
        Benutzer c(remote);
        return c.ds.FieldByName(feld).AsString();
    };

    // Different columns: both saves stay.
    a.aendern("NAME", "Albers-Berg");
    ASSERT_NO_THROW(a.ds.Post());
    a.tr.CommitRetaining();
    b.aendern("TEL", "222");
    ASSERT_NO_THROW(b.ds.Post());
    b.tr.CommitRetaining();
    EXPECT_EQ(gespeichert("NAME"), "Albers-Berg");
    EXPECT_EQ(gespeichert("TEL"), "222");
    EXPECT_EQ(b.ds.FieldByName("NAME").AsString(), "Albers-Berg");

    // The same column, the first save committed: the second is told, keeps his input, the first stays.
    // (The first user's row still shows the old number: his own stale change is refused as well.)
    a.aendern("TEL", "333");
    EXPECT_THROW(a.ds.Post(), ESatzKonflikt);
    a.tr.RollbackRetaining();
    a.ds.Cancel();
    a.ds.Close();
    a.ds.Open();
    a.aendern("TEL", "333");
    ASSERT_NO_THROW(a.ds.Post());
    a.tr.CommitRetaining();
    b.aendern("TEL", "444");
    try {
        b.ds.Post();
        ADD_FAILURE() << "no conflict";
    } catch (const ESatzKonflikt& e) {
        EXPECT_TRUE(e.Message().startsWith("Ein anderer Benutzer hat diesen Datensatz inzwischen geändert"))
            << e.Message().toStdString();
    }
    b.tr.RollbackRetaining();
    EXPECT_EQ(b.ds.State(), TDataSetState::Edit);
    EXPECT_EQ(b.ds.FieldByName("TEL").AsString(), "444");
    EXPECT_EQ(gespeichert("TEL"), "333");
    // Saved again knowingly, his value replaces the other one.
    ASSERT_NO_THROW(b.ds.Post());
    b.tr.CommitRetaining();
    EXPECT_EQ(gespeichert("TEL"), "444");

    // The first save not yet committed: the second is told at once and keeps his input.
    a.ds.Close();
    a.ds.Open();
    a.aendern("NAME", "Claasen");
    ASSERT_NO_THROW(a.ds.Post());
    b.aendern("NAME", "Dierks");
    EXPECT_THROW(b.ds.Post(), ESatzKonflikt);
    b.tr.RollbackRetaining();
    EXPECT_EQ(b.ds.FieldByName("NAME").AsString(), "Dierks");
    a.tr.CommitRetaining();
    EXPECT_EQ(gespeichert("NAME"), "Claasen");

    // A save that changes nothing neither waits for nor disturbs a user whose change is not committed.
    b.ds.Cancel();
    b.ds.Close();
    b.ds.Open();
    a.aendern("TEL", "555");
    ASSERT_NO_THROW(a.ds.Post());
    b.ds.Edit();
    EXPECT_NO_THROW(b.ds.Post());
    b.tr.CommitRetaining();
    a.tr.CommitRetaining();
    EXPECT_EQ(gespeichert("TEL"), "555");
}

// A post that another user's uncommitted change refuses can stay marked in its record: the record
// shows the input, moving through the rows does not post it, a post of the marks while the row is still
// held is refused and keeps them, and once the row is free the marks are written beside the other
// user's change. A state taken before a post is put back after the rollback, pending again.
TEST(FirebirdServer, ARefusedPostStaysMarkedUntilItCanBeWritten) {
    TARVION_NEEDS_TEST_SERVER();
    auto t = TestDatabase::Empty();
    t->exec("create table P (NR integer not null primary key, NAME varchar(40), TEL varchar(20))");
    t->exec("insert into P values (1, 'Albers', '111')");
    t->exec("insert into P values (2, 'Berg', '222')");
    t->exec("grant all on P to " + qEnvironmentVariable("TARVION_TEST_FB_USER"));
    t->tr().Commit();
    t->db().Close();
    const QString remote = QStringLiteral("%1/%2:%3")
                               .arg(qEnvironmentVariable("TARVION_TEST_FB_HOST"),
                                    qEnvironmentVariable("TARVION_TEST_FB_PORT"), t->path());
    Benutzer a(remote), b(remote);
    b.ds.Close();
    b.ds.SetSQL("select * from P order by NR");
    b.ds.Open();
    auto gespeichert = [&](int nr) {
        Benutzer c(remote);
        c.ds.Close();
        c.ds.SetSQL(QString("select * from P where NR = %1").arg(nr));
        c.ds.Open();
        return c.ds.FieldByName("NAME").AsString() + "|" + c.ds.FieldByName("TEL").AsString();
    };

    a.aendern("TEL", "333");
    ASSERT_NO_THROW(a.ds.Post());
    b.aendern("NAME", "Claasen");
    EXPECT_THROW(b.ds.Post(), ESatzKonflikt);
    b.ds.Vormerken();
    EXPECT_EQ(b.ds.State(), TDataSetState::Browse);
    EXPECT_TRUE(b.ds.Vorgemerkt());
    // Moving on posts nothing; row 2 is saved on its own.
    b.ds.Next();
    EXPECT_FALSE(b.ds.Vorgemerkt());
    b.aendern("NAME", "Dierks");
    ASSERT_NO_THROW(b.ds.Post());
    b.ds.First();
    EXPECT_EQ(b.ds.FieldByName("NAME").AsString(), "Claasen");
    EXPECT_THROW(b.ds.VorgemerktePosten(), ESatzKonflikt);
    EXPECT_TRUE(b.ds.HatVorgemerkte());
    EXPECT_EQ(b.ds.FieldByName("NAME").AsString(), "Claasen");
    b.tr.CommitRetaining();
    EXPECT_EQ(gespeichert(1), "Albers|111");
    EXPECT_EQ(gespeichert(2), "Dierks|222");

    a.tr.CommitRetaining();
    ASSERT_NO_THROW(b.ds.VorgemerktePosten());
    EXPECT_FALSE(b.ds.HatVorgemerkte());
    b.tr.CommitRetaining();
    EXPECT_EQ(gespeichert(1), "Claasen|333");

    // A post undone by a rollback to a savepoint: the state before it is the edit again.
    b.aendern("TEL", "444");
    const TDataSet::TStand stand = b.ds.Stand();
    auto sql = [&](const char* text) {
        TIBSQL q(&b.db, &b.tr);
        q.SetSQL(text);
        q.ExecQuery();
    };
    sql("savepoint VORHER");
    ASSERT_NO_THROW(b.ds.Post());
    sql("rollback to savepoint VORHER");
    b.ds.StandZurueck(stand);
    EXPECT_EQ(b.ds.State(), TDataSetState::Edit);
    EXPECT_EQ(b.ds.FieldByName("TEL").AsString(), "444");
    ASSERT_NO_THROW(b.ds.Post());
    b.tr.CommitRetaining();
    EXPECT_EQ(gespeichert(1), "Claasen|444");
}
