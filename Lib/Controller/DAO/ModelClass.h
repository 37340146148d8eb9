#pragma once
// Base of the library's table access classes: SELECT builder, ORDER BY check, FIRST/SKIP and a JSON
// description of a dataset's fields.

#include "Lib/Controller/DAO/IDataSet.h"

#include <QMap>
#include <QStringList>

class TDAOModelClass {
public:
    // " first N" and " skip M" from whole numbers under "first" and "skip".
    static QString GetLimit(const QMap<QString, QString>& AFields);
    // {"FIELD":{"s":size,"t":type},...}
    static QString JsonMetadata(TDataSet& ADs);
    // Entries joined by CR and ","; plain columns get the table prefix; blank gives "*".
    static QString FieldList(const QStringList& AAryField, const QString& ATable = QString());
    // Raises "Unzulässige Werte: OrderBy" for a text with a forbidden word.
    static QString OrderByClause(const QString& AOrderBy);
    static QString SelectSql(const QString& ATable, const QStringList& AAryField, const QString& ALimit,
                             const QString& AJoin, const QString& ASqlWhere, const QString& AOrderBy);
    static std::unique_ptr<TDataSet> Select(IDataSet& ADataSet, const QString& ATable,
                                            const QStringList& AAryField, const QString& ALimit,
                                            const QString& AJoin, const QString& ASqlWhere,
                                            const QString& AOrderBy, const std::vector<TValue>& AParams = {});
};
