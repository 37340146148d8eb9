/*
 * Merges JSON rows into an open dataset by key, then passes the collected changes to ADataSet in
 * one step. For each object Apply locates or appends a row, copies the members that have a field
 * and posts; toVariant converts the values. An element that is no object raises midway, with
 * earlier rows already posted to ADs but ApplyUpdates not yet called.
 */
#include "Lib/Controller/Model.h"

#include "Lib/Utils.h"
#include "platform/db/DataSet.h"

#include <nlohmann/json.hpp>

namespace {
// Integers are tested before is_number, which also accepts them and would turn them into doubles.
// Arrays and objects become their JSON text, such as "[1,2]".
QVariant toVariant(const nlohmann::ordered_json& v) {
    if (v.is_null()) return QVariant();
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number_integer()) return QVariant::fromValue<qlonglong>(v.get<long long>());
    if (v.is_number()) return v.get<double>();
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    return QString::fromStdString(v.dump());
}
} // namespace

void TControllerModel::Apply(const QString& AJson, const QStringList& AKeyFields, IDataSet& ADataSet,
                             TDataSet* ADs) {
    if (!ADs || !ADs->Active())
        Lib::TUtils::ThrowExceptionInvalidValue(QStringLiteral("TControllerModel.Apply ADs not Active"));
    // A single object gets brackets: {"ID":1} becomes [{"ID":1}]. Blank text becomes an empty
    // array, so no row changes.
    const QString text =
        AJson.trimmed().startsWith(QLatin1Char('[')) ? AJson : QLatin1Char('[') + AJson + QLatin1Char(']');
    nlohmann::ordered_json arr;
    try {
        arr = nlohmann::ordered_json::parse(text.toStdString());
    } catch (const nlohmann::json::exception&) {
        Lib::TUtils::ThrowExceptionInvalidJsonValue(AJson);
    }
    if (!arr.is_array()) Lib::TUtils::ThrowExceptionInvalidJsonValue(AJson);
    QStringList keys;
    for (const QString& k : AKeyFields)
        keys << k.toUpper();
    const QString keyList = keys.join(QLatin1Char(';'));
    for (const auto& el : arr) {
        if (!el.is_object()) Lib::TUtils::ThrowExceptionInvalidJsonValue(AJson);
        auto member = [&](const QString& name) -> const nlohmann::ordered_json* {
            for (auto it = el.begin(); it != el.end(); ++it)
                if (QString::fromStdString(it.key()).compare(name, Qt::CaseInsensitive) == 0)
                    return &it.value();
            return nullptr;
        };
        // A missing key adds a null value, which keeps the values aligned with the names in
        // keyList.
        QVariantList keyValues;
        for (const QString& k : keys) {
            const auto* v = member(k);
            keyValues << (v ? toVariant(*v) : QVariant());
        }
        // Without key fields there is no search, so objects are appended.
        if (!keyList.isEmpty() && ADs->Locate(keyList, keyValues, {true, false})) ADs->Edit();
        if (ADs->State() != TDataSetState::Edit && ADs->State() != TDataSetState::Insert) {
            ADs->Append();
            // Only a new row needs its keys written; a located one already has them.
            for (int i = 0; i < keys.size(); ++i)
                if (member(keys[i]) && ADs->FindField(keys[i]))
                    ADs->FieldByName(keys[i]).SetValue(keyValues[i]);
        }
        for (auto it = el.begin(); it != el.end(); ++it) {
            const QString name = QString::fromStdString(it.key());
            if (keys.contains(name.toUpper())) continue;
            if (TField* f = ADs->FindField(name)) f->SetValue(toVariant(it.value()));
        }
        ADs->Post();
    }
    ADataSet.ApplyUpdates(*ADs);
}
