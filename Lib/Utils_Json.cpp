// JSON routines of TUtils and the dataset serializer.

#include "Lib/SuperObject/Helper.h"
#include "Lib/Utils.h"
#include "platform/db/DataSet.h"

namespace Lib {

namespace {

// Turns the parser's exceptions into the library's own error, so callers deal with ELibException
// and not with nlohmann types.
ISuperObject parseAny(const QString& text) {
    try {
        return ISuperObject::parse(text.toStdString());
    } catch (const nlohmann::json::exception&) {
        TUtils::ThrowExceptionInvalidJsonValue(text);
    }
}

ISuperObject fieldToJson(TField& f) {
    // Tested before the type, so a NULL field becomes JSON null and not the 0 or empty text an
    // accessor might give.
    if (f.IsNull()) return nullptr;
    switch (f.DataType()) {
    case TFieldType::Integer:
        return f.AsLargeInt();
    case TFieldType::Float:
    case TFieldType::Numeric:
    case TFieldType::Date:
    case TFieldType::Time:
    case TFieldType::DateTime:
        // Dates and times leave as plain numbers, not as text; jsonToField accepts numbers for
        // these types, which keeps the round trip working.
        return f.AsFloat();
    case TFieldType::Boolean:
        return f.AsBoolean();
    case TFieldType::Blob:
        return f.AsBytes().toBase64().toStdString();
    default:
        return f.AsString().toStdString();
    }
}

void jsonToField(TField& f, const ISuperObject& v) {
    if (v.is_null()) {
        f.Clear();
        return;
    }
    // For dates and blobs the field type decides how the value is read; for the rest the JSON type
    // decides, further down. A date or blob value of an unsuitable JSON type, such as true, makes
    // get<std::string> throw, and postRecord then cancels the record.
    switch (f.DataType()) {
    case TFieldType::Date:
    case TFieldType::Time:
    case TFieldType::DateTime:
        if (v.is_number()) {
            f.SetAsFloat(v.get<double>());
        } else {
            const QDateTime d =
                TSuperObjectHelper::RecogniseDate(QString::fromStdString(v.get<std::string>()));
            // Names the field and the raw JSON, quotes included: Unzulässige Werte: DUE ["abc"].
            if (!d.isValid())
                TUtils::ThrowExceptionInvalidValue(f.FieldName(), QString::fromStdString(v.dump()));
            f.SetAsDateTime(d);
        }
        return;
    case TFieldType::Blob:
        f.SetAsBytes(QByteArray::fromBase64(QByteArray::fromStdString(v.get<std::string>())));
        return;
    default:
        break;
    }
    // The integer test must precede is_number, which is true for integers as well: 12 goes to
    // SetAsInteger, 12.5 to SetAsFloat. Arrays and objects are stored as their JSON text.
    if (v.is_boolean())
        f.SetAsBoolean(v.get<bool>());
    else if (v.is_number_integer())
        f.SetAsInteger(v.get<int64_t>());
    else if (v.is_number())
        f.SetAsFloat(v.get<double>());
    else if (v.is_string())
        f.SetAsString(QString::fromStdString(v.get<std::string>()));
    else
        f.SetAsString(QString::fromStdString(v.dump()));
}

// A record with ID 7 and an empty NAME becomes {"id":7,"name":null}, or [7,null] with asValues,
// where only the field order tells the values apart. Names that differ just in case share one key,
// and the later field wins.
ISuperObject recordToJson(TDataSet& ds, bool asValues) {
    ISuperObject r = asValues ? ISuperObject::array() : ISuperObject::object();
    for (int i = 0; i < ds.FieldCount(); ++i) {
        TField& f = ds.Fields(i);
        if (asValues)
            r.push_back(fieldToJson(f));
        else
            r[f.FieldName().toLower().toStdString()] = fieldToJson(f);
    }
    return r;
}

// Keys without a matching field are skipped, and fields without a key are left untouched, so
// partial objects are allowed.
void objectToRecord(TDataSet& ds, const ISuperObject& o) {
    if (!o.is_object()) TUtils::ThrowExceptionInvalidJsonValue(QString::fromStdString(o.dump()));
    for (auto it = o.begin(); it != o.end(); ++it)
        if (TField* f = ds.FindField(QString::fromStdString(it.key()))) jsonToField(*f, it.value());
}

// Fills the record being appended or edited and posts it; cancels it on a failure.
void postRecord(TDataSet& ds, const ISuperObject& o) {
    try {
        objectToRecord(ds, o);
        // Post stands inside the try, so a record refused on posting is cancelled as well and the
        // dataset is not left in edit mode.
        ds.Post();
    } catch (...) {
        ds.Cancel();
        throw;
    }
}

// Walks all records and goes back to the former one, also when a step raises.
template <class F> void eachRecord(TDataSet& ds, F f) {
    const int recNo = ds.RecNo();
    ds.DisableControls();
    try {
        for (ds.First(); !ds.Eof(); ds.Next())
            f();
    } catch (...) {
        // The position is restored before the controls are enabled again, so this jump still
        // belongs to the disabled span. A record number of 0 or less is not restored.
        if (recNo > 0) ds.SetRecNo(recNo);
        ds.EnableControls();
        throw;
    }
    if (recNo > 0) ds.SetRecNo(recNo);
    ds.EnableControls();
}

bool editing(const TDataSet& ds) {
    return ds.State() == TDataSetState::Edit || ds.State() == TDataSetState::Insert;
}

} // namespace

// Text that does not start with a brace or bracket gives an empty string without an error; text
// that does but cannot be parsed raises. For example, { "a" : 1 } comes back as {"a":1}.
QString TUtils::JsonNormalize(const QString& AJson) {
    const QString t = AJson.trimmed();
    if (!t.startsWith(QLatin1Char('{')) && !t.startsWith(QLatin1Char('['))) return QString();
    const ISuperObject v = parseAny(t);
    if (t.startsWith(QLatin1Char('{')) != v.is_object()) ThrowExceptionInvalidJsonValue(AJson);
    return QString::fromStdString(v.dump());
}

QString TUtils::JsonValueToResult(const QString& AValue) {
    ISuperObject o = ISuperObject::object();
    // The value is stored as a JSON string whatever it looks like, so 5 comes out as "5".
    o["Result"] = AValue.toStdString();
    return QString::fromStdString(o.dump(4));
}

QVariant TUtils::JsonValueFromKey(const QString& AJson, const QString& AKey) {
    const ISuperObject o = TSuperObjectHelper::SO(AJson);
    const std::string k = AKey.toStdString();
    // A missing key gives an empty string, a key holding null an invalid QVariant; isValid() tells
    // the two apart.
    if (!o.contains(k)) return QString();
    const ISuperObject& v = o.at(k);
    if (v.is_null()) return QVariant();
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number_integer()) return QVariant::fromValue(v.get<qlonglong>());
    if (v.is_number()) return v.get<double>();
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    return QString::fromStdString(v.dump());
}

