/*
 * Builds select statements as text and has the passed IDataSet open them. Select calls SelectSql,
 * which joins the results of FieldList and OrderByClause with the limit, join and where parts;
 * these three go in unchanged. Values for parameters travel separately in AParams. The methods
 * keep no state between calls.
 */
#include "Lib/Controller/DAO/ModelClass.h"

#include "Lib/Utils.h"
#include "platform/db/DataSet.h"

#include <nlohmann/json.hpp>

QString TDAOModelClass::GetLimit(const QMap<QString, QString>& AFields) {
    QString r;
    bool ok = false;
    // A missing key yields an empty string, which toInt rejects just like "abc", so that part is
    // left out. "first" = "10" with "skip" = "20" gives " first 10 skip 20".
    if (const int n = AFields.value(QStringLiteral("first")).toInt(&ok); ok)
        r += QStringLiteral(" first ") + QString::number(n);
    if (const int n = AFields.value(QStringLiteral("skip")).toInt(&ok); ok)
        r += QStringLiteral(" skip ") + QString::number(n);
    return r;
}

QString TDAOModelClass::JsonMetadata(TDataSet& ADs) {
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    // ordered_json keeps the fields in dataset order, where plain json would sort them by name.
    // Two fields of the same name share one entry, and the later one wins.
    for (const TFieldDef& d : ADs.FieldDefs())
        o[d.Name.toStdString()] = {{"s", d.Size}, {"t", static_cast<int>(d.Type)}};
    return QString::fromStdString(o.dump());
}

QString TDAOModelClass::FieldList(const QStringList& AAryField, const QString& ATable) {
    QString r;
    for (const QString& e : AAryField) {
        const QString l = e.toLower();
        // Entries with a dot, an alias or a case expression stay as written. With table T, {"ID",
        // "k.NAME"} becomes "T.ID", CR, ",k.NAME".
        const bool prefix = !ATable.trimmed().isEmpty() && !l.contains(QLatin1Char('.')) &&
                            !l.contains(QLatin1String(" as ")) && !l.contains(QLatin1String("case when"));
        r += QStringLiteral("\r,") + (prefix ? ATable + QLatin1Char('.') + e : e);
    }
    // Each entry was added with its separator in front, so the first one is cut off here, along
    // with separators that blank entries leave at the ends.
    int a = 0, b = r.size();
    auto trimmed = [](QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char(','); };
    while (a < b && trimmed(r[a]))
        ++a;
    while (b > a && trimmed(r[b - 1]))
        --b;
    r = r.mid(a, b - a);
    return r.trimmed().isEmpty() ? QStringLiteral("*") : r;
}

QString TDAOModelClass::OrderByClause(const QString& AOrderBy) {
    if (AOrderBy.trimmed().isEmpty()) return {};
    // Only the check uses this upper-case copy with line breaks turned into blanks, so "drop"
    // followed by a line break still matches "DROP ". The returned clause keeps the caller's
    // spelling.
    QString u = AOrderBy.toUpper();
    u.replace(QStringLiteral("\r\n"), QStringLiteral(" "))
        .replace(QLatin1Char('\r'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
    static const char* const forbidden[] = {"DROP ", "INSERT ", "DELETE ", "UNION ", "JOIN ",
                                            " RDB$", "SELECT ", "WHERE ",  "/*",     "--"};
    for (const char* w : forbidden)
        if (u.contains(QLatin1String(w))) Lib::TUtils::ThrowExceptionInvalidValue(QStringLiteral("OrderBy"));
    // The keywords are added only when missing: "NAME" and "order by NAME" both end up with a
    // single "order by".
    const QString begin =
        u.trimmed().startsWith(QLatin1String("ORDER BY")) ? QString() : QStringLiteral(" order by");
    return begin + QLatin1Char(' ') + AOrderBy;
}

QString TDAOModelClass::SelectSql(const QString& ATable, const QStringList& AAryField, const QString& ALimit,
                                  const QString& AJoin, const QString& ASqlWhere, const QString& AOrderBy) {
    const bool all = AAryField.size() == 1 && AAryField.first() == QLatin1String("*");
    // Named columns select distinct rows, while "*" or an empty list does not. Firebird expects
    // first/skip ahead of distinct, hence ALimit comes before it. ATable is also the column
    // prefix, so an alias in it would land in front of unqualified columns.
    const QString distinct = !AAryField.isEmpty() && !all ? QStringLiteral(" distinct ") : QString();
    const QString crlf = QStringLiteral("\r\n");
    return QStringLiteral("select ") + ALimit + crlf + distinct + FieldList(AAryField, ATable) + crlf +
           QStringLiteral(" from ") + ATable + crlf + AJoin + crlf + ASqlWhere + crlf +
           OrderByClause(AOrderBy);
}

std::unique_ptr<TDataSet> TDAOModelClass::Select(IDataSet& ADataSet, const QString& ATable,
                                                 const QStringList& AAryField, const QString& ALimit,
                                                 const QString& AJoin, const QString& ASqlWhere,
                                                 const QString& AOrderBy,
                                                 const std::vector<TValue>& AParams) {
    const QString sql = SelectSql(ATable, AAryField, ALimit, AJoin, ASqlWhere, AOrderBy); // checks first
    return ADataSet.GetDataSet(sql, AParams);
}
