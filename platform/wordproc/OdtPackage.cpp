/*
 * Holds a zip package in memory as a list of named entries, reads and writes it, and opens a
 * document in a word processor. OdtLesen fills the list, SetEntry changes it, and OdtSchreiben
 * builds a temporary archive that replaces the target once it is complete. Opening a document goes
 * through an installed hook if there is one, otherwise through Writer or the desktop's handler.
 * The reading and writing functions return false with a message in sFehler when they fail.
 */
#include "platform/wordproc/OdtPackage.h"

#include "platform/wordproc/Startmeldung.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <zip.h>

bool TOdtPackage::HasEntry(const QString& name) const {
    for (const auto& e : entries)
        if (e.first == name) return true;
    return false;
}

// A missing entry and an empty one both give an empty array; HasEntry tells them apart.
QByteArray TOdtPackage::Entry(const QString& name) const {
    for (const auto& e : entries)
        if (e.first == name) return e.second;
    return {};
}

// Replacing keeps the entry's place in the list; a new name goes to the end.
void TOdtPackage::SetEntry(const QString& name, const QByteArray& data) {
    for (auto& e : entries)
        if (e.first == name) {
            e.second = data;
            return;
        }
    entries.append({name, data});
}

namespace {

// The text is copied out of the archive's error state, so this has to be called before zip_discard
// frees the archive.
QString zipFehler(zip_t* z) {
    return QString::fromLocal8Bit(zip_strerror(z));
}

} // namespace

bool OdtLesen(const QString& path, TOdtPackage& pkg, QString& sFehler) {
    // Entries read before an error stay in pkg; the caller has to go by the return value.
    pkg.entries.clear();
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!z) {
        // A failed open yields no archive to ask, so the message is made from the error code.
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        sFehler = QStringLiteral("Die Datei %1 kann nicht gelesen werden: %2")
                      .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(zip_error_strerror(&ze)));
        zip_error_fini(&ze);
        return false;
    }
    const zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_file_t* f = nullptr;
        if (zip_stat_index(z, i, 0, &st) != 0 || !(f = zip_fopen_index(z, i, 0))) {
            sFehler = QStringLiteral("Die Datei %1 ist beschädigt: %2")
                          .arg(QDir::toNativeSeparators(path), zipFehler(z));
            zip_discard(z);
            return false;
        }
        QByteArray data(static_cast<qsizetype>(st.size), Qt::Uninitialized);
        const zip_int64_t got = zip_fread(f, data.data(), st.size);
        zip_fclose(f);
        // The buffer starts uninitialised, so a short read must not get through: its tail would
        // hold random bytes.
        if (got != static_cast<zip_int64_t>(st.size)) {
            sFehler = QStringLiteral("Die Datei %1 ist beschädigt: %2")
                          .arg(QDir::toNativeSeparators(path), zipFehler(z));
            zip_discard(z);
            return false;
        }
        const QString name = QString::fromUtf8(st.name);
        // A name ending in a slash marks a directory. It is left out and therefore missing when
        // the package is written again.
        if (!name.endsWith(QLatin1Char('/'))) pkg.entries.append({name, data});
    }
    zip_discard(z);
    return true;
}

