/*
 * Owns the library's shared connection and dataset pointers, which are null until
 * CreateGlobConnection runs and again after the release.
 */
#include "core/mGlobConn.h"

#include "Lib/Controller/DAO/Connection/InterBase.h"
#include "Lib/Controller/DAO/DataSet/InterBase.h"
#include "Lib/Controller/Http/RestClient.h"
#include "Lib/Controller/Http/RestRequest.h"

IConnectionPtr GlobConnection;
IDataSetPtr GlobDataSet;

void CreateGlobConnection() {
    // Every request of the library's facade goes to a fresh REST client.
    THttpRestRequest::SetHttpClass<THttpRestClient>(QStringLiteral("THttpRestClient"));
    GlobConnection = std::make_shared<TDMInterBaseConnection>();
    GlobDataSet = std::make_shared<TDSInterBase>(GlobConnection);
}

// Drops just these two references; an object that someone else still shares lives on.
void ReleaseGlobConnection() {
    GlobDataSet.reset();
    GlobConnection.reset();
}
