/*
 * Implements the connection interface with one TIBDatabase and one TIBTransaction. The settings
 * are kept in fields and reach the database created here only when it connects, so a change made
 * while it is open waits for the next Open. Exec requires a transaction started beforehand.
 * SetConnection and SetTransaction can swap in objects owned elsewhere, and two flags record what
 * must be deleted here. The client library path and event alerts are not supported and raise.
 */
#include "Lib/Controller/DAO/Connection/InterBase.h"

#include "Lib/Utils.h"
#include "platform/db/IBDatabase.h"

TDMInterBaseConnection::TDMInterBaseConnection() : FMainThread(std::this_thread::get_id()) {
    FConn = new TIBDatabase();
    FConn->LoginPrompt = false;
    FConn->BeforeConnect = [this](TIBDatabase& db) {
        db.Params << "user_name=" + FUserName << "password=" + FPassword << "lc_ctype=" + FCharSetStr;
        // Host "srv", port 3050 and database "app" become "srv/3050:app". This handler sits on the
        // database created here; one handed to SetConnection does not receive these fields.
        db.DatabaseName = QStringLiteral("%1/%2:%3").arg(FHost).arg(FPort).arg(FDataBase);
    };
    FTransaction = new TIBTransaction(FConn);
    FConn->DefaultTransaction = FTransaction;
}

TDMInterBaseConnection::~TDMInterBaseConnection() {
    // The transaction is deleted before the database it works on. Objects handed in from outside
    // are left to their owners.
    if (FFreeTransaction) delete FTransaction;
    if (FFreeConn && FConn) {
        try {
            FConn->Close();
        } catch (...) {
            // A destructor has no one to tell; deleting the connection closes it once more.
        }
        delete FConn;
    }
}

void TDMInterBaseConnection::Exec(const QString& ASql) {
    // No transaction is started implicitly, so a forgotten StartTransaction shows up as this
    // error.
    if (!FTransaction || !FTransaction->InTransaction())
        throw EDatabaseError(QStringLiteral("Die Transaktion ist nicht aktiv."));
    FConn->ExecuteImmediate(ASql, FTransaction);
}

void TDMInterBaseConnection::Commit() {
    // CommitRetaining keeps the transaction active, so further Exec calls need no new
    // StartTransaction. After RollBack they do.
    if (FTransaction && FTransaction->InTransaction()) FTransaction->CommitRetaining();
}

void TDMInterBaseConnection::RollBack(const QString&) {
    if (FTransaction && FTransaction->InTransaction()) FTransaction->Rollback();
}

void TDMInterBaseConnection::StartTransaction() {
    if (FTransaction && !FTransaction->InTransaction()) FTransaction->StartTransaction();
}

TIBDatabase* TDMInterBaseConnection::GetConnection() {
    if (std::this_thread::get_id() != FMainThread) {
        // The mutex covers just the reading of the pointer, not what the caller then does with the
        // database.
        std::lock_guard<std::mutex> lock(FCritSecConn);
        return FConn;
    }
    return FConn;
}

void TDMInterBaseConnection::SetConnection(TCustomConnection* AValue) {
    auto* Value = dynamic_cast<TIBDatabase*>(AValue);
    // Setting the same outside database again only renews its default transaction.
    if (AValue && Value == FConn && !FFreeConn) {
        if (FConn && FTransaction) FConn->DefaultTransaction = FTransaction;
        return;
    }
    if (FFreeConn && FConn) {
        // An owned transaction must not outlive its database's registration.
        if (FTransaction && FFreeTransaction) FTransaction->SetDefaultDatabase(nullptr);
        delete FConn;
    }
    // An owned database has already been deleted at this point, so the pointer is cleared before
    // raising; Open, Close and IsActive then act as having no connection.
    if (AValue && !Value) {
        FConn = nullptr;
        FFreeConn = false;
        throw EDatabaseError(
            QStringLiteral("Ungültige Typumwandlung: die Verbindung ist keine TIBDatabase."));
    }
    FConn = Value;
    FFreeConn = false;
    if (FConn && FTransaction) {
        FConn->DefaultTransaction = FTransaction;
        // Only an owned transaction is moved to the new database; one from outside keeps the
        // database its owner gave it.
        if (FFreeTransaction) FTransaction->SetDefaultDatabase(FConn);
    }
}

void TDMInterBaseConnection::SetTransaction(TIBTransaction* Value) {
    // Returning here keeps the ownership flag as it is and avoids deleting the very transaction
    // being set.
    if (Value == FTransaction) {
        if (FConn && FTransaction) FConn->DefaultTransaction = FTransaction;
        return;
    }
    if (FFreeTransaction) delete FTransaction;
    FTransaction = Value;
    FFreeTransaction = false;
    if (FConn && FTransaction) FConn->DefaultTransaction = FTransaction;
}

QString TDMInterBaseConnection::GetPathBin() const {
    Lib::TUtils::ThrowExceptionMethodIsNotImplmented(QStringLiteral("TDMInterBaseConnection.GetPathBin"));
}

void TDMInterBaseConnection::SetPathBin(const QString&) {
    Lib::TUtils::ThrowExceptionMethodIsNotImplmented(QStringLiteral("TDMInterBaseConnection.SetPathBin"));
}

void TDMInterBaseConnection::SetFirebirdConfig(const QString& ADatabase, const QString&, const QString& AHost,
                                               const QString& AUserName, const QString& APassword,
                                               const QString& ACharSetStr, int APort) {
    // The unnamed second parameter, the library path, is ignored. The new values are used at the
    // next Open.
    Close();
    FHost = AHost;
    FPort = APort;
    FUserName = AUserName;
    FPassword = APassword;
    FCharSetStr = ACharSetStr;
    FDataBase = ADatabase;
}

bool TDMInterBaseConnection::IsActive() const {
    return FConn && FConn->Connected();
}

bool TDMInterBaseConnection::Ping() {
    // A closed or absent connection counts as true; false means that an open one failed the query.
    if (!FConn || !FConn->Connected()) return true;
    try {
        // Only the round trip to the server matters, so the result is dropped. RDB$DATABASE is a
        // system table that Firebird databases have.
        FConn->TableExists(QStringLiteral("RDB$DATABASE"));
        return true;
    } catch (const EDatabaseError&) {
        return false;
    }
}

void TDMInterBaseConnection::Open() {
    if (FConn && !FConn->Connected()) FConn->Open();
}

void TDMInterBaseConnection::Close() {
    if (FConn && FConn->Connected()) FConn->Close();
}

bool TDMInterBaseConnection::IsLocked() const {
    return FTransaction ? !FTransaction->InTransaction() : false;
}

void TDMInterBaseConnection::EventAlertAddOrSet(const QString&, std::function<void()>) {
    Lib::TUtils::ThrowExceptionMethodIsNotImplmented(
        QStringLiteral("TDMInterBaseConnection.EventAlertAddOrSet"));
}

void TDMInterBaseConnection::EventAlertRemove(const QString&) {
    Lib::TUtils::ThrowExceptionMethodIsNotImplmented(
        QStringLiteral("TDMInterBaseConnection.EventAlertRemove"));
}

void TDMInterBaseConnection::EventAlertActive(bool) {
    Lib::TUtils::ThrowExceptionMethodIsNotImplmented(
        QStringLiteral("TDMInterBaseConnection.EventAlertActive"));
}

int TDMInterBaseConnection::EventAlertCount() {
    Lib::TUtils::ThrowExceptionMethodIsNotImplmented(
        QStringLiteral("TDMInterBaseConnection.EventAlertCount"));
}
