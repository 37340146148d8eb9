#pragma once
// Data module of the table BETREUT (used when a house is copied).

#include "platform/db/IBQuery.h"

class TDM_3 {
public:
    TDM_3();
    ~TDM_3() = default;
    TDM_3(const TDM_3&) = delete;
    TDM_3& operator=(const TDM_3&) = delete;

    TIBDataSet BetreutIBDataSet; // :Param1 (ONR), :Param2 (KNR)
};

extern TDM_3* DM_3;
