/*
 * Sorts a caught exception into one cause by the engine's error codes and supplies the text to
 * show for it. DBUrsache asks for the codes in a fixed order and returns the first match, with the
 * helpers for server addresses, the lock folder and folder rights settling cases the codes leave
 * open. DBFehlertext works apart from this: it uses the mapping set by DBFehlertextSetzen, or
 * general texts while there is none.
 */
#include "platform/db/DBUrsache.h"

#include "platform/db/IBDatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <ibase.h>
#include <initializer_list>
#include <unistd.h>

namespace {

bool hat(const EIBError& ib, std::initializer_list<long> codes) {
    for (long c : codes)
        if (ib.HasCode(c)) return true;
    return false;
}

QString ohneSchraegstrich(QString d) {
    // The length test keeps the root folder "/" from becoming empty.
    while (d.size() > 1 && d.endsWith(QLatin1Char('/')))
        d.chop(1);
    return d;
}

std::function<QString(const std::exception&)>& fehlertext() {
    // Created on first use, so it can be set or read even while other static objects are still
    // being built.
    static std::function<QString(const std::exception&)> f;
    return f;
}

} // namespace

bool DBServerAdresse(const QString& sDatei, QString& sHost, QString& sPort, QString& sPfad) {
    const int colon = static_cast<int>(sDatei.indexOf(QLatin1Char(':')));
    // Without a colon, or with nothing before it, there is no host. A leading slash marks a local
    // path even if a colon follows later. On false the output parameters are left unchanged.
    if (colon <= 0 || sDatei.startsWith(QLatin1Char('/'))) return false;
    // a Windows drive letter ("C:\...") is no host
    if (colon == 1 && sDatei.size() > 2 && (sDatei[2] == QLatin1Char('\\') || sDatei[2] == QLatin1Char('/')))
        return false;
    const QString kopf = sDatei.left(colon);
    const int slash = static_cast<int>(kopf.indexOf(QLatin1Char('/')));
    sHost = slash < 0 ? kopf : kopf.left(slash);
    // "srv/3051:/db/a.fdb" gives srv, 3051 and /db/a.fdb; without the slash the port is Firebird's
    // default, 3050.
    sPort = slash < 0 ? QStringLiteral("3050") : kopf.mid(slash + 1);
    sPfad = sDatei.mid(colon + 1);
    return true;
}

// "Can not access lock files directory …", or "operating system directive access failed" with the folder.
QString DBSperrordner(const QString& m) {
    // Finds words that begin with a slash, up to the next blank or double quote. The first one
    // that is an existing folder on this machine wins.
    static const QRegularExpression re(QStringLiteral("(?:^|\\s)(/[^\\s\"]*)"));
    for (auto it = re.globalMatch(m); it.hasNext();) {
        const QString d = it.next().captured(1);
        if (QFileInfo(d).isDir()) return ohneSchraegstrich(d);
    }
    const QString d = qEnvironmentVariable("FIREBIRD_LOCK");
    return ohneSchraegstrich(d.isEmpty() ? QStringLiteral("/tmp/firebird") : d);
}

QString DBFehlendeRechte(const QString& sOrdner) {
    const QByteArray p = QFile::encodeName(sOrdner);
    // A folder that does not exist also gives an empty result, so empty does not prove that the
    // folder can be used.
    if (::access(p.constData(), F_OK) != 0) return QString();
    const bool r = ::access(p.constData(), R_OK) == 0;
    const bool w = ::access(p.constData(), W_OK) == 0;
    const bool x = ::access(p.constData(), X_OK) == 0;
    if (!r && !w) return QStringLiteral("das Lese- und das Schreibrecht");
    if (!w) return QStringLiteral("das Schreibrecht");
    if (!r) return QStringLiteral("das Leserecht");
    if (!x) return QStringLiteral("das Recht, den Ordner zu öffnen");
    return QString();
}

