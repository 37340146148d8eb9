/*
 * Moves values between JSON and text, files, widgets and QObject properties. Text enters through
 * SO or SA, which report malformed JSON as the library's own exception. Dates are written as day
 * numbers counted from kNullDatum, and the widget and property paths share one pair of conversion
 * functions for this. DataToScreen fills widgets whose tooltip names a member; DataFromScreen
 * later compares the widgets with the original object and returns just the differences, so it
 * needs the object that was shown.
 */
#include "Lib/SuperObject/Helper.h"

#include "Lib/Utils.h"
#include "platform/db/Value.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <cmath>

namespace {

// Held in UTC, where each day has exactly 86400000 ms; in local time a daylight saving change
// would shift the day fractions.
const QDateTime& zeroDay() {
    static const QDateTime z(kNullDatum, QTime(0, 0), Qt::UTC);
    return z;
}

// Takes the text twice because SA may parse a bracketed form, while the exception should show what
// the caller passed.
ISuperObject parse(const QString& text, const std::string& json) {
    try {
        return ISuperObject::parse(json);
    } catch (const nlohmann::json::exception&) {
        Lib::TUtils::ThrowExceptionInvalidJsonValue(text);
    }
}

// Null and an empty string both give an empty text, so callers cannot tell them apart here.
// Integers, arrays and objects fall through to their JSON form.
QString valueText(const ISuperObject& v) {
    if (v.is_null()) return QString();
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    if (v.is_number_float()) return GermanFloatToStr(v.get<double>());
    if (v.is_boolean()) return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    return QString::fromStdString(v.dump());
}

// The member of that name ignoring case, or nullptr.
const ISuperObject* member(const ISuperObject& obj, const QString& key, bool ignoreCase) {
    // The pointer refers into obj and is valid only while obj lives and the member is not erased.
    if (!obj.is_object()) return nullptr;
    for (auto it = obj.begin(); it != obj.end(); ++it)
        if (QString::fromStdString(it.key()).compare(key, ignoreCase ? Qt::CaseInsensitive
                                                                     : Qt::CaseSensitive) == 0)
            return &it.value();
    return nullptr;
}

// Uses the German format whatever the system's locale is: "1.234,56" gives 1234.56. On failure v
// is overwritten with 0.
bool readNumber(const QString& text, double& v) {
    bool ok = false;
    v = QLocale(QLocale::German, QLocale::Germany).toDouble(text.trimmed(), &ok);
    return ok;
}

// A text in the process's number format, else as a date-time; false when it is neither.
bool readNumberOrDate(const QString& text, double& v) {
    if (readNumber(text, v)) return true;
    const QDateTime d = TSuperObjectHelper::RecogniseDate(text);
    if (!d.isValid()) return false;
    // The date becomes a day number, so the caller can compare it with a plain number.
    v = DateTimeToDayNumber(d);
    return true;
}

QString controlText(QWidget* w) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* m = qobject_cast<QPlainTextEdit*>(w)) return m->toPlainText();
    if (auto* t = qobject_cast<QTextEdit*>(w)) return t->toPlainText();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    return QString();
}

bool setControlText(QWidget* w, const QString& text) {
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(text);
    else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
        m->setPlainText(text);
    else if (auto* t = qobject_cast<QTextEdit*>(w))
        t->setPlainText(text);
    else if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(text);
    else
        return false;
    return true;
}

// Must list the same widget classes as controlText and setControlText. A class added only here
// would read as empty text and look like a cleared field in DataFromScreen.
bool supported(QWidget* w) {
    return qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w) ||
           qobject_cast<QLabel*>(w);
}

QDateTime memberDate(const ISuperObject& v) {
    if (v.is_number()) return DayNumberToDateTime(v.get<double>());
    if (v.is_string()) return TSuperObjectHelper::RecogniseDate(QString::fromStdString(v.get<std::string>()));
    return QDateTime();
}

} // namespace

