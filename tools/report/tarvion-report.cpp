// tarvion-report: renders a report template against the databases of a data folder.
//   tarvion-report render --template FILE.xml|--report NR --db DATADIR [--param NAME=VALUE]…
//                  [--wipl] --out FILE.pdf|FILE.png (also .rtf, .htm, .xhtml.htm, .txt, .xlsx, .jpg)
// The program's statement datasets NKMasterIBDataSet and NKDetailIBDataSet read the statement rows of
// the house IONR (with --wipl those of the business plans).
// The template's own queries read as the program's preview reads them (TConstants::BerichtLeserParams).
// Prints one line per page written; exits non-zero with the German message on any error.

#include "Lib/Constants.h"
#include "platform/db/IBDatabase.h"
#include "platform/db/IBQuery.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportOutput.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>
#include <cstdio>
#include <ibase.h>
#include <memory>
#include <vector>

namespace {

const char* const kUsage =
    "Aufruf: tarvion-report render --template DATEI.xml|--report NR --db DATENORDNER\n"
    "                       [--param NAME=WERT]... [--wipl] --out DATEI.pdf|DATEI.png\n"
    "       (auch .rtf, .htm, .xhtml.htm, .txt, .xlsx, .jpg)\n";

// Returns 2 for main to pass on as the exit code, which keeps a wrong command line apart from a
// failed run, which ends with 1. An empty reason prints the help text alone.
int usage(const QString& why) {
    QTextStream err(stderr);
    if (!why.isEmpty()) err << why << '\n';
    err << kUsage;
    return 2;
}

// The engine's refusal of an attachment in German (its own text is the detail).
EReportError anmeldungAbgelehnt(const EDatabaseError& e, const QString& file, bool bLeser) {
    // The cast gives null for an error that is not an EIBError; the general message below then
    // shows code 0. Only isc_login leads to the credential texts, where bLeser decides whether the
    // report reader's password or the program's own login is named.
    const auto* ib = dynamic_cast<const EIBError*>(&e);
    if (ib && ib->HasCode(isc_login))
        return EReportError(
            bLeser ? QStringLiteral(
                         "Die Abfragen der Berichte können die Datenbank %1 nicht lesen: das Kennwort "
                         "des Berichtslesers %2 (FirebirdReaderPassword in der Datei %3) passt nicht "
                         "zum Firebird-Server.")
                         .arg(file, QLatin1String(TConstants::BerichtLeser), TConstants::DeploymentFile())
                   : QStringLiteral(
                         "Die Datenbank %1 lässt sich nicht öffnen: Benutzername oder Kennwort in der "
                         "Datei %2 passen nicht zum Firebird-Server.")
                         .arg(file, TConstants::DeploymentFile()),
            e.Message());
    return EReportError(QStringLiteral("Die Datenbank %1 lässt sich nicht öffnen (Firebird-Fehler %2).")
                            .arg(file)
                            .arg(ib ? ib->IBErrorCode() : 0),
                        e.Message());
}

void openDatabase(TIBDatabase& db, TIBTransaction& tr, const QString& file) {
    // Checked before connecting, so that a wrong folder gives a plain message instead of an engine
    // error.
    if (!QFileInfo::exists(file))
        throw EReportError(QStringLiteral("Die Datenbank %1 ist nicht vorhanden.").arg(file));
    // Database and transaction are linked in both directions before Open. Both belong to the
    // caller and must outlive the queries that run on them.
    tr.SetDefaultDatabase(&db);
    db.DefaultTransaction = &tr;
    db.DatabaseName = file;
    db.Params << QStringLiteral("user_name=") + TConstants::FirebirdUsername();
    const QString pw = TConstants::FirebirdPassword();
    // An empty password is left out altogether instead of being sent as an empty parameter.
    if (!pw.isEmpty()) db.Params << QStringLiteral("password=") + pw;
    // Sets the connection character set, so that text columns are exchanged as UTF-8 whatever set
    // they are stored in.
    db.Params << QStringLiteral("lc_ctype=UTF8");
    try {
        db.Open();
    } catch (const EDatabaseError& e) {
        throw anmeldungAbgelehnt(e, file, false);
    }
}

} // namespace

