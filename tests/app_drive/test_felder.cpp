// The driver's field steps on a dialog of the test's own, run modally as the program runs its dialogs:
// widgets found by object name or by the bound column, each kind of input set as a user would, rows
// chosen by their first column.

#include "app/drive/uDrive.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A form with one widget of each kind; the line edit is bound to the column BNAME.
struct Formular : QDialog {
    Formular() {
        setWindowTitle("Formular");
        auto* l = new QVBoxLayout(this);
        auto add = [&](QWidget* w, const char* name) {
            w->setObjectName(name);
            l->addWidget(w);
            return w;
        };
        add(name, "edName")->setProperty("dbField", "BNAME");
        connect(name, &QLineEdit::textEdited, this, [this](const QString& s) { getippt << s; });
        add(aktiv, "cbAktiv");
        art->addItems({"Wohnung", "Garage", "Gewerbe"});
        add(art, "cbArt");
        connect(art, &QComboBox::activated, this, [this](int i) { gewaehlt = i; });
        add(von, "deVon");
        add(notiz, "meNotiz")->setProperty("dbField", "BEMERKUNG");
        add(gesperrt, "edGesperrt")->setEnabled(false);
        add(tabs, "Seiten");
        tabs->addTab(new QWidget, "Erste");
        auto* zweite = new QWidget;
        auto* zl = new QVBoxLayout(zweite);
        hinten->setObjectName("edHinten");
        zl->addWidget(hinten);
        tabs->addTab(zweite, "Zweite");
        liste->setSelectionMode(QAbstractItemView::ExtendedSelection);
        liste->addItems({"Becker", "Wagner", "Yilmaz"});
        add(liste, "Liste");
        tabelle->setColumnCount(2);
        tabelle->setRowCount(2);
        tabelle->setSelectionMode(QAbstractItemView::SingleSelection);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c)
                tabelle->setItem(r, c, new QTableWidgetItem(QString("%1-%2").arg(r).arg(c)));
        add(tabelle, "Tabelle");
    }
    QLineEdit* name = new QLineEdit;
    QCheckBox* aktiv = new QCheckBox("aktiv");
    QComboBox* art = new QComboBox;
    QDateEdit* von = new QDateEdit(QDate(2000, 1, 1));
    QPlainTextEdit* notiz = new QPlainTextEdit;
    QLineEdit* gesperrt = new QLineEdit;
    QTabWidget* tabs = new QTabWidget;
    QLineEdit* hinten = new QLineEdit;
    QListWidget* liste = new QListWidget;
    QTableWidget* tabelle = new QTableWidget;
    QStringList getippt;
    int gewaehlt = -1;
};

class FelderTest : public ::testing::Test {
protected:
    // Runs the step inside the form's modal loop; the driver's error text, empty on success.
    QString schritt(const QString& art, const QStringList& args) { return schritte({{art, args}}); }
    // The steps one after another inside one modal run of the form; the first error's text.
    QString schritte(const std::vector<std::pair<QString, QStringList>>& liste,
                     const std::function<void()>& danach = {}) {
        QString fehler = "nicht gelaufen";
        QTimer::singleShot(0, &form, [&] {
            fehler.clear();
            try {
                // As the driver runs them: the events of one step are handled before the next.
                for (const auto& [art, args] : liste) {
                    for (const TSchrittArt& a : SchrittArten())
                        if (a.Name == art) a.Ausfuehren(drive, args);
                    QCoreApplication::processEvents();
                }
            } catch (const EDriveFehler& e) {
                fehler = e.Text;
            }
            if (danach) danach();
            form.reject();
        });
        form.exec();
        return fehler;
    }
    Formular form;
    TDrive drive{TDriveAuftrag{}};
};

TEST_F(FelderTest, EachKindOfFieldIsSetByNameOrByItsColumn) {
    EXPECT_EQ(schritt("set", {"bname=Müller & Söhne"}), "");
    EXPECT_EQ(form.name->text(), "Müller & Söhne");
    EXPECT_EQ(form.getippt, QStringList{"Müller & Söhne"}); // as typed, so bound fields take it
    EXPECT_EQ(schritt("set", {"edName="}), "");
    EXPECT_EQ(form.name->text(), "");

    EXPECT_EQ(schritt("set", {"cbAktiv=J"}), "");
    EXPECT_TRUE(form.aktiv->isChecked());
    EXPECT_EQ(schritt("set", {"cbAktiv=n"}), "");
    EXPECT_FALSE(form.aktiv->isChecked());

    EXPECT_EQ(schritt("set", {"cbArt=Gewerbe"}), "");
    EXPECT_EQ(form.art->currentIndex(), 2);
    EXPECT_EQ(form.gewaehlt, 2);

    EXPECT_EQ(schritt("set", {"deVon=31.12.2025"}), "");
    EXPECT_EQ(form.von->date(), QDate(2025, 12, 31));

    EXPECT_EQ(schritt("set", {"BEMERKUNG=Zeile"}), "");
    EXPECT_EQ(form.notiz->toPlainText(), "Zeile");

    // A field on a page not shown: the page comes to the front first.
    EXPECT_EQ(schritt("set", {"edHinten=x"}), "");
    EXPECT_EQ(form.hinten->text(), "x");
    EXPECT_EQ(form.tabs->currentIndex(), 1);
}

