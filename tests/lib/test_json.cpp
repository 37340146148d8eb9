// JSON helpers, the JSON routines of TUtils and datasets to and from JSON over memory tables.

#include "Lib/SuperObject/Helper.h"
#include "Lib/Utils.h"
#include "LibTest.h"
#include "platform/memdata/MemData.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace {

using Lib::TUtils;
using H = TSuperObjectHelper;

// Gives the message of an ELibException, or a marker if none was raised, so one comparison checks
// both that a call fails and what it says.
QString messageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const ELibException& e) {
        return e.Message();
    }
    return "<nothing raised>";
}

// An empty text is an empty object, but a broken text or an array at the top raises with the
// offending text in the message.
TEST(JsonTest, ParsingAndPresence) {
    EXPECT_TRUE(H::SO("").empty());
    EXPECT_EQ(messageOf([] { H::SO("{\"a\":"); }), "Unbekannter JSON Wert: {\"a\":");
    EXPECT_EQ(messageOf([] { H::SO("[1]"); }), "Unbekannter JSON Wert: [1]");
    // A single object is accepted where an array is expected and becomes its one element.
    const ISuperArray one = H::SA("{\"a\":1}");
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(H::SuperArrayGetItem(one, 0)["a"], 1);
    EXPECT_EQ(messageOf([&] { H::SuperArrayGetItem(one, 1); }), "List index out of bounds");
    EXPECT_EQ(messageOf([&] { H::SuperArrayGetItem(one, -1); }), "List index out of bounds");

    ISuperObject o = H::SO(R"({"n":null,"a":1})");
    EXPECT_TRUE(H::Contains(o, "a"));
    // A key whose value is null counts as absent. With false the answer is just false; without the
    // argument the same case raises.
    EXPECT_FALSE(H::Contains(o, "n", false));
    EXPECT_EQ(messageOf([&] { H::Contains(o, "n"); }), "Param [n] is required");
    EXPECT_TRUE(H::IsNull(o, "n"));
    EXPECT_FALSE(H::IsNull(o, "fehlt"));
    H::SetNull(o, "a");
    // SetNull changes existing keys only: "neu" is not in the result below.
    H::SetNull(o, "neu");
    EXPECT_EQ(o.dump(), R"({"n":null,"a":null})");
}

TEST(JsonTest, Locate) {
    const ISuperObject o = H::SO(R"({"Name":"Müller","Nr":42,"Betrag":12.5,"Datum":"01.02.2024","Ok":true})");
    // Key and text compare without regard to case, but "ü" and "ue" stay different. A number also
    // matches its text form, with a decimal comma as in "12,5", and a date text matches a date
    // value.
    const struct {
        const char* key;
        QVariant value;
        bool found;
    } cases[] = {{"name", "MÜLLER", true},
                 {"Name", "Mueller", false},
                 {"NR", 42, true},
                 {"Nr", "42", true},
                 {"Nr", 43, false},
                 {"Betrag", 12.5, true},
                 {"Betrag", "12,5", true},
                 {"Datum", QDateTime(QDate(2024, 2, 1), QTime(0, 0)), true},
                 {"Datum", QDate(2024, 2, 2).startOfDay(), false},
                 {"Ok", true, true},
                 {"fehlt", 1, false}};
    for (const auto& c : cases)
        EXPECT_EQ(H::Locate(o, c.key, c.value), c.found) << c.key << " " << c.value.toString().toStdString();
    // The last argument turns "not found" into an exception that names key and value.
    EXPECT_EQ(messageOf([&] { H::Locate(o, "Nr", 7, true); }), "Daten wurden nicht gefunden: Nr = 7");
    const ISuperArray a = H::SA(R"([{"id":1},{"id":2}])");
    EXPECT_TRUE(H::LocateInArray(a, "ID", 2));
    EXPECT_FALSE(H::LocateInArray(H::SA("[]"), "id", 2));
    EXPECT_THROW(H::LocateInArray(a, "id", 3, true), ELibException);
}

