// Loads the Bundesbank's bank-code file into the directory ONLBBLZ of a database file:
// blzimport <database.fdb> <blz-file>. Prints the number of rows; exit code 1 on failure.

#include "core/uBLZDatei.h"
#include "platform/db/IBDatabase.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: blzimport <database.fdb> <blz-file>\n");
        return 2;
    }
    QString sFehler;
    int n = -1;
    try {
        TIBDatabase db;
        TIBTransaction tr(&db);
        db.DefaultTransaction = &tr;
        db.DatabaseName = QFileInfo(args[1]).absoluteFilePath();
        db.Params << QStringLiteral("user_name=SYSDBA") << QStringLiteral("lc_ctype=UTF8");
        db.Open();
        n = mBLZDateiImportieren(db, tr, args[2], sFehler);
        if (tr.InTransaction()) tr.Commit();
        db.Close();
    } catch (const EDatabaseError& e) {
        sFehler = e.Message();
        n = -1;
    }
    if (n < 0) {
        std::fprintf(stderr, "blzimport: %s\n", sFehler.toUtf8().constData());
        return 1;
    }
    std::printf("%d\n", n);
    return 0;
}
