/*
 * Reads the STATUS table as JSON and writes JSON back to it. For reading, LGet checks field names
 * against the table's columns, and Condition turns a filter text into SQL with bound values before
 * TDAOStatus runs the query. For writing, LPost first moves long texts out to TDAOStatusBlob and
 * then passes the remaining fields to Apply. LGetList is a fixed query that needs no such checks.
 */
#include "Lib/Controller/CMStatus.h"

#include "Lib/Controller/DAO/Status.h"
#include "Lib/Controller/DAO/StatusBlob.h"
#include "Lib/Encryption.h"
#include "Lib/Utils.h"
#include "platform/db/DataSet.h"

#include <QRegularExpression>
#include <nlohmann/json.hpp>

namespace {
// Gives each rejected filter the same error, whatever the reason; noreturn lets callers go on as
// if the check had passed.
[[noreturn]] void refuse() {
    Lib::TUtils::ThrowExceptionInvalidValue(QStringLiteral("sqlwhere"));
}

QString toJson(std::unique_ptr<TDataSet> ds) {
    return Lib::TUtils::JsonFromDataSet(*ds);
}
} // namespace

QString TCMStatus::LGetList(IDataSet& ADmDs) {
    QString vat;
    // Ten rate columns become one text with a line for each rate that is not 0: 19 and 7 with
    // eight zeros give "19" and "7", each followed by CR LF.
    for (int n = 1; n <= 10; ++n)
        vat += QStringLiteral("CASE WHEN COALESCE(MWSTSATZ%1, 0) <> 0 THEN MWSTSATZ%1 || ASCII_CHAR(13) || "
                              "ASCII_CHAR(10) ELSE '' END || \r\n")
                   .arg(n);
    vat = vat.trimmed();
    // The last piece leaves a dangling "||" that would break the SQL. The trim before it is
    // needed, since the text otherwise ends in a line break and not in "|".
    while (vat.endsWith(QLatin1Char('|')))
        vat.chop(1);
    vat = vat.trimmed() + QStringLiteral(" AS MWSTSATZ");
    QStringList fields{QStringLiteral("NR")};
    for (const char* f : {"OART", "EART", "ANREDE", "BANREDE", "TITEL", "KATEGOR", "ABUTEXTE"})
        fields << TDAOStatusBlob::SubSelect(QString::fromLatin1(f));
    fields << QStringLiteral("GELDSYMBOL") << QStringLiteral("ISTBUCHHALTUNG") << vat;
    return toJson(TDAOStatus::Get(ADmDs, fields, QString(), QString(), QString(), QString()));
}

