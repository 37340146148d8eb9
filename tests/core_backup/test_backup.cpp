// Backup into an encrypted archive and restore from it on a copy of the shipped database (embedded
// engine), checked with the standard ZIP tools and gbak; crafted archives; attached users.

#include "core/mBackup.h"
#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/uDBFehler.h"
#include "core/uZipCrypt.h"
#include "platform/ini/IniFile.h"
#include "tests/support/CoreEnv.h"
#include "tests/support/Warten.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kPw = QStringLiteral("Sicher-2026!");

QString sha256(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("(fehlt)");
    return QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
}

struct ToolRun {
    int code;
    QString out;
};
ToolRun run(const QString& program, const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.waitForFinished(testsupport::kWarteGrenzeMs);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAll())};
}

// Every file below a folder, relative.
QStringList filesBelow(const QString& folder) {
    QStringList l;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        l << QDir(folder).relativeFilePath(it.next());
    l.sort();
    return l;
}

void anlegen(const QString& f, const QByteArray& inhalt = "x") {
    QDir().mkpath(QFileInfo(f).path());
    QFile out(f);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(inhalt);
}

class BackupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        IniPfad = home.path() + "/Tarvion/";
        DsPfad = IniPfad + "Datensicherungen/";
        QDir().mkpath(DsPfad);
        env = std::make_unique<testsupport::CoreEnv>(true);
        // The copy's own check connection would count as another user.
        env->data().db().Close();
        Vars->sPky = kPw;
        TIniFile(ini()).WriteString("START", "Skin", "Eigene Einstellung");
        SetProgramTerminator([this](int) { terminated = true; });
    }
    void TearDown() override {
        SetProgramTerminator({});
        env.reset();
        IniPfad.clear();
        DsPfad.clear();
    }
    QString ini() const { return IniPfad + "TARVION.INI"; }
    QString live() const { return env->data().path(); }
    int count(const QString& table) {
        TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
        q.SetSQL("select count(*) from " + table);
        q.Open();
        return q.Fields(0).AsInteger();
    }
    void exec(const QString& sql) {
        TIBSQL s(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
        s.SetSQL(sql);
        s.ExecQuery();
        Main_DM->IBTransaction1.CommitRetaining();
    }
    // A backup of the live database into a file of the test folder.
    QString serverBackup() {
        QString f;
        EXPECT_TRUE(Vars->RGData(nullptr, f, home.path() + "/quelle.bak"));
        return f;
    }
    // Answers the file chooser that opens next with `path` (a folder or a file, as it asks for).
    static void answerChooser(const QString& path, QString* title = nullptr) {
        QTimer::singleShot(0, [path, title] {
            auto* f = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(f);
            if (title) *title = f->windowTitle();
            const QFileInfo fi(path);
            ASSERT_EQ(f->fileMode() == QFileDialog::Directory, fi.isDir());
            f->setDirectory(fi.isDir() ? path : fi.absolutePath());
            f->selectFile(fi.isDir() ? QString() : fi.fileName());
            QMetaObject::invokeMethod(f, "accept");
        });
    }
    QString onlyArchive() {
        const QStringList l = QDir(DsPfad).entryList({"*.zip"}, QDir::Files);
        return l.size() == 1 ? DsPfad + l.first() : QString();
    }

    QTemporaryDir home;
    std::unique_ptr<testsupport::CoreEnv> env;
    bool terminated = false;
};

TEST_F(BackupTest, ArchiveHoldsBothEntriesEncryptedAndRestoresTheRows) {
    const int buchungen = count("BUCHUNG");
    const int konten = count("KONTEN");
    ASSERT_GT(buchungen, 0);

    // Backup through the dialog.
    const QString iniHash = sha256(ini());
    TMsgDlgRecorder boxes;
    {
        TBRDlg dlg;
        dlg.iArt = 1;
        dlg.show();
        EXPECT_EQ(dlg.EnterEdit3->text(), DsPfad);
        EXPECT_TRUE(dlg.PasswortHinweisLabel->isVisible());
        EXPECT_FALSE(dlg.PasswortHinweisLabel->text().contains(kPw));
        dlg.OKBtn->click();
        EXPECT_EQ(dlg.Memo1->toPlainText(),
                  "Die Daten wurden erfolgreich ins Verzeichnis - " + DsPfad + "- gesichert.");
    }
    const QString archive = onlyArchive();
    ASSERT_FALSE(archive.isEmpty()) << filesBelow(DsPfad).join(' ').toStdString();
    EXPECT_EQ(boxes.texts(),
              QStringList({"Die Daten wurden erfolgreich gesichert in die Datei:\r" + archive}));
    // The server's own output is in the service log, not in the window.
    QFile log(IniPfad + "service_datei.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logText = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(logText.contains(QRegularExpression("Datensicherung, Ausgabe des Datenbankservers: .*"
                                                    "closing file, committing, and finishing")))
        << logText.toStdString();
    EXPECT_TRUE(QFileInfo(archive).fileName().contains(
        QRegularExpression(R"(^Tarvion26_\d\d\.\d\d\.\d{4}_\d\d\.\d\d\.\d\d\.\d{3}\.zip$)")));
    // No work file is left behind.
    EXPECT_EQ(filesBelow(IniPfad), QStringList({"Datensicherungen/" + QFileInfo(archive).fileName(),
                                                "TARVION.INI", "service_datei.log"}));

    const ToolRun list = run("zipinfo", {"-1", archive});
    EXPECT_EQ(list.out.split('\n', Qt::SkipEmptyParts), QStringList({"TARVION26.bak", "TARVION.INI"}));
    const ToolRun verbose = run("zipinfo", {"-v", archive});
    EXPECT_EQ(verbose.out.count(QRegularExpression(R"(file security status:\s+encrypted)")), 2)
        << verbose.out.toStdString();
    EXPECT_EQ(verbose.out.count(QRegularExpression(R"(compression method:\s+deflated)")), 2);

    QTemporaryDir out;
    const ToolRun unzip = run("unzip", {"-o", "-P", kPw, "-d", out.path(), archive});
    ASSERT_EQ(unzip.code, 0) << unzip.out.toStdString();
    EXPECT_EQ(sha256(out.path() + "/TARVION.INI"), iniHash);
    // A wrong password opens neither entry. The traditional encryption checks a password by one byte,
    // so unzip may get past that check for an entry by chance (1 in 256); it then fails on the
    // decrypted data. Either way nothing it writes is an entry's content.
    QTemporaryDir wrongOut;
    const ToolRun falsch = run("unzip", {"-P", "falsch", "-d", wrongOut.path(), archive});
    EXPECT_NE(falsch.code, 0) << falsch.out.toStdString();
    for (const QString name : {QStringLiteral("TARVION.INI"), QStringLiteral("TARVION26.bak")}) {
        const QString wrong = wrongOut.path() + "/" + name;
        if (QFileInfo::exists(wrong))
            EXPECT_NE(sha256(wrong), sha256(out.path() + "/" + name)) << name.toStdString();
    }
    const QString copy = out.path() + "/kopie.fdb";
    const ToolRun gbak = run("gbak", {"-c", out.path() + "/TARVION26.bak", copy, "-user", "SYSDBA"});
    ASSERT_EQ(gbak.code, 0) << gbak.out.toStdString();
    {
        TIBDatabase db;
        TIBTransaction tr(&db);
        db.DefaultTransaction = &tr;
        db.DatabaseName = copy;
        db.Params << "user_name=SYSDBA";
        db.Open();
        TIBQuery q(&db, &tr);
        q.SetSQL("select (select count(*) from BUCHUNG), (select count(*) from KONTEN) from rdb$database");
        q.Open();
        EXPECT_EQ(q.Fields(0).AsInteger(), buchungen);
        EXPECT_EQ(q.Fields(1).AsInteger(), konten);
    }

    // A change after the backup, then the restore through the dialog.
    exec("delete from BUCHUNG");
    ASSERT_EQ(count("BUCHUNG"), 0);
    TIniFile(ini()).WriteString("START", "Skin", "Geändert");
    // The moment of the backup as its name gives it.
    const QString benannt = DsPfad + "Tarvion26_14.12.2026_17.30.05.123.zip";
    ASSERT_TRUE(QFile::rename(archive, benannt));
    const QString frage = "Die Datensicherung\r" + benannt +
                          "\rvom 14.12.2026, 17:30 Uhr ersetzt alle aktuellen Daten. Was seitdem eingegeben "
                          "wurde, geht verloren.\r\rWiederherstellung jetzt starten?";
    boxes.clear();
    {
        TBRDlg dlg;
        dlg.iArt = 2;
        dlg.show();
        EXPECT_EQ(dlg.Label1->text(), "Wiederherstellen aus Datei:");
        // It starts in the folder of the last backup and asks for a file there.
        EXPECT_EQ(dlg.EnterEdit3->text(), DsPfad);
        EXPECT_FALSE(dlg.OKBtn->isEnabled());
        QString title;
        answerChooser(benannt, &title);
        dlg.DirButton->click();
        EXPECT_EQ(title, "Sicherungsdatei auswählen ...");
        ASSERT_TRUE(dlg.OKBtn->isEnabled());
        // "Nein" (also the button for Enter) keeps the current data.
        boxes.answer({mrNo});
        dlg.OKBtn->click();
        EXPECT_FALSE(dlg.bWiederhergestellt);
        EXPECT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().DefaultResult, mrNo);
        EXPECT_EQ(count("BUCHUNG"), 0);
        boxes.answer({mrYes});
        dlg.OKBtn->click();
        EXPECT_TRUE(dlg.bWiederhergestellt);
    }
    EXPECT_EQ(boxes.texts(), QStringList({frage, frage,
                                          "Die Daten wurden erfolgreich wiederhergestellt aus der Datei:\r" +
                                              benannt + "\rin die Datenbankdatei:\r" + live()}));
    // The program works on with the restored data.
    EXPECT_FALSE(terminated);
    ASSERT_TRUE(Main_DM->IBDatabase1.Connected());
    EXPECT_EQ(count("BUCHUNG"), buchungen);
    EXPECT_EQ(TIniFile(ini()).ReadString("START", "Skin", ""), "Eigene Einstellung");
    // The previous file is kept beside the live one.
    EXPECT_TRUE(QFileInfo::exists(QFileInfo(live()).path() + "/TARVION_vor_Wiederherstellung.FDB"));
    EXPECT_FALSE(QFileInfo::exists(live() + ".neu"));
    EXPECT_EQ(filesBelow(IniPfad), QStringList({"Datensicherungen/" + QFileInfo(benannt).fileName(),
                                                "TARVION.INI", "service_datei.log"}));
}

