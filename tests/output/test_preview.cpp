// The preview window on the probe template of house 997: the template store's preview loop, paging,
// zoom, search, printing to a PDF file, export with the save dialog, and the settings written on close.

#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "output/prevform2.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/FileDlg.h"
#include "platform/ui/MsgDlg.h"
#include "tests/support/CoreEnv.h"
#include "tests/support/Warten.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using testsupport::CoreEnv;

namespace {

// Runs pdfinfo on the file and takes the number after "Pages:". Without such a line, for instance
// when the tool did not start or the file is no PDF, the result is -1, which matches no real page
// count.
int pdfPages(const QString& file) {
    QProcess p;
    p.start("pdfinfo", {file});
    p.waitForFinished(testsupport::kWarteGrenzeMs);
    const auto m = QRegularExpression("Pages:\\s+(\\d+)").match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Fixture that opens the real preview window on a stored probe template. The ini path and the
// preview, save and print hooks outlive a single test, so SetUp or the test body sets them and
// TearDown puts them back.
class Preview : public ::testing::Test {
protected:
    void SetUp() override {
        env = std::make_unique<CoreEnv>();
        savedIni = IniPfad;
        // Points the settings path into the temporary directory, so a test does not work on the
        // path that was set before; TearDown restores the saved one.
        IniPfad = dir.filePath("Benutzer/");
        QDir().mkpath(IniPfad);
        QFile f(TARVION_SOURCE_DIR "/reports/probe.xml");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        probe = QString::fromUtf8(f.readAll());
        // The tests rely on these values: previewLoop("TProbe") returns 900, and the name becomes
        // the window title and the proposed export file name.
        store(900, "TProbe", "Probe: Konten/Buchungen", probe);
        Vars->iAktObj = 997;
        SetReportPreviewInterface(std::make_shared<TQRMyPreviewInterface>());
    }
    // The tests' save and print responders capture local variables of the test body by reference,
    // so they must be gone before the next test runs.
    void TearDown() override {
        SetReportPreviewInterface(nullptr);
        SetSaveDialogResponder({});
        SetPrintDialogResponder({});
        IniPfad = savedIni;
        env.reset();
    }
    void store(int nr, const QString& typ, const QString& name, const QString& text) {
        env->ReportSpeichern(nr, typ, name, text);
    }
    // Runs the list path's preview loop; `inPreview` drives the modal window, which it must close.
    int previewLoop(const QString& typ, const std::function<void(TPreviewForm2&)>& inPreview) {
        // Waits for the modal window (the loop lets pending events run before it opens it).
        QTimer timer;
        QElapsedTimer seit;
        seit.start();
        // mActivatePrinter blocks while the window is open, so the window is driven from this
        // timer, which fires inside the modal event loop. The captured locals stay valid because
        // they live until that call returns.
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto* w = qobject_cast<TPreviewForm2*>(QApplication::activeModalWidget());
            if (!w) {
                // A tick without a preview window just waits for the next one; after the time
                // limit the test is marked as failed and the polling ends.
                if (seit.hasExpired(testsupport::kWarteGrenzeMs)) {
                    timer.stop();
                    ADD_FAILURE() << "no preview window";
                }
                return;
            }
            // Stopped before the callback, so inPreview runs once per call of previewLoop.
            timer.stop();
            inPreview(*w);
            // An ASSERT in inPreview leaves just that callback, so control still gets here.
            // Without the close, the modal call would not return and the test would hang.
            if (w->isVisible()) w->close();
        });
        // Must be started before the next line, which does not return until the window is closed.
        timer.start(10);
        return Vars->mActivatePrinter(typ, &dlg);
    }
    std::unique_ptr<CoreEnv> env;
    QTemporaryDir dir;
    QString savedIni, probe;
    // Shared by all previews of a test, which lets a test look at the printer settings while the
    // window is open.
    TReportDesignerDialog dlg;
};

