/*
 * Writes password-encrypted ZIP archives, lists their entries and unpacks single ones through
 * libzip. Writing collects the entries first; zip_close then packs them and sends the bytes
 * through the callback archivZiel into a work file, which takes the archive's name at the commit.
 * Reading opens the archive with a consistency check and copies one entry in blocks to a target
 * file. Failures leave as EZipFehler with a German cause and the library's or system's text as
 * detail. Writer and reader both take the password bytes from ZipPasswortBytes, so they must keep
 * sharing it.
 */
#include "core/uZipCrypt.h"

#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <memory>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A system error as the cause of a failed read or write, in German.
QString systemUrsache(int err) {
    // Code 0 means that no system cause is known; the empty text lets callers choose a general
    // wording or leave the cause out.
    switch (err) {
    case 0:
        return QString();
    case EACCES:
    case EPERM:
        return QStringLiteral("keine Berechtigung");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("kein Platz mehr auf dem Datenträger");
    case EROFS:
        return QStringLiteral("der Datenträger ist schreibgeschützt");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("nicht vorhanden");
    case EEXIST:
        return QStringLiteral("eine Datei dieses Namens ist schon vorhanden");
    case EISDIR:
        return QStringLiteral("ein Ordner");
    case EIO:
        return QStringLiteral("Lese- oder Schreibfehler des Datenträgers");
    default:
        return QStringLiteral("Systemfehler %1").arg(err);
    }
}

// The cause of an error of the ZIP library, in German; the library's own text goes with the exception
// as its detail.
QString zipUrsache(zip_error_t* e) {
    const int sys = zip_error_code_system(e);
    // The second code of a libzip error is an errno for the type ZIP_ET_SYS; for other types, such
    // as zlib errors, it has another meaning and must not be looked up as one.
    const QString s = zip_error_system_type(e) == ZIP_ET_SYS ? systemUrsache(sys) : QString();
    switch (zip_error_code_zip(e)) {
    case ZIP_ER_NOZIP:
        return QStringLiteral("sie ist kein ZIP-Archiv");
    case ZIP_ER_INCONS:
    case ZIP_ER_EOF:
        return QStringLiteral("das Archiv ist unvollständig oder beschädigt");
    case ZIP_ER_ZLIB:
    case ZIP_ER_CRC:
    case ZIP_ER_COMPRESSED_DATA:
        return QStringLiteral("die gepackten Daten sind beschädigt");
    case ZIP_ER_COMPNOTSUPP:
        return QStringLiteral("das Archiv ist mit einem Verfahren gepackt, das Tarvion nicht kennt");
    case ZIP_ER_ENCRNOTSUPP:
        return QStringLiteral("das Archiv ist mit einem Verfahren verschlüsselt, das Tarvion nicht kennt");
    case ZIP_ER_MULTIDISK:
        return QStringLiteral("das Archiv ist auf mehrere Dateien verteilt");
    case ZIP_ER_MEMORY:
        return QStringLiteral("zu wenig Arbeitsspeicher");
    case ZIP_ER_NOENT:
        return QStringLiteral("nicht vorhanden");
    case ZIP_ER_OPEN:
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
    case ZIP_ER_TELL:
        return s.isEmpty() ? QStringLiteral("Lesefehler") : s;
    case ZIP_ER_WRITE:
    case ZIP_ER_TMPOPEN:
    case ZIP_ER_RENAME:
    case ZIP_ER_CLOSE:
    case ZIP_ER_REMOVE:
    case ZIP_ER_EXISTS:
        return s.isEmpty() ? QStringLiteral("Schreibfehler") : s;
    default:
        return QStringLiteral("Fehler %1 beim Lesen oder Schreiben des Archivs").arg(zip_error_code_zip(e));
    }
}

QString zipText(zip_error_t* e) {
    return QString::fromLocal8Bit(zip_error_strerror(e));
}

// An EZipFehler of the library's error e: the German cause after sVorn, the library's text as detail.
EZipFehler zipFehler(EZipFehler::TArt art, const QString& sVorn, zip_error_t* e) {
    // The cause is appended directly, so sVorn has to end in its own separator, as in
    // "...geschrieben werden: ". The texts are copied into QStrings, which lets callers release e
    // afterwards.
    return EZipFehler(art, sVorn + zipUrsache(e), zipText(e),
                      zip_error_system_type(e) == ZIP_ET_SYS ? zip_error_code_system(e) : 0);
}

