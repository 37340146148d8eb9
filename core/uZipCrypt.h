#pragma once
// ZIP archives whose entries are deflated and encrypted with the traditional PKWARE encryption, read
// and written through libzip. Passwords are taken as Windows-1252 bytes, as other ZIP tools on German
// systems do.

#include <QList>
#include <QString>
#include <stdexcept>

// A failure of the archive routines, with a German message.
class EZipFehler : public std::runtime_error {
public:
    enum class TArt { Allgemein, Oeffnen, Schreiben, Passwort, Lesen };
    EZipFehler(TArt art, const QString& msg)
        : std::runtime_error(msg.toStdString()), m_art(art), m_msg(msg) {}
    TArt Art() const { return m_art; }
    const QString& Message() const { return m_msg; }

private:
    TArt m_art;
    QString m_msg;
};

struct TZipEintrag {
    QString sName;  // name as stored in the archive
    QString sLokal; // local file (for writing)
};

// Writes a new archive sArchiv with the entries (name in the archive, local file), each deflated and
// encrypted with sPasswort. The archive appears only complete: on any error no file is left at
// sArchiv and EZipFehler is raised.
void ZipSchreiben(const QString& sArchiv, const QString& sPasswort, const QList<TZipEintrag>& eintraege);

// The names of the entries of sArchiv in their order. Raises EZipFehler when it is no readable archive.
QStringList ZipEintraege(const QString& sArchiv);

// Extracts the entry sName of sArchiv into the file sZiel (created or replaced). A wrong password, a
// damaged entry (decompression or checksum error) or a write error raise EZipFehler and leave no
// file at sZiel.
void ZipEintragLesen(const QString& sArchiv, const QString& sPasswort, const QString& sName,
                     const QString& sZiel);

// The password as the bytes the encryption uses (Windows-1252).
QByteArray ZipPasswortBytes(const QString& sPasswort);
