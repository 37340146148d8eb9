#include "tests/support/TestDb.h"

#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace testsupport {

QString BuiltDatabase(const QString& name) {
    return QStringLiteral(TARVION_DATA_DIR) + '/' + name;
}

TestDatabase::TestDatabase(const QString& name) : TestDatabase(BuiltDatabase(name), false) {}

TestDatabase::TestDatabase(const QString& sourceFile, bool create) {
    if (!m_dir.isValid()) throw std::runtime_error("no temporary folder");
    m_folderPath = m_dir.path();
    m_path = m_folderPath + "/" + (create ? QStringLiteral("TEST.FDB") : QFileInfo(sourceFile).fileName());
    if (create) {
        TIBDatabase::CreateDatabase(m_path, QStringLiteral("SYSDBA"), QString());
    } else {
        if (!QFile::copy(sourceFile, m_path))
            throw std::runtime_error(("cannot copy " + sourceFile).toStdString());
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    auto c = connectAgain();
    m_db = std::move(c.db);
    m_tr = std::move(c.tr);
}

std::unique_ptr<TestDatabase> TestDatabase::Empty() {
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
    m_tr->CommitRetaining();
}

QVariant TestDatabase::scalar(const QString& sql) {
    TIBQuery q(m_db.get());
    q.SetSQL(sql);
    q.Open();
    return q.Eof() ? QVariant() : q.Fields(0).Value();
}

} // namespace testsupport
