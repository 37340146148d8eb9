/*
 * Backs up the live Firebird database into an encrypted ZIP archive, restores it from one, and
 * reorganises it by a backup followed by a restore; a dialog starts these runs and shows their
 * progress. A backup goes from BDataEx through RGData, which makes the backup file, to BData,
 * which packs it with the settings file. A restore goes from RDataEx through RData, which unpacks,
 * to RGDataEx or RFdbErsetzen, which build a new database beside the live one and swap it in after
 * a check. Work files are entered in a locked list first, from which UnfertigesEntfernen clears
 * what a cut-off run left.
 */
#include "core/mBackup.h"

#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/uDBFehler.h"
#include "core/uZipCrypt.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBServices.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <ibase.h>

#include "platform/ini/IniFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kBakName = QStringLiteral("TARVION26.bak");
const QString kIniName = QStringLiteral("TARVION.INI");
// Where the last backup went: the next backup and restore start there.
const QString kIniAbschnitt = QStringLiteral("Datensicherung");
const QString kIniOrdner = QStringLiteral("Ordner");

// Picks the user's text by the exception's type. For a ZIP fault the technical detail goes to the
// service log only, and the short message is returned; a type not tested here falls back to
// what(), read as UTF-8.
QString messageOf(const std::exception& e) {
    if (dynamic_cast<const EIBError*>(&e)) return mDBFehlerText(e);
    if (auto* d = dynamic_cast<const EDatabaseError*>(&e)) return d->Message();
    if (auto* w = dynamic_cast<const EWiederherstellungOhneAenderung*>(&e)) return w->Message();
    if (auto* z = dynamic_cast<const EZipFehler*>(&e)) {
        if (!z->Detail().isEmpty())
            Vars->mServiceLog(QStringLiteral("ZIP-Archiv: ") + z->Message() + QStringLiteral(" (") +
                              z->Detail() + QLatin1Char(')'));
        return z->Message();
    }
    return QString::fromUtf8(e.what());
}

void info(const QString& text) {
    Vars->MyMessageDlg(text, TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
}

// The operations run in the window's own thread, so the events are handled here to keep it
// painted. This also lets clicks and close requests in during a run, which is why the dialog locks
// its controls and keeps BRactiv.
void memoAdd(QPlainTextEdit* memo, const QString& line) {
    if (memo) memo->appendPlainText(line);
    QCoreApplication::processEvents();
}

QString withSlash(QString folder) {
    // An empty folder stays empty; with a slash added it would become the root folder.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

// The login lines of the main connection, for the services and the check of a restored file.
QStringList loginParams() {
    QStringList p;
    for (const char* name : {"user_name", "password"}) {
        const QString v = Main_DM->IBDatabase1.Param(QString::fromLatin1(name));
        // An empty value gets no line at all, rather than a line with nothing after the equals
        // sign.
        if (!v.isEmpty()) p << QString::fromLatin1(name) + QLatin1Char('=') + v;
    }
    return p;
}

// While it lives, standard input and output are /dev/null: the embedded engine's restore asks on the
// terminal for a further volume when a backup ends early, and would wait there for ever on a pipe.
class TOhneTerminal {
public:
    TOhneTerminal() {
        // Text still in the buffer belongs to the real output and must leave before descriptor 1
        // is redirected.
        std::fflush(stdout);
        const int leer = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (leer < 0) return;
        for (int i = 0; i < 2; ++i) {
            // The copy gets a number of at least 3, so it cannot land on one of the standard
            // descriptors.
            m_alt[i] = ::fcntl(i, F_DUPFD_CLOEXEC, 3);
            if (m_alt[i] >= 0 && ::dup2(leer, i) < 0) {
                ::close(m_alt[i]);
                // -1 tells the destructor that this descriptor was not redirected and needs no way
                // back.
                m_alt[i] = -1;
            }
        }
        ::close(leer);
    }
    ~TOhneTerminal() {
        // What was printed during the redirection goes to /dev/null now; flushed later, it would
        // appear on the restored output.
        std::fflush(stdout);
        for (int i = 0; i < 2; ++i) {
            if (m_alt[i] < 0) continue;
            ::dup2(m_alt[i], i);
            ::close(m_alt[i]);
        }
    }
    // A copy would put back and close the same saved descriptors a second time.
    TOhneTerminal(const TOhneTerminal&) = delete;
    TOhneTerminal& operator=(const TOhneTerminal&) = delete;

private:
    int m_alt[2] = {-1, -1};
};

// The progress bar and step line of the dialog whose operation runs (none outside the dialog).
QProgressBar* g_balken = nullptr;
// TBalkenZiel sets both pointers and clears them again. TFortschritt tests them before each use,
// so the operations also run without a dialog.
QLabel* g_schritt = nullptr;

// Progress of one run of a service: the steps in the memo and the step line, the bar by share done
// (max 0: the bar shows only that work goes on).
class TFortschritt {
public:
    explicit TFortschritt(QPlainTextEdit* memo) : m_memo(memo) {
        // Each run starts its own bar at 0, so in a reorganisation the restore begins anew after
        // the backup has filled it.
        if (g_balken) {
            g_balken->setRange(0, 1000);
            g_balken->setValue(0);
            g_balken->show();
        }
    }
    void schritt(const QString& text) {
        // Lines for which backup::Schritt knows no text arrive here empty and are dropped, as is a
        // step that repeats the one before it.
        if (text.isEmpty() || text == m_letzter) return;
        m_letzter = text;
        memoAdd(m_memo, text);
        zeile(text);
    }
    // The step line alone (a count that changes often).
    void zeile(const QString& text) {
        if (g_schritt) {
            g_schritt->setText(text);
            g_schritt->show();
        }
    }
    void anteil(qint64 wert, qint64 max) {
        if (g_balken) {
            if (max <= 0) {
                // A range from 0 to 0 is Qt's busy indicator.
                g_balken->setRange(0, 0);
            } else {
                g_balken->setRange(0, 1000);
                // The share is scaled to thousandths: 3 of 12 gives 250. The clamp holds a value
                // above max at the full bar.
                g_balken->setValue(static_cast<int>(std::clamp<qint64>(wert * 1000 / max, 0, 1000)));
            }
        }
        QCoreApplication::processEvents();
    }

private:
    QPlainTextEdit* m_memo;
    QString m_letzter;
};

// The login lines of the services: on a server the role RDB$ADMIN, which the set-up grants the database
// user, lets it back up a database it does not own.
QStringList dienstParams(const backup::TDbOrt& ort) {
    QStringList p = loginParams();
    if (!ort.sServer.isEmpty()) p << QStringLiteral("sql_role_name=RDB$ADMIN");
    return p;
}

// Shared by backup and restore. sDatabase is the bare path, since the server goes into ServerName.
// Verbose has to stay on: the steps, the error lines and the restore's proof of completion are
// read from that output.
void dienstVorbereiten(TIBCustomService& s, const backup::TDbOrt& ort, const QString& sDatabase) {
    s.ServerName = ort.sServer;
    s.Params = dienstParams(ort);
    s.LoginPrompt = false;
    s.Verbose = true;
    s.DatabaseName = sDatabase;
}

// A code of the backup tool's own messages (a backup file it cannot read, for one).
bool gbakFehler(const std::exception& e) {
    const auto* ib = dynamic_cast<const EIBError*>(&e);
    if (!ib) return false;
    // One matching code among those of the error is enough. The excluded code does not count by
    // itself, as it says only that the tool ended and not why.
    for (long c : ib->Codes())
        if (c >= 336330752L && c < 336396288L && c != 336330835L) return true; // 336330835: exiting
    return false;
}

bool platzVoll(const QString& sDatei) {
    // The folder is asked, as the file itself may not exist. Fewer than 65536 free bytes already
    // count as full; a volume whose state cannot be read does not.
    const QStorageInfo si(QFileInfo(sDatei).absolutePath());
    return si.isValid() && si.bytesAvailable() < 64 * 1024;
}

// True when a write into sDatei failed for want of space (the system's text in sMeldung, or the disk
// still full).
bool keinPlatz(const QString& sMeldung, const QString& sDatei) {
    // The system's text is compared in the wording of this process's locale. A message in another
    // language is not recognised by it, and then the look at the free space decides.
    return sMeldung.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))) || platzVoll(sDatei);
}

QString platzText(const QString& sOrdner) {
    return QStringLiteral("Auf dem Datenträger des Ordners \"") + QDir::toNativeSeparators(sOrdner) +
           QStringLiteral("\" ist kein Platz mehr frei. Bitte geben Sie dort Speicherplatz frei (alte "
                          "Sicherungen löschen) oder wählen Sie einen Ordner auf einem anderen Datenträger "
                          "aus.");
}

// The folder sOrdner does not let this user write.
QString keinSchreibrechtText(const QString& sOrdner) {
    return QStringLiteral(
               "Sie haben keine Schreibrechte für den Ordner \"%1\". Bitte starten Sie Tarvion als "
               "Administrator oder lassen Sie die Rechte anpassen.")
        .arg(QDir::toNativeSeparators(sOrdner));
}

void protokollieren(const QString& sWas, const QStringList& protokoll) {
    // The log gets the last 8000 characters at most, which keeps the end of a long output, where a
    // run that broke off shows its last lines.
    if (protokoll.isEmpty()) return;
    Vars->mServiceLog(sWas + QStringLiteral(", Ausgabe des Datenbankservers: ") +
                      protokoll.join(QStringLiteral(" | ")).right(8000));
}

// A backup file the server could not restore, or one that holds no data of this program; an archive
// may hold a further one to try.
class ESicherungUnbrauchbar : public EWiederherstellungOhneAenderung {
public:
    using EWiederherstellungOhneAenderung::EWiederherstellungOhneAenderung;
};

const QString kKeineTarvionDaten = QStringLiteral(
    "Die ausgewählte Sicherung enthält keine Daten von Tarvion (eine Datenbank eines anderen Programms "
    "oder die Berichtsdatenbank). Die aktuellen Daten bleiben unverändert.");

const QString kUnvollstaendig = QStringLiteral(
    "Die Wiederherstellung wurde nicht vollständig ausgeführt: die Sicherung ist unvollständig oder "
    "beschädigt. Die Meldungen des Datenbankservers stehen im Serviceprotokoll.");

