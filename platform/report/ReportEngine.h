#pragma once
// One generation pass over a loaded template: opens the datasets, walks the rows, fires the events,
// evaluates the elements, measures stretched text at the reference resolution, breaks pages and
// yields the page list.

#include "platform/report/ReportModel.h"
#include "platform/report/ReportPages.h"

#include <QDateTime>
#include <QMap>
#include <functional>
#include <memory>

class TDataSet;
class TIBDatabase;

struct TReportContext {
    // The caller's datasets by name (the data modules'); null for an unknown name.
    std::function<TDataSet*(const QString& name)> resolveDataset;
    // Database of the template's own queries (run in a read-only transaction of their own).
    TIBDatabase* database = nullptr;
    // Values of the template's parameters as text ("997", "31.12.2025"), by parameter name.
    QMap<QString, QString> params;
    // Date and time of the run (DATE, TIME, system data); invalid: now.
    QDateTime now;
};

// Generates the pages. Throws EReportError ("Bericht … ist fehlerhaft: …" for template faults).
// Returns null when the report's BeforePrint handler cancels the run.
std::shared_ptr<TReportPages> GenerateReport(TReport& report, const TReportContext& context);
