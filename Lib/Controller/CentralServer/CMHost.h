/*
 * Static calls that read and write host records over REST. There is no object state, yet the
 * GetHost and GetHostByKey families change the global configuration. The shorter overloads fill in
 * token or module and forward to the fuller ones.
 */
#pragma once
// The host registry of the central server.

#include <QString>

class TDataSet;

class TCMHost {
public:
    static QString Get(int AKey);
    // ADs may be nullptr; the overload without a dataset passes exactly that.
    static QString Get(int AKey, TDataSet* ADs);
    static QString Get(TDataSet* ADs);
    static QString GetHost(int AKey, const QString& AToken);
    static QString GetHost(int AKey);
    static QString GetHostByKey(int AKey, int AModule, const QString& AToken);
    static QString GetHostByKey(int AKey, const QString& AModule, const QString& AToken);
    static QString GetHostByKey(int AKey, const QString& AModule);
    static QString GetHostByKey(int AKey);
    static QString Post(const QString& AJson);
    static QString Post(TDataSet& ADs);
    static QString PostUpdateHost(int AKey, const QString& AVersion, const QString& AHost);
    static QString PostRequestUpdateHost(int AKey, const QString& AVersion, const QString& AHost,
                                         const QString& AEmail);
    static QString PostUpdateHostV2(const QString& ACode);
    // Module number of "mt" + name; raises for an unknown name.
    static int ModuleNumber(const QString& AModule);
};
