// The house picker run for real: its search, the landlord filter, positioning, choosing and Esc, and
// the main window's "Auswahl" that opens it.

#include "MDEnv.h"
#include "core/mDM_2.h"
#include "core/mcamain.h"
#include "masterdata/mhausausw.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Entedit.h"

#include <QComboBox>
#include <QToolButton>
#include <set>

using mdtest::MDTest;

namespace {

// Puts four houses beside the sample house 997, so that number, name, street, place and landlord
// each pick out a different set. The tests hand their steps to WennOffen before the call that
// opens the dialog, because that call blocks until the dialog closes; what the steps read goes
// into locals that are checked afterwards.
class HausAuswahl : public MDTest {
protected:
    void SetUp() override {
        MDTest::SetUp();
        verwalter = Wert(QStringLiteral("select verwnr from objekte where onr = 997")).toInt();
        // Each row holds number, name, street, place and landlord. "V" stands for the landlord of
        // house 997 read above, while house 7 gets 99 and so belongs to another one.
        const char* const haeuser[][5] = {
            {"12", "Zwölf", "Mühlweg 3", "50667 Köln", "V"},
            {"5", "Eckhaus", "Gartenstraße 12", "12345 Dorf", "V"},
            {"7", "Fremd", "Bahnhofstr. 1", "80331 München", "99"},
            {"30", "O'Brien Haus", "Irish Lane 4", "10115 Berlin", "V"},
        };
        for (const auto& h : haeuser) {
            const QString v = QString::fromLatin1(h[4]) == QLatin1String("V") ? QString::number(verwalter)
                                                                              : QString::fromLatin1(h[4]);
            // The name's quote is doubled for the SQL literal, so "O'Brien Haus" goes in as
            // 'O''Brien Haus'. Street and place are inserted as they stand and must not contain a
            // quote.
            env->data().exec(
                QStringLiteral("insert into OBJEKTE (ONR, OBEZ, OSTRASSE, OPLZORT, BSONST, VERWNR) "
                               "values (%1, '%2', '%3', '%4', 0, %5)")
                    .arg(QString::fromLatin1(h[0]), QString::fromUtf8(h[1]).replace("'", "''"),
                         QString::fromUtf8(h[2]), QString::fromUtf8(h[3]), v));
        }
    }
    // The houses the list shows.
    static std::set<int> Liste(THausAuswDlg& d) {
        // A set drops row order and duplicates, so the tests compare only which houses are listed.
        std::set<int> s;
        for (int r = 0; r < d.cxGridHausList->Model()->rowCount(); ++r)
            s.insert(d.cxGridHausList->Model()->ValueAt(r, QStringLiteral("ONR")).toInt());
        return s;
    }
    static int Fokus(THausAuswDlg& d) {
        return d.cxGridHausList->Model()
            ->ValueAt(d.cxGridHausList->FocusedRow(), QStringLiteral("ONR"))
            .toInt();
    }
    static void Suchen(THausAuswDlg& d, const QString& text) {
        d.SuchF4Edit->setFocus();
        Tasten(d.SuchF4Edit, text);
        QTest::keyClick(d.SuchF4Edit, Qt::Key_Return);
    }
    int verwalter = 0;
};

TEST_F(HausAuswahl, SearchNarrowsTheListByNumberNameStreetAndPlace) {
    // "0" must list every house although house 5 has no 0 in its number, street or postcode, so it
    // is not a plain text match. "7" must not find 997, so a digit inside a longer house number is
    // no hit, unlike one inside a postcode.
    const std::set<int> alle = {5, 7, 12, 30, 997};
    struct Fall {
        QString text;
        std::set<int> haeuser;
    } faelle[] = {
        {QStringLiteral("12"), {5, 12}}, // house 12, and the streets with the number 12
        {QStringLiteral("mühl"), {12}},  {QStringLiteral("O'Brien"), {30}},
        {QStringLiteral("köln"), {12}},  {QStringLiteral("veilchen"), {997}},
        {QStringLiteral("0"), alle},     {QStringLiteral("30"), {30}},
        {QStringLiteral("7"), {7, 12}}, // house 7 and the postcode 50667
        {QStringLiteral("xyz"), {}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.text.toStdString());
        THausAuswDlg d;
        d.iONr = 997;
        std::set<int> vorher, nachher, zurueck;
        bool platzhalter = false;
        WennOffen([&](QDialog&) {
            // Taken before the search, so that a list that was already narrowed cannot pass as a
            // search result.
            vorher = Liste(d);
            Suchen(d, f.text);
            nachher = Liste(d);
            // Leaving the edit keeps the filter; the reset button brings back every house.
            d.cxGridHausList->setFocus();
            EXPECT_EQ(Liste(d), nachher);
            EXPECT_TRUE(d.AlleBitBtn->isVisible());
            d.AlleBitBtn->click();
            zurueck = Liste(d);
            // After the reset the edit's own text is the placeholder again, not the last search
            // text.
            platzhalter = d.SuchF4Edit->text() == THausAuswDlg::sPlatzhalter;
        });
        d.exec();
        EXPECT_EQ(vorher, alle);
        EXPECT_EQ(nachher, f.haeuser);
        EXPECT_EQ(zurueck, alle);
        EXPECT_TRUE(platzhalter);
    }
}

TEST_F(HausAuswahl, OnlyTheCurrentLandlordsHousesUnlessAllAreShown) {
    // With 0 here only the houses of iAktVerw are listed, which leaves out house 7 of landlord 99.
    Vars->iAlleObjekteZeigen = 0;
    Vars->iAktVerw = verwalter;
    THausAuswDlg d;
    d.iONr = 7; // another landlord's house: the first row is focused
    std::set<int> liste;
    int fokus = 0;
    WennOffen([&](QDialog&) {
        liste = Liste(d);
        fokus = Fokus(d);
    });
    d.exec();
    EXPECT_EQ(liste, (std::set<int>{5, 12, 30, 997}));
    // Compared with whatever house stands in row 0, so the test does not depend on the sort order.
    // The model is read after exec() and must still hold its rows then.
    EXPECT_EQ(fokus, d.cxGridHausList->Model()->ValueAt(0, QStringLiteral("ONR")).toInt());
}

TEST_F(HausAuswahl, ChoosingEscAndAnEmptyList) {
    // Positioned on the given house; Enter in the grid chooses the focused one.
    {
        THausAuswDlg d;
        d.iONr = 12;
        int fokus = 0;
        WennOffen([&](QDialog&) {
            // Read before Locate moves the focus to house 30; otherwise the start position on
            // house 12 would go unchecked.
            fokus = Fokus(d);
            d.cxGridHausList->Locate(QStringLiteral("ONR"), 30);
            d.cxGridHausList->setFocus();
            QTest::keyClick(d.cxGridHausList, Qt::Key_Return);
        });
        EXPECT_EQ(d.exec(), mrOk);
        EXPECT_EQ(fokus, 12);
        // iONr is both input and result: 12 positioned the list, and the choice replaced it with
        // 30.
        EXPECT_EQ(d.iONr, 30);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Ein Haus auswählen"));
    }
    // Esc: cancel, the house stays.
    {
        THausAuswDlg d;
        d.iONr = 12;
        WennOffen([&](QDialog& dlg) {
            // Moves away from house 12 first, so that an iONr of 12 afterwards shows that Esc
            // dropped the new position.
            d.cxGridHausList->Locate(QStringLiteral("ONR"), 5);
            QTest::keyClick(&dlg, Qt::Key_Escape);
        });
        EXPECT_EQ(d.exec(), mrCancel);
        EXPECT_EQ(d.iONr, 12);
    }
    // Nothing found: "Auswählen" shows the notice and the dialog stays open.
    {
        THausAuswDlg d;
        d.iONr = 12;
        bool offen = false;
        WennOffen([&](QDialog&) {
            Suchen(d, QStringLiteral("gibt es nicht"));
            d.OKBtn->click();
            // Visibility has to be read inside the steps, since the dialog is closed once exec()
            // has returned.
            offen = d.isVisible();
        });
        d.exec();
        EXPECT_TRUE(offen);
        ASSERT_EQ(boxen.count(), 1);
        EXPECT_EQ(boxen.last().Text.trimmed(), mListeLeerText());
        EXPECT_EQ(d.iONr, 12);
    }
}

TEST_F(HausAuswahl, MainWindowAuswahlMakesTheChoiceTheCurrentHouse) {
    QTemporaryDir docs;
    qputenv("TARVION_DOCUMENTS_DIR", docs.path().toUtf8());
    // The path is put back after the constructor, so the test's own ini file stays in use whatever
    // TMain sets.
    const QString ini = IniPfad;
    Main = new TMain();
    IniPfad = ini;
    Vars->iAktObj = 997;
    Main->mSetCBoxHausWhg(997, 0, true);
    Main->bDarfChange = true;
    // The box must start on 997, or the later change to house 12 would prove nothing.
    ASSERT_TRUE(Main->HausCBox->currentText().startsWith(QStringLiteral("997")));
    QString titel;
    std::set<int> liste;
    WennOffen([&](QDialog& dlg) {
        titel = dlg.windowTitle();
        // The cast is unchecked and holds only because "Auswahl" opens a THausAuswDlg.
        auto& d = static_cast<THausAuswDlg&>(dlg);
        liste = Liste(d);
        d.cxGridHausList->Locate(QStringLiteral("ONR"), 12);
        d.OKBtn->click();
    });
    Main->dxBarButtonHausAuswahl->click();
    EXPECT_EQ(titel, QStringLiteral("Ein Haus auswählen"));
    EXPECT_TRUE(liste.count(997));
    EXPECT_EQ(Vars->iAktObj, 12);
    // The box shows the number padded to three digits, so house 12 begins with "012".
    EXPECT_TRUE(Main->HausCBox->currentText().startsWith(QStringLiteral("012")))
        << Main->HausCBox->currentText().toStdString();
    // Esc keeps the house.
    WennOffen([&](QDialog& dlg) { QTest::keyClick(&dlg, Qt::Key_Escape); });
    Main->dxBarButtonHausAuswahl->click();
    EXPECT_EQ(Vars->iAktObj, 12);
    delete Main;
    // Main is a global pointer, so it is cleared to keep later tests from using the deleted
    // window.
    Main = nullptr;
    qunsetenv("TARVION_DOCUMENTS_DIR");
}

} // namespace