// A failed read or write of a local file (errno err).
EZipFehler dateiFehler(EZipFehler::TArt art, const QString& sDatei, bool bSchreiben, int err) {
    // With err 0 the sentence ends after "werden" without a colon; otherwise the cause follows, as
    // in "...geschrieben werden: keine Berechtigung."
    return EZipFehler(
        art,
        QStringLiteral("Die Datei \"%1\" kann nicht %2 werden")
                .arg(sDatei, bSchreiben ? QStringLiteral("geschrieben") : QStringLiteral("gelesen")) +
            (err ? QStringLiteral(": ") + systemUrsache(err) : QString()) + QLatin1Char('.'),
        QString::fromLocal8Bit(std::strerror(err)), err);
}

// Discarding drops the archive without writing it, which suits readers and each early exit of the
// writer. After a successful zip_close the handle is already freed, so the owner must then release
// it instead.
struct ZipCloser {
    void operator()(zip_t* za) const {
        if (za) zip_discard(za);
    }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

ZipPtr openForReading(const QString& sArchiv) {
    if (!QFileInfo::exists(sArchiv))
        throw EZipFehler(EZipFehler::TArt::Oeffnen,
                         QStringLiteral("Die Datei \"%1\" wurde nicht gefunden.").arg(sArchiv));
    // zip_open reports a bare code. zip_error_init_with_code adds the current errno where the code
    // calls for one, so no other call may come between the two.
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(sArchiv).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!za) {
        zip_error_t e;
        zip_error_init_with_code(&e, err);
        const EZipFehler f =
            zipFehler(EZipFehler::TArt::Oeffnen,
                      QStringLiteral("Die Datei \"%1\" ist keine lesbare Datensicherung: ").arg(sArchiv), &e);
        zip_error_fini(&e);
        throw f;
    }
    return ZipPtr(za);
}

// A wrong password: the one the archive was encrypted with is not the one set.
QString falschesPasswort() {
    return QStringLiteral(
        "Falsches Passwort oder beschädigte Datei: Das Archiv ist nicht mit dem "
        "Sicherungspasswort aus den Einstellungen verschlüsselt. Bitte stellen Sie dort das "
        "Passwort ein, mit dem diese Sicherung erstellt wurde.");
}

} // namespace

// Writer and reader must get the same bytes from the same text. "ü" is one byte here but two in
// UTF-8, so another encoding would lock users out of existing archives whose password has such
// letters.
QByteArray ZipPasswortBytes(const QString& sPasswort) {
    QStringEncoder enc("windows-1252");
    return enc(sPasswort);
}

