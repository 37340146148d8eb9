// The start data of the shipped databases: template chart 13, key templates, settings row, bank
// directory, the sample house 997 and the reports database, each on a fresh copy of the file.

#include "platform/db/IBQuery.h"
#include "tests/support/TestDb.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <map>
#include <vector>

using testsupport::TestDatabase;

// Readable failure messages.
void PrintTo(const Currency& c, std::ostream* os) {
    *os << c.ToString(2).toStdString();
}
// Google Test finds PrintTo by argument-dependent lookup, so this overload has to stay in the
// global namespace with QString. Inside the unnamed namespace below it would not be found, and
// failures would print QString in the default form.
void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Expected amounts are written with a decimal comma and no thousands separator, as in "1380,00".
// Whole numbers such as "100" are used as well.
Currency money(const char* text) {
    return Currency::FromString(QString::fromUtf8(text));
}

// Google Test builds a new fixture object for each TEST_F, so every test gets its own database
// member. That is why one test below may delete bookings while the balance test still finds them,
// whatever the order of the tests.
class StartData : public ::testing::Test {
protected:
    // Declared in the fixture, so it outlives the queries a test body holds in local variables;
    // each of those keeps a pointer to its database.
    TestDatabase t;

    // The caller owns the returned query, which is already open. It must not be kept longer than
    // the fixture, because it works on the fixture's database.
    std::unique_ptr<TIBQuery> open(const QString& sql) {
        auto q = std::make_unique<TIBQuery>(&t.db());
        q->SetSQL(sql);
        q->Open();
        return q;
    }
    // The temporary query lives until the end of the full expression, so the number is read before
    // the query is destroyed. The SQL has to put the wanted number into the first column, as a
    // count(*) without grouping does in its single row.
    int count(const QString& sql) { return open(sql)->Fields(0).AsInteger(); }
    // Works like count(), for money. A sum() over no rows is NULL in SQL, not zero; balance()
    // below therefore wraps its sums in coalesce.
    Currency amount(const QString& sql) { return open(sql)->Fields(0).AsCurrency(); }
    // Debits minus credits of an account of the sample house, summed from its bookings.
    Currency balance(int knr) {
        // RDB$DATABASE is Firebird's one-row system table, so the expression yields exactly one
        // row. Each coalesce is needed because NULL minus a number is NULL: an account booked on
        // one side only would otherwise have no balance. arg() replaces both places marked %1. For
        // bank account 1200 the result is 8820.00 - 8783.50 = 36.50.
        return amount(
            QStringLiteral(
                "select coalesce((select sum(betrag) from buchung where onrsoll = 997 and ksoll = %1), 0)"
                " - coalesce((select sum(betrag) from buchung where onrhaben = 997 and khaben = %1), 0)"
                " from rdb$database")
                .arg(knr));
    }
};

// ISO 13616 check: the IBAN with its first four characters moved to the end, letters as 10..35,
// read as a number, leaves 1 when divided by 97.
int ibanRemainder(const QString& iban) {
    // DE70370501981015963478 becomes 370501981015963478DE70: country code and check digits go to
    // the end. The IBAN must come without blanks, since the loop below takes whatever is not a
    // digit for a letter.
    const QString s = iban.mid(4) + iban.left(4);
    // The whole number would have more than 20 digits and fit no integer type, so only the
    // remainder is carried along from character to character.
    int r = 0;
    for (QChar c : s) {
        // 'A' gives 10 and 'Z' gives 35, so D counts as 13 and E as 14. Lower-case letters give
        // the same values.
        const int v = c.isDigit() ? c.digitValue() : c.toUpper().unicode() - 'A' + 10;
        // A letter stands for two decimal digits and therefore shifts the remainder by 100, a
        // digit by 10. With r = 5 a following D gives (5 * 100 + 13) % 97 = 28. As r stays below
        // 97, the intermediate value never exceeds 96 * 100 + 35 = 9635.
        r = v >= 10 ? (r * 100 + v) % 97 : (r * 10 + v) % 97;
    }
    return r;
}

// ---------------------------------------------------------------- template chart 13

TEST_F(StartData, ChartThirteenHasItsKeysAndAccounts) {
    EXPECT_EQ(open("select name from musterkr where mkrnr = 13")->Fields(0).AsString(),
              "Muster-Kontenrahmen Brennik");
    // Count, distinct count, minimum and maximum together prove that the numbers run from 1 to 49
    // without a gap or a duplicate; none of the four would do so alone.
    auto keys = open("select count(*), count(distinct nr), min(nr), max(nr) from buschlu where mkrnr = 13");
    EXPECT_EQ(keys->Fields(0).AsInteger(), 49);
    EXPECT_EQ(keys->Fields(1).AsInteger(), 49);
    EXPECT_EQ(keys->Fields(2).AsInteger(), 1);
    EXPECT_EQ(keys->Fields(3).AsInteger(), 49);
    // The same proof for 50 to 99. The two tables share no number, so a key number alone tells
    // which table it belongs to.
    auto owner = open("select count(*), count(distinct nr), min(nr), max(nr) from euschlu where mkrnr = 13");
    EXPECT_EQ(owner->Fields(0).AsInteger(), 50);
    EXPECT_EQ(owner->Fields(1).AsInteger(), 50);
    EXPECT_EQ(owner->Fields(2).AsInteger(), 50);
    EXPECT_EQ(owner->Fields(3).AsInteger(), 99);
    // 39 accounts are the 37 cost accounts 40000 to 40036 plus the two interest accounts 38000 and
    // 68900. Only 38000 has KBEW 'N', which is why the next count is one lower.
    EXPECT_EQ(count("select count(*) from stammkto where onr = 13"), 39);
    // A new rental house takes the accounts below 100000 for residents: 40000..40036 and 68900.
    EXPECT_EQ(
        count(
            "select count(*) from stammkto where onr = 13 and (kbew = 'J' or kbew is null) and knr < 100000"),
        38);
    // The house cost grid and the statement find all 37 cost accounts.
    EXPECT_EQ(count("select count(*) from stammkto where onr = 13 and knr between 40000 and 40036 and "
                    "kklasse = 1 and ea = 1"),
              37);
}