// One error can carry several codes, so the order of the tests is part of the result: specific
// codes have to come before the general ones that accompany them. Moving a line can change the
// cause reported.
TDBUrsache DBUrsache(const std::exception& e, const QString& sDatei) {
    const auto* ib = dynamic_cast<const EIBError*>(&e);
    if (!ib) return TDBUrsache::KeinDatenbankfehler;
    QString host, port, pfad;
    const bool lokal = !DBServerAdresse(sDatei, host, port, pfad);
    if (ib->HasCode(isc_login)) return TDBUrsache::Anmeldung;
    if (hat(*ib, {isc_network_error, isc_net_connect_err, isc_net_lookup_err}))
        return TDBUrsache::ServerAntwortetNicht;
    if (hat(*ib, {isc_net_read_err, isc_net_write_err, isc_conn_lost, isc_att_shutdown}))
        return TDBUrsache::VerbindungWeg;
    // isc_sys_request stands for any failed system call. It counts as a lock folder problem only
    // if this user really lacks a right on that folder.
    if (ib->HasCode(isc_lock_dir_access) ||
        (ib->HasCode(isc_sys_request) && !DBFehlendeRechte(DBSperrordner(ib->Message())).isEmpty()))
        return TDBUrsache::Sperrordner;
    // A transaction of another user that is still open holds the row; one that has ended changed it.
    if (ib->HasCode(isc_lock_conflict) ||
        (hat(*ib, {isc_deadlock, isc_update_conflict}) && ib->HasCode(isc_concurrent_transaction)))
        return TDBUrsache::Gesperrt;
    // Reached only when no concurrent transaction was named above, so the other change has already
    // ended.
    if (hat(*ib, {isc_deadlock, isc_update_conflict})) return TDBUrsache::Updatekonflikt;
    if (hat(*ib, {isc_shutdown, isc_shutinprog})) return TDBUrsache::Heruntergefahren;
    if (ib->HasCode(isc_read_only_database)) return TDBUrsache::Schreibgeschuetzt;
    if (hat(*ib, {isc_already_opened, isc_lock_timeout, isc_file_in_use})) return TDBUrsache::InBenutzung;
    // "no permission for read-write access to database …": the file itself may not be written
    if (ib->HasCode(isc_no_priv))
        return ib->Message().contains(QLatin1String("read-write access"), Qt::CaseInsensitive)
                   ? TDBUrsache::KeinDateirecht
                   : TDBUrsache::KeinRecht;
    if (ib->HasCode(isc_read_only_trans)) return TDBUrsache::NurLesen;
    if (ib->HasCode(isc_io_access_err)) return TDBUrsache::KeinDateirecht;
    if (lokal && !sDatei.isEmpty() && QFileInfo(sDatei).isDir()) return TDBUrsache::Ordner;
    // a rule's own text comes as an isc_random argument: not a damage
    if (ib->HasCode(isc_except)) return TDBUrsache::Regel;
    if (ib->HasCode(isc_io_open_err)) {
        // A local file that exists but cannot be opened points to missing rights. A path on a
        // server cannot be checked from here and counts as not found.
        if (lokal && QFileInfo::exists(sDatei)) return TDBUrsache::KeinDateirecht;
        return TDBUrsache::Fehlt;
    }
    // A statement the engine cannot prepare; its names come as isc_random arguments.
    if (ib->HasCode(isc_dsql_relation_err)) return TDBUrsache::TabelleFehlt;
    if (ib->HasCode(isc_dsql_field_err)) return TDBUrsache::SpalteFehlt;
    if (ib->HasCode(isc_dsql_procedure_err)) return TDBUrsache::ProzedurFehlt;
    // These general codes come after the three for table, column and procedure, which would
    // otherwise never be reported.
    if (hat(*ib, {isc_dsql_error, isc_sqlerr})) return TDBUrsache::SqlFehler;
    // The list contains isc_random, which also comes with plain text arguments. Errors that bring
    // such arguments have to be recognised further up, or they would be reported as damage.
    if (hat(*ib, {isc_bad_db_format, isc_wrong_ods, isc_badodsver, isc_db_corrupt, isc_bug_check,
                  isc_page_type_err, isc_bad_checksum, isc_badpage, isc_badblk, isc_io_read_err, isc_random,
                  isc_no_crypt_plugin, isc_decrypt_error, isc_bad_segstr_id, isc_metadata_corrupt,
                  isc_segstr_eof}))
        return TDBUrsache::Beschaedigt;
    if (hat(*ib, {isc_unique_key_violation, isc_no_dup})) return TDBUrsache::Doppelt;
    if (hat(*ib, {isc_foreign_key})) return TDBUrsache::Verknuepft;
    if (hat(*ib, {isc_string_truncation})) return TDBUrsache::ZuLang;
    if (hat(*ib, {isc_arith_except, isc_numeric_out_of_range})) return TDBUrsache::ZuGross;
    if (hat(*ib, {isc_not_valid, isc_check_constraint, isc_convert_error})) return TDBUrsache::Ungueltig;
    return TDBUrsache::Sonstige;
}

void DBFehlertextSetzen(std::function<QString(const std::exception&)> fText) {
    // Setting an empty function brings back the general texts.
    fehlertext() = std::move(fText);
}

QString DBFehlertext(const std::exception& e) {
    if (fehlertext()) return fehlertext()(e);
    if (const auto* ib = dynamic_cast<const EIBError*>(&e))
        return QStringLiteral("Die Datenbank hat den Vorgang abgelehnt (Fehler %1).").arg(ib->IBErrorCode());
    if (const auto* d = dynamic_cast<const EDatabaseError*>(&e)) return d->Message();
    return QString::fromUtf8(e.what());
}
