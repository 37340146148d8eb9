// The new-version notice: service page, download with verification, the setup's start and the failures
// that must leave no setup file behind.

#include "tests/core_online/OnlineEnv.h"

#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/mSplashScreenForm.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>

#include <memory>

#include <sodium.h>

using onlinetest::HttpResponse;
using onlinetest::OnlineTest;

namespace {

// A stand-in for the setup: it writes its arguments beside itself.
const QByteArray kSetup = "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n";
// The download of a setup this system can run (the maker's own address is a Windows setup, which is
// never downloaded here).
const QByteArray kSetupPfad = "/download/2027/tarvion26_service-datei.run";

class DownloadTest : public OnlineTest {
protected:
    void SetUp() override {
        OnlineTest::SetUp();
        ASSERT_GE(sodium_init(), 0);
        crypto_sign_keypair(pk, sk);
        Web("Signaturschluessel", QByteArray(reinterpret_cast<const char*>(pk), sizeof pk).toBase64());
        SetProgramTerminator([this](int code) { ends << code; });
        Web("ServiceDatei", QString::fromLatin1(kSetupPfad).mid(1));
    }
    void TearDown() override {
        SetProgramTerminator({});
        OnlineTest::TearDown();
    }

    // The service page naming a release of today with the checksum and signature of `signedBytes`; the
    // download answers with `served`.
    void Publish(const QByteArray& signedBytes, const HttpResponse& served,
                 const QDate& date = QDate::currentDate()) {
        const QByteArray digest = QCryptographicHash::hash(signedBytes, QCryptographicHash::Sha256);
        unsigned char sig[crypto_sign_BYTES];
        crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(digest.constData()),
                             digest.size(), sk);
        release = date;
        server.Route("/service-version/",
                     HttpResponse::Text(
                         200, "<html><body><p>Tarvion 26 Version vom " +
                                  release.toString("dd.MM.yyyy").toUtf8() +
                                  "</p><p>NK-SHA256: " + digest.toHex() + "</p><p>NK-SIGNATUR: " +
                                  QByteArray(reinterpret_cast<const char*>(sig), sizeof sig).toBase64() +
                                  "</p></body></html>"));
        server.Route(kSetupPfad, served);
    }

    static HttpResponse Binary(const QByteArray& bytes) {
        return HttpResponse::Text(200, bytes, "application/octet-stream");
    }

    // Runs the check with the program one day older than the release; the notice is answered by
    // clicking "Jetzt aktualisieren". Returns the check's result.
    bool Check(QString* headline = nullptr, QString* explanation = nullptr) {
        Vars->dtProgrammVersion = QDateTime(QDate::currentDate().addDays(-1), QTime(12, 0));
        WhenModal<TSplashScreenForm>([headline, explanation](TSplashScreenForm* f) {
            if (headline) *headline = f->cxLabelU1->text();
            if (explanation) *explanation = f->cxLabelU2->text();
            f->cxButton1->click();
        });
        return SplashScreenForm->mCheckNeueVersion(IniPfad, EXEPfad, Vars->dtProgrammVersion);
    }

    // The main connection as the start opens it.
    void Connect() {
        QString sFehler;
        ASSERT_EQ(Vars->mConnectToDataBase(false, DatenPfad, "127.0.0.1", "3060", sFehler), 1)
            << sFehler.toStdString();
    }

    QStringList StateFile() const {
        QFile f(IniPfad + "service_datei.txt");
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
    }
    // The setup files (and what a started setup wrote beside them), not the state file or the log.
    QStringList SetupFiles() const {
        QStringList r = QDir(IniPfad).entryList({"service_datei.*"}, QDir::Files);
        r.removeAll("service_datei.txt");
        r.removeAll("service_datei.log");
        return r;
    }

    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    QDate release;
    QList<int> ends;
};

} // namespace