// The user tables, whose data a backup writes one after the other.
int tabellenAnzahl() {
    try {
        TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
        // Views also stand in RDB$RELATIONS but have a RDB$VIEW_BLR, so the second condition
        // leaves them out. The coalesce counts a relation without a system flag as a user table.
        q.SetSQL(QStringLiteral("select count(*) from RDB$RELATIONS where coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
                                "and RDB$VIEW_BLR is null"));
        q.Open();
        return q.Fields(0).AsInteger();
    } catch (const std::exception&) {
        // Only the progress bar depends on this number, so a failed query does not stop the
        // backup. With 0 the bar shows the busy state until the first table is named.
        return 0;
    }
}

// Backup of the live database into sZiel. The embedded engine writes the file itself and names each
// table it writes; a server streams the backup to this program, which writes it with its own rights.
void backupLaufen(const QString& sZiel, QPlainTextEdit* memo) {
    const backup::TDbOrt ort = backup::DbOrt(Main_DM->IBDatabase1.DatabaseName);
    TIBBackupService& b = Main_DM->IBBackupService1;
    dienstVorbereiten(b, ort, ort.sPfad);
    // The backup does not clear old record versions while it reads, which would cost time; they do
    // not get into the backup file in either case.
    b.NoGarbageCollection = true;
    TFortschritt f(memo);
    QStringList errors, protokoll;
    try {
        if (ort.sServer.isEmpty()) {
            const int tabellen = tabellenAnzahl();
            int geschrieben = 0;
            TOhneTerminal ohneTerminal;
            b.BackupFile = QStringList{sZiel + QStringLiteral("=4096")};
            b.Attach();
            b.Run([&](const QString& line) {
                protokoll << line.trimmed();
                f.schritt(backup::Schritt(line));
                // The count goes up when a table is begun, so with 40 tables the tenth sets the
                // bar to 250 of 1000, and it is full while the last one is still being written.
                // The maximum grows along if more tables are named than were counted.
                if (line.contains(QLatin1String("writing data for table"))) ++geschrieben;
                f.anteil(geschrieben, std::max(tabellen, geschrieben));
                // Error lines are gathered and not thrown here, so that the run goes to its end
                // and the log gets the whole output; they are judged after the run.
                if (backup::IstFehlerZeile(line)) errors << line.trimmed();
            });
        } else {
            // The target is opened before the service is attached, so a folder that cannot be
            // written to fails before the server begins to work.
            QFile out(sZiel);
            if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw EDatabaseError(QStringLiteral("Die Sicherungsdatei \"") +
                                     QDir::toNativeSeparators(sZiel) +
                                     QStringLiteral("\" kann nicht angelegt werden: ") + out.errorString());
            f.schritt(QStringLiteral("Die Datenbank wird gesichert ..."));
            f.anteil(0, 0);
            qint64 n = 0;
            b.Attach();
            b.RunStream([&](const QByteArray& d) {
                // A write that takes fewer bytes than given counts as failed. The exception leaves
                // the stream and reaches the handler below, which detaches the service.
                if (out.write(d) != d.size())
                    throw EDatabaseError(keinPlatz(out.errorString(), sZiel)
                                             ? platzText(QFileInfo(sZiel).absolutePath())
                                             : QStringLiteral("Die Sicherungsdatei \"") +
                                                   QDir::toNativeSeparators(sZiel) +
                                                   QStringLiteral("\" kann nicht geschrieben "
                                                                  "werden: ") +
                                                   out.errorString());
                // The amount is shown with a German decimal comma: 1572864 bytes read as "1,5 MB".
                // The total size is not known in advance, so the bar only shows that work goes on.
                n += d.size();
                f.zeile(QStringLiteral("Die Datenbank wird gesichert ... %1 MB")
                            .arg(QLocale(QLocale::German).toString(double(n) / (1024 * 1024), 'f', 1)));
                f.anteil(0, 0);
            });
            // QFile buffers its writes, so the last bytes may meet a full disk only here. close()
            // returns no result, which makes this the place to notice it.
            if (!out.flush()) throw EDatabaseError(platzText(QFileInfo(sZiel).absolutePath()));
            out.close();
        }
        b.Detach();
    } catch (const std::exception& e) {
        try {
            b.Detach();
        } catch (...) {
            // The run's own fault is what the user is told.
            mServiceLogAusnahme(QStringLiteral("Datensicherung, Trennen vom Datenbankserver"));
        }
        protokollieren(QStringLiteral("Datensicherung"), protokoll);
        // Lack of space can show as a code of the error, as the system's text in the output, or
        // only as a target volume that is now full. All three lead to the message that asks the
        // user to free space.
        const auto* ib = dynamic_cast<const EIBError*>(&e);
        if ((ib && ib->HasCode(isc_gbak_disk_space_ex)) ||
            keinPlatz(protokoll.join(QLatin1Char(' ')) + (ib ? ib->Message() : QString()), sZiel))
            throw EDatabaseError(platzText(QFileInfo(sZiel).absolutePath()));
        // Rethrown unchanged, so that messageOf can still recognise the type and choose its text.
        throw;
    }
    protokollieren(QStringLiteral("Datensicherung"), protokoll);
    // A run can end without an exception and still have reported errors. Such a file is treated as
    // failed, and RGData removes it.
    if (!errors.isEmpty()) {
        if (keinPlatz(protokoll.join(QLatin1Char(' ')), sZiel))
            throw EDatabaseError(platzText(QFileInfo(sZiel).absolutePath()));
        throw EDatabaseError(QStringLiteral("Die Datensicherung wurde nicht vollständig ausgeführt. Die "
                                            "Meldungen des Datenbankservers stehen im Serviceprotokoll."));
    }
    // Also ends the busy state: the range goes back to 0 to 1000 and the bar is filled.
    f.anteil(1, 1);
}

// Restore of the backup file sBak into the new database sNeu, streamed from this program to the
// server (which thus needs no right to the user's folders); the bar follows the part sent. A restore
// that ran to its end says so in its last verbose line; a truncated backup stops before.
void restoreLaufen(const QString& sBak, const QString& sNeu, QPlainTextEdit* memo) {
    const backup::TDbOrt ort = backup::DbOrt(Main_DM->IBDatabase1.DatabaseName);
    TIBRestoreService& r = Main_DM->IBRestoreService1;
    dienstVorbereiten(r, ort, sNeu);
    // The restore creates a new database and does not replace an existing one. The callers
    // therefore remove a left-over file of this name first.
    r.Replace = false;
    r.CreateNewDB = true;
    // Pages are filled completely, without the room Firebird otherwise reserves for later record
    // versions.
    r.UseAllSpace = true;
    r.PageBuffers = 3000;
    r.PageSize = 4096;
    QFile in(sBak);
    if (!in.open(QIODevice::ReadOnly))
        EWiederherstellungOhneAenderung::Throw(
            QStringLiteral("Die Sicherungsdatei \"") + QDir::toNativeSeparators(sBak) +
            QStringLiteral("\" kann nicht gelesen werden: ") + in.errorString());
    // An empty file counts as one byte, since a maximum of 0 would switch the bar to its busy
    // state.
    const qint64 gesamt = std::max<qint64>(in.size(), 1);
    TFortschritt f(memo);
    QStringList errors, protokoll;
    bool bVollstaendig = false;
    try {
        // The redirection is wanted only for the embedded engine but has to last until the end of
        // the try block, hence the pointer that stays empty for a server.
        std::unique_ptr<TOhneTerminal> ohneTerminal;
        if (ort.sServer.isEmpty()) ohneTerminal = std::make_unique<TOhneTerminal>();
        r.Attach();
        r.RunStream(
            [&](qint64 n) {
                // Near the end read() gives fewer bytes than asked for, and none at the end of the
                // file. Once half of the file is sent, the bar stands at 450 of 1000.
                const QByteArray d = in.read(n);
                // The data make nine tenths; the indexes built after them the rest.
                f.anteil(in.pos() * 9, gesamt * 10);
                return d;
            },
            [&](const QString& line) {
                // A line dropped by this hook is seen neither by the log nor by the tests for
                // errors and completion below.
                if (backup::RestoreZeileVerwerfen && backup::RestoreZeileVerwerfen(line)) return;
                protokoll << line.trimmed();
                f.schritt(backup::Schritt(line));
                QCoreApplication::processEvents();
                if (backup::IstFehlerZeile(line)) errors << line.trimmed();
                // Only this line proves that the restore went through to its end. A run that stops
                // early without raising an error leaves the flag false and is refused after the
                // stream.
                if (line.contains(QLatin1String("finishing, closing, and going home"))) bVollstaendig = true;
            });
        r.Detach();
    } catch (const std::exception& e) {
        try {
            r.Detach();
        } catch (...) {
            // The run's own fault is what the user is told.
            mServiceLogAusnahme(QStringLiteral("Wiederherstellung, Trennen vom Datenbankserver"));
        }
        protokollieren(QStringLiteral("Wiederherstellung"), protokoll);
        // The half-built database goes on every failed run; the live file has another name and is
        // not touched.
        QFile::remove(sNeu);
        if (const auto* ib = dynamic_cast<const EIBError*>(&e))
            Vars->mServiceLog(QStringLiteral("Wiederherstellung: ") + ib->Message().simplified());
        // This decides whether RDataEx may try a further backup from the archive. Messages of the
        // backup tool or gathered error lines point to the backup file; a missing right would meet
        // the next file just the same and is reported as it is.
        if (mDBUrsache(e, ort.sServer.isEmpty() ? sNeu : ort.sServer + QLatin1Char(':') + sNeu) !=
                TDBUrsache::KeinRecht &&
            (gbakFehler(e) || !errors.isEmpty()))
            throw ESicherungUnbrauchbar(kUnvollstaendig);
        EWiederherstellungOhneAenderung::Throw(messageOf(e));
    }
    protokollieren(QStringLiteral("Wiederherstellung"), protokoll);
    if (!errors.isEmpty() || !bVollstaendig) {
        QFile::remove(sNeu);
        throw ESicherungUnbrauchbar(kUnvollstaendig);
    }
    f.anteil(1, 1);
}

// Refuses while other users are attached to the database.
void keineAnderenNutzer() {
    // Called before a restore begins and again just before the files are swapped, since somebody
    // may have logged in while the new database was built. If the list of users cannot be read,
    // the restore is refused as well.
    QStringList others;
    try {
        others = Main_DM->mAndereNutzer();
    } catch (const std::exception& e) {
        EWiederherstellungOhneAenderung::Throw(
            QStringLiteral("Die angemeldeten Benutzer der Datenbank können nicht ermittelt werden: ") +
            messageOf(e));
    }
    if (!others.isEmpty())
        EWiederherstellungOhneAenderung::Throw(
            QStringLiteral("Die Datenbank wird noch verwendet. Bitte schließen Sie Tarvion an allen anderen "
                           "Arbeitsplätzen. Angemeldet sind:") +
            QLatin1Char('\r') + others.join(QLatin1Char('\r')));
}

