// Link checks, the switch that turns the online services off, the maker's pages, the news window at
// start and the release-wave rule of a following version.

#include "tests/core_online/OnlineEnv.h"

#include "Lib/Controller/Http/RestRequest.h"
#include "core/AktuelleInfoAusdemWeb.h"
#include "core/mGlobvars.h"

#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QTemporaryDir>
#include <QWebEngineView>

using onlinetest::HttpResponse;
using onlinetest::OnlineTest;

// The table sets the result and the number of message boxes for each kind of answer. Each address
// is checked twice, once without and once with the message asked for, so that the wish for a
// message is shown to change only the box and not the result.
TEST_F(OnlineTest, LinkCheckCountsOnlyA200AndSaysSoOnlyWhenUnreachable) {
    server.Route("/ok", HttpResponse::Text(200, "ok"));
    server.Route("/moved", HttpResponse::Redirect(301, server.Url("/ok").toUtf8()));
    server.Route("/found", HttpResponse::Redirect(302, server.Url("/ok").toUtf8()));
    server.Route("/missing", HttpResponse::Text(404, "no"));
    HttpResponse silent;
    silent.Silent = true;
    server.Route("/silent", silent);
    Create();
    struct Case {
        const char* path;
        bool expected;
        bool message; // with the message asked for
    };
    const Case cases[] = {
        {"/ok", true, false},       {"/moved", false, false}, {"/found", false, false},
        {"/missing", false, false}, {"/silent", false, true},
    };
    for (const Case& c : cases) {
        // The limit is set anew for each row because it stays in force until the next call. Only
        // the row that must run into it gets the short 400 ms; for the others a short limit could
        // turn a slow answer on a busy machine into a failure.
        SCOPED_TRACE(c.path);
        // The silent server is ended by the time limit; the others answer however long that takes.
        TWebAdressen::SetZeitLimitMs(c.message ? 400 : testsupport::kWarteGrenzeMs);
        for (const bool withMessage : {false, true}) {
            // The recorder and the cleared request list belong to one pass, so the counts below
            // start at zero each time.
            TMsgDlgRecorder boxes;
            server.ClearRequests();
            EXPECT_EQ(Vars->fCheckLink(server.Url(c.path), withMessage), c.expected);
            // The condition groups as (withMessage && c.message) ? 1 : 0. For "/silent" that gives
            // 0 in the first pass and 1 in the second; for "/missing" it is 0 both times, because
            // a server that answers 404 has been reached.
            EXPECT_EQ(boxes.count(), withMessage && c.message ? 1 : 0);
            if (boxes.count())
                EXPECT_TRUE(boxes.last().Text.startsWith("Der aufgerufene Link kann nicht geöffnet werden"));
            // One HEAD request; a redirect is not followed.
            ASSERT_EQ(server.RequestCount(), 1);
            // The index is valid because the assertion above leaves the test on any other count. A
            // followed redirect would have shown up there as a second request, for "/ok".
            EXPECT_EQ(server.Requests()[0].Method, "HEAD");
        }
    }
    // A server that is not there at all.
    TMsgDlgRecorder boxes;
    // The limit is still the 400 ms of the table's last row, so this check stays short even if the
    // connection is not refused at once.
    EXPECT_FALSE(Vars->fCheckLink("http://127.0.0.1:1/", true));
    EXPECT_EQ(boxes.count(), 1);
}