// Consumes the text from the left, one term per round, and builds new SQL from the recognised
// parts. "nr = 5 and geldsymbol like 'E%'" becomes "STATUS.NR = :P1 and STATUS.GELDSYMBOL like
// :P2", with 5 and E% appended to AValues. An empty text is refused because at least one term must
// match.
QString TCMStatus::Condition(const QString& AText, const QStringList& AColumns,
                             std::vector<TValue>& AValues) {
    // FIELD op value | FIELD is [not] null, joined by "and".
    static const QRegularExpression term(
        QStringLiteral("^\\s*(?:STATUS\\.)?([A-Za-z_][A-Za-z0-9_]*)\\s*(?:(<>|<=|>=|=|<|>|\\blike\\b)\\s*"
                       "('(?:[^']|'')*'|-?\\d+(?:\\.\\d+)?)|\\s+(is(?:\\s+not)?\\s+null))\\s*"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression andWord(QStringLiteral("^and\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    QStringList parts;
    QString rest = AText;
    for (;;) {
        const auto m = term.match(rest);
        if (!m.hasMatch()) refuse();
        const QString field = m.captured(1).toUpper();
        // The name is upper-cased before the lookup, so AColumns must hold upper-case names.
        if (!AColumns.contains(field)) refuse();
        // Group 4 is filled only by the null test, which binds no value and so uses up no
        // parameter number.
        if (!m.captured(4).isEmpty()) {
            parts << QStringLiteral("STATUS.") + field + QLatin1Char(' ') +
                         m.captured(4).simplified().toUpper();
        } else {
            const QString lit = m.captured(3);
            TValue v;
            if (lit.startsWith(QLatin1Char('\''))) {
                v = TValue(TFieldType::String);
                // Strips the outer quotes and undoubles the inner ones: 'O''Neil' is bound as
                // O'Neil.
                v.SetAsString(lit.mid(1, lit.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'")));
            } else if (lit.contains(QLatin1Char('.'))) {
                v = TValue(TFieldType::Float);
                v.SetAsFloat(lit.toDouble());
            } else {
                v = TValue(TFieldType::Integer);
                v.SetAsInteger(lit.toLongLong());
            }
            AValues.push_back(v);
            // The value was appended just before, so the size is its number, counted from 1.
            // Entries already in AValues would shift the numbering.
            parts << QStringLiteral("STATUS.") + field + QLatin1Char(' ') + m.captured(2).toLower() +
                         QStringLiteral(" :P") + QString::number(AValues.size());
        }
        rest = rest.mid(m.capturedEnd()).trimmed();
        if (rest.isEmpty()) break;
        const auto a = andWord.match(rest);
        if (!a.hasMatch()) refuse();
        // The next round demands another term, so a trailing "and" is refused.
        rest = rest.mid(a.capturedEnd());
    }
    return parts.join(QStringLiteral(" and "));
}

QString TCMStatus::LGet(const QStringList& AFields, const QMap<QString, QVariant>& AWhere, IDataSet& ADmDs) {
    const QStringList columns = TDAOStatus::Columns(ADmDs);
    for (const QString& f : AFields)
        if (f.trimmed() != QLatin1String("*") && !columns.contains(f.trimmed().toUpper()))
            Lib::TUtils::ThrowExceptionInvalidValue(QStringLiteral("fields"));
    QString cond;
    std::vector<TValue> values;
    if (AWhere.contains(QStringLiteral("nr"))) {
        QStringList nrs;
        // Each number is parsed and written anew: "1, 02" becomes "1,2", while "3,,4" or an empty
        // text raises.
        for (const QString& n : AWhere.value(QStringLiteral("nr")).toString().split(QLatin1Char(','))) {
            bool ok = false;
            const qlonglong v = n.trimmed().toLongLong(&ok);
            if (!ok) Lib::TUtils::ThrowExceptionInvalidValue(QStringLiteral("nr"));
            nrs << QString::number(v);
        }
        cond += QStringLiteral(" and STATUS.NR in (") + nrs.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    if (AWhere.contains(QStringLiteral("sqlwhere"))) {
        QString decoded;
        try {
            decoded = TEncryption::Decode64(AWhere.value(QStringLiteral("sqlwhere")).toString());
        } catch (const ELibException&) {
            refuse();
        }
        cond += QStringLiteral(" and (") + Condition(decoded, columns, values) + QLatin1Char(')');
    }
    // Both parts start with " and", and cutting these four characters turns " and STATUS.NR in
    // (1)" into "where STATUS.NR in (1)".
    if (!cond.trimmed().isEmpty()) cond = QStringLiteral("where") + cond.mid(4);
    return toJson(TDAOStatus::Get(ADmDs, AFields, cond, values));
}

QString TCMStatus::LGet(const QMap<QString, QVariant>& AWhere, IDataSet& ADmDs) {
    return LGet(QStringList{QStringLiteral("*")}, AWhere, ADmDs);
}

void TCMStatus::LPost(const QString& AJson, IDataSet& ADmDs) {
    LPost(AJson, nullptr, ADmDs);
}

void TCMStatus::LPost(const QString& AJson, TDataSet* ADs, IDataSet& ADmDs) {
    // A single object is wrapped in brackets, so the code below handles just one shape.
    const QString text =
        AJson.trimmed().startsWith(QLatin1Char('[')) ? AJson : QLatin1Char('[') + AJson + QLatin1Char(']');
    nlohmann::ordered_json arr;
    try {
        arr = nlohmann::ordered_json::parse(text.toStdString());
    } catch (const nlohmann::json::exception&) {
        Lib::TUtils::ThrowExceptionInvalidJsonValue(AJson);
    }
    if (!arr.is_array()) Lib::TUtils::ThrowExceptionInvalidJsonValue(AJson);
    for (auto& el : arr) {
        if (!el.is_object()) continue;
        std::vector<std::string> done;
        for (auto it = el.begin(); it != el.end(); ++it) {
            const QString name = QString::fromStdString(it.key());
            if (!TDAOStatusBlob::IsTextField(name)) continue;
            // Null clears the text, and other values are stored as their JSON text, such as 19 as
            // "19".
            const QString value = it.value().is_string()
                                      ? QString::fromStdString(it.value().get<std::string>())
                                  : it.value().is_null() ? QString()
                                                         : QString::fromStdString(it.value().dump());
            TDAOStatusBlob::SaveText(ADmDs, name, value);
            done.push_back(it.key());
        }
        // Erased only after the loop, because erasing inside it would invalidate the iterator.
        // Apply then no longer sees these fields.
        for (const auto& k : done)
            el.erase(k);
    }
    std::unique_ptr<TDataSet> own;
    TDataSet* ds = ADs;
    // Without a caller's data set one is opened here, and own keeps it alive until Apply is done;
    // a passed one stays the caller's.
    if (!ds) {
        own = TDAOStatus::Get(ADmDs, QStringList{QStringLiteral("*")}, QString());
        ds = own.get();
    }
    Apply(QString::fromStdString(arr.dump()), QStringList{QStringLiteral("nr")}, ADmDs, ds);
}
