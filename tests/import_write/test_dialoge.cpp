// The import dialogs offscreen: the assistant's counters, filter and refusals, the import dialog's start
// from the shipped database, the restart/continue choice and the command's connection failure.

#include "core/uDialogAufrufe.h"
#include "import/mHinweisListe.h"
#include "import/mIAssistent.h"
#include "import/mINeu.h"
#include "import/mImport.h"
#include "platform/ini/IniFile.h"
#include "tests/support/ImportEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace jet4;

namespace {

// The text of the assistant's counters: total objects, total units, ticks, red X.
QString zaehler(TIAssistentDlg& a) {
    return QStringList{a.lblObjGesamt->text(), a.lblWhgGesamt->text(), a.lblWhgBearbeitet->text(),
                       a.lblWhgNichtBearbeitet->text()}
        .join(' ');
}

// Searches column 2 through the whole tree, so it finds houses at the top level as well as tenants
// below them. The match is exact and the first hit wins; without a hit it returns nullptr, which
// is why callers assert the result before using it.
QTreeWidgetItem* zeile(TIAssistentDlg& a, const QString& name) {
    const auto l = a.cxGridSource->findItems(name, Qt::MatchExactly | Qt::MatchRecursive, 2);
    return l.isEmpty() ? nullptr : l.first();
}

} // namespace

// A look at a database file while no module is connected.
struct TestDatabaseProbe {
    // Opens its own connection as soon as it is built. tr becomes the default transaction, so a
    // query that is given just the database runs in it.
    explicit TestDatabaseProbe(const QString& path) : tr(&db) {
        db.DatabaseName = path;
        db.Params << "user_name=SYSDBA"
                  << "password="
                  << "lc_ctype=UTF8";
        db.DefaultTransaction = &tr;
        db.Open();
    }
    // The text is appended straight after "from", so a caller can add a condition, as in "IOBJEKTE
    // where IMPORTIERT = 0".
    int anzahl(const QString& t) {
        TIBQuery q(&db);
        q.SetSQL("select count(*) from " + t);
        q.Open();
        return q.Fields(0).AsInteger();
    }
    // Must stay declared before tr: members are built in declaration order and destroyed in
    // reverse, so the transaction is attached to a finished database and goes away before it.
    TIBDatabase db;
    TIBTransaction tr;
};

class Dialoge : public ImportEnv {
protected:
    // Stages the example tables and matches them, which the assistant needs before it can show
    // anything. A failed ASSERT leaves just this method, not the calling test, which then carries
    // on with whatever was staged.
    void laden(int iArt) {
        ASSERT_TRUE(load(BeispielTabellen()));
        ASSERT_TRUE(ex->ProcessData(iArt));
        ImpVars->ieAlleObjekteZeigen = 1;
        allg->GetAnzObj();
        // Takes the error lists and does nothing with them, so that no list window gets in the way
        // of a test.
        ex->OnFehlerListe = [](const QStringList&, const QStringList&) {};
    }
};

// The earlier version writes an empty date as day 0 (30.12.1899): the assistant shows it empty, as it
// shows its own start date empty.
TEST_F(Dialoge, AssistantShowsTheEmptyDateEmpty) {
    using namespace jet4;
    std::vector<JetTable> t = EinHaus();
    JetTable& mi = t[2];
    AddRow(mi, {{"Objektnummer", "Haus A"},
                {"Mieternummer", "2"},
                {"Nachname1", "Kurz"},
                {"Geschoss", "OG"},
                {"Wohnfläche", 40.0},
                {"Zeitraumvon", QDate(2023, 1, 1)},
                {"Zeitraumbis", QDate(1899, 12, 30)}});
    ASSERT_TRUE(load(t));
    ASSERT_TRUE(ex->ProcessData(2));
    ImpVars->ieAlleObjekteZeigen = 1;
    allg->GetAnzObj();
    ex->OnFehlerListe = [](const QStringList&, const QStringList&) {};
    TIAssistentDlg a;
    a.show();
    QApplication::processEvents();
    EXPECT_EQ(a.VonMEdit->text(), QString());
    QTreeWidgetItem* kurz = zeile(a, "Kurz");
    ASSERT_TRUE(kurz);
    // Columns 0 and 1 hold the start and end of the period, column 2 the name that zeile() looks
    // for.
    EXPECT_EQ(kurz->text(0), "01.01.2023");
    EXPECT_EQ(kurz->text(1), QString());
    QTreeWidgetItem* meier = zeile(a, "Meier");
    ASSERT_TRUE(meier);
    EXPECT_EQ(meier->text(1), "31.12.2023");
    // the filter with the empty start takes every period from its beginning up to its end date
    a.BisMEdit->setText("31.12.2023");
    a.cbZeitraum->setChecked(true);
    EXPECT_EQ(a.cxGridSource->topLevelItemCount(), 1);
    a.close();
}

