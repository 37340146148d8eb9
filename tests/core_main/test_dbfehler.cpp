// The engine's errors of everyday work, raised for real on the program's own connection, become their
// German cause; the engine's text goes to the service log only.

#include "core/uDBFehler.h"
#include "tests/core_main/MainEnv.h"

#include <QRegularExpression>
#include <functional>

using maintest::Direct;
using maintest::MainTest;

namespace {

const QRegularExpression
    kEnglisch("\\b(lock|conflict|deadlock|violation|constraint|update|concurrent|transaction|attempt|string|"
              "truncation|arithmetic|overflow|validation|error|Error)\\b");

QString serviceLog() {
    QFile f(IniPfad + "service_datei.log");
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

TEST_F(MainTest, EngineErrorsOfEverydayWorkNameTheirCauseInGerman) {
    Start();
    ASSERT_TRUE(Main->StartAbgeschlossen());
    TIBDatabase& db = Main_DM->IBDatabase1;
    // another user's connection, holding a row of the sample house
    Direct andere(dataFile());
    andere.db.ExecuteImmediate("update OBJEKTE set OBEZ = 'Andere' where ONR = 997", &andere.tr);
    struct Fall {
        const char* name;
        const char* sql;
        TDBUrsache ursache;
        QString text;
        QString imProtokoll;
    } faelle[] = {
        {"row held by another user", "update OBJEKTE set OBEZ = 'Ich' where ONR = 997", TDBUrsache::Gesperrt,
         "Ein anderer Benutzer bearbeitet diese Daten gerade", "update conflicts with concurrent update"},
        {"key twice", "insert into STATUS (NR) values (1)", TDBUrsache::Doppelt,
         "Einen Eintrag mit diesem Schlüssel gibt es schon", "violation"},
        {"text too long", "update STATUS set BEURO = 'JA' where NR = 1", TDBUrsache::ZuLang,
         "Ein Text ist zu lang für sein Feld", "truncation"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        try {
            db.ExecuteImmediate(QString::fromLatin1(f.sql), &Main_DM->IBTransaction1);
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_EQ(mDBUrsache(e), f.ursache);
            EXPECT_EQ(mDBKonflikt(e), f.ursache == TDBUrsache::Gesperrt);
            const QString text = mDBFehlerText(e);
            EXPECT_TRUE(text.startsWith(f.text)) << text.toStdString();
            EXPECT_FALSE(kEnglisch.match(text).hasMatch()) << text.toStdString();
            EXPECT_TRUE(serviceLog().contains(f.imProtokoll)) << serviceLog().toStdString();
        }
        Main_DM->IBTransaction1.RollbackRetaining();
    }
    andere.tr.Rollback();

    // Not an error of the engine: the program's own text, unchanged and not logged.
    const QString vorher = serviceLog();
    EXPECT_EQ(mDBFehlerText(EDatabaseError("Der Wert ist zu groß.")), "Der Wert ist zu groß.");
    EXPECT_EQ(mDBUrsache(EDatabaseError("lock conflict")), TDBUrsache::KeinDatenbankfehler);
    EXPECT_EQ(serviceLog(), vorher);
}
