// Exceptions that reach the top of the event loop: known database, automation and input errors get
// their German reaction, all others a status report without personal data.

#include "core/uCrashReport.h"
#include "tests/core_main/MainEnv.h"

#include <QFile>
#include <QSysInfo>
#include <QTimer>

#include <ibase.h>
#include <pwd.h>
#include <stdexcept>
#include <unistd.h>

using maintest::Direct;
using maintest::MainTest;

// Exceptions of components that raise them under these class names.
class EOleSysError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// The classification goes by class name as well as message: a date range text thrown as a plain
// runtime_error counts as Unbekannt. Renaming this class would break the date cases.
class EcxEditValidationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace {

// Builds a database error the way the handler receives one, with message and Firebird codes. The
// SQL code is -901 for every case, so it cannot tell them apart. The list must hold at least one
// code, because front() of an empty vector is undefined.
EIBError ib(const QString& msg, std::vector<long> codes) {
    // Taken out before the call: the order in which arguments are evaluated is not fixed, and the
    // vector is moved away in the same call.
    const long first = codes.front();
    return EIBError(msg, -901, first, std::move(codes), QString());
}

// Describes `thrower`'s exception as the top-level handler sees it.
template <class F> tsys::TExceptInfo caught(F thrower) {
    try {
        thrower();
    } catch (...) {
        // Has to run inside the catch block, where the exception is still the current one. The
        // catch-all also takes things not derived from std::exception, such as the thrown 42.
        return tsys::CurrentExceptionInfo();
    }
    // Reached when the thrower returned without throwing.
    return {};
}

// Delivers the exception through the event loop, as one escaping from a handler does.
void throwFromEvent(std::function<void()> thrower) {
    // The timer makes the throw happen inside event delivery, so it passes through the
    // application's own handler and not straight into the test. The next line runs that event
    // before the function returns, so the boxes can be checked right afterwards. A recorder must
    // already be in place by then.
    QTimer::singleShot(0, [thrower] { thrower(); });
    QCoreApplication::processEvents();
}

} // namespace

