// tarvion-report on a data folder of its own: the owners' templates read the statement rows of the
// house given as IONR, the business plan with --wipl from the business-plan tables. Without the
// program's adaptation every band prints as the template lays it out.

#include "tests/support/DriveOrdner.h"
#include "tests/support/Warten.h"

#include <QRegularExpression>

namespace {

// Checks a separate report program from outside: rows for one house go into the statement and plan
// tables, the program renders a template to PDF, and the PDF's text is searched for the expected
// amounts. The text helper reduces each run of blanks and tabs to one blank, so a label and its
// column values match as one phrase, while line breaks stay and a phrase must stand on one line.
QString pdfText(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(testsupport::kWarteGrenzeMs);
    QString s = QString::fromUtf8(p.readAllStandardOutput());
    s.replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
    return s;
}

TEST(HgWerkzeug, OwnersTemplatesReadTheStatementRowsOfTheHouse) {
    testsupport::TDriveOrdner o;
    ASSERT_TRUE(o.Anlegen());
    // Clears house 997 from all four tables first, so the sums below come from the inserted rows
    // alone.
    for (const char* t : {"NKMASTER", "NKDETAIL", "NKMASTER_WIPL", "NKDETAIL_WIPL"})
        o.exec(QStringLiteral("delete from %1 where ONR = 997").arg(QString::fromLatin1(t)));
    // The negative result is what prints as a payment due: -360.49 becomes "Nachzahlung 360,49 €",
    // without its sign.
    o.exec("insert into NKMASTER (ONR, KNR, NAME, ADR, WSYMBOL, GESERG, HAUSGVZ) values (997, 200100, "
           "'Bernd Berg', 'Herrn Bernd Berg', '€', -360.49, 300)");
    o.exec("insert into NKDETAIL (NR, ONR, KNR, HAUPT_NR, EAR, ABRNR, KANRS, KNAME, KGESAMT, KANTEIL) values "
           "(1, 997, 200100, 1, 1, 1, '40000', 'Hausmeister', 1200, 362.96)");
    o.exec("insert into NKMASTER_WIPL (ONR, KNR, NAME, ADR, WSYMBOL, HGNEUVZ) values (997, 200100, "
           "'Bernd Berg', 'Herrn Bernd Berg', '€', 250)");
    o.exec("insert into NKDETAIL_WIPL (NR, ONR, KNR, HAUPT_NR, EAR, ABRNR, KANRS, KNAME, KGESAMT, KANTEIL) "
           "values (1, 997, 200100, 1, 1, 1, '40000', 'Hausmeister geplant', 1300, 393.21)");
    const auto render = [&](int nr, bool bWipl) {
        const QString out = o.root.filePath(QStringLiteral("%1.pdf").arg(nr));
        QStringList args{
            "render",   "--template", QStringLiteral(TARVION_SOURCE_DIR "/reports/SKRIPTE/%1.qr2").arg(nr),
            "--db",     o.daten,      "--param",
            "IONR=997", "--out",      out};
        if (bWipl) args << "--wipl";
        QProcess p;
        p.start(TARVION_BUILD_DIR "/tarvion-report", args);
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
        // lambda returns a QString.
        EXPECT_TRUE(p.waitForFinished(testsupport::kWarteGrenzeMs));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        const QString kopie = qEnvironmentVariable("HG_PDF_DIR"); // to look at
        // QFile::copy does not overwrite, so a copy left by an earlier run stays as it was.
        if (!kopie.isEmpty()) QFile::copy(out, kopie + QStringLiteral("/tool-%1.pdf").arg(nr));
        return pdfText(out);
    };
    const QString s = render(110, false);
    EXPECT_TRUE(s.contains("1. Hausgeldabrechnung")) << s.toStdString();
    EXPECT_TRUE(s.contains("Hausmeister 1.200,00")) << s.toStdString();
    EXPECT_TRUE(s.contains("Summe Hausgeldabrechnung 1.200,00 362,96")) << s.toStdString();
    EXPECT_TRUE(s.contains("Nachzahlung 360,49 €")) << s.toStdString();
    // Only the plan row carries this word, so its absence shows that a run without --wipl left
    // that row out.
    EXPECT_FALSE(s.contains("geplant"));
    const QString w = render(120, true);
    EXPECT_TRUE(w.contains("Wirtschaftsplan")) << w.toStdString();
    // 1300 and 393.21 stand only in the plan table; the statement row would give 1.200,00 and
    // 362,96.
    EXPECT_TRUE(w.contains("Summe Wirtschaftsplan 1.300,00 393,21")) << w.toStdString();
    EXPECT_TRUE(w.contains("250,00 €")) << w.toStdString();
}

} // namespace
