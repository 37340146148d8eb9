// Memory tables: typed fields, editing states, locate, sort, calculated fields.

#include "platform/memdata/MemData.h"

#include <gtest/gtest.h>

namespace {

// Returns an open table with three posted records, deliberately not in KNR order. Fields are added
// before Open because an open table refuses new ones. Callers move to a record themselves before
// reading.
std::unique_ptr<TdxMemData> makeTable() {
    auto m = std::make_unique<TdxMemData>();
    m->objectName = "dxMemDataVZ";
    m->AddField("KNR", TFieldType::Integer);
    m->AddField("NAME", TFieldType::String, 40);
    m->AddField("BETRAG", TFieldType::Numeric, 0, 2);
    m->AddField("DATUM", TFieldType::Date);
    m->Open();
    struct R {
        int knr;
        const char* name;
        const char* betrag;
        QDate d;
    };
    // Amounts are given as text with a decimal comma. The lower-case "adler" serves the tests of
    // case-sensitive search.
    for (const R& r :
         {R{100100, "Schulz", "120,50", QDate(2024, 1, 1)}, R{100200, "adler", "80", QDate(2024, 4, 1)},
          R{100101, "Berg", "-15,25", QDate(2024, 2, 1)}}) {
        // Field values can be set only between Append, Insert or Edit and the closing Post or
        // Cancel; outside that the setters throw.
        m->Append();
        m->FieldByName("knr").SetAsInteger(r.knr);
        m->FieldByName("Name").SetAsString(r.name);
        m->FieldByName("BETRAG").SetAsString(r.betrag);
        m->FieldByName("DATUM").SetAsDate(r.d);
        m->Post();
    }
    return m;
}

TEST(MemDataTest, AppendNavigateAndTypedValues) {
    auto m = makeTable();
    EXPECT_EQ(m->RecordCount(), 3);
    m->First();
    EXPECT_EQ(m->FieldByName("KNR").AsInteger(), 100100);
    EXPECT_EQ(m->FieldByName("BETRAG").AsCurrency(), Currency::FromString("120,50"));
    Currency sum;
    int n = 0;
    // Counting the steps as well shows that Next reaches Eof exactly after the last record.
    for (m->First(); !m->Eof(); m->Next(), ++n)
        sum += m->FieldByName("BETRAG").AsCurrency();
    EXPECT_EQ(n, 3);
    EXPECT_EQ(sum.ToString(2), "185,25");                                 // 120.50 + 80 - 15.25
    EXPECT_THROW(m->FieldByName("BETRAG").SetAsFloat(1), EDatabaseError); // not in edit mode
    EXPECT_THROW(m->AddField("X", TFieldType::Integer), EDatabaseError);  // open table
}

// One record goes through all states in turn. The steps build on each other: Post and Cancel leave
// the cursor on the located record, so Delete removes that one.
TEST(MemDataTest, EditCancelDeleteAndInsertPosition) {
    auto m = makeTable();
    ASSERT_TRUE(m->Locate("KNR", 100200));
    m->Edit();
    m->FieldByName("BETRAG").SetAsFloat(99.999); // rounds to 100.00
    m->Post();
    EXPECT_EQ(m->FieldByName("BETRAG").AsString(), "100");
    m->Edit();
    m->FieldByName("NAME").SetAsString("weg");
    m->Cancel();
    EXPECT_EQ(m->FieldByName("NAME").AsString(), "adler");
    m->Delete();
    EXPECT_EQ(m->RecordCount(), 2);
    m->First();
    // The new record lands in front of 100100, so First then finds KNR 1; appended, it would have
    // come last.
    m->Insert(); // before the current record
    m->FieldByName("KNR").SetAsInteger(1);
    m->Post();
    m->First();
    EXPECT_EQ(m->FieldByName("KNR").AsInteger(), 1);
    m->EmptyTable();
    EXPECT_TRUE(m->IsEmpty());
    EXPECT_TRUE(m->Eof());
    EXPECT_THROW(m->Delete(), EDatabaseError);
}

// Rows that expect no match carry 0 as KNR, which is not compared. A null value finds nothing
// because every record has a KNR, and "Sch" matches "Schulz" just with PartialKey.
TEST(MemDataTest, LocateCases) {
    auto m = makeTable();
    struct Case {
        QString fields;
        QVariantList values;
        TLocateOptions opt;
        bool found;
        int knr;
    } cases[] = {
        {"KNR", {100101}, {}, true, 100101},
        {"knr;name", {100101, "Berg"}, {}, true, 100101},
        {"NAME", {"ADLER"}, {}, false, 0},
        {"NAME", {"ADLER"}, {.CaseInsensitive = true}, true, 100200},
        {"NAME", {"Sch"}, {.PartialKey = true}, true, 100100},
        {"BETRAG", {-15.25}, {}, true, 100101},
        {"DATUM", {QDate(2024, 4, 1)}, {}, true, 100200},
        {"KNR", {QVariant()}, {}, false, 0},
    };
    for (const Case& c : cases) {
        // Puts the cursor back, so a row cannot pass merely because the previous one left it on
        // the right record.
        m->First();
        EXPECT_EQ(m->Locate(c.fields, c.values, c.opt), c.found) << c.fields.toStdString();
        if (c.found) EXPECT_EQ(m->FieldByName("KNR").AsInteger(), c.knr) << c.fields.toStdString();
    }
    m->First();
    EXPECT_EQ(m->Lookup("KNR", {100200}, "NAME").toString(), "adler");
    EXPECT_EQ(m->FieldByName("KNR").AsInteger(), 100100); // lookup does not move
    // An unknown field name is an error, not a search without result.
    EXPECT_THROW(m->Locate("FEHLT", QVariant(1)), EDatabaseError);
}

TEST(MemDataTest, SortAndCalculatedFields) {
    auto m = std::make_unique<TdxMemData>();
    m->AddField("A", TFieldType::Integer);
    m->AddField("B", TFieldType::String, 10);
    m->AddCalcField("DOPPELT", TFieldType::Integer);
    // The handler fills the calculated field from A of the same record; the test itself never sets
    // DOPPELT.
    m->OnCalcFields = [](TDataSet& ds) {
        ds.FieldByName("DOPPELT").SetAsInteger(ds.FieldByName("A").AsInteger() * 2);
    };
    m->Open();
    // The first element names the pair type; the other braces are converted to it.
    for (auto [a, b] : {std::pair{3, "x"}, {1, "y"}, {2, "x"}}) {
        m->Append();
        m->FieldByName("A").SetAsInteger(a);
        m->FieldByName("B").SetAsString(b);
        m->Post();
    }
    // DESC belongs to A alone. B ascending puts the two "x" records first, with A as 3 and 2, then
    // "y" with 1. Applied to B too, it would give 1, 3, 2.
    m->SortBy("B;A DESC");
    QList<int> order;
    for (m->First(); !m->Eof(); m->Next())
        order << m->FieldByName("A").AsInteger();
    EXPECT_EQ(order, (QList<int>{3, 2, 1}));
    m->First();
    // The first record after sorting has A = 3, hence 6.
    EXPECT_EQ(m->FieldByName("DOPPELT").AsInteger(), 6);
}

} // namespace