TEST(AusnahmeEinordnen, KnownCasesByFirebirdCodeOrClassAndMessage) {
    // The text holds both the words of a lock conflict and those of an update conflict. As a
    // database error with the lock code it must count as Sperrkonflikt; as a plain runtime_error
    // the same text falls through to Updatekonflikt.
    const QString lockText =
        "lock conflict on no wait transaction\ndeadlock\nupdate conflicts with concurrent "
        "update\nconcurrent transaction number is 12";
    struct Case {
        const char* name;
        tsys::TExceptInfo e;
        TAusnahmeFall fall;
    } cases[] = {
        {"lock", caught([&] {
             throw ib(lockText,
                      {isc_lock_conflict, isc_deadlock, isc_update_conflict, isc_concurrent_transaction});
         }),
         TAusnahmeFall::Sperrkonflikt},
        // The same words outside a database error are not a lock conflict.
        {"lock text only", caught([&] { throw std::runtime_error(lockText.toStdString()); }),
         TAusnahmeFall::Updatekonflikt},
        {"lock words only", caught([] { throw std::runtime_error("LOCK CONFLICT ON NO WAIT TRANSACTION"); }),
         TAusnahmeFall::Unbekannt},
        {"pointer", caught([] { throw std::runtime_error("Fehler: Ungültige Zeigeroperation."); }),
         TAusnahmeFall::Zeigeroperation},
        {"procedure", caught([] {
             // The codes mark the kind of error, while the procedure's name is found in the
             // message text alone. It is checked as sProzedur after the loop.
             throw ib("Dynamic SQL Error\nSQL error code = -170\nInput parameter mismatch for procedure "
                      "KONTOSALDO",
                      {isc_dsql_error, isc_sqlerr, isc_prcmismat});
         }),
         TAusnahmeFall::ProzedurVeraltet},
        {"automation", caught([] { throw EOleSysError("Klasse nicht registriert"); }),
         TAusnahmeFall::Textverarbeitung},
        {"module", caught([] { throw EOleSysError("Das angegebene Modul wurde nicht gefunden"); }),
         TAusnahmeFall::Textverarbeitung},
        // That comparison is exact.
        {"automation.", caught([] { throw EOleSysError("Klasse nicht registriert."); }),
         TAusnahmeFall::Unbekannt},
        {"read", caught([] {
             // Five cases lead to VerbindungWeg: a read error on the network, two kinds of invalid
             // handle and two kinds of shutdown, each recognised from a database error.
             throw ib("Unable to complete network request to host \"srv\".\nError reading data from the "
                      "connection.",
                      {isc_network_error, isc_net_read_err});
         }),
         TAusnahmeFall::VerbindungWeg},
        {"handle",
         caught([] { throw ib("invalid database handle (no active connection)", {isc_bad_db_handle}); }),
         TAusnahmeFall::VerbindungWeg},
        {"statement handle", caught([] { throw ib("invalid statement handle", {isc_bad_stmt_handle}); }),
         TAusnahmeFall::VerbindungWeg},
        {"engine shutdown", caught([] { throw ib("connection shutdown", {isc_att_shutdown}); }),
         TAusnahmeFall::VerbindungWeg},
        {"database shutdown", caught([] { throw ib("database /x/TARVION.FDB shutdown", {isc_shutdown}); }),
         TAusnahmeFall::VerbindungWeg},
        {"update", caught([] {
             // The deadlock code is not enough for this result: the following case carries it
             // alone, with the same message, and must stay Unbekannt.
             throw ib("deadlock", {isc_deadlock, isc_update_conflict, isc_concurrent_transaction});
         }),
         TAusnahmeFall::Updatekonflikt},
        {"deadlock only", caught([] { throw ib("deadlock", {isc_deadlock}); }), TAusnahmeFall::Unbekannt},
        {"date", caught([] {
             // Two different messages of this class count as a date entry, one about the form and
             // one about the range.
             throw EcxEditValidationError(
                 "Bitte geben Sie ein gültiges Datum in der Form \"TT.MM.JJJJ\" ein.");
         }),
         TAusnahmeFall::Datumseingabe},
        {"date range",
         caught([] { throw EcxEditValidationError("Datum muss im Bereich von 1900 bis 2100 liegen"); }),
         TAusnahmeFall::Datumseingabe},
        {"date other class",
         caught([] { throw std::runtime_error("Datum muss im Bereich von 1900 bis 2100"); }),
         TAusnahmeFall::Unbekannt},
        {"other", caught([] { throw std::logic_error("irgendwas"); }), TAusnahmeFall::Unbekannt},
        {"no std", caught([] { throw 42; }), TAusnahmeFall::Unbekannt},
    };
    // The cast to int lets a failed comparison print plain numbers; the case name tells which
    // entry it was.
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<int>(mAusnahmeEinordnen(c.e).Fall), static_cast<int>(c.fall)) << c.name;
    // Index 4 is the "procedure" case and index 5 the "automation" case. A new entry placed before
    // them shifts these numbers.
    EXPECT_EQ(cases[4].e.ClassName, "EIBError");
    EXPECT_EQ(mAusnahmeEinordnen(cases[4].e).sProzedur, "KONTOSALDO");
    EXPECT_EQ(cases[5].e.ClassName, "EOleSysError");
}