// Keeps the clock reading and drops the time zone: 18:00 on the day after kNullDatum is 1.75.
// Earlier dates are negative, and an invalid value gives 0, the same as kNullDatum at midnight.
double DateTimeToDayNumber(const QDateTime& AValue) {
    const QDateTime v(AValue.date(), AValue.time(), Qt::UTC);
    return zeroDay().msecsTo(v) / 86400000.0;
}

QDateTime DayNumberToDateTime(double AValue) {
    // Rounded, not truncated, because a product that lands just below a whole millisecond would
    // otherwise lose one.
    const QDateTime u = zeroDay().addMSecs(static_cast<qint64>(std::llround(AValue * 86400000.0)));
    return QDateTime(u.date(), u.time());
}

// Accepts a date, a time or both in the German layout; the entire text must match. Anything else,
// "2024-12-31" included, gives an invalid QDateTime, which callers test with isValid.
QDateTime TSuperObjectHelper::RecogniseDate(const QString& AText) {
    const QString t = AText.trimmed();
    if (t.isEmpty()) return QDateTime();
    const QDate d = QDate::fromString(t, QStringLiteral("dd.MM.yyyy"));
    if (d.isValid()) return QDateTime(d, QTime(0, 0));
    for (const char* f : {"hh:mm:ss.zzz", "hh:mm:ss", "hh:mm"}) {
        const QTime tm = QTime::fromString(t, QString::fromLatin1(f));
        // A time alone is placed on kNullDatum, so its day number is just the fraction: "18:00"
        // gives 0.75.
        if (tm.isValid()) return QDateTime(kNullDatum, tm);
    }
    for (const char* f : {"dd.MM.yyyy hh:mm:ss.zzz", "dd.MM.yyyy hh:mm:ss", "dd.MM.yyyy hh:mm"}) {
        const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(f));
        if (dt.isValid()) return dt;
    }
    return QDateTime();
}

// Blank text counts as an empty object, but valid JSON of another kind, such as "[1]", raises the
// exception.
ISuperObject TSuperObjectHelper::SO(const QString& AJson) {
    if (AJson.trimmed().isEmpty()) return ISuperObject::object();
    ISuperObject o = parse(AJson, AJson.toStdString());
    if (!o.is_object()) Lib::TUtils::ThrowExceptionInvalidJsonValue(AJson);
    return o;
}

// Text without a leading bracket is wrapped, so a single object becomes an array of one, "1,2"
// becomes two elements and empty text an empty array.
ISuperArray TSuperObjectHelper::SA(const QString& AJson) {
    const QString t =
        AJson.startsWith(QLatin1Char('[')) ? AJson : QLatin1Char('[') + AJson + QLatin1Char(']');
    ISuperArray a = parse(AJson, t.toStdString());
    if (!a.is_array()) Lib::TUtils::ThrowExceptionInvalidJsonValue(AJson);
    return a;
}

ISuperObject TSuperObjectHelper::SOFromFile(const QString& AFilePath) {
    QFile f(AFilePath);
    // Any failure to open is reported as a missing file. An empty file is no error, as SO turns it
    // into an empty object.
    if (!f.open(QIODevice::ReadOnly)) Lib::TUtils::ThrowExceptionFileDoesntExist(AFilePath);
    return SO(QString::fromUtf8(f.readAll()));
}

ISuperObject TSuperObjectHelper::SuperArrayGetItem(const QString& AJson, int AIndex) {
    return SuperArrayGetItem(SA(AJson), AIndex);
}

ISuperObject TSuperObjectHelper::SuperArrayGetItem(const ISuperArray& ASAry, int AIndex) {
    // The negative check must precede the cast below, which would turn -1 into a huge size_t.
    if (AIndex < 0 || AIndex >= static_cast<int>(ASAry.size()))
        throw ELibException(QStringLiteral("List index out of bounds"));
    return ASAry.at(static_cast<size_t>(AIndex));
}