void reconnect() {
    // Does nothing while the connection is open. A failure to open it is passed on as an
    // exception.
    if (!Main_DM->IBDatabase1.Connected()) Main_DM->IBDatabase1.Open();
}

bool schreibenGanz(int fd, const QByteArray& d) {
    const char* p = d.constData();
    qsizetype rest = d.size();
    while (rest > 0) {
        // write() may take only part of the data, so the loop goes on with the rest; an
        // interruption by a signal is no failure. After a failed write the callers read errno to
        // tell a full disk from other causes.
        const ssize_t n = ::write(fd, p, static_cast<size_t>(rest));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        rest -= n;
    }
    return true;
}

QString benutzerName(uid_t uid) {
    const passwd* pw = ::getpwuid(uid);
    // An id without an entry in the user list is shown as its number.
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(uid);
}

QString gruppenName(gid_t gid) {
    const group* gr = ::getgrgid(gid);
    return gr ? QString::fromLocal8Bit(gr->gr_name) : QString::number(gid);
}

// Owner, group and their rights of a file, in German ("Eigentümer root, Gruppe firebird, Rechte
// rw-rw----").
QString rechteVon(const QString& sDatei) {
    struct stat st {};
    if (::stat(QFile::encodeName(sDatei).constData(), &st) != 0) return QStringLiteral("nicht vorhanden");
    // The bits run from the owner's read right down to the others' execute right. Bit 8 gives 8 %
    // 3 = 2 and so 'r', bit 7 'w', bit 6 'x'; mode 0660 reads "rw-rw----".
    QString r;
    for (int bit = 8; bit >= 0; --bit)
        r += (st.st_mode & (1u << bit)) ? QLatin1Char("xwr"[bit % 3]) : QLatin1Char('-');
    return QStringLiteral("Eigentümer ") + benutzerName(st.st_uid) + QStringLiteral(", Gruppe ") +
           gruppenName(st.st_gid) + QStringLiteral(", Rechte ") + r;
}