TEST_F(Preview, PagingZoomAndSearchOnTheProbe) {
    int pages = 0;
    Vars->iBerichtZoomFaktor = 305; // not taken over: the list path starts fitted to the width anyway
    const int nr = previewLoop("TProbe", [&](TPreviewForm2& w) {
        EXPECT_EQ(w.windowTitle(), "Probe: Konten/Buchungen");
        pages = w.QRPreview1->PageCount();
        // With at least three pages, page 2 is neither the first nor the last, so the steps below
        // reach three different pages.
        ASSERT_GE(pages, 3);
        EXPECT_EQ(w.dxBarStaticSeite->text(), QStringLiteral("Seite 1 von %1").arg(pages));
        EXPECT_FALSE(w.BtnFirstPage->isEnabled());
        EXPECT_FALSE(w.BtnPrevPage->isEnabled());
        EXPECT_TRUE(w.BtnNextPage->isEnabled());
        w.BtnNextPage->click();
        EXPECT_EQ(w.dxBarStaticSeite->text(), QStringLiteral("Seite 2 von %1").arg(pages));
        w.BtnLastPage->click();
        EXPECT_EQ(w.QRPreview1->CurrentPage(), pages);
        EXPECT_FALSE(w.BtnNextPage->isEnabled() || w.BtnLastPage->isEnabled());
        w.BtnFirstPage->click();
        EXPECT_EQ(w.QRPreview1->CurrentPage(), 1);
        // Zoom steps of 20 and their texts.
        w.QRPreview1->SetZoom(100);
        w.dxBarButton1->click();
        EXPECT_EQ(w.QRPreview1->Zoom(), 120);
        EXPECT_EQ(w.dxBarStaticZoom->text(), "120%");
        EXPECT_EQ(w.StatusZoom->text(), "Zoom: 120%");
        w.dxBarButtonZoomKLeiner->click();
        w.dxBarButtonZoomKLeiner->click();
        // Two steps down from 120: 120 - 20 - 20 = 80.
        EXPECT_EQ(w.QRPreview1->Zoom(), 80);
        // Search: Yilmaz lives on a later page; case matters only when ticked.
        w.dxBarLargeButtonTextSuchen->click();
        // Written in lower case on purpose: it has to match while the case box is not ticked and
        // must find nothing once it is.
        w.EnterEditSuche->setText("yilmaz");
        w.cxButtonSuchen->click();
        ASSERT_TRUE(w.SearchResultBox->isEnabled());
        ASSERT_GE(w.SearchResultBox->count(), 1);
        const QString first = w.SearchResultBox->item(0)->text();
        EXPECT_TRUE(first.startsWith("Seite  ")) << first.toStdString();
        w.SearchResultBox->setCurrentRow(0);
        // "Seite  " with its two blanks is 7 characters long, so mid(7) is the page number: "Seite
        // 4" gives 4. Selecting the row must have moved the preview to that page.
        EXPECT_EQ(w.QRPreview1->CurrentPage(), first.mid(7).toInt());
        w.CheckBoxGrossKleinschreibung->setChecked(true);
        w.cxButtonSuchen->click();
        EXPECT_EQ(w.SearchResultBox->count(), 1);
        // The count of 1 alone could also be a single hit; the text and the disabled box show that
        // the one row is the message.
        EXPECT_EQ(w.SearchResultBox->item(0)->text(), "Keine Treffer");
        EXPECT_FALSE(w.SearchResultBox->isEnabled());
        // Differs from the 305 set at the start and from the 80 reached above, so the value
        // checked after closing can come from nothing but this last zoom.
        w.QRPreview1->SetZoom(140);
    });
    EXPECT_EQ(nr, 900);
    EXPECT_EQ(Vars->iReportPreviewResult, 0);
    // Closing wrote the template number under the type and the zoom.
    TIniFile ini(TarvionIniDatei());
    EXPECT_EQ(ini.ReadInteger("Berichtvorein", "TProbe", 0), 900);
    EXPECT_EQ(ini.ReadInteger("Berichtvorein", "ZoomFaktor", 0), 140);
    EXPECT_EQ(Vars->iBerichtZoomFaktor, 140);
}

