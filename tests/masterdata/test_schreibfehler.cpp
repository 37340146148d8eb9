// Every place of the master-data dialogs that catches a write, made to fail four ways (a rule raising an
// exception, a CHECK constraint, a unique key, a row another connection holds): the box says the true cause
// in German, names no trigger and no engine word, and nothing of the step is stored, also after a later
// commit.

#include "MDEnv.h"
#include "core/mDM_2.h"
#include "core/uBLZDatei.h"
#include "masterdata/mBANKED.h"
#include "masterdata/mBANKLIST.h"
#include "masterdata/mBANKORT.h"
#include "masterdata/mBANKORTE.h"
#include "masterdata/mBewedit.h"
#include "masterdata/mHSTAMM.h"
#include "masterdata/mVERWALT.h"
#include "masterdata/mverwlist.h"
#include "platform/ui/DBGrid.h"

#include <QFile>
#include <QRegularExpression>
#include <QToolButton>

using mdtest::MDTest;

namespace {

// The kind selects special handling as well as a row of kArten: Gesperrt makes Einrichten open a
// second connection, Regel switches to leitsatzRegel, and Schluessel can be silent where
// bDoppeltStill is set.
enum class TArt { Regel, Pruefung, Schluessel, Gesperrt };

// Each koerper is pasted between "begin " and "; end" of the trigger, so it is one statement
// without its own semicolon. It is read as Latin-1 and has to stay ASCII, while grund is read as
// UTF-8 and may hold umlauts.
const struct {
    TArt art;
    const char* name;
    const char* koerper; // what the rule T_FEHLER does
    const char* grund;   // the box names this cause
} kArten[] = {
    {TArt::Regel, "Regel", "exception E_TEST",
     "Die Datenbank lehnt die Änderung ab: Für die Prüfung gesperrt"},
    {TArt::Pruefung, "CHECK", "insert into PRUEF (N) values (0)",
     "Ein Pflichtfeld ist leer oder ein Wert ist nicht zulässig"},
    {TArt::Schluessel, "Schlüssel", "insert into DOPPELT (N) values (1)",
     "Einen Eintrag mit diesem Schlüssel gibt es schon"},
    {TArt::Gesperrt, "gesperrt", "update SPERRZEILE set N = N + 1", "Ein anderer Benutzer"},
};

// Engine words and the names of the test's own rule, exception and tables.
const QRegularExpression
    kFremd(QStringLiteral(
               "\\b(lock|conflict|deadlock|violation|violates|constraint|update|concurrent|transaction|"
               "attempt|truncation|arithmetic|overflow|validation|error|exception|trigger|table|view|line|"
               "col|At)\\b|T_FEHLER|E_TEST|PRUEF|DOPPELT|SPERRZEILE|INTEG_|CHECK_"),
           QRegularExpression::CaseInsensitiveOption);

// Declared ahead because the functions in Stelle take the fixture by reference, while the fixture
// itself hands out a vector of Stelle.
class Schreibfehler;

// One write to be made to fail, with what the user has to see and what must stay unchanged. The
// texts are compared exactly, line breaks included, and some boxes use "\r\r" where others use
// "\r\n\r\n", so a new row has to copy the form its dialog uses.
struct Stelle {
    const char* name;      // test name
    const char* tabelle;   // the table written
    const char* op;        // insert, update or delete
    QString leitsatz;      // the box begins so (empty: the cause alone)
    QString leitsatzRegel; // for a refusal of a rule, when it differs
    // Has to yield a single value, because it is read before and after the step and the two are
    // compared. Left empty, both comparisons are skipped.
    QString stand;         // a select whose value the failed step leaves as it was
    // Runs before the failing rule exists, so its own writes to the same table are not refused.
    // May be empty.
    std::function<void(Schreibfehler&)> vorbereiten;
    // Performs the step with the rule in force. It is called without a test for emptiness, so
    // every row needs one.
    std::function<void(Schreibfehler&)> lauf;
    // Affects the unique key case alone: there the test demands that no box appears at all. The
    // stored state is compared as for the other kinds.
    bool bDoppeltStill = false; // a key the row already has: the list stays, nothing to say
};

// The parameter is an index into Stellen(). One test run takes one row of that list through all
// four kinds of failure.
class Schreibfehler : public MDTest, public ::testing::WithParamInterface<int> {
public:
    // Static because the instantiation at the end of the file needs the list's size and names when
    // no fixture object exists yet.
    static const std::vector<Stelle>& Stellen();

protected:
    // Also called by hand between two kinds of failure, so it must be repeatable after a TearDown.
    // Most steps below work on house 997 and count on it being there afterwards.
    void SetUp() override {
        MDTest::SetUp();
        Haus997();
    }
    // Builds the failing rule. The exception and the helper tables come first because the trigger
    // body refers to them, and all of them are created for each kind although a body uses just
    // one. The create statements need a database that does not have these names yet.
    void Einrichten(const Stelle& s, TArt art, const char* koerper) {
        auto& d = env->data();
        // This text is what the box must repeat for the kind Regel, after "Die Datenbank lehnt die
        // Änderung ab: ". Change it here and in kArten together.
        d.exec(QStringLiteral("create exception E_TEST 'Für die Prüfung gesperrt'"));
        // The trigger inserts 0, which fails N > 0. A null would pass, since a CHECK refuses a row
        // only when its condition is false.
        d.exec(QStringLiteral("create table PRUEF (N integer check (N > 0))"));
        d.exec(QStringLiteral("create table DOPPELT (N integer not null primary key)"));
        // The row the trigger collides with: it inserts 1 a second time and so breaks the primary
        // key.
        d.exec(QStringLiteral("insert into DOPPELT (N) values (1)"));
        d.exec(QStringLiteral("create table SPERRZEILE (N integer)"));
        // The row is needed for the lock. On an empty table the trigger's update would touch
        // nothing, meet no conflict and let the step succeed.
        d.exec(QStringLiteral("insert into SPERRZEILE (N) values (1)"));
        // For BankortLoeschen and the kind Regel this gives "create trigger T_FEHLER for BANKORT
        // before delete as begin exception E_TEST; end". Firing before the operation, it makes the
        // statement of the dialog fail, whatever the values written.
        d.exec(QStringLiteral("create trigger T_FEHLER for %1 before %2 as begin %3; end")
                   .arg(QString::fromLatin1(s.tabelle), QString::fromLatin1(s.op),
                        QString::fromLatin1(koerper)));
        // Rules take effect for new connections.
        env->Disconnect();
        env->Connect();
        Vars->StatusLoad();
        // The lock is taken last, when the set-up is complete and the program's own connection has
        // been renewed. The other three kinds need no second connection.
        if (art == TArt::Gesperrt) {
            anderer = env->data().connectAgain();
            // Deliberately not committed: the open transaction holds the row with N = 2, so the
            // trigger's update of the same row runs into it. The test rolls it back after the
            // step.
            anderer.db->ExecuteImmediate(QStringLiteral("update SPERRZEILE set N = 2"), anderer.tr.get());
        }
    }

public:
    // A modal dialog that a step opens although it should not is closed again, as long as the returned
    // timer lives.
    static std::unique_ptr<QTimer> OffenesSchliessen() {
        // The timer has no parent and belongs to the caller. When the returned pointer goes out of
        // scope the timer is destroyed, so it cannot close a dialog of a later step.
        auto t = std::make_unique<QTimer>();
        t->setSingleShot(true);
        QObject::connect(t.get(), &QTimer::timeout, [] {
            // With no modal widget, or one that is not a QDialog, the cast gives null and nothing
            // is closed. The single shot closes at most one dialog.
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->done(0);
        });
        // An interval of 0 does not fire at once but when an event loop next runs, which is the
        // case inside the exec() of the dialog that should not have opened.
        t->start(0);
        return t;
    }
    // The row of the grid whose field has the value.
    static int Zeile(TDBGrid* g, const char* feld, const QVariant& wert) {
        return g->Model()->FindRow(QString::fromLatin1(feld), wert);
    }
    // Looks the column up by its visible title, so a step does not depend on the column order. The
    // first match wins and -1 means there is none, which the caller has to check before building
    // an index.
    static int Spalte(TDBGrid* g, const QString& titel) {
        for (int c = 0; c < g->model()->columnCount(); ++c)
            if (g->model()->headerData(c, Qt::Horizontal).toString() == titel) return c;
        return -1;
    }
    using MDTest::Anzahl;
    using MDTest::Bearbeiten;
    using MDTest::boxen;
    using MDTest::env;
    using MDTest::Haus;
    using MDTest::iniDir;
    using MDTest::K;
    using MDTest::Klick;
    using MDTest::Tippen;
    using MDTest::Verlassen;
    using MDTest::Vermieter;
    using MDTest::WennOffen;
    using MDTest::Wert;

