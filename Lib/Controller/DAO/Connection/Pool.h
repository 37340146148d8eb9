#pragma once
// Pool of second-driver connections by driver kind, with a clean-up thread that removes items idle for
// longer than MinutesOnStandBy. Items are shared: one the pool removes lives on while a holder keeps it.

#include "Lib/Controller/DAO/IDataSet.h"

#include <QDateTime>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TPoolConnectionItem {
public:
    TPoolConnectionItem(TConnectionDriver ADriver, std::shared_ptr<std::recursive_mutex> ALock);
    IConnectionPtr Connection() const { return FConnection; }
    IDataSetPtr DataSet() const { return FDataSet; }
    int Count() const;
    QDateTime LastUsed() const;
    void SetLastUsed(const QDateTime& v);
    bool LockedToDestroy() const;
    void SetLockedToDestroy(bool v);
    QString Id() const { return FId; }
    QString Reference() const;
    void SetReference(const QString& v);

    void Connect();
    // Rolls an open transaction back, closes the connection and counts one user off.
    void Disconnect();

private:
    std::shared_ptr<std::recursive_mutex> FLock; // the pool's lock
    IConnectionPtr FConnection;
    IDataSetPtr FDataSet;
    int FCount = 0;
    QDateTime FLastUsed;
    bool FLockedToDestroy = false;
    QString FId;
    QString FReference;
};

using TPoolConnectionItemPtr = std::shared_ptr<TPoolConnectionItem>;

class TPoolConnection {
public:
    // `APassSeconds`: pause between two clean-up passes.
    explicit TPoolConnection(int APassSeconds = 60);
    ~TPoolConnection();
    TPoolConnection(const TPoolConnection&) = delete;
    TPoolConnection& operator=(const TPoolConnection&) = delete;

    TPoolConnectionItemPtr GetItem(TConnectionDriver ADrive);
    int MaxConn() const;
    // 0 or below stores 1.
    void SetMaxConn(int v);
    int MinutesOnStandBy() const;
    void SetMinutesOnStandBy(int v);
    int Count() const;
    int CountCheckToDestroy() const;
    // One clean-up pass: removes the marked items, then marks the idle ones.
    void CleanUp();

private:
    void run();
    std::shared_ptr<std::recursive_mutex> FLock;
    std::vector<TPoolConnectionItemPtr> FItems;
    int FMaxConn = 1;
    int FMinutesOnStandBy = 60;
    int FCount = 0;
    int FCountCheckToDestroy = 0;
    int FPassSeconds;
    bool FTerminated = false;
    std::mutex FWaitLock;
    std::condition_variable FWait;
    std::thread FThread;
};
