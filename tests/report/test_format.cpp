// Display masks and expressions of the report engine: tables of cases worked out by hand.

#include "platform/report/ReportExpr.h"

#include "tests/support/DoubleFaelle.h"

#include <gtest/gtest.h>

namespace {

// Parses a decimal literal of a table. EXPECT_TRUE rather than ASSERT_TRUE, since the fatal form
// needs a void function; a bad literal is reported with its text and the caller goes on with what
// d then holds.
TDecimal dec(const char* s) {
    TDecimal d;
    EXPECT_TRUE(TDecimal::Parse(QString::fromUtf8(s), d)) << s;
    return d;
}

// Masks are written with "," for groups and "." for decimals, while the results use the German
// signs. Up to three sections parted by ";" stand for positive, negative and zero, and the section
// is chosen by the rounded number: 0.004 becomes 0.00 and prints "null". A negative section brings
// its own sign or brackets, so -5 gives "(5,00)" without a further minus.
TEST(ReportMask, NumberMasksWithGermanSeparators) {
    struct Case {
        const char* mask;
        const char* value;
        const char* expected;
    } cases[] = {
        {"#,##0.00", "1234567.891", "1.234.567,89"},
        {"#,##0.00 €", "-1234.5", "-1.234,50 €"},
        {"#,##0.00 €", "0.005", "0,01 €"}, // half away from zero
        {"#,##0.00 €", "-0.005", "-0,01 €"},
        {"#,##0.00 €", "-0.004", "0,00 €"}, // no "-0,00"
        {"0.00", "2.675", "2,68"},          // exact decimal, not the binary 2.67499…
        {"0.00", "0.125", "0,13"},
        {"#,##0.0000", "1.23456", "1,2346"},
        {"#,##0.0000", "12345", "12.345,0000"},
        {"0", "2.5", "3"},
        {"0", "-2.5", "-3"},
        {"#,##0", "999.5", "1.000"},
        {"00000", "42", "00042"},
        {"#,##0.##", "1234.5", "1.234,5"},
        {"#,##0.##", "1234", "1.234"},
        {"#0%", "19", "19%"},
        {"#,##0.00;(#,##0.00);'null'", "-5", "(5,00)"},
        {"#,##0.00;(#,##0.00);'null'", "0", "null"},
        {"#,##0.00;(#,##0.00);'null'", "0.004", "null"}, // zero after rounding
        {"#,##0.00;(#,##0.00);'null'", "12.3", "12,30"},
        {"#,##0.00 €;-#,##0.00 €;-", "0", "-"},
        {"#,##0.00 €;-#,##0.00 €;-", "-7.1", "-7,10 €"},
        {"'Summe: '#,##0.00", "3", "Summe: 3,00"},
    };
    // Several rows share a mask, so a failure prints mask and value together to tell them apart.
    for (const Case& c : cases)
        EXPECT_EQ(FormatNumberMask(QString::fromUtf8(c.mask), dec(c.value)), QString::fromUtf8(c.expected))
            << c.mask << " / " << c.value;
}

// FromDouble has to take the short decimal text of the double: 1.005 then ends in a real 5 and
// rounds up to 1,01, where the stored binary value would give 1,00.
TEST(ReportMask, FloatValuesRoundOnTheirDecimalText) {
    // 1.005 and 2.675 are stored slightly below the decimal value as doubles.
    EXPECT_EQ(FormatNumberMask("0.00", TDecimal::FromDouble(1.005)), "1,01");
    EXPECT_EQ(FormatNumberMask("0.00", TDecimal::FromDouble(2.675)), "2,68");
    // 1e7 is a double, so the division keeps its fraction: 3333333.33… is grouped and rounded
    // down.
    EXPECT_EQ(FormatNumberMask("#,##0.00", TDecimal::FromDouble(1e7 / 3)), "3.333.333,33");
}

// A double's decimal value is the one stored amounts are rounded from: one ulp below a tie gives the
// lower cent, also after a sum; the digits beyond a product's places do not overflow a division.
TEST(ReportMask, FloatValuesRoundLikeStoredAmounts) {
    // The cases come from a shared table that holds a double v and the whole cents expected for
    // it. TDecimal(cent, 2) reads the integer with two places, so 268 stands for 2.68.
    for (const auto& f : testsupport::kDoubleFaelle) {
        const TDecimal d = TDecimal::FromDouble(f.v);
        EXPECT_EQ(TDecimal::Compare(d.Round(2), TDecimal(f.cent, 2)), 0) << f.v;
        // Adding an empty decimal, which is zero, sends the value through the addition; its digits
        // must survive that or the rounding to cents could tip.
        EXPECT_EQ(TDecimal::Compare((d + TDecimal()).Round(2), TDecimal(f.cent, 2)), 0) << f.v;
    }
    // nextafter gives the neighbouring double towards zero, 2.6749999999999994. Its third place is
    // a 4, so it rounds to 2,67 although 2.675 itself gives 2,68.
    EXPECT_EQ(FormatNumberMask("0.00", TDecimal::FromDouble(std::nextafter(2.675, 0.0))), "2,67");
    // The same value below zero takes the second section; its size is still rounded down, and the
    // brackets replace the minus.
    EXPECT_EQ(FormatNumberMask("0.00;(0.00)", TDecimal::FromDouble(-std::nextafter(2.675, 0.0))), "(2,67)");
    EXPECT_EQ(TDecimal::FromDouble(std::nextafter(2.675, 0.0)).ToPlainString(), "2.6749999999999994");
    // 10^11 / 2.6749999999999994 = 37383177570.09346632893702…
    TDecimal q;
    // ASSERT, because q is read below and is of use only when Divide reports success.
    ASSERT_TRUE(TDecimal::FromDouble(1e11).Divide(TDecimal::FromDouble(std::nextafter(2.675, 0.0)), q));
    // The quotient is expected with twelve places; the digits after them are 02, so the last one
    // stays 7.
    EXPECT_EQ(q.ToPlainString(), "37383177570.093466328937");
    // 0.1 + 0.2 as doubles is 0.30000000000000004, and three times that is 0.90000000000000012.
    // The product must therefore drop the far digits and then the trailing zeros to read 0.9.
    EXPECT_EQ((TDecimal::FromDouble(0.1 + 0.2) * TDecimal::FromInt(3)).ToPlainString(), "0.9");
}

TEST(ReportMask, DateMasks) {
    // Day, month, minute and second have one digit, so that "dd" and "d" print differently. "mm"
    // is the month in a date but the minute after "hh", "nn" is the minute too, and "/" comes out
    // as the German dot.
    const QDateTime dt(QDate(2025, 3, 7), QTime(14, 5, 9));
    struct Case {
        const char* mask;
        const char* expected;
    } cases[] = {
        {"dd.mm.yyyy", "07.03.2025"},       {"d.m.yy", "7.3.25"},
        {"dd/mm/yyyy", "07.03.2025"},       {"dd.mm.yyyy hh:nn", "07.03.2025 14:05"},
        {"hh:mm:ss", "14:05:09"},           {"dddd, d. mmmm yyyy", "Freitag, 7. März 2025"},
        {"'Stand' dd.mm.", "Stand 07.03."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDateMask(QString::fromUtf8(c.mask), dt), QString::fromUtf8(c.expected)) << c.mask;
}

TEST(ReportMask, ValuesWithoutMaskOrOfOtherTypes) {
    // Without a mask the number has no groups and loses its trailing zero. With a number mask an
    // empty value prints nothing and a text passes unchanged.
    EXPECT_EQ(FormatValue("", TReportValue::Number(dec("1234.50"))), "1234,5");
    EXPECT_EQ(FormatValue("#,##0.00", TReportValue()), "");
    EXPECT_EQ(FormatValue("#,##0.00", TReportValue::Text("abc")), "abc");
    EXPECT_EQ(FormatValue("", TReportValue::Date(QDateTime(QDate(2025, 12, 31), QTime(0, 0)), false)),
              "31.12.2025");
}

// Fields of a row for the expression table.
TFieldResolver rowResolver() {
    // Returns a getter for a known field and an empty function for any other name. The compiler
    // turns the empty function into the error "unbekanntes Feld", which the error table expects
    // for X.Y and T.NOPE.
    return [](const QString& ds, const QString& f) -> std::function<TReportValue()> {
        if (ds != "T") return {};
        if (f == "A") return [] { return TReportValue::Number(TDecimal::FromInt(10)); };
        // Zero, used as a divisor and as a false condition.
        if (f == "B") return [] { return TReportValue::Number(TDecimal()); };
        if (f == "S") return [] { return TReportValue::Text("Abc"); };
        // A field that exists but holds no value, unlike an unknown name, for which no getter is
        // returned.
        if (f == "N") return [] { return TReportValue(); };
        if (f == "M") return [] { return TReportValue::Number(TDecimal(123456789, 2)); }; // 1234567.89
        return {};
    };
}

// Compiles, evaluates once and returns the display text. The clock is passed in and stands at 7
// March 2025, 08:30, so DATE and TIME have known results. Errors of the compiler leave as
// EReportError.
QString eval(const QString& text) {
    return TExpression::Compile(text, rowResolver(),
                                [] { return QDateTime(QDate(2025, 3, 7), QTime(8, 30)); })
        .Evaluate()
        .ToDisplayString();
}

// Rules the rows pin down: an empty operand is ignored in a sum (T.N + 5 is 5) but two empty ones
// stay empty; "+" joins as soon as one side is text; COPY counts from 1 and cuts at the end of the
// text; a truth value prints as Ja or Nein.
TEST(ReportExpression, Table) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"1 + 2 * 3", "7"},
        {"(1 + 2) * 3", "9"},
        {"-T.A + 3", "-7"},
        {"T.A / 4", "2,5"},
        {"T.A / T.B", ""}, // division by zero: empty
        {"T.A / (T.B * 5)", ""},
        {"FORMATNUMERIC('0.00', T.A / 3)", "3,33"},
        {"FORMATNUMERIC('0.00', 2 / 3)", "0,67"},
        {"FORMATNUMERIC('#,##0.00', T.M)", "1.234.567,89"},
        {"FORMATNUMERIC('0.00', T.A / 0)", ""},
        {"0.1 + 0.2 = 0.3", "Ja"},
        {"T.M * 0.19", "234567,8991"},
        {"'a' + 'b'", "ab"},
        {"T.S + 1", "Abc1"},
        {"STR(T.A) + ' €'", "10 €"},
        {"STR(T.M)", "1234567,89"},
        {"UPPER(T.S) + LOWER(T.S)", "ABCabc"},
        {"COPY('Nebenkosten', 1, 5)", "Neben"},
        {"COPY('Nebenkosten', 6, 99)", "kosten"},
        {"COPY('abc', 5, 2)", ""},
        {"IF(T.A > 5, 'groß', 'klein')", "groß"},
        {"IF(T.A <= 5, 'groß', 'klein')", "klein"},
        {"T.A >= 10 AND T.S = 'Abc'", "Ja"},
        {"T.A <> 10 OR NOT (T.B = 0)", "Nein"},
        {"NOT T.B", "Ja"},
        {"T.N + 5", "5"},
        {"T.N", ""},
        {"T.N + T.N", ""},
        {"'It''s'", "It's"},
        {"DATE", "07.03.2025"},
        {"TIME()", "08:30:00"},
        {"STR(DATE())", "07.03.2025"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(eval(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}

TEST(ReportExpression, ErrorsNameTheReason) {
    struct Case {
        const char* text;
        const char* reason;
    } cases[] = {
        {"1 +", "unvollständig"},
        {"FOO(1)", "unbekannte Funktion „FOO“"},
        {"X.Y", "unbekanntes Feld „X.Y“"},
        {"T.NOPE", "unbekanntes Feld „T.NOPE“"},
        {"'abc", "Text ohne schließendes Anführungszeichen"},
        {"IF(1, 2)", "IF erwartet 3 Werte"},
        {"SUM(SUM(T.A))", "Summen lassen sich nicht schachteln"},
        {"(1 + 2", "„)“ fehlt"},
        {"1 ; 2", "unerwartetes Zeichen „;“"},
        {"abc", "unbekannter Name „abc“"},
    };
    for (const Case& c : cases) {
        try {
            eval(QString::fromUtf8(c.text));
            // Reached only when eval returned without an exception.
            ADD_FAILURE() << c.text << " compiled";
        } catch (const EReportError& e) {
            // The whole message is compared. The two-argument form of arg fills both places in one
            // pass, so a "%1" inside the expression text would not be filled again.
            EXPECT_EQ(e.Message(), QStringLiteral("Ausdruck „%1“: %2")
                                       .arg(QString::fromUtf8(c.text), QString::fromUtf8(c.reason)));
        }
    }
}

TEST(ReportExpression, AggregatesAccumulateAndReset) {
    // The getters below hold row by reference; moving it changes the record they read.
    int row = 0;
    const QList<TReportValue> values{TReportValue::Number(dec("10.00")), TReportValue(),
                                     TReportValue::Number(dec("-0.75")), TReportValue::Number(dec("20.50"))};
    // Any dataset and field name leads to the same list, so the table is free to use P.X.
    const TFieldResolver res = [&](const QString&, const QString&) -> std::function<TReportValue()> {
        return [&] { return values[row]; };
    };
    struct Case {
        const char* text;
        const char* afterAll;
    } cases[] = {{"SUM(P.X)", "29,75"},
                 {"COUNT(P.X)", "3"},
                 {"COUNT()", "4"},
                 {"MIN(P.X)", "-0,75"},
                 {"MAX(P.X)", "20,5"},
                 {"FORMATNUMERIC('0.00', AVG(P.X))", "9,92"}, // 29.75 / 3
                 {"SUM(P.X) / COUNT(P.X)", "9,916666666667"}};
    for (const Case& c : cases) {
        TExpression e = TExpression::Compile(QString::fromUtf8(c.text), res);
        // Each aggregate takes in each record once, as a run over the data would do. The empty
        // second value separates COUNT(P.X), which is 3, from COUNT(), which is 4, and AVG divides
        // by 3.
        for (row = 0; row < values.size(); ++row)
            for (TExprAggregate* a : e.Aggregates())
                a->Accumulate();
        // The loop has left row at 4, one past the list, so the result must come from the
        // accumulated state and not from another read of the field.
        EXPECT_EQ(e.Evaluate().ToDisplayString(), QString::fromUtf8(c.afterAll)) << c.text;
        // COUNT() has no argument and so no dataset to compare.
        if (e.Aggregates().front()->argument) {
            EXPECT_EQ(e.Aggregates().front()->datasets, QStringList{"P"});
        }
        for (TExprAggregate* a : e.Aggregates())
            a->Reset();
        // After the reset a count is 0 while other results may be empty, such as the quotient of
        // two reset aggregates; both forms are accepted.
        const QString empty = e.Evaluate().ToDisplayString();
        EXPECT_TRUE(empty == "0" || empty.isEmpty()) << c.text << " after reset: " << empty.toStdString();
    }
}

} // namespace
