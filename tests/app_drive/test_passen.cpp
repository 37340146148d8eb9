// Windows on a laptop screen: the program offscreen on one screen of 1366×768 pixels; the driver's
// `fits` step checks each window in front (with the room of a title bar inside the screen, wide enough for
// its title, every text of labels, buttons, tabs and columns whole, no column without a caption), message
// boxes shown for real.

#include "tests/support/DriveOrdner.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

class PassenTest : public ::testing::Test, protected testsupport::TDriveOrdner {
protected:
    void SetUp() override {
        ASSERT_TRUE(Anlegen());
        const QString konfig = root.path() + "/bildschirm.json";
        QFile f(konfig);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"screens": [{"name": "Laptop", "x": 0, "y": 0, "width": 1366, "height": 768,
                     "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        f.close();
        umgebung.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + konfig);
    }
    static QString text(const testsupport::DriveLauf& l) { return l.err + "\n" + l.out.join('\n'); }
};

TEST_F(PassenTest, EveryWindowFitsALaptopScreen) {
    struct Fall {
        const char* name;
        QStringList schritte;
        QString meldung;     // the start of a box the run shows, when it shows one
        QStringList teile{}; // further texts of that box
    } faelle[] = {
        {"statement dialog", {"command", "Abrechnung/Abrechnung erstellen", "fits", "click", "BtnCancel"}},
        {"house dialog", {"command", "Objektdaten/Bearbeiten", "fits", "click", "CancelBtn"}},
        {"landlord list",
         {"command", "Objektdaten/Bearbeiten", "click", "cxButtonVerwNeuZuordnen", "fits", "click",
          "dxBarLargeButtonCancel", "click", "CancelBtn"}},
        {"resident dialog",
         {"command", "Mieter", "command", "Mieter/Bearbeiten", "fits", "click", "CancelBtn"}},
        {"tenant list", {"command", "Mieter", "fits"}},
        {"network dialog",
         {"command", "Hilfe / Service/Netzwerkeinstellungen", "fits", "click", "CancelBtn"}},
        {"settings dialog", {"command", "Hilfe / Service/Einstellungen", "fits", "click", "CancelBtn"}},
        {"import warning",
         {"--show-boxes", "command", "Hilfe / Service/Datenimport aus älteren Versionen", "fits", "click",
          "Btn2"},
         "MSG: Warnung: WICHTIGER HINWEIS!"},
        {"message with a long line",
         {"--show-boxes", "command", "Hilfe / Service/Hilfestellung", "fits", "click", "Btn1"},
         "MSG: Information: Die Hilfe zu Tarvion steht online"},
        {"user list",
         {"--show-boxes", "command", "Hilfe / Service/Nutzerliste", "fits", "click", "Btn1"},
         "MSG: Information: Es ist aktuell noch mindestens ein Benutzer",
         // the embedded engine's attachment: this computer and the driver's program
         {QString("dieser Rechner").leftJustified(18) + "\t" + TARVION_BUILD_DIR "/tarvion-drive"}},
        {"info box",
         {"--show-boxes", "command", "Hilfe / Service/Info", "fits", "click", "Btn1"},
         "MSG: Information: Tarvion Version 26.0 vom "},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        const testsupport::DriveLauf l = drive(f.schritte);
        EXPECT_EQ(l.rc, 0) << text(l).toStdString();
        if (f.meldung.isEmpty()) continue;
        QString box;
        for (const QString& z : l.out)
            if (z.startsWith(f.meldung)) box = z;
        EXPECT_FALSE(box.isEmpty()) << text(l).toStdString();
        for (const QString& t : f.teile)
            EXPECT_TRUE(box.contains(t)) << box.toStdString();
    }
}

} // namespace
