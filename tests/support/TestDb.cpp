/*
 * Gives tests their Firebird databases and tells them whether the external test server can be
 * used. A TestDatabase first gets a temporary folder, then puts a file there, copied from the
 * build tree or newly created, and finally opens it through connectAgain, which also hands out
 * further independent connections to the same file. Statements sent through exec and scalar share
 * the object's own connection and transaction. The server check is separate: it reads environment
 * variables and tries a TCP connect, without logging in.
 */
#include "tests/support/TestDb.h"

#include <QFile>
#include <QFileInfo>
#include <stdexcept>

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace {

// A TCP connect to host:port within two seconds.
bool answers(const QByteArray& host, const QByteArray& port) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (::getaddrinfo(host.constData(), port.constData(), &hints, &list) != 0) return false;
    bool ok = false;
    for (addrinfo* a = list; a && !ok; a = a->ai_next) {
        // The non-blocking socket lets connect return at once, so that the wait is bounded by the
        // poll below and not by the system's much longer connect timeout. Each address of the host
        // gets its own wait of up to 2000 ms; the first that answers ends the loop.
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) continue;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
            ok = true;
        } else {
            pollfd p{fd, POLLOUT, 0};
            int err = 0;
            socklen_t len = sizeof err;
            // A socket also turns ready when the connection was refused, so a poll result of 1 is
            // not enough: SO_ERROR holds the outcome of the connect, and 0 means connected.
            ok = ::poll(&p, 1, 2000) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 &&
                 err == 0;
        }
        ::close(fd);
    }
    ::freeaddrinfo(list);
    return ok;
}

} // namespace

QString TestServerMissing() {
    const QByteArray host = qgetenv("TARVION_TEST_FB_HOST");
    const QByteArray port = qgetenv("TARVION_TEST_FB_PORT");
    if (host.isEmpty() || port.isEmpty()) return QStringLiteral("no test server (tests/firebird-server.sh)");
    if (!answers(host, port))
        return QStringLiteral("the test server does not answer on %1:%2")
            .arg(QString::fromUtf8(host), QString::fromUtf8(port));
    return QString();
}

bool TestServerRequired() {
    return !qEnvironmentVariableIsEmpty("TARVION_TEST_FB_REQUIRED");
}

// Collects the grant statements from the system tables first and runs them after the query is
// closed, all in one transaction committed at the end. System objects (rdb$system_flag other than
// 0) are left out; a NULL flag counts as 0. For a table HAUS and a user ANNA the statement is
// "grant all on HAUS to user ANNA".
void GrantAll(const QString& file, const QString& user) {
    TIBDatabase db;
    TIBTransaction tr(&db);
    db.DatabaseName = file;
    db.Params << "user_name=SYSDBA"
              << "lc_ctype=UTF8";
    db.DefaultTransaction = &tr;
    db.Open();
    QStringList grants;
    {
        TIBQuery q(&db);
        q.SetSQL("select 'grant all on ' || trim(rdb$relation_name) from rdb$relations where "
                 "coalesce(rdb$system_flag, 0) = 0 union all select 'grant execute on procedure ' || "
                 "trim(rdb$procedure_name) from rdb$procedures where coalesce(rdb$system_flag, 0) = 0 union "
                 "all select 'grant usage on generator ' || trim(rdb$generator_name) from rdb$generators "
                 "where coalesce(rdb$system_flag, 0) = 0");
        q.Open();
        for (; !q.Eof(); q.Next())
            grants << q.Fields(0).AsString() + " to user " + user;
        q.Close();
    }
    for (const QString& g : grants)
        db.ExecuteImmediate(g, &tr);
    tr.Commit();
    db.Close();
}

// Reads from the current position on and leaves q at its end, so a second call without reopening
// returns an empty list. A row with the columns 7 and "Bad" becomes "7|Bad".
QStringList Rows(TIBQuery& q) {
    QStringList out;
    for (; !q.Eof(); q.Next()) {
        QStringList cols;
        for (int i = 0; i < q.FieldCount(); ++i)
            cols << q.Fields(i).AsString();
        out << cols.join(QLatin1Char('|'));
    }
    return out;
}

QString BuiltDatabase(const QString& name) {
    return QStringLiteral(TARVION_DATA_DIR) + '/' + name;
}

TestDatabase::TestDatabase(const QString& name) : TestDatabase(BuiltDatabase(name), false) {}

// With create set, sourceFile is ignored and the file is called TEST.FDB; otherwise the copy keeps
// the file name of its source. m_path must be set before connectAgain, which opens that path.
TestDatabase::TestDatabase(const QString& sourceFile, bool create) {
    if (!m_dir.isValid()) throw std::runtime_error("no temporary folder");
    m_folderPath = m_dir.path();
    m_path = m_folderPath + "/" + (create ? QStringLiteral("TEST.FDB") : QFileInfo(sourceFile).fileName());
    if (create) {
        TIBDatabase::CreateDatabase(m_path, QStringLiteral("SYSDBA"), QString());
    } else {
        if (!QFile::copy(sourceFile, m_path))
            throw std::runtime_error(("cannot copy " + sourceFile).toStdString());
        // QFile::copy takes over the permissions of the source, so the copy of a read-only file
        // could not be written to without this.
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    auto c = connectAgain();
    // Moving the pointers leaves both objects at their addresses, so the links between database
    // and transaction stay valid. Members are destroyed in reverse order: transaction, database,
    // then the folder with the file.
    m_db = std::move(c.db);
    m_tr = std::move(c.tr);
}

std::unique_ptr<TestDatabase> TestDatabase::Empty() {
    // std::make_unique cannot reach the private constructor, hence the plain new.
    return std::unique_ptr<TestDatabase>(new TestDatabase(QString(), true));
}

TestDatabase::Conn TestDatabase::connectAgain() {
    Conn c;
    c.db = std::make_unique<TIBDatabase>();
    c.tr = std::make_unique<TIBTransaction>(c.db.get());
    c.db->DefaultTransaction = c.tr.get();
    c.db->DatabaseName = m_path;
    c.db->Params << "user_name=SYSDBA"
                 << "lc_ctype=UTF8";
    c.db->Open();
    return c;
}

void TestDatabase::exec(const QString& sql) {
    TIBQuery q(m_db.get());
    q.SetSQL(sql);
    q.ExecSQL();
    // Makes the change visible to other connections while the transaction stays usable for the
    // next statement.
    m_tr->CommitRetaining();
}

QVariant TestDatabase::scalar(const QString& sql) {
    TIBQuery q(m_db.get());
    q.SetSQL(sql);
    q.Open();
    return q.Eof() ? QVariant() : q.Fields(0).Value();
}

} // namespace testsupport