// One expected key row. Both key tables are read with the same column list, so a single type
// serves for both and the table name is part of the data.
struct KeyRow {
    const char* table;
    int nr;
    const char* bez;
    // Empty text and NULL are different expectations here: key 31 is listed with "", key 46 with
    // nullptr.
    const char* einheit; // nullptr: NULL
    int art;
    const char* weg;
    const char* zaehler; // nullptr: NULL
    int zsumme;
};

TEST_F(StartData, ChartThirteenKeyRowsAsListed) {
    // A selection from both tables, not the full list; that the numbers are complete is shown by
    // the test before. BUSCHLU rows have numbers up to 49, EUSCHLU rows from 50.
    const KeyRow rows[] = {
        {"BUSCHLU", 1, "--", "m²", 1, "N", "N", 0},
        {"BUSCHLU", 2, "Personentage", "PxT", 2, "N", "N", 0},
        {"BUSCHLU", 3, "Wohnfläche", "m²", 1, "N", "N", 0},
        {"BUSCHLU", 5, "Punkte", "Einh.", 1, "N", "N", 0},
        {"BUSCHLU", 6, "Prozent", "%", 1, "N", "N", 1},
        {"BUSCHLU", 7, "Verbrauch", "m³", 4, "N", "J", 2},
        {"BUSCHLU", 8, "Personen+Räume", "Einh.", 2, "N", "N", 4},
        {"BUSCHLU", 11, "Brutto DK2", "EUR", 3, "N", "N", 32},
        {"BUSCHLU", 29, "Netto DK10", "EUR", 3, "N", "N", 0},
        {"BUSCHLU", 30, "x Tage", "xT", 2, "N", "N", 0},
        {"BUSCHLU", 31, "", "", 3, "N", "N", 0},
        {"BUSCHLU", 46, "Frei", nullptr, 1, "N", "N", 0},
        {"BUSCHLU", 47, "Verwalterabr.", "VA", 1, "N", "N", 0},
        {"BUSCHLU", 49, "Personentage", "PxT", 2, "N", "N", 0},
        {"EUSCHLU", 50, "Wohnfläche", "m²", 1, "N", nullptr, 0},
        {"EUSCHLU", 52, "Eigentumsanteil", "MEA", 1, "N", nullptr, 0},
        {"EUSCHLU", 53, "Ext. Heizkosten", "EUR", 3, "N", nullptr, 0},
        {"EUSCHLU", 55, "Kaltw. Zähler", "m³", 4, "J", "J", 1},
        {"EUSCHLU", 56, "Wärme Zähler", "Einh.", 4, "J", "J", 2},
        {"EUSCHLU", 60, "Freier Zähler", "-", 4, "J", "J", 32},
        {"EUSCHLU", 63, "Aufzug", "ET", 1, "N", nullptr, 0},
        {"EUSCHLU", 64, "Frei", nullptr, 1, "N", nullptr, 0},
        {"EUSCHLU", 98, "Personentage", "PxT", 2, "N", nullptr, 0},
    };
    for (const KeyRow& r : rows) {
        // Names table and number in each failure message, which would otherwise not tell the row
        // of the loop.
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(r.table).arg(r.nr).toStdString());
        // The table name has to be put into the SQL text, because a query parameter can only stand
        // for a value.
        auto q = open(QStringLiteral("select bez, einheit, art, weg, zaehler, zsumme, verwendet, onr from %1"
                                     " where mkrnr = 13 and nr = %2")
                          .arg(r.table)
                          .arg(r.nr));
        // ASSERT, not EXPECT: the field checks below need a row to read. A failure here ends the
        // whole test, so the remaining rows are not checked either.
        ASSERT_EQ(q->RecordCount(), 1);
        EXPECT_EQ(q->FieldByName("BEZ").AsString(), QString::fromUtf8(r.bez));
        // A null pointer must not reach the text comparison, so NULL is asked for in a branch of
        // its own.
        if (r.einheit)
            EXPECT_EQ(q->FieldByName("EINHEIT").AsString(), QString::fromUtf8(r.einheit));
        else
            EXPECT_TRUE(q->FieldByName("EINHEIT").IsNull());
        EXPECT_EQ(q->FieldByName("ART").AsInteger(), r.art);
        EXPECT_EQ(q->FieldByName("WEG").AsString(), r.weg);
        if (r.zaehler)
            EXPECT_EQ(q->FieldByName("ZAEHLER").AsString(), r.zaehler);
        else
            EXPECT_TRUE(q->FieldByName("ZAEHLER").IsNull());
        EXPECT_EQ(q->FieldByName("ZSUMME").AsInteger(), r.zsumme);
        EXPECT_TRUE(q->FieldByName("VERWENDET").IsNull());
        // A chart row belongs to the chart through MKRNR and to no house. The same tables also
        // hold the templates with ONR -1 and the keys of house 997, so a value in ONR here would
        // mix the sets.
        EXPECT_TRUE(q->FieldByName("ONR").IsNull());
    }
}