TEST_F(Dialoge, AssistantCountsRefusesOpenProposalsAndRunsTheSelectedHouses) {
    laden(2);
    // The database already holds objects before the import, so later checks compare with this
    // count instead of a fixed number.
    const int objekte = count("OBJEKTE");
    TIAssistentDlg a;
    a.show();
    QApplication::processEvents();
    // seven staged tenant rows, six listed (the continuation row is not), Schmidt → Weber open
    ASSERT_EQ(a.cxGridSource->topLevelItemCount(), 2);
    EXPECT_EQ(zaehler(a), "2 7 5 1");
    QTreeWidgetItem* weber = zeile(a, "Weber");
    ASSERT_TRUE(weber);
    EXPECT_EQ(weber->text(TIAssistentDlg::kStatusSpalte), QString::fromUtf8("✘"));

    rec.clear();
    // Weber's open proposal belongs to a selected house, so the start is refused with one message,
    // the assistant stays open and no object is written.
    a.OKBtn->click();
    ASSERT_EQ(rec.count(), 1);
    EXPECT_TRUE(rec.last().Text.startsWith("Sie haben Objekte markiert, welche nicht vollständig"));
    EXPECT_TRUE(a.isVisible());
    EXPECT_EQ(count("OBJEKTE"), objekte);

    // the X to a tick (a click on it) and back, the counters follow; the status is in the staging table
    // at once
    QTreeWidget* g = a.cxGridSource;
    const int sp = TIAssistentDlg::kStatusSpalte;
    // The click needs a point that is really visible, and the status column may lie outside the
    // viewport. Both scroll steps come before the point is worked out, because the section
    // position and the item rectangle depend on the scroll offsets.
    g->scrollToItem(weber);
    g->horizontalScrollBar()->setValue(g->header()->sectionPosition(sp));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                      QPoint(g->header()->sectionViewportPosition(sp) + g->header()->sectionSize(sp) / 2,
                             g->visualItemRect(weber).center().y()));
    EXPECT_EQ(weber->text(TIAssistentDlg::kStatusSpalte), QString::fromUtf8("✔"));
    EXPECT_EQ(zaehler(a), "2 7 6 0");
    EXPECT_EQ(q("select IMPSTATUS from IMIETER where NACHNAME1 = 'Weber'").toInt(), 1);
    a.StatusAendern(weber, 2);
    EXPECT_EQ(zaehler(a), "2 7 5 1");
    // collapsed houses are not counted
    a.GridEinBtn->click();
    a.AlleWhgOkBtn->click();
    EXPECT_EQ(zaehler(a), "2 7 6 0");
    // Asks the table, not the labels: the button must have stored the ticks, not just drawn them.
    EXPECT_EQ(count("IMIETER where IMPSTATUS = 2"), 0);
    // Reopens the proposal directly in the table, past the dialog. Otherwise the next start would
    // succeed simply because nothing was open, and would not show that a deselected house no
    // longer blocks it.
    data->exec("update IMIETER set IMPSTATUS = 2 where NACHNAME1 = 'Weber'");

    // deselected, the house with the open proposal stays out of the run
    QTreeWidgetItem* linden = zeile(a, QString::fromUtf8("Lindenstraße 12"));
    ASSERT_TRUE(linden);
    // Unticking a house writes IMP = 0 at once, without waiting for the start.
    linden->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(q("select IMP from IOBJEKTE where OBJEKTNUMMER = 'Lindenstraße 12'").toInt(), 0);
    rec.clear();
    a.OKBtn->click();
    // Gartenweg 3: Becker with his second period, Klein
    EXPECT_EQ(rec.last().Text.toStdString(), "Importiert: Objekte 1, Einheiten 3");
    EXPECT_FALSE(a.isVisible());
    EXPECT_EQ(count("OBJEKTE"), objekte + 1);
    // closing selected the rest again
    EXPECT_EQ(q("select IMP from IOBJEKTE where OBJEKTNUMMER = 'Lindenstraße 12'").toInt(), 1);

    // continuing: only Lindenstraße is left
    TIAssistentDlg b;
    // Set before show, so that the assistant opens on what is left. Of seven staged rows three
    // were imported, which leaves 4; of the six listed rows Becker and Klein are gone, which
    // leaves three ticks and Weber's X, reopened in the table above.
    b.iContinue = 1;
    b.show();
    QApplication::processEvents();
    EXPECT_EQ(zaehler(b), "1 4 3 1");
    b.BtnCancel->click();
}

