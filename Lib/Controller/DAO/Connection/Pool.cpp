/*
 * Lends out connection items and retires idle ones on a background thread. GetItem reuses an item
 * of the wanted driver that still has room, or adds a new one, and the item's Disconnect gives the
 * place back. CleanUp works in two passes: one marks idle items, a later one removes them. Pool
 * and items share one recursive mutex, while a second mutex guards only the stop flag the thread
 * waits on.
 */
#include "Lib/Controller/DAO/Connection/Pool.h"

#include "Lib/Controller/DAO/Connection/FireDAC.h"
#include "Lib/Controller/DAO/DataSet/FireDAC.h"

#include <QRandomGenerator>

TPoolConnectionItem::TPoolConnectionItem(TConnectionDriver ADriver,
                                         std::shared_ptr<std::recursive_mutex> ALock)
    : FLock(std::move(ALock)), FLastUsed(QDateTime::currentDateTime()) {
    // Time down to the millisecond plus a random number from 1 to 1000, the upper bound of bounded
    // being exclusive.
    FId = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz")) +
          QString::number(QRandomGenerator::global()->bounded(1, 1001));
    FConnection = std::make_shared<TDMFireDACConnection>(ADriver);
    FDataSet = std::make_shared<TDSFireDAC>(FConnection);
}

int TPoolConnectionItem::Count() const {
    std::lock_guard<std::recursive_mutex> l(*FLock);
    return FCount;
}

QDateTime TPoolConnectionItem::LastUsed() const {
    std::lock_guard<std::recursive_mutex> l(*FLock);
    return FLastUsed;
}

void TPoolConnectionItem::SetLastUsed(const QDateTime& v) {
    std::lock_guard<std::recursive_mutex> l(*FLock);
    FLastUsed = v;
}

bool TPoolConnectionItem::LockedToDestroy() const {
    std::lock_guard<std::recursive_mutex> l(*FLock);
    return FLockedToDestroy;
}

void TPoolConnectionItem::SetLockedToDestroy(bool v) {
    std::lock_guard<std::recursive_mutex> l(*FLock);
    FLockedToDestroy = v;
}

QString TPoolConnectionItem::Reference() const {
    std::lock_guard<std::recursive_mutex> l(*FLock);
    return FReference;
}

void TPoolConnectionItem::SetReference(const QString& v) {
    std::lock_guard<std::recursive_mutex> l(*FLock);
    FReference = v;
}

void TPoolConnectionItem::Connect() {
    std::lock_guard<std::recursive_mutex> l(*FLock);
    // Only the use is counted here; opening the connection is left to the user of the item.
    ++FCount;
    FLastUsed = QDateTime::currentDateTime();
    FLockedToDestroy = false;
}

void TPoolConnectionItem::Disconnect() {
    // Rollback and close come before this method takes the mutex, so a slow server does not make
    // it hold the pool.
    FConnection->RollBack(QStringLiteral("TPoolConnectionItem.Disconnect"));
    FConnection->Close();
    std::lock_guard<std::recursive_mutex> l(*FLock);
    FReference.clear();
    // The floor matters because the pool's destructor also disconnects items whose count is
    // already 0.
    FCount = std::max(0, FCount - 1);
    FLastUsed = QDateTime::currentDateTime();
    FLockedToDestroy = false;
}

TPoolConnection::TPoolConnection(int APassSeconds)
    : FLock(std::make_shared<std::recursive_mutex>()), FPassSeconds(APassSeconds) {
    // Started in the body, once the members are initialized, since run uses them at once.
    FThread = std::thread([this] { run(); });
}

TPoolConnection::~TPoolConnection() {
    {
        std::lock_guard<std::mutex> l(FWaitLock);
        // Set under the mutex, so the thread cannot miss the notification between testing the flag
        // and going to sleep.
        FTerminated = true;
    }
    FWait.notify_all();
    // Join before locking: CleanUp needs the same mutex, so waiting for the thread while holding
    // it would deadlock.
    if (FThread.joinable()) FThread.join();
    std::lock_guard<std::recursive_mutex> l(*FLock);
    while (!FItems.empty()) {
        TPoolConnectionItemPtr item = FItems.front();
        FItems.erase(FItems.begin());
        try {
            item->Disconnect();
        } catch (...) {
            // A destructor has no one to tell; the item's connection is closed once more by its destructor.
        }
    }
}