TEST_F(Preview, TypeKeysAndTheListsPreferredNumbers) {
    store(12, "TBewAbrPrMiet", "Abrechnung", probe);
    store(296, "TBBankAdrDlg", "Adressen", probe);
    // A second template of the same type with a lower number, so that 296 is not chosen merely for
    // being the lowest or the only one.
    store(295, "TBBankAdrDlg", "Adressen alt", probe);
    // The trailing blank belongs to the type: the template is looked up with it, while the ini key
    // checked below is written without it.
    store(13, "TObjList ", "Liste", probe);
    EXPECT_EQ(previewLoop("TBBankAdrDlg", [](TPreviewForm2&) {}), 296);
    EXPECT_EQ(previewLoop("TBewAbrPrMiet", [](TPreviewForm2&) {}), 12);
    EXPECT_EQ(previewLoop("TObjList ", [](TPreviewForm2&) {}), 13);
    TIniFile ini(TarvionIniDatei());
    // The choice for "TBewAbrPrMiet" is kept under the shorter key "TBewAbrPr". The default 0
    // makes a missing entry fail the check.
    EXPECT_EQ(ini.ReadInteger("Berichtvorein", "TBewAbrPr", 0), 12);
    EXPECT_EQ(ini.ReadInteger("Berichtvorein", "TObjList", 0), 13);
    EXPECT_EQ(ini.ReadInteger("Berichtvorein", "TBBankAdrDlg", 0), 296);
    // No template of the type: a message, no loop.
    TMsgDlgRecorder rec;
    // Called directly and not through previewLoop, since no window opens that would have to be
    // driven.
    EXPECT_EQ(Vars->mActivatePrinter("TBZaehler", &dlg), -1);
    EXPECT_EQ(rec.texts(), QStringList{"Kein Bericht vorhanden. Ausdruck nicht möglich."});
}

TEST_F(Preview, PrintToAPdfFileAndExport) {
    const QString pdf = dir.filePath("druck.pdf");
    // Takes the place of the print dialog: sends the output to a PDF file and returns true, as if
    // the user had confirmed.
    SetPrintDialogResponder([&](QPrinter& p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
        return true;
    });
    QList<TSaveDialogRequest> asked;
    QString target;
    int filter = 1;
    // target and filter are captured by reference, so each click on export gets the values set
    // just before it; the requests are kept for the checks at the end.
    SetSaveDialogResponder([&](const TSaveDialogRequest& req) {
        asked << req;
        TSaveDialogResult r;
        r.Accepted = true;
        r.FileName = target;
        r.FilterIndex = filter;
        return r;
    });
    int pages = 0;
    TMsgDlgRecorder rec;
    previewLoop("TProbe", [&](TPreviewForm2& w) {
        pages = w.QRPreview1->PageCount();
        w.BtnPrintOptions->click(); // "Drucker" alone never prints
        EXPECT_FALSE(QFile::exists(pdf));
        w.BtnPrint->click();
        target = dir.filePath("export.htm");
        filter = 4; // the second .htm filter: XHTML
        w.BtnExport->click();
        // The directory "fehlt" is never created, so the file cannot be written and the export has
        // to report it.
        target = dir.filePath("fehlt/export.pdf");
        filter = 1;
        w.BtnExport->click();
    });
    EXPECT_EQ(pdfPages(pdf), pages);
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].FileName, "Probe Konten Buchungen"); // "/" a blank, ": " one blank
    EXPECT_EQ(asked[0].Filters.size(), 7);
    // FilterIndex counts from 1 and this list from 0, so the index 4 chosen above is entry 3.
    EXPECT_EQ(asked[0].Filters[3], "Extended HyperText Markup Language (*.htm)");
    QFile x(dir.filePath("export.htm"));
    ASSERT_TRUE(x.open(QIODevice::ReadOnly));
    EXPECT_TRUE(x.readAll().startsWith("<?xml"));
    // The single message belongs to the failed export; the print and the XHTML export before it
    // report nothing.
    ASSERT_EQ(rec.count(), 1);
    EXPECT_EQ(rec.last().Text,
              "Der Bericht konnte nicht in die Datei " + dir.filePath("fehlt/export.pdf") +
                  " exportiert werden!\r\nBitte überprüfen Sie, ob die Datei von einem anderen "
                  "Programm verwendet wird\r\noder ob für das Zielverzeichnis Schreibrechte vorhanden sind.");
}