// Copies the database file sQuelle into the new file sZiel with the rights of the live database sLive:
// its group and its read and write rights (the owner's always), through which a server's user reaches
// it (the server PC's set-up gives the data folder the group of the server's user, with read and
// write). "" when done, else the cause.
QString datenbankKopieren(const QString& sQuelle, const QString& sZiel, const QString& sLive, bool bServer) {
    struct stat vorbild {};
    // When the live file cannot be examined, the copy is still made and keeps the rights it was
    // created with.
    const bool bVorbild = ::stat(QFile::encodeName(sLive).constData(), &vorbild) == 0;
    const int in = ::open(QFile::encodeName(sQuelle).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return QStringLiteral("Die Datenbankdatei aus dem Archiv kann nicht gelesen werden.");
    const int out =
        ::open(QFile::encodeName(sZiel).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        ::close(in);
        return keinSchreibrechtText(QFileInfo(sZiel).absolutePath());
    }
    QByteArray buf(1 << 20, Qt::Uninitialized);
    QString fehler;
    for (;;) {
        const ssize_t n = ::read(in, buf.data(), static_cast<size_t>(buf.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            fehler = QStringLiteral("Die Datenbankdatei aus dem Archiv kann nicht gelesen werden.");
            break;
        }
        if (n == 0) break;
        // fromRawData wraps the buffer without copying it. That holds because schreibenGanz is
        // done with the data before the next read fills the buffer again.
        if (!schreibenGanz(out, QByteArray::fromRawData(buf.constData(), n))) {
            fehler = errno == ENOSPC
                         ? platzText(QFileInfo(sZiel).absolutePath())
                         : QStringLiteral("Die Datenbankdatei \"%1\" kann nicht geschrieben werden.")
                               .arg(QDir::toNativeSeparators(sZiel));
            break;
        }
    }
    ::close(in);
    bool bGruppe = true;
    if (fehler.isEmpty() && bVorbild) {
        struct stat jetzt {};
        // The owner stays as it is (-1) and only the group changes. An ordinary user can give a
        // file only to a group he belongs to, so this may fail; it is noted here and judged after
        // the file is closed.
        if (::fstat(out, &jetzt) == 0 && jetzt.st_gid != vorbild.st_gid &&
            ::fchown(out, uid_t(-1), vorbild.st_gid) != 0)
            bGruppe = false;
        ::fchmod(out, (vorbild.st_mode & 0666) | S_IRUSR | S_IWUSR);
    }
    // Some file systems report a failed write only when the file is closed. An earlier cause is
    // kept, as it is the more exact one.
    if (::close(out) != 0 && fehler.isEmpty())
        fehler = QStringLiteral("Die Datenbankdatei \"%1\" kann nicht geschrieben werden.")
                     .arg(QDir::toNativeSeparators(sZiel));
    // The group matters only for a server, whose user reaches the file through it. The embedded
    // engine opens the file as the user who has just created it.
    if (fehler.isEmpty() && !bGruppe && bServer) {
        const QString gruppe = gruppenName(vorbild.st_gid);
        fehler =
            QStringLiteral("Die wiederhergestellte Datenbankdatei kann nicht der Gruppe \"") + gruppe +
            QStringLiteral("\" der Datenbank zugeordnet werden, weil Ihr Benutzer \"") +
            benutzerName(::getuid()) +
            QStringLiteral("\" nicht zu dieser Gruppe gehört; der Firebird-Server könnte sie nicht öffnen. "
                           "Die aktuellen Daten bleiben unverändert.\rBitte nehmen Sie Ihren Benutzer in "
                           "die Gruppe auf (als Administrator: \"adduser ") +
            benutzerName(::getuid()) + QLatin1Char(' ') + gruppe + QStringLiteral("\", dann neu anmelden).");
    }
    return fehler;
}

// Opens the restored file and reads from it; a file that fails is removed.
void pruefeNeueDatenbank(const QString& sNeu) {
    const backup::TDbOrt ort = backup::DbOrt(Main_DM->IBDatabase1.DatabaseName);
    // Put together in the form that DbOrt takes apart: server, colon, path.
    const QString name = ort.sServer.isEmpty() ? sNeu : ort.sServer + QLatin1Char(':') + sNeu;
    try {
        // A connection and a transaction of its own, so the main connection to the live database
        // stays open during the check.
        TIBDatabase db;
        TIBTransaction tr(&db);
        db.DefaultTransaction = &tr;
        db.DatabaseName = name;
        db.Params = loginParams();
        db.Params << QStringLiteral("lc_ctype=UTF8");
        db.Open();
        // A text returned here means that the database is not this program's. Only its first line
        // goes to the log, and the user gets the fixed message.
        const QString fremd = mKeineTarvionDatenbank(db, sNeu);
        if (!fremd.isEmpty()) {
            Vars->mServiceLog(QStringLiteral("Wiederherstellung: ") + fremd.section(QLatin1Char('\r'), 0, 0));
            db.Close();
            // The connection is closed before its file is removed. The exception type lets RDataEx
            // go on with the next backup of the archive.
            QFile::remove(sNeu);
            throw ESicherungUnbrauchbar(kKeineTarvionDaten);
        }
        {
            // The result is not used: the two counts make the engine read both tables, and one
            // that is missing or unreadable raises an error. The block ends the query before the
            // transaction is committed.
            TIBQuery q(&db, &tr);
            q.SetSQL(
                QStringLiteral("select (select count(*) from OBJEKTE), (select count(*) from KONTEN) from "
                               "rdb$database"));
            q.Open();
            q.Close();
        }
        tr.Commit();
        db.Close();
    } catch (const ESicherungUnbrauchbar&) {
        // Passed on by itself, because the general handler below would turn it into an error that
        // stops the search for a usable backup.
        throw;
    } catch (const std::exception& e) {
        const TDBUrsache u = mDBUrsache(e, name);
        QString text = mDBFehlerText(e, name);
        // The server may not open the file this program made: its rights are the cause, not the file.
        if (!ort.sServer.isEmpty() && (u == TDBUrsache::KeinDateirecht || u == TDBUrsache::Fehlt)) {
            // Both files are described in the message, so that the difference in owner, group or
            // rights can be seen at once.
            const QString live = backup::DbOrt(Main_DM->IBDatabase1.DatabaseName).sPfad;
            text = QStringLiteral("Der Firebird-Server darf die wiederhergestellte Datei nicht lesen und "
                                  "schreiben (") +
                   rechteVon(sNeu) + QStringLiteral("; die Datenbank: ") + rechteVon(live) +
                   QStringLiteral(").\rBitte lassen Sie als Administrator die Rechte des Ordners \"") +
                   QDir::toNativeSeparators(QFileInfo(live).absolutePath()) +
                   QStringLiteral("\" einrichten (\"bash tools/tarvion.sh server\"): die Gruppe des "
                                  "Firebird-Servers mit Lese- und Schreibrecht.");
        }
        // Removed only now, as the message above still had to read the file's rights.
        QFile::remove(sNeu);
        EWiederherstellungOhneAenderung::Throw(
            QStringLiteral("Die wiederhergestellte Datenbank lässt sich nicht öffnen: ") + text +
            QStringLiteral(" Die aktuellen Daten bleiben unverändert."));
    }
}

// Puts the checked file sNeu in place of the live database; the previous file is kept as
// "…_vor_Wiederherstellung". Until the new file opened, every failure puts the previous one back.
void neueDatenbankEinsetzen(QPlainTextEdit* memo, const QString& sNeu) {
    // The check comes first, while the old database is still connected; a file that fails it costs
    // the user nothing.
    pruefeNeueDatenbank(sNeu);
    memoAdd(memo, QStringLiteral("Datenbankdatei wird ersetzt..."));
    try {
        keineAnderenNutzer();
    } catch (...) {
        QFile::remove(sNeu);
        throw;
    }
    const QString live = backup::DbOrt(Main_DM->IBDatabase1.DatabaseName).sPfad;
    const QString vor = backup::VorWiederherstellungDatei(live);
    // The program has to let go of the database before its file gets another name or is replaced.
    if (!Vars->MainDBDisconnect()) {
        QFile::remove(sNeu);
        EWiederherstellungOhneAenderung::Throw(
            QStringLiteral("Die Verbindung zur Datenbank konnte nicht getrennt werden."));
    }
    const QString ordner = QFileInfo(live).absolutePath();
    // The way back for failures before the new file is in place: it removes the new file, opens
    // the previous database again, and only then reports. An exception from reconnect would leave
    // in place of the text given here.
    auto fail = [&](const QString& text) {
        QFile::remove(sNeu);
        reconnect();
        EWiederherstellungOhneAenderung::Throw(text);
    };
    // link() does not work on a name that already exists, so the copy kept by an earlier restore
    // goes first. Only the state before the latest restore is kept.
    if (QFileInfo::exists(vor) && !QFile::remove(vor))
        fail(QStringLiteral("Die ältere Datei \"%1\" kann nicht entfernt werden.").arg(vor));
    // The previous file gets its second name by a hard link, so that the live name never goes
    // missing: the new file takes it over in one step (a kill in between leaves the previous data in
    // place). Where the file system has no hard links, the previous file is renamed first.
    const QByteArray liveN = QFile::encodeName(live), vorN = QFile::encodeName(vor);
    // After the link both names lead to the same file, and the rename below takes away only one of
    // them.
    const bool verlinkt = ::link(liveN.constData(), vorN.constData()) == 0;
    if (!verlinkt && !QFile::rename(live, vor)) fail(keinSchreibrechtText(ordner));
    if (backup::VorDemEinsetzen) backup::VorDemEinsetzen();
    if (::rename(QFile::encodeName(sNeu).constData(), liveN.constData()) != 0) {
        // With a hard link the live name still leads to the old data, and dropping the second name
        // is enough. Without one, the old file has to be moved back.
        if (verlinkt)
            ::unlink(vorN.constData());
        else
            QFile::rename(vor, live);
        fail(QStringLiteral("Die Datenbankdatei konnte nicht ersetzt werden."));
    }
    try {
        if (backup::VorDemOeffnen) backup::VorDemOeffnen();
        Main_DM->IBDatabase1.Open();
    } catch (const std::exception& e) {
        const QString msg = messageOf(e);
        QString folge;
        // The failed new file must be out of the way first, because QFile::rename does not write
        // over an existing file. If the previous file cannot be put back, the message names the
        // place where it lies.
        if ((!QFileInfo::exists(live) || QFile::remove(live)) && QFile::rename(vor, live)) {
            try {
                reconnect();
                folge = QStringLiteral("Der vorherige Datenstand ist weiter in Gebrauch.");
            } catch (const std::exception& e2) {
                folge = QStringLiteral("Der vorherige Datenstand liegt wieder unter \"") +
                        QDir::toNativeSeparators(live) +
                        QStringLiteral("\", lässt sich aber nicht öffnen: ") + messageOf(e2);
            }
        } else {
            folge = QStringLiteral("Der vorherige Datenstand liegt unter \"") +
                    QDir::toNativeSeparators(vor) +
                    QStringLiteral("\"; bitte wenden Sie sich an den Support.");
        }
        // Another type than in the steps before, as the files had already been swapped: RDataEx1
        // logs the last output for it, and RDataEx does not go on to another backup.
        throw EDatabaseError(
            QStringLiteral("Die wiederhergestellte Datenbank konnte nicht geöffnet werden: ") + msg +
            QLatin1Char('\r') + folge);
    }
}

QString restoreWorkFile() {
    return IniPfad + QStringLiteral("TARVION26_Wiederherstellung.bak");
}
QString iniStaging() {
    // In the same folder as the settings file, so that the later rename stays within one file
    // system.
    return IniPfad + kIniName + QStringLiteral(".neu");
}
// A fresh private work folder for a database file from an archive; "" when none can be made.
// Its name and the file's are in the work list before the folder is made.
QString neuerFdbOrdner() {
    static std::mt19937 zufall{std::random_device{}()};
    static const char zeichen[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // The array's size includes the closing zero: 63 - 2 = 61 is the index of the last of the 62
    // characters.
    std::uniform_int_distribution<int> wahl(0, int(sizeof zeichen) - 2);
    for (int versuch = 0; versuch < 100; ++versuch) {
        QString ordner = withSlash(QDir::tempPath()) + QStringLiteral("TarvionWiederherstellung-");
        for (int i = 0; i < 6; ++i)
            ordner += QLatin1Char(zeichen[wahl(zufall)]);
        const QByteArray n = QFile::encodeName(ordner);
        struct stat st {};
        // lstat also finds a link that leads nowhere, so such a name counts as taken too.
        if (::lstat(n.constData(), &st) == 0) continue;
        backup::Vormerken(ordner, true);
        backup::Vormerken(ordner + QStringLiteral("/TARVION.FDB"));
        // mkdir fails if the name was taken since the look above, and then the next name is tried.
        // Any other cause would meet each further name as well, so the search ends there.
        if (::mkdir(n.constData(), 0700) == 0) return withSlash(ordner);
        if (errno != EEXIST) return QString();
    }
    return QString();
}

// Removes a work folder with its content; a link is removed itself, never what it points to.
bool ordnerEntfernen(const QString& folder) {
    QString pfad = folder;
    // A closing slash would make the system follow a link to its target. The root folder's single
    // slash stays.
    while (pfad.size() > 1 && pfad.endsWith(QLatin1Char('/')))
        pfad.chop(1);
    const QFileInfo fi(pfad);
    if (fi.isSymLink()) return QFile::remove(pfad);
    // A folder that no longer exists counts as removed.
    if (!fi.exists()) return true;
    return QDir(pfad).removeRecursively();
}

// An archive entry that names a folder above or outside, or an absolute path, is never used.
bool unsafeEntry(const QString& name) {
    // Archives may use either slash, so both are made one first. "..\x.bak" and "C:\x.bak" are
    // refused, while "a..b.bak" passes, because only a whole path part of two points counts.
    QString n = name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (n.startsWith(QLatin1Char('/')) || n.contains(QLatin1Char(':'))) return true;
    return n.split(QLatin1Char('/')).contains(QStringLiteral(".."));
}

QString baseName(const QString& name) {
    // "daten\TARVION26.bak" gives "TARVION26.bak"; a name without a folder comes back unchanged.
    QString n = name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return n.section(QLatin1Char('/'), -1);
}

QString rechteText(const QString& sOrdnerText, const QString& folder) {
    return QStringLiteral("\r") + sOrdnerText + QStringLiteral("\r") + folder + QStringLiteral("\r") +
           QStringLiteral(
               "Bitte stellen Sie die erforderlichen Schreibrechte ein (Administrator verständigen) oder "
               "wählen Sie einen anderen Ordner aus.");
}

bool folderWritable(const QString& folder);

// False, with the message naming the folder, when no file can be written into it.
bool schreibrechtePruefen(const QString& sPath) {
    if (folderWritable(withSlash(sPath))) return true;
    info(QStringLiteral("Die Datei kann nicht geöffnet werden.") +
         rechteText(QStringLiteral("Sie haben keine Schreibrechte für den Datenordner:"), sPath));
    return false;
}

// Tries a real write, since the mode bits do not tell everything, a read-only volume for one. The
// folder must end with a slash, as the name is put directly behind it. NewOnly leaves an existing
// file alone, and the process number keeps two running programs apart.
bool folderWritable(const QString& folder) {
    QFile probe(folder + QStringLiteral(".tarvion_schreibprobe_") +
                QString::number(QCoreApplication::applicationPid()));
    if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
    probe.close();
    probe.remove();
    return true;
}

} // namespace

namespace backup {

// 5 March 2024, 14:07:09.123 gives "Tarvion26_05.03.2024_14.07.09.123.zip".
// mWiederherstellungBestaetigt reads the moment back from this form, so the two have to change
// together.
QString ArchivName(const QDateTime& t) {
    return QStringLiteral("Tarvion26_") + t.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char('_') +
           t.toString(QStringLiteral("hh:mm:ss.zzz")).replace(QLatin1Char(':'), QLatin1Char('.')) +
           QStringLiteral(".zip");
}

TDbOrt DbOrt(const QString& sDatabaseName) {
    // "host/port:path" for a server; a local path (beginning with "/") for the embedded engine.
    const int colon = sDatabaseName.indexOf(QLatin1Char(':'));
    // "srv/3050:/daten/x.fdb" gives the server "srv/3050" and the path "/daten/x.fdb". A local
    // path may itself hold a colon, hence the test for the leading slash.
    if (!sDatabaseName.startsWith(QLatin1Char('/')) && colon > 0)
        return {sDatabaseName.left(colon), sDatabaseName.mid(colon + 1)};
    return {QString(), sDatabaseName};
}

QString VorWiederherstellungDatei(const QString& sLive) {
    // "/daten/TARVION.FDB" gives "/daten/TARVION_vor_Wiederherstellung.FDB". The result stays in
    // the same folder, which the hard link in neueDatenbankEinsetzen needs.
    const QFileInfo fi(sLive);
    const QString suffix = fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix();
    return withSlash(fi.path()) + fi.completeBaseName() + QStringLiteral("_vor_Wiederherstellung") + suffix;
}

bool IstFehlerZeile(const QString& sLine) {
    // Matches the word in capitals and on its own only; "errors" counts just within the second
    // phrase.
    static const QRegularExpression re(QStringLiteral("\\bERROR\\b|before completion due to errors"));
    return re.match(sLine).hasMatch();
}

QString Schritt(const QString& sLine) {
    // The list is searched from the top and the first match wins. "gbak:writing data for table
    // KONTEN" gives "Sichern der Tabelle KONTEN"; the expressions are compiled once, at the first
    // call.
    static const struct {
        QRegularExpression re;
        QString text; // %1: the first capture
    } schritte[] = {
        {QRegularExpression(QStringLiteral("readied database .* for backup")),
         QStringLiteral("Die Datenbank wird gesichert ...")},
        {QRegularExpression(QStringLiteral("writing data for table (\\S+)")),
         QStringLiteral("Sichern der Tabelle %1")},
        {QRegularExpression(QStringLiteral("closing file, committing, and finishing")),
         QStringLiteral("Die Sicherungsdatei wird abgeschlossen ...")},
        {QRegularExpression(QStringLiteral("^(?:gbak:)?\\s*created database")),
         QStringLiteral("Die Datenbank wird wiederhergestellt ...")},
        {QRegularExpression(QStringLiteral("restoring data for table (\\S+)")),
         QStringLiteral("Wiederherstellen der Tabelle %1")},
        {QRegularExpression(QStringLiteral("activating and creating deferred index")),
         QStringLiteral("Aufbau der Indizes ...")},
        {QRegularExpression(QStringLiteral("finishing, closing, and going home")),
         QStringLiteral("Die Wiederherstellung wird abgeschlossen ...")},
    };
    for (const auto& s : schritte) {
        const QRegularExpressionMatch m = s.re.match(sLine);
        // arg() is called only where the text has a place for it, as Qt prints a warning
        // otherwise.
        if (m.hasMatch()) return s.text.contains(QLatin1String("%1")) ? s.text.arg(m.captured(1)) : s.text;
    }
    // A line without an entry gives an empty text, which TFortschritt::schritt ignores.
    return QString();
}

// Empty unless set. It runs inside the try block that opens the new database, so an exception from
// it takes the same way back as a failed open.
std::function<void()> VorDemOeffnen;
// Empty unless set. It runs when the previous file already has its second name and the new one is
// not yet in place.
std::function<void()> VorDemEinsetzen;
// Empty unless set; a result of true makes restoreLaufen drop the line.
std::function<bool(const QString&)> RestoreZeileVerwerfen;

namespace {

// The first line of each list. listeLesen refuses a file that does not begin with it, whatever its
// name.
const QByteArray kListenKopf = QByteArrayLiteral("Tarvion26-Arbeitsliste");
const QString kListenAnfang = QStringLiteral("TARVION26_Arbeit_");
const QString kListenEnde = QStringLiteral(".laeuft");

// The list of this process's work files: its descriptor (locked while it lives), its name and what it
// names; the number of runs that use it.
struct TEigeneListe {
    // -1 while no list is open. The system drops the lock when the process ends, even when it is
    // killed, and that is how a later start recognises an ended run.
    int fd = -1;
    QString sDatei;
    QStringList eintraege; // "F <path>" / "D <path>"
    int iLaeufe = 0;
};
TEigeneListe g_liste;

QByteArray zeile(const QString& eintrag) {
    // The kind and its blank stay readable, while the path is percent-encoded except for its
    // slashes. A line break in a file name therefore cannot split an entry: "F /tmp/a b" is
    // written as "F /tmp/a%20b".
    return eintrag.left(2).toUtf8() + eintrag.mid(2).toUtf8().toPercentEncoding("/") + '\n';
}

// The list of this process, made and locked at its first entry.
bool listeOeffnen() {
    if (g_liste.fd >= 0) return true;
    // Without the program's folder there is no place for a list, so the caller has to refuse the
    // work.
    if (IniPfad.isEmpty()) return false;
    // A name of its own, also where a list of an ended process of the same number is left.
    const QString basis = IniPfad + kListenAnfang + QString::number(QCoreApplication::applicationPid()) +
                          QLatin1Char('_') + QString::number(QDateTime::currentMSecsSinceEpoch());
    QString datei;
    int fd = -1;
    for (int i = 0; fd < 0 && i < 100; ++i) {
        datei = basis + (i ? QLatin1Char('_') + QString::number(i) : QString()) + kListenEnde;
        // O_EXCL takes only a name that is still free; on a clash "_1", "_2" and so on are tried.
        // Any other failure ends the search.
        fd = ::open(QFile::encodeName(datei).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    // A clean-up that opened the new list before the lock sees no head and leaves it.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    if (!schreibenGanz(fd, kListenKopf + '\n')) {
        ::close(fd);
        ::unlink(QFile::encodeName(datei).constData());
        return false;
    }
    // Recorded only after the head is written, so a list that could not be begun does not count as
    // open.
    g_liste.fd = fd;
    g_liste.sDatei = datei;
    return true;
}

// Closes the list once nothing it names exists any more.
void listeSchliessen() {
    if (g_liste.fd < 0) return;
    // As long as one named file or folder is left, the list stays open and locked. It is tried
    // again when a later run ends, or worked off by a later start of the program.
    for (const QString& e : g_liste.eintraege) {
        struct stat st {};
        if (::lstat(QFile::encodeName(e.mid(2)).constData(), &st) == 0) return;
    }
    ::unlink(QFile::encodeName(g_liste.sDatei).constData());
    ::close(g_liste.fd);
    // The count of runs does not belong to the list and is carried over the reset.
    const int laeufe = g_liste.iLaeufe;
    g_liste = TEigeneListe{};
    g_liste.iLaeufe = laeufe;
}

// A list's entries; false when it is no list of this program.
bool listeLesen(const QString& sDatei, QStringList& eintraege) {
    QFile f(sDatei);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QList<QByteArray> zeilen = f.readAll().split('\n');
    if (zeilen.isEmpty() || zeilen.first() != kListenKopf) return false;
    for (qsizetype i = 1; i < zeilen.size(); ++i) {
        const QByteArray& z = zeilen[i];
        // Lines of another kind are passed over, as is the empty piece behind the last line break.
        if (z.size() > 2 && (z.startsWith("F ") || z.startsWith("D ")))
            eintraege << QString::fromLatin1(z.left(2)) +
                             QString::fromUtf8(QByteArray::fromPercentEncoding(z.mid(2)));
    }
    return true;
}

// True when sDatei is an archive that opens whole.
bool ganzesArchiv(const QString& sDatei) {
    // The names found are not used; only whether the archive can be listed matters.
    // listeAbarbeiten leaves such a file in place, since it may be a finished backup.
    try {
        ZipEintraege(sDatei);
        return true;
    } catch (const EZipFehler&) {
        return false;
    }
}

void nichtMoeglich(const QString& pfad, const QString& grund) {
    Vars->mServiceLog(QStringLiteral("Aufräumen von \"") + pfad + QStringLiteral("\": ") + grund);
}

// Removes what one list of an ended run names: its plain files (never a link, a folder or a complete
// archive, and nothing a running run names), then its folders once they are empty.
void listeAbarbeiten(const QStringList& eintraege, const QSet<QString>& laufend) {
    // Vormerken entered the path with its folder already resolved, so a folder that resolves
    // differently today has had a link put into it since. A folder that is gone resolves to
    // nothing and fails the test too.
    const auto ohneVerweis = [](const QString& pfad) {
        const QString ordner = QFileInfo(pfad).path();
        return QFileInfo(ordner).canonicalFilePath() == ordner;
    };
    for (const QString& e : eintraege) {
        const QString pfad = e.mid(2);
        if (!e.startsWith(QLatin1Char('F')) || laufend.contains(pfad)) continue;
        if (!ohneVerweis(pfad)) {
            nichtMoeglich(pfad, QStringLiteral("hinter einem Verweis, bleibt"));
            continue;
        }
        struct stat st {};
        const QByteArray n = QFile::encodeName(pfad);
        // Gone already: the ended run removed the file itself or never made it.
        if (::lstat(n.constData(), &st) != 0) continue;
        if (!S_ISREG(st.st_mode)) {
            nichtMoeglich(pfad, QStringLiteral("keine Datei, bleibt"));
        } else if (ganzesArchiv(pfad)) {
            nichtMoeglich(pfad, QStringLiteral("ein vollständiges Archiv, bleibt"));
        } else if (::unlink(n.constData()) != 0) {
            nichtMoeglich(pfad, QString::fromLocal8Bit(std::strerror(errno)));
        }
    }
    // The folders come second because rmdir removes only empty ones; files that had to stay above
    // keep their folder as well.
    for (const QString& e : eintraege) {
        const QString pfad = e.mid(2);
        if (!e.startsWith(QLatin1Char('D')) || laufend.contains(pfad) || !ohneVerweis(pfad)) continue;
        struct stat st {};
        const QByteArray n = QFile::encodeName(pfad);
        if (::lstat(n.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        if (::rmdir(n.constData()) != 0) nichtMoeglich(pfad, QString::fromLocal8Bit(std::strerror(errno)));
    }
}

} // namespace

void Vormerken(const QString& sPfad, bool bOrdner) {
    // The folder as it is, without links: a link put into the path later leads elsewhere.
    const QFileInfo fi(sPfad);
    // A parent folder that does not exist resolves to an empty text, and the absolute path is then
    // entered as given.
    const QString ordner = QFileInfo(fi.absolutePath()).canonicalFilePath();
    const QString eintrag = (bOrdner ? QStringLiteral("D ") : QStringLiteral("F ")) +
                            (ordner.isEmpty() ? fi.absoluteFilePath() : withSlash(ordner) + fi.fileName());
    // An entry already made by this process is not written again.
    if (g_liste.eintraege.contains(eintrag)) return;
    // Has to be called before the file or folder is made: the entry is in the list by the time
    // this returns. If it cannot be written, the exception stops the run before it creates
    // something no later start would know of.
    if (!listeOeffnen() || !schreibenGanz(g_liste.fd, zeile(eintrag))) {
        if (errno == ENOSPC || errno == EDQUOT) throw EDatabaseError(platzText(IniPfad));
        throw EDatabaseError(QStringLiteral("Tarvion kann in seinen Ordner \"") +
                             QDir::toNativeSeparators(IniPfad) +
                             QStringLiteral("\" nicht schreiben (dort steht, welche Dateien eine Sicherung "
                                            "anlegt). Bitte prüfen Sie die Rechte des Ordners."));
    }
    g_liste.eintraege << eintrag;
}

TArbeitsLauf::TArbeitsLauf() {
    // Operations nest: RDataEx, RData and RGDataEx each hold one of these. Only the end of the
    // outermost brings the count to 0 and tries to close the list.
    ++g_liste.iLaeufe;
}

TArbeitsLauf::~TArbeitsLauf() {
    if (--g_liste.iLaeufe == 0) listeSchliessen();
}

void UnfertigesEntfernen() {
    if (IniPfad.isEmpty()) return;
    // The marker of earlier versions named only a folder; it is no list of files.
    const QString alt = IniPfad + QStringLiteral("TARVION26_Archiv.laeuft");
    // Only a plain file is removed, never a link of this name.
    if (QFileInfo(alt).isFile() && !QFileInfo(alt).isSymLink()) QFile::remove(alt);
    struct TListe {
        QString sDatei;
        QStringList eintraege;
        int fd;
    };
    QList<TListe> beendet;
    QSet<QString> laufend;
    const QDir dir(IniPfad);
    for (const QFileInfo& fi : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
        const QString name = fi.fileName();
        // This process's own list is skipped here; its entries are protected further below.
        if (!name.startsWith(kListenAnfang) || !name.endsWith(kListenEnde) || fi.isSymLink() ||
            fi.absoluteFilePath() == g_liste.sDatei)
            continue;
        QStringList eintraege;
        if (!listeLesen(fi.absoluteFilePath(), eintraege)) continue;
        const int fd = ::open(QFile::encodeName(fi.absoluteFilePath()).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        // LOCK_NB returns at once instead of waiting. Getting the lock means that the process
        // which held it has ended.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            // Its run still runs: what it names stays, also where another list names it.
            ::close(fd);
            for (const QString& e : eintraege)
                laufend.insert(e.mid(2));
            continue;
        }
        // Read again under the lock: the run may have written further lines before it ended.
        eintraege.clear();
        listeLesen(fi.absoluteFilePath(), eintraege);
        // The descriptor stays open, and with it the lock, so a second program starting now does
        // not work through the same list.
        beendet.append({fi.absoluteFilePath(), eintraege, fd});
    }
    for (const QString& e : g_liste.eintraege)
        laufend.insert(e.mid(2));
    // Begins only after all lists were looked at, because the set of names in use has to be
    // complete before the first file is removed.
    for (const TListe& l : beendet) {
        listeAbarbeiten(l.eintraege, laufend);
        // The list goes even if something it named had to stay; the service log then tells which
        // and why.
        QFile::remove(l.sDatei);
        ::close(l.fd);
    }
}

} // namespace backup

// ---------------------------------------------------------------------------------- operations

bool TVars::RGData(QPlainTextEdit* sMemo, QString& pFile, const QString& sZielDatei) {
    const backup::TArbeitsLauf lauf;
    Main_DM->mSpeichern();
    // Set before anything can fail in the backup, so that a caller can remove the file whatever
    // happens. An empty sZielDatei means the work file in the program's folder.
    pFile = sZielDatei.isEmpty() ? IniPfad + kBakName : sZielDatei;
    // Written under a second name first; an earlier backup under pFile survives if this run fails.
    const QString tmp = pFile + QStringLiteral(".neu");
    // The file in the user's folder is work of the run; one the caller named is his.
    if (sZielDatei.isEmpty()) backup::Vormerken(pFile);
    backup::Vormerken(tmp);
    QFile::remove(tmp);
    try {
        backupLaufen(tmp, sMemo);
    } catch (...) {
        QFile::remove(tmp);
        throw;
    }
    // A run without an exception is not taken as proof that the file exists.
    if (!QFileInfo::exists(tmp))
        throw EDatabaseError(QStringLiteral("Der Datenbankserver hat keine Sicherungsdatei geschrieben."));
    // QFile::rename does not write over an existing file, so the old backup goes first, at a point
    // where the new one is complete.
    QFile::remove(pFile);
    if (!QFile::rename(tmp, pFile))
        throw EDatabaseError(
            QStringLiteral("Die Sicherungsdatei \"%1\" kann nicht angelegt werden.").arg(pFile));
    return true;
}

bool TVars::BData(const QString& sPath, int pVer, const QString& pFile, QString* pArchiv) {
    const backup::TArbeitsLauf lauf;
    // With 1 the database is disconnected for the packing and opened again by back(); with 2 the
    // connection is left alone. Other values are refused.
    if (pVer == 1) {
        if (!MainDBDisconnect()) return false;
    } else if (pVer != 2) {
        return false;
    }
    auto back = [&] {
        if (pVer == 1) reconnect();
    };
    const QString folder = withSlash(QFileInfo(sPath).absoluteFilePath());
    const QString archiv = folder + backup::ArchivName(QDateTime::currentDateTime());
    // Without a password no archive is written at all, rather than one that is not encrypted.
    if (sPky.isEmpty()) {
        info(QStringLiteral("Für Datensicherungen ist kein Passwort eingestellt. Bitte legen Sie es unter "
                            "„Einstellungen“ fest."));
        back();
        return false;
    }
    if (!schreibrechtePruefen(sPath)) {
        back();
        return false;
    }
    QList<TZipEintrag> entries;
    // A file that does not exist is left out of the archive. Inside, both entries have their bare
    // names without a folder.
    if (QFileInfo::exists(pFile)) entries.append({QFileInfo(pFile).fileName(), pFile});
    const QString ini = IniPfad + kIniName;
    if (QFileInfo::exists(ini)) entries.append({kIniName, ini});
    // A run cut off while it writes leaves its work file; the next start removes it.
    backup::Vormerken(ZipArbeitsdatei(archiv));
    try {
        ZipSchreiben(archiv, sPky, entries);
    } catch (const EZipFehler& e) {
        // Only a failed write is explained here and answered with false. Other kinds go up to the
        // caller as exceptions.
        if (e.Art() != EZipFehler::TArt::Schreiben) throw;
        Vars->mServiceLog(QStringLiteral("Datensicherung, Archiv schreiben: ") + e.Message() +
                          QStringLiteral(" (") + e.Detail() + QLatin1Char(')'));
        // An exhausted quota counts as a full disk, since the user can do the same about it.
        const bool voll =
            e.Systemfehler() == ENOSPC || e.Systemfehler() == EDQUOT || keinPlatz(e.Detail(), archiv);
        info(voll ? platzText(sPath)
                  : QStringLiteral("Die Datei kann nicht geöffnet werden.") + QStringLiteral("\r") +
                        e.Message());
        back();
        return false;
    }
    back();
    // Handed out only after the archive is complete; a caller that does not need the name passes
    // null.
    if (pArchiv) *pArchiv = archiv;
    return true;
}

bool TVars::BDataEx(QPlainTextEdit* pMemo, const QString& sPath, QString* pArchiv) {
    // Declared first and therefore destroyed last: Cleanup has removed the backup file by then, so
    // the list names nothing that still exists and can be closed.
    const backup::TArbeitsLauf lauf;
    // The target is checked before the server spends its time on the backup.
    if (!schreibrechtePruefen(sPath)) return false;
    QString f;
    struct Cleanup {
        // A reference, because RGData fills in the name only later. The file is removed on each
        // way out, by an exception too.
        QString& f;
        ~Cleanup() {
            if (!f.isEmpty()) QFile::remove(f);
        }
    } cleanup{f};
    if (!RGData(pMemo, f, QString())) return false;
    memoAdd(pMemo, QStringLiteral("Das Sicherungsarchiv wird geschrieben ..."));
    // Version 2 leaves the database connected while the file is packed.
    return BData(sPath, 2, f, pArchiv);
}

bool TVars::RData(const QString& sFile, QString& sSicherungsDatei, bool& bFdb, const QString& sBak) {
    const backup::TArbeitsLauf lauf;
    sSicherungsDatei.clear();
    bFdb = false;
    if (!QFileInfo(sFile).isFile()) {
        info(QStringLiteral("Die angegebene Datei wurde nicht gefunden") + QStringLiteral("\r") +
             QStringLiteral("oder die falsche Datei ausgewählt.") + QStringLiteral("\r\r") + sFile);
        return false;
    }
    QString bakName, fdbName, iniName;
    for (const QString& name : ZipEintraege(sFile)) {
        if (unsafeEntry(name)) continue;
        const QString base = baseName(name);
        // The first entry that fits is taken. If the caller names a backup in sBak, only the entry
        // with exactly that name will do.
        if (bakName.isEmpty() && base.endsWith(QStringLiteral(".bak"), Qt::CaseInsensitive) &&
            (sBak.isEmpty() || name == sBak))
            bakName = name;
        if (fdbName.isEmpty() && base.endsWith(QStringLiteral(".fdb"), Qt::CaseInsensitive)) fdbName = name;
        if (iniName.isEmpty() && base.compare(kIniName, Qt::CaseInsensitive) == 0) iniName = name;
    }
    if (bakName.isEmpty() && fdbName.isEmpty()) {
        info(QStringLiteral("Die ausgewählte Datei enthält keine Datensicherung von Tarvion."));
        return false;
    }
    // A backup file is preferred; the database file is used only when the archive has no usable
    // .bak entry.
    bFdb = bakName.isEmpty();
    QString target;
    if (bFdb) {
        const QString ordner = neuerFdbOrdner();
        if (ordner.isEmpty()) {
            info(QStringLiteral("Die Datei kann nicht geöffnet werden.") +
                 rechteText(QStringLiteral("Sie haben keine Schreibrechte für den Ordner:"),
                            QDir::tempPath()));
            return false;
        }
        // The name has to be the one that neuerFdbOrdner has entered in the work list.
        target = ordner + QStringLiteral("TARVION.FDB");
    } else {
        target = restoreWorkFile();
        backup::Vormerken(target);
    }
    backup::Vormerken(iniStaging());
    // A file left by an earlier run would otherwise be taken as the settings of an archive that
    // has none, since RDataEx1 only tests whether it exists.
    QFile::remove(iniStaging());
    try {
        ZipEintragLesen(sFile, sPky, bFdb ? fdbName : bakName, target);
        // The settings file waits beside the current one until the database is restored.
        if (!iniName.isEmpty()) ZipEintragLesen(sFile, sPky, iniName, iniStaging());
    } catch (const EZipFehler& e) {
        QFile::remove(target);
        QFile::remove(iniStaging());
        if (bFdb) ordnerEntfernen(QFileInfo(target).path());
        // A failed write is explained here and answered with false. The other kinds go up, where
        // RDataEx decides whether a further backup can be tried.
        if (e.Art() != EZipFehler::TArt::Schreiben) throw;
        info(QStringLiteral("Die Datei kann nicht geöffnet werden.") +
             rechteText(QStringLiteral("Sie haben keine Schreibrechte für den Ordner:"),
                        QFileInfo(target).path()) +
             QStringLiteral("\r") + e.Message());
        return false;
    }
    // Set only on success; from here on the caller has to remove the file.
    sSicherungsDatei = target;
    return true;
}

bool TVars::RGDataEx(QPlainTextEdit* sMemo, int pArt, const QString& pFile) {
    const backup::TArbeitsLauf lauf;
    if (sMemo) sMemo->clear();
    // With 3, the reorganisation, a backup has just been made, and its line comes back after the
    // memo was cleared.
    if (pArt == 3) memoAdd(sMemo, QStringLiteral("Das Backup ist erfolgreich."));
    memoAdd(sMemo, QStringLiteral("Wiederherstellung..."));
    keineAnderenNutzer();
    // The server writes the new database beside the live one; the live file stays untouched.
    const QString neu = backup::DbOrt(Main_DM->IBDatabase1.DatabaseName).sPfad + QStringLiteral(".neu");
    backup::Vormerken(neu);
    // The restore creates its database anew and would stop at a file left over under this name.
    QFile::remove(neu);
    restoreLaufen(pFile, neu, sMemo);
    neueDatenbankEinsetzen(sMemo, neu);
    return true;
}

void TVars::RFdbErsetzen(QPlainTextEdit* sMemo, const QString& sFdbDatei) {
    const backup::TArbeitsLauf lauf;
    keineAnderenNutzer();
    const backup::TDbOrt ort = backup::DbOrt(Main_DM->IBDatabase1.DatabaseName);
    const QString neu = ort.sPfad + QStringLiteral(".neu");
    backup::Vormerken(neu);
    QFile::remove(neu);
    // A copy beside the live file and not a move: the work folder may lie on another file system,
    // and the copy has to take over the live file's group and rights.
    const QString fehler = datenbankKopieren(sFdbDatei, neu, ort.sPfad, !ort.sServer.isEmpty());
    if (!fehler.isEmpty()) {
        QFile::remove(neu);
        // This type tells the callers that the live database was not touched.
        EWiederherstellungOhneAenderung::Throw(fehler);
    }
    neueDatenbankEinsetzen(sMemo, neu);
}

bool TVars::RDataEx(QPlainTextEdit* sMemo, int pArt, const QString& pFile) {
    const backup::TArbeitsLauf lauf;
    // An archive with several backups: the program's own first, then the others; one that the server
    // cannot restore (damaged) gives way to the next, as nothing has changed yet.
    QStringList baks;
    if (QFileInfo(pFile).isFile()) {
        try {
            for (const QString& name : ZipEintraege(pFile))
                if (!unsafeEntry(name) &&
                    baseName(name).endsWith(QStringLiteral(".bak"), Qt::CaseInsensitive))
                    baks << name;
        } catch (const EZipFehler& e) {
            // No archive but a backup file of its own: restored below as the only backup.
            qDebug("Wiederherstellung: %s ist kein Archiv (%s)", qPrintable(pFile), e.what());
        }
    }
    // True only when a is the program's own backup and b is not, so that one comes first and the
    // others keep their order: x.bak, TARVION26.bak, y.bak becomes TARVION26.bak, x.bak, y.bak.
    std::stable_sort(baks.begin(), baks.end(), [](const QString& a, const QString& b) {
        return baseName(a).compare(kBakName, Qt::CaseInsensitive) == 0 &&
               baseName(b).compare(kBakName, Qt::CaseInsensitive) != 0;
    });
    // With at most one backup there is nothing to choose between. The empty name lets RData search
    // the archive itself, and a database file can be found that way too.
    if (baks.size() <= 1) return RDataEx1(sMemo, pArt, pFile, QString());
    QStringList gruende;
    for (const QString& bak : baks) {
        try {
            // A result of false ends the search as well; the user has then already been told why.
            return RDataEx1(sMemo, pArt, pFile, bak);
        } catch (const ESicherungUnbrauchbar& e) {
            gruende << baseName(bak) + QStringLiteral(": ") + e.Message();
        } catch (const EZipFehler& e) {
            // Only an entry that cannot be read gives way to the next one. Other causes would hold
            // for the whole archive or the target folder.
            if (e.Art() != EZipFehler::TArt::Lesen) throw;
            gruende << baseName(bak) + QStringLiteral(": ") + e.Message();
        }
        // Reached only from the two handlers above, so the list of reasons has at least one entry.
        mServiceLog(QStringLiteral("Wiederherstellung, ") + gruende.last());
    }
    EWiederherstellungOhneAenderung::Throw(
        QStringLiteral(
            "Keine der Sicherungsdateien des Archivs lässt sich wiederherstellen; die aktuellen Daten "
            "bleiben unverändert.") +
        QLatin1Char('\r') + gruende.join(QLatin1Char('\r')));
}

bool TVars::RDataEx1(QPlainTextEdit* sMemo, int pArt, const QString& pFile, const QString& sBak) {
    QString s;
    bool bFdb = false;
    if (!RData(pFile, s, bFdb, sBak)) return false;
    auto cleanup = [&] {
        const QString path = bFdb ? QFileInfo(s).path() : s;
        // A database file has a work folder of its own, which goes as a whole; of a backup only
        // the file itself is removed. One that is already gone counts as done.
        const bool ok = bFdb ? ordnerEntfernen(path) : (!QFileInfo::exists(path) || QFile::remove(path));
        if (!ok)
            mServiceLog(QStringLiteral("Wiederherstellung, Aufräumen von \"") + path +
                        QStringLiteral("\": nicht möglich"));
    };
    try {
        if (bFdb)
            RFdbErsetzen(sMemo, s);
        else
            RGDataEx(sMemo, pArt, s);
    } catch (const EWiederherstellungOhneAenderung&) {
        // The database stays as it was, so the settings that belong to the archive must not be
        // taken over either.
        QFile::remove(iniStaging());
        cleanup();
        throw;
    } catch (const std::exception&) {
        // The text is fetched now, because the dialog may replace the memo's content later. The
        // last 2001 characters are logged.
        const QString text = sMemo ? sMemo->toPlainText() : QString();
        mServiceLog(QStringLiteral("Wiederherstellung, letzte Ausgabe: ") + text.right(2001).trimmed());
        QFile::remove(iniStaging());
        cleanup();
        throw;
    }
    // The database is in place: now the settings file of the archive replaces the current one.
    if (QFileInfo::exists(iniStaging())) {
        const QString ini = IniPfad + kIniName;
        // The settings come last, so that a failed restore leaves the current ones in place. If
        // the rename fails, this is only logged, as the data are already restored.
        QFile::remove(ini);
        if (!QFile::rename(iniStaging(), ini))
            mServiceLog(QStringLiteral("Wiederherstellung, ") + kIniName +
                        QStringLiteral(" konnte nicht ersetzt werden"));
    }
    cleanup();
    return true;
}

// ---------------------------------------------------------------------------------- dialog

TBRDlg::TBRDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("BRDlg"));
    // Closing only hides the window, so that the code which opened it can still read its fields,
    // bWiederhergestellt for one.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* grid = new QGridLayout(this);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    EnterEdit3 = new QLineEdit(this);
    EnterEdit3->setObjectName(QStringLiteral("EnterEdit3"));
    DirButton = new QToolButton(this);
    DirButton->setObjectName(QStringLiteral("DirButton"));
    DirButton->setText(QStringLiteral("..."));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Label2 = new QLabel(
        QStringLiteral("Der Vorgang dauert nur wenige Minuten. Bitte schließen Sie dieses Fenster nicht."),
        this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->hide();
    WarteLabel = new QLabel(QStringLiteral("Bitte warten ..."), this);
    WarteLabel->setObjectName(QStringLiteral("WarteLabel"));
    WarteLabel->setStyleSheet(QStringLiteral("color: red;"));
    WarteLabel->hide();
    PasswortHinweisLabel = new QLabel(this);
    PasswortHinweisLabel->setObjectName(QStringLiteral("PasswortHinweisLabel"));
    PasswortHinweisLabel->setWordWrap(true);
    PasswortHinweisLabel->hide();
    SchrittLabel = new QLabel(this);
    SchrittLabel->setObjectName(QStringLiteral("SchrittLabel"));
    // Stays hidden until TFortschritt shows the first step. mEndstand takes the hidden line as the
    // sign that no run has reported one.
    SchrittLabel->hide();
    Fortschritt = new QProgressBar(this);
    Fortschritt->setObjectName(QStringLiteral("Fortschritt"));
    Fortschritt->hide();
    OKBtn = new QPushButton(this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    grid->addWidget(Label1, 0, 0, 1, 2);
    grid->addWidget(EnterEdit3, 1, 0);
    grid->addWidget(DirButton, 1, 1);
    grid->addWidget(Label2, 2, 0, 1, 2);
    grid->addWidget(Memo1, 3, 0, 1, 2);
    grid->addWidget(PasswortHinweisLabel, 4, 0, 1, 2);
    grid->addWidget(SchrittLabel, 5, 0, 1, 2);
    grid->addWidget(Fortschritt, 6, 0, 1, 2);
    grid->addWidget(WarteLabel, 7, 0);
    grid->addWidget(OKBtn, 7, 1);
    resize(560, 380);
    connect(DirButton, &QToolButton::clicked, this, [this] { DirButtonClick(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    // A typed folder or file is the one used.
    connect(EnterEdit3, &QLineEdit::textEdited, this, [this] { mButtonFreigeben(); });
}

namespace {
// Points the operations at the dialog's bar and step line while it lives.
struct TBalkenZiel {
    // Used as a local variable in the try blocks of the dialog: its destructor clears the pointers
    // even after an exception, so a later run cannot reach the widgets of a dialog that is gone.
    TBalkenZiel(QProgressBar* b, QLabel* l) {
        g_balken = b;
        g_schritt = l;
    }
    ~TBalkenZiel() {
        g_balken = nullptr;
        g_schritt = nullptr;
    }
};
} // namespace

void TBRDlg::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Once: a later show (the window manager's, for one) keeps the path the user chose.
    if (m_gezeigt) return;
    // Set before FormShow, so that a show event arriving during it does not start the set-up
    // again.
    m_gezeigt = true;
    FormShow();
    // The reorganisation starts once the window is up.
    if (iArt == 3) QTimer::singleShot(0, this, [this] { FormActivate(); });
}

void TBRDlg::FormShow() {
    // 1 is the backup, 2 the restore; every other value gets the look of the reorganisation, which
    // takes no input and hides its button until the run is over.
    switch (iArt) {
    case 1:
        setWindowTitle(QStringLiteral("Datensicherung"));
        OKBtn->setText(QStringLiteral("&Sicherungsvorgang starten"));
        Label1->setText(QStringLiteral("Stammverzeichnis der zu sichernden Dateien:"));
        EnterEdit3->setText(sSicherungsOrdner());
        PasswortHinweisLabel->setText(QStringLiteral(
            "Die Sicherung wird mit dem Sicherungspasswort aus den Einstellungen verschlüsselt. "
            "Um sie auf einem anderen Rechner wiederherzustellen, muss dort dasselbe "
            "Sicherungspasswort eingestellt sein."));
        PasswortHinweisLabel->show();
        break;
    case 2:
        setWindowTitle(QStringLiteral("Wiederherstellung"));
        OKBtn->setText(QStringLiteral("&Wiederherstellung starten"));
        Label1->setText(QStringLiteral("Wiederherstellen aus Datei:"));
        EnterEdit3->setText(sSicherungsOrdner());
        // The field holds a folder at first and the restore needs a file, so the button is off
        // until one is chosen or typed.
        mButtonFreigeben();
        break;
    default:
        setWindowTitle(QStringLiteral("Datenbank Reorganisation"));
        Label1->setText(QStringLiteral("Prozessverlauf"));
        Label2->show();
        OKBtn->hide();
        EnterEdit3->hide();
        DirButton->hide();
        break;
    }
}

void TBRDlg::mButtonFreigeben() {
    // For a restore the path has to be an existing file; for a backup it is enough that the field
    // is not empty.
    const QString path = EnterEdit3->text().trimmed();
    // A typed folder that is missing is named by the start's message.
    OKBtn->setEnabled(iArt == 1 ? !path.isEmpty() : QFileInfo(path).isFile());
}

bool TBRDlg::mWiederherstellungBestaetigt(const QString& sArchiv) {
    // The moment of the backup: from the archive's name as the backup gives it, else the file's time.
    static const QRegularExpression re(
        QStringLiteral("_(\\d\\d\\.\\d\\d\\.\\d{4})_(\\d\\d)\\.(\\d\\d)\\.\\d\\d\\.\\d{3}\\.zip$"),
        QRegularExpression::CaseInsensitiveOption);
    // "Tarvion26_05.03.2024_14.07.09.123.zip" gives "05.03.2024, 14:07 Uhr"; seconds and
    // milliseconds are not shown. A renamed archive does not match, and its file time is used.
    const QRegularExpressionMatch m = re.match(sArchiv);
    const QString wann =
        m.hasMatch() ? m.captured(1) + QStringLiteral(", ") + m.captured(2) + QLatin1Char(':') +
                           m.captured(3) + QStringLiteral(" Uhr")
                     : QFileInfo(sArchiv).lastModified().toString(QStringLiteral("dd.MM.yyyy, hh:mm")) +
                           QStringLiteral(" Uhr");
    return Vars->MyMessageDlg(
               QStringLiteral("Die Datensicherung") + QStringLiteral("\r") +
                   QDir::toNativeSeparators(sArchiv) + QStringLiteral("\r") + QStringLiteral("vom ") + wann +
                   QStringLiteral(" ersetzt alle aktuellen Daten. Was seitdem eingegeben wurde, geht "
                                  "verloren.") +
                   QStringLiteral("\r\r") + QStringLiteral("Wiederherstellung jetzt starten?"),
               TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0, {}, mrNo) == mrYes;
}

QString TBRDlg::sSicherungsOrdner() {
    const QString s = TIniFile(IniPfad + kIniName).ReadString(kIniAbschnitt, kIniOrdner, QString());
    // The remembered folder may be gone by now, on a removed drive for example; DsPfad takes its
    // place then.
    return !s.isEmpty() && QFileInfo(s).isDir() ? withSlash(s) : DsPfad;
}

void TBRDlg::DirButtonClick() {
    QString chosen;
    Vars->BrowseForFolder(iArt == 1 ? QStringLiteral("Verzeichnis auswählen")
                                    : QStringLiteral("Sicherungsdatei auswählen"),
                          EnterEdit3->text(), chosen, false, iArt);
    // An empty result leaves the field as it was.
    if (!chosen.isEmpty()) EnterEdit3->setText(chosen);
    // setText does not emit textEdited, the signal that otherwise updates the button, so this is
    // done by hand.
    mButtonFreigeben();
}

void TBRDlg::mFehlerMelden(const QString& sWas, const QString& sMsg) {
    Memo1->appendPlainText(QStringLiteral("Fehler: ") + sMsg);
    Vars->mServiceLog(sWas + QStringLiteral(": ") + sMsg);
    Vars->MyMessageDlg(QStringLiteral("Die ") + sWas + QStringLiteral(" ist fehlgeschlagen:") +
                           QStringLiteral("\r\r") + sMsg,
                       TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}, 0);
    // A restore that failed may have left the main connection closed. One more try is made here,
    // since the rest of the program needs it; if that fails too, only a restart is left.
    if (!Main_DM->IBDatabase1.Connected()) {
        try {
            Main_DM->IBDatabase1.Open();
        } catch (const std::exception& e) {
            const QString m = messageOf(e);
            Vars->mServiceLog(sWas + QStringLiteral(", Verbindung wiederherstellen: ") + m);
            Vars->MyMessageDlg(
                QStringLiteral("Die Verbindung zur Datenbank konnte nicht wiederhergestellt werden:") +
                    QStringLiteral("\r\r") + m + QStringLiteral("\r\r") +
                    QStringLiteral("Bitte starten Sie Tarvion neu."),
                TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
        }
    }
}

void TBRDlg::OKBtnClick() {
    // In a reorganisation the button appears only after the run and just closes the window.
    if (iArt == 3) {
        accept();
        return;
    }
    const QString path = EnterEdit3->text().trimmed();
    // Asked before anything changes, so that a refusal leaves the memo and the controls as they
    // were.
    if (iArt == 2 && !mWiederherstellungBestaetigt(path)) return;
    Memo1->clear();
    // Closing is refused meanwhile (closeEvent, reject); the window itself stays as it is.
    BRactiv = true;
    // The operations handle events while they work, so without this a second click could start
    // another run inside the first.
    OKBtn->setEnabled(false);
    DirButton->setEnabled(false);
    EnterEdit3->setEnabled(false);
    WarteLabel->show();
    QCoreApplication::processEvents();
    QString fehler, archiv;
    bool ok = false;
    try {
        // Lives only within the try block, so the pointers are cleared before the results are
        // shown below.
        const TBalkenZiel balken(Fortschritt, SchrittLabel);
        if (iArt == 1) {
            if (QFileInfo(path).isDir()) {
                if (Vars->BDataEx(Memo1, path, &archiv)) {
                    Memo1->setPlainText(QStringLiteral("Die Daten wurden erfolgreich ins Verzeichnis - ") +
                                        path + QStringLiteral("- gesichert."));
                    // Remembered only after a successful backup, so a folder that did not work is
                    // not offered next time.
                    TIniFile(IniPfad + kIniName).WriteString(kIniAbschnitt, kIniOrdner, path);
                    ok = true;
                }
            } else {
                Vars->MyMessageDlg(
                    QStringLiteral("Der Ordner \"") + path +
                        QStringLiteral("\" ist nicht vorhanden. Bitte wählen Sie einen anderen Ordner "
                                       "aus."),
                    TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
            }
        } else if (Vars->RDataEx(Memo1, 2, path)) {
            Memo1->setPlainText(QStringLiteral("Die Daten wurden erfolgreich wiederhergestellt."));
            ok = true;
        }
    } catch (const std::exception& e) {
        // Kept for later: the message comes up only when the controls are usable again and closing
        // is allowed.
        fehler = messageOf(e);
    }
    WarteLabel->hide();
    OKBtn->setEnabled(true);
    DirButton->setEnabled(true);
    EnterEdit3->setEnabled(true);
    // Has to be reset before the messages; while it is set, closing and Escape are refused.
    BRactiv = false;
    // Not ok and no error text means that the run was declined and explained on the way, for
    // example without write access to the folder. The step line then says "nicht ausgeführt"
    // instead of "fehlgeschlagen".
    mEndstand(iArt == 1 ? QStringLiteral("Die Datensicherung") : QStringLiteral("Die Wiederherstellung"), ok,
              fehler.isEmpty());
    if (!fehler.isEmpty()) {
        mFehlerMelden(iArt == 1 ? QStringLiteral("Datensicherung") : QStringLiteral("Wiederherstellung"),
                      fehler);
        return;
    }
    if (iArt == 1 && ok)
        info(QStringLiteral("Die Daten wurden erfolgreich gesichert in die Datei:") + QStringLiteral("\r") +
             QDir::toNativeSeparators(archiv));
    if (iArt == 2 && ok) {
        // Tells the code that opened the dialog that the data are now others. The window closes
        // after a restore, while after a backup it stays open.
        bWiederhergestellt = true;
        info(QStringLiteral("Die Daten wurden erfolgreich wiederhergestellt aus der Datei:") +
             QStringLiteral("\r") + QDir::toNativeSeparators(path) + QStringLiteral("\r") +
             QStringLiteral("in die Datenbankdatei:") + QStringLiteral("\r") +
             QDir::toNativeSeparators(backup::DbOrt(Main_DM->IBDatabase1.DatabaseName).sPfad));
        accept();
    }
}

void TBRDlg::FormActivate() {
    if (iArt != 3 || FReorgGelaufen) return;
    // Set before the work begins, so that a second activation does not reorganise again.
    FReorgGelaufen = true;
    BRactiv = true;
    // Spans the backup and the restore, and the removal of the backup file below comes before its
    // end, so the work list can be closed.
    const backup::TArbeitsLauf lauf;
    QString f;
    bool ok = false;
    try {
        const TBalkenZiel balken(Fortschritt, SchrittLabel);
        // The backup file f is the only link between the two steps, and the restore starts only if
        // the backup succeeded.
        if (Vars->RGData(Memo1, f, QString()) && Vars->RGDataEx(Memo1, 3, f)) {
            ok = true;
            Memo1->setPlainText(
                QStringLiteral(
                    "Die Datenbank-Reorganisation wurde erfolgreich durchgeführt.\nDatenbankdatei: ") +
                QDir::toNativeSeparators(backup::DbOrt(Main_DM->IBDatabase1.DatabaseName).sPfad));
        }
    } catch (const std::exception& e) {
        // Reset before the message box, so that the window can be closed from then on.
        BRactiv = false;
        mEndstand(QStringLiteral("Die Datenbank-Reorganisation"), false, false);
        mFehlerMelden(QStringLiteral("Datenbank-Reorganisation"), messageOf(e));
    }
    if (ok) mEndstand(QStringLiteral("Die Datenbank-Reorganisation"), true, true);
    // Done after a failure too: RGData sets f before it starts to work, so the name is known even
    // if the backup broke off.
    if (!f.isEmpty() && QFileInfo::exists(f) && !QFile::remove(f))
        Vars->mServiceLog(QStringLiteral("Datenbank-Reorganisation, Löschen von \"") + f +
                          QStringLiteral("\": nicht möglich"));
    BRactiv = false;
    OKBtn->setText(QStringLiteral("Ok"));
    OKBtn->show();
    Label2->hide();
}

// Writes the closing state into the step line: completed, failed with an error, or not carried
// out. isHidden() asks for the line's own state; isVisible() would also be false while the whole
// window is not shown.
void TBRDlg::mEndstand(const QString& sWas, bool bOk, bool bOhneFehler) {
    // Only after a run: the line is shown from its first step on.
    if (SchrittLabel->isHidden()) return;
    if (bOk)
        SchrittLabel->setText(sWas + QStringLiteral(" ist abgeschlossen."));
    else if (!bOhneFehler)
        SchrittLabel->setText(sWas + QStringLiteral(" ist fehlgeschlagen."));
    else
        SchrittLabel->setText(sWas + QStringLiteral(" wurde nicht ausgeführt."));
}

void TBRDlg::closeEvent(QCloseEvent* e) {
    // A restore must not lose its window halfway: the memo and the bar it writes to belong to the
    // dialog.
    if (BRactiv) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void TBRDlg::reject() {
    // Escape reaches a QDialog through reject() and not through closeEvent, so both have to test
    // the flag.
    if (!BRactiv) QDialog::reject();
}
