// Times the report engine on 500 one-page statements' worth of pages: a template with a master row
// per statement (new page before each) and a linked sub-detail of 40 lines with amounts, masks and
// a sum per statement, generated and written as a PDF/A-1b file. Prints the times and pages per
// second; the exit code is 1 when generating and writing take more than 20 s or the page count is
// not 500.
//
// bench_report [output.pdf]

#include "platform/db/IBDatabase.h"
#include "platform/db/IBQuery.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportOutput.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Serves both as the number of master rows and as the expected page count, because each statement
// has to fit on one page.
constexpr int kMaster = 500;
// Taking the band heights as declared, the page leaves 297 - 30 mm margins - 10 mm header - 5 mm
// footer = 252 mm. A statement needs 40 + 6 + 40 * 4.5 + 8 = 234 mm, so up to 44 lines fit. More
// lines would spill onto a second page and break the page count check.
constexpr int kLines = 40;
// Applies to generating plus writing the PDF; creating and filling the database does not count.
constexpr double kLimitSeconds = 20;

// The raw string needs its own delimiter, since expressions such as STR(M.KNR)" contain the two
// characters that would end a plain one. The column names here must match the tables made in fill.
// The link KNR=KNR ties the lines to their statement, and the sum restarts with the Summe band.
const char* const kTemplate = R"~(<report name="Bench" title="Abrechnungen">
  <page width="210" height="297" left="20" top="15" right="15" bottom="15"/>
  <font family="Liberation Sans" size="9"/>
  <dataset name="M"><sql>select KNR, NAME, STRASSE, ORT, VON, BIS from MASTER order by KNR</sql></dataset>
  <dataset name="D"><sql>select KNR, NR, TEXT, GESAMT, ANTEIL, BETRAG from DETAIL order by KNR, NR</sql></dataset>
  <band kind="pageheader" name="Kopf" height="10">
    <label left="0" top="0" width="100" height="5" caption="Nebenkostenabrechnung"/>
    <sysdata left="125" top="0" width="50" height="5" align="right" data="pageofcount" caption="Seite "/>
    <shape left="0" top="6" width="175" height="1" shape="hline"/>
  </band>
  <band kind="detail" name="Konto" height="40" dataset="M" newPageBefore="true">
    <field left="0" top="0" width="100" height="5" font-style="bold" dataset="M" field="NAME"/>
    <field left="0" top="5" width="100" height="5" dataset="M" field="STRASSE"/>
    <field left="0" top="10" width="100" height="5" dataset="M" field="ORT"/>
    <expression left="100" top="0" width="75" height="5" align="right" expression="'Konto ' + STR(M.KNR)"/>
    <expression left="0" top="20" width="175" height="5" expression="'Abrechnungszeitraum ' + STR(M.VON) + ' bis ' + STR(M.BIS)"/>
    <memo left="0" top="26" width="175" height="8" wordwrap="true" stretch="true">Sehr geehrte Damen und Herren,
nachfolgend erhalten Sie die Abrechnung der Betriebskosten für den genannten Zeitraum.</memo>
  </band>
  <band kind="subdetailheader" name="Spalten" height="6">
    <label left="0" top="0" width="80" height="5" font-style="bold" caption="Kostenart"/>
    <label left="80" top="0" width="30" height="5" font-style="bold" align="right" caption="Gesamt"/>
    <label left="110" top="0" width="30" height="5" font-style="bold" align="right" caption="Anteil"/>
    <label left="140" top="0" width="35" height="5" font-style="bold" align="right" caption="Betrag"/>
  </band>
  <band kind="subdetail" name="Zeile" height="4.5" dataset="D" master="Konto" link="KNR=KNR" header="Spalten" footer="Summe">
    <field left="0" top="0" width="80" height="4.5" dataset="D" field="TEXT"/>
    <field left="80" top="0" width="30" height="4.5" align="right" dataset="D" field="GESAMT" mask="#,##0.00 €"/>
    <field left="110" top="0" width="30" height="4.5" align="right" dataset="D" field="ANTEIL" mask="#,##0.0000"/>
    <field left="140" top="0" width="35" height="4.5" align="right" dataset="D" field="BETRAG" mask="#,##0.00 €;-#,##0.00 €;-"/>
  </band>
  <band kind="subdetailfooter" name="Summe" height="8">
    <label left="0" top="1" width="80" height="5" font-style="bold" caption="Summe Ihrer Kosten"/>
    <expression left="140" top="1" width="35" height="5" font-style="bold" align="right" expression="SUM(D.BETRAG)" mask="#,##0.00 €" reset="Summe"/>
  </band>
  <band kind="pagefooter" name="Fuss" height="5">
    <sysdata left="0" top="0" width="175" height="4" font-size="7" align="center" data="title" caption="Tarvion – "/>
  </band>
</report>)~";

