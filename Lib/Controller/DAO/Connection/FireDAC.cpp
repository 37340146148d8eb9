/*
 * Runs a TFDConnection for Firebird or SQLite, the driver being fixed by the constructor.
 * Configuring closes the connection and writes its string parameters; opening is a separate call.
 * StartTransaction takes a lock flag kept on the connection, and Commit and RollBack release it.
 * Event alerts use an alerter created on first use, whose name list is changed only while it is
 * inactive, and a callback map with its own mutex. The driver link is shared by the whole process.
 */
#include "Lib/Controller/DAO/Connection/FireDAC.h"

#include "Lib/Controller/InstanciedClasses.h"
#include "Lib/Exceptions.h"
#include "Lib/Model/Config.h"
#include "Lib/Utils.h"

#include <chrono>
#include <thread>

int TDMFireDACConnection::LockWaitStepMs = 1000;

namespace {
// Whichever connection is configured first creates the link and so decides its Kind; later ones
// reuse it.
std::unique_ptr<TFDDriverLink>& driverLink() {
    static std::unique_ptr<TFDDriverLink> link;
    return link;
}
} // namespace

TFDDriverLink* FDDriverLink() {
    return driverLink().get();
}

TDMFireDACConnection::TDMFireDACConnection(TConnectionDriver AConnectionDriver)
    : FConn(std::make_unique<TFDConnection>()), FConnectionDriver(AConnectionDriver) {
    FConn->LoginPrompt = false;
    FConn->LockModePessimistic = true;
    if (FConnectionDriver == TConnectionDriver::cdFirebird)
        SetFirebirdConfig();
    else
        SetSqLiteConfig();
}

TDMFireDACConnection::~TDMFireDACConnection() {
    // The alerter goes first: it holds a raw pointer to the connection, and its handler uses the
    // callback map and mutex, which as later members would be destroyed before it.
    FEventAlert.reset();
    try {
        if (FConn->Connected()) FConn->Close();
    } catch (...) {
        // A destructor has no one to tell; the connection's destructor closes it once more.
    }
}

void TDMFireDACConnection::Exec(const QString& ASql) {
    FConn->ExecSQL(ASql);
}

void TDMFireDACConnection::StartTransaction() {
    // On a closed connection this returns silently, without taking the lock flag or raising.
    if (!FConn->Connected()) return;
    if (FLockedWaitSec > 0) {
        // Taking the flag is one atomic step: two threads never both pass.
        int counter = 0;
        // The first try is immediate, then one follows each sleep. With FLockedWaitSec = 2 and
        // steps of 1000 ms the counter runs 0, 1, 2, so there are three sleeps and four tries
        // before the exception.
        bool taken = FConn->TryLockWait();
        while (!taken && counter <= FLockedWaitSec) {
            std::this_thread::sleep_for(std::chrono::milliseconds(LockWaitStepMs));
            ++counter;
            taken = FConn->TryLockWait();
        }
        if (!taken) throw ELibException(QStringLiteral("FDConnection is locked"));
    } else {
        // With a wait time of 0 or the default -1 nobody waits: the flag is set if it was free,
        // and the transaction is started either way.
        FConn->TryLockWait();
    }
    try {
        FConn->StartTransaction();
    } catch (...) {
        // Without this a failed start would leave the flag set, and the next waiting
        // StartTransaction would run into its timeout.
        FConn->ClearLockWait();
        throw;
    }
}

void TDMFireDACConnection::Commit() {
    if (!FConn->Connected()) return;
    try {
        FConn->Commit();
    } catch (...) {
        // The flag is released on failure too, so that waiting threads can go on; the caller still
        // gets the exception.
        FConn->ClearLockWait();
        throw;
    }
    FConn->ClearLockWait();
}

void TDMFireDACConnection::RollBack(const QString&) {
    if (!FConn->Connected()) return;
    // Cleared before the rollback, so an exception from Rollback cannot leave the flag set.
    // Without an open transaction, clearing it is all that happens.
    FConn->ClearLockWait();
    if (FConn->InTransaction()) FConn->Rollback();
}

void TDMFireDACConnection::SetConnection(TCustomConnection*) {
    Lib::TUtils::ThrowExceptionMethodIsNotImplmented(QStringLiteral("TDMFireDACConnection.SetConnection"));
}

QString TDMFireDACConnection::GetHost() const {
    return FConn->Param(QStringLiteral("Server"));
}
void TDMFireDACConnection::SetHost(const QString& v) {
    FConn->SetParam(QStringLiteral("Server"), v);
}
int TDMFireDACConnection::GetPort() const {
    bool ok = false;
    // A missing or non-numeric port reads as 0.
    const int p = FConn->Param(QStringLiteral("Port")).toInt(&ok);
    return ok ? p : 0;
}
void TDMFireDACConnection::SetPort(int v) {
    FConn->SetParam(QStringLiteral("Port"), QString::number(v));
}
QString TDMFireDACConnection::GetUserName() const {
    return FConn->Param(QStringLiteral("User_Name"));
}
void TDMFireDACConnection::SetUserName(const QString& v) {
    FConn->SetParam(QStringLiteral("User_Name"), v);
}
QString TDMFireDACConnection::GetPassword() const {
    return FConn->Param(QStringLiteral("Password"));
}
void TDMFireDACConnection::SetPassword(const QString& v) {
    FConn->SetParam(QStringLiteral("Password"), v);
}
QString TDMFireDACConnection::GetCharSetStr() const {
    return FConn->Param(QStringLiteral("CharacterSet"));
}
void TDMFireDACConnection::SetCharSetStr(const QString& v) {
    FConn->SetParam(QStringLiteral("CharacterSet"), v);
}
QString TDMFireDACConnection::GetDataBase() const {
    return FConn->Param(QStringLiteral("Database"));
}
void TDMFireDACConnection::SetDataBase(const QString& v) {
    FConn->SetParam(QStringLiteral("Database"), v);
}

