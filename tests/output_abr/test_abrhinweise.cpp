// The hints of the statement dialog: gaps and overlaps of the tenancies of a flat, a flat without a
// tenant, and the arrangement of the tab.

#include "AbrDlgEnv.h"

#include <QListWidget>
#include <QTabWidget>

namespace abrdlgtest {

namespace {

// One tenancy period of a resident account. Both days count as part of the period, and the ISO
// date texts go unchanged into the SQL literals built by markieren.
struct Mietzeit {
    int iKNR;
    const char* von;
    const char* bis;
};

// Makes the given accounts the only ones of the house marked for the statement. The mark is first
// cleared for the whole house, so nothing carries over from an earlier call, and an empty list
// leaves no account marked.
void markieren(const std::vector<Mietzeit>& m) {
    TIBSQL q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    q.SetSQL(QStringLiteral("update KONTEN set KABRECHNEN = null where ONR = 997"));
    q.ExecQuery();
    for (const Mietzeit& z : m) {
        q.Close();
        q.SetSQL(QStringLiteral(
                     "update KONTEN set KABRECHNEN = 1, IHRABRVON = '%1', IHRABRBIS = '%2' where ONR = 997 "
                     "and KNR = %3")
                     .arg(QString::fromLatin1(z.von), QString::fromLatin1(z.bis))
                     .arg(z.iKNR));
        q.ExecQuery();
    }
}

// The rows from top to bottom, so that comparing with an expected list checks number and order as
// well as wording.
QStringList zeilen(const QListWidget* l) {
    QStringList z;
    for (int i = 0; i < l->count(); ++i)
        z << l->item(i)->text();
    return z;
}

// The ends of the expected lines, with a leading blank because they follow directly on a date.
// They belong to accounts 100100, 100301 and 100300; the last two share flat B.003, so their
// periods are measured against each other.
const QString A = QStringLiteral(" B.001.00 Thomas und Anna Becker EG links");
const QString H = QStringLiteral(" B.003.01 Jonas Hoffmann 1. OG links");
const QString S = QStringLiteral(" B.003.00 Lea Schulz 1. OG links");

} // namespace

TEST_F(AbrDlgTest, TenancyHintsOfThePeriod) {
    aufbauen();
    TAbrAuswDlg dlg;
    dlg.dtAbrVon = QDate(2023, 1, 1);
    dlg.dtAbrBis = QDate(2023, 12, 31);
    // An empty erwartet means that no hint may appear. Days count inclusively: 16.12. to 31.12.
    // gives 16. For the overlap the range runs from the day after the first end (01.04.) to the
    // day before the second start (14.03.), while the count is that of the shared days, 15.03. to
    // 31.03. = 17. A gap or overlap between two tenants gives one line for each of them. Padding
    // such as "016" is part of the compared text.
    struct Fall {
        const char* name;
        std::vector<Mietzeit> mietzeiten;
        QStringList erwartet;
    } faelle[] = {
        {"starts late",
         {{100100, "2023-01-15", "2023-12-31"}},
         {"01.01.2023 - 14.01.2023 Lücke: 14 Tag(e). 15.01.2023 - 31.12.2023" + A}},
        {"starts late, ends early",
         {{100100, "2023-01-15", "2023-12-15"}},
         {"01.01.2023 - 14.01.2023 Lücke: 14 Tag(e). 15.01.2023 - 15.12.2023" + A,
          "16.12.2023 - 31.12.2023 Lücke: 016 Tag(e). 15.01.2023 - 15.12.2023" + A}},
        {"tenant change without gap",
         {{100301, "2023-01-01", "2023-03-31"}, {100300, "2023-04-01", "2023-12-31"}},
         {}},
        {"overlap",
         {{100301, "2023-01-01", "2023-03-31"}, {100300, "2023-03-15", "2023-12-31"}},
         {"01.04.2023 - 14.03.2023 Doppelt: 17 Tag(e). 01.01.2023 - 31.03.2023" + H,
          "01.04.2023 - 14.03.2023 Doppelt: 17 Tag(e). 15.03.2023 - 31.12.2023" + S}},
        {"gap between tenants",
         {{100301, "2023-01-01", "2023-03-31"}, {100300, "2023-04-11", "2023-12-31"}},
         {"01.04.2023 - 10.04.2023 Lücke:   10 Tag(e). 01.01.2023 - 31.03.2023" + H,
          "01.04.2023 - 10.04.2023 Lücke: 10 Tag(e). 11.04.2023 - 31.12.2023" + S}},
        {"first of two starts late, last ends early",
         {{100301, "2023-01-05", "2023-03-31"}, {100300, "2023-04-01", "2023-12-30"}},
         {"01.01.2023 - 04.01.2023 Lücke: 004 Tag(e). 05.01.2023 - 31.03.2023" + H,
          "31.12.2023 - 31.12.2023 Lücke: 001 Tag(e). 01.04.2023 - 30.12.2023" + S}},
        {"two flats, each one line",
         {{100100, "2023-02-01", "2023-12-31"},
          {100301, "2023-01-01", "2023-03-31"},
          {100300, "2023-04-01", "2023-11-30"}},
         {"01.01.2023 - 31.01.2023 Lücke: 31 Tag(e). 01.02.2023 - 31.12.2023" + A,
          "01.12.2023 - 31.12.2023 Lücke: 031 Tag(e). 01.04.2023 - 30.11.2023" + S}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        markieren(f.mietzeiten);
        // All cases share one dialog, so the list is emptied to keep the lines of the case before
        // out of the comparison.
        dlg.ListBoxProbleme->clear();
        dlg.mZeitraumLueckenPruefen();
        EXPECT_EQ(zeilen(dlg.ListBoxProbleme), f.erwartet);
    }
}

// The tab counts the lines of its lists; a flat without a resident row for its base account is named.
TEST_F(AbrDlgTest, HintsTab) {
    // Account 100500 loses its resident row, which is what leaves the flat "Dachgeschoss" without
    // a tenant.
    aufbauen([](TestDatabase& db) {
        db.exec(QStringLiteral("delete from BEWOHNER where ONR = 997 and KNR = 100500"));
    });
    TAbrAuswDlg dlg;
    dlg.dtAbrVon = QDate(2025, 1, 1);
    dlg.dtAbrBis = QDate(2025, 12, 31);
    // With no account marked and ListBoxProbleme emptied, the accounts list alone supplies the
    // number in the caption.
    markieren({});
    dlg.ListBoxProbleme->clear();
    dlg.SetupTabSheetProbleme();
    const QStringList konten = zeilen(dlg.ListBoxKontenOhneUmlageschluessel);
    EXPECT_TRUE(
        konten.contains(QStringLiteral("Wohnung Dachgeschoss: kein aktueller Mieter vorhanden – bitte "
                                       "prüfen Sie die Mieterdaten dieser Wohnung.")))
        << konten.join(" / ").toStdString();
    const int n = konten.size();
    const int iTab = dlg.cxPageControl1->indexOf(dlg.cxTabSheetProbleme);
    // The counted captions end in a blank, and a single hint takes the singular form.
    EXPECT_EQ(dlg.cxPageControl1->tabText(iTab),
              QString::number(n) + (n == 1 ? QStringLiteral(" Hinweis ") : QStringLiteral(" Hinweise ")));
    EXPECT_EQ(dlg.cxPageControl1->currentWidget(), dlg.cxTabSheetProbleme);
    // The dialog is never shown here, so isVisible() would be false for every panel; isHidden()
    // tells whether the panel itself was hidden.
    EXPECT_FALSE(dlg.Panel2->isHidden());
    EXPECT_TRUE(dlg.PanelLuecken->isHidden());
    EXPECT_FALSE(dlg.PanelKonten->isHidden());
    EXPECT_EQ(dlg.ListBoxKontenOhneUmlageschluessel->currentRow(), 0);
}

// Without hints the tab keeps its caption.
TEST_F(AbrDlgTest, HintsTabWithoutHints) {
    aufbauen();
    TAbrAuswDlg dlg;
    dlg.dtAbrVon = QDate(2025, 1, 1);
    dlg.dtAbrBis = QDate(2025, 12, 31);
    markieren({});
    dlg.ListBoxProbleme->clear();
    dlg.SetupTabSheetProbleme();
    // The caption check below means something only with an empty list, so the test stops here
    // otherwise and prints the unexpected lines.
    ASSERT_EQ(dlg.ListBoxKontenOhneUmlageschluessel->count(), 0)
        << zeilen(dlg.ListBoxKontenOhneUmlageschluessel).join(" / ").toStdString();
    EXPECT_EQ(dlg.cxPageControl1->tabText(dlg.cxPageControl1->indexOf(dlg.cxTabSheetProbleme)), "Hinweise");
}

} // namespace abrdlgtest
