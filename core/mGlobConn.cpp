#include "core/mGlobConn.h"

#include "Lib/Controller/DAO/Connection/InterBase.h"
#include "Lib/Controller/DAO/DataSet/InterBase.h"

IConnectionPtr GlobConnection;
IDataSetPtr GlobDataSet;

void CreateGlobConnection() {
    GlobConnection = std::make_shared<TDMInterBaseConnection>();
    GlobDataSet = std::make_shared<TDSInterBase>(GlobConnection);
}

void ReleaseGlobConnection() {
    GlobDataSet.reset();
    GlobConnection.reset();
}