TEST_F(DownloadTest, VerifiedSetupIsStartedSilentlyIntoTheProgramFolderAndTheProgramEnds) {
    Publish(kSetup, Binary(kSetup));
    Create();
    TMsgDlgRecorder boxes;
    QString headline, explanation;
    ASSERT_TRUE(Check(&headline, &explanation)) << boxes.texts().join('\n').toStdString();
    EXPECT_EQ(headline, "Es gibt eine neue Programmversion  vom " + release.toString("dd.MM.yy"));
    EXPECT_EQ(explanation,
              "Sie können diese jetzt von 127.0.0.1 herunterladen und Ihre ältere Programmversion "
              "automatisch aktualisieren.");
    EXPECT_EQ(boxes.count(), 0) << boxes.texts().join('\n').toStdString();
    EXPECT_EQ(SetupFiles(), QStringList({"service_datei.run"}));
    EXPECT_EQ(StateFile(), QStringList({release.toString("dd.MM.yyyy"), "0"}));

    // The next check finds the setup already downloaded and does not fetch it again.
    ASSERT_TRUE(Check(nullptr, &explanation));
    EXPECT_EQ(explanation, "Die Programmversion wurde bereits heruntergeladen und kann aktualisiert werden.");
    EXPECT_EQ(RequestsFor("GET", kSetupPfad), 1);

    Connect();
    ASSERT_TRUE(Main_DM->IBDatabase1.Connected());
    EXPECT_TRUE(Main->mSetupStarten());
    EXPECT_EQ(ends, QList<int>({0}));
    EXPECT_FALSE(Main_DM->IBDatabase1.Connected());
    const QString args = IniPfad + "service_datei.run.args";
    ASSERT_TRUE(WaitFor([&] { return QFileInfo(args).size() > 0; }));
    QFile f(args);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), "/SILENT\n/DIR=" + EXEPfad + "\n");
}

TEST_F(DownloadTest, FailedOrForgedDownloadLeavesNoSetupAndSaysWhy) {
    QByteArray forged = kSetup;
    forged[forged.size() - 2] = 'X';
    const struct Case {
        const char* name;
        HttpResponse served;
        const char* log;
        const char* message;
    } cases[] = {
        {"one byte changed", Binary(forged), "Download verworfen, Prüfung fehlgeschlagen",
         "Die heruntergeladene Programmversion ist beschädigt oder nicht vom Hersteller signiert"},
        {"missing", HttpResponse::Text(404, "nicht da"), "Download fehlgeschlagen (HTTP 404): ",
         "Die neue Programmversion konnte nicht heruntergeladen werden (HTTP 404).\rBitte versuchen Sie es "
         "später "
         "erneut."},
    };
    Create();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(IniPfad + "service_datei.txt");
        Publish(kSetup, c.served);
        TMsgDlgRecorder boxes;
        EXPECT_FALSE(Check());
        EXPECT_TRUE(SetupFiles().isEmpty()) << SetupFiles().join(' ').toStdString();
        EXPECT_EQ(StateFile(), QStringList({release.toString("dd.MM.yyyy"), "0"}));
        EXPECT_TRUE(ServiceLog().contains(c.log)) << ServiceLog().toStdString();
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_TRUE(boxes.last().Text.startsWith(c.message)) << boxes.last().Text.toStdString();
    }
    EXPECT_TRUE(ends.isEmpty());
}

TEST_F(DownloadTest, CancelledDownloadLeavesNoSetup) {
    HttpResponse silent;
    silent.Silent = true;
    Publish(kSetup, silent);
    Create();
    TMsgDlgRecorder boxes;
    Vars->dtProgrammVersion = QDateTime(QDate::currentDate().addDays(-1), QTime(12, 0));
    QString caption;
    WhenModal<TSplashScreenForm>([&](TSplashScreenForm* f) { f->cxButton1->click(); });
    // While the download waits, the button reads "Abbruch"; pressing it ends the transfer.
    auto* poll = new QTimer();
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
        if (SplashScreenForm->cxButton1->text() != "Abbruch" || RequestsFor("GET", kSetupPfad) == 0) return;
        poll->stop();
        poll->deleteLater();
        caption = SplashScreenForm->cxButton1->text();
        SplashScreenForm->cxButton1->click();
    });
    poll->start();
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(SplashScreenForm->mCheckNeueVersion(IniPfad, EXEPfad, Vars->dtProgrammVersion));
    // The button ended the transfer, not the time limit (the tests' safety cap).
    EXPECT_LT(t.elapsed(), testsupport::kWarteGrenzeMs);
    EXPECT_EQ(caption, "Abbruch");
    EXPECT_EQ(SplashScreenForm->cxButton1->text(), "Jetzt aktualisieren");
    EXPECT_TRUE(SetupFiles().isEmpty());
    EXPECT_EQ(StateFile().value(1), "0");
    EXPECT_EQ(boxes.count(), 0);
}