// A house unticked by key stays out only while the assistant is open: Escape closes it and selects every
// house again; when the database refuses that, the user is told and the assistant still closes.
TEST_F(Dialoge, EscapeClosesTheAssistantAndSelectsTheHousesAgain) {
    laden(2);
    const QString imp = "select IMP from IOBJEKTE where OBJEKTNUMMER = 'Lindenstraße 12'";
    // The plain pass has to come first: the trigger created in the second one stays in the
    // database and would refuse the reselection there too. The plain pass also leaves the house
    // selected again, as the second needs it.
    for (const bool bVerweigert : {false, true}) {
        SCOPED_TRACE(bVerweigert ? "refused" : "plain");
        if (bVerweigert) {
            data->exec("create exception IMP_BLEIBT 'Auswahl gesperrt'");
            // Raises an error just when IMP becomes 1. Unticking writes 0 and still works, so the
            // refusal hits the reselection on closing.
            data->exec("create trigger IOBJEKTE_IMP for IOBJEKTE before update as begin if (new.IMP = 1) "
                       "then exception IMP_BLEIBT; end");
        }
        TIAssistentDlg a;
        a.show();
        QApplication::processEvents();
        QTreeWidgetItem* linden = zeile(a, QString::fromUtf8("Lindenstraße 12"));
        ASSERT_TRUE(linden);
        // The space key toggles the check box of the current item, so the grid needs the focus and
        // the house must be current in column 0 before the key is sent.
        a.cxGridSource->setFocus();
        a.cxGridSource->setCurrentItem(linden, 0);
        QTest::keyClick(a.cxGridSource, Qt::Key_Space);
        ASSERT_EQ(linden->checkState(0), Qt::Unchecked);
        EXPECT_EQ(q(imp).toInt(), 0);
        rec.clear();
        QTest::keyClick(&a, Qt::Key_Escape);
        EXPECT_FALSE(a.isVisible());
        if (bVerweigert) {
            ASSERT_EQ(rec.count(), 1);
            EXPECT_TRUE(
                rec.last().Text.startsWith("Die Auswahl der Objekte konnte nicht zurückgesetzt werden"))
                << rec.last().Text.toStdString();
            // The database's own reason must reach the user, and since the update was refused the
            // house keeps IMP = 0.
            EXPECT_TRUE(rec.last().Text.contains("Auswahl gesperrt")) << rec.last().Text.toStdString();
            EXPECT_EQ(q(imp).toInt(), 0);
        } else {
            EXPECT_EQ(rec.count(), 0);
            EXPECT_EQ(q(imp).toInt(), 1);
        }
    }
}

TEST_F(Dialoge, PeriodFilterLocksItsDatesAndIgnoresAnInvalidDate) {
    laden(1);
    TIAssistentDlg a;
    a.show();
    QApplication::processEvents();
    struct Fall {
        const char *von, *bis;
        // Houses left in the grid. A start of 02.01.2023 leaves none, as the tenancies begin on
        // 01.01.2023 and a period starting before the filter's start is dropped. 31.02.2023 is no
        // date and neither is the text with characters after the year; the filter is then not
        // applied and both houses stay.
        int objekte;
    } faelle[] = {{"01.01.2023", "31.12.2023", 2},
                  {"02.01.2023", "31.12.2023", 0},
                  {"31.02.2023", "31.12.2023", 2},
                  {"01.01.2023'--", "31.12.2023", 2}};
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.von);
        // Switched off first, because setChecked(true) on a box that is already checked sends no
        // signal and the new dates would not be applied. It also unlocks the date fields, which
        // the next line checks.
        a.cbZeitraum->setChecked(false);
        EXPECT_TRUE(a.VonMEdit->isEnabled());
        a.VonMEdit->setText(QString::fromUtf8(f.von));
        a.BisMEdit->setText(QString::fromUtf8(f.bis));
        a.cbZeitraum->setChecked(true);
        EXPECT_FALSE(a.VonMEdit->isEnabled());
        EXPECT_FALSE(a.BisMEdit->isEnabled());
        EXPECT_EQ(a.cxGridSource->topLevelItemCount(), f.objekte);
    }
    a.BtnCancel->click();
}

