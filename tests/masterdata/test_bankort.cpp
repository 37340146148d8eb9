// The user's bank directory and its entry dialog, and the choice window among directory rows, run
// for real.

#include "MDEnv.h"
#include "core/mDM_2.h"
#include "masterdata/mBANKORT.h"
#include "masterdata/mBANKORTE.h"
#include "masterdata/mbankauswahl.h"
#include "platform/ui/DBGrid.h"

#include <QLabel>
#include <QTableWidget>
#include <QToolButton>

using mdtest::MDTest;

namespace {

class BankOrt : public MDTest {
protected:
    void SetUp() override {
        MDTest::SetUp();
        // Several directory rows of a code: the bank's main entry is taken.
        DialogAufrufe().BankAuswahl = [](const QList<TBankWahlZeile>&) { return 0; };
    }
    // Runs the list of kind iArt with the steps; returns its modal result.
    int Liste(int iArt, const std::function<void(TBankOrtDlg&)>& schritte) {
        TBankOrtDlg l;
        BankOrtEDlg->iArt = iArt;
        WennOffen([&](QDialog&) { schritte(l); });
        const int r = l.exec();
        gewaehlt = l.sBank;
        return r;
    }
    QString gewaehlt;
};

TEST_F(BankOrt, NewEntriesAreCheckedAndKeptWhenTheListCloses) {
    struct Fall {
        const char* bank;
        const char* blz;
        const char* bic;
        const char* meldung; // empty: saved
    } faelle[] = {
        {"", "", "", "Bitte geben Sie das Kreditinstitut ein."},
        {"Postbank Berlin", "", "", "Das Kreditinstitut ist im System schon vorhanden."},
        {"Neue Bank", "", "",
         "Bitte geben Sie eine BIC ein. Die BIC steht auf Ihren Kontoauszügen oder kann bei "
         "Ihrer Bank erfragt werden."},
        {"Neue Bank", "37040044", "COBADEFFXXX",
         "Die BLZ ist im System schon vorhanden und muss nicht mehr angelegt werden.\rBitte wählen Sie diese "
         "aus, "
         "oder geben Sie eine andere ein."},
        {"Neue Bank", "50010517", "INGDDEFFXXX", "Die BLZ ist im System schon vorhanden"},
        {"Neue Bank", "43060967", "GENODEM1GLS", ""},
    };
    QStringList meldungen;
    int zeilen = 0;
    QString status;
    Liste(0, [&](TBankOrtDlg& l) {
        EXPECT_EQ(l.windowTitle(), QStringLiteral("Liste der Bankenbezeichnungen und BLZ"));
        zeilen = l.cxGridBankOrt->Model()->rowCount();
        for (const Fall& f : faelle) {
            WennOffen([&](QDialog& d) {
                Tippen(d, "DBEditBank", QString::fromUtf8(f.bank));
                Tippen(d, "DBEditBLZ", QString::fromLatin1(f.blz));
                Tippen(d, "DBEditBIC", QString::fromLatin1(f.bic));
                boxen.clear();
                boxen.answer({mrNo});
                Klick(d, "OKBtn");
                // The notice comes first; leaving the field it focuses may ask about the name after it.
                meldungen << (d.isVisible() && boxen.count() ? boxen.requests()[0].Text : QString());
                Klick(d, "CancelBtn");
            });
            l.dxBarButtonNeu->click();
        }
        status = l.dxStatusBar1->text();
    });
    ASSERT_EQ(meldungen.size(), 6);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(meldungen[i].startsWith(QString::fromUtf8(faelle[i].meldung)))
            << i << " " << meldungen[i].toStdString();
    EXPECT_TRUE(meldungen[5].isEmpty()) << meldungen[5].toStdString();
    EXPECT_EQ(status, QStringLiteral("Anzahl: %1").arg(zeilen + 1));
    // Committed when the list closed; the German code with its two blanks.
    EXPECT_EQ(Wert(QStringLiteral("select blz from bankort where bank = 'Neue Bank'")).toString(),
              QStringLiteral("430 609 67"));
}

TEST_F(BankOrt, CodeAndBicFillTheEntry) {
    Liste(0, [&](TBankOrtDlg& l) {
        // The bank code fills name and BIC.
        WennOffen([&](QDialog& d) {
            Tippen(d, "DBEditBLZ", QStringLiteral("20050550"));
            Verlassen(d, "DBEditBLZ");
            EXPECT_EQ(K<QLineEdit>(d, "DBEditBank")->text(), QStringLiteral("Hamburger Sparkasse"));
            EXPECT_EQ(K<QLineEdit>(d, "DBEditBIC")->text(), QStringLiteral("HASPDEHHXXX"));
            Klick(d, "OKBtn");
        });
        l.dxBarButtonNeu->click();
        // A BIC of 9 characters: correct it? No clears it. One of 8 characters fills the code.
        WennOffen([&](QDialog& d) {
            boxen.answer({mrNo});
            Tippen(d, "DBEditBIC", QStringLiteral("AACSDE33X"));
            Verlassen(d, "DBEditBIC");
            EXPECT_EQ(K<QLineEdit>(d, "DBEditBIC")->text(), QString());
            EXPECT_EQ(boxen.last().Text,
                      QStringLiteral("Die BIC muss 8 oder 11 Stellen lang sein. Eingabe berichtigen?"));
            Tippen(d, "DBEditBIC", QStringLiteral("AACSDE33"));
            Verlassen(d, "DBEditBIC");
            Klick(d, "CancelBtn");
        });
        l.dxBarButtonNeu->click();
    });
    EXPECT_EQ(Wert(QStringLiteral("select bic from bankort where bank = 'Hamburger Sparkasse'")).toString(),
              QStringLiteral("HASPDEHHXXX"));
    EXPECT_EQ(Wert(QStringLiteral("select blz from bankort where bank = 'Hamburger Sparkasse'")).toString(),
              QStringLiteral("200 505 50"));
}

TEST_F(BankOrt, EditingDeletingChoosingAndTheCloseQuestion) {
    Liste(0, [&](TBankOrtDlg& l) {
        // An existing entry may take a name that another one has in another kind... or any name.
        ASSERT_TRUE(l.cxGridBankOrt->Locate(QStringLiteral("BANK"), QStringLiteral("ING Frankfurt")));
        WennOffen([&](QDialog& d) {
            boxen.answer({mrYes});
            Tippen(d, "DBEditBank", QStringLiteral("ING Deutschland"));
            d.close(); // the close box: "Änderungen speichern?" Yes saves and closes
        });
        l.dxBarButtonBearbeiten->click();
        EXPECT_EQ(boxen.last().Text, QStringLiteral("Änderungen speichern?"));
        // Delete: asked, done when the list closes.
        ASSERT_TRUE(l.cxGridBankOrt->Locate(QStringLiteral("BANK"), QStringLiteral("Postbank Berlin")));
        boxen.answer({mrYes});
        l.dxBarButtonLoeschen->click();
        EXPECT_EQ(boxen.last().Text,
                  QStringLiteral("Möchten Sie den Eintrag Postbank Berlin wirklich löschen?"));
        ASSERT_TRUE(l.cxGridBankOrt->Locate(QStringLiteral("BANK"), QStringLiteral("ING Deutschland")));
        l.OKBtn->click();
    });
    EXPECT_EQ(gewaehlt, QStringLiteral("ING Deutschland"));
    EXPECT_EQ(Anzahl(QStringLiteral("select count(*) from bankort where bank = 'Postbank Berlin'")), 0);
    EXPECT_EQ(Anzahl(QStringLiteral("select count(*) from bankort where bank = 'ING Deutschland'")), 1);
    // Cash boxes: their own caption, no code and BIC columns.
    bool spalten = true;
    QString titel;
    Liste(1, [&](TBankOrtDlg& l) {
        titel = l.windowTitle();
        spalten = !l.cxGridBankOrt->isColumnHidden(1) || !l.cxGridBankOrt->isColumnHidden(2);
        EXPECT_EQ(l.cxGridBankOrt->Model()->rowCount(), 1);
    });
    EXPECT_EQ(titel, QStringLiteral("Liste der Kassen"));
    EXPECT_FALSE(spalten);
}

TEST_F(BankOrt, ChoiceWindowReturnsTheSelectedRow) {
    const QList<TBankWahlZeile> zeilen = {{"37040044", "Commerzbank", "COBADEFFXXX", "50667", "Köln"},
                                          {"37040044", "Commerzbank", "", "51432", "Bergisch Gladbach"},
                                          {"37040044", "Commerzbank", "", "41519", "Dormagen"}};
    TfrmBankAuswahl d;
    d.mFuellen(zeilen);
    EXPECT_EQ(d.cxGridBankList->rowCount(), 3);
    EXPECT_EQ(d.cxGridBankList->item(1, 4)->text(), QStringLiteral("Bergisch Gladbach"));
    EXPECT_EQ(d.mGewaehlteZeile(), -1);
    // Through the registered call, as the lookups use it.
    mStammdatenDialogeAnmelden();
    WennOffen([](QDialog& dlg) {
        auto* g = dlg.findChild<QTableWidget*>(QStringLiteral("cxGridBankList"));
        g->selectRow(2);
        Klick(dlg, "btnAuswahl");
    });
    EXPECT_EQ(DialogAufrufe().BankAuswahl(zeilen), 2);
    WennOffen([](QDialog& dlg) { dlg.close(); });
    EXPECT_EQ(DialogAufrufe().BankAuswahl(zeilen), -1);
}

} // namespace