bool TSuperObjectHelper::Contains(const ISuperObject& ASObj, const QString& AKey, bool ARaiseException) {
    // A member that is null counts as absent. The order matters, since at() throws for a missing
    // key.
    const bool has = ASObj.is_object() && ASObj.contains(Key(AKey)) && !ASObj.at(Key(AKey)).is_null();
    if (!has && ARaiseException) Lib::TUtils::ThrowExceptionParamIsRequired(AKey);
    return has;
}

// False for a missing member, too; a missing key is therefore one where both Contains and IsNull
// are false.
bool TSuperObjectHelper::IsNull(const ISuperObject& ASObj, const QString& AKey) {
    return ASObj.is_object() && ASObj.contains(Key(AKey)) && ASObj.at(Key(AKey)).is_null();
}

void TSuperObjectHelper::SetNull(ISuperObject& AObj, const QString& AKey) {
    // Sets existing members only; indexing without the test would create the key.
    if (AObj.is_object() && AObj.contains(Key(AKey))) AObj[Key(AKey)] = nullptr;
}

// Names are compared ignoring case, so "Name" and "NAME" can both occur in one object; each is
// tried until one matches. The value is compared by the member's JSON type first and by its text
// after that.
bool TSuperObjectHelper::Locate(const ISuperObject& ASObj, const QString& AKey, const QVariant& AValue,
                                bool ARaiseException) {
    if (ASObj.is_object()) {
        for (auto it = ASObj.begin(); it != ASObj.end(); ++it) {
            if (QString::fromStdString(it.key()).compare(AKey, Qt::CaseInsensitive) != 0) continue;
            const ISuperObject& v = it.value();
            bool match = false;
            bool ok = false;
            if (v.is_number_integer()) {
                const qlonglong n = AValue.toLongLong(&ok);
                match = ok && n == v.get<qlonglong>();
            } else if (v.is_number_float()) {
                const double n = AValue.toDouble(&ok);
                match = ok && n == v.get<double>();
            } else if (v.is_string()) {
                const QString s = QString::fromStdString(v.get<std::string>());
                const QDateTime d = RecogniseDate(s);
                // A text that reads as a date is compared as a point in time, so "31.12.2024"
                // matches a search for "31.12.2024 00:00".
                if (d.isValid()) {
                    const QDateTime other = AValue.typeId() == QMetaType::QString
                                                ? RecogniseDate(AValue.toString())
                                                : AValue.toDateTime();
                    match = other.isValid() && QDateTime(other.date(), other.time()) == d;
                } else {
                    match = s.compare(AValue.toString(), Qt::CaseInsensitive) == 0;
                }
            } else if (v.is_boolean()) {
                match = AValue.canConvert<bool>() && AValue.toBool() == v.get<bool>();
            }
            // Null members are left out, as their empty text would otherwise equal an empty search
            // value.
            if (!match && !v.is_null()) {
                // The value's text form against the searched value's.
                double a = 0, b = 0;
                // The point becomes a comma because readNumber expects German format. An integer
                // member 5 thus matches the text "5.0", which the integer comparison above
                // rejects.
                if (v.is_number() &&
                    readNumber(AValue.toString().replace(QLatin1Char('.'), QLatin1Char(',')), b)) {
                    a = v.get<double>();
                    match = a == b;
                } else {
                    match = valueText(v) == AValue.toString();
                }
            }
            if (match) return true;
        }
    }
    if (ARaiseException)
        Lib::TUtils::ThrowExceptionCouldNotFindTheResource(AKey + QStringLiteral(" = ") + AValue.toString());
    return false;
}

bool TSuperObjectHelper::LocateInArray(const ISuperArray& ASAry, const QString& AKey, const QVariant& AValue,
                                       bool ARaiseException) {
    // Locate runs without its exception here, so one item without a match does not end the search;
    // only the complete failure is reported below.
    if (ASAry.is_array())
        for (const auto& item : ASAry)
            if (Locate(item, AKey, AValue, false)) return true;
    if (ARaiseException)
        Lib::TUtils::ThrowExceptionCouldNotFindTheResource(AKey + QStringLiteral(" = ") + AValue.toString());
    return false;
}