int main(int argc, char** argv) {
    // Must come before QGuiApplication, which loads the platform plugin in its constructor. With
    // offscreen the tool runs without a display, and a value already set by the user stays in
    // force.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    if (args.isEmpty() || args.first() != QLatin1String("render")) return usage(QString());
    args.removeFirst();

    QString templateFile, dataDir, out;
    int reportNr = 0;
    bool wipl = false;
    QMap<QString, QString> params;
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args[i];
        // Takes the argument after the option and moves the loop index past it, since i is
        // captured by reference. It returns false when the option is the last argument.
        auto value = [&](QString& target) {
            if (i + 1 >= args.size()) return false;
            target = args[++i];
            return true;
        };
        QString v;
        if (a == QLatin1String("--template")) {
            if (!value(templateFile)) return usage(QStringLiteral("--template ohne Datei."));
        } else if (a == QLatin1String("--report")) {
            bool ok = false;
            // The comma expression converts first and then tests ok, so text, an overflowing
            // number, 0 and negatives are all refused. That keeps reportNr == 0 free to mean "not
            // given" in the check after the loop.
            if (!value(v) || (reportNr = v.toInt(&ok), !ok) || reportNr <= 0)
                return usage(QStringLiteral("--report erwartet eine Berichtsnummer."));
        } else if (a == QLatin1String("--db")) {
            if (!value(dataDir)) return usage(QStringLiteral("--db ohne Datenordner."));
        } else if (a == QLatin1String("--param")) {
            if (!value(v) || !v.contains('=') || v.section('=', 0, 0).trimmed().isEmpty())
                return usage(QStringLiteral("--param erwartet NAME=WERT."));
            // Splits at the first equals sign only: "TITEL=A=B" gives the name TITEL and the value
            // "A=B". The name is trimmed but the value is not, "X=" gives an empty value, and a
            // repeated name keeps the last one.
            params.insert(v.section('=', 0, 0).trimmed(), v.section('=', 1));
        } else if (a == QLatin1String("--wipl")) {
            wipl = true;
        } else if (a == QLatin1String("--out")) {
            if (!value(out)) return usage(QStringLiteral("--out ohne Datei."));
        } else {
            return usage(QStringLiteral("Unbekannte Angabe: %1").arg(a));
        }
    }
    // Both sides are true when neither option was given and both are false when both were, so
    // equality catches the two wrong cases at once.
    if (templateFile.isEmpty() == (reportNr == 0))
        return usage(QStringLiteral("Genau eine der Angaben --template und --report ist nötig."));
    if (dataDir.isEmpty() || out.isEmpty()) return usage(QStringLiteral("--db und --out sind nötig."));
    const bool png = out.endsWith(QLatin1String(".png"), Qt::CaseInsensitive);
    TExportFormat format = TExportFormat::Pdf;
    // PNG has its own writer further down and skips this lookup; for other endings ExportFormatOf
    // sets format or the run stops here.
    if (!png && !ExportFormatOf(out, format))
        return usage(QStringLiteral(
            "--out muss auf .pdf oder .png enden (oder .rtf, .htm, .xhtml.htm, .txt, .xlsx, .jpg)."));

    QTextStream o(stdout);
    try {
        if (!QFileInfo(dataDir).isDir())
            throw EReportError(QStringLiteral("Der Datenordner %1 ist nicht vorhanden.").arg(dataDir));
        const QDir dir(dataDir);
        std::unique_ptr<TReport> report;
        // The connection to BERICHTE.FDB lives only in this block and is gone before TARVION.FDB
        // is opened. The template text is copied into a QString before the query closes and the
        // transaction rolls back, so the report can be built from it afterwards.
        if (reportNr > 0) {
            TIBDatabase rdb;
            TIBTransaction rtr;
            openDatabase(rdb, rtr, dir.filePath(QStringLiteral("BERICHTE.FDB")));
            TIBQuery q(&rdb);
            q.SetSQL(QStringLiteral("select REPORT from QRREPORT where NR = :NR"));
            q.ParamByName(QStringLiteral("NR")).SetAsInteger(reportNr);
            q.Open();
            // NR selects the report, so Eof straight after Open means that no such row exists.
            if (q.Eof()) throw EReportError(QStringLiteral("Bericht %1 ist nicht vorhanden.").arg(reportNr));
            const QString text = q.FieldByName(QStringLiteral("REPORT")).AsString();
            q.Close();
            rtr.Rollback();
            report = TReport::FromXml(text, QString::number(reportNr));
        } else {
            report = TReport::FromFile(templateFile);
        }
        TIBDatabase db;
        TIBTransaction tr;
        openDatabase(db, tr, dir.filePath(QStringLiteral("TARVION.FDB")));
        // The template's own queries read as the program's preview reads them: through an attachment
        // of their own that may only read.
        TIBDatabase leser;
        TIBTransaction leserTr;
        // Linked by hand instead of through openDatabase, because that function would log in with
        // the program's own user. The parameters come from BerichtLeserParams and must be set
        // before Open.
        leserTr.SetDefaultDatabase(&leser);
        leser.DefaultTransaction = &leserTr;
        leser.DatabaseName = db.DatabaseName;
        leser.Params = TConstants::BerichtLeserParams(db.DatabaseName, db.Param(QStringLiteral("user_name")),
                                                      db.Param(QStringLiteral("password")));
        try {
            leser.Open();
        } catch (const EDatabaseError& e) {
            throw anmeldungAbgelehnt(e, leser.DatabaseName, true);
        }
        TReportContext ctx;
        ctx.database = &leser;
        ctx.params = params;
        // The statement rows as the statement run opens them for its preview.
        std::vector<std::unique_ptr<TIBQuery>> statement;
        ctx.resolveDataset = [&](const QString& name) -> TDataSet* {
            // A table name cannot be a bind parameter, so it goes into the SQL text. The suffix
            // has just two fixed values, giving NKMASTER or NKMASTER_WIPL, while the house number
            // stays a real parameter.
            const QString suffix = wipl ? QStringLiteral("_WIPL") : QString();
            QString sql;
            if (name.compare(QLatin1String("NKMasterIBDataSet"), Qt::CaseInsensitive) == 0)
                sql = QStringLiteral("select * from NKMASTER%1 where ONR = :IONR order by KNR").arg(suffix);
            else if (name.compare(QLatin1String("NKDetailIBDataSet"), Qt::CaseInsensitive) == 0)
                sql = QStringLiteral("select * from NKDETAIL%1 where ONR = :IONR order by "
                                     "ONR,KNR,HAUPT_NR,EAR,ABRNR,KANRS,NR")
                          .arg(suffix);
            else
                return nullptr;
            // Runs on db and its transaction, not on the reader attachment that ctx.database names
            // for the template's own queries.
            auto q = std::make_unique<TIBQuery>(&db, &tr);
            q->SetSQL(sql);
            // A missing or non-numeric IONR becomes 0, so the query then looks for house 0 instead
            // of reporting an error. The key is matched with exact case, unlike the dataset names
            // above.
            q->ParamByName(QStringLiteral("IONR")).SetAsInteger(params.value(QStringLiteral("IONR")).toInt());
            statement.push_back(std::move(q));
            return statement.back().get();
        };
        const std::shared_ptr<TReportPages> pages = GenerateReport(*report, ctx);
        if (!pages) throw EReportError(QStringLiteral("Der Bericht wurde nicht gedruckt."));
        if (png) {
            const QStringList files = WriteReportPng(*pages, out);
            for (int i = 0; i < files.size(); ++i)
                o << "Seite " << i + 1 << ": " << files[i] << '\n';
        } else {
            // The list may hold fewer files than there are pages: if three pages go into one file,
            // value falls back to the first entry and three lines show the same name. The list
            // must not be empty, because files.first() is evaluated for each page.
            const QStringList files = ExportReportPages(*pages, format, out);
            for (int i = 0; i < pages->PageCount(); ++i)
                o << "Seite " << i + 1 << ": " << files.value(i, files.first()) << '\n';
        }
    } catch (const EReportError& e) {
        QTextStream(stderr) << e.Message() << '\n';
        return 1;
    } catch (const EIBError& e) {
        // This handler has to stand before the one for EDatabaseError, since handlers are tried in
        // order and the more general type would take the error first. It prints the Firebird code
        // without the engine's text.
        QTextStream(stderr) << "Die Datenbank hat das Lesen abgelehnt (Firebird-Fehler " << e.IBErrorCode()
                            << ").\n";
        return 1;
    } catch (const EDatabaseError& e) {
        QTextStream(stderr) << "Datenbankfehler: " << e.Message() << '\n';
        return 1;
    } catch (const std::exception& e) {
        // Catches what the database and report types above do not cover, and reads the bytes of
        // what() in the local encoding.
        QTextStream(stderr) << "Fehler: " << QString::fromLocal8Bit(e.what()) << '\n';
        return 1;
    }
    return 0;
}