TEST_F(StartData, ChartThirteenAccountRowsAsListed) {
    struct Row {
        int knr;
        const char* kbez;
        // Expected KUSCHLNR1, a key number from BUSCHLU. From 40027 on the listed accounts run in
        // step with the keys: 40027 has key 10, and nine accounts later 40036 has key 19. The
        // freely definable accounts have -1.
        int key;
        // In this list 1 goes with a real key and 3 with key -1.
        int kkstnr;
    };
    const Row rows[] = {
        {40000, "Gartenarbeiten", 3, 1},    {40001, "Straßenreinigung", 3, 1},
        {40004, "Müllbeseitigung", 2, 1},   {40006, "Aufzugskosten", 6, 1},
        {40011, "Bankgebühren", 5, 1},      {40018, "Aufzugskosten", 4, 1},
        {40020, "Wasser/Abwasser", 8, 1},   {40021, "Frei definierbar", -1, 3},
        {40025, "Frei definierbar", -1, 3}, {40026, "Heizkosten", 9, 1},
        {40027, "Sonstige Kosten1", 10, 1}, {40036, "Sonstige Kosten10", 19, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.knr);
        // STAMMKTO holds the chart number 13 in ONR, whereas the key tables hold it in MKRNR.
        auto q = open(QStringLiteral("select * from stammkto where onr = 13 and knr = %1").arg(r.knr));
        ASSERT_EQ(q->RecordCount(), 1);
        EXPECT_EQ(q->FieldByName("KBEZ").AsString(), QString::fromUtf8(r.kbez));
        EXPECT_EQ(q->FieldByName("KUSCHLNR1").AsInteger(), r.key);
        EXPECT_EQ(q->FieldByName("KUSCHLNR2").AsInteger(), -1);
        EXPECT_EQ(q->FieldByName("KUSCHLPROZ1").AsInteger(), 10000);
        EXPECT_EQ(q->FieldByName("KKSTNR").AsInteger(), r.kkstnr);
        EXPECT_EQ(q->FieldByName("KVERTEILUNG").AsString(), "J");
        EXPECT_EQ(q->FieldByName("KBEW").AsString(), "J");
        // The account number is stored a second time as text, and the two must agree.
        EXPECT_EQ(q->FieldByName("KNRSTR").AsString(), QString::number(r.knr));
        EXPECT_EQ(q->FieldByName("IHEIZEXT").AsInteger(), -1);
        EXPECT_EQ(q->FieldByName("SOLL_IN_NK").AsInteger(), -1);
    }
    // The one account of the chart that the resident condition (KBEW 'J' or NULL) leaves out. It
    // is checked apart from the loop because almost all of its values differ from the cost
    // accounts.
    auto zins = open("select * from stammkto where onr = 13 and knr = 38000");
    ASSERT_EQ(zins->RecordCount(), 1);
    EXPECT_EQ(zins->FieldByName("KBEZ").AsString(), "Zinsertrag Rücklagen");
    EXPECT_EQ(zins->FieldByName("KBEW").AsString(), "N");
    // 49 is the highest number in BUSCHLU, so the account points to a key that exists in the
    // chart.
    EXPECT_EQ(zins->FieldByName("KUSCHLNR1").AsInteger(), 49);
    EXPECT_EQ(zins->FieldByName("KKLASSE").AsInteger(), 19);
    EXPECT_EQ(zins->FieldByName("EA").AsInteger(), 2);
    EXPECT_EQ(zins->FieldByName("KVERTEILUNG").AsString(), "N");
    // Lies outside the cost range 40000 to 40036 but counts among the resident accounts. Key -1
    // together with KKSTNR 3 is the same pairing as on the freely definable accounts 40021 and
    // 40025.
    auto ertrag = open("select * from stammkto where onr = 13 and knr = 68900");
    ASSERT_EQ(ertrag->RecordCount(), 1);
    EXPECT_EQ(ertrag->FieldByName("KBEZ").AsString(), "Zinserträge");
    EXPECT_EQ(ertrag->FieldByName("KBEW").AsString(), "J");
    EXPECT_EQ(ertrag->FieldByName("KUSCHLNR1").AsInteger(), -1);
    EXPECT_EQ(ertrag->FieldByName("KKSTNR").AsInteger(), 3);
    EXPECT_EQ(ertrag->FieldByName("KVERTEILUNG").AsString(), "J");
    EXPECT_TRUE(ertrag->FieldByName("IFREI1").IsNull());
}

// The key templates (ONR -1) and the keys of the sample house are the keys of chart 13; a house
// stores empty units and meter flags as '' and 'N', as the key copy writes them.
TEST_F(StartData, KeyTemplatesAndSampleHouseKeysFollowChartThirteen) {
    // The table name goes into the SQL twice where a table is joined to itself, once for the rows
    // under test and once for the chart rows.
    for (const char* table : {"BUSCHLU", "EUSCHLU"}) {
        SCOPED_TRACE(table);
        // The same sizes as in the chart. These counts are needed beside the comparisons below: a
        // row that is missing cannot differ from its partner, so the join alone would not notice
        // it.
        const int n = QString::fromLatin1(table) == "BUSCHLU" ? 49 : 50;
        EXPECT_EQ(
            count(QStringLiteral("select count(*) from %1 where onr = -1 and mkrnr is null").arg(table)), n);
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where onr = 997").arg(table)), n);
        // Counts differing rows, so zero is the good result. "is distinct from" treats two NULLs
        // as equal and NULL against a value as different; with <> such a pair would give NULL and
        // drop out of the count unseen.
        EXPECT_EQ(count(QStringLiteral(
                            "select count(*) from %1 t join %1 c on c.mkrnr = 13 and c.nr = t.nr"
                            " where t.onr = -1 and (t.bez is distinct from c.bez or t.einheit is distinct "
                            "from c.einheit"
                            " or t.art is distinct from c.art or t.weg is distinct from c.weg"
                            " or t.zaehler is distinct from c.zaehler or t.zsumme is distinct from c.zsumme)")
                            .arg(table)),
                  0);
        // The same comparison with the house's way of storing NULL applied to the chart side: key
        // 46 has a NULL unit in the chart and must have '' here, key 50 has a NULL ZAEHLER and
        // must have 'N'.
        EXPECT_EQ(
            count(QStringLiteral(
                      "select count(*) from %1 h join %1 c on c.mkrnr = 13 and c.nr = h.nr"
                      " where h.onr = 997 and (h.bez is distinct from c.bez or h.art is distinct from c.art"
                      " or h.weg is distinct from c.weg or h.zsumme is distinct from c.zsumme"
                      " or h.einheit is distinct from coalesce(c.einheit, '')"
                      " or h.zaehler is distinct from coalesce(c.zaehler, 'N'))")
                      .arg(table)),
            0);
    }
}

