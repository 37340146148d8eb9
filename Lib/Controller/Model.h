#pragma once
// Base of the table controllers: writes JSON rows into a dataset and applies them.

#include "Lib/Controller/DAO/IDataSet.h"

#include <QStringList>

class TControllerModel {
public:
    // Each object of the array (or the single object) updates the row with the same key values or is
    // appended; then ADataSet applies the changes of ADs.
    static void Apply(const QString& AJson, const QStringList& AKeyFields, IDataSet& ADataSet, TDataSet* ADs);
};