TEST(JsonTest, CopyAndFormat) {
    ISuperObject target = ISuperObject::object();
    // With false, only keys that the target already has are overwritten. An empty target therefore
    // stays empty, and further down "b" is taken while "a" is left out.
    H::CopyO(QStringLiteral(R"({"a":1,"b":"x"})"), target, false);
    EXPECT_TRUE(target.empty());
    target = H::SO(R"({"b":"alt","c":3})");
    H::CopyO(QStringLiteral(R"({"a":1,"b":"neu"})"), target, false);
    EXPECT_EQ(target.dump(), R"({"b":"neu","c":3})");
    // With true, missing keys are added as well. The comparison includes the order of keys: "a"
    // stands before "c" afterwards.
    H::CopyO(QStringLiteral(R"({"a":[1,2],"c":{"d":true}})"), target, true);
    EXPECT_EQ(target.dump(), R"({"b":"neu","a":[1,2],"c":{"d":true}})");
    // Both arguments are objects, not arrays, so the copy is refused.
    EXPECT_THROW(H::CopyA(target, target, true), ELibException);

    EXPECT_EQ(H::Formater(R"({"a":[1]})"), "{\n    \"a\": [\n        1\n    ]\n}");
    // The leading blank is enough for an empty result, whereas JsonNormalize accepts blanks around
    // the text.
    EXPECT_EQ(H::Formater(R"( {"a":1})"), "");
    EXPECT_EQ(TUtils::JsonNormalize(" { \"a\" : [ 1 , 2 ] } "), R"({"a":[1,2]})");
    // Text that doesn't look like JSON gives an empty result; text that begins as an object and
    // then breaks raises.
    EXPECT_EQ(TUtils::JsonNormalize("abc"), "");
    EXPECT_EQ(messageOf([] { TUtils::JsonNormalize("{\"a\" 1}"); }), "Unbekannter JSON Wert: {\"a\" 1}");
    EXPECT_EQ(TUtils::JsonValueToResult("ok"), "{\n    \"Result\": \"ok\"\n}");
    EXPECT_EQ(TUtils::JsonValueFromKey(R"({"a":5,"b":"x"})", "a").toInt(), 5);
    EXPECT_EQ(TUtils::VarToStr(TUtils::JsonValueFromKey(R"({"a":5})", "fehlt")), "");
}

// Source and copy come from the same definition, so a difference after the round trip can't stem
// from the fields. The mixed case of "Name" shows that the export writes keys in small letters.
std::unique_ptr<TdxMemData> table() {
    auto m = std::make_unique<TdxMemData>();
    m->AddField("KNR", TFieldType::Integer);
    m->AddField("Name", TFieldType::String, 40);
    m->AddField("BETRAG", TFieldType::Numeric, 0, 2);
    m->AddField("DATUM", TFieldType::Date);
    m->AddField("ZEIT", TFieldType::DateTime);
    m->AddField("AKTIV", TFieldType::Boolean);
    m->Open();
    return m;
}

