/*
 * Stores and reads long setting texts under their trimmed, upper-case field name; loading, saving
 * and SubSelect must normalise it alike to meet the same row. SubSelect yields a column for use
 * inside another select. None of them asks IsTextField, so that test is up to the caller.
 */
#include "Lib/Controller/DAO/StatusBlob.h"

#include "platform/db/DataSet.h"

#include <QStringList>

namespace {
// Built once, on the first call. A new long text field is recognised by IsTextField only after its
// name is added here.
const QStringList& textFields() {
    static const QStringList names{"KATEGORIE",         "ABUTEXTE",      "ANREDE",
                                   "BANREDE",           "EART",          "EBUTEXTE",
                                   "HEFELDER",          "KATEGOR",       "OART",
                                   "TERMBEAR",          "TERMKAT",       "TITEL",
                                   "UBUTEXTE",          "SERVICENEU",    "HD_TAETIGKEIT",
                                   "HD_DIENSTLEISTUNG", "HD_EINLTEXT",   "HD_ABSCHLTEXT",
                                   "BMAHNEINL_1",       "EMAHNEINL_1",   "BMAHNABSCHL_1",
                                   "EMAHNABSCHL_1",     "BMAHNEINL_2",   "EMAHNEINL_2",
                                   "BMAHNABSCHL_2",     "EMAHNABSCHL_2", "BMAHNEINL_3",
                                   "EMAHNEINL_3",       "BMAHNABSCHL_3", "EMAHNABSCHL_3",
                                   "SONUML_EINL",       "SONUML_ABSCHL", "SONUML_ABSCHL_LEV",
                                   "VERSICHERUNGEN",    "OHFREI_HIST1",  "OHFREI_HIST2",
                                   "OHFREI_HIST3",      "OHFREI_HIST4",  "OHFREI_HIST5",
                                   "PORTALKATEGORIE",   "DOMIRAVI_OBJ",  "AISETTING"};
    return names;
}

// Doubles inner quotes so that the text stays one SQL literal: O'Neil becomes 'O''Neil'. The copy
// is needed because replace changes the string in place.
QString literal(const QString& v) {
    return QLatin1Char('\'') + QString(v).replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}
} // namespace

bool TDAOStatusBlob::IsTextField(const QString& AFieldName) {
    return textFields().contains(AFieldName.trimmed(), Qt::CaseInsensitive);
}

QString TDAOStatusBlob::SubSelect(const QString& AFieldName) {
    const QString name = AFieldName.trimmed().toUpper();
    // The name appears as a literal and again as an unquoted alias, so it must be a valid
    // identifier. A subselect used as a column may return one row at most; without a row the
    // column is null.
    return QStringLiteral("(select INHALT from STATUS_BLOB where FELDNAME = ") + literal(name) +
           QStringLiteral(") as ") + name;
}

QString TDAOStatusBlob::LoadText(IDataSet& ADmDs, const QString& AFieldName) {
    TValue name(TFieldType::String);
    name.SetAsString(AFieldName.trimmed().toUpper());
    auto ds = ADmDs.GetDataSet(QStringLiteral("select INHALT from STATUS_BLOB where FELDNAME = :P1"), {name});
    if (ds->IsEmpty() || ds->Fields(0).IsNull()) return {};
    return ds->Fields(0).AsString();
}

void TDAOStatusBlob::SaveText(IDataSet& ADmDs, const QString& AFieldName, const QString& AValue) {
    const QString name = AFieldName.trimmed().toUpper();
    // "matching (FELDNAME)" overwrites the row of that name or creates it, so repeated saves do
    // not pile up rows. LoadText turns the null of an empty value back into an empty text.
    ADmDs.ConnExec(QStringLiteral("update or insert into STATUS_BLOB (FELDNAME, INHALT) values (") +
                   literal(name) + QStringLiteral(", ") +
                   (AValue.isEmpty() ? QStringLiteral("null") : literal(AValue)) +
                   QStringLiteral(") matching (FELDNAME)"));
}
