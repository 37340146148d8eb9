// The report designer window: templates read and written unchanged, an element moved on the design
// surface and stored through the preview loop, queries checked by preparing them, the element panel's
// place, the close question and the edits of the selection.

#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "output/designer/QRDForm_XPIcons.h"
#include "output/prevform2.h"
#include "platform/db/IBQuery.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/FileDlg.h"
#include "platform/ui/MsgDlg.h"
#include "tests/support/CoreEnv.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <optional>

using testsupport::CoreEnv;

namespace {

QString lies(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Runs one step on each modal window that opens, in order.
class ModalFolge {
public:
    using Schritt = std::function<void(QWidget*)>;
    explicit ModalFolge(QList<Schritt> schritte) : m_schritte(std::move(schritte)) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* m = QApplication::activeModalWidget();
            if (!m || m == m_letztes || m_schritte.isEmpty()) return;
            m_letztes = m;
            const Schritt s = m_schritte.takeFirst();
            s(m);
        });
        m_timer.start(10);
    }
    bool fertig() const { return m_schritte.isEmpty(); }

private:
    QList<Schritt> m_schritte;
    QPointer<QWidget> m_letztes;
    QTimer m_timer;
};

void ziehen(QWidget* w, QPoint von, QPoint nach) {
    QTest::mousePress(w, Qt::LeftButton, {}, von);
    for (int i = 1; i <= 4; ++i) {
        const QPoint p = von + (nach - von) * i / 4;
        QMouseEvent ev(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &ev);
    }
    QTest::mouseRelease(w, Qt::LeftButton, {}, nach);
}

std::optional<TPageItem> itemOf(const TReportPages& pages, const QString& element) {
    for (const auto& it : pages.pages.front().items)
        if (it.element == element) return it;
    return std::nullopt;
}

class DesignerMitDatenbank : public ::testing::Test {
protected:
    void SetUp() override {
        env = std::make_unique<CoreEnv>();
        savedIni = IniPfad;
        IniPfad = dir.filePath("Benutzer/");
        QDir().mkpath(IniPfad);
        probe = lies(TARVION_SOURCE_DIR "/reports/probe.xml");
        ASSERT_FALSE(probe.isEmpty());
        env->ReportSpeichern(900, "TProbe", "Probe", probe);
        Vars->iAktObj = 997;
        SetReportPreviewInterface(std::make_shared<TQRMyPreviewInterface>());
        SetReportDesignerWindow(&TReportDesignerForm::EditReport);
    }
    void TearDown() override {
        SetReportDesignerWindow({});
        SetReportPreviewInterface(nullptr);
        IniPfad = savedIni;
        env.reset();
    }
    QString gespeichert() {
        auto c = env->reports().connectAgain();
        TIBQuery q(c.db.get());
        q.SetSQL("select REPORT from QRREPORT where NR = 900");
        q.Open();
        return q.FieldByName("REPORT").AsString();
    }
    std::unique_ptr<CoreEnv> env;
    QTemporaryDir dir;
    QString savedIni, probe;
    TReportDesignerDialog dlg;
};

} // namespace