// The print dialog's page range is printed; a range beyond the report prints nothing; an export onto
// a file another program holds locked warns and leaves the file alone.
TEST_F(Preview, PageRangeAndAFileInUse) {
    const QString pdf = dir.filePath("bereich.pdf");
    // Captured by reference: the first print asks for pages 2 to 3, the second for the values
    // assigned before its click.
    int von = 2, bis = 3;
    SetPrintDialogResponder([&](QPrinter& p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
        p.setPrintRange(QPrinter::PageRange);
        p.setFromTo(von, bis);
        p.setCopyCount(2);
        return true;
    });
    const QString gesperrt = dir.filePath("offen.pdf");
    {
        // Known content, compared at the end to show that the refused export did not touch the
        // file.
        QFile f(gesperrt);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("vom Betrachter geöffnet");
    }
    SetSaveDialogResponder([&](const TSaveDialogRequest&) {
        TSaveDialogResult r;
        r.Accepted = true;
        r.FileName = gesperrt;
        r.FilterIndex = 1;
        return r;
    });
    TMsgDlgRecorder rec;
    int pages = 0;
    QString seite1;
    previewLoop("TProbe", [&](TPreviewForm2& w) {
        pages = w.QRPreview1->PageCount();
        w.BtnPrint->click();
        EXPECT_EQ(dlg.Printer().copyCount(), 1); // back to one copy after printing
        QProcess p;
        // Extracts the text of the PDF's first page to standard output. That page must be page 2
        // of the report, which its "Seite 2 von ..." line proves below.
        p.start("pdftotext", {"-f", "1", "-l", "1", pdf, "-"});
        p.waitForFinished(testsupport::kWarteGrenzeMs);
        seite1 = QString::fromUtf8(p.readAllStandardOutput());
        // Pages 2 to 3 make 3 - 2 + 1 = 2 pages; the two copies asked for do not double the pages
        // in the file.
        EXPECT_EQ(pdfPages(pdf), 2);
        // Removed so that a file found at the end could only come from the second print.
        QFile::remove(pdf);
        von = 50;
        bis = 60;
        w.BtnPrint->click();
        // Held by another program with an exclusive lock.
        const int fd = ::open(QFile::encodeName(gesperrt).constData(), O_RDONLY);
        ASSERT_GE(fd, 0);
        // A flock lock belongs to the open file description, so this descriptor also conflicts
        // with another open of the file in the same process and can play the other program.
        // LOCK_NB fails at once instead of waiting. The lock has to last until the export click
        // has returned.
        ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        w.BtnExport->click();
        ::close(fd);
    });
    ASSERT_GE(pages, 3);
    EXPECT_TRUE(seite1.contains(QStringLiteral("Seite 2 von %1").arg(pages))) << seite1.toStdString();
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(rec.texts(),
              QStringList({QStringLiteral(
                               "Der gewählte Seitenbereich (Seite 50 bis 60) liegt nicht im Bericht mit %1 "
                               "Seiten. Es wurde nichts gedruckt.")
                               .arg(pages),
                           "Die Datei " + gesperrt +
                               " wird von einem anderen Prozess verwendet. Speichern nicht möglich!"}));
    QFile f(gesperrt);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), "vom Betrachter geöffnet");
}

// A process that still runs (a process that has ended but was not yet collected does not).
bool laeuft(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    // The entry is missing once the process has ended and been collected.
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray stat = f.readAll();
    // The program name stands in parentheses and may itself contain ")", hence the last one. The
    // state letter follows two places on: in "123 (sh) S 1" the bracket is at 7 and the S at 9; Z
    // marks an ended process not yet collected.
    const qsizetype ende = stat.lastIndexOf(')');
    return ende > 0 && stat.size() > ende + 2 && stat[ende + 2] != 'Z';
}

// LibreOffice's stand-in: its conversion runs in a process of its own and writes the RTF file once the
// file RTF_WEITER exists (at most five minutes); the stand-in writes its own and that process's number.
constexpr char kOfficeSkript[] = R"(#!/bin/sh
for a; do odt=$a; done
(i=0; while [ ! -e "$RTF_WEITER" ] && [ $i -lt 6000 ]; do sleep 0.05; i=$((i+1)); done
 [ -e "$RTF_WEITER" ] && printf '{\\rtf1 Bericht}' > "${odt%.odt}.rtf") &
printf '%s %s' $$ $! > "$RTF_LAEUFT.neu" && mv "$RTF_LAEUFT.neu" "$RTF_LAEUFT"
wait
)";