// Archives that must not change anything: the database and the settings file stay byte for byte, no
// file appears outside the work folders, and the user gets a German message.
TEST_F(BackupTest, CraftedArchivesChangeNothing) {
    const QString good = serverBackup();
    const QString truncated = home.path() + "/kurz.bak";
    QFile::copy(good, truncated);
    QFile::resize(truncated, QFileInfo(good).size() / 2);
    const QString fremdeIni = home.path() + "/TARVION.INI";
    TIniFile(fremdeIni).WriteString("START", "Skin", "Fremd");
    const QString evilDir = home.path() + "/evil";
    QDir().mkpath(evilDir + "/sub");

    struct Case {
        const char* name;
        QList<TZipEintrag> entries;
        QString password;
        const char* message; // the start of the one message box or error
    } cases[] = {
        {"entry above the folder",
         {{"../../evil.bak", good}, {"../evil", fremdeIni}},
         kPw,
         "Die ausgewählte Datei enthält keine Datensicherung von Tarvion."},
        {"absolute entry",
         {{"/tmp/tarvion_evil.bak", good}},
         kPw,
         "Die ausgewählte Datei enthält keine Datensicherung von Tarvion."},
        {"foreign settings only",
         {{"TARVION2024.INI", fremdeIni}, {"andere.ini", fremdeIni}},
         kPw,
         "Die ausgewählte Datei enthält keine Datensicherung von Tarvion."},
        {"wrong password",
         {{"TARVION26.bak", good}, {"TARVION.INI", fremdeIni}},
         "Anderes",
         "Falsches Passwort"},
        {"truncated backup",
         {{"TARVION26.bak", truncated}, {"TARVION.INI", fremdeIni}},
         kPw,
         "Die Wiederherstellung wurde nicht vollständig ausgeführt: die Sicherung ist unvollständig oder "
         "beschädigt. Die Meldungen des Datenbankservers stehen im Serviceprotokoll."},
        {"no backup of the server at all",
         {{"TARVION26.bak", fremdeIni}},
         kPw,
         "Die Wiederherstellung wurde nicht vollständig ausgeführt: die Sicherung ist unvollständig oder "
         "beschädigt. Die Meldungen des Datenbankservers stehen im Serviceprotokoll."},
    };
    // One booking fewer than in the archives' backup: a restore of it would bring the row back.
    exec("delete from BUCHUNG where BNR = (select max(BNR) from BUCHUNG)");
    const int buchungen = count("BUCHUNG");
    Main_DM->IBTransaction1.CommitRetaining();
    const auto inode = [this] {
        struct stat st {};
        return ::stat(QFile::encodeName(live()).constData(), &st) == 0 ? st.st_ino : ino_t{0};
    };
    const ino_t dbFile = inode();
    ASSERT_NE(dbFile, ino_t{0});
    const QString iniHash = sha256(ini());
    const QStringList homeBefore = filesBelow(home.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString archive = evilDir + "/sub/archiv.zip";
        ZipSchreiben(archive, c.password, c.entries);
        QString error;
        TMsgDlgRecorder boxes;
        QPlainTextEdit memo;
        try {
            EXPECT_FALSE(Vars->RDataEx(&memo, 2, archive));
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        const QStringList messages = error.isEmpty() ? boxes.texts() : boxes.texts() + QStringList{error};
        ASSERT_EQ(messages.size(), 1) << messages.join('\n').toStdString();
        EXPECT_TRUE(messages[0].startsWith(QString::fromUtf8(c.message))) << messages[0].toStdString();
        EXPECT_FALSE(messages[0].contains(QRegularExpression("[Ee]rror|expected|backup|gbak")))
            << messages[0].toStdString();
        // The engine writes the live file on its own (garbage collection, header page), so the file's
        // identity and its rows are checked, not its bytes.
        EXPECT_EQ(inode(), dbFile);
        EXPECT_EQ(count("BUCHUNG"), buchungen);
        EXPECT_EQ(sha256(ini()), iniHash);
        QFile::remove(archive);
        EXPECT_EQ(filesBelow(home.path()), homeBefore);
        EXPECT_FALSE(QFileInfo::exists("/tmp/tarvion_evil.bak"));
        EXPECT_FALSE(QFileInfo::exists(live() + ".neu"));
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(live()).path() + "/TARVION_vor_Wiederherstellung.FDB"));
    }
    EXPECT_TRUE(Main_DM->IBDatabase1.Connected());
}

