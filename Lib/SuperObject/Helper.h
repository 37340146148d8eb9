#pragma once
// JSON helpers of the library (unit Lib.SuperObject.Helper) over nlohmann::ordered_json, which keeps
// the members in their order: parsing with the library's error, presence and null tests, search by
// member value, copying members, pretty printing and the binding of edit controls to an object.

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

using ISuperObject = nlohmann::ordered_json;
using ISuperArray = nlohmann::ordered_json;

// Controls and their type codes ("C", "D", "DT", "I", "S", "T"); a control's member name is its
// tool tip, trimmed. Line edits, plain-text edits and labels take part.
using TControlDictionary = std::vector<std::pair<QWidget*, QString>>;

class TSuperObjectHelper {
public:
    // An empty text is an empty object; a parse error raises "Unbekannter JSON Wert: <text>".
    static ISuperObject SO(const QString& AJson);
    // A text that does not start with "[" is enclosed in brackets first.
    static ISuperArray SA(const QString& AJson);
    static ISuperObject SOFromFile(const QString& AFilePath);
    static ISuperObject SuperArrayGetItem(const QString& AJson, int AIndex);
    static ISuperObject SuperArrayGetItem(const ISuperArray& ASAry, int AIndex);
    // The member exists and is not null; otherwise raises "Param [key] is required" when asked.
    static bool Contains(const ISuperObject& ASObj, const QString& AKey, bool ARaiseException = true);
    static bool IsNull(const ISuperObject& ASObj, const QString& AKey);
    // Only an existing member is set to null.
    static void SetNull(ISuperObject& AObj, const QString& AKey);
    // A member named AKey (ignoring case) with the value AValue: numbers by value, date texts as dates,
    // texts ignoring case, then the values' text forms.
    static bool Locate(const ISuperObject& ASObj, const QString& AKey, const QVariant& AValue,
                       bool ARaiseException = false);
    static bool LocateInArray(const ISuperArray& ASAry, const QString& AKey, const QVariant& AValue,
                              bool ARaiseException = false);
    // Copies the members of AObj1 that AObj2 already has, or all with AForceField (replacing them).
    static void CopyO(const ISuperObject& AObj1, ISuperObject& AObj2, bool AForceField);
    static void CopyO(const QString& AJson, ISuperObject& AObj2, bool AForceField);
    [[noreturn]] static void CopyA(const ISuperArray& AAry1, ISuperArray& AAry2, bool AForceField);
    // Indented by 4 blanks; empty for a text that does not start with "{" or "[".
    static QString Formater(const QString& AJson);

    static void DataToScreen(const ISuperObject& ASObj, const TControlDictionary& ADic);
    // AMetadata: per member {"t": field type (1 text, 3 whole number), "s": size} for edit lengths.
    static void DataToScreen(const ISuperObject& ASObj, const ISuperObject& AMetadata,
                             const TControlDictionary& ADic);
    // The members whose control text differs from ASObjOrigem, typed by their code.
    static ISuperObject DataFromScreen(const ISuperObject& ASObjOrigem, const TControlDictionary& ADic);

    // An object's properties (Qt properties, the dynamic ones included) as JSON, and back; properties
    // without a JSON form are left out, members without a property are ignored.
    static ISuperObject AsJSONObject(const QObject* AObj);
    static QString AsJSON(const QObject* AObj);
    static void AssignFromJSON(QObject* AObj, const QString& JSON);
    static void AssignFromJSON(QObject* AObj, const ISuperObject& JSON);

    // A member's value as text ("" for null and missing members).
    static QString AsText(const ISuperObject& AObj, const QString& AKey);
    // A text in the process's date or time format, as a date-time; invalid when it is none.
    static QDateTime RecogniseDate(const QString& AText);

    static std::string Key(const QString& AKey) { return AKey.toStdString(); }
};

// Date-time values as day numbers since 30.12.1899 with the time of day as fraction.
double DateTimeToDayNumber(const QDateTime& AValue);
QDateTime DayNumberToDateTime(double AValue);
