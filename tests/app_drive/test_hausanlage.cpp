// A new house typed into the windows, the program killed (SIGKILL) after each step: a house the user
// never saved is gone at the next start, whole; the one he saved stays; the file stays sound.

#include "tests/support/DriveOrdner.h"
#include "tests/support/Validierung.h"
#include "tests/support/Warten.h"

#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

#include <csignal>

namespace {

using Lauf = testsupport::DriveLauf;

class HausAnlageTest : public ::testing::Test, protected testsupport::TDriveOrdner {
protected:
    void SetUp() override { ASSERT_TRUE(Anlegen()); }

    // Fresh copies of the built databases for the next case.
    bool NeueDaten() {
        for (const char* f : {"TARVION.FDB", "BERICHTE.FDB"}) {
            const QString ziel = daten + "/" + f;
            QFile::remove(ziel);
            if (!QFile::copy(testsupport::BuiltDatabase(f), ziel)) return false;
            QFile::setPermissions(ziel, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        return true;
    }

    // The steps run, then the program is killed while it waits on.
    void TippenUndToeten(const QStringList& schritte) {
        const QString marke = root.path() + "/marke";
        QFile::remove(marke);
        const auto p =
            starten(QStringList(schritte) << "signal" << marke << "wait" << root.path() + "/nie", {"Ja"});
        ASSERT_TRUE(p->waitForStarted());
        QElapsedTimer w;
        w.start();
        while (!QFile::exists(marke) && p->state() == QProcess::Running &&
               !w.hasExpired(testsupport::kWarteGrenzeMs))
            p->waitForFinished(20);
        ASSERT_TRUE(QFile::exists(marke))
            << p->readAllStandardOutput().toStdString() << p->readAllStandardError().toStdString();
        ::kill(static_cast<pid_t>(p->processId()), SIGKILL);
        p->waitForFinished(testsupport::kWarteGrenzeMs);
    }

    int Zahl(const QString& sql) const { return scalar(sql).toInt(); }
};

TEST_F(HausAnlageTest, AHouseNeverSavedIsGoneAfterAKillTheSavedOneStays) {
    const QStringList neu = {"command", "Objektdaten/Neu"};
    // The landlord dialog's "Speichern" commits what is pending, the house's rows with it.
    const QStringList vermieter = {
        "click", "VerwAuswahlBitBtn", "type",         "DBEditVERWNAME", "Jana Birke",
        "type",  "DBEditVERWSTR",     "Eichenstr. 9", "click",          "OKBtn"};
    const QStringList eingaben = {
        "type",          "DBEditOBEZ",    "Birkenhof", "type",    "DBEditOSTRASSE", "Birkenweg 4",   "type",
        "DBEditOPLZORT", "04109 Leipzig", "cell",      "cxGrid1", "Gartenarbeiten", "Kosten=1234,56"};
    // The bank's booking account and link are committed at once as well.
    const QStringList bank = {"click",     "cxButton1", "choose", "cxGridBankList",
                              "Sparkasse", "click",     "OKBtn"};
    const QStringList speichern = {"click", "OKBtn"};
    struct Fall {
        const char* name;
        QStringList schritte;
        bool gespeichert;
        bool vermieter;
    } faelle[] = {
        {"nach Neu", neu, false, false},
        {"nach dem Speichern des Vermieters", neu + vermieter, false, true},
        {"nach der Wahl der Bankverbindung", neu + vermieter + bank, false, true},
        {"nach Name, Straße, Ort und Kosten", neu + vermieter + bank + eingaben, false, true},
        {"nach dem Speichern des Hauses", neu + vermieter + bank + eingaben + speichern, true, true},
    };
    const QString haus = QStringLiteral("select count(*) from %1 where onr = 1");
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        ASSERT_TRUE(NeueDaten());
        TippenUndToeten(f.schritte);
        if (f.vermieter) EXPECT_EQ(Zahl(haus.arg("OBJEKTE")), 1) << "what the killed program committed";

        const Lauf l = drive({"command", "Hilfe / Service/Info"});
        EXPECT_EQ(l.rc, 0) << l.err.toStdString() << l.out.join('\n').toStdString();
        for (const char* t : {"OBJEKTE", "KONTEN", "BUSCHLU", "EUSCHLU", "VORAUSZ", "OBJBANKEN"})
            if (f.gespeichert)
                EXPECT_GT(Zahl(haus.arg(QString::fromLatin1(t))), 0) << t;
            else
                EXPECT_EQ(Zahl(haus.arg(QString::fromLatin1(t))), 0) << t;
        if (f.gespeichert) {
            EXPECT_EQ(scalar("select obez from objekte where onr = 1").toString(),
                      QStringLiteral("Birkenhof"));
            EXPECT_EQ(
                scalar("select kwbruttoalt from konten where onr = 1 and kbez = 'Gartenarbeiten'").toString(),
                QStringLiteral("1234.56"));
        }
        // The landlord was saved in his own dialog: he stays either way.
        EXPECT_EQ(Zahl("select count(*) from verwalter where verwname = 'Jana Birke'"), f.vermieter ? 1 : 0);
        EXPECT_EQ(testsupport::Validierungsfehler(daten + "/TARVION.FDB").toStdString(), "");
    }
}

} // namespace