// A file that is no archive, a cut-off archive and one whose packed data are damaged: the restore is
// refused with a German cause and nothing changes.
TEST_F(BackupTest, ArchiveFaultsAreNamedInGerman) {
    const QString gut = home.path() + "/gut.zip";
    ZipSchreiben(gut, kPw, {{"TARVION26.bak", serverBackup()}});
    const qint64 groesse = QFileInfo(gut).size();
    const QString keins = home.path() + "/notiz.zip", kurz = home.path() + "/kurz.zip",
                  kaputt = home.path() + "/kaputt.zip";
    anlegen(keins, "Dies ist eine Notiz und keine Datensicherung.\n");
    ASSERT_TRUE(QFile::copy(gut, kurz));
    ASSERT_TRUE(QFile::resize(kurz, groesse / 2));
    ASSERT_TRUE(QFile::copy(gut, kaputt));
    {
        // 4 KiB in the middle of the backup's packed data, each byte changed.
        QFile f(kaputt);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(groesse / 3));
        QByteArray b = f.read(4096);
        for (char& c : b)
            c = static_cast<char>(~c);
        ASSERT_TRUE(f.seek(groesse / 3));
        f.write(b);
    }
    const struct {
        QString datei;
        QString meldung;
    } faelle[] = {
        {keins, "Die Datei \"" + keins + "\" ist keine lesbare Datensicherung: sie ist kein ZIP-Archiv"},
        {kurz, "Die Datei \"" + kurz + "\" ist keine lesbare Datensicherung: sie ist kein ZIP-Archiv"},
        {kaputt, "Falsches Passwort oder beschädigte Datei: die gepackten Daten sind beschädigt, oder das "
                 "Archiv ist nicht mit dem Sicherungspasswort aus den Einstellungen verschlüsselt. Ist es "
                 "mit einem anderen Passwort erstellt, stellen Sie dieses dort ein."},
    };
    const int buchungen = count("BUCHUNG");
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.datei.toStdString());
        TMsgDlgRecorder boxes;
        QString fehler;
        try {
            EXPECT_FALSE(Vars->RDataEx(nullptr, 2, f.datei));
        } catch (const std::exception& e) {
            fehler = QString::fromUtf8(e.what());
        }
        const QStringList meldungen = fehler.isEmpty() ? boxes.texts() : boxes.texts() + QStringList{fehler};
        ASSERT_EQ(meldungen.size(), 1) << meldungen.join('\n').toStdString();
        EXPECT_EQ(meldungen[0], f.meldung);
        EXPECT_EQ(count("BUCHUNG"), buchungen);
        EXPECT_TRUE(Main_DM->IBDatabase1.Connected());
    }
}

TEST_F(BackupTest, WrongPasswordThroughTheDialogIsAFailureInGerman) {
    const QString good = serverBackup();
    const QString archive = DsPfad + "fremd.zip";
    ZipSchreiben(archive, "Anderes", {{"TARVION26.bak", good}});
    DsPfad = archive;
    TMsgDlgRecorder boxes({mrYes});
    TBRDlg dlg;
    dlg.iArt = 2;
    dlg.show();
    dlg.OKBtn->click();
    EXPECT_FALSE(dlg.bWiederhergestellt);
    EXPECT_FALSE(terminated);
    ASSERT_EQ(boxes.count(), 2);
    EXPECT_TRUE(boxes.texts()[0].startsWith("Die Datensicherung\r" + archive + "\rvom "));
    EXPECT_TRUE(boxes.texts()[1].startsWith("Die Wiederherstellung ist fehlgeschlagen:\r\rFalsches Passwort"))
        << boxes.texts()[1].toStdString();
    // which password: the one of the archive, set in the settings
    EXPECT_TRUE(
        boxes.texts()[1].contains("Das Archiv ist nicht mit dem Sicherungspasswort aus den Einstellungen"))
        << boxes.texts()[1].toStdString();
    EXPECT_TRUE(Main_DM->IBDatabase1.Connected());
}

TEST_F(BackupTest, UnwritableFolderSaysSoAndLeavesNoArchive) {
    TMsgDlgRecorder boxes;
    QPlainTextEdit memo;
    EXPECT_FALSE(Vars->BDataEx(&memo, "/proc/"));
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(
        boxes.texts().first(),
        "Die Datei kann nicht geöffnet werden.\rSie haben keine Schreibrechte für den Datenordner:\r/proc/\r"
        "Bitte stellen Sie die erforderlichen Schreibrechte ein (Administrator verständigen) oder wählen Sie "
        "einen anderen Ordner aus.");
    // Refused before the server started its backup.
    EXPECT_EQ(memo.toPlainText(), "");
    EXPECT_EQ(filesBelow(IniPfad), QStringList({"TARVION.INI"}));
}

TEST_F(BackupTest, RestoreRefusedWhileAnotherConnectionIsAttached) {
    const QString good = serverBackup();
    const QString archive = DsPfad + "a.zip";
    ZipSchreiben(archive, kPw, {{"TARVION26.bak", good}});
    env->data().db().Open();
    QPlainTextEdit memo;
    try {
        Vars->RDataEx(&memo, 2, archive);
        ADD_FAILURE() << "restore ran";
    } catch (const EWiederherstellungOhneAenderung& e) {
        EXPECT_TRUE(e.Message().startsWith("Die Datenbank wird noch verwendet."))
            << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains("Benutzer SYSDBA"));
    }
    EXPECT_FALSE(QFileInfo::exists(live() + ".neu"));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(live()).path() + "/TARVION_vor_Wiederherstellung.FDB"));
    EXPECT_TRUE(Main_DM->IBDatabase1.Connected());
}