// ---------------------------------------------------------------- settings, VAT, banks

TEST_F(StartData, SettingsRowAndVatRates) {
    // Counted without a condition, so a second settings row under another number would fail here
    // although the query for number 1 would still find its row.
    EXPECT_EQ(count("select count(*) from status"), 1);
    auto s = open("select * from status where nr = 1");
    ASSERT_EQ(s->RecordCount(), 1);
    EXPECT_EQ(s->FieldByName("LAND").AsInteger(), 1);
    EXPECT_EQ(s->FieldByName("GELDSYMBOL").AsString(), "€");
    EXPECT_EQ(s->FieldByName("ABRNACHKOMMASTELLEN").AsInteger(), 2);
    // This table stores the rates as fractions, 0.19 for 19 percent, while USTSAETZE further down
    // stores whole percent figures.
    EXPECT_EQ(s->FieldByName("MWSTSATZ1").AsCurrency(), money("0,19"));
    EXPECT_EQ(s->FieldByName("MWSTSATZ2").AsCurrency(), money("0,07"));
    // All ten rate columns must hold a value, including those whose amount is not checked here.
    for (int i = 1; i <= 10; ++i)
        EXPECT_FALSE(s->FieldByName(QStringLiteral("MWSTSATZ%1").arg(i)).IsNull()) << i;
    auto u = open("select * from ustsaetze where nr = 1");
    ASSERT_EQ(u->RecordCount(), 1);
    // The position is the column number less one: rates[4] = 19 belongs to SATZ5. The first and
    // the last slot are zero.
    const char* rates[] = {"0", "5", "7", "16", "19", "0"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(u->FieldByName(QStringLiteral("SATZ%1").arg(i + 1)).AsCurrency(), money(rates[i])) << i + 1;
}

TEST_F(StartData, BankDirectoryCodesAgree) {
    // Every record of the Bundesbank's file is a German row; branches carry no BIC of their own.
    QFile blz(QStringLiteral(TARVION_BLZ_FILE));
    ASSERT_TRUE(blz.open(QIODevice::ReadOnly));
    // Counts the lines that hold text. Trimming removes the line end, so a blank last line is not
    // taken for a record.
    int saetze = 0;
    while (!blz.atEnd())
        if (blz.readLine().trimmed().size() > 0) ++saetze;
    EXPECT_EQ(count("select count(*) from onlbblz where land = '1'"), saetze);
    // Without a lower bound an empty file and an empty table would agree at 0 and pass.
    EXPECT_GT(saetze, 10000);

    // Rows without a BIC are left out, so the map below knows only codes to which the user's
    // directory can be compared.
    auto codes = open("select blz, nblz, bic, land from onlbblz where bic is not null");
    // Bank code without blanks to BIC, filled in the first loop and looked up in the second. If a
    // code occurs more than once, the BIC read last stays.
    std::map<QString, QString> bicOf;
    // Four letters, the country, two more characters and an optional group of three: 8 or 11
    // characters in all, with nothing before or after.
    const QRegularExpression bic(QStringLiteral("^[A-Z]{4}(DE|AT|CH)[A-Z0-9]{2}([A-Z0-9]{3})?$"));
    for (codes->First(); !codes->Eof(); codes->Next()) {
        const QString blz = codes->FieldByName("BLZ").AsString();
        const QString land = codes->FieldByName("LAND").AsString();
        SCOPED_TRACE(blz.toStdString());
        // Must hold before the country check further down, which takes every value other than 1
        // and 2 for Switzerland.
        ASSERT_TRUE(land == "1" || land == "2" || land == "3");
        if (land == "1") EXPECT_EQ(blz.size(), 8);
        if (land == "2") EXPECT_EQ(blz.size(), 5);
        const QString nblz = codes->FieldByName("NBLZ").AsString();
        // NBLZ is either the single character 0 or eight characters long, for rows of all three
        // countries.
        EXPECT_TRUE(nblz == "0" || nblz.size() == 8) << nblz.toStdString();
        const QString b = codes->FieldByName("BIC").AsString();
        EXPECT_TRUE(bic.match(b).hasMatch()) << b.toStdString();
        // Characters 5 and 6 of a BIC are the country code. The pattern above accepts any of the
        // three countries; this ties the code to the LAND of the same row.
        EXPECT_EQ(b.mid(4, 2), land == "1" ? "DE" : land == "2" ? "AT" : "CH");
        bicOf[blz] = b;
    }
    // The user's directory: German codes in the 3-3-2 form, each code known with the same BIC.
    auto own = open("select bank, blz, bic from bankort where art = 0");
    // With an empty directory the loop below would check nothing and pass.
    ASSERT_GE(own->RecordCount(), 5);
    const QRegularExpression german(QStringLiteral("^\\d{3} \\d{3} \\d{2}$"));
    for (own->First(); !own->Eof(); own->Next()) {
        const QString blz = own->FieldByName("BLZ").AsString();
        SCOPED_TRACE(own->FieldByName("BANK").AsString().toStdString());
        // Five digits without blanks are accepted too, the length that codes with LAND 2 have in
        // the large directory.
        EXPECT_TRUE(german.match(blz).hasMatch() || QRegularExpression("^\\d{5}$").match(blz).hasMatch());
        // ONLBBLZ stores codes without blanks: "370 501 98" is looked up as "37050198". remove()
        // changes the string it is called on, hence the copy of the constant.
        const QString digits = QString(blz).remove(' ');
        // Checked before the access in the next line, because operator[] of a map would add an
        // unknown code with an empty BIC.
        ASSERT_TRUE(bicOf.count(digits));
        EXPECT_EQ(own->FieldByName("BIC").AsString(), bicOf[digits]);
    }
}

// ---------------------------------------------------------------- the sample house 997

TEST_F(StartData, SampleHouseIsListedWithLetterTextsLandlordAndBank) {
    // Read through the stored procedure instead of OBJEKTE, so the test fails if the procedure
    // does not return the house, even when its row exists.
    auto h = open("select * from get_hauslist(-1, -1) where onr = 997");
    ASSERT_EQ(h->RecordCount(), 1);
    EXPECT_EQ(h->FieldByName("OBEZ").AsString(), "Muster-Mietshaus");
    auto o = open("select * from objekte where onr = 997");
    // The accounting period is the calendar year 2025. The tenancies, balances and person-days in
    // the tests below are all reckoned for this year.
    EXPECT_EQ(o->FieldByName("BKVON").AsDate(), QDate(2025, 1, 1));
    EXPECT_EQ(o->FieldByName("BKBIS").AsDate(), QDate(2025, 12, 31));
    for (const char* col : {"ABRNKEINLTEXT", "ABRNKABSCHLTEXTGUTH", "ABRNKABSCHLTEXTNACHZ", "ABRWEGEINLTEXT",
                            "ABRWEGABSCHLTEXTGUTH", "ABRWEGABSCHLTEXTNACHZ", "WIPLEINLTEXT", "WIPLABSCHLTEXT",
                            "ABRWEGANSCHREIBEN_EINL", "ABRWEGANSCHREIBEN_NACHZ", "ABRWEGANSCHREIBEN_GUTH",
                            "ABRWEGANSCHREIBEN_ABSCHL"})
        EXPECT_GT(o->FieldByName(col).AsString().trimmed().size(), 40) << col;
    EXPECT_EQ(count("select count(*) from verwalter v join objekte o on o.verwnr = v.nr where o.onr = 997"),
              1);

    // The direct-debit bank: a valid IBAN made of its bank code and account, the BIC of the code,
    // booked in the house under account 1200.
    auto b = open("select b.* from banken b join objekte o on o.levbanknr = b.nr where o.onr = 997");
    ASSERT_EQ(b->RecordCount(), 1);
    const QString iban = b->FieldByName("IBAN").AsString();
    EXPECT_EQ(iban, "DE70370501981015963478");
    // Any change to the constant above has to keep the check digits right, not just match the
    // stored text.
    EXPECT_EQ(ibanRemainder(iban), 1);
    // Counter-check of the helper. The check digits stand last in the rearranged number, so 71
    // instead of 70 makes it larger by one and the remainder 2 instead of 1.
    EXPECT_NE(ibanRemainder("DE71370501981015963478"), 1);
    // In a German IBAN the 8-digit bank code follows the first four characters, here 37050198.
    // BANKEN stores it with blanks, which have to go before the comparison.
    EXPECT_EQ(iban.mid(4, 8), QString(b->FieldByName("BLZ").AsString()).remove(' '));
    // The remaining ten characters are the account number. A shorter number is filled with zeros
    // on the left; 1015963478 already has ten digits.
    EXPECT_EQ(iban.mid(12), b->FieldByName("KONTO").AsString().rightJustified(10, '0'));
    EXPECT_EQ(open("select bic from onlbblz where blz = '37050198'")->Fields(0).AsString(),
              b->FieldByName("BIC").AsString());
    // The house's bank table and account 1200 must both refer to this bank record by its number.
    const int bank = b->FieldByName("NR").AsInteger();
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from objbanken where onr = 997 and knr = 1200 and banknr = %1")
                  .arg(bank)),
        1);
    EXPECT_EQ(
        count(
            QStringLiteral(
                "select count(*) from konten where onr = 997 and knr = 1200 and banknr = %1 and kklasse = 20")
                .arg(bank)),
        1);
}

