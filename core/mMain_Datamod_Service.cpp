// Database clean-up and the attachment lists of the main data module.

#include "core/mMain_Datamod.h"

#include "core/mGlobvars.h"
#include "core/uDBFehler.h"
#include "platform/db/TTransaktion.h"

#include <QCoreApplication>
#include <QDir>

#include <memory>

namespace {

// Deletes unusable rows from the database and lists who is connected to it. The clean-up runs as
// one unit on IBTransaction1: mDBBereinigen first has mLeerePKZeilenLoeschen drop rows with a null
// key column, then deletes what hangs on kStrayKnr, and commits at the end. Both use the shared
// TempIBSQL, so they close it before giving it a new text. The two attachment lists go through
// forEachAttachment and differ in their extra condition and in how they word a row.
constexpr int kStrayKnr = 100099;

// Reads the attachments of IBDatabase1 in a transaction of its own, so the monitoring snapshot is
// fresh and the main transaction stays untouched. Server-internal attachments are left out. The embedded
// engine names neither computer nor program: the program of this process's own attachment is known.
template <typename Row> void forEachAttachment(TMain_DM& dm, const QString& extraCondition, Row row) {
    auto tr = std::make_unique<TIBTransaction>(&dm.IBDatabase1);
    // Takes over the main transaction's settings; they must be set before StartTransaction to
    // apply.
    tr->Params = dm.IBTransaction1.Params;
    tr->StartTransaction();
    {
        // The inner block destroys the query before the commit below, so no statement outlives its
        // transaction.
        TIBQuery q(&dm.IBDatabase1, tr.get());
        // extraCondition is appended straight to the where clause, so it must be empty or begin
        // with " and ".
        q.SetSQL(
            QStringLiteral("select mon$remote_address as pc, mon$remote_process as proc, mon$user as usr, "
                           "iif(mon$attachment_id = current_connection, 1, 0) as eigen "
                           "from mon$attachments where coalesce(mon$system_flag, 0) = 0") +
            extraCondition + QStringLiteral(" order by mon$attachment_id"));
        // The try also covers the row callback: if it throws, the query is closed, the transaction
        // rolled back and the exception passed on to the caller.
        try {
            q.Open();
            for (; !q.Eof(); q.Next()) {
                QString proc = q.FieldByName(QStringLiteral("PROC")).AsString().trimmed();
                // An empty program name on a foreign attachment stays empty; the callers decide
                // how to show it.
                if (proc.isEmpty() && q.FieldByName(QStringLiteral("EIGEN")).AsInteger() == 1)
                    proc = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
                row(q.FieldByName(QStringLiteral("PC")).AsString().trimmed(), proc,
                    q.FieldByName(QStringLiteral("USR")).AsString().trimmed());
            }
            q.Close();
        } catch (...) {
            q.Close();
            tr->Rollback();
            throw;
        }
    }
    tr->Commit();
}

} // namespace

// A composite key yields one entry per column, and each entry gets its own delete. With a key over
// (A, B), a row goes when either A or B is null, not just when both are.
void TMain_DM::mLeerePKZeilenLoeschen() {
    TIBQuery q(&IBDatabase1, &IBTransaction1);
    q.SetSQL(QStringLiteral("select rc.rdb$relation_name,i.rdb$field_name,i.rdb$field_position from "
                            "rdb$relation_constraints rc, rdb$index_segments i where (i.rdb$index_name = "
                            "rc.rdb$index_name) and (rc.rdb$constraint_type = 'PRIMARY KEY')") +
             QStringLiteral(" order by rc.rdb$relation_name, rc.rdb$constraint_name, i.rdb$field_position"));
    q.Open();
    // The names are collected and the cursor closed before the first delete. They are trimmed
    // because the catalogue stores them padded with blanks.
    QList<QPair<QString, QString>> keys;
    for (; !q.Eof(); q.Next())
        keys << qMakePair(q.Fields(0).AsString().trimmed(), q.Fields(1).AsString().trimmed());
    q.Close();
    // Quoting keeps names that are case-sensitive or contain special characters valid; an inner
    // quote is doubled, so A"B becomes "A""B". The parameter is a copy because replace changes it
    // in place.
    auto quoted = [](QString name) {
        return QLatin1Char('"') + name.replace('"', QStringLiteral("\"\"")) + '"';
    };
    TIBSQL& sql = TempIBSQL;
    for (const auto& [table, column] : keys) {
        sql.Close();
        sql.SetSQL(QStringLiteral("delete from ") + quoted(table) + QStringLiteral(" where ") +
                   quoted(column) + QStringLiteral(" is null"));
        sql.ExecQuery();
    }
}