// Reorganisation: backup and restore in one when the dialog first comes up; a second activation does
// not run it again.
TEST_F(BackupTest, ReorganisationRebuildsTheFileOnce) {
    const int buchungen = count("BUCHUNG");
    TMsgDlgRecorder boxes;
    TBRDlg dlg;
    dlg.iArt = 3;
    dlg.show();
    QElapsedTimer t;
    t.start();
    while (!dlg.OKBtn->isVisible() && !t.hasExpired(testsupport::kWarteGrenzeMs))
        QTest::qWait(100);
    EXPECT_EQ(dlg.windowTitle(), "Datenbank Reorganisation");
    EXPECT_EQ(dlg.Memo1->toPlainText(),
              "Die Datenbank-Reorganisation wurde erfolgreich durchgeführt.\nDatenbankdatei: " + live());
    EXPECT_EQ(dlg.Fortschritt->value(), dlg.Fortschritt->maximum());
    EXPECT_EQ(dlg.OKBtn->text(), "Ok");
    EXPECT_EQ(boxes.count(), 0) << boxes.texts().join('\n').toStdString();
    ASSERT_TRUE(Main_DM->IBDatabase1.Connected());
    EXPECT_EQ(count("BUCHUNG"), buchungen);
    const QString vor = QFileInfo(live()).path() + "/TARVION_vor_Wiederherstellung.FDB";
    EXPECT_TRUE(QFileInfo::exists(vor));
    EXPECT_EQ(filesBelow(IniPfad), QStringList({"TARVION.INI", "service_datei.log"}));
    const QDateTime stamp = QFileInfo(vor).lastModified();
    dlg.FormActivate();
    EXPECT_EQ(QFileInfo(vor).lastModified(), stamp);
    dlg.OKBtn->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

// The folder chosen with "…" is the one written to, kept for the next dialog, and a folder without write
// rights is refused before the server spends its time on a backup.
TEST_F(BackupTest, ChosenFolderIsUsedRememberedAndCheckedFirst) {
    const QString stick = home.path() + "/stick";
    ASSERT_TRUE(QDir().mkpath(stick));
    TMsgDlgRecorder boxes;
    {
        TBRDlg dlg;
        dlg.iArt = 1;
        dlg.show();
        answerChooser(stick);
        dlg.DirButton->click();
        EXPECT_EQ(dlg.EnterEdit3->text(), stick + "/");
        dlg.OKBtn->click();
        EXPECT_EQ(dlg.EnterEdit3->text(), stick + "/");
    }
    const QStringList archive = QDir(stick).entryList({"*.zip"}, QDir::Files);
    ASSERT_EQ(archive.size(), 1) << boxes.texts().join('\n').toStdString();
    EXPECT_TRUE(QDir(DsPfad).entryList({"*.zip"}, QDir::Files).isEmpty());
    EXPECT_EQ(boxes.texts(), QStringList({"Die Daten wurden erfolgreich gesichert in die Datei:\r" + stick +
                                          "/" + archive[0]}));
    boxes.clear();
    TBRDlg dlg;
    dlg.iArt = 1;
    dlg.show();
    EXPECT_EQ(dlg.EnterEdit3->text(), stick + "/");
    dlg.close();
    // A remembered folder that takes no files.
    TIniFile(ini()).WriteString("Datensicherung", "Ordner", "/proc/");
    TBRDlg proc;
    proc.iArt = 1;
    proc.show();
    ASSERT_EQ(proc.EnterEdit3->text(), "/proc/");
    proc.OKBtn->click();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_TRUE(boxes.texts()[0].startsWith("Die Datei kann nicht geöffnet werden.\rSie haben keine "
                                            "Schreibrechte für den Datenordner:\r/proc/\r"));
    EXPECT_FALSE(proc.Memo1->toPlainText().contains("Sichern der Tabelle"))
        << proc.Memo1->toPlainText().toStdString();
    EXPECT_TRUE(QDir("/proc").entryList({"Tarvion26_*"}).isEmpty());
}

// A database file from an archive waits in a fresh private folder; a link under the name of the shared
// temporary folder is never followed, and the work folder is gone afterwards.
TEST_F(BackupTest, LinkedRestoreFolderKeepsItsFiles) {
    QTemporaryDir tmp;
    const QByteArray tmpVorher = qgetenv("TMPDIR");
    qputenv("TMPDIR", tmp.path().toLocal8Bit());
    const QString fremd = home.path() + "/fremd";
    ASSERT_TRUE(QDir().mkpath(fremd));
    TIniFile(fremd + "/wichtig.ini").WriteString("A", "B", "C");
    ASSERT_TRUE(QFile::link(fremd, tmp.path() + "/TarvionWiederherstellung"));
    const QString fdb = home.path() + "/kopie.fdb";
    const ToolRun gbak = run("gbak", {"-c", serverBackup(), fdb, "-user", "SYSDBA"});
    ASSERT_EQ(gbak.code, 0) << gbak.out.toStdString();
    const QString archive = DsPfad + "fdb.zip";
    ZipSchreiben(archive, kPw, {{"TARVION.FDB", fdb}});
    QPlainTextEdit memo;
    TMsgDlgRecorder boxes;
    EXPECT_TRUE(Vars->RDataEx(&memo, 2, archive)) << boxes.texts().join('\n').toStdString();
    qputenv("TMPDIR", tmpVorher);
    EXPECT_TRUE(QFileInfo::exists(fremd + "/wichtig.ini"));
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
              QStringList({"TarvionWiederherstellung"}));
    EXPECT_TRUE(Main_DM->IBDatabase1.Connected());
}

// An archive with a damaged backup beside a good one restores the good one; with no good one it is
// refused, naming each backup, and nothing changes.
TEST_F(BackupTest, DamagedBackupBesideAGoodOne) {
    const QString good = serverBackup();
    const QString cut = home.path() + "/kurz.bak";
    QFile::copy(good, cut);
    QFile::resize(cut, QFileInfo(good).size() / 2);
    exec("delete from BUCHUNG where BNR = (select max(BNR) from BUCHUNG)");
    const int nachher = count("BUCHUNG");
    struct {
        const char* name;
        QList<TZipEintrag> entries;
        int buchungen; // after the restore
        const char* message;
    } cases[] = {
        {"the program's own entry damaged",
         {{"TARVION26.bak", cut}, {"aelter.bak", good}},
         nachher + 1,
         nullptr},
        {"the other entry damaged", {{"aelter.bak", cut}, {"TARVION26.bak", good}}, nachher + 1, nullptr},
        {"both damaged",
         {{"aelter.bak", cut}, {"TARVION26.bak", cut}},
         nachher,
         "Keine der Sicherungsdateien des Archivs lässt sich wiederherstellen; die aktuellen Daten bleiben "
         "unverändert.\rTARVION26.bak: Die Wiederherstellung wurde nicht vollständig ausgeführt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The row a restore of an earlier case brought back goes again.
        if (count("BUCHUNG") > nachher)
            exec("delete from BUCHUNG where BNR = (select max(BNR) from BUCHUNG)");
        const QString archive = DsPfad + "zwei.zip";
        ZipSchreiben(archive, kPw, c.entries);
        TMsgDlgRecorder boxes;
        QPlainTextEdit memo;
        QString error;
        try {
            EXPECT_TRUE(Vars->RDataEx(&memo, 2, archive));
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        EXPECT_EQ(boxes.count(), 0) << boxes.texts().join('\n').toStdString();
        if (c.message) {
            EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.message))) << error.toStdString();
            EXPECT_TRUE(error.contains("\raelter.bak: Die Wiederherstellung wurde nicht vollständig"))
                << error.toStdString();
        } else {
            EXPECT_EQ(error, "");
        }
        ASSERT_TRUE(Main_DM->IBDatabase1.Connected());
        EXPECT_EQ(count("BUCHUNG"), c.buchungen);
        QFile::remove(archive);
    }
}

// The bookings of a database file, read by a connection of its own.
int buchungenIn(const QString& file) {
    TIBDatabase db;
    TIBTransaction tr(&db);
    db.DefaultTransaction = &tr;
    db.DatabaseName = file;
    db.Params << "user_name=SYSDBA";
    db.Open();
    TIBQuery q(&db, &tr);
    q.SetSQL("select count(*) from BUCHUNG");
    q.Open();
    return q.Fields(0).AsInteger();
}