// The RTF export waits for LibreOffice as long as it works, in a modal window with "Abbrechen"; the
// button ends LibreOffice with the processes it started, and nothing is written or reported.
TEST_F(Preview, RtfExportWaitsForLibreOfficeAndItsCancelEndsIt) {
    const QString office = dir.filePath("soffice");
    {
        QFile f(office);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kOfficeSkript);
    }
    QFile::setPermissions(office, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString laeuftDatei = dir.filePath("laeuft"), weiter = dir.filePath("weiter");
    qputenv("TARVION_SOFFICE", QFile::encodeName(office));
    qputenv("RTF_LAEUFT", QFile::encodeName(laeuftDatei));
    qputenv("RTF_WEITER", QFile::encodeName(weiter));
    QString target;
    SetSaveDialogResponder([&](const TSaveDialogRequest&) {
        TSaveDialogResult r;
        r.Accepted = true;
        r.FileName = target;
        r.FilterIndex = 2;
        return r;
    });
    struct Fall {
        const char* name;
        bool abbrechen;
    } faelle[] = {{"LibreOffice ends", false}, {"cancelled", true}};
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        // Leftovers of the previous case would spoil this one: an old "laeuft" names processes
        // that have ended, an old "weiter" lets the conversion finish at once.
        QFile::remove(laeuftDatei);
        QFile::remove(weiter);
        // Each case gets its own file, here "LibreOffice_ends.rtf" and "cancelled.rtf", so the
        // check that a cancelled export leaves no file cannot meet the first case's result.
        target = dir.filePath(QString::fromLatin1(fall.name).replace(' ', '_') + ".rtf");
        TMsgDlgRecorder rec;
        QString titel, knopf, text;
        bool modal = false;
        qint64 office1 = 0, office2 = 0;
        // Once LibreOffice runs and the window shows it: it ends or the button is pressed.
        QTimer blick;
        // A second timer is needed because the click on export does not return while its own modal
        // window is open.
        QObject::connect(&blick, &QTimer::timeout, [&] {
            auto* fenster = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            if (!fenster || !fenster->isVisible() || !QFile::exists(laeuftDatei)) return;
            blick.stop();
            QFile l(laeuftDatei);
            if (l.open(QIODevice::ReadOnly)) {
                const QList<QByteArray> pids = l.readAll().split(' ');
                office1 = pids.value(0).toLongLong();
                office2 = pids.value(1).toLongLong();
            }
            titel = fenster->windowTitle();
            text = fenster->labelText();
            modal = fenster->windowModality() == Qt::ApplicationModal;
            auto* b = fenster->findChild<QPushButton*>("AbbrechenBtn");
            if (b) knopf = b->text();
            // Creating "weiter" lets the conversion write the RTF file and end by itself; in the
            // other case the button has to end it while it still waits.
            if (!fall.abbrechen)
                QFile(weiter).open(QIODevice::WriteOnly);
            else if (b)
                b->click();
        });
        previewLoop("TProbe", [&](TPreviewForm2& w) {
            // Started before the click, which blocks until the export has ended or been cancelled.
            blick.start(20);
            w.BtnExport->click();
        });
        EXPECT_EQ(titel, "RTF-Export");
        EXPECT_TRUE(modal);
        EXPECT_EQ(knopf, "Abbrechen");
        EXPECT_TRUE(text.contains(target)) << text.toStdString();
        EXPECT_EQ(rec.texts(), QStringList()) << rec.texts().join('\n').toStdString();
        QFile rtf(target);
        if (fall.abbrechen) {
            EXPECT_FALSE(rtf.exists());
            // The stand-in and its conversion are ended (the latter is collected by the system).
            ASSERT_GT(office2, 0);
            EXPECT_FALSE(laeuft(office1));
            QElapsedTimer t;
            t.start();
            // The conversion was started by the script, not by this process, so its end may show a
            // little later; events keep being handled meanwhile, up to the time limit.
            while (laeuft(office2) && !t.hasExpired(testsupport::kWarteGrenzeMs))
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            EXPECT_FALSE(laeuft(office2));
        } else {
            ASSERT_TRUE(rtf.open(QIODevice::ReadOnly));
            // The script's printf turns its doubled backslash into one, which is also what this
            // C++ literal holds.
            EXPECT_EQ(rtf.readAll(), "{\\rtf1 Bericht}");
        }
    }
    qunsetenv("TARVION_SOFFICE");
    qunsetenv("RTF_LAEUFT");
    qunsetenv("RTF_WEITER");
}

// Characters such as / : * ? " < > | and the backslash become blanks, and a run of blanks shrinks
// to one: in "Haus/Wohnung: Liste" the colon and the blank after it leave a single blank.
TEST(ExportFileName, Proposal) {
    EXPECT_EQ(TVars::mExportDateiname("Haus/Wohnung: Liste"), "Haus Wohnung Liste");
    EXPECT_EQ(TVars::mExportDateiname("a*b?c\"d<e>f|g\\h"), "a b c d e f g h");
    EXPECT_EQ(TVars::mExportDateiname("a //  b"), "a b");
}

} // namespace