// A row that another connection holds: Firebird 3 reports it as an update conflict (a box, nothing else).
// A lock conflict asks whether to wait and rolls back only when the user gives up the edit.
TEST_F(MainTest, ConflictsWithAnotherUserAskAndRollBackOnlyWhenTheUserGivesUp) {
    Start();
    // The handler's boxes are counted below, so the start sequence must be complete before the
    // first recorder is set up.
    ASSERT_TRUE(Main->StartAbgeschlossen());
    Direct other(dataFile());
    // Setting the column to its own value still makes a new record version, and the transaction
    // stays open. The row therefore remains held by this connection until `other` goes out of
    // scope at the end of the test.
    other.db.ExecuteImmediate("update STATUS set GELDSYMBOL = GELDSYMBOL where NR = 1", &other.tr);
    // Leaves an uncommitted change in the program's transaction. Whether it survives shows if a
    // reaction rolled back.
    auto edit = [] {
        Main_DM->IBDatabase1.ExecuteImmediate("update OBJEKTE set OBEZ = 'Ungespeichert' where ONR = 997",
                                              &Main_DM->IBTransaction1);
    };
    // Reads through the same transaction as the edit, so it sees the pending value; another
    // connection would still see the stored one.
    auto obez = [] {
        TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
        q.SetSQL("select OBEZ from OBJEKTE where ONR = 997");
        q.Open();
        return q.Fields(0).AsString();
    };
    const QString bericht = docs.path() + "/Tarvion/Tarvion26_Statusbericht.txt";

    {
        TMsgDlgRecorder boxes;
        // The harmless edit comes first, then the update of the row held by the other connection,
        // which fails. Both run in one transaction, so a rollback in the handler would also remove
        // the edit.
        throwFromEvent([edit] {
            edit();
            Main_DM->IBDatabase1.ExecuteImmediate("update STATUS set GELDSYMBOL = 'X' where NR = 1",
                                                  &Main_DM->IBTransaction1);
        });
        ASSERT_EQ(boxes.count(), 1) << boxes.texts().join("\n").toStdString();
        EXPECT_TRUE(
            boxes.last().Text.startsWith("Ein Konflikt ist aufgetreten, da ein anderer Benutzer diesen "
                                         "Datensatz zeitgleich bearbeitet."));
        EXPECT_TRUE(
            boxes.last().Text.endsWith("(dort als Administrator: \"systemctl restart firebird3.0\")."));
        // An update conflict ends with the box: the pending edit is still there.
        EXPECT_EQ(obez(), "Ungespeichert");
    }

    // The lock conflict is thrown by hand, because the real clash above is reported as an update
    // conflict. The edit is repeated each time, so every block starts with a pending change.
    auto lockConflict = [edit] {
        edit();
        throw ib("lock conflict on no wait transaction", {isc_lock_conflict});
    };
    {
        // Wait: the pending change stays.
        TMsgDlgRecorder boxes({mrOk, mrYes});
        // The first answer closes the error box, the second says yes to waiting. No third box may
        // follow.
        throwFromEvent(lockConflict);
        ASSERT_EQ(boxes.count(), 2) << boxes.texts().join("\n").toStdString();
        EXPECT_TRUE(
            boxes.requests()[0].Text.startsWith("Ein Konflikt ist aufgetreten, weil ein anderer Benutzer"));
        EXPECT_TRUE(boxes.requests()[0].Text.endsWith("beantworten Sie die folgende Frage mit \"Nein\", die "
                                                      "Bearbeitung wird dann abgebrochen."));
        EXPECT_EQ(boxes.requests()[0].Type, TMsgDlgType::mtError);
        EXPECT_EQ(boxes.requests()[1].Text, "Möchten Sie warten, bis der andere Benutzer die Bearbeitung "
                                            "abgeschlossen hat oder die anderen Benutzer Tarvion geschlossen "
                                            "haben?");
        EXPECT_EQ(obez(), "Ungespeichert");
    }
    {
        // Not waiting, but not giving up either: only the hint.
        TMsgDlgRecorder boxes({mrOk, mrNo, mrNo});
        // No to waiting, then no to giving up. The fourth box is a mere hint and has no scripted
        // answer.
        throwFromEvent(lockConflict);
        ASSERT_EQ(boxes.count(), 4) << boxes.texts().join("\n").toStdString();
        EXPECT_EQ(
            boxes.requests()[2].Text,
            "Die Bearbeitung wird abgebrochen und mögliche Änderungen werden nicht gespeichert. Fortfahren?");
        EXPECT_EQ(boxes.last().Text,
                  "Warten Sie, bis der andere Benutzer die Bearbeitung abgeschlossen hat und "
                  "klicken Sie erneut auf Speichern. ");
        EXPECT_EQ(obez(), "Ungespeichert");
    }
    {
        // Giving up: the transaction is rolled back retaining.
        TMsgDlgRecorder boxes({mrOk, mrNo, mrYes});
        throwFromEvent(lockConflict);
        ASSERT_EQ(boxes.count(), 3) << boxes.texts().join("\n").toStdString();
        // The rollback brings back the stored name, so the marker text must be gone.
        EXPECT_NE(obez(), "Ungespeichert");
        // Giving up costs the user the pending change but not the connection.
        EXPECT_TRUE(Main_DM->IBDatabase1.Connected());
    }
    // None of the four conflicts may have written a status report; that is kept for exceptions the
    // handler does not know.
    EXPECT_FALSE(QFileInfo::exists(bericht));
    // The flag stays set while the program may go on. An outdated procedure clears it, as the next
    // test shows.
    EXPECT_TRUE(Main->bStartOK);
}

// A stored procedure called with the wrong parameters ends the program with the procedure's name.
TEST_F(MainTest, OutdatedProcedureEndsTheProgramNamingIt) {
    Start();
    ASSERT_TRUE(Main->StartAbgeschlossen());
    TMsgDlgRecorder boxes;
    // Here the error comes from the server itself: the call passes a parameter list that does not
    // fit KONTOSALDO. This covers the real message text, where the classification test uses a
    // copied one.
    throwFromEvent([] {
        TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
        q.SetSQL("select * from KONTOSALDO(1)");
        q.Open();
    });
    ASSERT_EQ(boxes.count(), 1) << boxes.texts().join("\n").toStdString();
    EXPECT_TRUE(
        boxes.last().Text.startsWith("Der Aufruf der internen Prozedur \"KONTOSALDO\" ist fehlgeschlagen "
                                     "und muss aktualisiert werden. Bitte laden Sie sich über " +
                                     sTarvionWebSeite + " -> Downloads"))
        << boxes.last().Text.toStdString();
    EXPECT_TRUE(boxes.last().Text.endsWith("erscheinen.\r\nDas Programm muss nun beendet werden."));
    EXPECT_EQ(boxes.last().Type, TMsgDlgType::mtError);
    // The cleared flag is what the test can see of the program's end; the test process itself
    // keeps running.
    EXPECT_FALSE(Main->bStartOK);
}

