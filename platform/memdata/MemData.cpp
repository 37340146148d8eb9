/*
 * Holds the field definitions and, with Persistent set, the closed table's records, and hands both
 * to the base dataset at each open. Fields can be added only while the table is closed.
 */
#include "platform/memdata/MemData.h"

void TdxMemData::AddField(const QString& name, TFieldType type, int size, int scale) {
    if (Active())
        throw EDatabaseError(
            QStringLiteral("%1: Felder können nur bei geschlossener Tabelle angelegt werden.")
                .arg(objectName));
    // Names equal but for case have the same length (the comparison folds character by character).
    for (const auto& d : m_fieldDefs)
        if (d.Name.size() == name.size() && d.Name.compare(name, Qt::CaseInsensitive) == 0)
            throw EDatabaseError(QStringLiteral("%1: Feld '%2' ist doppelt angelegt.").arg(objectName, name));
    TFieldDef d;
    d.Name = name;
    d.Type = type;
    d.Size = size;
    // For Numeric, scale 0 (also the default argument) becomes 4, while 2 stays 2.
    d.Scale = type == TFieldType::Numeric && scale == 0 ? 4 : scale;
    m_fieldDefs.push_back(d);
}

void TdxMemData::ClearFields() {
    // Comes before the clearing, since closing a persistent table refills m_kept.
    Close();
    m_fieldDefs.clear();
    m_kept.clear();
}

void TdxMemData::EmptyTable() {
    if (!Active()) return;
    Cancel();
    m_rows.clear();
    m_cur = -1;
    setEofBof();
}

void TdxMemData::DoOpen(std::vector<TFieldDef>& defs, std::vector<Row>& rows) {
    defs = m_fieldDefs;
    if (Persistent) rows = std::move(m_kept);
    // Also drops rows kept before Persistent was switched off.
    m_kept.clear();
}

void TdxMemData::DoClose() {
    if (Persistent) m_kept = m_rows;
}