void TMain_DM::mDBBereinigen() {
    try {
        // When a step throws, this object is destroyed before the handler below shows its message,
        // and Commit has not been reached.
        TTransaktion bereinigen(IBTransaction1);
        mLeerePKZeilenLoeschen();

        TIBQuery q(&IBDatabase1, &IBTransaction1);
        q.SetSQL(QStringLiteral("SELECT BEWNR FROM BEWOHNER WHERE KNR = :KNR"));
        q.ParamByName(QStringLiteral("KNR")).SetAsInteger(kStrayKnr);
        q.Open();
        // Must be filled before the BEWOHNER rows are deleted, since they are its source. It also
        // has to be checked for emptiness before use, because "IN ()" is not valid SQL.
        QStringList liste;
        for (; !q.Eof(); q.Next()) {
            // Null, zero and negative numbers are skipped and duplicates kept once: NULL, 7, 7, 12
            // gives "7,12" in the address delete.
            const int nr = q.Fields(0).IsNull() ? 0 : q.Fields(0).AsInteger();
            if (nr > 0 && !liste.contains(QString::number(nr))) liste << QString::number(nr);
        }
        q.Close();

        TIBSQL& sql = TempIBSQL;
        auto run = [&](const QString& text) {
            sql.Close();
            sql.SetSQL(text);
            if (text.contains(QLatin1String(":KNR")))
                sql.ParamByName(QStringLiteral("KNR")).SetAsInteger(kStrayKnr);
            sql.ExecQuery();
        };
        run(QStringLiteral("DELETE FROM KONTEN WHERE KNR = :KNR"));
        // An address that another resident or owner row still uses stays.
        if (!liste.isEmpty())
            run(QStringLiteral("DELETE FROM BEWADR WHERE BEWNR IN (") + liste.join(QLatin1Char(',')) +
                QStringLiteral(") AND NOT EXISTS (SELECT 1 FROM BEWOHNER B WHERE B.BEWNR = BEWADR.BEWNR AND "
                               "B.KNR <> :KNR)"));
        run(QStringLiteral("DELETE FROM BEWOHNER WHERE KNR = :KNR"));
        run(QStringLiteral("DELETE FROM ANTEILE WHERE KNR = :KNR"));
        run(QStringLiteral("DELETE FROM PERSONEN WHERE KNR = :KNR"));
        bereinigen.Commit();
        Vars->MyMessageDlg(QStringLiteral("Die Datenbank wurde erfolgreich bereinigt."),
                           TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
    } catch (const std::exception& e) {
        Vars->MyMessageDlg(QStringLiteral("Beim Bereinigung ist ein Fehler aufgetreten.\r\r") +
                               mDBFehlerText(e),
                           TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
    }
}

// Passes no extra condition, so this program's own connection is listed too. The text is returned
// whether or not the dialog is shown.
QString TMain_DM::ListeNutzer(bool bShowMsg) {
    QString lines;
    forEachAttachment(*this, QString(), [&](const QString& pc, const QString& proc, const QString&) {
        // The computer name is padded to 18 characters but never cut: "PC1" gets 15 blanks, a name
        // of 20 characters stays whole.
        lines += (pc.isEmpty() ? QStringLiteral("dieser Rechner") : pc).leftJustified(18, QLatin1Char(' ')) +
                 QLatin1Char('\t') + (proc.isEmpty() ? QStringLiteral("Programm unbekannt") : proc) +
                 QLatin1Char('\r');
    });
    // Only the flag decides about the dialog; the number of lines found is not checked.
    if (bShowMsg)
        Vars->MyMessageDlg(
            QStringLiteral("Es ist aktuell noch mindestens ein Benutzer an die Datenbank angemeldet. "
                           "Die folgende Übersicht zeigt den Computernamen und die Anwendung der "
                           "angemeldeten Benutzer an.") +
                QStringLiteral("\r\r") + lines,
            TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
    return lines;
}

// Leaves out the current connection, so an empty list means the query found no other attachment.
// Database errors reach the caller.
QStringList TMain_DM::mAndereNutzer() {
    QStringList others;
    forEachAttachment(*this, QStringLiteral(" and mon$attachment_id <> current_connection"),
                      [&](const QString& pc, const QString& proc, const QString& user) {
                          // A missing address is replaced by a fixed text, while a missing program
                          // or user is dropped, for example "PC1, Benutzer X" when the program is
                          // unknown.
                          QStringList parts;
                          parts << (pc.isEmpty() ? QStringLiteral("dieser Rechner") : pc);
                          if (!proc.isEmpty()) parts << proc;
                          if (!user.isEmpty()) parts << QStringLiteral("Benutzer ") + user;
                          others << parts.join(QStringLiteral(", "));
                      });
    return others;
}