// Anything else: the status report (without computer, login or home folder) and the program's message.
TEST_F(MainTest, UnknownExceptionWritesAReportWithoutPersonalData) {
    // The objects are created but the window is not shown, so the report has to work without the
    // start sequence having run.
    Create();
    const QString host = QSysInfo::machineHostName();
    // Asks the system's user database by user id, which does not depend on environment variables
    // such as USER. The pointer is null when the id has no entry.
    const passwd* pw = ::getpwuid(::getuid());
    ASSERT_NE(pw, nullptr);
    const QString login = QString::fromLocal8Bit(pw->pw_name);
    // One message carries all three kinds of personal data: home folder, login and computer name.
    // The box on the screen shows it unchanged, while the report must mask it.
    const QString text =
        "Datei " + QDir::homePath() + "/Dokumente/x.txt fehlt; Benutzer " + login + " auf " + host;
    TMsgDlgRecorder boxes;
    throwFromEvent([text] { throw std::runtime_error(text.toStdString()); });

    const QString bericht = docs.path() + "/Tarvion/Tarvion26_Statusbericht.txt";
    ASSERT_EQ(boxes.count(), 1) << boxes.texts().join("\n").toStdString();
    EXPECT_EQ(boxes.last().Type, TMsgDlgType::mtError);
    EXPECT_EQ(boxes.last().Text,
              "Ein Ausnahmefall\r\n\r\n\"" + text +
                  "\"\r\n\r\nist aufgetreten. Ein Bericht zum aktuellen Status wurde unter \"" +
                  QDir::toNativeSeparators(bericht) + "\" abgelegt.");
    QFile f(bericht);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString report = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(report.startsWith("Tarvion Statusbericht, Testversion (Programmversion vom " +
                                  Main->dtExeDatei.toString("dd.MM.yyyy") + ")\n"))
        << report.toStdString();
    EXPECT_TRUE(report.contains("Ausnahme: runtime_error")) << report.toStdString();
    // The home folder becomes "~" and both names become "***". The rest of the message stays
    // readable: "/Dokumente/x.txt" is kept.
    EXPECT_TRUE(report.contains("Meldung: Datei ~/Dokumente/x.txt fehlt; Benutzer *** auf ***"))
        << report.toStdString();
    // If the home folder is just "/", every path in the report would contain it, so the check is
    // left out in that case.
    if (QDir::homePath().size() > 1) EXPECT_FALSE(report.contains(QDir::homePath()));
    // Compared without regard to case, so a differently written login or computer name would be
    // noticed as well.
    EXPECT_FALSE(report.contains(login, Qt::CaseInsensitive)) << report.toStdString();
    EXPECT_FALSE(report.contains(host, Qt::CaseInsensitive)) << report.toStdString();
    // Only the owner may read the report.
    const QFileDevice::Permissions rechte = QFileInfo(bericht).permissions();
    EXPECT_TRUE(rechte & QFileDevice::ReadOwner);
    // Masks out the group and other bits for reading and writing; none of the four may be set.
    EXPECT_EQ(rechte & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                        QFileDevice::WriteOther),
              0);
    // The program goes on.
    EXPECT_TRUE(Main->bStartOK);

    // A report that cannot be written is not said to be there.
    f.close();
    QFile::remove(bericht);
    // A folder of the same name cannot be opened as a file for writing, which makes the report
    // fail even for a user with full rights. The file has to be removed first, or mkpath could not
    // create the folder.
    ASSERT_TRUE(QDir().mkpath(bericht)); // a folder in its place
    throwFromEvent([text] { throw std::runtime_error(text.toStdString()); });
    // The same recorder is still in use, so the count includes the box of the first exception.
    ASSERT_EQ(boxes.count(), 2);
    EXPECT_EQ(boxes.last().Text, "Ein Ausnahmefall\r\n\r\n\"" + text +
                                     "\"\r\n\r\nist aufgetreten. Ein Bericht zum aktuellen Status konnte "
                                     "nicht abgelegt werden.");
}