// A restored file that fails to open under the live name: the previous file is back under that name and
// in use, and the message says so.
TEST_F(BackupTest, RestoredFileThatDoesNotOpenGivesWayToThePreviousOne) {
    const QString archive = DsPfad + "a.zip";
    ZipSchreiben(archive, kPw, {{"TARVION26.bak", serverBackup()}});
    exec("delete from BUCHUNG where BNR = (select max(BNR) from BUCHUNG)");
    const int buchungen = count("BUCHUNG");
    backup::VorDemOeffnen = [] { throw EDatabaseError("Probe: die Datei öffnet nicht"); };
    QPlainTextEdit memo;
    QString error;
    try {
        Vars->RDataEx(&memo, 2, archive);
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    backup::VorDemOeffnen = {};
    EXPECT_EQ(error, "Die wiederhergestellte Datenbank konnte nicht geöffnet werden: Probe: die Datei öffnet "
                     "nicht\rDer vorherige Datenstand ist weiter in Gebrauch.");
    ASSERT_TRUE(Main_DM->IBDatabase1.Connected());
    EXPECT_EQ(count("BUCHUNG"), buchungen);
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(live()).path() + "/TARVION_vor_Wiederherstellung.FDB"));
    EXPECT_FALSE(QFileInfo::exists(live() + ".neu"));
    // The file under the live name is the previous one: it opens on its own with the same rows.
    Main_DM->IBDatabase1.Close();
    EXPECT_EQ(buchungenIn(live()), buchungen);
}

// While the restored file takes over, the live name always holds a whole database: a restore ended
// right before the exchange leaves the previous data under the live name, not only under the kept one.
TEST_F(BackupTest, LiveNameHoldsThePreviousDataUntilTheRestoredFileTakesOver) {
    const QString archive = DsPfad + "a.zip";
    ZipSchreiben(archive, kPw, {{"TARVION26.bak", serverBackup()}});
    exec("delete from BUCHUNG where BNR = (select max(BNR) from BUCHUNG)");
    const int buchungen = count("BUCHUNG");
    const QString vor = QFileInfo(live()).path() + "/TARVION_vor_Wiederherstellung.FDB";
    int imAugenblick = -1;
    bool vorDa = false;
    backup::VorDemEinsetzen = [&] {
        vorDa = QFileInfo::exists(vor);
        // What a program started after a kill here would open.
        try {
            imAugenblick = buchungenIn(live());
        } catch (const std::exception&) {
            imAugenblick = -2;
        }
    };
    QPlainTextEdit memo;
    QString error;
    try {
        Vars->RDataEx(&memo, 2, archive);
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    backup::VorDemEinsetzen = {};
    EXPECT_EQ(error, "");
    EXPECT_TRUE(vorDa);
    EXPECT_EQ(imAugenblick, buchungen);
    ASSERT_TRUE(Main_DM->IBDatabase1.Connected());
    EXPECT_EQ(count("BUCHUNG"), buchungen + 1);
}

// The dialog's bar follows the server's work and names its step: while the backup writes the tables
// and while the restore reads the backup, the bar only grows and ends full.
TEST_F(BackupTest, ProgressBarNamesTheStepAndGrows) {
    struct Probe {
        QList<int> werte;
        QStringList schritte;
    };
    auto beobachten = [](TBRDlg& dlg, Probe& p) {
        auto* t = new QTimer(&dlg);
        QObject::connect(t, &QTimer::timeout, [&dlg, &p] {
            if (!dlg.Fortschritt->isVisible()) return;
            if (p.werte.isEmpty() || p.werte.last() != dlg.Fortschritt->value())
                p.werte << dlg.Fortschritt->value();
            if (p.schritte.isEmpty() || p.schritte.last() != dlg.SchrittLabel->text())
                p.schritte << dlg.SchrittLabel->text();
        });
        t->start(0);
    };
    TMsgDlgRecorder boxes({mrYes});
    Probe sicherung, rueck;
    {
        TBRDlg dlg;
        dlg.iArt = 1;
        dlg.show();
        EXPECT_FALSE(dlg.Fortschritt->isVisible());
        beobachten(dlg, sicherung);
        dlg.OKBtn->click();
        EXPECT_EQ(dlg.Fortschritt->value(), dlg.Fortschritt->maximum());
    }
    const QString archive = onlyArchive();
    ASSERT_FALSE(archive.isEmpty()) << boxes.texts().join('\n').toStdString();
    {
        TBRDlg dlg;
        dlg.iArt = 2;
        dlg.show();
        answerChooser(archive);
        dlg.DirButton->click();
        beobachten(dlg, rueck);
        dlg.OKBtn->click();
        EXPECT_TRUE(dlg.bWiederhergestellt) << boxes.texts().join('\n').toStdString();
        EXPECT_EQ(dlg.Fortschritt->value(), dlg.Fortschritt->maximum());
    }
    for (const Probe* p : {&sicherung, &rueck}) {
        EXPECT_GT(p->werte.size(), 3);
        EXPECT_TRUE(std::is_sorted(p->werte.begin(), p->werte.end()));
    }
    EXPECT_TRUE(sicherung.schritte.contains("Sichern der Tabelle BUCHUNG"))
        << sicherung.schritte.join('|').toStdString();
    EXPECT_TRUE(rueck.schritte.contains("Wiederherstellen der Tabelle BUCHUNG"))
        << rueck.schritte.join('|').toStdString();
    EXPECT_TRUE(rueck.schritte.contains("Aufbau der Indizes ...")) << rueck.schritte.join('|').toStdString();
}

// A folder on a full disk, for the archive or for the engine's backup file: the message names the
// folder and what to do, in German; no file is left behind.
TEST_F(BackupTest, FullDiskIsNamed) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    const QString voll = home.path() + "/voll";
    ASSERT_TRUE(QDir().mkpath(voll));
    ASSERT_EQ(run("mount", {"-t", "tmpfs", "-o", "size=128k", "tmpfs", voll}).code, 0);
    struct Umount {
        QString d;
        ~Umount() { run("umount", {d}); }
    } umount{voll};
    const QString text =
        "Auf dem Datenträger des Ordners \"" + voll +
        "\" ist kein Platz mehr frei. Bitte geben Sie dort Speicherplatz frei (alte Sicherungen "
        "löschen) oder wählen Sie einen Ordner auf einem anderen Datenträger aus.";
    const QString iniPfad = IniPfad;
    for (const bool bArchiv : {true, false}) {
        SCOPED_TRACE(bArchiv ? "archive" : "engine's backup file");
        if (!bArchiv) {
            // The engine's backup file goes into the user folder: that one is full now.
            IniPfad = voll + "/";
            QFile::copy(iniPfad + "TARVION.INI", ini());
        }
        TMsgDlgRecorder boxes;
        TBRDlg dlg;
        dlg.iArt = 1;
        dlg.show();
        dlg.EnterEdit3->setText(bArchiv ? voll : DsPfad);
        dlg.OKBtn->click();
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.texts()[0], bArchiv ? text : "Die Datensicherung ist fehlgeschlagen:\r\r" + text)
            << boxes.texts()[0].toStdString();
        EXPECT_TRUE(QDir(voll).entryList({"*.zip", "*.bak*"}, QDir::Files).isEmpty());
        EXPECT_TRUE(QDir(DsPfad).entryList({"*.zip"}, QDir::Files).isEmpty());
    }
    IniPfad = iniPfad;
}

