#pragma once
// The common library's process-wide connection and dataset interfaces over the main database.
// Created at start over a database object of their own (not connected); after every connect of
// Main_DM->IBDatabase1 the main data module hands them its connection and transaction.

#include "Lib/Controller/DAO/IConnection.h"
#include "Lib/Controller/DAO/IDataSet.h"

extern IConnectionPtr GlobConnection;
extern IDataSetPtr GlobDataSet;

// Creates GlobConnection (a TDMInterBaseConnection) and then GlobDataSet (a TDSInterBase over it).
void CreateGlobConnection();
// Releases GlobDataSet first, then GlobConnection.
void ReleaseGlobConnection();