// Creates both tables and inserts 500 master and 20000 detail rows. The caller must have started
// tr; on return it is committed and no longer active.
void fill(TIBDatabase& db, TIBTransaction& tr) {
    db.ExecuteImmediate(
        "create table MASTER (KNR integer not null primary key, NAME varchar(80), STRASSE varchar(80), "
        "ORT varchar(80), VON date, BIS date)",
        &tr);
    db.ExecuteImmediate(
        "create table DETAIL (KNR integer, NR integer, TEXT varchar(80), GESAMT numeric(18,2), "
        "ANTEIL numeric(18,4), BETRAG numeric(18,2))",
        &tr);
    // Firebird lets rows be inserted into a new table only after the transaction that created it
    // has been committed, so the inserts run in a second one.
    tr.Commit();
    tr.StartTransaction();
    // Both statements are set once before the loops; each row only changes the parameters.
    TIBQuery m(&db, &tr), d(&db, &tr);
    m.SetSQL("insert into MASTER values (:KNR, :NAME, :STRASSE, :ORT, :VON, :BIS)");
    d.SetSQL("insert into DETAIL values (:KNR, :NR, :TEXT, :GESAMT, :ANTEIL, :BETRAG)");
    for (int i = 0; i < kMaster; ++i) {
        // Runs from 100100 to 150000 in steps of 100, so the primary key stays unique.
        const int knr = 100000 + (i + 1) * 100;
        m.ParamByName("KNR").SetAsInteger(knr);
        m.ParamByName("NAME").SetAsString(QStringLiteral("Bewohnerin Nummer %1").arg(i + 1));
        // House numbers run from 1 to 90 and then repeat: i = 90 gives 1 again.
        m.ParamByName("STRASSE").SetAsString(QStringLiteral("Lindenallee %1").arg(i % 90 + 1));
        m.ParamByName("ORT").SetAsString(QStringLiteral("50968 Köln"));
        m.ParamByName("VON").SetAsDate(QDate(2025, 1, 1));
        m.ParamByName("BIS").SetAsDate(QDate(2025, 12, 31));
        m.ExecSQL();
        for (int n = 0; n < kLines; ++n) {
            d.ParamByName("KNR").SetAsInteger(knr);
            d.ParamByName("NR").SetAsInteger(n + 1);
            d.ParamByName("TEXT").SetAsString(QStringLiteral("Kostenart %1 Gebäudereinigung").arg(n + 1));
            // Amounts are built from scaled integers, so no binary rounding gets in: n = 0 gives
            // 1234.56 and n = 39 gives 1624.95.
            d.ParamByName("GESAMT").SetAsCurrency(Currency::FromScaled(123456 + n * 1001, 2));
            // The scale of 4 matches numeric(18,4) and the four decimals of the mask; values go
            // from 0.2140 to 0.2639.
            d.ParamByName("ANTEIL").SetAsCurrency(Currency::FromScaled(2140 + i, 4));
            // Gives -10.00 for the first line of the first statement and at most (499 * 37 + 39 *
            // 101 - 1000) / 100 = 214.02, so the negative part of the mask is used too.
            d.ParamByName("BETRAG").SetAsCurrency(Currency::FromScaled((i * 37 + n * 101) % 50000 - 1000, 2));
            d.ExecSQL();
        }
    }
    tr.Commit();
}

} // namespace

int main(int argc, char** argv) {
    // Must be set before the application object exists, which picks its platform plugin on
    // construction. A value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Declared outside the try block so that the database objects are destroyed before the
    // directory holding their file is removed.
    QTemporaryDir dir;
    // Without an argument the PDF lies in the temporary directory and disappears at the end; pass
    // a path to keep it.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : dir.filePath("bench.pdf");
    try {
        const QString file = dir.filePath("BENCH.FDB");
        TIBDatabase::CreateDatabase(file, "SYSDBA", QString());
        TIBDatabase db;
        // Declared after db, so it is destroyed first while the database it refers to still
        // exists.
        TIBTransaction tr(&db);
        db.DefaultTransaction = &tr;
        db.DatabaseName = file;
        // The connection exchanges text as UTF-8, which the umlauts in the test data rely on.
        db.Params << "user_name=SYSDBA"
                  << "lc_ctype=UTF8";
        db.Open();
        tr.StartTransaction();
        fill(db, tr);

        auto report = TReport::FromXml(QString::fromUtf8(kTemplate), "Bench");
        TReportContext ctx;
        ctx.database = &db;
        // Started only here, so filling the tables and parsing the template stay out of the
        // measurement.
        QElapsedTimer t;
        t.start();
        const auto pages = GenerateReport(*report, ctx);
        const double genS = t.nsecsElapsed() / 1e9;
        // Restarted so that the PDF time does not contain the generating time; the two are added
        // below.
        t.restart();
        WriteReportPdf(*pages, out);
        const double pdfS = t.nsecsElapsed() / 1e9;
        const double total = genS + pdfS;
        std::printf("%d master rows x %d lines: %d pages\n", kMaster, kLines, pages->PageCount());
        // Megabytes are counted as 10^6 bytes. At the time limit, 500 pages in 20 s would be 25
        // pages per second.
        std::printf("generate %.2f s, PDF %.2f s (%.1f MB), total %.2f s: %.1f pages per second\n", genS,
                    pdfS, QFileInfo(out).size() / 1e6, total, pages->PageCount() / total);
        // Catches both an overflowing statement and a blank page before the first one, which would
        // give 501. Checked before the time, so a wrong count is reported first.
        if (pages->PageCount() != kMaster) {
            std::printf("FAIL: expected %d pages\n", kMaster);
            return 1;
        }
        if (total > kLimitSeconds) {
            std::printf("FAIL: more than %.0f s\n", kLimitSeconds);
            return 1;
        }
        std::printf("OK (limit %.0f s)\n", kLimitSeconds);
    } catch (const EReportError& e) {
        // Errors from the report or the database end with the same exit code as a missed limit;
        // the text on stderr tells them apart.
        std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
        return 1;
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
        return 1;
    }
    return 0;
}