QString TUtils::JsonFromDataSet(TDataSet& ADs, bool AOnlyUpdatedRecords, bool AChildRecords,
                                bool AValueRecords) {
    (void)AOnlyUpdatedRecords;
    (void)AChildRecords;
    // The walk moves the cursor, so a dataset with a pending edit or insert is left alone and the
    // result is an empty string. A closed dataset gives "[]" instead.
    if (editing(ADs)) return QString();
    ISuperObject a = ISuperObject::array();
    if (ADs.Active()) eachRecord(ADs, [&] { a.push_back(recordToJson(ADs, AValueRecords)); });
    return QString::fromStdString(a.dump());
}

QString TUtils::JsonFromDataSet(TDataSet& ADs) {
    return JsonFromDataSet(ADs, false, true, false);
}

QString TUtils::JsonFromDataSet(TDataSet& ADs, bool AValueRecords) {
    return JsonFromDataSet(ADs, false, true, AValueRecords);
}

// Reads the current record without moving the cursor; a closed or empty dataset gives "{}".
QString TUtils::JsonFromDataSetRecNo(TDataSet& ADs) {
    if (!ADs.Active() || ADs.IsEmpty()) return QStringLiteral("{}");
    return QString::fromStdString(recordToJson(ADs, false).dump());
}

QString TUtils::JsonToDataSet(TDataSet& ADs, const QString& AJson) {
    const ISuperObject v = parseAny(AJson);
    // A single object is wrapped into a one-element array, so one loop serves both forms. Each
    // item is posted by itself: if the third fails, the first two stay posted and the rest are not
    // tried.
    const ISuperObject items = v.is_array() ? v : ISuperObject::array({v});
    for (const auto& o : items) {
        ADs.Append();
        postRecord(ADs, o);
    }
    return QString();
}

QString TUtils::JsonToDataSetRecNo(const QString& AJson, TDataSet& ADs) {
    const ISuperObject v = parseAny(AJson);
    // Only the first item of an array is used. An empty array counts as an empty object, so the
    // record is posted with no field set from JSON.
    const ISuperObject o = v.is_array() ? (v.empty() ? ISuperObject::object() : v.at(0)) : v;
    if (ADs.IsEmpty())
        ADs.Append();
    else
        ADs.Edit();
    postRecord(ADs, o);
    return QString();
}

QString TUtils::CsvFromDataSet(TDataSet& ADs) {
    if (!ADs.Active()) return QString();
    QStringList names;
    for (int i = 0; i < ADs.FieldCount(); ++i)
        names << ADs.Fields(i).FieldName();
    // The header names are not quoted, whereas the values are. An open dataset without records
    // yields just this line.
    QString out = names.join(QLatin1Char(';')) + QStringLiteral("\r\n");
    eachRecord(ADs, [&] {
        QStringList values;
        for (int i = 0; i < ADs.FieldCount(); ++i) {
            QString v = ADs.Fields(i).AsString();
            // Quotes are doubled before the value is wrapped, so a "b" is written as "a ""b""" and
            // semicolons or line breaks stay inside the value.
            v.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            values << QLatin1Char('"') + v + QLatin1Char('"');
        }
        out += values.join(QLatin1Char(';')) + QStringLiteral("\r\n");
    });
    return out;
}

} // namespace Lib