// Without AForceField only members that AObj2 already has are overwritten: copying a=1, b=2 into
// a=0 leaves a=1, and with it b=2 is added. Nested objects are replaced as a whole, not merged.
void TSuperObjectHelper::CopyO(const ISuperObject& AObj1, ISuperObject& AObj2, bool AForceField) {
    if (!AObj1.is_object()) return;
    if (!AObj2.is_object()) AObj2 = ISuperObject::object();
    for (auto it = AObj1.begin(); it != AObj1.end(); ++it) {
        const bool has = AObj2.contains(it.key());
        if (!has && !AForceField) continue;
        // Erasing during the loop means that AObj1 and AObj2 must be different objects.
        if (AForceField) AObj2.erase(it.key());
        AObj2[it.key()] = it.value();
    }
}

void TSuperObjectHelper::CopyO(const QString& AJson, ISuperObject& AObj2, bool AForceField) {
    CopyO(SO(AJson), AObj2, AForceField);
}

void TSuperObjectHelper::CopyA(const ISuperArray&, ISuperArray&, bool) {
    Lib::TUtils::ThrowExceptionMethodIsNotImplmented(QStringLiteral("TSuperObjectHelper.CopyA"));
}

QString TSuperObjectHelper::Formater(const QString& AJson) {
    // Text that does not start like an object or array gives an empty string, whereas broken JSON
    // after such a start raises the exception.
    if (!AJson.startsWith(QLatin1Char('{')) && !AJson.startsWith(QLatin1Char('['))) return QString();
    return QString::fromStdString(parse(AJson, AJson.toStdString()).dump(4));
}

QString TSuperObjectHelper::AsText(const ISuperObject& AObj, const QString& AKey) {
    const ISuperObject* v = member(AObj, AKey, false);
    return v ? valueText(*v) : QString();
}

void TSuperObjectHelper::DataToScreen(const ISuperObject& ASObj, const TControlDictionary& ADic) {
    // The null metadata object makes the other overload leave the length limits alone.
    DataToScreen(ASObj, ISuperObject(), ADic);
}

void TSuperObjectHelper::DataToScreen(const ISuperObject& ASObj, const ISuperObject& AMetadata,
                                      const TControlDictionary& ADic) {
    const QLocale de(QLocale::German, QLocale::Germany);
    for (const auto& [w, code] : ADic) {
        const QString name = w->toolTip().trimmed();
        if (name.isEmpty() || !supported(w)) continue;
        const ISuperObject* v = member(ASObj, name, false);
        // A widget whose member is missing keeps its content; a member that is null goes on and
        // replaces it.
        if (!v) continue;
        const QString c = code.toUpper();
        const QString text = valueText(*v);
        QString shown;
        // Two decimals in German format, so 1234.5 shows as "1.234,50". Null or unreadable text
        // shows as "0", not as an empty field.
        if (c == QLatin1String("C")) {
            double n = 0;
            shown = v->is_number()        ? de.toString(v->get<double>(), 'f', 2)
                    : readNumber(text, n) ? de.toString(n, 'f', 2)
                                          : QStringLiteral("0");
        } else if (c == QLatin1String("D") || c == QLatin1String("DT") || c == QLatin1String("T")) {
            const QDateTime d = memberDate(*v);
            if (d.isValid())
                shown = d.toString(c == QLatin1String("D")    ? QStringLiteral("dd.MM.yyyy")
                                   : c == QLatin1String("DT") ? QStringLiteral("dd.MM.yyyy hh:mm:ss.zzz")
                                                              : QStringLiteral("hh:mm"));
        } else if (c == QLatin1String("I") || c == QLatin1String("S")) {
            shown = text;
        }
        // A code that none of the branches knows leaves shown empty, which clears the widget.
        setControlText(w, shown);
        if (auto* e = qobject_cast<QLineEdit*>(w); e && AMetadata.is_object()) {
            if (const ISuperObject* meta = member(AMetadata, name, false); meta && meta->is_object()) {
                const int t = meta->value("t", 0);
                // QLineEdit cuts text that is already longer than a new limit: with t 1 and s 5,
                // "ABCDEFG" set above is reduced to "ABCDE".
                e->setMaxLength(t == 1 ? meta->value("s", 32767) : t == 3 ? 10 : 32767);
            }
        }
    }
}