TEST_F(StartData, SampleHouseUnitsHaveTheirRowsOnce) {
    // Shows that the 5 found by the next query means every flat and not just some. That query uses
    // exists, so a flat counts once however many partner rows it has; duplicates only show up in
    // the plain counts further down.
    EXPECT_EQ(count("select count(*) from wohnung where onr = 997"), 5);
    // Every flat: both accounts, the tenancy, the ownership and the share row, none twice.
    EXPECT_EQ(count("select count(*) from wohnung w where w.onr = 997"
                    " and exists (select 1 from konten k where k.onr = w.onr and k.knr = w.bknr)"
                    " and exists (select 1 from konten k where k.onr = w.onr and k.knr = w.eknr)"
                    " and exists (select 1 from eigentuemer e where e.onr = w.onr and e.knr = w.eknr)"
                    " and exists (select 1 from anteile a where a.onr = w.onr and a.knr = w.bknr)"),
              5);
    // Six tenancies (flat 3 has a former tenant), each with one address, one share row, one account.
    EXPECT_EQ(count("select count(*) from bewohner where onr = 997"), 6);
    // The join yields one row for each pair, so a tenancy with two addresses would raise the
    // result and one without an address would lower it.
    EXPECT_EQ(count("select count(*) from bewohner b join bewadr a on a.bewnr = b.bewnr where b.onr = 997"),
              6);
    EXPECT_EQ(count("select count(*) from anteile where onr = 997"), 6);
    EXPECT_EQ(
        count(
            "select count(*) from konten where onr = 997 and knr between 100000 and 199999 and kklasse = 60"),
        6);
    // The share row must match its tenancy in ID as well as in house and account. With six rows on
    // either side, six pairs leave none without a partner.
    EXPECT_EQ(count("select count(*) from anteile a join bewohner b on b.onr = a.onr and b.knr = a.knr and "
                    "b.id = a.id"
                    " where a.onr = 997"),
              6);
}

