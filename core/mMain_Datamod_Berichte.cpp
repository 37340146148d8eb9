// Report templates of the reports database: the start-up import of the shipped template files.

#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "platform/ini/IniFile.h"
#include "platform/report/ReportModel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

int TVars::mQREPFileNameGetNR(const QString& s) {
    bool ok = false;
    const int nr = QFileInfo(s).completeBaseName().toInt(&ok);
    return ok ? nr : -1;
}

namespace {

// The hourglass while the import runs, restored however it ends.
struct TWaitCursor {
    TWaitCursor() {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~TWaitCursor() {
        if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::restoreOverrideCursor();
    }
};

// The file's day (its last write; today when it cannot be read).
QDate fileDay(const QFileInfo& fi) {
    const QDateTime t = fi.lastModified();
    return t.isValid() ? t.date() : QDate::currentDate();
}

} // namespace

void TMain_DM::mNeueService() {
    const QString skripte = DatenPfad + QStringLiteral("SKRIPTE/");
    const QString index = skripte + QStringLiteral("QRREPORT.INI");
    if (!QFileInfo::exists(index)) return;

    TWaitCursor wait;
    QString sMeldung =
        QStringLiteral("Folgende Berichte wurden aktualisiert (aufgrund neuer Service-Datei oder "
                       "Datenwiederherstellung):\r\r");
    QStringList fehler;
    bool bGeaendert = false;
    TIBDataSet& ds = ReportIBDataSet;
    ds.Close();
    ds.SetSelectSQL(QStringLiteral("select * from QRREPORT where NR=:NR"));
    const TIniFile ini(index);
    IBTransactionBerichte.EnsureStarted();

    const QStringList files =
        QDir(skripte).entryList({QStringLiteral("*.qr2"), QStringLiteral("*.QR2")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        const int nr = TVars::mQREPFileNameGetNR(file);
        if (nr < 0) continue; // not a template number
        const QFileInfo fi(skripte + file);
        QString sName;
        try {
            ds.Close();
            ds.ParamByName(QStringLiteral("NR")).SetAsInteger(nr);
            ds.Open();
            const bool bNeu = ds.Eof();
            const QDate tag = fileDay(fi);
            if (!bNeu && ds.FieldByName(QStringLiteral("DATUM")).AsDate() >= tag) {
                ds.Close();
                continue;
            }
            QFile f(fi.filePath());
            if (!f.open(QIODevice::ReadOnly)) throw EReportError(f.errorString());
            const QString text = QString::fromUtf8(f.readAll());
            sName = bNeu ? ini.ReadString(file, QStringLiteral("Name"), QString())
                         : ds.FieldByName(QStringLiteral("NAME")).AsString();
            // Only a template the engine can read goes into the table.
            TReport::FromXml(text, QString::number(nr));
            if (bNeu) {
                const QString sTyp = ini.ReadString(file, QStringLiteral("Typ"), QString());
                ds.Append();
                ds.FieldByName(QStringLiteral("NR")).SetAsInteger(nr);
                ds.FieldByName(QStringLiteral("NAME")).SetAsString(sName);
                ds.FieldByName(QStringLiteral("TYP")).SetAsString(sTyp);
                ds.FieldByName(QStringLiteral("REPORT")).SetAsString(text);
                ds.FieldByName(QStringLiteral("DATUM")).SetAsDate(tag);
                // A file without a type in the index is not stored (its name is still listed).
                if (sTyp.isEmpty())
                    ds.Cancel();
                else
                    ds.Post();
            } else {
                ds.Edit();
                ds.FieldByName(QStringLiteral("DATUM")).SetAsDate(tag);
                ds.FieldByName(QStringLiteral("REPORT")).SetAsString(text);
                ds.Post();
            }
            IBTransactionBerichte.CommitRetaining();
            sMeldung += sName + QStringLiteral("\r");
            bGeaendert = true;
        } catch (const std::exception& e) {
            if (ds.State() == TDataSetState::Edit || ds.State() == TDataSetState::Insert) ds.Cancel();
            IBTransactionBerichte.RollbackRetaining();
            const QString why =
                dynamic_cast<const EReportError*>(&e)     ? static_cast<const EReportError&>(e).Message()
                : dynamic_cast<const EDatabaseError*>(&e) ? static_cast<const EDatabaseError&>(e).Message()
                                                          : QString::fromLocal8Bit(e.what());
            const QString line =
                QStringLiteral("Bericht %1 (%2) wurde nicht übernommen: %3").arg(file, sName, why);
            fehler << line;
            Vars->mServiceLog(line);
        }
        ds.Close();
    }
    IBTransactionBerichte.CommitRetaining();
    ds.SetSelectSQL(QStringLiteral("select * from QRREPORT where TYP=:STYP order by NR"));
    if (bGeaendert) mMeldung(sMeldung, TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK});
    if (!fehler.isEmpty())
        mMeldung(fehler.join(QStringLiteral("\r")), TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK});
}
