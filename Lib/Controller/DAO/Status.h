/*
 * Provides static reads that work on the IDataSet passed in and return datasets owned by the
 * caller.
 */
#pragma once
// SELECTs on the settings table STATUS.

#include "Lib/Controller/DAO/ModelClass.h"

class TDAOStatus : public TDAOModelClass {
public:
    // ASqlWhere follows the table name unchanged, so it brings its own "where" or stays empty.
    static std::unique_ptr<TDataSet> Get(IDataSet& ADataSet, const QStringList& AAryField,
                                         const QString& ASqlWhere, const std::vector<TValue>& AParams = {});
    static std::unique_ptr<TDataSet> Get(IDataSet& ADataSet, const QStringList& AAryField,
                                         const QString& ALimit, const QString& AJoin,
                                         const QString& ASqlWhere, const QString& AOrderBy);
    // Upper-case column names of STATUS.
    static QStringList Columns(IDataSet& ADataSet);
};
