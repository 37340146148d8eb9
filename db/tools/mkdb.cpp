// Builds the shipped databases from the SQL files: mkdb <target.fdb> <script.sql>...
// The target is replaced; on any error it is removed and the tool exits with 1.

#include "platform/db/IBDatabase.h"
#include "platform/db/SqlScript.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

// Builds the database in a work file beside the target, named with ".tmp" added, and runs the
// scripts against it in the order of the command line, so a later script can rely on what an
// earlier one created. The old target is deleted only after the last script has run and the
// connection is closed; an EDatabaseError before that removes just the work file and leaves the
// old target alone. The database object belongs to the try block and is therefore destroyed before
// the handler deletes its file.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: mkdb <target.fdb> <script.sql>...\n");
        return 2;
    }
    const QString target = QFileInfo(args[1]).absoluteFilePath();
    const QString tmp = target + ".tmp";
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile::remove(tmp);
    const QString user = QStringLiteral("SYSDBA");
    try {
        TIBDatabase::CreateDatabase(tmp, user, QString(), QStringLiteral("WIN1252"), 8192);
        TIBDatabase db;
        TIBTransaction tr(&db);
        db.DefaultTransaction = &tr;
        db.DatabaseName = tmp;
        db.Params << "user_name=" + user << QStringLiteral("lc_ctype=UTF8");
        db.Open();
        for (int i = 2; i < args.size(); ++i) {
            QFile f(args[i]);
            if (!f.open(QIODevice::ReadOnly))
                throw EDatabaseError(QStringLiteral("Datei %1 kann nicht gelesen werden.").arg(args[i]));
            RunSqlScript(db, QString::fromUtf8(f.readAll()), QFileInfo(args[i]).fileName());
        }
        db.Close();
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "mkdb: %s\n", e.Message().toUtf8().constData());
        QFile::remove(tmp);
        return 1;
    }
    QFile::remove(target);
    if (!QFile::rename(tmp, target)) {
        std::fprintf(stderr, "mkdb: cannot move %s into place\n", target.toUtf8().constData());
        return 1;
    }
    return 0;
}