TEST_F(Dialoge, ImportDialogResetsOnlyWhenANewImportStarts) {
    // the shipped database in the backup folder, the current one marked
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/Backup"));
    ASSERT_TRUE(QFile::copy(testsupport::BuiltDatabase("TARVION.FDB"), dir.path() + "/Backup/TARVION.FDB"));
    ImpPfade::BackupPfad = dir.path() + "/Backup/";
    // Exists in the current database but not in the shipped one, so reading it back tells which of
    // the two is in place.
    data->exec("update OBJEKTE set OBEZ = 'Marke' where ONR = 997");
    // The database file is about to be replaced, so the test gives up its own connection; from
    // here on marke() reads through the import's connection.
    data->db().Close();
    auto marke = [&] {
        TIBQuery q(&allg->ImpIBDatabase, &allg->ImpIBTransaction);
        q.SetSQL("select OBEZ from OBJEKTE where ONR = 997");
        q.Open();
        const QString s = q.Fields(0).AsString();
        q.Close();
        return s;
    };
    const QString mdb = write(BeispielTabellen());
    ImpListenDialogeAnmelden(*ex, nullptr);
    {
        TDBImportDlg dlg(2);
        dlg.show();
        QApplication::processEvents();
        EXPECT_EQ(marke(), "Marke");
        // a path that names no file: both starts locked
        dlg.cbDBPfad->setEditText(dir.path() + "/fehlt.mdb");
        EXPECT_FALSE(dlg.OKBtn->isEnabled());
        EXPECT_FALSE(dlg.IAssistBtn->isEnabled());
        dlg.cbDBPfad->setEditText(mdb);
        ASSERT_TRUE(dlg.OKBtn->isEnabled());
        // the question answered No: nothing happens, the dialog stays
        rec.answer({mrNo});
        dlg.OKBtn->click();
        EXPECT_TRUE(rec.last().Text.contains("gelieferte Datenbank ersetzt"))
            << rec.last().Text.toStdString();
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(marke(), "Marke");
        // No backup file either: the backup belongs to the reset and is not made before the user
        // agrees.
        EXPECT_TRUE(QDir(dir.path()).entryList({"TARVION_*.FBK"}).isEmpty());
        // Yes: backed up, replaced, loaded and imported
        rec.answer({mrYes});
        dlg.OKBtn->click();
        // All seven staged rows count as units here, including the continuation that the assistant
        // does not list.
        EXPECT_EQ(rec.last().Text.toStdString(), "Importiert: Objekte 2, Einheiten 7");
        EXPECT_FALSE(dlg.isVisible());
    }
    EXPECT_EQ(QDir(dir.path()).entryList({"TARVION_*.FBK"}).size(), 1);
    EXPECT_NE(marke(), "Marke");
}