// Loaded and saved unchanged, a shipped template keeps its text; once changed, it is written in the
// engine's form, which reads back to the same text (nothing the template holds is lost).
TEST(Designer, EveryShippedTemplateReadsAndWritesToTheSameText) {
    const QDir skripte(TARVION_DATA_DIR "/SKRIPTE");
    const QStringList dateien = skripte.entryList({"*.qr2"}, QDir::Files);
    ASSERT_FALSE(dateien.isEmpty());
    for (const QString& datei : dateien) {
        SCOPED_TRACE(datei.toStdString());
        const QString text = lies(skripte.filePath(datei));
        TQRepDesigner d;
        d.LadeText(text, datei);
        EXPECT_FALSE(d.Modified());
        EXPECT_EQ(d.GeprueftenText(), text);
        // A change and its undo: the loaded text again.
        TReportElement* e = nullptr;
        for (const auto& b : d.Report().bands)
            if (!e && !b->elements.empty()) e = b->elements.front().get();
        ASSERT_TRUE(e);
        d.Waehle(e);
        d.Verschieben(1, 0);
        EXPECT_TRUE(d.Modified());
        d.Rueckgaengig();
        EXPECT_EQ(d.GeprueftenText(), text);
        // Changed: the engine's form, stable when read and written again.
        d.Merken();
        d.Aenderung();
        const QString geschrieben = d.GeprueftenText();
        TQRepDesigner wieder;
        wieder.LadeText(geschrieben, datei);
        wieder.Merken();
        wieder.Aenderung();
        const QStringList a = wieder.GeprueftenText().split('\n'), b = geschrieben.split('\n');
        int i = 0;
        while (i < a.size() && i < b.size() && a[i] == b[i])
            ++i;
        EXPECT_TRUE(a == b) << "line " << i + 1 << ":\n  again:   " << a.value(i).toStdString()
                            << "\n  written: " << b.value(i).toStdString();
    }
}

// The preview's "Bericht bearbeiten" opens the designer; the element dragged on the grid and moved by
// a key is stored in the template row, and the preview that follows shows it at its new place.
TEST_F(DesignerMitDatenbank, MovedElementIsStoredAndPreviewedThere) {
    double xVorher = -1, xNachher = -1, yVorher = -1, yNachher = -1;
    QString fensterTitel;
    ModalFolge folge({[&](QWidget* w) {
                          auto* v = qobject_cast<TPreviewForm2*>(w);
                          ASSERT_TRUE(v);
                          const std::optional<TPageItem> it = itemOf(*v->QRPreview1->Pages(), "HausName");
                          ASSERT_TRUE(it);
                          xVorher = it->rect.left();
                          yVorher = it->rect.top();
                          v->dxBarButtonBerichtBearbeiten->click();
                      },
                      [&](QWidget* w) {
                          auto* f = qobject_cast<TReportDesignerForm*>(w);
                          ASSERT_TRUE(f);
                          fensterTitel = f->windowTitle();
                          EXPECT_FALSE(f->SpeichernUnterItem->isVisible());
                          TReportElement* e = f->QRepDesigner1->Report().FindElement("HausName");
                          ASSERT_TRUE(e);
                          // Dragged by 9 mm to the right: the grid of 4 mm puts it at 8 mm.
                          TDesignSurface* s = f->DesignSurface1;
                          const QPoint mitte = s->ElementFlaeche(e).center();
                          ziehen(s, mitte, mitte + QPoint(qRound(9 * s->PxProMm()), 0));
                          EXPECT_DOUBLE_EQ(e->left, 8);
                          // One key step down: 1 mm, not on the grid.
                          QTest::keyClick(s, Qt::Key_Down);
                          EXPECT_DOUBLE_EQ(e->top, 1);
                          EXPECT_EQ(f->PositionLabel->text(), "Links: 8  Oben: 1  Breite: 110  Höhe: 5 mm");
                          EXPECT_TRUE(f->QRepDesigner1->Modified());
                          f->VorschauItem->trigger();
                      },
                      [&](QWidget* w) {
                          auto* v = qobject_cast<TPreviewForm2*>(w);
                          ASSERT_TRUE(v);
                          const std::optional<TPageItem> it = itemOf(*v->QRPreview1->Pages(), "HausName");
                          ASSERT_TRUE(it);
                          xNachher = it->rect.left();
                          yNachher = it->rect.top();
                          v->close();
                      }});
    TMsgDlgRecorder rec;
    EXPECT_EQ(Vars->mActivatePrinter("TProbe", &dlg), 900);
    EXPECT_TRUE(folge.fertig());
    EXPECT_EQ(rec.count(), 0) << rec.texts().join("|").toStdString();
    EXPECT_EQ(fensterTitel, "Probe   Bericht: 900");
    EXPECT_DOUBLE_EQ(xVorher, 20); // the left margin
    EXPECT_DOUBLE_EQ(xNachher, 28);
    EXPECT_DOUBLE_EQ(yNachher, yVorher + 1);
    EXPECT_FALSE(Vars->bPreviewImBerichtsdesigner);
    const QString text = gespeichert();
    EXPECT_TRUE(text.contains(R"(<field name="HausName" left="8" top="1" width="110" height="5")"));
    // Nothing else of the template changed.
    QString erwartet = probe;
    erwartet.replace(R"(<field name="HausName" left="0" top="0")",
                     R"(<field name="HausName" left="8" top="1")");
    EXPECT_EQ(text, erwartet);
}