TEST_F(StartData, SampleHouseSharesAndTenancies) {
    // Percent shares of the flats: 21.40 + 16.95 + 21.40 + 16.95 + 23.30 = 100.00.
    EXPECT_EQ(amount("select sum(s6) from anteile where onr = 997 and mod(knr, 100) = 0"), money("100"));
    // Living area: 68.50 + 54.20 + 68.50 + 54.20 + 74.60 = 320.00, the house's area.
    EXPECT_EQ(amount("select sum(s3) from anteile where onr = 997 and mod(knr, 100) = 0"), money("320"));
    // The area in the house record is stored on its own, not summed from the flats, so the two
    // have to be kept equal.
    EXPECT_EQ(amount("select oflaeche from objekte where onr = 997"), money("320"));
    // The former tenant of flat 3 carries the flat's fixed shares.
    EXPECT_EQ(count("select count(*) from anteile f join anteile c on c.onr = f.onr and c.knr = 100300"
                    " where f.onr = 997 and f.knr = 100301 and f.s3 = c.s3 and f.s4 = c.s4 and f.s6 = c.s6"),
              1);

    // The tenancies of each flat follow each other without gap or overlap through 2025.
    auto q = open("select enr, knr, vbeginn, vende from bewohner where onr = 997 order by enr, vbeginn");
    // Unit number to its tenancies as pairs of first and last day. The walk below relies on the
    // query's order by VBEGINN within each unit.
    std::map<int, std::vector<std::pair<QDate, QDate>>> perUnit;
    for (q->First(); !q->Eof(); q->Next())
        perUnit[q->FieldByName("ENR").AsInteger()].push_back(
            {q->FieldByName("VBEGINN").AsDate(), q->FieldByName("VENDE").AsDate()});
    ASSERT_EQ(perUnit.size(), 5u);
    for (const auto& [enr, spans] : perUnit) {
        SCOPED_TRACE(enr);
        // The day on which the next tenancy has to start. For flat 3 it goes from 01.01. to
        // 01.07.2025 after the former tenant's end on 30.06., and to 01.01.2026 after the second
        // tenancy. A gap or an overlap makes a start differ from it.
        QDate next(2025, 1, 1);
        for (const auto& [von, bis] : spans) {
            EXPECT_EQ(von, next);
            next = bis.addDays(1);
        }
        // Also catches a last tenancy that ends before or after 31.12.2025, which the loop alone
        // would not see.
        EXPECT_EQ(next, QDate(2026, 1, 1));
    }
    EXPECT_EQ(perUnit[3].size(), 2u);
    EXPECT_EQ(open("select vende from bewohner where onr = 997 and knr = 100301")->Fields(0).AsDate(),
              QDate(2025, 6, 30));
}

TEST_F(StartData, SampleHouseCostAccountsHaveKeys) {
    // Every allocated cost account is distributed by a resident key of the house.
    EXPECT_EQ(
        count("select count(*) from konten k where k.onr = 997 and k.knr < 100000 and k.kkstnr in (1, 2)"
              " and k.kbew = 'J' and not exists (select 1 from buschlu b where b.onr = k.onr and b.nr = "
              "k.kuschlnr1"
              " and b.nr between 1 and 49)"),
        0);
    // Six keys or more carry costs: persons (2), area (3), units (4), percent (6), water (7).
    EXPECT_EQ(count("select count(distinct kuschlnr1) from konten where onr = 997 and knr < 100000 and "
                    "kwbruttoalt > 0"),
              5);
    // These are the nine accounts listed in the balance test below. Bank account 1200 also lies
    // under 100000, so a positive KWBRUTTOALT there would be counted too.
    EXPECT_EQ(count("select count(*) from konten where onr = 997 and knr < 100000 and kwbruttoalt > 0"), 9);
}

