/*
 * Manages one SQLite file through a single pooled item that the whole process shares. Item()
 * fetches that item on first use and Connection() opens it when needed, so the other functions can
 * be called without opening anything first. CreateDatabaseFile has to run before them, because it
 * tells the connection which file to use; CreateUpdateDatabase then fills in the schema. Backup
 * and restore close the connection before they touch the file, and the next call of Connection()
 * opens it again.
 */
#include "Lib/Controller/DAO/Database/Domira24.h"

#include "Lib/Controller/DAO/Connection/FireDAC.h"
#include "Lib/Controller/DAO/Database.h"
#include "Lib/Controller/InstanciedClasses.h"
#include "Lib/Utils.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>

namespace {
// The process's pooled item; disconnected at program end.
struct THeldItem {
    TPoolConnectionItemPtr item;
    ~THeldItem() {
        if (!item) return;
        try {
            item->Disconnect();
        } catch (...) {
            // A destructor at the end of the process has no one to tell; the file closes with it.
        }
    }
};
// A function-local static is built on first call and destroyed at program end, which is when the
// destructor above disconnects.
THeldItem& held() {
    static THeldItem h;
    return h;
}

// The cast is unchecked: it relies on the item having been requested with cdSqLite, as Item()
// does.
TDMFireDACConnection& fd(const TPoolConnectionItemPtr& item) {
    return static_cast<TDMFireDACConnection&>(*item->Connection());
}
} // namespace

TPoolConnectionItemPtr TDAODatabaseDomira24::Item() {
    if (!held().item) held().item = PoolConnection().GetItem(TConnectionDriver::cdSqLite);
    held().item->Connection()->SetLockedWaitSec(10);
    return held().item;
}

TFDConnection& TDAODatabaseDomira24::Connection() {
    auto item = Item();
    if (!item->Connection()->IsActive()) item->Connection()->Open();
    return *fd(item).FDConnection();
}

// A blank name gives Daten/database.db, "x" gives Daten/x_database.db. "Daten" is appended without
// a separator, so GetCurrentDir has to end with one.
QString TDAODatabaseDomira24::Database(const QString& AFileName) {
    const QString dir = Lib::TUtils::GetCurrentDir() + QStringLiteral("Daten");
    QDir().mkpath(dir);
    const QString name = AFileName.trimmed().isEmpty() ? QStringLiteral("database.db")
                                                       : AFileName + QStringLiteral("_database.db");
    return dir + QLatin1Char('/') + name;
}

// Creates the file if it is missing and points the held connection at it; opening is left to
// Connection().
void TDAODatabaseDomira24::CreateDatabaseFile(const QString& AFileName) {
    const QString path = Database(AFileName);
    TMobileDatabase::CreateDatabase(path);
    auto& c = fd(Item());
    c.SetSqLiteConfig();
    c.SetDataBase(path);
}

// Can be run again at any time: each object is created only when its name is missing from the
// catalogue. Names are compared in lower case, as SQLite ignores their case.
void TDAODatabaseDomira24::CreateUpdateDatabase() {
    TFDConnection& c = Connection();
    IConnectionPtr conn = Item()->Connection();
    // SQLite can roll back schema changes too, so a failure halfway leaves no partial schema
    // behind.
    conn->StartTransaction();
    try {
        QStringList tables, triggers;
        for (auto q = TMobileDatabase::GetTables(c); !q->Eof(); q->Next())
            tables << q->Fields(0).AsString().toLower();
        for (auto q = TMobileDatabase::GetTriggers(c); !q->Eof(); q->Next())
            triggers << q->FieldByName(QStringLiteral("name")).AsString().toLower();
        if (!tables.contains(QLatin1String("systemconfig"))) {
            c.ExecSQL(QStringLiteral("CREATE TABLE SystemConfig (DatabaseVersion VARCHAR(10), "
                                     "\"Trigger\" VARCHAR(10) DEFAULT 'TRUE')"));
            // The single row must go in before the trigger below exists, since that trigger aborts
            // every insert. The "Trigger" column gets its default 'TRUE'.
            c.ExecSQL(QStringLiteral("INSERT INTO SystemConfig (DatabaseVersion) VALUES ('-1')"));
        }
        if (!triggers.contains(QLatin1String("bi_systemconfig")))
            c.ExecSQL(QStringLiteral("CREATE TRIGGER BI_SystemConfig BEFORE INSERT ON SystemConfig BEGIN "
                                     "SELECT RAISE(ABORT, 'You can not add records to SystemConfig'); END"));
        if (!tables.contains(QLatin1String("token")))
            c.ExecSQL(QStringLiteral("CREATE TABLE Token (Id INTEGER NOT NULL, Token TEXT, "
                                     "CONSTRAINT Token_PK PRIMARY KEY (Id))"));
        conn->Commit();
    } catch (...) {
        conn->RollBack(QStringLiteral("TDAODatabaseDomira24.CreateUpdateDatabase"));
        throw;
    }
}

// Derived from the connection's current database path; the folder is not created here, so it may
// not exist yet.
QString TDAODatabaseDomira24::DatabaseBackupPath() {
    return QFileInfo(Item()->Connection()->GetDataBase()).absolutePath() + QStringLiteral("/Backup");
}

