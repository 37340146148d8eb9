#include "core/uZipCrypt.h"

#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <memory>
#include <zip.h>

namespace {

QString zipMessage(zip_error_t* e) {
    return QString::fromLocal8Bit(zip_error_strerror(e));
}

QString archiveError(zip_t* za) {
    return QString::fromLocal8Bit(zip_strerror(za));
}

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
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(sArchiv).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!za) {
        zip_error_t e;
        zip_error_init_with_code(&e, err);
        const QString m = zipMessage(&e);
        zip_error_fini(&e);
        throw EZipFehler(EZipFehler::TArt::Oeffnen,
                         QStringLiteral("Die Datei \"%1\" ist kein lesbares ZIP-Archiv: %2").arg(sArchiv, m));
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

QByteArray ZipPasswortBytes(const QString& sPasswort) {
    QStringEncoder enc("windows-1252");
    return enc(sPasswort);
}

void ZipSchreiben(const QString& sArchiv, const QString& sPasswort, const QList<TZipEintrag>& eintraege) {
    if (sPasswort.isEmpty())
        throw EZipFehler(EZipFehler::TArt::Passwort,
                         QStringLiteral("Für Datensicherungen ist kein Passwort eingestellt."));
    const QByteArray pw = ZipPasswortBytes(sPasswort);
    int err = 0;
    // libzip writes into a temporary file beside the archive and renames it at the end.
    zip_t* raw = zip_open(QFile::encodeName(sArchiv).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!raw) {
        zip_error_t e;
        zip_error_init_with_code(&e, err);
        const QString m = zipMessage(&e);
        zip_error_fini(&e);
        throw EZipFehler(EZipFehler::TArt::Schreiben, m);
    }
    ZipPtr za(raw);
    for (const TZipEintrag& z : eintraege) {
        zip_error_t e;
        zip_error_init(&e);
        zip_source_t* src = zip_source_file_create(QFile::encodeName(z.sLokal).constData(), 0, -1, &e);
        if (!src) {
            const QString m = zipMessage(&e);
            zip_error_fini(&e);
            throw EZipFehler(EZipFehler::TArt::Lesen, QStringLiteral("%1: %2").arg(z.sLokal, m));
        }
        zip_error_fini(&e);
        const zip_int64_t idx = zip_file_add(za.get(), z.sName.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
        if (idx < 0) {
            zip_source_free(src);
            throw EZipFehler(EZipFehler::TArt::Schreiben, archiveError(za.get()));
        }
        if (zip_set_file_compression(za.get(), static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE, 0) < 0 ||
            zip_file_set_encryption(za.get(), static_cast<zip_uint64_t>(idx), ZIP_EM_TRAD_PKWARE,
                                    pw.constData()) < 0)
            throw EZipFehler(EZipFehler::TArt::Schreiben, archiveError(za.get()));
    }
    if (zip_close(za.get()) < 0) {
        const QString m = archiveError(za.get());
        za.reset(); // discards; libzip removes its temporary file
        QFile::remove(sArchiv);
        throw EZipFehler(EZipFehler::TArt::Schreiben, m);
    }
    za.release();
}

QStringList ZipEintraege(const QString& sArchiv) {
    ZipPtr za = openForReading(sArchiv);
    QStringList names;
    const zip_int64_t n = zip_get_num_entries(za.get(), 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* name = zip_get_name(za.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        names << (name ? QString::fromUtf8(name) : QString());
    }
    return names;
}

void ZipEintragLesen(const QString& sArchiv, const QString& sPasswort, const QString& sName,
                     const QString& sZiel) {
    ZipPtr za = openForReading(sArchiv);
    const QByteArray pw = ZipPasswortBytes(sPasswort);
    const zip_int64_t idx = zip_name_locate(za.get(), sName.toUtf8().constData(), ZIP_FL_ENC_GUESS);
    if (idx < 0)
        throw EZipFehler(EZipFehler::TArt::Lesen,
                         QStringLiteral("Das Archiv enthält \"%1\" nicht.").arg(sName));
    zip_file_t* f = zip_fopen_index_encrypted(za.get(), static_cast<zip_uint64_t>(idx), 0, pw.constData());
    if (!f) {
        zip_error_t* e = zip_get_error(za.get());
        if (zip_error_code_zip(e) == ZIP_ER_WRONGPASSWD || zip_error_code_zip(e) == ZIP_ER_NOPASSWD)
            throw EZipFehler(EZipFehler::TArt::Passwort, falschesPasswort());
        throw EZipFehler(EZipFehler::TArt::Lesen, zipMessage(e));
    }
    QFile out(sZiel);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        zip_fclose(f);
        throw EZipFehler(EZipFehler::TArt::Schreiben, QStringLiteral("%1: %2").arg(sZiel, out.errorString()));
    }
    QByteArray buf(1 << 20, Qt::Uninitialized);
    QString fehler;
    EZipFehler::TArt art = EZipFehler::TArt::Lesen;
    for (;;) {
        const zip_int64_t n = zip_fread(f, buf.data(), static_cast<zip_uint64_t>(buf.size()));
        if (n < 0) {
            // A password that passes the one-byte header check still gives garbage: a decompression or
            // checksum error here (libzip's English text of it is not shown).
            fehler = falschesPasswort();
            art = EZipFehler::TArt::Passwort;
            break;
        }
        if (n == 0) break;
        if (out.write(buf.constData(), n) != n) {
            fehler = QStringLiteral("%1: %2").arg(sZiel, out.errorString());
            art = EZipFehler::TArt::Schreiben;
            break;
        }
    }
    zip_fclose(f);
    if (fehler.isEmpty() && !out.flush()) {
        fehler = QStringLiteral("%1: %2").arg(sZiel, out.errorString());
        art = EZipFehler::TArt::Schreiben;
    }
    out.close();
    if (!fehler.isEmpty()) {
        out.remove();
        throw EZipFehler(art, fehler);
    }
}
