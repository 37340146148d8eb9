// The main window after a step that opens the database anew (reorganisation, a data import given up, a
// restore, and a restore that failed after the connection was closed):
// each tenant and house command acts on the row highlighted before, in a house list of two houses and
// the tenant list of the sample house.

#include "platform/ini/IniFile.h"
#include "tests/support/DriveOrdner.h"
#include "tests/support/Warten.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using Lauf = testsupport::DriveLauf;

class NeuLadenTest : public ::testing::Test, protected testsupport::TDriveOrdner {
protected:
    void SetUp() override {
        ASSERT_TRUE(Anlegen());
        // A house before the sample house in the list; the window shows the sample house.
        exec("insert into OBJEKTE (ONR, OBEZ, OSTRASSE, OPLZORT, BSONST) values (5, 'Erstes Haus', "
             "'Weg 1', '10115 Berlin', 0)");
        ASSERT_TRUE(QDir().mkpath(home + "/Tarvion"));
        TIniFile(home + "/Tarvion/TARVION.INI").WriteInteger("START", "ObjNum", 997);
    }

    static bool enthaelt(const Lauf& l, const QString& anfang) {
        for (const QString& z : l.out)
            if (z.startsWith(anfang)) return true;
        return false;
    }
};

TEST_F(NeuLadenTest, EveryTenantAndHouseCommandActsOnTheHighlightedRowAfterTheDatabaseWasOpenedAgain) {
    const QString weiter = root.path() + "/weiter";
    const QString log = home + "/Tarvion/service_datei.log";
    // A restore that fails after the connection was closed: the previous file cannot get its second
    // name (a folder of that name is in the way), the program goes on with the previous data.
    const Lauf gesichert = drive({"command", "Hilfe / Service/Datensicherung", "click", "OKBtn", "close"});
    ASSERT_EQ(gesichert.rc, 0) << gesichert.out.join('\n').toStdString();
    const QFileInfoList archive =
        QDir(home + "/Tarvion/Datensicherungen").entryInfoList({"Tarvion26_*.zip"}, QDir::Files);
    ASSERT_EQ(archive.size(), 1);
    const QString sicherung = archive.first().absoluteFilePath();
    const QString imWeg = daten + "/TARVION_vor_Wiederherstellung.FDB";
    struct Fall {
        const char* name;
        QStringList schritte;
        bool aufRestoreWarten; // the reorganisation runs inside its dialog: the next step waits for it
        QStringList antworten;
        bool scheitert = false; // the restore fails after the connection was closed
    } faelle[] = {
        {"Datenbank Reorganisation",
         {"command", "Hilfe / Service/Datenbank Reorganisation", "wait", weiter, "click", "OKBtn"},
         true,
         {}},
        {"Datenimport abgebrochen",
         {"command", "Hilfe / Service/Datenimport aus Testversion", "close"},
         false,
         {}},
        {"Wiederherstellung",
         {"command", "Hilfe / Service/Datenwiederherstellung", "click", "DirButton", "file", sicherung,
          "click", "OKBtn"},
         false,
         {"Ja", "OK"}},
        {"Wiederherstellung fehlgeschlagen",
         {"command", "Hilfe / Service/Datenwiederherstellung", "click", "DirButton", "file", sicherung,
          "click", "OKBtn", "close"},
         false,
         {"Ja", "OK"},
         true},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        QFile::remove(weiter);
        QFile::remove(log);
        if (f.scheitert) {
            QFile::remove(imWeg); // the reorganisation's copy of the previous file
            ASSERT_TRUE(QDir().mkpath(imWeg));
            QFile(imWeg + "/belegt").open(QIODevice::WriteOnly);
        }
        QStringList s = {"command", "Mieter", "choose", "cxGridDBTableViewMieter", "4"};
        s << f.schritte;
        // Tenant 4 (Murat Yilmaz) stays highlighted, the sample house too.
        s << "command"
          << "Mieter/Löschen";
        s << "command"
          << "Mieter/Bearbeiten"
          << "show"
          << "DBEditBVNAME"
          << "close";
        s << "command"
          << "Objektdaten/Bearbeiten"
          << "show"
          << "DBEditOBEZ"
          << "close";
        s << "command"
          << "Objektdaten/Löschen";
        s << "command"
          << "Objektdaten/Kopieren"
          << "show"
          << "DBEditOBEZ";
        const auto p = starten(s, QStringList(f.antworten) << "Nein"
                                                           << "Abbrechen"
                                                           << "Ja");
        ASSERT_TRUE(p->waitForStarted());
        if (f.aufRestoreWarten) {
            QElapsedTimer w;
            w.start();
            // Done once the server has restored (its output is in the service log) and the work file is
            // gone: the dialog removes it just before it shows its button.
            auto fertig = [&] {
                QFile d(log);
                return d.open(QIODevice::ReadOnly) &&
                       QString::fromUtf8(d.readAll())
                           .contains("Wiederherstellung, Ausgabe des Datenbankservers") &&
                       !QFile::exists(home + "/Tarvion/TARVION26.bak");
            };
            while (!fertig() && p->state() == QProcess::Running && !w.hasExpired(testsupport::kWarteGrenzeMs))
                p->waitForFinished(20);
            QFile(weiter).open(QIODevice::WriteOnly);
        }
        const Lauf l = abwarten(*p);
        EXPECT_EQ(l.rc, 0) << l.err.toStdString() << l.out.join('\n').toStdString();
        if (f.scheitert) {
            EXPECT_TRUE(enthaelt(l, "MSG: Warnung: Die Wiederherstellung ist fehlgeschlagen:"))
                << l.out.join('\n').toStdString();
            QDir(imWeg).removeRecursively();
        } else if (!f.antworten.isEmpty()) {
            EXPECT_TRUE(enthaelt(
                l, "MSG: Information: Die Daten wurden erfolgreich wiederhergestellt aus der Datei:"))
                << l.out.join('\n').toStdString();
        }
        EXPECT_TRUE(enthaelt(l, "MSG: Bestätigen: Wenn Sie den Mieter Murat Yilmaz löschen,"))
            << l.out.join('\n').toStdString();
        EXPECT_TRUE(enthaelt(l, "SHOW: DBEditBVNAME: Murat Yilmaz")) << l.out.join('\n').toStdString();
        EXPECT_TRUE(enthaelt(l, "SHOW: DBEditOBEZ: Muster-Mietshaus")) << l.out.join('\n').toStdString();
        EXPECT_TRUE(enthaelt(l, "MSG: Information: Die Stammdaten des Objektes 997,"))
            << l.out.join('\n').toStdString();
        EXPECT_TRUE(enthaelt(l, "SHOW: DBEditOBEZ: Kopie Muster-Mietshaus"))
            << l.out.join('\n').toStdString();
        // Nothing was deleted, the copy was given up.
        EXPECT_EQ(scalar("select count(*) from bewadr where bvname = 'Murat Yilmaz'").toInt(), 1);
        EXPECT_EQ(scalar("select count(*) from objekte").toInt(), 2);
    }
}

} // namespace