TEST(ZipCrypt, PasswordBytesAreWindows1252AndOtherToolsReadTheArchive) {
    EXPECT_EQ(ZipPasswortBytes(QString::fromUtf8("äß€")), QByteArray("\xe4\xdf\x80"));
    // An archive of the zip tool with traditional encryption is read back; a wrong password fails.
    QTemporaryDir d;
    QFile f(d.path() + "/daten.txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(100000, 'x') + "Ende");
    f.close();
    ASSERT_EQ(run("zip", {"-j", "-P", "pw", d.path() + "/z.zip", f.fileName()}).code, 0);
    ZipEintragLesen(d.path() + "/z.zip", "pw", "daten.txt", d.path() + "/zurueck.txt");
    EXPECT_EQ(sha256(d.path() + "/zurueck.txt"), sha256(f.fileName()));
    // Wrong passwords, also those that pass the one-byte check of the header and fail only when read, all
    // say which password it must be.
    const QString falsch = "Falsches Passwort oder beschädigte Datei: Das Archiv ist nicht mit dem "
                           "Sicherungspasswort aus den Einstellungen verschlüsselt. Bitte stellen Sie dort "
                           "das Passwort ein, mit dem diese Sicherung erstellt wurde.";
    const QString garbage =
        "Falsches Passwort oder beschädigte Datei: die gepackten Daten sind beschädigt, "
        "oder das Archiv ist nicht mit dem Sicherungspasswort aus den Einstellungen "
        "verschlüsselt. Ist es mit einem anderen Passwort erstellt, stellen Sie dieses dort "
        "ein.";
    for (int i = 0; i < 1500; ++i) {
        try {
            ZipEintragLesen(d.path() + "/z.zip", QStringLiteral("falsch%1").arg(i), "daten.txt",
                            d.path() + "/x.txt");
            ADD_FAILURE() << "read with a wrong password";
        } catch (const EZipFehler& e) {
            EXPECT_EQ(e.Art(), EZipFehler::TArt::Passwort);
            // Past the header check the data cannot be told from damaged data; the text names both.
            if (e.Message() != falsch) ASSERT_EQ(e.Message().toStdString(), garbage.toStdString()) << i;
        }
    }
    EXPECT_FALSE(QFileInfo::exists(d.path() + "/x.txt"));
}

TEST(BackupNames, ArchiveNameServerPathAndErrorLines) {
    EXPECT_EQ(backup::ArchivName(QDateTime(QDate(2026, 12, 14), QTime(17, 30, 5, 123))),
              "Tarvion26_14.12.2026_17.30.05.123.zip");
    struct {
        QString name, server, pfad;
    } orte[] = {{"/srv/Daten/TARVION.FDB", "", "/srv/Daten/TARVION.FDB"},
                {"localhost/3060:/srv/Daten/TARVION.FDB", "localhost/3060", "/srv/Daten/TARVION.FDB"}};
    for (const auto& o : orte) {
        EXPECT_EQ(backup::DbOrt(o.name).sServer, o.server);
        EXPECT_EQ(backup::DbOrt(o.name).sPfad, o.pfad);
    }
    EXPECT_EQ(backup::VorWiederherstellungDatei("/srv/Daten/TARVION.FDB"),
              "/srv/Daten/TARVION_vor_Wiederherstellung.FDB");
    EXPECT_TRUE(backup::IstFehlerZeile("gbak: ERROR:unexpected end of file on backup file"));
    EXPECT_TRUE(backup::IstFehlerZeile("gbak:Exiting before completion due to errors"));
    EXPECT_FALSE(backup::IstFehlerZeile("gbak:restoring table ERRORLOG"));
    EXPECT_FALSE(backup::IstFehlerZeile("gbak:finishing, closing, and going home"));
    // The window shows German steps; the lines within a step show nothing.
    const struct {
        const char* zeile;
        const char* schritt;
    } schritte[] = {
        {"gbak:readied database /srv/Daten/TARVION.FDB for backup", "Die Datenbank wird gesichert ..."},
        {"gbak:writing data for table BUCHUNG", "Sichern der Tabelle BUCHUNG"},
        {"gbak:   1234 records written", ""},
        {"gbak:closing file, committing, and finishing. 1024 bytes written",
         "Die Sicherungsdatei wird abgeschlossen ..."},
        {"gbak: created database /srv/Daten/TARVION.FDB.neu, page_size 4096 bytes",
         "Die Datenbank wird wiederhergestellt ..."},
        {"gbak:restoring data for table KONTEN", "Wiederherstellen der Tabelle KONTEN"},
        {"gbak:activating and creating deferred index RDB$PRIMARY1", "Aufbau der Indizes ..."},
        {"gbak:finishing, closing, and going home", "Die Wiederherstellung wird abgeschlossen ..."},
    };
    // Without a warning of Qt's (a pattern's argument that is missing, for one).
    static QStringList warnungen;
    const QtMessageHandler vorher = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& m) { warnungen << m; });
    for (const auto& f : schritte)
        EXPECT_EQ(backup::Schritt(f.zeile), f.schritt) << f.zeile;
    qInstallMessageHandler(vorher);
    EXPECT_EQ(warnungen, QStringList());
}

// A database file of the test folder made by the embedded engine, with the statements given.
QString fremdeDatenbank(const QString& path, const QStringList& sql) {
    TIBDatabase::CreateDatabase(path, "SYSDBA", QString());
    TIBDatabase db;
    TIBTransaction tr(&db);
    db.DefaultTransaction = &tr;
    db.DatabaseName = path;
    db.Params << "user_name=SYSDBA";
    db.Open();
    for (const QString& s : sql) {
        db.ExecuteImmediate(s, &tr);
        tr.Commit();
        tr.StartTransaction();
    }
    tr.Commit();
    db.Close();
    return path;
}