TEST_F(DownloadTest, SetupChangedAfterTheDownloadIsNotStarted) {
    Publish(kSetup, Binary(kSetup));
    Create();
    ASSERT_TRUE(Check());
    {
        QFile f(IniPfad + "service_datei.run");
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("rm -rf \"$HOME\"\n");
    }
    Connect();
    TMsgDlgRecorder boxes;
    EXPECT_FALSE(Main->mSetupStarten());
    EXPECT_TRUE(ends.isEmpty());
    EXPECT_TRUE(Main_DM->IBDatabase1.Connected());
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_TRUE(
        ServiceLog().contains("Programmaktualisierung: Setup nicht gestartet, Prüfung fehlgeschlagen"));
    WaitFor([] { return false; }, 200);
    EXPECT_FALSE(QFile::exists(IniPfad + "service_datei.run.args"));
}

TEST_F(DownloadTest, ServicePageOfTheSameDayOrWithoutSignatureOffersNothing) {
    Publish(kSetup, Binary(kSetup));
    Create();
    // The program's file time lies after the page's date of today.
    Vars->dtProgrammVersion = QDateTime(QDate::currentDate(), QTime(0, 0, 1));
    EXPECT_FALSE(SplashScreenForm->mCheckNeueVersion(IniPfad, EXEPfad, Vars->dtProgrammVersion));
    server.Route("/service-version/",
                 HttpResponse::Text(200, "Tarvion 26 Version vom " +
                                             QDate::currentDate().toString("dd.MM.yyyy").toUtf8()));
    Vars->dtProgrammVersion = QDateTime(QDate::currentDate().addDays(-1), QTime(0, 0));
    EXPECT_FALSE(SplashScreenForm->mCheckNeueVersion(IniPfad, EXEPfad, Vars->dtProgrammVersion));
    EXPECT_TRUE(ServiceLog().contains("ohne Prüfsumme oder Signatur: nicht angeboten"));
    EXPECT_EQ(RequestsFor("GET", kSetupPfad), 0);
}

TEST_F(DownloadTest, StartOffersTheNewVersionAndStartsItsSetup) {
    // Newer than the program file of this build.
    Publish(kSetup, Binary(kSetup), QDate::currentDate().addDays(1));
    bool offered = false;
    WhenModal<TSplashScreenForm>([&](TSplashScreenForm* f) {
        offered = true;
        f->cxButton1->click();
    });
    TMsgDlgRecorder boxes;
    Start();
    ASSERT_TRUE(Main->StartAbgeschlossen());
    // The window is up before anything went into the network.
    ASSERT_TRUE(WaitFor([&] { return !ends.isEmpty(); })) << boxes.texts().join('\n').toStdString();
    EXPECT_TRUE(offered);
    EXPECT_EQ(ends, QList<int>({0}));
    EXPECT_FALSE(Main_DM->IBDatabase1.Connected());
    const QString args = IniPfad + "service_datei.run.args";
    ASSERT_TRUE(WaitFor([&] { return QFileInfo(args).size() > 0; }));
    // No news window after the setup started.
    EXPECT_EQ(RequestsFor("HEAD", "/aktuelle-neuigkeiten/"), 0);
}

// The maker's service file is a Windows setup (its address as shipped): the start's notice says that
// there is a new version and where to get it, and neither downloads nor starts a setup, not even one
// left from an earlier download.
TEST_F(DownloadTest, AWindowsSetupIsNeitherDownloadedNorStarted) {
    const QByteArray exe = "/download/2027/tarvion26_service-datei.exe";
    Web("ServiceDatei", QString::fromLatin1(exe).mid(1));
    Publish(kSetup, Binary(kSetup));
    server.Route(exe, Binary(kSetup));
    Create();
    {
        QFile alt(IniPfad + "service_datei.exe");
        ASSERT_TRUE(alt.open(QIODevice::WriteOnly));
        alt.write(kSetup);
        alt.setPermissions(alt.permissions() | QFileDevice::ExeOwner);
        QFile st(IniPfad + "service_datei.txt");
        ASSERT_TRUE(st.open(QIODevice::WriteOnly));
        st.write(release.toString("dd.MM.yyyy").toUtf8() + "\r\n0\r\n");
    }
    TMsgDlgRecorder boxes;
    Vars->dtProgrammVersion = QDateTime(QDate::currentDate().addDays(-1), QTime(12, 0));
    QString headline, explanation, button;
    bool bAktualisieren = true;
    WhenModal<TSplashScreenForm>([&](TSplashScreenForm* f) {
        headline = f->cxLabelU1->text();
        explanation = f->cxLabelU2->text();
        bAktualisieren = f->cxButton1->isVisible();
        button = f->cxButtonNichtJetzt->text();
        f->cxButtonNichtJetzt->click();
    });
    EXPECT_FALSE(SplashScreenForm->mCheckNeueVersion(IniPfad, EXEPfad, Vars->dtProgrammVersion));
    EXPECT_EQ(headline, "Es gibt eine neue Programmversion  vom " + release.toString("dd.MM.yy"));
    EXPECT_EQ(
        QTextDocumentFragment::fromHtml(explanation).toPlainText(),
        "Für dieses System (Linux) gibt es keine Service-Datei zum Herunterladen. Die Service-Datei auf "
        "den Internetseiten von Tarvion ist ein Setup-Programm für Windows und lässt sich hier nicht "
        "verwenden. Die neue Programmversion erhalten Sie auf den Internetseiten von Tarvion:\n" +
            server.Url("/internet-update/"));
    EXPECT_FALSE(bAktualisieren);
    EXPECT_EQ(button, "OK");
    EXPECT_EQ(SplashScreenForm->iStatus, 0);
    EXPECT_EQ(boxes.count(), 0) << boxes.texts().join('\n').toStdString();

    // Nothing is started, and the program goes on.
    EXPECT_FALSE(Main->mSetupStarten());
    EXPECT_TRUE(ends.isEmpty());
    for (const auto& r : server.Requests())
        EXPECT_NE(r.Path, exe) << r.Method.toStdString();
    EXPECT_FALSE(QFileInfo::exists(IniPfad + "service_datei.exe.args"));
    EXPECT_EQ(SetupFiles(), QStringList({"service_datei.exe"}));
}