QStringList TDAODatabaseDomira24::DatabaseBackupFiless() {
    const QString dir = DatabaseBackupPath();
    QDir d(dir);
    if (!d.exists()) Lib::TUtils::ThrowExceptionFileDoesntExist(dir);
    QStringList files;
    // Each file in the folder counts as a backup whatever its ending, both for the restore index
    // and for the limit, so nothing else should be stored there.
    for (const QString& f : d.entryList(QDir::Files, QDir::Name))
        files << d.filePath(f);
    return files;
}

// The name starts with 17 digits from year down to millisecond, so sorting by name sorts by time;
// a random number from 0 to 999 follows to keep names apart.
void TDAODatabaseDomira24::DatabaseBackupCreate() {
    const QString dir = DatabaseBackupPath();
    QDir().mkpath(dir);
    const QString archive =
        dir + QLatin1Char('/') + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz")) +
        QString::number(QRandomGenerator::global()->bounded(0, 1000)) + QStringLiteral(".zip");
    const QString file = Item()->Connection()->GetDataBase();
    // The connection is closed so that the file is not in use while it is packed.
    Disconnect();
    bool ok = false;
    try {
        ok = Lib::TUtils::ZipFile(archive, file);
    } catch (const std::exception&) {
        ok = false;
    }
    // A false result and an exception end here alike; a partly written archive must not stay, as
    // it would be listed as a backup.
    if (!ok) {
        QFile::remove(archive);
        Lib::TUtils::ThrowExceptionSomethingWentWrong(
            QStringLiteral("TDAODatabaseDomira24.DatabaseBackupCreate"));
    }
    // Only now that the new archive exists the oldest ones go.
    QStringList files = DatabaseBackupFiless();
    // With 21 files one is removed. takeFirst shortens the list in any case, so the loop ends even
    // if a file cannot be deleted.
    while (files.size() > MaxBackups)
        QFile::remove(files.takeFirst());
}

// AIndex is a position in DatabaseBackupFiless, so 0 means the oldest backup. It is checked before
// the connection is closed.
void TDAODatabaseDomira24::DatabaseBackupRestore(int AIndex) {
    const QStringList files = DatabaseBackupFiless();
    if (files.isEmpty())
        Lib::TUtils::ThrowExceptionSomethingWentWrong(
            QStringLiteral("TDAODatabaseDomira24.DatabaseBackupRestore No backup files"));
    if (AIndex < 0 || AIndex >= files.size())
        Lib::TUtils::ThrowExceptionSomethingWentWrong(
            QStringLiteral("TDAODatabaseDomira24.DatabaseBackupRestore Index out of range"));
    const QString file = Item()->Connection()->GetDataBase();
    Disconnect();
    const QString archive = files.at(AIndex);
    auto fail = [&] {
        Lib::TUtils::ThrowExceptionSomethingWentWrong(
            QStringLiteral("TDAODatabaseDomira24.DatabaseBackupRestore UnZipFile [") + archive +
            QStringLiteral("] to [") + file + QStringLiteral("]"));
    };
    // Unpacked beside the file, then renamed over it: the database is never half written.
    QTemporaryDir tmp(QFileInfo(file).absolutePath() + QStringLiteral("/.restore-XXXXXX"));
    // The temporary folder lies beside the database so that the rename stays within one file
    // system; it deletes itself on every way out.
    if (!tmp.isValid()) fail();
    try {
        if (!Lib::TUtils::UnZipFile(archive, tmp.path())) fail();
    } catch (const ELibException&) {
        fail();
    }
    // The archive must hold a file with the current database's own name; a backup of a differently
    // named database ends in fail().
    const QString unpacked = tmp.filePath(QFileInfo(file).fileName());
    // std::rename is used because QFile::rename refuses a target that already exists.
    if (!QFileInfo::exists(unpacked) ||
        std::rename(QFile::encodeName(unpacked).constData(), QFile::encodeName(file).constData()) != 0)
        fail();
}

// The setting belongs to the open connection and is lost with Disconnect, so it has to be made
// again after a backup or restore.
void TDAODatabaseDomira24::FkEnable() {
    TMobileDatabase::FkEnable(Connection());
}
void TDAODatabaseDomira24::FkDisable() {
    TMobileDatabase::FkDisable(Connection());
}
void TDAODatabaseDomira24::TriggerEnable() {
    TMobileDatabase::TriggerEnable(Connection());
}
void TDAODatabaseDomira24::TriggerDisable() {
    TMobileDatabase::TriggerDisable(Connection());
}
bool TDAODatabaseDomira24::CheckIntegrity() {
    return TMobileDatabase::CheckIntegrity(Connection());
}

// The item stays held, so the next Connection() reopens the same one.
void TDAODatabaseDomira24::Disconnect() {
    if (!held().item) return;
    held().item->Connection()->Close();
    held().item->Disconnect();
}

void TDAODatabaseDomira24::ReleaseConnection() {
    Disconnect();
    // Marked before the pointer is dropped, so that the pool's next clean-up pass removes the
    // item; a later Item() asks the pool for one again.
    if (held().item) held().item->SetLockedToDestroy(true);
    held().item.reset();
}
