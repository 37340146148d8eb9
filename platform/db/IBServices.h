#pragma once
// Backup and restore through the Firebird services manager (embedded engine or a server).

#include "platform/db/IBDatabase.h"

#include <QStringList>
#include <functional>

class TIBCustomService {
public:
    TIBCustomService() = default;
    TIBCustomService(const TIBCustomService&) = delete;
    TIBCustomService& operator=(const TIBCustomService&) = delete;
    virtual ~TIBCustomService();

    QString objectName;
    // Empty: the local embedded engine; otherwise "host/port" (e.g. "127.0.0.1/3060").
    QString ServerName;
    // "user_name=…", "password=…", optionally "sql_role_name=…".
    QStringList Params;
    bool LoginPrompt = false;
    bool Verbose = false;
    // Database path as the server sees it.
    QString DatabaseName;

    void Attach();
    void Detach();
    bool Active() const { return m_handle != 0; }
    void SetActive(bool a) { a ? Attach() : Detach(); }

    virtual void ServiceStart() = 0;
    // True once the service reported the end of its output.
    bool Eof() const { return m_eof; }
    // The next output line; empty at the end.
    QString GetNextLine();
    // Runs the service to its end, handing every output line to `onLine`.
    void Run(const std::function<void(const QString&)>& onLine);

protected:
    void start(const QByteArray& spb);
    unsigned int m_handle = 0;
    bool m_eof = false;
};

class TIBBackupService : public TIBCustomService {
public:
    // Backup files, each "path" or "path=size in pages".
    QStringList BackupFile;
    bool IgnoreLimbo = false;
    // The backup only reads: the engine leaves old record versions for the sweep (gbak -g). With
    // collection on, a backup that is cut off midway can leave the live file's indexes damaged.
    bool NoGarbageCollection = false;
    void ServiceStart() override;
    // Runs a backup that the server streams to this program (no file on the server, no verbose
    // output): every piece goes to `onData` as it arrives.
    void RunStream(const std::function<void(const QByteArray&)>& onData);
};

class TIBRestoreService : public TIBCustomService {
public:
    // Database files, the first being DatabaseName when empty.
    QStringList BackupFile;
    bool Replace = false;
    bool CreateNewDB = true;
    bool UseAllSpace = false;
    int PageBuffers = 0;
    int PageSize = 0;
    void ServiceStart() override;
    // Runs a restore from a backup this program streams to the server: `read(n)` gives up to n more
    // bytes of it ("" at its end); the output lines go to `onLine`.
    void RunStream(const std::function<QByteArray(qint64)>& read,
                   const std::function<void(const QString&)>& onLine);
};
