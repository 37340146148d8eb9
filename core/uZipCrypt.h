#pragma once
// ZIP archives whose entries are deflated and encrypted with the traditional PKWARE encryption, read
// and written through libzip. Passwords are taken as Windows-1252 bytes, as other ZIP tools on German
// systems do.

#include <QList>
#include <QString>
#include <stdexcept>

// A failure of the archive routines, with a German message; the library's or system's own text, for
// the service log, as its detail, and the system's error number (0: none).
class EZipFehler : public std::runtime_error {
public:
    enum class TArt { Allgemein, Oeffnen, Schreiben, Passwort, Lesen };
    EZipFehler(TArt art, const QString& msg, const QString& detail = QString(), int iSystemfehler = 0)
        : std::runtime_error(msg.toStdString()), m_art(art), m_msg(msg), m_detail(detail),
          m_sys(iSystemfehler) {}
    TArt Art() const { return m_art; }
    const QString& Message() const { return m_msg; }
    const QString& Detail() const { return m_detail; }
    int Systemfehler() const { return m_sys; }

private:
    TArt m_art;
    QString m_msg;
    QString m_detail;
    int m_sys;
};

struct TZipEintrag {
    QString sName;  // name as stored in the archive
    QString sLokal; // local file (for writing)
};

// Writes a new archive sArchiv with the entries (name in the archive, local file), each deflated and
// encrypted with sPasswort. The bytes go into the work file ZipArbeitsdatei(sArchiv), which takes the
// archive's name once complete; an existing file of either name is never replaced. On any error
// neither file is left and EZipFehler is raised.
void ZipSchreiben(const QString& sArchiv, const QString& sPasswort, const QList<TZipEintrag>& eintraege);

// The one file ZipSchreiben makes while it writes sArchiv: sArchiv + ".unfertig".
QString ZipArbeitsdatei(const QString& sArchiv);

// The names of the entries of sArchiv in their order. Raises EZipFehler when it is no readable archive.
QStringList ZipEintraege(const QString& sArchiv);

// Extracts the entry sName of sArchiv into the file sZiel (created or replaced). A wrong password, a
// damaged entry (decompression or checksum error) or a write error raise EZipFehler and leave no
// file at sZiel.
void ZipEintragLesen(const QString& sArchiv, const QString& sPasswort, const QString& sName,
                     const QString& sZiel);

// The password as the bytes the encryption uses (Windows-1252).
QByteArray ZipPasswortBytes(const QString& sPasswort);