TEST_F(Dialoge, TheCommandChoosesByTheStagedRowsAndSaysWhyItCannotConnect) {
    laden(1);
    const QString db = data->path();
    data->db().Close();
    // Releases the fixture's modules before the command runs, as it sets up its own: first ex,
    // which works on allg, then the connection, then allg itself.
    ex.reset();
    int a = 0, b = 0, c = 0, d = 0, e = 0;
    allg->ImpDisconnect(1, a, b, c, d, e);
    allg.reset();

    TImportKontext k;
    k.dbName = db;
    k.IniPfad = k.DsPfad = k.EXEPfad = k.DatenPfad = k.BackupPfad = dir.path() + '/';
    // objects still to import: the choice; "Bestehenden Import fortführen" opens the assistant
    QStringList fenster;
    // ImpDatenImport blocks while a dialog is open, so the clicks are scheduled beforehand and run
    // in the dialog's own event loop. The first timer answers the choice, the second fires 50 ms
    // later, when the assistant has taken its place.
    QTimer::singleShot(0, [&] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_TRUE(w);
        fenster << w->windowTitle();
        w->findChild<QPushButton*>("MitIAssistBtn")->click();
    });
    QTimer::singleShot(50, [&] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_TRUE(w);
        // Adds the object counter to the title, so "Import Assistent 2" shows that the assistant
        // opened with both houses still to import.
        fenster << w->windowTitle() + ' ' + w->findChild<QLabel*>("lblObjGesamt")->text();
        w->findChild<QPushButton*>("BtnCancel")->click();
    });
    EXPECT_TRUE(ImpDatenImport(2, k, nullptr));
    EXPECT_EQ(fenster, QStringList({"Import", "Import Assistent 2"}));
    // The command must clear the global pointer when it ends, or it would point to a module that
    // no longer exists.
    EXPECT_FALSE(ImpAllg_DM);

    // "Import neu starten": the import dialog, ended without importing, resets nothing
    fenster.clear();
    QTimer::singleShot(0, [&] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_TRUE(w);
        w->findChild<QPushButton*>("NeuStartBtn")->click();
    });
    QTimer::singleShot(50, [&] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_TRUE(w);
        fenster << w->windowTitle();
        w->findChild<QPushButton*>("BeendenBtn")->click();
    });
    EXPECT_TRUE(ImpDatenImport(2, k, nullptr));
    EXPECT_EQ(fenster, QStringList({"Datenimport aus Tarvion Versionen"}));
    {
        // Opened after the command has returned and closed at the end of the block, so it does not
        // overlap with the connection of the next run.
        TestDatabaseProbe probe(db);
        EXPECT_EQ(probe.anzahl("IOBJEKTE where IMPORTIERT = 0"), 2);
    }

    // nothing left to import: the warning; "Abbruch" opens no dialog
    {
        TestDatabaseProbe probe(db);
        probe.db.ExecuteImmediate("update IOBJEKTE set IMPORTIERT = 1", &probe.tr);
        // The next run uses a connection of its own and sees the change only once it is committed.
        probe.tr.Commit();
    }
    bool dialog = false;
    // Would run inside a dialog's event loop if one opened, and set the flag. If none opens,
    // processEvents below runs it, finds no modal window and leaves the flag false.
    QTimer::singleShot(0, [&] { dialog = QApplication::activeModalWidget() != nullptr; });
    rec.clear();
    rec.answer({mrCancel});
    EXPECT_TRUE(ImpDatenImport(2, k, nullptr));
    QApplication::processEvents();
    ASSERT_EQ(rec.count(), 1);
    EXPECT_TRUE(rec.last().Text.startsWith("WICHTIGER HINWEIS!"));
    ASSERT_EQ(rec.last().Buttons.size(), 2);
    EXPECT_EQ(rec.last().Buttons[0].Caption + "|" + rec.last().Buttons[1].Caption, "Weiter|Abbruch");
    EXPECT_FALSE(dialog);

    // a database the import cannot open: the reason is shown
    k.dbName = dir.path() + "/fehlt.fdb";
    rec.clear();
    // Returns true even though no connection was made: the failure is told by the message, not by
    // the return value.
    EXPECT_TRUE(ImpDatenImport(2, k, nullptr));
    ASSERT_EQ(rec.count(), 1);
    EXPECT_TRUE(rec.last().Text.startsWith("Der Datenimport kann keine Verbindung zur Datenbank"))
        << rec.last().Text.toStdString();
}