// A backup of fdb by gbak into the folder `ordner` (from a copy there when fdb lies elsewhere).
QString gbakSicherung(QString fdb, const QString& ordner) {
    const QString bak = ordner + "/" + QFileInfo(fdb).completeBaseName() + ".bak";
    if (QFileInfo(fdb).absolutePath() != QFileInfo(ordner).absoluteFilePath()) {
        const QString kopie = ordner + "/" + QFileInfo(fdb).completeBaseName() + "_kopie.fdb";
        EXPECT_TRUE(QFile::copy(fdb, kopie));
        QFile::setPermissions(kopie, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        fdb = kopie;
    }
    const ToolRun g = run("gbak", {"-b", fdb, bak, "-user", "SYSDBA"});
    EXPECT_EQ(g.code, 0) << g.out.toStdString();
    return bak;
}

const QString kKeineTarvionDaten =
    "Die ausgewählte Sicherung enthält keine Daten von Tarvion (eine Datenbank eines anderen Programms "
    "oder die Berichtsdatenbank). Die aktuellen Daten bleiben unverändert.";

// An archive whose backup holds another database: refused with that cause, the live file neither blamed
// nor changed.
TEST_F(BackupTest, ForeignDatabaseInTheArchiveIsRefusedAndTheLiveDataStay) {
    const QString d = home.path() + "/fremd";
    QDir().mkpath(d);
    const QString anderes = fremdeDatenbank(
        d + "/kunden.fdb", {"create table KUNDEN (NR integer not null primary key, NAME varchar(40))",
                            "insert into KUNDEN values (1, 'Meier')"});
    const QString leer = fremdeDatenbank(d + "/leer.fdb", {});
    const QString nurObjekte = fremdeDatenbank(
        d + "/objekte.fdb", {"create table OBJEKTE (ONR integer not null primary key, OBEZ varchar(40))",
                             "insert into OBJEKTE values (1, 'Fremdes Haus')"});
    // A file with one of the program's tables is no database of the program: every table is needed.
    {
        TIBDatabase db;
        TIBTransaction tr(&db);
        db.DefaultTransaction = &tr;
        db.DatabaseName = nurObjekte;
        db.Params << "user_name=SYSDBA";
        db.Open();
        const QString fremd =
            mKeineTarvionDatenbank(db, nurObjekte, {"OBJEKTE", "BEWOHNER", "KONTEN", "STATUS"});
        EXPECT_TRUE(fremd.contains("ist keine Tarvion-Datenbank: ihr fehlen die Tabellen des Programms "
                                   "(BEWOHNER, KONTEN, STATUS)"))
            << fremd.toStdString();
        db.Close();
    }
    const struct {
        const char* name;
        QList<TZipEintrag> entries;
    } cases[] = {
        {"another program's database", {{"TARVION26.bak", gbakSicherung(anderes, d)}}},
        {"an empty Firebird database", {{"TARVION26.bak", gbakSicherung(leer, d)}}},
        {"the report database",
         {{"TARVION26.bak", gbakSicherung(testsupport::BuiltDatabase("BERICHTE.FDB"), d)}}},
        {"a database with only OBJEKTE", {{"TARVION26.bak", gbakSicherung(nurObjekte, d)}}},
        {"another program's database file", {{"TARVION.FDB", anderes}}},
    };
    exec("delete from BUCHUNG where BNR = (select max(BNR) from BUCHUNG)");
    const int buchungen = count("BUCHUNG");
    const auto inode = [this] {
        struct stat st {};
        return ::stat(QFile::encodeName(live()).constData(), &st) == 0 ? st.st_ino : ino_t{0};
    };
    const ino_t dbFile = inode();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString archive = DsPfad + "fremd.zip";
        ZipSchreiben(archive, kPw, c.entries);
        TMsgDlgRecorder boxes;
        QPlainTextEdit memo;
        QString error;
        try {
            EXPECT_FALSE(Vars->RDataEx(&memo, 2, archive));
        } catch (const EWiederherstellungOhneAenderung& e) {
            error = e.Message();
        }
        EXPECT_EQ(boxes.count(), 0) << boxes.texts().join('\n').toStdString();
        EXPECT_EQ(error, kKeineTarvionDaten);
        ASSERT_TRUE(Main_DM->IBDatabase1.Connected());
        EXPECT_EQ(inode(), dbFile);
        EXPECT_EQ(count("BUCHUNG"), buchungen);
        EXPECT_FALSE(QFileInfo::exists(live() + ".neu"));
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(live()).path() + "/TARVION_vor_Wiederherstellung.FDB"));
        QFile::remove(archive);
    }
    // The engine's full validation finds the live file sound.
    Main_DM->IBDatabase1.Close();
    const ToolRun v = run("gfix", {"-v", "-full", "-user", "SYSDBA", live()});
    EXPECT_FALSE(
        v.out.contains(QRegularExpression("error|corrupt", QRegularExpression::CaseInsensitiveOption)))
        << v.out.toStdString();
}

// A restore whose server run ended without its last lines is incomplete: refused, nothing replaced.
TEST_F(BackupTest, RestoreWithoutTheServersLastLineIsRefused) {
    const QString archive = DsPfad + "a.zip";
    ZipSchreiben(archive, kPw, {{"TARVION26.bak", serverBackup()}});
    exec("delete from BUCHUNG where BNR = (select max(BNR) from BUCHUNG)");
    const int buchungen = count("BUCHUNG");
    bool abgeschnitten = false;
    backup::RestoreZeileVerwerfen = [&](const QString& line) {
        if (line.contains("finishing, closing, and going home")) abgeschnitten = true;
        return abgeschnitten;
    };
    QPlainTextEdit memo;
    QString error;
    try {
        Vars->RDataEx(&memo, 2, archive);
    } catch (const EWiederherstellungOhneAenderung& e) {
        error = e.Message();
    }
    backup::RestoreZeileVerwerfen = {};
    EXPECT_TRUE(abgeschnitten);
    EXPECT_EQ(error, "Die Wiederherstellung wurde nicht vollständig ausgeführt: die Sicherung ist "
                     "unvollständig oder beschädigt. Die Meldungen des Datenbankservers stehen im "
                     "Serviceprotokoll.");
    ASSERT_TRUE(Main_DM->IBDatabase1.Connected());
    EXPECT_EQ(count("BUCHUNG"), buchungen);
    EXPECT_FALSE(QFileInfo::exists(live() + ".neu"));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(live()).path() + "/TARVION_vor_Wiederherstellung.FDB"));
}

// After the run the step line of the dialog tells how it ended, not the server's last step.
TEST_F(BackupTest, StepLineShowsHowTheRunEnded) {
    TMsgDlgRecorder boxes({mrYes});
    {
        TBRDlg dlg;
        dlg.iArt = 1;
        dlg.show();
        dlg.OKBtn->click();
        EXPECT_EQ(dlg.Fortschritt->value(), dlg.Fortschritt->maximum());
        EXPECT_EQ(dlg.SchrittLabel->text(), "Die Datensicherung ist abgeschlossen.");
    }
    const QString archive = onlyArchive();
    ASSERT_FALSE(archive.isEmpty()) << boxes.texts().join('\n').toStdString();
    {
        TBRDlg dlg;
        dlg.iArt = 2;
        dlg.show();
        answerChooser(archive);
        dlg.DirButton->click();
        dlg.OKBtn->click();
        EXPECT_TRUE(dlg.bWiederhergestellt) << boxes.texts().join('\n').toStdString();
        EXPECT_EQ(dlg.SchrittLabel->text(), "Die Wiederherstellung ist abgeschlossen.");
    }
    {
        TBRDlg dlg;
        dlg.iArt = 3;
        dlg.show();
        for (int i = 0; i < 600 && !dlg.OKBtn->isVisible(); ++i)
            QTest::qWait(100);
        EXPECT_TRUE(dlg.Memo1->toPlainText().startsWith("Die Datenbank-Reorganisation wurde erfolgreich"));
        EXPECT_EQ(dlg.SchrittLabel->text(), "Die Datenbank-Reorganisation ist abgeschlossen.");
    }
    // A restore the server ran but that is refused: the line says it failed, the box names the cause.
    const QString fremd = DsPfad + "fremd.zip";
    ZipSchreiben(fremd, kPw,
                 {{"TARVION26.bak", gbakSicherung(testsupport::BuiltDatabase("BERICHTE.FDB"), home.path())}});
    boxes.clear();
    boxes.answer({mrYes, mrOk});
    {
        TBRDlg dlg;
        dlg.iArt = 2;
        dlg.show();
        answerChooser(fremd);
        dlg.DirButton->click();
        dlg.OKBtn->click();
        EXPECT_FALSE(dlg.bWiederhergestellt);
        EXPECT_EQ(dlg.SchrittLabel->text(), "Die Wiederherstellung ist fehlgeschlagen.");
    }
    ASSERT_EQ(boxes.count(), 2) << boxes.texts().join('\n').toStdString();
    EXPECT_EQ(boxes.last().Text, "Die Wiederherstellung ist fehlgeschlagen:\r\r" + kKeineTarvionDaten);
}

// The list of the work files of a process: its head and one line per path ("F" a file, "D" a folder).
void arbeitsliste(const QString& datei, const QStringList& eintraege) {
    QFile f(datei);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("Tarvion26-Arbeitsliste\n");
    for (const QString& e : eintraege)
        f.write(e.toUtf8() + "\n");
}