bool OdtSchreiben(const QString& path, const TOdtPackage& pkg, QString& sFehler) {
    // The temporary file lies beside the target, so the rename stays within one directory.
    const QString tmp = path + QStringLiteral(".tmp");
    // A leftover from an interrupted run would make the open below fail because of ZIP_EXCL.
    QFile::remove(tmp);
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(tmp).constData(), ZIP_CREATE | ZIP_EXCL, &err);
    if (!z) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        sFehler = QString::fromLocal8Bit(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        return false;
    }
    QList<QPair<QString, QByteArray>> order;
    // OpenDocument wants mimetype as the first entry and uncompressed, so that the file type can
    // be recognised from the first bytes. It is moved to the front here and stored without
    // compression below.
    for (const auto& e : pkg.entries)
        if (e.first == QLatin1String("mimetype"))
            order.prepend(e);
        else
            order.append(e);
    for (const auto& e : order) {
        zip_source_t* src = zip_source_buffer(z, e.second.constData(), e.second.size(), 0);
        const QByteArray name = e.first.toUtf8();
        const zip_int64_t idx = src ? zip_file_add(z, name.constData(), src, ZIP_FL_ENC_UTF_8) : -1;
        // Once added, the source belongs to the archive; after a failed add it is still ours to
        // free.
        if (idx < 0) {
            if (src) zip_source_free(src);
            sFehler = zipFehler(z);
            zip_discard(z);
            return false;
        }
        zip_set_file_compression(z, idx, e.first == QLatin1String("mimetype") ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 0);
    }
    // The buffers of pkg live until here: zip_close reads them.
    if (zip_close(z) != 0) {
        sFehler = zipFehler(z);
        zip_discard(z);
        QFile::remove(tmp);
        return false;
    }
    // rename replaces an existing file in one step.
    if (std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(path).constData()) != 0) {
        sFehler = QStringLiteral("Die Datei %1 kann nicht angelegt werden: %2")
                      .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(errno)));
        // The target keeps its earlier content when the rename fails; just the temporary file
        // goes.
        QFile::remove(tmp);
        return false;
    }
    return true;
}

namespace {

// The setter and DokumentOeffnen share this one object. As a local static it exists from the first
// call on, whatever the order of static initialisation.
std::function<bool(const QString&)>& oeffner() {
    static std::function<bool(const QString&)> f;
    return f;
}

} // namespace

void SetDokumentOeffner(std::function<bool(const QString&)> opener) {
    oeffner() = std::move(opener);
}

bool SchreibprogrammMitFenster(const QString& soffice) {
    // The soffice on the search path is often a link; the window plugins lie beside the real
    // program, so the link is resolved first. A path that does not exist gives an empty string and
    // false.
    const QString echt = QFileInfo(soffice).canonicalFilePath();
    if (echt.isEmpty()) return false;
    // A file such as libvclplug_gtk3lo.so matches. Without such a plugin LibreOffice can run but
    // not show a window.
    return !QDir(QFileInfo(echt).path())
                .entryList({QStringLiteral("libvclplug_*lo.so")}, QDir::Files)
                .isEmpty();
}

namespace {

// Writer speaks German like the program, whatever the desktop's language (LANGUAGE decides its user
// interface unless the user chose one in Writer).
// Its window comes to the front: on X11 it starts with a startup id announced to the window manager
// with the time of the user's request, so the window manager gives it the focus over the program's
// window (without one, a window manager that prevents focus stealing keeps it behind).
bool writerStarten(const QString& prog, const QString& datei) {
    QProcess p;
    p.setProgram(prog);
    p.setArguments({QStringLiteral("--writer"), datei});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("de"));
    const QString id =
        StartmeldungAnkuendigen(QStringLiteral("soffice"), QStringLiteral("LibreOffice Writer"),
                                QStringLiteral("libreoffice-writer"));
    // Without a new id an inherited one is removed, since it belonged to the start of this program
    // and not to Writer's.
    if (!id.isEmpty())
        env.insert(QStringLiteral("DESKTOP_STARTUP_ID"), id);
    else
        env.remove(QStringLiteral("DESKTOP_STARTUP_ID"));
    p.setProcessEnvironment(env);
    // Writer runs on after this program ends. True means that the process started, not that the
    // document opened.
    return p.startDetached();
}

} // namespace

bool DokumentOeffnen(const QString& path) {
    // The hook gets the path as passed in, and its answer is final.
    if (oeffner()) return oeffner()(path);
    const QString datei = QFileInfo(path).absoluteFilePath();
    QString prog = qEnvironmentVariable("TARVION_SOFFICE");
    // A program named by the variable skips the platform and plugin checks, and if it fails to
    // start there is no fallback.
    if (!prog.isEmpty()) return writerStarten(prog, datei);
    const QString platform = QGuiApplication::platformName();
    // These platforms show nothing on a screen, so no outside program is started.
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return false;
    prog = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    // When soffice is missing, has no window plugin or does not start, the desktop's handler for
    // the file gets its turn.
    if (!prog.isEmpty() && SchreibprogrammMitFenster(prog) && writerStarten(prog, datei)) return true;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(datei));
}