// At an 11-point desktop font the notice of a setup for another system shows its whole text, and the
// address of the update page is a link of one line that opens in the browser and can be selected.
TEST_F(DownloadTest, TheUpdateAddressIsALinkAndTheNoticeFitsItsText) {
    Web("ServiceDatei", "download/2027/tarvion26_service-datei.exe");
    Publish(kSetup, Binary(kSetup));
    const QFont alt = QApplication::font();
    QFont gross = alt;
    gross.setPointSize(11);
    QApplication::setFont(gross);
    Create();
    QStringList geoeffnet;
    SetUrlOpener([&](const QString& url) {
        geoeffnet << url;
        return true;
    });
    const QString url = server.Url("/internet-update/");
    Vars->dtProgrammVersion = QDateTime(QDate::currentDate().addDays(-1), QTime(12, 0));
    bool gesehen = false;
    WhenModal<TSplashScreenForm>([&](TSplashScreenForm* f) {
        gesehen = true;
        // The notice closes whatever the checks find.
        const std::unique_ptr<QPushButton, void (*)(QPushButton*)> schliessen(
            f->cxButtonNichtJetzt, [](QPushButton* b) { b->click(); });
        QLabel* l = f->cxLabelU2;
        EXPECT_EQ(l->font().pointSize(), 11);
        EXPECT_TRUE(l->text().contains("<a href=\"" + url + "\"")) << l->text().toStdString();
        EXPECT_TRUE(l->textInteractionFlags() & Qt::TextSelectableByMouse);
        EXPECT_TRUE(l->textInteractionFlags() & Qt::LinksAccessibleByMouse);
        // Wholly visible: as high as its text needs, above the button, inside the window.
        EXPECT_GE(l->height(), l->heightForWidth(l->width()));
        EXPECT_LE(l->geometry().bottom(), f->cxButtonNichtJetzt->y());
        EXPECT_TRUE(f->rect().contains(f->cxButtonNichtJetzt->geometry())) << f->height();
        EXPECT_TRUE(f->rect().contains(l->geometry()));
        // The address lies on one line of the text as laid out at the label's width.
        QTextDocument doc;
        doc.setDefaultFont(l->font());
        doc.setHtml(l->text());
        doc.setTextWidth(l->width());
        doc.size(); // lays the text out
        const QString plain = doc.toPlainText();
        const int von = plain.indexOf(url);
        ASSERT_GE(von, 0) << plain.toStdString();
        const QTextBlock b = doc.findBlock(von);
        const QTextLine z = b.layout()->lineForTextPosition(von - b.position());
        ASSERT_TRUE(z.isValid());
        EXPECT_GE(z.textStart() + z.textLength(), von - b.position() + url.size());
        emit l->linkActivated(url);
    });
    EXPECT_FALSE(SplashScreenForm->mCheckNeueVersion(IniPfad, EXEPfad, Vars->dtProgrammVersion));
    SetUrlOpener({});
    QApplication::setFont(alt);
    EXPECT_TRUE(gesehen);
    EXPECT_EQ(geoeffnet, QStringList({url}));
}
