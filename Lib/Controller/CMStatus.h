#pragma once
// JSON operations on the settings table STATUS and its long texts in STATUS_BLOB.

#include "Lib/Controller/Model.h"

#include <QMap>
#include <QVariant>

class TCMStatus : public TControllerModel {
public:
    static QString LGetList(IDataSet& ADmDs);
    // AWhere: "nr" (whole numbers separated by commas) and "sqlwhere" (Base64 of conditions
    // "FIELD op value" joined by "and"; op one of = <> < > <= >= like, value a number or a quoted text,
    // or "FIELD is [not] null"). Field names must be columns of STATUS; values are bound.
    static QString LGet(const QStringList& AFields, const QMap<QString, QVariant>& AWhere, IDataSet& ADmDs);
    static QString LGet(const QMap<QString, QVariant>& AWhere, IDataSet& ADmDs);
    static void LPost(const QString& AJson, IDataSet& ADmDs);
    static void LPost(const QString& AJson, TDataSet* ADs, IDataSet& ADmDs);

    // The checked condition with its bound values (parameters from :P<AFirstParam>).
    static QString Condition(const QString& AText, const QStringList& AColumns, std::vector<TValue>& AValues);
};
