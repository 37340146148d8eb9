/*
 * Offers two ways to read STATUS: the short Get joins its statement itself, without distinct,
 * table prefix or sorting, and binds AParams. The longer one goes through the base class Select
 * and takes no parameter values.
 */
#include "Lib/Controller/DAO/Status.h"

#include "platform/db/DataSet.h"

std::unique_ptr<TDataSet> TDAOStatus::Get(IDataSet& ADataSet, const QStringList& AAryField,
                                          const QString& ASqlWhere, const std::vector<TValue>& AParams) {
    return ADataSet.GetDataSet(QStringLiteral("select ") + FieldList(AAryField) +
                                   QStringLiteral(" from STATUS ") + ASqlWhere,
                               AParams);
}

std::unique_ptr<TDataSet> TDAOStatus::Get(IDataSet& ADataSet, const QStringList& AAryField,
                                          const QString& ALimit, const QString& AJoin,
                                          const QString& ASqlWhere, const QString& AOrderBy) {
    return Select(ADataSet, QStringLiteral("STATUS"), AAryField, ALimit, AJoin, ASqlWhere, AOrderBy);
}

QStringList TDAOStatus::Columns(IDataSet& ADataSet) {
    // The condition is false for every row, so the result carries the field names but no data.
    auto ds = ADataSet.GetDataSet(QStringLiteral("select * from STATUS where 1 = 0"));
    QStringList names;
    for (const QString& n : ds->FieldNames())
        names << n.toUpper();
    return names;
}
