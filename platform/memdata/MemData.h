#pragma once
// In-memory table with named, typed fields (grids and the engine's working tables).

#include "platform/db/DataSet.h"

class TdxMemData : public TDataSet {
public:
    TdxMemData() = default;
    // Defines a field; call before Open. Names are case-insensitive.
    void AddField(const QString& name, TFieldType type, int size = 0, int scale = 0);
    void ClearFields();
    // Removes every record and stays open.
    void EmptyTable();
    // Keeps records across Close/Open when set (the default drops them like a fresh table).
    bool Persistent = false;

protected:
    void DoOpen(std::vector<TFieldDef>& defs, std::vector<Row>& rows) override;
    void DoClose() override;

private:
    std::vector<TFieldDef> m_fieldDefs;
    std::vector<Row> m_kept;
};