TEST_F(OnlineTest, EmptyBaseAddressSendsNoRequestAtAll) {
    // Every page points at the server, but the empty base switches them all off.
    Web("Basis", "");
    for (const char* key : {"Neuigkeiten", "Serviceseite", "ServiceDatei", "Hilfestellung"})
        Web(key, server.Url(QString("/") + key));
    // Any path would be answered with 200, so the zero at the end means that nothing was sent, not
    // that a request failed.
    server.SetHandler([](const testsupport::HttpRequest&) { return HttpResponse::Text(200, "x"); });
    TMsgDlgRecorder boxes;
    Start();
    ASSERT_TRUE(Main->StartAbgeschlossen());
    // The condition is never true, which makes this a plain pause of 500 ms. It gives a delayed
    // request or box the time to appear before the counts are read.
    WaitFor([] { return false; }, 500);
    EXPECT_EQ(boxes.count(), 0);
    // Even a complete, reachable address is refused while the base is empty. The message is asked
    // for, yet none may come: the single box counted further down is the one of the help command.
    EXPECT_FALSE(Vars->fCheckLink(server.Url("/Hilfestellung"), true));
    // The help command says that the pages are switched off.
    QStringList opened;
    // The opener stands in for the browser: it notes the address and reports success, so no real
    // program is started.
    SetUrlOpener([&](const QString& u) {
        opened << u;
        return true;
    });
    ClickNav("Hilfe / Service", "Hilfestellung");
    // The opener refers to the local list, so it is taken out before the assertion below can leave
    // the test and end that list's life.
    SetUrlOpener({});
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_TRUE(boxes.last().Text.startsWith("Die Hilfe zu Tarvion steht online auf den Internetseiten von "
                                             "Tarvion. Diese sind auf diesem PC abgeschaltet"))
        << boxes.last().Text.toStdString();
    EXPECT_TRUE(opened.isEmpty());
    // This covers the whole run: the start, the direct link check and the help command.
    EXPECT_EQ(server.RequestCount(), 0);
}

TEST_F(OnlineTest, HelpPagesOpenInTheBrowserAfterTheCheck) {
    server.Route("/faq/", HttpResponse::Text(200, "faq"));
    server.Route("/support/", HttpResponse::Text(200, "support"));
    server.Route("/internet-update/", HttpResponse::Text(200, "update"));
    server.Route("/software-service-vertrag/", HttpResponse::Text(200, "vertrag"));
    // The privacy page is gone: nothing opens, and a 404 shows no message.
    Create();
    QStringList opened;
    SetUrlOpener([&](const QString& u) {
        opened << u;
        return true;
    });
    TMsgDlgRecorder boxes;
    // The order of these five calls matters, since the list of opened addresses is compared in
    // sequence. The last one is the page without a route: it is checked once but must not reach
    // the opener.
    Main->HilfestellungClick();
    Main->SupportClick();
    Vars->mSvcUpdateLink();
    Vars->mSvcVertragLink();
    Vars->mSvcDatenschutzLink();
    SetUrlOpener({});
    EXPECT_EQ(opened,
              QStringList({server.Url("/faq/"), server.Url("/support/"), server.Url("/internet-update/"),
                           server.Url("/software-service-vertrag/")}));
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(RequestsFor("HEAD", "/datenschutz/"), 1);
    // The program itself only asks with HEAD. Fetching the page is the browser's work, and the
    // opener has taken the browser's place.
    EXPECT_EQ(RequestsFor("GET", "/faq/"), 0);
}