QString TDMFireDACConnection::GetPathBin() const {
    return driverLink() ? driverLink()->VendorLib : QString();
}

void TDMFireDACConnection::SetPathBin(const QString& v) {
    // The path lives in the shared link, so a change here concerns the other connections too.
    // Before a link exists the value is dropped.
    if (driverLink()) driverLink()->VendorLib = v;
}

void TDMFireDACConnection::SetConfig(const QString& ADataBase) {
    Close();
    SetDataBase(ADataBase);
    FConn->SetParam(QStringLiteral("OpenMode"), QStringLiteral("ReadWrite"));
}

void TDMFireDACConnection::SetFirebirdConfig() {
    TFirebird& fb = Config().Firebird();
    SetFirebirdConfig(fb.Database(), fb.PathBin(), fb.Host(), fb.UserName(), fb.Password(), fb.CharSetStr(),
                      fb.Port());
}

void TDMFireDACConnection::SetFirebirdConfig(const QString& ADataBase, const QString& APathBin,
                                             const QString& AHost, const QString& AUserName,
                                             const QString& APassword, const QString& ACharSetStr,
                                             int APort) {
    Close();
    // The link must exist before SetPathBin, which otherwise does nothing.
    if (!driverLink()) driverLink() = std::make_unique<TFDDriverLink>(TFDDriverLink::TKind::Firebird);
    SetPathBin(APathBin);
    if (driverLink()->Kind == TFDDriverLink::TKind::Firebird) driverLink()->ThreadSafe = true;
    FConn->DriverName.clear();
    FConn->DriverName = QStringLiteral("FB");
    FConn->SetParam(QStringLiteral("Protocol"), QStringLiteral("TCPIP"));
    SetHost(AHost);
    SetPort(APort);
    SetUserName(AUserName);
    SetPassword(APassword);
    SetCharSetStr(ACharSetStr);
    SetConfig(ADataBase);
}

void TDMFireDACConnection::SetSqLiteConfig() {
    Close();
    if (!driverLink()) driverLink() = std::make_unique<TFDDriverLink>(TFDDriverLink::TKind::SQLite);
    FConn->DriverName = QStringLiteral("SQLite");
    // The database name stays empty for now; SetConfig or SetDataBase supplies the file before
    // opening.
    SetConfig(QString());
}

bool TDMFireDACConnection::IsActive() const {
    return FConn && FConn->Connected();
}

bool TDMFireDACConnection::Ping() {
    return FConn->Connected() && FConn->Ping();
}

void TDMFireDACConnection::Open() {
    FConn->Open();
    // Names registered while closed reach the server now.
    if (FEventAlert && FEventAlert->Active()) {
        FEventAlert->SetActive(false);
        FEventAlert->SetActive(true);
    }
}

void TDMFireDACConnection::Close() {
    // The alerter is stopped before the connection goes away and then set active again, so that
    // Open can tell that alerts are wanted and register the names anew.
    const bool active = FEventAlert && FEventAlert->Active();
    if (active) FEventAlert->SetActive(false);
    FConn->Close();
    if (active) FEventAlert->SetActive(true);
}

void TDMFireDACConnection::ensureAlerter() {
    if (FEventAlert) return;
    FEventAlert = std::make_unique<TFDEventAlerter>(FConn.get());
    // The callback is copied under the mutex and run after its release. It may therefore add or
    // remove alerts itself; with the non-recursive mutex still held, that would deadlock.
    FEventAlert->OnAlert = [this](const QString& AName) {
        std::function<void()> proc;
        {
            std::lock_guard<std::mutex> l(FEventAlertLock);
            auto it = FEventAlertDic.find(AName);
            if (it == FEventAlertDic.end()) return;
            proc = it->second;
        }
        if (proc) proc();
    };
}

void TDMFireDACConnection::EventAlertAddOrSet(const QString& AName, std::function<void()> AProc) {
    ensureAlerter();
    // A name already registered keeps its first callback; to replace it, call EventAlertRemove
    // first.
    if (FEventAlert->Names.contains(AName)) return;
    {
        std::lock_guard<std::mutex> l(FEventAlertLock);
        // Stored before the name is registered, so that an event arriving at once finds its
        // callback.
        FEventAlertDic[AName] = std::move(AProc);
    }
    const bool active = FEventAlert->Active();
    FEventAlert->SetActive(false);
    FEventAlert->Names << AName;
    FEventAlert->SetActive(active);
}

void TDMFireDACConnection::EventAlertRemove(const QString& AName) {
    ensureAlerter();
    {
        std::lock_guard<std::mutex> l(FEventAlertLock);
        // An unknown name ends here and leaves the alerter undisturbed. For a known one the
        // callback goes first, so a late event finds nothing to run.
        if (FEventAlertDic.erase(AName) == 0) return;
    }
    const bool active = FEventAlert->Active();
    FEventAlert->SetActive(false);
    FEventAlert->Names.removeAll(AName);
    FEventAlert->SetActive(active);
}

void TDMFireDACConnection::EventAlertActive(bool AIsActive) {
    ensureAlerter();
    FEventAlert->SetActive(AIsActive);
}

int TDMFireDACConnection::EventAlertCount() {
    std::lock_guard<std::mutex> l(FEventAlertLock);
    return static_cast<int>(FEventAlertDic.size());
}