TEST_F(FelderTest, ValuesAndFieldsThatDoNotFitAreRefused) {
    const struct {
        QString art;
        QStringList args;
        const char* fehler;
    } faelle[] = {
        {"set", {"cbAktiv=ja"}, "gilt J oder N"},
        {"set", {"cbArt=Keller"}, "keinen Eintrag „Keller“ (Einträge: Wohnung; Garage; Gewerbe)"},
        {"set", {"deVon=2025-12-31"}, "kein Datum der Form TT.MM.JJJJ"},
        {"set", {"edGesperrt=1"}, "gesperrt"},
        {"set", {"ONR=1"}, "Im Fenster „Formular“ gibt es kein Feld „ONR“"},
        {"click", {"edName"}, "ist kein Knopf"},
        {"choose", {"edName", "1"}, "ist keine Liste"},
        {"choose", {"Tabelle", "0-0", "1-0"}, "nur eine Zeile"},
        {"choose", {"Liste", "Schulz"}, "keine Zeile „Schulz“"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE((f.art + " " + f.args.join(' ')).toStdString());
        EXPECT_TRUE(schritt(f.art, f.args).contains(QString::fromUtf8(f.fehler)));
    }
    EXPECT_EQ(form.name->text(), "");
    EXPECT_EQ(form.art->currentIndex(), 0);
}

// Typed text arrives as one key event per character: the field's key handling sees each of them, and
// the text replaces what the field held.
TEST_F(FelderTest, TypedTextArrivesKeyByKey) {
    form.name->setText("alt");
    EXPECT_EQ(schritt("type", {"edName", "Süß 3"}), "");
    EXPECT_EQ(form.name->text(), "Süß 3");
    EXPECT_EQ(form.getippt, QStringList({"S", "Sü", "Süß", "Süß ", "Süß 3"}));
    EXPECT_EQ(schritt("type", {"meNotiz", "Zeile"}), "");
    EXPECT_EQ(form.notiz->toPlainText(), "Zeile");
    EXPECT_TRUE(schritt("type", {"edGesperrt", "1"}).contains("gesperrt"));
    EXPECT_TRUE(schritt("type", {"cbAktiv", "1"}).contains("nimmt keine Eingabe an"));
}

// "." in place of a name: the keys and the text go to whatever has the focus, as a user goes on
// typing after moving by key; a table takes typed text in its current cell.
TEST_F(FelderTest, KeysAndTextWithoutANameGoWhereTheFocusIs) {
    QWidget* nachTab = nullptr;
    QWidget* nachBacktab = nullptr;
    EXPECT_EQ(schritte({{"type", {"edName", "Süß"}},
                        {"key", {".", "Tab"}},
                        {"key", {".", "Space"}},
                        {"key", {".", "Backtab"}},
                        {"type", {".", "Öl"}}},
                       [&] { nachBacktab = form.focusWidget(); }),
              "");
    // Back by Shift+Tab the name's text is selected, so the typing replaces it.
    EXPECT_EQ(nachBacktab, form.name);
    EXPECT_EQ(form.name->text(), "Öl");
    EXPECT_TRUE(form.aktiv->isChecked());
    EXPECT_EQ(schritte({{"type", {"edName", "x"}}, {"key", {".", "Tab", "Tab"}}},
                       [&] { nachTab = form.focusWidget(); }),
              "");
    EXPECT_EQ(nachTab, form.art);

    // A table cell: chosen, typed, taken over by Return; the named form types into the current cell.
    EXPECT_EQ(schritte({{"choose", {"Tabelle", "1-0"}}, {"type", {".", "412,5"}}, {"key", {".", "Return"}}}),
              "");
    EXPECT_EQ(form.tabelle->item(1, 0)->text(), "412,5");
    EXPECT_EQ(schritte({{"choose", {"Tabelle", "0-0"}},
                        {"key", {".", "Right"}},
                        {"type", {"Tabelle", "7"}},
                        {"key", {".", "Return"}}}),
              "");
    EXPECT_EQ(form.tabelle->item(0, 1)->text(), "7");
    EXPECT_EQ(form.tabelle->item(0, 0)->text(), "0-0");

    // A list whose rows are not editable takes no text; a key name must be one.
    form.liste->setEditTriggers(QAbstractItemView::AllEditTriggers);
    EXPECT_TRUE(
        schritte({{"choose", {"Liste", "Wagner"}}, {"type", {".", "x"}}}).contains("schreibgeschützt"));
    EXPECT_EQ(form.liste->item(1)->text(), "Wagner");
    EXPECT_TRUE(schritt("key", {".", "Tabb"}).contains("kein Tastenname"));
}

TEST_F(FelderTest, RowsAreChosenByTheirFirstColumn) {
    EXPECT_EQ(schritt("choose", {"Liste", "Becker", "Yilmaz"}), "");
    QStringList gewaehlt;
    for (QListWidgetItem* i : form.liste->selectedItems())
        gewaehlt << i->text();
    gewaehlt.sort();
    EXPECT_EQ(gewaehlt, QStringList({"Becker", "Yilmaz"}));

    EXPECT_EQ(schritt("choose", {"Tabelle", "1-0"}), "");
    EXPECT_EQ(form.tabelle->currentRow(), 1);
    EXPECT_TRUE(schritt("choose", {"Tabelle", "1-1"}).contains("keine Zeile"));
    // With the first column hidden, the first column shown counts.
    form.tabelle->setColumnHidden(0, true);
    EXPECT_EQ(schritt("choose", {"Tabelle", "0-1"}), "");
    EXPECT_EQ(form.tabelle->currentRow(), 0);
}

} // namespace
