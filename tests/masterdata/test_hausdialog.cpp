// The house dialog run for real: new house with its checks and the bank question, a failed save, the
// sample house's fixed address, cancel of a new house, and the cost grid's net/gross columns.

#include "MDEnv.h"
#include "core/mDM_2.h"
#include "masterdata/mHSTAMM.h"
#include "platform/ui/DBGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

using mdtest::MDTest;

namespace {

// Runs THStammDlg against a test database with the sample house 997 as the current one. A test
// either creates a house through Neu or calls mBearbeiten for the house in Vars->iAktObj. It then
// works the controls inside WennOffen while exec() blocks, and finally reads the database to see
// what was really saved. Message boxes are collected in boxen, which also supplies the prepared
// answers.
class HausDialog : public MDTest {
protected:
    void SetUp() override {
        MDTest::SetUp();
        verw = Wert(QStringLiteral("select verwnr from objekte where onr = 997")).toInt();
        Vars->iAktVerw = verw;
        Vars->iAktObj = 997;
        Vars->iAnzObj = 1;
    }
    // A new house shown with the steps; returns its number.
    int Neu(const std::function<void(THStammDlg&)>& schritte) {
        // The dialog lives only inside this method, so callers query the database after it has
        // been destroyed. mNeu fills nr before the dialog is shown, which lets a test look for the
        // house even when it was never saved.
        THStammDlg dlg;
        int nr = 0;
        EXPECT_TRUE(dlg.mNeu(nr));
        WennOffen([&](QDialog&) { schritte(dlg); });
        dlg.exec();
        return nr;
    }
    // Fills what the address and landlord checks ask for. The landlord is written straight into
    // the dataset, not chosen through a control, so a test that wants none has to clear the field
    // after this call.
    void Adresse(QDialog& d, const QString& bez, const QString& str, const QString& ort) {
        Tippen(d, "DBEditOBEZ", bez);
        Tippen(d, "DBEditOSTRASSE", str);
        Tippen(d, "DBEditOPLZORT", ort);
        // A new house starts without a landlord: the sample house's is chosen for it.
        Main_DM->ObjekteIBDataset.FieldByName(QStringLiteral("VERWNR")).SetAsInteger(verw);
    }
    int verw = 0;
};

TEST_F(HausDialog, ChecksRefuseWithTheirMessagesAndKeepTheInput) {
    struct Fall {
        QString bez, str, ort, von, bis;
        bool ohneVerwalter;
        QString meldung;
    };
    // Each case breaks one rule and keeps the other input valid, so the expected message can come
    // from that rule alone. The fourth has its start on 01.01.2025 and its end on 31.12.2024.
    const Fall faelle[] = {
        {"Ost", "", "12345 Ort", "01.01.2025", "31.12.2025", false,
         "Bitte Hausbezeichnung, Straße und Ort eingeben."},
        {"", "Hauptstr. 1", "12345 Ort", "01.01.2025", "31.12.2025", false,
         "Bitte Hausbezeichnung, Straße und Ort eingeben."},
        {"Ost", "Hauptstr. 1", "12345 Ort", "", "31.12.2025", false,
         "Bitte Betriebs-Abrechnungszeiträume vollständig eingeben."},
        {"Ost", "Hauptstr. 1", "12345 Ort", "01.01.2025", "31.12.2024", false,
         "Ungültiger Zeitraum eingegeben (\"Vom:\" größer als \"Bis zum:\")."},
        {"Ost", "Hauptstr. 1", "12345 Ort", "01.01.2025", "31.12.2025", true,
         "Bitte den Verwalter des Objekts auswählen."},
    };
    for (const Fall& f : faelle) {
        // Without this, first() below would still return the message of the case before.
        boxen.clear();
        const int nr = Neu([&](THStammDlg& d) {
            Adresse(d, f.bez, f.str, f.ort);
            Tippen(d, "DBEditBKVON", f.von);
            Tippen(d, "DBEditBKBIS", f.bis);
            // Must follow Adresse, which sets the landlord.
            if (f.ohneVerwalter) Main_DM->ObjekteIBDataset.FieldByName(QStringLiteral("VERWNR")).Clear();
            Klick(d, "OKCloseBtn");
            // A refused save leaves the dialog open with the typed name in place, and bOk stays
            // false.
            EXPECT_TRUE(d.isVisible()) << f.meldung.toStdString();
            EXPECT_EQ(d.DBEditOBEZ->text(), f.bez);
            EXPECT_FALSE(Vars->bOk);
        });
        // At least one box is required and only the first is compared, so further boxes on the way
        // out do not matter.
        ASSERT_GE(boxen.count(), 1);
        EXPECT_EQ(boxen.requests().first().Text, f.meldung);
        // Closed without a save: the half-made house is gone.
        EXPECT_EQ(Anzahl(QStringLiteral("select count(*) from objekte where onr = %1").arg(nr)), 0);
        // The accounts are checked as well as the house row, since leftovers in konten would
        // belong to a house that does not exist.
        EXPECT_EQ(Anzahl(QStringLiteral("select count(*) from konten where onr = %1").arg(nr)), 0);
        // A refused new house must not become the current one.
        EXPECT_EQ(Vars->iAktObj, 997);
    }
    // Equal dates are accepted.
    boxen.answer({mrYes});
    // The prepared mrYes answers the question about the missing bank, because no bank is entered
    // here either. With it the only thing that could stop the save is the period, whose start and
    // end are the same day.
    const int nr = Neu([&](THStammDlg& d) {
        Adresse(d, "Ost", "Hauptstr. 1", "12345 Ort");
        Tippen(d, "DBEditBKVON", "01.01.2025");
        Tippen(d, "DBEditBKBIS", "01.01.2025");
        Klick(d, "OKCloseBtn");
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(Anzahl(QStringLiteral("select count(*) from objekte where onr = %1").arg(nr)), 1);
}

TEST_F(HausDialog, NewHouseWithoutBankAsksAndGetsAnEmptyBank) {
    boxen.answer({mrNo});
    int nr = Neu([&](THStammDlg& d) {
        Adresse(d, "Ost", "Hauptstr. 1", "12345 Ort");
        Klick(d, "OKBtn");
        EXPECT_TRUE(d.isVisible());
        // After "No" neither the bank nor the typed name may have reached the database: obez still
        // reads as empty although "Ost" stands in the edit.
        EXPECT_EQ(Anzahl(QStringLiteral("select count(*) from objbanken where onr = %1").arg(d.iONr)), 0);
        EXPECT_EQ(Wert(QStringLiteral("select obez from objekte where onr = %1").arg(d.iONr)).toString(),
                  QString());
        boxen.answer({mrYes});
        Klick(d, "OKCloseBtn");
        EXPECT_FALSE(d.isVisible());
    });
    // With only house 997 present the new one gets number 1, not 998. The queries below rely on
    // this, hence the ASSERT.
    ASSERT_EQ(nr, 1);
    EXPECT_EQ(
        boxen.requests().first().Text,
        QStringLiteral("Sie haben keine Bankverbindung für das Objekt eingegeben,\r\nmöchten Sie das Objekt "
                       "ohne Bank abspeichern?"));
    EXPECT_TRUE(Vars->bOk);
    EXPECT_EQ(Vars->iAktObj, 1);
    // The display name is the number padded to three digits, two spaces, the name, a comma and the
    // street.
    EXPECT_EQ(Vars->sHausName, QStringLiteral("001  Ost, Hauptstr. 1"));
    // Common tail of the queries on the new house row, put behind each selected column.
    const QString w = QStringLiteral(" from objekte where onr = 1");
    EXPECT_EQ(Wert("select obez" + w).toString(), QStringLiteral("Ost"));
    EXPECT_EQ(Wert("select bsonst" + w).toInt(), 0);
    EXPECT_EQ(Wert("select heizextern" + w).toString(), QStringLiteral("J"));
    EXPECT_EQ(Wert("select hfrei20" + w).toString(), QStringLiteral("Frei"));
    EXPECT_EQ(Wert("select eignr2" + w).toInt(), -1);
    // The number of the bank is not fixed in the test. It is read from the house and then
    // followed: the second bank field must hold the same number, objbanken must link it to account
    // 1200, and that account must exist exactly once.
    const int bank = Wert("select levbanknr" + w).toInt();
    EXPECT_EQ(Wert("select levbanknr2" + w).toInt(), bank);
    EXPECT_EQ(
        Wert(QStringLiteral("select knr from objbanken where onr = 1 and banknr = %1").arg(bank)).toInt(),
        1200);
    EXPECT_EQ(Wert(QStringLiteral("select art from banken where nr = %1").arg(bank)).toInt(), 0);
    EXPECT_EQ(Anzahl("select count(*) from konten where onr = 1 and knr = 1200"), 1);
    // These two counts are exact, so one row more or less in what a new house is given fails here.
    EXPECT_EQ(Anzahl("select count(*) from buschlu where onr = 1"), 49);
    EXPECT_EQ(Anzahl("select count(*) from euschlu where onr = 1"), 50);
    // Saved cost accounts: allocated where a key is set.
    EXPECT_EQ(Anzahl("select count(*) from konten where onr = 1 and knr between 40000 and 40025 and "
                     "((kuschlnr1 = -1 and kkstnr <> 3) or (kuschlnr1 <> -1 and kkstnr <> 1))"),
              0);
}

TEST_F(HausDialog, FailedSaveCommitsNothingAndStaysOpen) {
    // The trigger raises its exception only for the place '99999 Anderswo'. Every other update of
    // a house still works, so the failure is tied to the value typed below.
    env->data().exec(QStringLiteral("create exception E_TEST 'Haus gesperrt'"));
    env->data().exec(QStringLiteral("create trigger T_OBJ for OBJEKTE before update as begin if (new.OPLZORT "
                                    "= '99999 Anderswo') then exception "
                                    "E_TEST; end"));
    // Name, address, period and landlord are all filled in, so the dialog's own checks pass and
    // the save gets as far as the database.
    env->data().exec(
        QStringLiteral("insert into OBJEKTE (ONR, OBEZ, OSTRASSE, OPLZORT, BKVON, BKBIS, VERWNR, "
                       "BSONST) values (5, 'Fünf', 'Weg 5', '12345 Ort', '2025-01-01', '2025-12-31', "
                       "%1, 0)")
            .arg(verw));
    // Reconnecting after the trigger and the house were created lets the dialog work on a
    // connection opened when both already exist.
    env->Disconnect();
    env->Connect();
    Vars->iAktObj = 5;
    THStammDlg dlg;
    dlg.mBearbeiten();
    WennOffen([&](QDialog& d) {
        Tippen(d, "DBEditOPLZORT", QStringLiteral("99999 Anderswo"));
        Klick(d, "OKCloseBtn");
        EXPECT_TRUE(d.isVisible());
        ASSERT_EQ(boxen.count(), 1);
        EXPECT_TRUE(
            boxen.last().Text.startsWith(QStringLiteral("Die Daten konnten nicht gespeichert werden.")));
        // The text of the database exception has to appear in the message, not just the general
        // sentence, so that the user learns the cause.
        EXPECT_TRUE(boxen.last().Text.contains(QStringLiteral("Haus gesperrt")));
        EXPECT_FALSE(Vars->bOk);
        // The rejected place stays in the edit, so nothing has to be typed again.
        EXPECT_EQ(dlg.DBEditOPLZORT->text(), QStringLiteral("99999 Anderswo"));
    });
    dlg.exec();
    EXPECT_EQ(Wert("select oplzort from objekte where onr = 5").toString(), QStringLiteral("12345 Ort"));
    // A saved new house gets 'J' in heizextern, and the insert above left the column out. That it
    // is still empty shows that no other part of the failed save was committed either.
    EXPECT_EQ(Wert("select heizextern from objekte where onr = 5").toString(), QString());
}

TEST_F(HausDialog, SampleHouseKeepsItsAddressOtherFieldsAreSaved) {
    Vars->iAktObj = 997;
    THStammDlg dlg;
    dlg.mBearbeiten();
    WennOffen([&](QDialog& d) {
        // One field that must be kept and one that may change are edited together: the name is put
        // back, while the new end of the period has to be stored by the same save.
        Tippen(d, "DBEditOBEZ", QStringLiteral("Anderes Haus"));
        Tippen(d, "DBEditBKBIS", QStringLiteral("30.06.2026"));
        Klick(d, "OKCloseBtn");
        EXPECT_FALSE(d.isVisible());
    });
    dlg.exec();
    EXPECT_EQ(Wert("select obez from objekte where onr = 997").toString(),
              QStringLiteral("Muster-Mietshaus"));
    EXPECT_EQ(Wert("select ostrasse from objekte where onr = 997").toString(),
              QStringLiteral("Veilchenstr. 10"));
    EXPECT_EQ(Wert("select oplzort from objekte where onr = 997").toString(),
              QStringLiteral("80200 München"));
    EXPECT_EQ(Wert("select bkbis from objekte where onr = 997").toDate(), QDate(2026, 6, 30));
    // Searched in all box texts joined together, so other messages before or after the notice do
    // no harm.
    EXPECT_TRUE(boxen.texts().join('\n').contains(QStringLiteral("Das Haus 997 ist Musterhaus.")));
}

TEST_F(HausDialog, NetAndGrossFollowTheSwitchOnlyInTheLeftHalf) {
    Vars->iAktObj = 997;
    THStammDlg dlg;
    dlg.mBearbeiten();
    WennOffen([&](QDialog&) {
        // The field names mislead: column 1 edits the gross cost in KWBRUTTOALT, and column 2
        // edits the net value in KWBRUTTO.
        TDBTableModel* links = dlg.cxGrid1->Model();
        TDBTableModel* rechts = dlg.cxGrid2->Model();
        // Only the cost types 40000 to 40025 are shown, each in its half.
        int sichtbar = 0;
        // Both grids hold the same rows and differ only in which ones they hide, so a single loop
        // over the left model's rows can check both halves.
        for (int r = 0; r < links->rowCount(); ++r) {
            const int knr = links->ValueAt(r, QStringLiteral("KNR")).toInt();
            if (!dlg.cxGrid1->isRowHidden(r)) {
                ++sichtbar;
                EXPECT_TRUE(knr >= 40000 && knr <= 40012) << knr;
            }
            if (!dlg.cxGrid2->isRowHidden(r)) EXPECT_TRUE(knr >= 40013 && knr <= 40025) << knr;
        }
        EXPECT_GT(sichtbar, 0);
        auto zeile = [](TDBTableModel* m, int knr) { return m->FindRow(QStringLiteral("KNR"), knr); };
        // The row numbers belong to the whole list including hidden rows. FindRow gives a negative
        // number when the account is missing, which the two ASSERTs catch before an index is built
        // from it.
        const int l = zeile(links, 40000), r = zeile(rechts, 40013);
        ASSERT_GE(l, 0);
        ASSERT_GE(r, 0);
        dlg.InklGewCBox->click();
        ASSERT_TRUE(links->setData(links->index(l, 1), QStringLiteral("119,00"), Qt::EditRole));
        // 119.00 / 1.19 = 100.00, so a gross entry sets the net value.
        EXPECT_EQ(links->ValueAt(l, QStringLiteral("KWBRUTTO")).toString(), QStringLiteral("100"));
        ASSERT_TRUE(links->setData(links->index(l, 2), QStringLiteral("10,00"), Qt::EditRole));
        // The other direction: 10.00 × 1.19 = 11.90, so a net entry replaces the 119.00 typed
        // before.
        EXPECT_EQ(links->ValueAt(l, QStringLiteral("KWBRUTTOALT")).toString(), QStringLiteral("11.9"));
        // Remembered because a cost typed in the right half must leave its net value as it was,
        // even with the switch on.
        const QVariant nettoRechts = rechts->ValueAt(r, QStringLiteral("KWBRUTTO"));
        ASSERT_TRUE(rechts->setData(rechts->index(r, 1), QStringLiteral("50,00"), Qt::EditRole));
        EXPECT_EQ(rechts->ValueAt(r, QStringLiteral("KWBRUTTO")), nettoRechts);
        EXPECT_TRUE(dlg.bKostenMod);
        // Off: every net value 0; on again: recomputed from the costs (50,00 / 1,19 = 42,02).
        dlg.InklGewCBox->click();
        EXPECT_EQ(
            Anzahl(
                "select count(*) from konten where onr = 997 and kklasse = 1 and ea = 1 and kwbrutto <> 0"),
            0);
        dlg.InklGewCBox->click();
        // The dataset is read here instead of the grid, to see the values that switching on again
        // computed for both halves, 40013 on the right included.
        TIBDataSet& k = DM_2->KontenIBDataSet;
        ASSERT_TRUE(k.Locate(QStringLiteral("KNR"), 40013));
        EXPECT_EQ(k.FieldByName(QStringLiteral("KWBRUTTO")).AsCurrency().ToString(2),
                  QStringLiteral("42,02"));
        // The left account comes back to the same net value, since its gross cost is now 11.90 and
        // 11.90 / 1.19 = 10.00.
        ASSERT_TRUE(k.Locate(QStringLiteral("KNR"), 40000));
        EXPECT_EQ(k.FieldByName(QStringLiteral("KWBRUTTO")).AsCurrency().ToString(2),
                  QStringLiteral("10,00"));
        Klick(dlg, "OKCloseBtn");
    });
    dlg.exec();
    EXPECT_EQ(Wert("select inklgew from objekte where onr = 997").toInt(), 1);
    // The cost typed on the right is stored although its net value did not follow while it was
    // being typed.
    EXPECT_EQ(Wert("select kwbruttoalt from konten where onr = 997 and knr = 40013").toString(),
              QStringLiteral("50"));
}

// Without the net switch the left half still keeps net and gross together (the net column is hidden).
TEST_F(HausDialog, LeftHalfConvertsWithTheSwitchOff) {
    Vars->iAktObj = 997;
    THStammDlg dlg;
    dlg.mBearbeiten();
    WennOffen([&](QDialog&) {
        // The test is only meaningful with the switch off, so this is a condition and not a
        // result.
        ASSERT_FALSE(dlg.InklGewCBox->isChecked());
        TDBTableModel* links = dlg.cxGrid1->Model();
        const int l = links->FindRow(QStringLiteral("KNR"), 40000);
        ASSERT_GE(l, 0);
        const struct {
            int spalte;
            const char* eingabe;
            const char* feld;
            const char* erwartet;
        } faelle[] = {
            {1, "119,00", "KWBRUTTO", "100"},    // 119.00 / 1.19
            {1, "0,00", "KWBRUTTO", "0"},        // no costs, no net value
            {2, "50,00", "KWBRUTTOALT", "59.5"}, // 50.00 × 1.19
            {1, "238,00", "KWBRUTTO", "200"},
        };
        // The cases run in order on the same row, each starting from the values the one before
        // left. The last one, 238.00 with 238.00 / 1.19 = 200.00, is therefore what the save has
        // to store.
        for (const auto& f : faelle) {
            SCOPED_TRACE(f.eingabe);
            ASSERT_TRUE(
                links->setData(links->index(l, f.spalte), QString::fromLatin1(f.eingabe), Qt::EditRole));
            EXPECT_EQ(links->ValueAt(l, QString::fromLatin1(f.feld)).toString(),
                      QString::fromLatin1(f.erwartet));
        }
        Klick(dlg, "OKCloseBtn");
    });
    dlg.exec();
    // Both amounts are fetched as one text. In SQL joining with a null gives null, so a missing
    // amount on either side would fail too.
    EXPECT_EQ(
        Wert("select kwbruttoalt || '|' || kwbrutto from konten where onr = 997 and knr = 40000").toString(),
        QStringLiteral("238.00|200.00"));
}

TEST_F(HausDialog, CancelledEditRollsBackTheCosts) {
    // Read before the dialog opens, as the value that must be there again after the cancel.
    const QVariant vorher = Wert("select kwbruttoalt from konten where onr = 997 and knr = 40001");
    Vars->iAktObj = 997;
    THStammDlg dlg;
    dlg.mBearbeiten();
    WennOffen([&](QDialog&) {
        TDBTableModel* m = dlg.cxGrid1->Model();
        const int r = m->FindRow(QStringLiteral("KNR"), 40001);
        ASSERT_GE(r, 0);
        // The ASSERT makes sure the amount was taken by the model, otherwise there would be
        // nothing to roll back.
        ASSERT_TRUE(m->setData(m->index(r, 1), QStringLiteral("777,00"), Qt::EditRole));
        Klick(dlg, "CancelBtn");
    });
    dlg.exec();
    EXPECT_FALSE(Vars->bOk);
    EXPECT_EQ(Wert("select kwbruttoalt from konten where onr = 997 and knr = 40001"), vorher);
    // Looks through all accounts of the house, so that 777 cannot have ended up in a different row
    // either.
    EXPECT_EQ(Anzahl("select count(*) from konten where onr = 997 and kwbruttoalt = 777"), 0);
}

// The cost-type names are shown whole in both halves of the house dialog and of "Kosten HD": the name
// column takes what the other columns, sized to their content, leave.
TEST_F(HausDialog, CostTypeNamesAreNotCut) {
    // Compares the width of column 0 with the drawn width of each visible name in the grid's own
    // font. Hidden rows are skipped, because they belong to the other half.
    auto ganz = [](TDBGrid* g, const char* wo) {
        int geprueft = 0, laengster = 0;
        for (int r = 0; r < g->model()->rowCount(); ++r) {
            if (g->isRowHidden(r)) continue;
            const QString name = g->model()->index(r, 0).data().toString();
            // the text plus the cell's margins (3 pixels each side)
            EXPECT_GE(g->columnWidth(0), g->fontMetrics().horizontalAdvance(name) + 6)
                << wo << ": " << name.toStdString();
            ++geprueft;
            laengster = std::max(laengster, int(name.size()));
        }
        // Guards against an empty pass: with every row hidden, or only short names shown, the
        // width check would say nothing.
        EXPECT_GT(geprueft, 0) << wo;
        EXPECT_GE(laengster, 19) << wo; // e.g. "Gebäudeversicherung"
    };
    Vars->iAktObj = 997;
    THStammDlg dlg;
    dlg.mBearbeiten();
    WennOffen([&](QDialog&) {
        ganz(dlg.cxGrid1, "Haus links");
        ganz(dlg.cxGrid2, "Haus rechts");
        // Registered before the click on "KostenHDBtn", since that click opens the second dialog
        // and returns only after it has closed.
        WennOffen([&](QDialog& hd) {
            // Both dialogs call their grids cxGrid1 and cxGrid2, so these have to be looked up in
            // hd and not in dlg.
            ganz(K<TDBGrid>(hd, "cxGrid1"), "HD links");
            ganz(K<TDBGrid>(hd, "cxGrid2"), "HD rechts");
            Klick(hd, "BtnCancel");
        });
        Klick(dlg, "KostenHDBtn");
        Klick(dlg, "CancelBtn");
    });
    dlg.exec();
}

// A cost typed into a scrolled half of the grid: the half stays where the user scrolled it, and the
// cell typed into stays the current one, in both halves, entry after entry.
TEST_F(HausDialog, CostEntryKeepsTheScrollPositionAndTheCurrentRow) {
    Vars->iAktObj = 997;
    THStammDlg dlg;
    dlg.mBearbeiten();
    WennOffen([&](QDialog& d) {
        for (TDBGrid* g : {dlg.cxGrid1, dlg.cxGrid2}) {
            SCOPED_TRACE(g->objectName().toStdString());
            // Room for four rows: the thirteen of a half scroll.
            g->setFixedHeight(g->horizontalHeader()->height() +
                              4 * g->verticalHeader()->defaultSectionSize() + 2 * g->frameWidth());
            // Lets the new size take effect, so that the scroll bar's range is up to date before
            // it is used.
            QApplication::processEvents();
            ASSERT_GT(g->verticalScrollBar()->maximum(), 0);
            g->setFocus();
            g->verticalScrollBar()->setValue(g->verticalScrollBar()->maximum());
            // The row at the upper edge of the visible area; after each entry it must still be the
            // same one.
            const int oben = g->rowAt(0);
            ASSERT_GE(oben, 0);
            int ersteSichtbare = -1;
            // Row 0 may be hidden, as it is when the half starts further down the list, so the
            // first visible row is searched for. If it were also the top row, the grid would not
            // have scrolled at all.
            for (int r = 0; r < g->Model()->rowCount() && ersteSichtbare < 0; ++r)
                if (!g->isRowHidden(r)) ersteSichtbare = r;
            ASSERT_NE(oben, ersteSichtbare); // scrolled
            // Two entries in two rows shown below the top row, each typed as a user types: the first
            // key opens the cell's editor, Return takes the value over.
            for (int schritt = 1; schritt <= 2; ++schritt) {
                // Goes down schritt visible rows from the top one, stepping over hidden rows. The
                // first entry lands one row below the top and the second two rows below.
                int zeile = oben;
                for (int n = 0; n < schritt; ++n)
                    do
                        ++zeile;
                    while (g->isRowHidden(zeile));
                const QModelIndex zelle = g->Model()->index(zeile, 1);
                // An item view gets its mouse events through the viewport, and visualRect gives
                // viewport coordinates, so the click goes there and not to the grid.
                QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(zelle).center());
                ASSERT_EQ(g->currentIndex().row(), zeile);
                // Gives "100,50" and then "200,50", so the second entry cannot be mistaken for the
                // first.
                const QString betrag = QStringLiteral("%1,50").arg(100 * schritt);
                QTest::keyClick(g, betrag.at(0).toLatin1());
                QLineEdit* editor = nullptr;
                // The cell editor is a child of the viewport and exists only once the first key
                // has opened it. Only the visible one counts, as others may still be waiting to be
                // deleted.
                for (QLineEdit* e : g->viewport()->findChildren<QLineEdit*>())
                    if (e->isVisible()) editor = e;
                ASSERT_TRUE(editor);
                // The first digit already reached the editor with the key that opened it, so only
                // the rest is typed.
                Tasten(editor, betrag.mid(1));
                EXPECT_EQ(editor->text(), betrag);
                QTest::keyClick(editor, Qt::Key_Return);
                // the editor hands its value over once the events of the key are through
                QApplication::processEvents();
                // The model gives the amount with a point and without a trailing zero: "100,50"
                // comes back as 100.5.
                EXPECT_EQ(g->Model()->ValueAt(zeile, QStringLiteral("KWBRUTTOALT")).toString(),
                          QStringLiteral("%1.5").arg(100 * schritt));
                // Both are checked after each entry, because a refresh of the data could reset the
                // scroll position, the current cell or both.
                EXPECT_EQ(g->rowAt(0), oben) << "entry " << schritt;
                EXPECT_EQ(g->currentIndex().row(), zeile) << "entry " << schritt;
            }
        }
        // The typed amounts are of no further use and are dropped with the dialog.
        Klick(d, "CancelBtn");
    });
    dlg.exec();
}

TEST(Nettobetrag, HalfAwayFromZeroToTheCent) {
    const struct {
        const char* brutto;
        const char* netto;
    } faelle[] = {
        {"119,00", "100,00"}, {"50,00", "42,02"}, {"0,01", "0,01"}, {"-50,00", "-42,02"}, {"0,00", "0,00"}};
    for (const auto& f : faelle)
        EXPECT_EQ(mNettoAusBrutto(Currency::FromString(QString::fromLatin1(f.brutto))).ToString(2),
                  QString::fromLatin1(f.netto));
    EXPECT_EQ(mBruttoAusNetto(Currency::FromString(QStringLiteral("10,00"))).ToString(2),
              QStringLiteral("11,90"));
    // 0.05 × 1.19 = 0.0595, which is rounded up to 0.06.
    EXPECT_EQ(mBruttoAusNetto(Currency::FromString(QStringLiteral("0,05"))).ToString(2),
              QStringLiteral("0,06"));
}

} // namespace

// A household-service amount whose cost row another connection holds: the cell keeps it and says why;
// "Speichern" while the row is held is refused the same way; once the row is free "Speichern" applies
// it and the house dialog's save stores it.
TEST_F(HausDialog, HouseholdServiceAmountRefusedByAHeldRowIsStoredLater) {
    const QString hd = QStringLiteral("select kust from konten where onr = 997 and knr = 40001");
    auto anderer = env->data().connectAgain();
    // Setting kust to itself changes no value but makes this transaction the holder of the row. It
    // stays uncommitted, so a write from the dialog's connection runs into a conflict.
    anderer.db->ExecuteImmediate(
        QStringLiteral("update konten set kust = kust where onr = 997 and knr = 40001"), anderer.tr.get());
    // If the account already held 55.5, the final check would pass without anything being saved.
    ASSERT_NE(Wert(hd).toDouble(), 55.5);
    THStammDlg dlg;
    dlg.mBearbeiten();
    WennOffen([&](QDialog&) {
        WennOffen([&](QDialog& hdDlg) {
            TDBTableModel* m = K<TDBGrid>(hdDlg, "cxGrid1")->Model();
            const int r = m->FindRow(QStringLiteral("KNR"), 40001);
            ASSERT_GE(r, 0);
            // Covers the refused part: the amount is typed while the other connection holds the
            // row, and "OKBtn" is pressed against it too. The other connection is handed over
            // because the row has to be free before the next step.
            ZelleGegenGehalteneZeile(hdDlg, m, m->index(r, 1), QStringLiteral("55,50"),
                                     QStringLiteral("55,50 €"), "OKBtn", anderer);
            Klick(hdDlg, "OKBtn");
            // Two boxes in all, one for the cell and one for the refused "Speichern". The click
            // just made on the free row must not add a third.
            EXPECT_EQ(boxen.count(), 2) << boxen.texts().join('\n').toStdString();
            // Closes the window after "Speichern" has applied the amount, so this cancel must not
            // take it back.
            Klick(hdDlg, "BtnCancel");
        });
        Klick(dlg, "KostenHDBtn");
        // Only the save of the house dialog makes the amount lasting, which is why the database is
        // read after exec() has returned.
        Klick(dlg, "OKCloseBtn");
        EXPECT_FALSE(dlg.isVisible());
    });
    dlg.exec();
    EXPECT_EQ(Wert(hd).toDouble(), 55.5);
}