    // Connection and open transaction of the other user. It is a member so that the lock outlives
    // Einrichten and still holds while the step runs; for kinds other than Gesperrt it stays
    // empty.
    testsupport::TestDatabase::Conn anderer;
};

const std::vector<Stelle>& Schreibfehler::Stellen() {
    // The lists are built once, on the first call, which comes before any SetUp. Outside the
    // lambdas nothing may therefore touch Vars, env or a dialog; everything that needs the running
    // program belongs in vorbereiten or lauf.
    static const std::vector<Stelle> s = {
        {"BestandskontoSpeichern",
         "BANKEN",
         "update",
         QStringLiteral("Das Bestandskonto konnte nicht gespeichert werden:\r\n\r\n"),
         {},
         QStringLiteral(
             "select kurzbez from banken where nr = (select levbanknr from objekte where onr = 997)"),
         {},
         [](Schreibfehler& t) {
             TBankEdDlg d;
             TIBDataSet& b = DM_2->BankIBDataSet;
             // Reopened so that Locate searches freshly read rows. The data set has to stand on
             // the bank of house 997, because stand reads the short name of that same bank.
             b.Close();
             b.Open();
             ASSERT_TRUE(b.Locate(QStringLiteral("NR"),
                                  t.Wert(QStringLiteral("select levbanknr from objekte where onr = 997"))));
             // The handler is registered before the dialog is opened, since the opening call does
             // not come back until the dialog is closed. Cancel follows OK so that the dialog ends
             // although nothing was saved.
             t.WennOffen([&](QDialog& dlg) {
                 t.Tippen(dlg, "DBEditKURZBEZ", QStringLiteral("Neu"));
                 t.Klick(dlg, "OKBtn");
                 t.Klick(dlg, "CancelBtn");
             });
             d.Bearbeiten();
         }},
        {"BestandskontoLoeschen", "BANKEN", "delete",
         QStringLiteral("Das Bestandskonto kann nicht gelöscht werden.\r\n\r\n"),
         QStringLiteral("Das Bestandskonto kann nicht gelöscht werden, da es für mindestens ein bestehendes "
                        "Haus"),
         QStringLiteral("select count(*) from banken where nr = 9001"),
         [](Schreibfehler& t) { t.Bank9001(QStringLiteral("Frei")); },
         [](Schreibfehler& t) {
             // This row has a leitsatzRegel: a refusal by a rule must be told as "a house still
             // uses the account", while a CHECK, a key or a lock must get the neutral sentence and
             // its own cause.
             TBankListDlg l;
             l.OKBtn->setText(QStringLiteral("&Auswahl"));
             // Two answers in order: Yes to the question before deleting, OK to the message that
             // it failed.
             t.boxen.answer({mrYes, mrOk});
             t.WennOffen([&](QDialog&) {
                 ASSERT_TRUE(l.cxGridBankList->Locate(QStringLiteral("NR"), 9001));
                 l.DelBitBtn->click();
             });
             l.exec();
         }},
        {"VermieterSpeichern",
         "VERWALTER",
         "update",
         QStringLiteral("Die Daten des Vermieters konnten nicht gespeichert werden:\r\n\r\n"),
         {},
         QStringLiteral("select verwname from verwalter where nr = 500"),
         [](Schreibfehler& t) { t.Vermieter500(); },
         [](Schreibfehler& t) {
             // An ASSERT inside the helper leaves just the helper. The wrapper turns such a
             // failure into a return from this step, so the dialog is not opened on a wrong basis.
             ASSERT_NO_FATAL_FAILURE(t.Vermieter500Bearbeiten());
             TVerwDatenDlg d;
             t.WennOffen([&](QDialog& dlg) {
                 t.Tippen(dlg, "DBEditVERWNAME", QStringLiteral("Otto Neu"));
                 t.Klick(dlg, "OKBtn");
                 t.Klick(dlg, "BtnCancel");
             });
             d.exec();
         }},
        {"VermieterLoeschen", "VERWALTER", "delete",
         QStringLiteral("Der Vermieter kann nicht gelöscht werden.\r\n\r\n"),
         QStringLiteral("Der Vermieter kann nicht gelöscht werden, da dieser mindestens noch einem Haus"),
         QStringLiteral("select count(*) from verwalter where nr = 500"),
         [](Schreibfehler& t) { t.Vermieter500(); },
         [](Schreibfehler& t) {
             t.Vermieter();
             TVerwListDlg l;
             l.liVerwNr = Vars->iAktVerw;
             t.boxen.answer({mrYes, mrOk});
             t.WennOffen([&](QDialog&) {
                 // Landlord 500 comes from the preparation, so the count in stand falls if the
                 // delete goes through in spite of the rule.
                 ASSERT_TRUE(l.cxGridVerwList->Locate(QStringLiteral("NR"), 500));
                 l.dxBarButtonDel->click();
             });
             l.exec();
         }},
        {"BankortLoeschen",
         "BANKORT",
         "delete",
         QStringLiteral("Der Eintrag kann nicht gelöscht werden:\r\n\r\n"),
         {},
         QStringLiteral("select count(*) from bankort where bank = 'Postbank Berlin'"),
         {},
         [](Schreibfehler& t) {
             TBankOrtDlg l;
             BankOrtEDlg->iArt = 0;
             t.boxen.answer({mrYes, mrOk});
             t.WennOffen([&](QDialog&) {
                 ASSERT_TRUE(
                     l.cxGridBankOrt->Locate(QStringLiteral("BANK"), QStringLiteral("Postbank Berlin")));
                 l.dxBarButtonLoeschen->click();
             });
             l.exec();
         }},
        {"BankortSpeichern",
         "BANKORT",
         "insert",
         QStringLiteral("Der Eintrag konnte nicht gespeichert werden:\r\n\r\n"),
         {},
         QStringLiteral("select count(*) from bankort"),
         [](Schreibfehler&) { DialogAufrufe().BankAuswahl = [](const QList<TBankWahlZeile>&) { return 0; }; },
         [](Schreibfehler& t) {
             TBankOrtDlg l;
             BankOrtEDlg->iArt = 0;
             // Two handlers nested in the order the dialogs open: the outer one gets the list, and
             // registers the inner one for the entry dialog before clicking the button that opens
             // it.
             t.WennOffen([&](QDialog&) {
                 t.WennOffen([&](QDialog& d) {
                     t.Tippen(d, "DBEditBank", QStringLiteral("Neue Bank"));
                     t.Tippen(d, "DBEditBLZ", QStringLiteral("43060967"));
                     t.Tippen(d, "DBEditBIC", QStringLiteral("GENODEM1GLS"));
                     t.boxen.answer({mrNo});
                     t.Klick(d, "OKBtn");
                     t.Klick(d, "CancelBtn");
                 });
                 l.dxBarButtonNeu->click();
             });
             l.exec();
         }},
        {"HausSpeichern",
         "OBJEKTE",
         "update",
         QStringLiteral("Die Daten konnten nicht gespeichert werden.\r\n\r\n"),
         {},
         QStringLiteral("select oplzort from objekte where onr = 5"),
         [](Schreibfehler& t) {
             t.env->data().exec(
                 QStringLiteral(
                     "insert into OBJEKTE (ONR, OBEZ, OSTRASSE, OPLZORT, BKVON, BKBIS, VERWNR, "
                     "BSONST) values (5, 'Fünf', 'Weg 5', '12345 Ort', '2025-01-01', '2025-12-31', "
                     "%1, 0)")
                     .arg(Vars->iAktVerw));
         },
         [](Schreibfehler& t) {
             // The dialog has to work on house 5, because stand reads the town of that house; an
             // edit of another one would leave the comparison without meaning.
             Vars->iAktObj = 5;
             t.Haus([&](THStammDlg& d) {
                 t.Tippen(d, "DBEditOPLZORT", QStringLiteral("99999 Anderswo"));
                 t.Klick(d, "OKBtn");
                 t.Klick(d, "CancelBtn");
             });
         }},
        {"HausKostenzelle",
         "KONTEN",
         "update",
         {},
         {},
         QStringLiteral("select kwbruttoalt from konten where onr = 997 and knr = 40001"),
         {},
         [](Schreibfehler& t) {
             t.Haus([&](THStammDlg& d) {
                 TDBTableModel* m = d.cxGrid1->Model();
                 const int r = m->FindRow(QStringLiteral("KNR"), 40001);
                 ASSERT_GE(r, 0);
                 // The cell is written through the model, as an edit in the grid would do it. No
                 // OK follows, so the box must come from this write itself, and it carries the
                 // cause alone without a leading sentence.
                 m->setData(m->index(r, 1), QStringLiteral("777,00"), Qt::EditRole);
                 t.Klick(d, "CancelBtn");
             });
         }},
        {"HausBankverbindung",
         "OBJEKTE",
         "update",
         {},
         {},
         QStringLiteral("select levbanknr from objekte where onr = 997"),
         [](Schreibfehler& t) { t.Bank9001(QStringLiteral("Giro")); },
         [](Schreibfehler& t) {
             // The chosen bank becomes the house's direct-debit bank: the house row is written.
             t.Haus([&](THStammDlg& d) {
                 t.WennOffen([](QDialog& l) {
                     // The cast also checks that the button opened the bank list and not some
                     // other dialog; for any other type it gives null and the step fails here.
                     auto* liste = qobject_cast<TBankListDlg*>(&l);
                     ASSERT_NE(liste, nullptr);
                     ASSERT_TRUE(liste->cxGridBankList->Locate(QStringLiteral("NR"), 9001));
                     liste->OKBtn->click();
                 });
                 d.cxButton1->click();
                 t.Klick(d, "CancelBtn");
             });
         }},
        {"KostenHD",
         "KONTEN",
         "update",
         {},
         {},
         QStringLiteral("select sum(kust) from konten where onr = 997"),
         {},
         [](Schreibfehler& t) {
             t.Haus([&](THStammDlg& d) {
                 t.WennOffen([&](QDialog& hd) {
                     auto* g = t.K<TDBGrid>(hd, "cxGrid1");
                     ASSERT_NE(g, nullptr);
                     const int c = Spalte(g, QStringLiteral("Kosten HD"));
                     ASSERT_GE(c, 0);
                     ASSERT_GT(g->model()->rowCount(), 0);
                     // Row 0 can be any account of the house. That is why stand sums the column
                     // over the whole house instead of reading one account.
                     g->model()->setData(g->model()->index(0, c), QStringLiteral("12,34"), Qt::EditRole);
                     t.Klick(hd, "OKBtn");
                     t.Klick(hd, "BtnCancel");
                 });
                 t.Klick(d, "KostenHDBtn");
                 t.Klick(d, "CancelBtn");
             });
         }},
        {"NeuesHaus",
         "OBJEKTE",
         "insert",
         QStringLiteral("Das neue Haus "),
         {},
         QStringLiteral("select count(*) from objekte"),
         {},
         [](Schreibfehler&) {
             THStammDlg dlg;
             int nr = 0;
             // The insert fails inside mNeu, which has to report it by returning false. The dialog
             // is never shown, so there is nothing to close.
             EXPECT_FALSE(dlg.mNeu(nr));
         }},
        // The copy is stored when the dialog opens; "Abbruch" deletes it again.
        {"KopieVerwerfen",
         "OBJEKTE",
         "delete",
         QStringLiteral("Das Haus konnte nicht verworfen werden.\r\n\r\n"),
         {},
         {},
         {},
         [](Schreibfehler& t) {
             THStammDlg dlg;
             int nr = 0;
             // The copy succeeds here because the rule refuses deletes and not inserts. The house
             // is thus stored, and stays stored when discarding it fails; a count taken before the
             // step would differ by design, which is why this row has no stand.
             ASSERT_TRUE(dlg.mKopieren(nr));
             t.WennOffen([&](QDialog& d) { t.Klick(d, "CancelBtn"); });
             dlg.exec();
         }},
        {"HausKopieren",
         "OBJEKTE",
         "insert",
         QStringLiteral("Das Haus 997 konnte nicht kopiert werden"),
         {},
         QStringLiteral("select count(*) from objekte"),
         {},
         [](Schreibfehler&) {
             THStammDlg dlg;
             int nr = 0;
             // The counterpart to KopieVerwerfen: here the rule refuses the insert, so the copy
             // must fail as a whole and the number of houses stays as it was.
             EXPECT_FALSE(dlg.mKopieren(nr));
         }},
        {"MieterSpeichern",
         "BEWADR",
         "update",
         QStringLiteral("Die Daten konnten nicht gespeichert werden.\r\r"),
         {},
         QStringLiteral("select count(*) from bewadr where bvname = 'Elisabeth Neu'"),
         {},
         [](Schreibfehler& t) {
             t.Bearbeiten(100200, [&](QDialog& d) {
                 t.Tippen(d, "DBEditBVNAME", QStringLiteral("Elisabeth Neu"));
                 t.Klick(d, "OKBtn");
                 t.Klick(d, "CancelBtn");
             });
         }},
        {"MieterNeu",
         "WOHNUNG",
         "insert",
         QStringLiteral("Der neue Mieter konnte nicht angelegt werden"),
         {},
         QStringLiteral("select (select count(*) from wohnung) || '/' || (select count(*) from bewadr) from "
                        "rdb$database"),
         {},
         [](Schreibfehler&) {
             // Has to live until BewDialog returns. If the insert were to succeed, the tenant
             // dialog would open and wait for input; the timer closes it and the test fails on the
             // missing box instead of hanging.
             const auto schliessen = OffenesSchliessen();
             DialogAufrufe().BewDialog(true, QStringLiteral("01.01.2025"), QStringLiteral("31.12.2025"));
         }},
    };
    // Starts from a copy of the rows above and appends those that share a step or a stand. The
    // order fixes the indices, but the test names come from the rows, so rows may be inserted
    // anywhere.
    static std::vector<Stelle> alle = [] {
        std::vector<Stelle> v = s;
        // The tenant change of unit 1: Becker moves out on 30.06.2025.
        const auto wechselVorbereiten = [](Schreibfehler& t) {
            t.env->data().exec(
                QStringLiteral("update bewohner set vende = '2025-06-30' where onr = 997 and knr = 100100"));
        };
        // One step serves three rows, which differ in the table that refuses the insert. The
        // tenant change thus breaks off at different points and has to be undone from each of
        // them.
        const auto wechsel = [](Schreibfehler& t) {
            t.boxen.answer({mrOk});
            t.Bearbeiten(100100, [&](QDialog& d) {
                t.Klick(d, "MieterNeuBtn");
                // After the failed change the old tenant must still be the current one; otherwise
                // the dialog would go on with a tenant that was never stored.
                EXPECT_EQ(Vars->iAktKNR, 100100);
                t.Klick(d, "CancelBtn");
            });
        };
        // Three counts joined to one value, so that a leftover in any of them shows: the accounts
        // 100099 and 100101 beside 100100, the addresses, and the meter readings of the house.
        const QString wechselStand = QStringLiteral(
            "select (select count(*) from konten where onr = 997 and knr in (100099, 100101)) || '/' || "
            "(select count(*) from bewadr) || '/' || (select count(*) from zaehlerstand where onr = 997) "
            "from rdb$database");
        const std::pair<const char*, const char*> wechselTabellen[] = {
            {"MieterwechselBEWOHNER", "BEWOHNER"},
            {"MieterwechselZAEHLERSTAND", "ZAEHLERSTAND"},
            {"MieterwechselANTEILE", "ANTEILE"}};
        // The rows keep the bare pointers to name and table. They point to string literals, which
        // outlive the local array.
        for (const auto& [name, tabelle] : wechselTabellen)
            v.push_back(
                {name,
                 tabelle,
                 "insert",
                 QStringLiteral("Der Mieterwechsel konnte nicht durchgeführt werden und wurde verworfen."),
                 {},
                 wechselStand,
                 wechselVorbereiten,
                 wechsel});
        const QString zaehlerStand = QStringLiteral(
            "select sum(zanf) || '/' || sum(zende) from zaehlerstand where onr = 997 and knr = 100100");
        // Makes the step for three rows: with a button name it focuses the meter row and clicks
        // that button, with nullptr it edits the reading directly. The pointer is captured and
        // used long after this call, so pass literals.
        const auto zaehler = [](const char* knopf) {
            return [knopf](Schreibfehler& t) {
                t.Bearbeiten(100100, [&](QDialog& d) {
                    auto* g = t.K<TDBGrid>(d, "cxGridZaehler");
                    // The row is found by its reading 530 and not by position, so the test data
                    // for unit 100100 must keep that value.
                    const int r = Zeile(g, "ZENDE", 530);
                    ASSERT_GE(r, 0);
                    if (knopf) {
                        g->FocusRow(r);
                        t.Klick(d, knopf);
                    } else {
                        // Changes the reading 530 to 540 without any button. Had it been stored,
                        // the second sum in zaehlerStand would be 10 higher.
                        g->Model()->setData(g->Model()->index(r, 2), QStringLiteral("540"), Qt::EditRole);
                    }
                    t.Klick(d, "CancelBtn");
                });
            };
        };
        v.push_back({"Zaehlerstand", "ZAEHLERSTAND", "update", {}, {}, zaehlerStand, {}, zaehler(nullptr)});
        v.push_back({"ZaehlerstandNeuWirdAlt",
                     "ZAEHLERSTAND",
                     "update",
                     QStringLiteral("Die Zählerstände konnten nicht umgesetzt werden.\r\r"),
                     {},
                     zaehlerStand,
                     {},
                     zaehler("ZaehlUmszBitBtn")});
        // Deleting the readings changes the rows and does not remove them, so the rule sits on
        // update. On delete it would not fire and the step would go through.
        v.push_back({"ZaehlerstaendeLoeschen",
                     "ZAEHLERSTAND",
                     "update",
                     QStringLiteral("Die Zählerstände konnten nicht gelöscht werden.\r\r"),
                     {},
                     zaehlerStand,
                     {},
                     zaehler("ZaehlDelBitBtn")});
        const QString personenStand =
            QStringLiteral("select count(*) from personen where onr = 997 and knr = 100100");
        v.push_back({"PersonenzahlSpeichern",
                     "PERSONEN",
                     "insert",
                     QStringLiteral("Die Daten konnten nicht gespeichert werden.\r\r"),
                     {},
                     personenStand,
                     {},
                     [](Schreibfehler& t) {
                         t.Bearbeiten(100100, [&](QDialog& d) {
                             // Three dialogs deep: tenant, list of person counts, entry. Each
                             // handler registers the next before clicking the button that opens
                             // it, and each level is closed by its own button so that the one
                             // above can go on.
                             t.WennOffen([&](QDialog& liste) {
                                 t.WennOffen([&](QDialog& eintrag) {
                                     t.Tippen(eintrag, "DBEditANZ", QStringLiteral("2"));
                                     // The field is left explicitly before the date is typed, so
                                     // that the number is handled as when the user moves on to the
                                     // next field.
                                     t.Verlassen(eintrag, "DBEditANZ");
                                     t.Tippen(eintrag, "DBDateEditAB", QStringLiteral("01.03.2025"));
                                     t.Klick(eintrag, "OKBtn");
                                     t.Klick(eintrag, "BtnCancel");
                                 });
                                 t.Klick(liste, "NeuBtn");
                                 t.Klick(liste, "ZurueckBtn");
                             });
                             t.Klick(d, "PersZahlBtn");
                             t.Klick(d, "CancelBtn");
                         });
                     }});
        v.push_back({"PersonenzahlLoeschen",
                     "PERSONEN",
                     "delete",
                     QStringLiteral("Der Eintrag konnte nicht gelöscht werden.\r\r"),
                     {},
                     personenStand,
                     {},
                     [](Schreibfehler& t) {
                         t.Bearbeiten(100100, [&](QDialog& d) {
                             t.WennOffen([&](QDialog& liste) {
                                 t.Klick(liste, "LoeschenBtn");
                                 t.Klick(liste, "ZurueckBtn");
                             });
                             t.Klick(d, "PersZahlBtn");
                             t.Klick(d, "CancelBtn");
                         });
                     }});
        const QString ausnahmen =
            QStringLiteral("select count(*) from umlageausnahme where onr = 997 and beknr = 100200");
        // Built as a named object because bDoppeltStill has to be set afterwards; the other rows
        // keep its default of false.
        Stelle hinzu{"AusnahmeHinzufuegen",
                     "UMLAGEAUSNAHME",
                     "insert",
                     QStringLiteral("Die Ausnahme konnte nicht gespeichert werden.\r\r"),
                     {},
                     ausnahmen,
                     {},
                     [](Schreibfehler& t) {
                         t.Bearbeiten(100200, [&](QDialog& d) {
                             t.WennOffen([&](QDialog& aus) {
                                 t.WennOffen([&](QDialog& wahl) {
                                     t.Tippen(wahl, "EditSuche", QStringLiteral("müll"));
                                     auto* g = t.K<TDBGrid>(wahl, "cxGrid1");
                                     // The search must leave exactly one row. Otherwise
                                     // FocusRow(0) could pick another cost type and the step would
                                     // test something else.
                                     ASSERT_EQ(g->Model()->rowCount(), 1);
                                     g->FocusRow(0);
                                     t.Klick(wahl, "OKBtn");
                                 });
                                 t.Klick(aus, "HinzufuegenBtn");
                                 t.Klick(aus, "ZurueckBtn");
                             });
                             t.Klick(d, "AusnahmenBtn");
                             t.Klick(d, "CancelBtn");
                         });
                     }};
        hinzu.bDoppeltStill = true;
        v.push_back(hinzu);
        v.push_back({"AusnahmeEntfernen",
                     "UMLAGEAUSNAHME",
                     "delete",
                     QStringLiteral("Die Ausnahme konnte nicht entfernt werden.\r\r"),
                     {},
                     ausnahmen,
                     [](Schreibfehler& t) {
                         // Gives the step an exception to remove. Without a row there would be no
                         // delete, the trigger would not fire and no box would come.
                         t.env->data().exec(QStringLiteral(
                             "insert into umlageausnahme (ONR, BEKNR, KNR) values (997, 100200, 40004)"));
                     },
                     [](Schreibfehler& t) {
                         t.Bearbeiten(100200, [&](QDialog& d) {
                             t.WennOffen([&](QDialog& aus) {
                                 t.K<TDBGrid>(aus, "cxGrid1")->FocusRow(0);
                                 t.Klick(aus, "EntfernenBtn");
                                 t.Klick(aus, "ZurueckBtn");
                             });
                             t.Klick(d, "AusnahmenBtn");
                             t.Klick(d, "CancelBtn");
                         });
                     }});
        v.push_back(
            {"FruehererBewohnerLoeschen",
             "KONTEN",
             "delete",
             QStringLiteral(
                 "Bewohner Jonas Hoffmann kann nicht gelöscht werden. Es wurde nichts gelöscht.\r\n\r\n"),
             {},
             QStringLiteral("select count(*) from konten where onr = 997 and knr = 100301"),
             {},
             [](Schreibfehler& t) {
                 t.boxen.answer({mrYes, mrOk});
                 t.Bearbeiten(100301, [&](QDialog& d) {
                     // The same button as in the next row, but on a former occupant; here the
                     // refusal comes from KONTEN, there on unit 100200 it comes from WOHNUNG.
                     t.Klick(d, "MieterLoeschenBtn");
                     t.Klick(d, "CancelBtn");
                 });
             }});
        v.push_back(
            {"WohneinheitLoeschen",
             "WOHNUNG",
             "delete",
             QStringLiteral("Die Wohneinheit konnte nicht gelöscht werden. Es wurde nichts gelöscht."),
             {},
             QStringLiteral("select count(*) from wohnung where onr = 997"),
             {},
             [](Schreibfehler& t) {
                 t.boxen.answer({mrYes, mrOk});
                 t.Bearbeiten(100200, [&](QDialog& d) {
                     t.Klick(d, "MieterLoeschenBtn");
                     t.Klick(d, "CancelBtn");
                 });
             }});
        v.push_back(
            {"Bereinigen",
             "ANTEILE",
             "delete",
             QStringLiteral("Beim Bereinigung ist ein Fehler aufgetreten.\r\r"),
             {},
             QStringLiteral("select count(*) from bewohner where knr = 100099"),
             [](Schreibfehler& t) {
                 // The rule refuses at ANTEILE, but stand counts this occupant in BEWOHNER. A
                 // cleanup that had already removed him before failing would show as a lower
                 // count, so the test covers the undoing across tables.
                 t.env->data().exec(QStringLiteral(
                     "insert into BEWOHNER (ONR, KNR, ENR, ID, BEWNR) values (997, 100099, 0, 90001, 0)"));
             },
             [](Schreibfehler&) { Main_DM->mDBBereinigen(); }});
        // The Bundesbank's file read again by the structure update, which shows the returned text.
        v.push_back({"BankleitzahlenEinlesen",
                     "ONLBBLZ",
                     "insert",
                     QStringLiteral("Das Bankleitzahlenverzeichnis konnte nicht eingelesen werden:\r\n"),
                     {},
                     QStringLiteral("select count(*) from onlbblz where land = '1'"),
                     {},
                     [](Schreibfehler& t) {
                         QFile voll(QStringLiteral(TARVION_BLZ_FILE));
                         ASSERT_TRUE(voll.open(QIODevice::ReadOnly));
                         QFile datei(t.iniDir.filePath(QStringLiteral("blz.txt")));
                         ASSERT_TRUE(datei.open(QIODevice::WriteOnly));
                         // Three lines are enough, since the very first insert is refused. If the
                         // source were shorter, readLine would give an empty array and nothing
                         // would be written.
                         for (int i = 0; i < 3; ++i)
                             datei.write(voll.readLine());
                         // Closed before the import so that the buffered lines are on disk when
                         // the file is opened again by its name.
                         datei.close();
                         QString fehler;
                         EXPECT_EQ(mBLZDateiImportieren(Main_DM->IBDatabase1, Main_DM->IBTransaction1,
                                                        datei.fileName(), fehler),
                                   -1);
                         // The import returns -1 and hands its text back in fehler. Showing it
                         // here brings it among the recorded boxes, where it is checked like the
                         // others.
                         Vars->MyMessageDlg(fehler, TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
                     }});
        return v;
    }();
    return alle;
}

TEST_P(Schreibfehler, TheBoxNamesTheTrueCauseInGermanAndNothingIsStored) {
    const Stelle& s = Stellen()[GetParam()];
    bool erster = true;
    for (const auto& a : kArten) {
        SCOPED_TRACE(a.name);
        // The framework has already called SetUp for the first kind and will call TearDown after
        // the last. In between both are called by hand, because the trigger and the helper tables
        // of the previous kind would make the create statements fail.
        if (!erster) {
            TearDown();
            SetUp();
        }
        erster = false;
        // Texts of the previous kind would otherwise count for this one and could satisfy the
        // search below wrongly.
        boxen.clear();
        boxen.answer({});
        // Preparation first, rule second, then the reading of the old state, then the step. Were
        // the rule created earlier, it could refuse the preparation; were the state read earlier,
        // the set-up would be part of the comparison.
        if (s.vorbereiten) s.vorbereiten(*this);
        Einrichten(s, a.art, a.koerper);
        const QVariant vorher = s.stand.isEmpty() ? QVariant() : Wert(s.stand);
        s.lauf(*this);
        // The step is over, so the lock is released before the checks. The transaction goes before
        // the connection it belongs to, and both are gone before the next TearDown. For the other
        // kinds there is no transaction to roll back.
        if (anderer.tr) anderer.tr->Rollback();
        anderer.tr.reset();
        anderer.db.reset();
        const QStringList texte = boxen.texts();
        // Every recorded box is searched, so a question shown before the failure must be free of
        // these words too.
        for (const QString& t : texte)
            EXPECT_FALSE(kFremd.match(t).hasMatch()) << t.toStdString();
        if (a.art == TArt::Schluessel && s.bDoppeltStill) {
            EXPECT_TRUE(texte.isEmpty()) << texte.join('\n').toStdString();
        } else {
            // For BestandskontoLoeschen the kind Regel expects "... gelöscht werden, da es für
            // mindestens ein bestehendes Haus", the other three "... gelöscht werden." and a blank
            // line. Rows without leitsatzRegel use leitsatz for all kinds.
            const QString leitsatz =
                a.art == TArt::Regel && !s.leitsatzRegel.isEmpty() ? s.leitsatzRegel : s.leitsatz;
            bool gefunden = false;
            // Beginning and cause must stand in the same box; other boxes may appear beside it. An
            // empty leitsatz matches every beginning, so then the cause alone decides.
            for (const QString& t : texte)
                gefunden = gefunden || (t.startsWith(leitsatz) && t.contains(QString::fromUtf8(a.grund)));
            EXPECT_TRUE(gefunden) << texte.join("\n---\n").toStdString();
            // A fixed text that names a reference is not put over another cause.
            if (a.art != TArt::Regel && !s.leitsatzRegel.isEmpty()) {
                for (const QString& t : texte)
                    EXPECT_FALSE(t.startsWith(s.leitsatzRegel)) << t.toStdString();
            }
        }
        // Leaves just this kind and goes on with the next; the box texts have been checked by now.
        if (s.stand.isEmpty()) continue;
        // Compared twice: here for what the step stored itself, and again after the commit for
        // what it left pending. A missing rollback in a dialog may show up in the second
        // comparison alone.
        EXPECT_EQ(Wert(s.stand), vorher);
        // Nothing of the step waits in the transaction for the next commit.
        Main_DM->IBTransaction1.CommitRetaining();
        EXPECT_EQ(Wert(s.stand), vorher);
    }
}

// The upper bound of Range is excluded, so the indices run from 0 to size - 1. A new row in
// Stellen() becomes a test without a change here.
INSTANTIATE_TEST_SUITE_P(Stellen, Schreibfehler,
                         ::testing::Range(0, static_cast<int>(Schreibfehler::Stellen().size())),
                         [](const ::testing::TestParamInfo<int>& i) {
                             // The name becomes part of the test's name, so it must be unique in
                             // the list and consist of ASCII letters and digits; umlauts are
                             // written out, as in "BestandskontoLoeschen".
                             return std::string(Schreibfehler::Stellen()[i.param].name);
                         });

} // namespace