// The manual while the address cannot be reached: the program's link check says so, nothing opens.
TEST_F(DesignerMitDatenbank, UnreachableManualShowsTheMessageAndOpensNothing) {
    TIniFile(TarvionIniDatei())
        .WriteString(sDesignerSektion, "HandbuchLink", "http://127.0.0.1:9/handbuch.pdf");
    QStringList geoeffnet;
    SetUrlOpener([&](const QString& u) {
        geoeffnet << u;
        return true;
    });
    TMsgDlgRecorder rec;
    {
        TReportDesignerForm f(&dlg);
        f.HandbuchItem->trigger();
    }
    SetUrlOpener({});
    EXPECT_TRUE(geoeffnet.isEmpty());
    ASSERT_EQ(rec.count(), 1);
    EXPECT_TRUE(rec.last().Text.startsWith("Der aufgerufene Link kann nicht geöffnet werden"))
        << rec.last().Text.toStdString();
}

TEST_F(DesignerMitDatenbank, QueriesMustBeSelectsThatPrepare) {
    TIBDatabase* db = &Main_DM->IBDatabase1;
    struct Fall {
        const char* sql;
        const char* fehler; // start of the message; empty: accepted
    };
    const Fall faelle[] = {
        {"select ONR, OBEZ from OBJEKTE where ONR = :IONR", ""},
        {"with h as (select ONR from OBJEKTE) select * from h", ""},
        {"delete from OBJEKTE", "Die Abfrage „Q“ ist keine SELECT-Abfrage."},
        {"update OBJEKTE set OBEZ = 'x'", "Die Abfrage „Q“ ist keine SELECT-Abfrage."},
        {"select ONR from OBJEKTE; delete from OBJEKTE", "Die Abfrage „Q“ ist keine SELECT-Abfrage."},
        {"select NICHTDA from OBJEKTE", "Die Abfrage „Q“ ist fehlerhaft:"},
        {"select from", "Die Abfrage „Q“ ist fehlerhaft:"},
        {"  ", "Die Abfrage „Q“ ist leer."},
    };
    for (const Fall& f : faelle) {
        const QString m = mAbfragePruefen(db, "Q", QString::fromUtf8(f.sql));
        if (*f.fehler == 0)
            EXPECT_EQ(m, "") << f.sql;
        else
            EXPECT_TRUE(m.startsWith(QString::fromUtf8(f.fehler))) << f.sql << " → " << m.toStdString();
    }

    // The database dialog keeps a refused query open with the message; an accepted one joins the
    // template and its columns the field list.
    dlg.Context.database = db;
    TReportDesignerForm f(&dlg);
    f.QRepDesigner1->LadeText(probe, "900");
    TMsgDlgRecorder rec;
    bool offenNachFehler = false;
    ModalFolge folge({[&](QWidget* w) {
        QTest::mouseClick(w->findChild<QPushButton*>("NeuBtn"), Qt::LeftButton);
        auto* sql = w->findChild<QPlainTextEdit*>("SQLMemo");
        auto* ok = w->findChild<QPushButton*>("OKBtn");
        sql->setPlainText("delete from BUCHUNG");
        QTest::mouseClick(ok, Qt::LeftButton);
        offenNachFehler = w->isVisible();
        sql->setPlainText("select ONR, OBEZ as HAUS from OBJEKTE");
        QTest::mouseClick(ok, Qt::LeftButton);
    }});
    f.mDatenbanken();
    EXPECT_TRUE(offenNachFehler);
    ASSERT_EQ(rec.count(), 1);
    EXPECT_TRUE(rec.last().Text.startsWith("Die Abfrage „Abfrage1“ ist keine SELECT-Abfrage."));
    TReportDatasetDef* neu = f.QRepDesigner1->Report().FindDataset("Abfrage1");
    ASSERT_TRUE(neu);
    EXPECT_EQ(neu->sql, "select ONR, OBEZ as HAUS from OBJEKTE");
    const auto treffer = f.DatenfelderListe->findItems("Abfrage1", Qt::MatchExactly);
    ASSERT_EQ(treffer.size(), 1);
    ASSERT_EQ(treffer.front()->childCount(), 2);
    EXPECT_EQ(treffer.front()->child(1)->text(0), "HAUS");
    EXPECT_TRUE(f.QRepDesigner1->Modified());

    // A query changed otherwise (a loaded file) is checked again when the template is saved.
    QByteArray inhalt;
    QBuffer puffer(&inhalt);
    ASSERT_TRUE(puffer.open(QIODevice::ReadWrite));
    f.ActiveStream = &puffer;
    neu->sql = "select NICHTDA from OBJEKTE";
    rec.clear();
    EXPECT_FALSE(f.mSpeichern());
    ASSERT_EQ(rec.count(), 1);
    EXPECT_TRUE(rec.last().Text.startsWith(
        "Fehler beim Schreiben von Report!\rDie Abfrage „Abfrage1“ ist fehlerhaft:"))
        << rec.last().Text.toStdString();
    EXPECT_TRUE(inhalt.isEmpty());
    neu->sql = "select ONR from OBJEKTE";
    EXPECT_TRUE(f.mSpeichern());
    EXPECT_TRUE(inhalt.contains("<sql>select ONR from OBJEKTE</sql>"));
}