TEST_F(StartData, SampleHouseBalancesAreTheBookings) {
    struct Row {
        int knr;
        const char* expected;
    };
    const Row rows[] = {
        {40000, "840,00"},  // Gartenarbeiten: 4 x 210.00
        {40002, "1380,00"}, // Hausreinigung: 12 x 115.00
        {40004, "1126,80"}, // Müllbeseitigung: 4 x 281.70
        {40010, "186,00"},  // Schornsteinfeger: one invoice
        {40015, "412,50"},  // Allgemeinstrom: 12 x 32.00 + 28.50
        {40016, "1285,40"}, // Gebäudeversicherung
        {40017, "164,20"},  // Haftpflichtversicherung
        {40020, "2364,60"}, // Wasser/Abwasser: 4 x 560.00 + 124.60
        {40021, "1024,00"}, // Grundsteuer: 4 x 256.00
    };
    // Starts at zero and adds up the expected amounts, so the totals after the loop test the list
    // above as well as the database.
    Currency costs;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.knr);
        const Currency want = money(r.expected);
        // The same amount is held or computed in four places that must agree: the bookings,
        // KWBRUTTOALT, KBRUTTOWJ and the balance procedure for 2025. Whoever changes a sample
        // booking has to change the two stored columns with it.
        EXPECT_EQ(balance(r.knr), want);
        auto k = open(QStringLiteral("select kwbruttoalt, kbruttowj from konten where onr = 997 and knr = %1")
                          .arg(r.knr));
        EXPECT_EQ(k->FieldByName("KWBRUTTOALT").AsCurrency(),
                  want); // the year-end booking rebuilds this amount
        EXPECT_EQ(k->FieldByName("KBRUTTOWJ").AsCurrency(), want);
        EXPECT_EQ(
            amount(QStringLiteral("select saldo from kontosaldo(997, %1, '2025-01-01', '2025-12-31', 'J')")
                       .arg(r.knr)),
            want);
        costs += want;
    }
    EXPECT_EQ(costs, money("8783,50"));
    // Sums the whole cost range, not just the nine accounts of the list, so an amount stored on a
    // further cost account would show here.
    EXPECT_EQ(amount("select sum(kwbruttoalt) from konten where onr = 997 and knr between 40000 and 40036"),
              costs);

    // Advance payments for operating costs (Z3), paid in full:
    // 12 x 175 = 2100, 12 x 110 = 1320, 6 x 140 = 840, 6 x 150 = 900, 12 x 115 = 1380, 12 x 190 = 2280.
    const Row advances[] = {{100100, "2100,00"}, {100200, "1320,00"}, {100301, "840,00"},
                            {100300, "900,00"},  {100400, "1380,00"}, {100500, "2280,00"}};
    // Total of the expected payments; with the costs above it gives the bank balance checked after
    // the loop.
    Currency paid;
    for (const Row& r : advances) {
        SCOPED_TRACE(r.knr);
        const Currency want = money(r.expected);
        EXPECT_EQ(amount(QStringLiteral("select z3 from bewohner where onr = 997 and knr = %1").arg(r.knr)),
                  want);
        // Only the credit side, that is what the resident has paid. The balance in the next check
        // brings in the debit side.
        EXPECT_EQ(
            amount(QStringLiteral("select sum(betrag) from buchung where onrhaben = 997 and khaben = %1")
                       .arg(r.knr)),
            want);
        // Zero means that the debit positions of the resident add up to exactly what was paid.
        EXPECT_EQ(balance(r.knr), Currency());
        auto vz =
            open(QStringLiteral("select * from abr_vz_be(997, '2025-01-01', '2025-12-31', %1, %1, 'N', 'J')")
                     .arg(r.knr));
        ASSERT_EQ(vz->RecordCount(), 1);
        EXPECT_EQ(vz->FieldByName("VZPOS").AsInteger(), 11);
        // Paid and due advance payments are equal for each resident, so the sample has neither
        // arrears nor overpayments.
        EXPECT_EQ(vz->FieldByName("SUM_VZ").AsCurrency(), want);
        EXPECT_EQ(vz->FieldByName("SUM_VZ_SOLL").AsCurrency(), want);
        paid += want;
    }
    EXPECT_EQ(paid, money("8820,00"));
    // The bank received 8820.00 and paid 8783.50: 36.50.
    EXPECT_EQ(balance(1200), money("36,50"));
    // The balance is stored twice besides the bookings, in the account row and as KSTAND of the
    // bank record, and both must follow a change of the bookings.
    EXPECT_EQ(amount("select kbruttowj from konten where onr = 997 and knr = 1200"), money("36,50"));
    EXPECT_EQ(amount("select b.kstand from banken b join objekte o on o.levbanknr = b.nr where o.onr = 997"),
              money("36,50"));
    // The procedure is asked for each booking in the table, not only for those of house 997: no
    // booking may have an open debit position.
    EXPECT_EQ(count("select count(*) from buchung b where exists (select 1 from "
                    "offene_sollstellungen_direkt(b.bnr))"),
              0);
}

// Showing the statement dialog deletes every debit booking of a listed resident in the period
// together with the bookings that share its open-item number, before it books the advance
// payments anew from Z3: nothing of the sample's monthly bookings may be left behind.
TEST_F(StartData, SampleAdvancePaymentsGoWithTheirDebitPositions) {
    // The date and account limits apply to the inner query alone. It collects the open-item
    // numbers, and the outer delete then removes every booking with such a number, including the
    // payments, which credit the resident and not debit him.
    t.exec("delete from buchung where opnr in (select opnr from buchung where onrsoll = 997"
           " and ksoll between 100000 and 199999 and datum between '2025-01-01' and '2025-12-31')");
    // A payment booked without the open-item number of its debit position would survive the delete
    // and be counted here. It would then stand beside the newly booked one.
    EXPECT_EQ(count("select count(*) from buchung where onrhaben = 997 and khaben between 100000 and 199999"),
              0);
    EXPECT_EQ(count("select count(*) from buchung where onrsoll = 997 and ksoll between 100000 and 199999"),
              0);
    // With the 8820.00 received gone, only the costs paid out remain on the bank account: 0 -
    // 8783.50.
    EXPECT_EQ(balance(1200), -money("8783,50"));
}