TEST_F(Dialoge, AFailureOutsideTheRowHandlingIsReportedAndTakesTheRunBack) {
    laden(1);
    data->db().Close();
    // the mark of a written house fails
    for (const char* sql : {"create exception E_MARKE 'Markierung gesperrt'",
                            "create trigger IOBJEKTE_MARKE for IOBJEKTE before update as begin if "
                            "(new.IMPORTIERT = 1) then exception E_MARKE; end"})
        allg->ImpIBDatabase.ExecuteImmediate(QString::fromLatin1(sql), &allg->ImpIBTransaction);
    // Makes the new exception and trigger take effect before the run, while the transaction stays
    // open for the counts below.
    allg->ImpIBTransaction.CommitRetaining();
    // Counts through the import's connection, because the test's own one was closed above.
    auto anzahl = [&](const QString& sql) {
        TIBQuery q(&allg->ImpIBDatabase, &allg->ImpIBTransaction);
        q.SetSQL("select count(*) from " + sql);
        q.Open();
        const int n = q.Fields(0).AsInteger();
        q.Close();
        return n;
    };
    const int objekte = anzahl("OBJEKTE"), wohnungen = anzahl("WOHNUNG");
    TIAssistentDlg a;
    a.show();
    QApplication::processEvents();
    rec.clear();
    a.OKBtn->click();
    ASSERT_EQ(rec.count(), 1);
    EXPECT_TRUE(rec.last().Text.contains("Markierung gesperrt")) << rec.last().Text.toStdString();
    EXPECT_TRUE(rec.last().Text.endsWith("über „Bestehenden Import fortführen“ fortsetzen."));
    EXPECT_FALSE(a.isVisible());
    // Objects, units and the marks on the tenant rows must all be as before: the run is taken back
    // as a whole, not just for the house that failed.
    EXPECT_EQ(anzahl("OBJEKTE"), objekte);
    EXPECT_EQ(anzahl("WOHNUNG"), wohnungen);
    EXPECT_EQ(anzahl("IMIETER where IMPORTIERT = 1"), 0);
    // The staged rows survive the failure, so the import can still be continued as the message
    // promises.
    EXPECT_TRUE(ex->TarvionDatenImportContinue({}, {}));
}

TEST_F(Dialoge, TwoEarlierInstallationsAreOfferedTheFirstChosen) {
    QStringList dateien;
    for (const char* ed : {"Tarvion10", "Tarvion12"}) {
        const QString ordner = dir.path() + '/' + ed;
        ASSERT_TRUE(QDir().mkpath(ordner + "/Daten"));
        jet4::WriteJet4(ordner + "/Daten/Daten10.mdb", EinHaus());
        // The dialog learns of an installation from this entry: it names the folder, and the
        // database is expected below it as Daten/Daten10.mdb. Both files and entries must be there
        // before the dialog is built.
        TIniFile(ImpVars->ieIniDatei).WriteString("ImpStatus", ed, ordner);
        dateien << ordner + "/Daten/Daten10.mdb";
    }
    TDBImportDlg dlg(2);
    dlg.show();
    QApplication::processEvents();
    ASSERT_EQ(dlg.cbDBPfad->count(), 2);
    EXPECT_EQ(dlg.cbDBPfad->itemText(1), dateien[1]);
    EXPECT_EQ(dlg.cbDBPfad->currentText(), dateien[0]);
    EXPECT_TRUE(
        dlg.Memo1->toPlainText().startsWith("Es wurden mehrere Installationen / Datenbanken gefunden."));
    EXPECT_TRUE(dlg.OKBtn->isEnabled());
    dlg.BeendenBtn->click();
    // the window position written at close keeps the folders
    TDBImportDlg zweiter(2);
    zweiter.show();
    QApplication::processEvents();
    EXPECT_EQ(zweiter.cbDBPfad->count(), 2);
    // The default of -1 tells a missing entry from a written one, so this proves that closing the
    // first dialog did write to the same file the folders are read from.
    EXPECT_GT(TIniFile(ImpVars->ieIniDatei).ReadInteger("Imp", "Width", -1), 0);
    zweiter.BeendenBtn->click();
}

TEST_F(Dialoge, ThePathButtonOffersEarlierDatabasesAndTakesTheChoice) {
    const QString mdb = write(EinHaus());
    TDBImportDlg dlg(2);
    dlg.show();
    QApplication::processEvents();
    QString titel, knopf, filter;
    // The click below blocks until the file dialog closes, so this runs inside it and notes title,
    // button and filter before accepting. The variables are captured by reference and are filled
    // by the time click() returns.
    QTimer::singleShot(0, [&] {
        auto* f = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(f);
        titel = f->windowTitle();
        knopf = f->labelText(QFileDialog::Accept);
        filter = f->nameFilters().join(';');
        f->selectFile(mdb);
        // accept() is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(f, "accept");
    });
    dlg.DirButton->click();
    EXPECT_EQ(titel, "Verzeichnis auswählen ...");
    EXPECT_EQ(knopf, "Auswahl");
    EXPECT_EQ(filter, "MDB Datei (*.mdb)");
    EXPECT_EQ(dlg.cbDBPfad->currentText(), mdb);
    EXPECT_TRUE(dlg.IAssistBtn->isEnabled());
    dlg.BeendenBtn->click();
}