TPoolConnectionItemPtr TPoolConnection::GetItem(TConnectionDriver ADrive) {
    std::lock_guard<std::recursive_mutex> l(*FLock);
    for (const auto& item : FItems) {
        if (item->LockedToDestroy()) continue;
        // FMaxConn limits the users of one item, not the number of items. With 2, an item counted
        // 0 or 1 is reused and one at 2 is passed over. Search and Connect share one lock, so two
        // callers cannot both take the last place.
        if (item->Connection()->GetConnectionDriver() == ADrive && item->Count() < FMaxConn) {
            item->Connect();
            return item;
        }
    }
    auto item = std::make_shared<TPoolConnectionItem>(ADrive, FLock);
    item->Connect();
    FItems.push_back(item);
    return item;
}

int TPoolConnection::MaxConn() const {
    std::lock_guard<std::recursive_mutex> l(*FLock);
    return FMaxConn;
}

void TPoolConnection::SetMaxConn(int v) {
    std::lock_guard<std::recursive_mutex> l(*FLock);
    // A limit of 0 would make every item look full, and each GetItem would create another.
    FMaxConn = v <= 0 ? 1 : v;
}

int TPoolConnection::MinutesOnStandBy() const {
    std::lock_guard<std::recursive_mutex> l(*FLock);
    return FMinutesOnStandBy;
}

void TPoolConnection::SetMinutesOnStandBy(int v) {
    std::lock_guard<std::recursive_mutex> l(*FLock);
    FMinutesOnStandBy = v;
}

int TPoolConnection::Count() const {
    std::lock_guard<std::recursive_mutex> l(*FLock);
    // The size as of the last CleanUp, not the current one.
    return FCount;
}

int TPoolConnection::CountCheckToDestroy() const {
    std::lock_guard<std::recursive_mutex> l(*FLock);
    return FCountCheckToDestroy;
}

void TPoolConnection::CleanUp() {
    std::vector<TPoolConnectionItemPtr> removed; // released after the lock
    std::lock_guard<std::recursive_mutex> l(*FLock);
    for (auto it = FItems.begin(); it != FItems.end();) {
        // These were marked in an earlier pass and not used since; GetItem skips marked items in
        // between.
        if ((*it)->LockedToDestroy()) {
            removed.push_back(*it);
            it = FItems.erase(it);
        } else {
            ++it;
        }
    }
    int marked = 0;
    // Both sides are cut to whole seconds: last used at 10:00:00.900 with 5 minutes of standby, an
    // item is due from 10:05:00.000.
    auto noMs = [](QDateTime t) { return t.addMSecs(-t.time().msec()); };
    for (const auto& item : FItems) {
        {
            std::lock_guard<std::mutex> w(FWaitLock);
            if (FTerminated) break;
        }
        const QDateTime limit = noMs(item->LastUsed().addSecs(qint64(FMinutesOnStandBy) * 60));
        const QDateTime now = noMs(QDateTime::currentDateTime());
        if (now >= limit && item->Count() == 0) {
            item->SetLockedToDestroy(true);
            ++marked;
        }
    }
    FCount = static_cast<int>(FItems.size());
    FCountCheckToDestroy = marked;
}

void TPoolConnection::run() {
    for (;;) {
        try {
            // An exception leaving the thread function would end the program, so the thread stops
            // quietly instead.
            CleanUp();
        } catch (const std::exception&) {
            return;
        }
        std::unique_lock<std::mutex> l(FWaitLock);
        // True means the pool is being destroyed; a timeout gives false and starts the next pass.
        if (FWait.wait_for(l, std::chrono::seconds(FPassSeconds), [this] { return FTerminated; })) return;
    }
}
