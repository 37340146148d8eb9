#pragma once
// Long texts of the settings, one row per field name in STATUS_BLOB (FELDNAME, INHALT).

#include "Lib/Controller/DAO/IDataSet.h"

class TDAOStatusBlob {
public:
    static bool IsTextField(const QString& AFieldName);
    // "(select INHALT from STATUS_BLOB where FELDNAME = 'NAME') as NAME" for one of the text fields.
    static QString SubSelect(const QString& AFieldName);
    // Empty when there is no row or the value is null.
    static QString LoadText(IDataSet& ADmDs, const QString& AFieldName);
    // An empty value stores null.
    static void SaveText(IDataSet& ADmDs, const QString& AFieldName, const QString& AValue);
};