// What the list of a process that no longer runs names goes at the next start, and the list with it:
// files, then their folders once empty. Nothing else goes: no complete archive, no link and nothing
// behind one, nothing below the folders named, and nothing a running process's list names, until that
// process has ended.
TEST_F(BackupTest, WorkFilesOfAnUnfinishedRunGo) {
    const QString stick = home.path() + "/stick";
    const QString extern_ = home.path() + "/extern";
    const QString tmpOrdner = QDir::tempPath() + "/TarvionWiederherstellung-Ab12Cd";
    const QString halb = "Tarvion26_01.02.2026_10.11.12.123.zip.unfertig";
    ZipSchreiben(home.path() + "/ganz.zip", kPw, {{"TARVION.INI", ini()}});
    const QStringList arbeit = {IniPfad + "TARVION26.bak",
                                IniPfad + "TARVION26.bak.neu",
                                IniPfad + "TARVION26_Wiederherstellung.bak",
                                IniPfad + "TARVION.INI.neu",
                                live() + ".neu",
                                tmpOrdner + "/TARVION.FDB",
                                stick + "/" + halb};
    // Half-archive names below the folder and behind a link, a complete archive and a link under names
    // the list gives, a finished archive beside them.
    const QStringList bleibt = {stick + "/sub/" + halb, extern_ + "/" + halb, extern_ + "/ziel.zip.unfertig",
                                stick + "/Tarvion26_01.02.2026_10.11.12.123.zip", stick + "/notizen.txt"};
    for (const QString& f : arbeit + bleibt)
        anlegen(f);
    ASSERT_TRUE(QFile::link(extern_, stick + "/verweis"));
    ASSERT_TRUE(QFile::copy(home.path() + "/ganz.zip", stick + "/kopie.zip.unfertig"));
    ASSERT_TRUE(QFile::link(extern_ + "/ziel.zip.unfertig", stick + "/link.zip.unfertig"));
    QStringList eintraege;
    for (const QString& f : arbeit)
        eintraege << "F " + f;
    eintraege << "D " + tmpOrdner << "F " + stick + "/verweis/" + halb << "F " + stick + "/sub"
              << "F " + stick + "/kopie.zip.unfertig"
              << "F " + stick + "/link.zip.unfertig"
              << "D " + stick + "/sub"
              << "D " + stick;
    arbeitsliste(IniPfad + "TARVION26_Arbeit_1_1.laeuft", eintraege);
    // A process that still runs holds its list locked: what it names stays until it has ended.
    const QString seine = IniPfad + "TARVION26_Arbeit_2_2.laeuft";
    const QString seineDatei = home.path() + "/laufend.bak.neu";
    anlegen(seineDatei);
    arbeitsliste(seine, {"F " + seineDatei, "F " + live() + ".neu"});
    const int fd = ::open(QFile::encodeName(seine).constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    // The engine writes the live file on its own (header page): its identity and rows are checked.
    const auto inode = [this] {
        struct stat st {};
        return ::stat(QFile::encodeName(live()).constData(), &st) == 0 ? st.st_ino : ino_t{0};
    };
    const ino_t dbFile = inode();
    const int buchungen = count("BUCHUNG");

    TMsgDlgRecorder boxes;
    EXPECT_TRUE(Main_DM->mAktualisiereDatenbankStruktur());
    EXPECT_EQ(boxes.count(), 0) << boxes.texts().join('\n').toStdString();
    for (const QString& f : arbeit) {
        // The running process names this one too.
        if (f == live() + ".neu") continue;
        EXPECT_FALSE(QFileInfo::exists(f)) << f.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(live() + ".neu"));
    EXPECT_FALSE(QFileInfo::exists(tmpOrdner));
    EXPECT_FALSE(QFileInfo::exists(IniPfad + "TARVION26_Arbeit_1_1.laeuft"));
    for (const QString& f : bleibt)
        EXPECT_TRUE(QFileInfo::exists(f)) << f.toStdString();
    EXPECT_TRUE(QFileInfo(stick + "/verweis").isSymLink());
    EXPECT_TRUE(QFileInfo(stick + "/link.zip.unfertig").isSymLink());
    EXPECT_EQ(ZipEintraege(stick + "/kopie.zip.unfertig"), QStringList({"TARVION.INI"}));
    EXPECT_TRUE(QFileInfo::exists(seineDatei));
    EXPECT_TRUE(QFileInfo::exists(seine));
    EXPECT_TRUE(QFileInfo::exists(ini()));
    EXPECT_EQ(inode(), dbFile);
    EXPECT_EQ(count("BUCHUNG"), buchungen);

    // Once that process has ended, the next start removes what it named.
    ::close(fd);
    EXPECT_TRUE(Main_DM->mAktualisiereDatenbankStruktur());
    EXPECT_FALSE(QFileInfo::exists(seineDatei));
    EXPECT_FALSE(QFileInfo::exists(live() + ".neu"));
    EXPECT_FALSE(QFileInfo::exists(seine));

    // A backup that ends leaves neither its list nor a work file.
    QString neu;
    ASSERT_TRUE(Vars->BDataEx(nullptr, DsPfad, &neu)) << boxes.texts().join('\n').toStdString();
    EXPECT_TRUE(QFileInfo::exists(neu));
    EXPECT_EQ(QDir(IniPfad).entryList({"TARVION26_Arbeit_*"}, QDir::Files), QStringList());
    EXPECT_EQ(QDir(DsPfad).entryList(QDir::Files), QStringList({QFileInfo(neu).fileName()}));
}

// Archives the user copied or renamed stay, whatever their names: in the backup folder, in the folder a
// marker of an earlier version names (the documents folder, a linked folder), at the start and at a
// backup into their folder.
TEST_F(BackupTest, RenamedArchivesStay) {
    const QString extern_ = home.path() + "/extern";
    ASSERT_TRUE(QDir().mkpath(extern_));
    ASSERT_TRUE(QFile::link(extern_, home.path() + "/verweis"));
    const QString name = "Tarvion26_01.01.2026_10.00.00.000.zip";
    QStringList archive;
    for (const QString& ordner : {DsPfad, home.path() + "/", extern_ + "/"})
        for (const char* endung : {".backup", ".kopie1", ".sicher", ".123456"}) {
            archive << ordner + name + endung;
            ZipSchreiben(archive.last(), kPw, {{"TARVION.INI", ini()}});
        }
    const auto ganz = [&archive] {
        QStringList fehlt;
        for (const QString& a : archive)
            if (!QFileInfo::exists(a) || ZipEintraege(a) != QStringList({"TARVION.INI"})) fehlt << a;
        return fehlt.join('\n').toStdString();
    };
    TMsgDlgRecorder boxes;
    for (const QString& ordner : {DsPfad, home.path() + "/", home.path() + "/verweis/"}) {
        SCOPED_TRACE(ordner.toStdString());
        anlegen(IniPfad + "TARVION26_Archiv.laeuft", ordner.toUtf8());
        EXPECT_TRUE(Main_DM->mAktualisiereDatenbankStruktur());
        EXPECT_EQ(ganz(), "");
    }
    for (const QString& ordner : {DsPfad, home.path() + "/verweis/"}) {
        SCOPED_TRACE(ordner.toStdString());
        QString neu;
        ASSERT_TRUE(Vars->BDataEx(nullptr, ordner, &neu)) << boxes.texts().join('\n').toStdString();
        EXPECT_TRUE(QFileInfo::exists(neu));
        EXPECT_EQ(ganz(), "");
    }
}

} // namespace