TEST_F(StartData, SamplePersonsAndMeters) {
    // Person-days of 2025 (both ends counted): 3 x 365 + 1 x 365 + 2 x 181 (to 30.06.) + 2 x 184
    // (from 01.07.) + 1 x 243 + 2 x 122 (two persons from 01.09.) + 4 x 365 = 4137.
    auto p = open("select p.knr, p.ab, p.anz, b.vbeginn, b.vende from personen p"
                  " join bewohner b on b.onr = p.onr and b.knr = p.knr where p.onr = 997 and p.ptnr = 1"
                  " order by p.knr, p.ab");
    // Account to its person counts, each with the day from which it applies. A count has no end
    // date of its own, so the query's order by AB is needed to find the end from the entry that
    // follows.
    std::map<int, std::vector<std::pair<QDate, int>>> rows;
    std::map<int, std::pair<QDate, QDate>> tenancy;
    for (p->First(); !p->Eof(); p->Next()) {
        const int knr = p->FieldByName("KNR").AsInteger();
        rows[knr].push_back({p->FieldByName("AB").AsDate(), p->FieldByName("ANZ").AsInteger()});
        tenancy[knr] = {p->FieldByName("VBEGINN").AsDate(), p->FieldByName("VENDE").AsDate()};
    }
    EXPECT_EQ(rows.size(), 6u); // every tenancy has a person count
    long total = 0;
    for (const auto& [knr, list] : rows) {
        for (size_t i = 0; i < list.size(); ++i) {
            // A count dated before the move-in only takes effect with the first day of the
            // tenancy.
            const QDate from = std::max(list[i].first, tenancy[knr].first);
            // A count ends on the day before the next one, the last on 31.12.2025, and neither
            // goes beyond the end of the tenancy. One person from 01.01. and two from 01.09. give
            // 243 days to 31.08. and then 122 days.
            const QDate to =
                std::min(i + 1 < list.size() ? list[i + 1].first.addDays(-1) : QDate(2025, 12, 31),
                         tenancy[knr].second);
            // daysTo() leaves out the first day, hence the + 1: 01.07. to 31.12. is 183 + 1 = 184
            // days, with two persons 368. A count that falls wholly outside the tenancy has its
            // start after its end and is skipped.
            if (from <= to) total += (from.daysTo(to) + 1) * list[i].second;
        }
    }
    EXPECT_EQ(total, 4137);

    // Cold water (key 7): 118 + 38 + 41 + 39 + 52 + 152 = 440 m³.
    const char* perAccount = "select sum((zende - zanf) * zumrech) from zaehlerstand s"
                             " join zaehlerstamm m on m.id = s.id_zaehler"
                             " where s.onr = 997 and (m.uschlu1 = 7 or m.uschlu2 = 7)";
    // The consumption is the difference of the two readings times the meter's factor ZUMRECH. The
    // or in the query text is in brackets, so the loop below can append an account condition that
    // applies to both key columns.
    EXPECT_EQ(amount(perAccount), money("440"));
    // The two tenants of flat 3 have separate readings on the same meters, 41 and 39 m³, so the
    // flat's use of 80 m³ is split between them.
    const std::pair<int, const char*> used[] = {{100100, "118"}, {100200, "38"}, {100301, "41"},
                                                {100300, "39"},  {100400, "52"}, {100500, "152"}};
    for (const auto& [knr, m3] : used)
        EXPECT_EQ(amount(QString::fromLatin1(perAccount) + QStringLiteral(" and s.knr = %1").arg(knr)),
                  money(m3))
            << knr;
    // The new tenant of flat 3 starts at the reading the former tenant left.
    EXPECT_EQ(
        count("select count(*) from zaehlerstand n join zaehlerstand f on f.onr = n.onr and f.knr = 100301"
              " and f.id_zaehler = n.id_zaehler where n.onr = 997 and n.knr = 100300 and n.zanf = f.zende"),
        10);
    EXPECT_EQ(count("select count(*) from zaehlerstamm where onr = 997"), 50);
}

// ---------------------------------------------------------------- reports database

TEST(ReportsDatabase, HoldsTheEmptyTemplateTable) {
    // A plain TEST with a database object of its own, because the fixture above opens its database
    // without naming a file.
    TestDatabase r(QStringLiteral("BERICHTE.FDB"));
    EXPECT_EQ(r.scalar("select count(*) from qrreport").toInt(), 0);
    TIBQuery ins(&r.db());
    ins.SetSQL(
        "insert into qrreport (nr, typ, name, report, datum) values (:NR, :TYP, :NAME, :REPORT, :DATUM)");
    // More than 20000 characters with markup at both ends, so a text cut off in storing or reading
    // would fail the comparison below.
    const QString text = QString("<report name=\"Mieterliste\">") + QString(20000, 'x') + "</report>";
    ins.ParamByName("NR").SetAsInteger(296);
    ins.ParamByName("TYP").SetAsString("TBBankAdrDlg");
    ins.ParamByName("NAME").SetAsString("Mieterliste mit Anschrift");
    ins.ParamByName("REPORT").SetAsMemo(text);
    ins.ParamByName("DATUM").SetAsDate(QDate(2026, 3, 5));
    ins.ExecSQL();
    // A second query object, so that the insert keeps its statement and parameter values. Running
    // it once more at the end sends number 296 again and must be refused.
    TIBQuery q(&r.db());
    q.SetSQL("select * from qrreport where typ = 'TBBankAdrDlg' order by nr");
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("REPORT").AsString(), text);
    EXPECT_EQ(q.FieldByName("DATUM").AsDate(), QDate(2026, 3, 5));
    // The number is the key.
    EXPECT_THROW(ins.ExecSQL(), EDatabaseError);
}

} // namespace