// The boxes speak of this program: its name, the commands of its main window and the Firebird service
// of a Linux server PC, never another product's names or menus.
TEST_F(MainTest, CrashHandlerBoxesNameTarvionItsCommandsAndTheLinuxService) {
    Start();
    ASSERT_TRUE(Main->StartAbgeschlossen());
    // Each case lists the scripted answers, the number of boxes they lead to, and the texts that
    // must occur. The two lock cases differ in their answers alone: yes to waiting ends after two
    // boxes, no and then yes to giving up after three.
    const struct Case {
        const char* name;
        std::function<void()> thrower;
        QList<int> answers;
        int boxes;
        // Texts a box of the case must hold.
        QStringList holds;
        // Commands of the main window (group, command) the boxes send the user to.
        QList<std::pair<QString, QString>> commands;
    } cases[] = {
        {"lock, wait",
         [] { throw ib("lock conflict on no wait transaction", {isc_lock_conflict}); },
         {mrOk, mrYes},
         2,
         {"dass die anderen Benutzer Tarvion schließen",
          "Möchten Sie warten, bis der andere Benutzer die Bearbeitung abgeschlossen hat oder die anderen "
          "Benutzer Tarvion geschlossen haben?"},
         {}},
        {"lock, give up",
         [] { throw ib("lock conflict on no wait transaction", {isc_lock_conflict}); },
         {mrOk, mrNo, mrYes},
         3,
         {"Die Bearbeitung wird abgebrochen und mögliche Änderungen werden nicht gespeichert. Fortfahren?"},
         {}},
        {"word processor",
         [] { throw EOleSysError("Klasse nicht registriert"); },
         {mrOk},
         1,
         {"LibreOffice Writer", "apt install libreoffice-writer"},
         {}},
        {"update conflict",
         [] {
             // Thrown by hand with the three codes of a real update conflict, so no second
             // connection is needed.
             throw ib("deadlock", {isc_deadlock, isc_update_conflict, isc_concurrent_transaction});
         },
         {mrOk},
         1,
         {"indem Tarvion an allen Arbeitsplätzen geschlossen",
          "der Firebird-Dienst auf dem Server-PC neu gestartet werden (dort als Administrator: \"systemctl "
          "restart firebird3.0\")."},
         {}},
        // Ends the program: last.
        {"procedure",
         [] {
             // A shorter message than in the classification test, without the SQL error code line,
             // must still lead to the procedure's name.
             throw ib("Dynamic SQL Error\nInput parameter mismatch for procedure KONTOSALDO",
                      {isc_dsql_error, isc_prcmismat});
         },
         {mrOk},
         1,
         {"Der Aufruf der internen Prozedur \"KONTOSALDO\"", "die aktuelle Programmversion von Tarvion",
          "starten Sie Tarvion erneut: beim Start werden die internen Prozeduren der Datenbank aktualisiert",
          "\r\nDas Programm muss nun beendet werden."},
         {{"Hilfe / Service", "Internet Update"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new recorder for each case starts the count at zero and brings that case's own
        // answers.
        TMsgDlgRecorder boxes(c.answers);
        throwFromEvent(c.thrower);
        ASSERT_EQ(boxes.count(), c.boxes) << boxes.texts().join("\n").toStdString();
        // The texts are joined, so a phrase may stand in whichever box of the case shows it.
        const QString all = boxes.texts().join("\n");
        for (const QString& h : c.holds)
            EXPECT_TRUE(all.contains(h)) << h.toStdString() << "\n" << all.toStdString();
        // Words that must not occur in any box of any case. "&&" is how Qt button and menu texts
        // write a single ampersand; in a message it would show up doubled.
        for (const char* fremd : {"Domira", "&&", "Task-Manager", "Register Dienste", "vq73", "VERWALTUNG",
                                  "Objekte & Wohnungen", "Weitere Funktionen", "beheben\""})
            EXPECT_FALSE(all.contains(QString::fromUtf8(fremd))) << fremd << "\n" << all.toStdString();
        for (const auto& [gruppe, befehl] : c.commands) {
            // Group and command must both stand in quotation marks in the text.
            EXPECT_TRUE(all.contains("\"" + gruppe + "\"") && all.contains("\"" + befehl + "\""))
                << all.toStdString();
            // The named command must also exist in the navigation bar. Renaming it there without
            // changing the message makes this fail.
            EXPECT_NE(Main->NavItem(gruppe, befehl), nullptr) << befehl.toStdString();
        }
    }
    // The flag is checked after the loop because the last case, the outdated procedure, is the one
    // that clears it.
    EXPECT_FALSE(Main->bStartOK);
}
