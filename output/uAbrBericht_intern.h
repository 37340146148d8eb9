#pragma once
// Helpers of the statement report adaptation shared by its handler files: the current rows of the
// statement datasets and the money format.

#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "platform/report/ReportValue.h"

#include <QDate>
#include <QString>

namespace abrbericht {

inline TDataSet& master() {
    return Main_DM->NKMasterIBDataSet;
}
inline TDataSet& detail() {
    return Main_DM->NKDetailIBDataSet;
}

inline bool hatZeile(TDataSet& ds) {
    return ds.Active() && !ds.IsEmpty() && !ds.Eof();
}

// A column of the current row as an exact decimal; empty, missing or no row count as 0.
inline TDecimal zahl(TDataSet& ds, const char* sFeld) {
    if (!hatZeile(ds)) return {};
    TField* f = ds.FindField(QString::fromLatin1(sFeld));
    TDecimal r;
    if (!f || !TReportValue::FromDb(f->value()).ToNumber(r)) return {};
    return r;
}
inline int ganz(TDataSet& ds, const char* sFeld) {
    return static_cast<int>(zahl(ds, sFeld).Round(0).ToInt64());
}
inline QString text(TDataSet& ds, const char* sFeld) {
    if (!hatZeile(ds)) return {};
    TField* f = ds.FindField(QString::fromLatin1(sFeld));
    return f ? f->AsString() : QString();
}
inline QDate datum(TDataSet& ds, const char* sFeld) {
    if (!hatZeile(ds)) return {};
    TField* f = ds.FindField(QString::fromLatin1(sFeld));
    return f && !f->IsNull() ? f->AsDate() : QDate();
}

inline QString symbol() {
    return Vars->sGeldSymbol.trimmed();
}
// "#,##0.00 " and the currency symbol.
inline QString geld(const TDecimal& r) {
    return FormatNumberMask(QStringLiteral("#,##0.00"), r) + QLatin1Char(' ') + symbol();
}

} // namespace abrbericht