namespace {

// The target of a new archive as libzip writes it: the bytes go into the work file of exactly that name
// (created anew, never over an existing file) and take the archive's name only once complete; no other
// file is made (libzip's own file target writes into a temporary file of a random name).
struct TArchivZiel {
    // Both paths are held in the file system's encoding, ready for the system calls; sTeil is the
    // work file, sZiel the final name.
    QByteArray sTeil, sZiel;
    // An fd of -1 says that no work file is open; commit, rollback and free keep to this so that a
    // descriptor is closed once.
    int fd = -1;
    zip_error_t fehler;
};

// libzip drives a write as BEGIN_WRITE, then WRITE, SEEK_WRITE and TELL_WRITE, then COMMIT_WRITE
// or ROLLBACK_WRITE, and FREE at the end. A result of -1 means failure; libzip then fetches the
// reason with ZIP_SOURCE_ERROR, so each failing branch must first fill z->fehler.
zip_int64_t archivZiel(void* ud, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* z = static_cast<TArchivZiel*>(ud);
    // Takes errno as it stands, so it has to be called straight after the failed system call.
    const auto fehler = [z](int code) {
        zip_error_set(&z->fehler, code, errno);
        return zip_int64_t{-1};
    };
    switch (cmd) {
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(
            ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
            ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_BEGIN_WRITE,
            ZIP_SOURCE_COMMIT_WRITE, ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE,
            ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, -1);
    case ZIP_SOURCE_STAT:
        // A new archive: nothing to read.
        zip_error_set(&z->fehler, ZIP_ER_READ, ENOENT);
        return -1;
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&z->fehler, data, len);
    case ZIP_SOURCE_BEGIN_WRITE:
        // O_EXCL makes the open fail with EEXIST when a work file of that name is already there,
        // for instance one left by a broken-off run. The umask narrows the mode 0666.
        z->fd = ::open(z->sTeil.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        return z->fd < 0 ? fehler(ZIP_ER_TMPOPEN) : 0;
    case ZIP_SOURCE_WRITE: {
        const char* p = static_cast<const char*>(data);
        zip_uint64_t rest = len;
        // write may take fewer bytes than offered or be interrupted by a signal. The loop goes on
        // with the rest, since libzip expects the full len or an error.
        while (rest > 0) {
            const ssize_t n = ::write(z->fd, p, rest);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return fehler(ZIP_ER_WRITE);
            p += n;
            rest -= static_cast<zip_uint64_t>(n);
        }
        return static_cast<zip_int64_t>(len);
    }
    case ZIP_SOURCE_SEEK_WRITE: {
        // libzip goes back to fill in an entry's header once its sizes and checksum are known, so
        // the target must be seekable. The macro checks the size of the argument block and sets
        // the error itself.
        auto* a = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, len, &z->fehler);
        if (!a) return -1;
        return ::lseek(z->fd, a->offset, a->whence) < 0 ? fehler(ZIP_ER_SEEK) : 0;
    }
    case ZIP_SOURCE_TELL_WRITE: {
        const off_t o = ::lseek(z->fd, 0, SEEK_CUR);
        return o < 0 ? fehler(ZIP_ER_TELL) : static_cast<zip_int64_t>(o);
    }
    case ZIP_SOURCE_COMMIT_WRITE: {
        // The data goes to disk before the rename, so that the final name does not appear over
        // content still held in memory. EINVAL means that the file system offers no sync for this
        // file and is let through.
        if (::fsync(z->fd) != 0 && errno != EINVAL) return fehler(ZIP_ER_WRITE);
        // The descriptor is given up before close, even if that fails: a later rollback then does
        // not close it twice but still removes the work file.
        const int fd = z->fd;
        z->fd = -1;
        if (::close(fd) != 0) return fehler(ZIP_ER_WRITE);
        // An archive of that name is never replaced.
        if (::renameat2(AT_FDCWD, z->sTeil.constData(), AT_FDCWD, z->sZiel.constData(), RENAME_NOREPLACE) ==
            0)
            return 0;
        // EINVAL and ENOSYS mean that the file system or kernel does not know RENAME_NOREPLACE;
        // the existence test and a plain rename take over. Other errors, EEXIST among them, are
        // final.
        if (errno != EINVAL && errno != ENOSYS) return fehler(ZIP_ER_RENAME);
        struct stat st {};
        // lstat also finds a symbolic link whose target is gone. Its success sets no errno, so
        // EEXIST is put in by hand to give the message its cause.
        if (::lstat(z->sZiel.constData(), &st) == 0) {
            errno = EEXIST;
            return fehler(ZIP_ER_RENAME);
        }
        return ::rename(z->sTeil.constData(), z->sZiel.constData()) == 0 ? 0 : fehler(ZIP_ER_RENAME);
    }
    case ZIP_SOURCE_ROLLBACK_WRITE:
    case ZIP_SOURCE_FREE:
        // An open descriptor means an unfinished archive, so the work file goes in both cases.
        // With fd at -1, a rollback follows a failed commit and still removes the file, while a
        // free after a successful commit must leave the disk alone.
        if (z->fd >= 0) {
            ::close(z->fd);
            z->fd = -1;
            ::unlink(z->sTeil.constData());
        } else if (cmd == ZIP_SOURCE_ROLLBACK_WRITE) {
            ::unlink(z->sTeil.constData());
        }
        return 0;
    case ZIP_SOURCE_REMOVE:
        // An archive without entries is not written; nothing of it exists.
        return 0;
    default:
        zip_error_set(&z->fehler, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

} // namespace

QString ZipArbeitsdatei(const QString& sArchiv) {
    return sArchiv + QStringLiteral(".unfertig");
}

namespace {
QString schreibenVorn(const QString& sArchiv) {
    return QStringLiteral("Das Archiv \"%1\" kann nicht geschrieben werden: ").arg(sArchiv);
}
} // namespace

void ZipSchreiben(const QString& sArchiv, const QString& sPasswort, const QList<TZipEintrag>& eintraege) {
    // Refused before libzip is touched, so no unencrypted archive and no work file can come about.
    if (sPasswort.isEmpty())
        throw EZipFehler(EZipFehler::TArt::Passwort,
                         QStringLiteral("Für Datensicherungen ist kein Passwort eingestellt."));
    const QByteArray pw = ZipPasswortBytes(sPasswort);
    // libzip calls archivZiel with this object until the archive is closed or discarded. It and
    // fehlerEnde are declared before za, so on an exception za is destroyed first and its rollback
    // still finds valid paths and a valid error.
    TArchivZiel ziel;
    ziel.sTeil = QFile::encodeName(ZipArbeitsdatei(sArchiv));
    ziel.sZiel = QFile::encodeName(sArchiv);
    zip_error_init(&ziel.fehler);
    struct TFehlerEnde {
        zip_error_t& e;
        ~TFehlerEnde() { zip_error_fini(&e); }
    } fehlerEnde{ziel.fehler};
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* quelle = zip_source_function_create(archivZiel, &ziel, &err);
    // ZIP_TRUNCATE starts with an empty archive instead of reading one from the source. On success
    // the archive owns quelle; on failure it stays with this function and is freed below.
    zip_t* raw = quelle ? zip_open_from_source(quelle, ZIP_CREATE | ZIP_TRUNCATE, &err) : nullptr;
    if (!raw) {
        if (quelle) zip_source_free(quelle);
        const EZipFehler f = zipFehler(EZipFehler::TArt::Schreiben, schreibenVorn(sArchiv), &err);
        zip_error_fini(&err);
        throw f;
    }
    zip_error_fini(&err);
    ZipPtr za(raw);
    for (const TZipEintrag& z : eintraege) {
        zip_error_t e;
        zip_error_init(&e);
        // Start 0 and length -1 stand for the whole file. Its content is read in zip_close, so the
        // local files must stay in place until then.
        zip_source_t* src = zip_source_file_create(QFile::encodeName(z.sLokal).constData(), 0, -1, &e);
        if (!src) {
            const EZipFehler f =
                zipFehler(EZipFehler::TArt::Lesen,
                          QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: ").arg(z.sLokal), &e);
            zip_error_fini(&e);
            throw f;
        }
        zip_error_fini(&e);
        // Without ZIP_FL_OVERWRITE a second entry of the same name is refused and ends the whole
        // save. A successful add hands src to the archive; after a failed one it must be freed
        // here.
        const zip_int64_t idx = zip_file_add(za.get(), z.sName.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
        if (idx < 0) {
            zip_source_free(src);
            throw zipFehler(EZipFehler::TArt::Schreiben, schreibenVorn(sArchiv), zip_get_error(za.get()));
        }
        // Level 0 selects the default compression level, not storing without compression.
        if (zip_set_file_compression(za.get(), static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE, 0) < 0 ||
            zip_file_set_encryption(za.get(), static_cast<zip_uint64_t>(idx), ZIP_EM_TRAD_PKWARE,
                                    pw.constData()) < 0)
            throw zipFehler(EZipFehler::TArt::Schreiben, schreibenVorn(sArchiv), zip_get_error(za.get()));
    }
    // Here the entries are read, packed, encrypted and committed under the final name. A local
    // file that fails during this step is therefore reported as a write error of the archive, not
    // as Lesen.
    if (zip_close(za.get()) < 0) {
        // zip_get_error points into the archive, so the exception is built before za is discarded.
        const EZipFehler f =
            zipFehler(EZipFehler::TArt::Schreiben, schreibenVorn(sArchiv), zip_get_error(za.get()));
        za.reset(); // discards; the work file goes with it
        throw f;
    }
    // zip_close has freed the archive; letting the owner discard it again would be a double free.
    za.release();
}

QStringList ZipEintraege(const QString& sArchiv) {
    ZipPtr za = openForReading(sArchiv);
    QStringList names;
    const zip_int64_t n = zip_get_num_entries(za.get(), 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* name = zip_get_name(za.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        // A name that cannot be had becomes an empty string, so the list keeps one item per entry
        // in archive order.
        names << (name ? QString::fromUtf8(name) : QString());
    }
    return names;
}

void ZipEintragLesen(const QString& sArchiv, const QString& sPasswort, const QString& sName,
                     const QString& sZiel) {
    ZipPtr za = openForReading(sArchiv);
    const QByteArray pw = ZipPasswortBytes(sPasswort);
    // With neither ZIP_FL_NOCASE nor ZIP_FL_NODIR, the stored name must match in full, with its
    // folders and its upper and lower case.
    const zip_int64_t idx = zip_name_locate(za.get(), sName.toUtf8().constData(), ZIP_FL_ENC_GUESS);
    if (idx < 0)
        throw EZipFehler(EZipFehler::TArt::Lesen,
                         QStringLiteral("Das Archiv enthält \"%1\" nicht.").arg(sName));
    zip_file_t* f = zip_fopen_index_encrypted(za.get(), static_cast<zip_uint64_t>(idx), 0, pw.constData());
    if (!f) {
        zip_error_t* e = zip_get_error(za.get());
        // These two codes come from the password check at the start of the entry and get their own
        // kind of error, so that a caller can tell them from damage.
        if (zip_error_code_zip(e) == ZIP_ER_WRONGPASSWD || zip_error_code_zip(e) == ZIP_ER_NOPASSWD)
            throw EZipFehler(EZipFehler::TArt::Passwort, falschesPasswort());
        throw zipFehler(EZipFehler::TArt::Lesen,
                        QStringLiteral("Das Archiv \"%1\" kann nicht gelesen werden: ").arg(sArchiv), e);
    }
    QFile out(sZiel);
    // Opened after the entry itself, so a password refused at that point leaves an existing target
    // file as it was. From here on its old content is gone.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        // Saved first because zip_fclose may change errno.
        const int err = errno;
        zip_fclose(f);
        throw dateiFehler(EZipFehler::TArt::Schreiben, sZiel, true, err);
    }
    QByteArray buf(1 << 20, Qt::Uninitialized);
    // Errors are kept and thrown after the loop, because f is a plain handle that no destructor
    // closes and the partial target has to be removed first.
    std::optional<EZipFehler> fehler;
    for (;;) {
        const zip_int64_t n = zip_fread(f, buf.data(), static_cast<zip_uint64_t>(buf.size()));
        if (n < 0) {
            // A password that passes the one-byte header check still gives garbage: a decompression or
            // checksum error here, as with damaged data.
            zip_error_t* ze = zip_file_get_error(f);
            fehler =
                EZipFehler(EZipFehler::TArt::Passwort,
                           QStringLiteral("Falsches Passwort oder beschädigte Datei: ") + zipUrsache(ze) +
                               QStringLiteral(", oder das Archiv ist nicht mit dem Sicherungspasswort aus "
                                              "den Einstellungen verschlüsselt. Ist es mit einem anderen "
                                              "Passwort erstellt, stellen Sie dieses dort ein."),
                           zipText(ze));
            break;
        }
        if (n == 0) break;
        // Cleared so that a failure without a system error does not pick up a stale cause;
        // dateiFehler leaves the cause out at 0.
        errno = 0;
        if (out.write(buf.constData(), n) != n) {
            fehler = dateiFehler(EZipFehler::TArt::Schreiben, sZiel, true, errno);
            break;
        }
    }
    zip_fclose(f);
    errno = 0;
    // QFile buffers its writes, so a full disk may show up no earlier than this flush. It is
    // skipped after an earlier error, which would otherwise be overwritten.
    if (!fehler && !out.flush()) fehler = dateiFehler(EZipFehler::TArt::Schreiben, sZiel, true, errno);
    out.close();
    if (fehler) {
        // A half-written or garbled target is deleted, so a file left at sZiel after a normal
        // return holds the complete entry.
        out.remove();
        throw *fehler;
    }
}