// Absence of a member in the result means unchanged or unreadable, while null means that the user
// emptied the field. The result is an empty object when nothing differs.
ISuperObject TSuperObjectHelper::DataFromScreen(const ISuperObject& ASObjOrigem,
                                                const TControlDictionary& ADic) {
    ISuperObject r = ISuperObject::object();
    for (const auto& [w, code] : ADic) {
        const QString name = w->toolTip().trimmed();
        if (name.isEmpty() || code.isEmpty() || !supported(w)) continue;
        const std::string key = Key(name);
        const QString before = AsText(ASObjOrigem, name);
        const QString now = controlText(w);
        // Equal text settles most untouched fields, but not formatted ones: a member 5 is shown as
        // "5,00", so the C and date branches compare values once more.
        if (before == now) continue;
        const QString c = code.toUpper();
        if (c == QLatin1String("S")) {
            r[key] = now.toStdString();
        } else if (c == QLatin1String("I")) {
            bool ok = false;
            const qlonglong n = now.trimmed().toLongLong(&ok);
            // Text that is no whole number, empty text included, yields no entry; unlike the C and
            // date codes, this one never yields null.
            if (ok) r[key] = n;
        } else if (c == QLatin1String("C")) {
            if (now.trimmed().isEmpty()) {
                r[key] = nullptr;
                continue;
            }
            double n = 0, old = 0;
            if (!readNumber(now, n)) continue;
            const ISuperObject* prev = member(ASObjOrigem, name, false);
            // A numeric member is taken directly and spared the way through text; only other kinds
            // are parsed from it. Without an old value the new number is returned in any case.
            const bool hadOld =
                prev && prev->is_number() ? (old = prev->get<double>(), true) : readNumberOrDate(before, old);
            if (hadOld && old == n) continue;
            r[key] = n;
        } else if (c == QLatin1String("D") || c == QLatin1String("DT") || c == QLatin1String("T")) {
            if (now.trimmed().isEmpty()) {
                r[key] = nullptr;
                continue;
            }
            const QDateTime d = RecogniseDate(now);
            if (!d.isValid()) continue;
            const ISuperObject* prev = member(ASObjOrigem, name, false);
            const QDateTime p = prev ? memberDate(*prev) : QDateTime();
            double value = DateTimeToDayNumber(d);
            double old = p.isValid() ? DateTimeToDayNumber(p) : NAN;
            // Compares only the part the field shows. For D, an old value of 100.75 and a new 100
            // are the same day; for T, 100.75 and 0.75 are the same time. floor also holds before
            // kNullDatum: -0.25 belongs to day -1.
            if (c == QLatin1String("D")) {
                value = std::floor(value);
                old = std::floor(old);
            } else if (c == QLatin1String("T")) {
                value -= std::floor(value);
                old -= std::floor(old);
            }
            // The tolerance absorbs rounding in the day fractions and is under a tenth of a
            // millisecond.
            if (p.isValid() && std::fabs(value - old) < 1e-9) continue;
            r[key] = value;
        }
    }
    return r;
}

