// mkodt DIR OUT.odt: writes the files below DIR as the entries of an OpenDocument package.
#include "platform/wordproc/OdtPackage.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <cstdio>

// Returns 2 for a wrong call and 1 when a file cannot be read or the package cannot be written; an
// unreadable file ends the run before anything is written.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: mkodt DIR OUT.odt\n");
        return 2;
    }
    const QDir dir(args[1]);
    TOdtPackage pkg;
    QStringList names;
    QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        names << dir.relativeFilePath(it.next());
    // The directory iterator promises no order; sorting gives the same tree the same order of
    // entries.
    names.sort();
    for (const QString& n : names) {
        QFile f(dir.filePath(n));
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(n));
            return 1;
        }
        QByteArray data = f.readAll();
        // A line end left by an editor would otherwise become part of the media type.
        if (n == QLatin1String("mimetype")) data = data.trimmed();
        pkg.SetEntry(n, data);
    }
    QString fehler;
    if (!OdtSchreiben(args[2], pkg, fehler)) {
        std::fprintf(stderr, "%s\n", qPrintable(fehler));
        return 1;
    }
    return 0;
}
