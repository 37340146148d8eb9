/*
 * Works out the program, data and documents folders and moves folders and files on disk. Both
 * overrides start empty, and while one is empty its default is computed anew on each call, so the
 * data folder follows SetProgramDir until it gets a folder of its own. Moves try a rename first
 * and fall back to copying and then deleting the source.
 */
#include "platform/sys/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace tsys {

namespace {
QString& programDirOverride() {
    static QString d;
    return d;
}

QString& dataDirOverride() {
    static QString d;
    return d;
}

// Turns an empty text into "/", so the setters test for empty before they call it.
QString withSlash(QString d) {
    if (!d.endsWith(QLatin1Char('/'))) d += QLatin1Char('/');
    return d;
}

bool copyTree(const QString& from, const QString& to) {
    if (!QDir().mkpath(to)) return false;
    QDir src(from);
    for (const QFileInfo& fi :
         src.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = to + QLatin1Char('/') + fi.fileName();
        // isDir() is also true for a link to a folder; the link test keeps the recursion from
        // leaving the tree or running in circles.
        if (fi.isDir() && !fi.isSymLink()) {
            if (!copyTree(fi.filePath(), target)) return false;
        } else if (!QFile::copy(fi.filePath(), target)) {
            return false;
        }
    }
    return true;
}
} // namespace

QString ProgramDir() {
    if (!programDirOverride().isEmpty()) return programDirOverride();
    return withSlash(QCoreApplication::applicationDirPath());
}

void SetProgramDir(const QString& dir) {
    programDirOverride() = dir.isEmpty() ? QString() : withSlash(QDir::cleanPath(dir));
}

QString DataDir() {
    if (!dataDirOverride().isEmpty()) return dataDirOverride();
    return ProgramDir() + QStringLiteral("Daten/");
}

void SetDataDir(const QString& dir) {
    // A relative path is resolved now, so a later change of the working directory does not move
    // the data folder.
    dataDirOverride() = dir.isEmpty() ? QString() : withSlash(QDir::cleanPath(QDir(dir).absolutePath()));
}

QString DocumentsDir() {
    const QString env = qEnvironmentVariable("TARVION_DOCUMENTS_DIR");
    if (!env.isEmpty()) return QDir::cleanPath(env);
    QString d = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (d.isEmpty()) d = QDir::homePath();
    return QDir::cleanPath(d);
}

bool MoveFolder(const QString& from, const QString& to) {
    if (!QFileInfo(from).isDir() || QFileInfo::exists(to)) return false;
    if (QDir().rename(from, to)) return true;
    if (!copyTree(from, to)) {
        // `to` did not exist before, so this removes only what the copy made.
        QDir(to).removeRecursively();
        return false;
    }
    // False here means that the copy is complete but the old folder is still there, at least in
    // part.
    return QDir(from).removeRecursively();
}

bool MoveFile(const QString& from, const QString& to) {
    if (!QFileInfo(from).isFile() || QFileInfo::exists(to)) return false;
    if (QFile::rename(from, to)) return true;
    if (!QFile::copy(from, to)) return false;
    return QFile::remove(from);
}

} // namespace tsys