// No opener is set here, so the command takes the real way through a child process. A small script
// named xdg-open is put in front of the system's one; it writes its arguments to a file and ends
// with the exit code of the case.
TEST_F(OnlineTest, HelpOpensTheBrowserThroughXdgOpenOrNamesWhyNot) {
    server.Route("/faq/", HttpResponse::Text(200, "faq"));
    Start();
    ASSERT_TRUE(WaitFor([] { return Main->StartAbgeschlossen(); }));
    QTemporaryDir bin;
    const QString record = bin.filePath("aufruf.txt");
    // The old value is needed twice: as the tail of the changed path and to put the path back
    // after each case.
    const QByteArray oldPath = qgetenv("PATH");
    struct Case {
        const char* name;
        const char* script;  // body of xdg-open; nullptr: none on the path at all
        const char* message; // part of the box; empty: none
    };
    const Case cases[] = {
        {"browser opens", "printf '%s' \"$*\" > \"$AUFRUF\"\nexit 0\n", ""},
        {"no browser", "printf '%s' \"$*\" > \"$AUFRUF\"\nexit 3\n",
         "Das Programm „xdg-open“ hat keinen Browser gefunden."},
        {"action failed", "printf '%s' \"$*\" > \"$AUFRUF\"\nexit 4\n",
         "Das Programm „xdg-open“ meldet einen Fehler (Rückgabewert 4)."},
        {"not installed", nullptr, "Auf diesem PC fehlt das Programm „xdg-open“"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The leftovers of the previous case must go. The record's existence is the signal waited
        // for below, and a remaining script would spoil the "not installed" case.
        QFile::remove(record);
        QFile::remove(bin.filePath("xdg-open"));
        if (c.script) {
            QFile f(bin.filePath("xdg-open"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("#!/bin/sh\n") + c.script);
            // The script must be closed before it is run: closing writes out the buffered text,
            // and Linux refuses to execute a file that is still open for writing.
            f.close();
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // Without a script the path holds only its empty folder: the system's xdg-open is not found.
        qputenv("PATH", QFile::encodeName(bin.path()) + (c.script ? ":" + oldPath : QByteArray()));
        qputenv("AUFRUF", QFile::encodeName(record));
        TMsgDlgRecorder boxes;
        ClickNav("Hilfe / Service", "Hilfestellung");
        // The first character of the text is tested: an empty string begins with the terminating
        // zero and so means that no box is expected.
        const bool expectBox = *c.message;
        // A failure is known by its box, a success only by the record the script leaves, so the
        // two kinds of case wait for different signs.
        WaitFor([&] { return expectBox ? boxes.count() > 0 : QFile::exists(record); });
        // The shell creates the record before printf fills it, so this pause lets the script
        // finish writing. It also lets a box that should not be there turn up before the count.
        WaitFor([] { return false; }, 200);
        // The path is put back before the assertions, because a failing one leaves the test at
        // once and later tests would inherit the changed path.
        qputenv("PATH", oldPath);
        if (c.script) {
            QFile f(record);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            // The script joins all its arguments with "$*", so equality also shows that the
            // address was the only argument. This holds for the failing scripts too, which write
            // the record before they exit.
            EXPECT_EQ(QString::fromUtf8(f.readAll()), server.Url("/faq/"));
        }
        ASSERT_EQ(boxes.count(), expectBox ? 1 : 0) << boxes.texts().join('\n').toStdString();
        if (expectBox) {
            EXPECT_TRUE(boxes.last().Text.startsWith("Der Link " + server.Url("/faq/") +
                                                     " konnte nicht geöffnet werden: "))
                << boxes.last().Text.toStdString();
            EXPECT_TRUE(boxes.last().Text.contains(QString::fromUtf8(c.message)))
                << boxes.last().Text.toStdString();
        }
    }
    qunsetenv("AUFRUF");
}

// Each row stores a flag and a date, asks whether the window is due and then looks at the flag
// again. Six days after the tick the window stays away and the flag remains; after seven it is due
// and the flag is cleared. A new build makes it due even on the day of the tick, but leaves the
// flag set.
TEST_F(OnlineTest, NewsWindowIsDueByTheFlagItsDateAndANewBuild) {
    Create();
    const QDate today = QDate::currentDate();
    struct Case {
        const char* name;
        bool flag;
        int daysAgo;
        bool newBuild;
        bool shown;
        bool flagAfter;
    };
    const Case cases[] = {
        {"not suppressed", false, 0, false, true, false},
        {"suppressed 6 days ago", true, 6, false, false, true},
        {"suppressed 7 days ago", true, 7, false, true, false},
        {"suppressed today, new build", true, 0, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TIniFile ini(iniFile());
        ini.WriteBool("Voreinstellungen", "NeuesAusDemWeb", c.flag);
        // The date is written as midnight of the day, the distance being meant in whole days
        // whatever the time of the test.
        ini.WriteDateTime("Voreinstellungen", "NeuesAusDemWebDatum",
                          QDateTime(today.addDays(-c.daysAgo), QTime(0, 0)));
        EXPECT_EQ(Main->mNeuesAusDemWebZeigen(c.newBuild), c.shown);
        EXPECT_EQ(ini.ReadBool("Voreinstellungen", "NeuesAusDemWeb", false), c.flagAfter);
    }
}

// The page's text as the browser shows it (what its stylesheet hides is left out).
static QString ShownText(QWebEngineView* view) {
    QString text;
    bool done = false;
    // The call returns at once; the result reaches the callback later, through the event loop.
    // That is why the loop below has to process events instead of just sleeping.
    view->page()->runJavaScript("document.body.innerText", [&](const QVariant& v) {
        text = v.toString();
        done = true;
    });
    QElapsedTimer t;
    t.start();
    while (!done && !t.hasExpired(testsupport::kWarteGrenzeMs))
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    // The text is empty if the answer did not come within the time limit, and a caller's check for
    // expected words then fails.
    return text;
}

static QByteArray PngBytes() {
    QImage img(8, 8, QImage::Format_RGB32);
    // A new QImage holds undefined pixels until it is filled.
    img.fill(Qt::red);
    QByteArray png;
    // The buffer writes straight into the byte array, so a valid picture is made without a file on
    // disk.
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return png;
}

TEST_F(OnlineTest, StartShowsTheNewsPageWithItsLinksInTheBrowserAndTheBoxKeepsItAway) {
    // The link fills the top left corner of the page so that a click there opens it.
    server.Route("/aktuelle-neuigkeiten/",
                 HttpResponse::Text(200,
                                    "<html><head><link rel=\"stylesheet\" href=\"/stil.css\"></head><body>"
                                    "<a id=\"mehr\" href=\"/mehr/\" target=\"_blank\">Mehr dazu</a>"
                                    "<h1>Neu im Dezember</h1><img src=\"/bild.png\">"
                                    "<p class=\"weg\">Cookies zustimmen</p>"
                                    "<p id=\"js\"></p><script>document.getElementById('js')"
                                    ".textContent = 'Skript lief';</script></body></html>"));
    server.Route("/stil.css",
                 HttpResponse::Text(200,
                                    ".weg { display: none }\n"
                                    "#mehr { display: block; position: absolute; left: 0; top: 0;"
                                    " width: 300px; height: 150px; }\n"
                                    "h1 { margin-top: 200px }",
                                    "text/css"));
    // The picture needs its real content type and real image bytes, since an actual browser engine
    // loads it.
    server.Route("/bild.png", HttpResponse::Text(200, PngBytes(), "image/png"));
    server.Route("/mehr/", HttpResponse::Text(200, "mehr"));
    // No newer version: the service page is missing.
    QStringList opened;
    SetUrlOpener([&](const QString& u) {
        opened << u;
        return true;
    });
    bool shown = false, loaded = false, browserVisible = false;
    QString text;
    // This is set up ahead of the start because the window comes up by itself. The callback plays
    // the user: it waits for the page, reads it, clicks the link, ticks the box and closes the
    // window.
    WhenModal<TAktuelleInfoAusdemWebForm>([&](TAktuelleInfoAusdemWebForm* f) {
        shown = true;
        EXPECT_EQ(f->windowTitle(), "Aktuelle Informationen aus dem Web");
        // The window is the context object, so the connection ends together with it.
        QObject::connect(f, &TAktuelleInfoAusdemWebForm::navigationBeendet, f, [&](bool ok) { loaded = ok; });
        WaitFor([&] { return loaded; });
        browserVisible = f->EdgeBrowser1->isVisible();
        text = ShownText(f->EdgeBrowser1);
        // A click on the link that opens a new window.
        QWidget* surface = f->EdgeBrowser1->focusProxy();
        if (surface) {
            // The point (60, 40) lies well inside the link, which the stylesheet makes 300 by 150
            // pixels at the top left corner. The short waits between moving, pressing and
            // releasing give the browser time to take in each event.
            QTest::mouseMove(surface, QPoint(60, 40));
            WaitFor([] { return false; }, 100);
            QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(60, 40));
            WaitFor([] { return false; }, 50);
            QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(60, 40));
            // The link goes through a check before it is opened, so the address arrives some time
            // after the click.
            WaitFor([&] { return !opened.isEmpty(); });
        }
        // The click is aimed at the small square at the left edge, at half the height, and not at
        // the middle of the widget, which may lie beside the label.
        QTest::mouseClick(f->cbNichtMehrAnzeigen, Qt::LeftButton, {},
                          QPoint(8, f->cbNichtMehrAnzeigen->height() / 2));
        f->close();
    });
    TMsgDlgRecorder boxes;
    Start();
    ASSERT_TRUE(Main->StartAbgeschlossen());
    ASSERT_TRUE(WaitFor([&] { return shown; }));
    // The flag "shown" is set at the beginning of the callback, so it does not tell that the
    // callback is through. Only when no modal window is left are the values read below final.
    WaitFor([&] { return QApplication::activeModalWidget() == nullptr; });
    SetUrlOpener({});
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(browserVisible);
    EXPECT_TRUE(text.contains("Neu im Dezember")) << text.toStdString();
    EXPECT_TRUE(text.contains("Skript lief")) << text.toStdString();
    // The hidden paragraph is missing from the text only if the stylesheet was really applied; the
    // script's sentence above likewise proves that scripts run.
    EXPECT_FALSE(text.contains("Cookies zustimmen")) << text.toStdString();
    EXPECT_EQ(opened, QStringList({server.Url("/mehr/")}));
    EXPECT_EQ(boxes.count(), 0) << boxes.texts().join('\n').toStdString();
    EXPECT_EQ(RequestsFor("HEAD", "/service-version/"), 1);
    EXPECT_EQ(RequestsFor("GET", "/aktuelle-neuigkeiten/"), 1);
    EXPECT_EQ(RequestsFor("GET", "/stil.css"), 1);
    EXPECT_EQ(RequestsFor("GET", "/bild.png"), 1);
    // The link check, not the page itself.
    EXPECT_EQ(RequestsFor("HEAD", "/mehr/"), 1);
    EXPECT_EQ(RequestsFor("GET", "/mehr/"), 0);
    TIniFile ini(iniFile());
    // The defaults, false here and an invalid date below, differ from what is expected, so both
    // values must really have been stored.
    EXPECT_TRUE(ini.ReadBool("Voreinstellungen", "NeuesAusDemWeb", false));
    EXPECT_EQ(ini.ReadDateTime("Voreinstellungen", "NeuesAusDemWebDatum", QDateTime()).date(),
              QDate::currentDate());
}

// The window is driven directly, without the start. HEAD and GET get different answers, so the
// check succeeds and only the loading fails.
TEST_F(OnlineTest, NewsWindowLeavesTheBrowserHiddenWhenThePageFailsToLoad) {
    // The check finds the page; loading it is sent to a port where nothing listens.
    server.SetHandler([](const testsupport::HttpRequest& r) {
        return r.Method == "HEAD" ? HttpResponse::Text(200, "")
                                  : HttpResponse::Redirect(302, "http://127.0.0.1:1/weg/");
    });
    Create();
    TAktuelleInfoAusdemWebForm f;
    // The result begins as true, so the false expected below can only come from the signal. The
    // separate flag tells that the signal has come at all.
    bool ended = false, ok = true;
    QObject::connect(&f, &TAktuelleInfoAusdemWebForm::navigationBeendet, &f, [&](bool success) {
        ended = true;
        ok = success;
    });
    f.show();
    ASSERT_TRUE(WaitFor([&] { return ended; }));
    EXPECT_FALSE(ok);
    EXPECT_FALSE(f.EdgeBrowser1->isVisible());
    // The rest of the window stays usable: the box can still be ticked although there is no page.
    EXPECT_TRUE(f.cbNichtMehrAnzeigen->isVisible());
    EXPECT_EQ(RequestsFor("GET", "/aktuelle-neuigkeiten/"), 1);
    f.close();
}

TEST_F(OnlineTest, NewsWindowWithoutTheBoxTickedKeepsTheStoredDate) {
    server.Route("/aktuelle-neuigkeiten/", HttpResponse::Text(200, "<p>Neu</p>"));
    Create();
    const QDateTime before(QDate(2026, 1, 2), QTime(0, 0));
    // The temporary object is gone at the end of the statement, so the date is written before the
    // window is created.
    TIniFile(iniFile()).WriteDateTime("Voreinstellungen", "NeuesAusDemWebDatum", before);
    {
        // The inner block ends the window's life before the file is read, so anything it stores on
        // closing or in its destructor is included.
        TAktuelleInfoAusdemWebForm f;
        f.show();
        f.close();
    }
    TIniFile ini(iniFile());
    // The default is true, so a false result means that the file holds an explicit false.
    EXPECT_FALSE(ini.ReadBool("Voreinstellungen", "NeuesAusDemWeb", true));
    EXPECT_EQ(ini.ReadDateTime("Voreinstellungen", "NeuesAusDemWebDatum", QDateTime()), before);
}

TEST_F(OnlineTest, TheStartRegistersTheRestClientWithTheLibrarysFacade) {
    server.Route("/api/echo", HttpResponse::Text(201, "{\"Result\":\"OK\"}", "application/json"));
    // A class left registered by an earlier test would hide a missing registration, so it is
    // cleared first. The request below can then work only if Create() sets the client up again.
    THttpRestRequest::SetHttpClass(std::nullopt);
    Create();
    // The answer has status 201, not 200, and its body must still come back unchanged.
    EXPECT_EQ(THttpRestRequest::Get(server.Url("/api/echo"), 5), "{\"Result\":\"OK\"}");
}

// The test looks for its own process, the one program sure to be running. The name is passed in
// capitals to show that case does not matter, and the result must be the full path with links
// resolved.
TEST(OnlineProcesses, ARunningProgramIsFoundByItsFileName) {
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    EXPECT_EQ(TVars::GetExeFilePath(QFileInfo(self).fileName().toUpper()), self);
    // A name without a running program gives an empty string, not an error.
    EXPECT_EQ(TVars::GetExeFilePath("kein-solches-programm"), "");
}

TEST(OnlineWaves, ReleaseDateAndWavesOfAFollowingVersion) {
    // The text has tags, a coded space and uneven blanks around the numbers on purpose, as the
    // marks are read from a web page and not from a strict format.
    const QString page =
        "<p>NK-FREIGABE:&nbsp;<b>01.03.2026</b></p><p>NK-WELLEN: 0;2; 4 ;6;8;10;12;14;16;18</p>";
    // The waves in the table agree with the tens digit of the customer number, its sign dropped:
    // 1234567 gives 6, -25 gives 2 and 3 gives 0. The wave selects one of the ten values, which is
    // added as days to the release date. Wave 6 holds 12, so 1 March becomes 13 March, the first
    // day that counts as released.
    struct Case {
        const char* name;
        QString text;
        int customer;
        QDate today;
        bool released;
        QString message; // start of the message
    };
    // The rows with a broken page use 1 April, 31 days after the release date and later than any
    // wave listed. A "not released" there can come only from the page, not from the calendar.
    const Case cases[] = {
        // Customer 1234567: wave 6, 12 days.
        {"wave 6, day before", page, 1234567, QDate(2026, 3, 12), false, ""},
        {"wave 6, released", page, 1234567, QDate(2026, 3, 13), true, ""},
        // Customer -25: wave 2, 4 days.
        {"negative number", page, -25, QDate(2026, 3, 5), true, ""},
        {"negative number, day before", page, -25, QDate(2026, 3, 4), false, ""},
        {"short date form", "NK-FREIGABE: 1.3.2026 NK-WELLEN: 5;0;0;0;0;0;0;0;0;0", 3, QDate(2026, 3, 6),
         true, ""},
        {"eleven values", "NK-FREIGABE: 01.03.2026 NK-WELLEN: 0;1;2;3;4;5;6;7;8;9;10", 1, QDate(2026, 4, 1),
         false, "Wellen-Angabe braucht genau 10 Werte: 0;1;2;3;4;5;6;7;8;9;10"},
        {"nine values", "NK-FREIGABE: 01.03.2026 NK-WELLEN: 0;1;2;3;4;5;6;7;8", 1, QDate(2026, 4, 1), false,
         "Wellen-Angabe braucht genau 10 Werte: "},
        {"no release mark", "NK-WELLEN: 0;1;2;3;4;5;6;7;8;9", 1, QDate(2026, 4, 1), false,
         "Marke NK-FREIGABE: fehlt"},
        {"no waves mark", "NK-FREIGABE: 01.03.2026", 1, QDate(2026, 4, 1), false, "Marke NK-WELLEN: fehlt"},
        {"impossible date", "NK-FREIGABE: 31.02.2026 NK-WELLEN: 0;1;2;3;4;5;6;7;8;9", 1, QDate(2026, 4, 1),
         false, "Freigabedatum nicht lesbar: 31.02.2026"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString text;
        QDate release;
        EXPECT_EQ(TVars::mFolgeVersionAusText(c.text, c.customer, c.today, text, release), c.released);
        // An empty message with a false result means "not yet". The release date must be filled in
        // then as well, so a caller can tell waiting from a page that cannot be read.
        if (c.message.isEmpty()) {
            EXPECT_TRUE(text.isEmpty()) << text.toStdString();
            EXPECT_EQ(release, QDate(2026, 3, 1));
        } else {
            EXPECT_TRUE(text.startsWith(c.message)) << text.toStdString();
        }
    }
}

namespace {

// The maker's service file is a Windows setup: the command and the Info box's "Service-Datei" say that
// there is none for this system and open nothing; a service file of another kind opens in the browser.
TEST_F(OnlineTest, AWindowsSetupIsNeverOfferedAsServiceFile) {
    const QString keine = "Für dieses System (Linux) gibt es keine Service-Datei zum Herunterladen. Die "
                          "Service-Datei auf den Internetseiten von Tarvion ist ein Setup-Programm für "
                          "Windows und lässt sich hier nicht verwenden.";
    // Any address is answered with 200, so an unreachable link cannot be the reason when nothing
    // opens.
    server.SetHandler([](const testsupport::HttpRequest&) { return HttpResponse::Text(200, "x"); });
    Create();
    QStringList opened;
    SetUrlOpener([&](const QString& u) {
        opened << u;
        return true;
    });
    bool beendet = false;
    // The terminator only notes the call, so a wish to end the program shows up in the flag and
    // does not end the test run.
    SetProgramTerminator([&](int) { beendet = true; });
    struct Case {
        const char* name;
        QString adresse; // empty: the default one
        QStringList boxes;
        QStringList opened;
    } cases[] = {
        {"default", "", {keine}, {}},
        {"MSI", server.Url("/download/Setup.MSI?v=2"), {keine}, {}},
        {"package", server.Url("/download/tarvion26.deb"), {}, {server.Url("/download/tarvion26.deb")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An address once set stays for the later rows, so the default row has to come first.
        if (!c.adresse.isEmpty()) Web("ServiceDatei", c.adresse);
        opened.clear();
        TMsgDlgRecorder boxes;
        Main->ServiceDateiClick();
        EXPECT_EQ(boxes.texts(), c.boxes);
        EXPECT_EQ(opened, c.opened);
    }
    // "Info" is an information box; its "Service-Datei" says the same and the program goes on.
    Web("ServiceDatei", server.Url("/download/2027/tarvion26_service-datei.exe"));
    opened.clear();
    // The two answers are for two boxes in turn: mrClose for the Info box, which leads on to the
    // "Service-Datei" notice, and mrOk for that notice.
    TMsgDlgRecorder boxes({mrClose, mrOk});
    Main->InfoClick();
    // An assertion is needed here because the lines below index both boxes.
    ASSERT_EQ(boxes.count(), 2);
    EXPECT_EQ(boxes.requests()[0].Type, TMsgDlgType::mtInformation);
    EXPECT_EQ(boxes.requests()[0].Title, "Information");
    EXPECT_EQ(boxes.requests()[0].Captions(), QStringList({"Ok", "Service-Datei"}));
    EXPECT_EQ(boxes.texts()[1], keine);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_FALSE(beendet);
    // The setup must not be fetched in the background either, although the server would have
    // delivered it.
    EXPECT_EQ(RequestsFor("GET", "/download/2027/tarvion26_service-datei.exe"), 0);
    SetUrlOpener({});
    SetProgramTerminator({});
}

} // namespace