TEST(Designer, ElementPanelGoesToTheTopWhenItsButtonsDoNotFit) {
    struct Fall {
        int knoepfe;
        bool maximiert;
        int fenster, bildschirm;
        bool oben;
    };
    const Fall faelle[] = {
        {15, false, 700, 2000, false},                              // needs 455 + 120 = 575
        {25, false, 700, 2000, true},                               // needs 745 + 120 = 865
        {15, false, 575, 400, false},                               // exactly enough
        {15, false, 574, 2000, true},  {15, true, 2000, 574, true}, // maximized: the screen counts
        {15, true, 400, 700, false},   {0, false, 139, 0, true},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(TReportDesignerForm::ElementPanelNachOben(f.knoepfe, f.maximiert, f.fenster, f.bildschirm),
                  f.oben)
            << f.knoepfe << " " << f.maximiert << " " << f.fenster << " " << f.bildschirm;

    // The window itself: 15 visible buttons, maximized on a screen high enough: at the left, one
    // button under the other; "Oben" of the panel's popup puts them in a row.
    QTemporaryDir dir;
    const QString savedIni = IniPfad;
    IniPfad = dir.path() + "/";
    TReportDesignerForm form(nullptr);
    ASSERT_EQ(form.ElementButtons.size(), 15);
    const bool erwartetOben = TReportDesignerForm::ElementPanelNachOben(
        15, true, 0, QGuiApplication::primaryScreen()->availableGeometry().height());
    EXPECT_EQ(form.ElementPanelIstOben(), erwartetOben);
    form.ElementPanelLinks->trigger();
    EXPECT_EQ(form.ElementPanel->width(), 39);
    EXPECT_EQ(form.ElementButtons[2]->pos(), QPoint(6, 8 + 28 * 2));
    EXPECT_TRUE(form.ElementPanelLinks->isChecked());
    form.ElementPanelOben->trigger();
    EXPECT_EQ(form.ElementPanel->height(), 38);
    EXPECT_EQ(form.ElementButtons[2]->pos(), QPoint(8 + 29 * 2, 6));
    EXPECT_TRUE(form.ElementPanelOben->isChecked());
    EXPECT_FALSE(form.ElementPanelLinks->isChecked());
    EXPECT_EQ(form.ElementButtons[10]->toolTip(), "Datenfeld einfügen");
    QStringList menues;
    for (QAction* a : form.MainMenu1->actions())
        menues << a->text();
    EXPECT_EQ(menues, QStringList({"&Datei", "&Bearbeiten", "&Ansicht", "&Report", "&Hilfe"}));
    EXPECT_FALSE(form.RueckgaengigItem->isVisible());
    IniPfad = savedIni;
}

// Closing with changes asks "Report … speichern?": Yes saves (and a failed save keeps the window),
// No closes without saving, Cancel keeps the window.
TEST(Designer, CloseQuestionWithYesNoCancelAndAFailingSave) {
    QTemporaryDir dir;
    const QString savedIni = IniPfad;
    IniPfad = dir.path() + "/";
    const QString probe = lies(TARVION_SOURCE_DIR "/reports/probe.xml");
    struct Fall {
        int antwort;
        bool ungueltig; // an expression the engine refuses
        bool offen;
        bool gespeichert;
    };
    const Fall faelle[] = {{mrYes, false, false, true},
                           {mrNo, false, false, false},
                           {mrCancel, false, true, false},
                           {mrYes, true, true, false}};
    for (const Fall& fall : faelle) {
        QByteArray inhalt = "alt";
        QBuffer puffer(&inhalt);
        ASSERT_TRUE(puffer.open(QIODevice::ReadWrite));
        TReportDesignerForm f(nullptr);
        f.ActiveStream = &puffer;
        f.QRepDesigner1->LadeText(probe, "probe");
        f.show();
        TReportElement* e = f.QRepDesigner1->Report().FindElement("HausName");
        f.QRepDesigner1->Waehle(e);
        f.QRepDesigner1->Verschieben(4, 0);
        if (fall.ungueltig) {
            TReportElement* x = f.QRepDesigner1->ElementEinfuegen(
                TElementKind::Expression, f.QRepDesigner1->Report().FindBand("Titel"), {0, 0});
            x->expression = "1 +";
        }
        TMsgDlgRecorder rec({fall.antwort, mrOk});
        f.close();
        ASSERT_GE(rec.count(), 1);
        EXPECT_EQ(rec.requests()[0].Text, "Report speichern?"); // a stream has no file name
        EXPECT_EQ(rec.requests()[0].Captions(), QStringList({"Ja", "Nein", "Abbrechen"}));
        EXPECT_EQ(f.isVisible(), fall.offen) << fall.antwort;
        EXPECT_EQ(inhalt.startsWith("<?xml"), fall.gespeichert) << fall.antwort;
        if (fall.ungueltig) {
            ASSERT_EQ(rec.count(), 2);
            EXPECT_TRUE(rec.last().Text.startsWith(
                "Fehler beim Schreiben von Report!\rBericht probe ist fehlerhaft:"))
                << rec.last().Text.toStdString();
            EXPECT_EQ(inhalt, "alt");
        }
        if (fall.gespeichert) EXPECT_TRUE(inhalt.contains(R"(<field name="HausName" left="4")"));
        // Unchanged: no question.
        if (f.isVisible()) {
            f.QRepDesigner1->SetModified(false);
            rec.clear();
            f.close();
            EXPECT_EQ(rec.count(), 0);
            EXPECT_FALSE(f.isVisible());
        }
    }
    // The designer's settings went into its section of the user's INI file.
    EXPECT_EQ(TIniFile(TarvionIniDatei()).ReadFloat(sDesignerSektion, "Raster", 0), 4);
    IniPfad = savedIni;
}

// A template file: "Speichern unter..." names it, "Speichern" keeps the previous version as .BAK,
// and the file goes into the history in the user's INI file.
TEST(Designer, SavingToAFileKeepsABackupAndTheHistory) {
    QTemporaryDir dir;
    const QString savedIni = IniPfad;
    IniPfad = dir.path() + "/";
    const QString probe = lies(TARVION_SOURCE_DIR "/reports/probe.xml");
    const QString datei = dir.filePath("probe.QR2");
    SetSaveDialogResponder([&](const TSaveDialogRequest& r) {
        EXPECT_EQ(r.Filters, QStringList{"Reports (*.QR2)"});
        TSaveDialogResult res;
        res.Accepted = true;
        res.FileName = datei;
        return res;
    });
    {
        TReportDesignerForm f(nullptr);
        f.show();
        EXPECT_TRUE(f.SpeichernUnterItem->isVisible());
        f.QRepDesigner1->LadeText(probe, "probe");
        f.SpeichernUnterItem->trigger();
        EXPECT_EQ(lies(datei), probe);
        EXPECT_EQ(f.windowTitle(), datei);
        f.QRepDesigner1->Waehle(f.QRepDesigner1->Report().FindElement("HausName"));
        f.QRepDesigner1->Verschieben(0, 2);
        f.SpeichernItem->trigger();
        EXPECT_EQ(lies(dir.filePath("probe.BAK")), probe);
        EXPECT_TRUE(lies(datei).contains(R"(<field name="HausName" left="0" top="2")"));
        f.close();
    }
    SetSaveDialogResponder({});
    EXPECT_EQ(TIniFile(TarvionIniDatei()).ReadString(sDesignerSektion, "Datei1", ""), datei);
    IniPfad = savedIni;
}

TEST(Designer, SelectionEditsClipboardAndThreeUndoSteps) {
    TQRepDesigner d;
    d.LadeText(lies(TARVION_SOURCE_DIR "/reports/probe.xml"), "probe");
    const QString original = d.Text();
    TReportBand* kopf = d.Report().FindBand("Seitenkopf");
    ASSERT_TRUE(kopf);
    TReportElement* name = kopf->FindElement("HausName");
    TReportElement* seite = kopf->FindElement("SeiteVon");
    d.Waehle(seite);
    d.Waehle(name, true);
    d.Ausrichten(TAusrichtung::Links); // on the first chosen
    EXPECT_DOUBLE_EQ(name->left, 125);
    d.Ausrichten(TAusrichtung::Rechts);
    EXPECT_DOUBLE_EQ(name->left, 125 + 50 - 110);
    d.ZentrierenAufBand(Qt::Horizontal); // the block of both, 110 wide, in 175 mm
    EXPECT_DOUBLE_EQ(std::min(name->left, seite->left), (175 - 110) / 2.0);
    d.Rueckgaengig();
    d.Rueckgaengig();
    d.Rueckgaengig();
    EXPECT_FALSE(d.KannRueckgaengig());
    EXPECT_EQ(d.Text(), original);

    // Copy and paste: the copy lands one grid step further under a free name; undo removes it.
    // (Undo restores a copy of the report: the elements are looked up again.)
    kopf = d.Report().FindBand("Seitenkopf");
    name = kopf->FindElement("HausName");
    d.Waehle(name);
    const QString kopie = d.KopieText();
    ASSERT_TRUE(d.EinfuegenAusText(kopie));
    TReportElement* neu = d.Auswahl().front();
    EXPECT_EQ(neu->name, "HausName1");
    EXPECT_DOUBLE_EQ(neu->left, 4);
    EXPECT_EQ(neu->field, "OBEZ");
    EXPECT_EQ(d.BandVon(neu), kopf);
    EXPECT_FALSE(d.EinfuegenAusText("kein Bericht"));
    d.Rueckgaengig();
    EXPECT_EQ(d.Text(), original);
    kopf = d.Report().FindBand("Seitenkopf");
    name = kopf->FindElement("HausName");

    // Shrinking stops at 5 x 5 mm; the 1 mm high line is not made higher by it.
    d.Waehle(name);
    d.GroesseAendern(-200, -200);
    EXPECT_DOUBLE_EQ(name->width, 5);
    EXPECT_DOUBLE_EQ(name->height, 5);
    TReportElement* linie = kopf->elements.back().get();
    d.Waehle(linie);
    d.GroesseAendern(0, -1);
    EXPECT_DOUBLE_EQ(linie->height, 1);
    // To the back: first in the band.
    d.NachHinten();
    EXPECT_EQ(kopf->elements.front().get(), linie);
}

// On the surface: the label tool inserts where the band is clicked (on the grid) and falls back to
// selecting; a field dragged from the field list becomes a data field of that band.
TEST(Designer, SurfaceInsertsByToolAndByDroppedField) {
    QTemporaryDir dir;
    const QString savedIni = IniPfad;
    IniPfad = dir.path() + "/";
    TReportDesignerForm f(nullptr);
    f.QRepDesigner1->LadeText(lies(TARVION_SOURCE_DIR "/reports/probe.xml"), "probe");
    f.mFelderAktualisieren(); // no database: the datasets without their fields
    EXPECT_EQ(f.DatenfelderListe->topLevelItemCount(), 3);
    TDesignSurface* s = f.DesignSurface1;
    TReportBand* titel = f.QRepDesigner1->Report().FindBand("Titel");
    const QRect flaeche = s->BandFlaeche(titel);
    const double p = s->PxProMm();
    QToolButton* label = f.findChild<QToolButton*>("LabelBtn");
    ASSERT_TRUE(label);
    QTest::mouseClick(label, Qt::LeftButton);
    const size_t vorher = titel->elements.size();
    QTest::mouseClick(s, Qt::LeftButton, {}, flaeche.topLeft() + QPoint(qRound(61 * p), qRound(2.5 * p)));
    ASSERT_EQ(titel->elements.size(), vorher + 1);
    const TReportElement* neu = titel->elements.back().get();
    EXPECT_EQ(neu->kind, TElementKind::Label);
    EXPECT_DOUBLE_EQ(neu->left, 60);
    EXPECT_DOUBLE_EQ(neu->top, 4);
    EXPECT_EQ(neu->caption, neu->name);
    EXPECT_TRUE(f.ElementButtons.front()->isChecked()); // one element, then back to selecting
    EXPECT_FALSE(s->WerkzeugAktiv());

    QMimeData mime;
    mime.setData(kMimeDatenfeld, "Haus\tOSTRASSE");
    const QPoint ziel = flaeche.topLeft() + QPoint(qRound(100 * p), qRound(11 * p));
    // As the drag of the field list delivers it: enter, move, drop.
    QDragEnterEvent enter(ziel, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(s, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent move(ziel, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(s, &move);
    EXPECT_TRUE(move.isAccepted());
    QDropEvent drop(ziel, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    static_cast<QObject*>(s)->event(&drop); // the application delivers a drop only during a real drag
    const TReportElement* feld = titel->elements.back().get();
    EXPECT_EQ(feld->kind, TElementKind::Field);
    EXPECT_EQ(feld->dataset, "Haus");
    EXPECT_EQ(feld->field, "OSTRASSE");
    EXPECT_DOUBLE_EQ(feld->left, 100);
    EXPECT_DOUBLE_EQ(feld->top, 12);
    EXPECT_EQ(f.QRepDesigner1->Auswahl(), QList<TReportElement*>{const_cast<TReportElement*>(feld)});
    EXPECT_EQ(f.ElementTextEdit->text(), "OSTRASSE");
    IniPfad = savedIni;
}

// The view entries show and hide the bars; the font bar moves to the bottom and back; zoom by the
// entries, the status line and Ctrl with the wheel; the element chooser selects by name.
TEST(Designer, ViewEntriesZoomAndTheElementChooser) {
    QTemporaryDir dir;
    const QString savedIni = IniPfad;
    IniPfad = dir.path() + "/";
    TReportDesignerForm f(nullptr);
    f.QRepDesigner1->LadeText(lies(TARVION_SOURCE_DIR "/reports/probe.xml"), "probe");
    f.show();
    for (QAction* a : {f.WerkzeugleisteItem, f.SchriftWerkzeugleisteItem, f.ElementWerkzeugleisteItem,
                       f.StatuszeileItem, f.DatenfelderItem})
        EXPECT_TRUE(a->isChecked()) << a->text().toStdString();
    f.WerkzeugleisteItem->trigger();
    f.StatuszeileItem->trigger();
    f.DatenfelderItem->trigger();
    EXPECT_FALSE(f.ToolBar1->isVisible() || f.StatusBar1->isVisible() || f.DatenfelderListe->isVisible());
    f.StatuszeileItem->trigger();
    EXPECT_TRUE(f.StatusBar1->isVisible());
    auto y = [&f](QWidget* w) {
        f.layout()->activate();
        return w->mapTo(&f, QPoint()).y();
    };
    EXPECT_LT(y(f.FontBar), y(f.DesignScrollBox));
    f.FontBarUnten->trigger();
    EXPECT_GT(y(f.FontBar), y(f.DesignScrollBox));
    EXPECT_LT(y(f.FontBar), y(f.StatusBar1));
    f.FontBarSichtbar->trigger(); // hidden: the view entry follows
    EXPECT_FALSE(f.FontBar->isVisible());
    EXPECT_FALSE(f.SchriftWerkzeugleisteItem->isChecked());
    f.SchriftWerkzeugleisteItem->trigger(); // shown again at the top
    EXPECT_TRUE(f.FontBar->isVisible());
    EXPECT_LT(y(f.FontBar), y(f.DesignScrollBox));

    TDesignSurface* s = f.DesignSurface1;
    f.VergroessernItem->trigger();
    EXPECT_EQ(s->Zoom(), 125);
    QWheelEvent rad(QPointF(10, 10), s->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, 120), Qt::NoButton,
                    Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(s, &rad);
    EXPECT_EQ(s->Zoom(), 150);
    f.findChild<QToolButton*>("ZoomKleinerBtn")->click();
    EXPECT_EQ(s->Zoom(), 125);
    f.NormalgroesseItem->trigger();
    EXPECT_EQ(s->Zoom(), 100);
    EXPECT_EQ(f.NormalgroesseItem->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_0));

    const int i = f.ElementChooser->findText("SeiteVon");
    ASSERT_GE(i, 0);
    EXPECT_GE(f.ElementChooser->count(), 10);
    f.ElementChooser->setCurrentIndex(i);
    emit f.ElementChooser->textActivated("SeiteVon");
    ASSERT_EQ(f.QRepDesigner1->Auswahl().size(), 1);
    EXPECT_EQ(f.QRepDesigner1->Auswahl().front()->name, "SeiteVon");
    EXPECT_EQ(f.ElementTypLabel->text(), "Systemfeld");
    EXPECT_EQ(f.PropertyTable->item(0, 1)->text(), "SeiteVon");
    f.QRepDesigner1->SetModified(false);
    IniPfad = savedIni;
}

TEST(Designer, ReachableManualOpensInTheBrowser) {
    QTemporaryDir dir;
    const QString savedIni = IniPfad;
    IniPfad = dir.path() + "/";
    QStringList geoeffnet, geprueft;
    SetUrlOpener([&](const QString& u) {
        geoeffnet << u;
        return true;
    });
    bool erreichbar = false;
    TReportDesignerForm::LinkPruefung() = [&](const QString& link, bool meldung) {
        geprueft << link;
        EXPECT_TRUE(meldung);
        return erreichbar;
    };
    TReportDesignerForm f(nullptr);
    f.HandbuchItem->trigger();
    EXPECT_EQ(geprueft.size(), 1);
    EXPECT_TRUE(geoeffnet.isEmpty());
    erreichbar = true;
    f.GrundlagenItem->trigger();
    ASSERT_EQ(geoeffnet.size(), 1);
    EXPECT_EQ(geoeffnet.front(), geprueft.back());
    EXPECT_TRUE(geoeffnet.front().startsWith("https://"));
    TReportDesignerForm::LinkPruefung() = {};
    SetUrlOpener({});
    IniPfad = savedIni;
}