TEST(JsonTest, DataSetRoundTrip) {
    auto m = table();
    m->Append();
    m->FieldByName("KNR").SetAsInteger(100100);
    m->FieldByName("Name").SetAsString("Haus \"Am See\" – Süd");
    m->FieldByName("BETRAG").SetAsString("1234,56");
    m->FieldByName("DATUM").SetAsDate(QDate(2024, 2, 29));
    m->FieldByName("ZEIT").SetAsDateTime(QDateTime(QDate(2024, 1, 1), QTime(18, 0)));
    m->FieldByName("AKTIV").SetAsBoolean(true);
    m->Post();
    // Four fields of this record stay unset and must appear as null. The amount -0,05 checks that
    // the sign survives when the whole part is zero.
    m->Append();
    m->FieldByName("KNR").SetAsInteger(100200);
    m->FieldByName("BETRAG").SetAsString("-0,05");
    m->Post();
    m->First();

    const QString json = TUtils::JsonFromDataSet(*m);
    // 29.02.2024 is day 45351 after 30.12.1899; 18:00 is 0.75 of a day.
    EXPECT_EQ(json, QString::fromUtf8(R"([{"knr":100100,"name":"Haus \"Am See\" – Süd","betrag":1234.56,)"
                                      R"("datum":45351.0,"zeit":45292.75,"aktiv":true},)"
                                      R"({"knr":100200,"name":null,"betrag":-0.05,"datum":null,"zeit":null,)"
                                      R"("aktiv":null}])"));
    // The export has to visit all records, yet the cursor is back on the first one.
    EXPECT_EQ(m->RecNo(), 1);
    // With true each record is an array of values without field names.
    EXPECT_TRUE(TUtils::JsonFromDataSet(*m, true).startsWith(
        QString::fromUtf8(R"([[100100,"Haus \"Am See\" – Süd",1234.56,)")));

    auto copy = table();
    TUtils::JsonToDataSet(*copy, json);
    ASSERT_EQ(copy->RecordCount(), 2);
    copy->First();
    EXPECT_EQ(copy->FieldByName("BETRAG").AsCurrency(), m->FieldByName("BETRAG").AsCurrency());
    EXPECT_EQ(copy->FieldByName("DATUM").AsDate(), QDate(2024, 2, 29));
    EXPECT_EQ(copy->FieldByName("ZEIT").AsDateTime(), QDateTime(QDate(2024, 1, 1), QTime(18, 0)));
    EXPECT_EQ(copy->FieldByName("Name").AsString(), QString::fromUtf8("Haus \"Am See\" – Süd"));
    EXPECT_TRUE(copy->FieldByName("AKTIV").AsBoolean());
    copy->Next();
    EXPECT_EQ(copy->FieldByName("BETRAG").AsString(), "-0,05");
    EXPECT_TRUE(copy->FieldByName("DATUM").IsNull());
    // Exporting the copy gives the same text again, nulls and day fractions included.
    EXPECT_EQ(TUtils::JsonFromDataSet(*copy), json);

    // One record: the current one, written back into it.
    copy->First();
    // Cuts the first record out of the array text. mid skips the "[", and because of this one
    // skipped character the index of "}" is just the length that includes it.
    EXPECT_EQ(TUtils::JsonFromDataSetRecNo(*copy), json.mid(1, json.indexOf("},")));
    // Field names match regardless of case, and the date may also come as text. The record count
    // shows that the current record was changed and none was added.
    TUtils::JsonToDataSetRecNo(R"({"NAME":"Neu","datum":"01.03.2024"})", *copy);
    EXPECT_EQ(copy->RecordCount(), 2);
    EXPECT_EQ(copy->FieldByName("Name").AsString(), "Neu");
    EXPECT_EQ(copy->FieldByName("DATUM").AsDate(), QDate(2024, 3, 1));

    // A broken text adds nothing; an editing dataset gives no JSON.
    EXPECT_THROW(TUtils::JsonToDataSet(*copy, "[{\"knr\":1"), ELibException);
    EXPECT_EQ(copy->RecordCount(), 2);
    copy->Edit();
    EXPECT_EQ(TUtils::JsonFromDataSet(*copy), "");
    // Ends the edit that was opened only to make the export return nothing.
    copy->Cancel();
}

TEST(JsonTest, ControlsToAndFromJson) {
    QWidget form;
    auto* betrag = new QLineEdit(&form);
    // The tooltip holds the JSON key of a control; blanks around it, as in " datum ", don't count.
    betrag->setToolTip("betrag");
    auto* datum = new QLineEdit(&form);
    datum->setToolTip(" datum ");
    auto* name = new QLineEdit(&form);
    name->setToolTip("name");
    auto* notiz = new QPlainTextEdit(&form);
    notiz->setToolTip("notiz");
    auto* zeit = new QLabel(&form);
    zeit->setToolTip("zeit");
    // Has no tooltip and so no key. It is in the dictionary all the same, to show that it adds
    // nothing to the result.
    auto* ohne = new QLineEdit(&form);
    // The letter chooses how a value is shown and read back: 1234.5 appears as "1.234,50" under
    // "C", day 45351 as "29.02.2024" under "d", and 0.5 as "12:00" under "T".
    const TControlDictionary dic{{betrag, "C"}, {datum, "d"}, {name, "S"},
                                 {notiz, "S"},  {zeit, "T"},  {ohne, "S"}};

    const ISuperObject data =
        H::SO(R"({"betrag":1234.5,"datum":45351,"name":"Schulz","notiz":"a\nb","zeit":0.5})");
    const ISuperObject meta = H::SO(R"({"name":{"t":1,"s":20},"betrag":{"t":3}})");
    H::DataToScreen(data, meta, dic);
    EXPECT_EQ(betrag->text(), "1.234,50");
    EXPECT_EQ(datum->text(), "29.02.2024");
    EXPECT_EQ(name->text(), "Schulz");
    // The length comes from "s" in the meta data. "betrag" has no "s" there and still gets a limit
    // of 10.
    EXPECT_EQ(name->maxLength(), 20);
    EXPECT_EQ(betrag->maxLength(), 10);
    EXPECT_EQ(notiz->toPlainText(), "a\nb");
    EXPECT_EQ(zeit->text(), "12:00");

    // DataFromScreen returns what differs from the data passed in. Here those are in the form
    // shown on screen and count as equal, so the result is empty.
    EXPECT_TRUE(H::DataFromScreen(H::SO(R"({"betrag":"1.234,50","datum":"29.02.2024","name":"Schulz",)"
                                        R"("notiz":"a\nb","zeit":"12:00"})"),
                                  dic)
                    .empty());
    betrag->setText("1234,5"); // the same amount in another form
    datum->clear();
    name->setText("Schulze");
    zeit->setText("18:00");
    // Compares with the original numbers: the cleared date becomes null, 18:00 becomes 18/24 =
    // 0.75, and the unchanged "betrag" and "notiz" are left out.
    const ISuperObject changed = H::DataFromScreen(data, dic);
    EXPECT_EQ(changed.dump(), R"({"datum":null,"name":"Schulze","zeit":0.75})");
}

TEST(JsonTest, ObjectSerialisation) {
    QLineEdit edit;
    edit.setObjectName("NameEdit");
    edit.setText("Schulz");
    edit.setMaxLength(20);
    // A property added at run time is exported like the built-in ones, with the date as its day
    // number.
    edit.setProperty("Stichtag", QDate(2024, 2, 29));
    const ISuperObject o = H::AsJSONObject(&edit);
    EXPECT_EQ(o["objectName"], "NameEdit");
    EXPECT_EQ(o["text"], "Schulz");
    EXPECT_EQ(o["maxLength"], 20);
    EXPECT_EQ(o["Stichtag"], 45351.0);
    EXPECT_FALSE(o.contains("font")); // no JSON form

    QLineEdit other;
    // The empty date gives the property its type beforehand, so that the number 45351 can be
    // turned back into a date.
    other.setProperty("Stichtag", QDate());
    H::AssignFromJSON(&other, H::AsJSON(&edit));
    EXPECT_EQ(other.text(), "Schulz");
    EXPECT_EQ(other.maxLength(), 20);
    EXPECT_EQ(other.property("Stichtag").toDate(), QDate(2024, 2, 29));
    // A key without a matching property is passed over; it neither raises nor creates the
    // property.
    H::AssignFromJSON(&other, QStringLiteral(R"({"text":"Neu","unbekannt":1})"));
    EXPECT_EQ(other.text(), "Neu");
    EXPECT_FALSE(other.property("unbekannt").isValid());
}

} // namespace