namespace {

// ok separates a type that has no JSON form here from a usable value; the caller then omits the
// property instead of writing null.
ISuperObject variantToJson(const QVariant& v, bool& ok) {
    ok = true;
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return v.toDouble();
    case QMetaType::QString:
        return v.toString().toStdString();
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return DateTimeToDayNumber(v.toDateTime());
    case QMetaType::QStringList: {
        ISuperObject a = ISuperObject::array();
        for (const QString& s : v.toStringList())
            a.push_back(s.toStdString());
        return a;
    }
    default:
        ok = false;
        return nullptr;
    }
}

// typeId is the type of the property to be set, as JSON has no date type: the number 1.5 becomes a
// date-time only if the target is one.
QVariant jsonToVariant(const ISuperObject& j, int typeId) {
    if (typeId == QMetaType::QDate || typeId == QMetaType::QDateTime) {
        const QDateTime d =
            j.is_number() ? DayNumberToDateTime(j.get<double>())
                          : TSuperObjectHelper::RecogniseDate(QString::fromStdString(j.get<std::string>()));
        return typeId == QMetaType::QDate ? QVariant(d.date()) : QVariant(d);
    }
    if (typeId == QMetaType::QStringList && j.is_array()) {
        QStringList l;
        for (const auto& e : j)
            l << (e.is_string() ? QString::fromStdString(e.get<std::string>())
                                : QString::fromStdString(e.dump()));
        return l;
    }
    if (j.is_boolean()) return j.get<bool>();
    // Tested before is_number, which is also true for integers; as double, values beyond 2^53
    // would lose digits.
    if (j.is_number_integer()) return QVariant::fromValue(j.get<qlonglong>());
    if (j.is_number()) return j.get<double>();
    if (j.is_string()) return QString::fromStdString(j.get<std::string>());
    return QVariant();
}

} // namespace

ISuperObject TSuperObjectHelper::AsJSONObject(const QObject* AObj) {
    ISuperObject o = ISuperObject::object();
    if (!AObj) return o;
    const QMetaObject* mo = AObj->metaObject();
    // Starts at 0, so inherited properties such as objectName are included. Dynamic ones are not
    // part of the meta object and follow in a second loop.
    for (int i = 0; i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        bool ok = false;
        ISuperObject v = variantToJson(p.read(AObj), ok);
        if (ok) o[p.name()] = std::move(v);
    }
    for (const QByteArray& name : AObj->dynamicPropertyNames()) {
        bool ok = false;
        ISuperObject v = variantToJson(AObj->property(name.constData()), ok);
        if (ok) o[name.toStdString()] = std::move(v);
    }
    return o;
}

QString TSuperObjectHelper::AsJSON(const QObject* AObj) {
    return QString::fromStdString(AsJSONObject(AObj).dump());
}

void TSuperObjectHelper::AssignFromJSON(QObject* AObj, const QString& JSON) {
    // SO parses everything first, so malformed text raises its exception before any property has
    // changed.
    AssignFromJSON(AObj, SO(JSON));
}

// Names are matched with exact case. Members without a property of that name and read-only
// properties are passed over silently, so JSON with extra members is accepted.
void TSuperObjectHelper::AssignFromJSON(QObject* AObj, const ISuperObject& JSON) {
    if (!AObj || !JSON.is_object()) return;
    const QMetaObject* mo = AObj->metaObject();
    for (auto it = JSON.begin(); it != JSON.end(); ++it) {
        const int idx = mo->indexOfProperty(it.key().c_str());
        if (idx >= 0) {
            const QMetaProperty p = mo->property(idx);
            if (p.isWritable()) p.write(AObj, jsonToVariant(it.value(), p.typeId()));
        } else if (AObj->property(it.key().c_str()).isValid()) {
            // A dynamic property has no declared type, so its present value supplies one; a date
            // stays a date. Null for a property that is not a date gives an invalid QVariant,
            // which removes the dynamic property.
            const QVariant old = AObj->property(it.key().c_str());
            AObj->setProperty(it.key().c_str(), jsonToVariant(it.value(), old.typeId()));
        }
    }
}
