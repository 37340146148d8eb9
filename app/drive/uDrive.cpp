#include "app/drive/uDrive.h"

#include "app/ProgrammBlock.h"
#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/mcamain.h"
#include "output/prevform2.h"
#include "platform/report/ReportDesigner.h"
#include "platform/report/ReportExport.h"
#include "platform/ui/Fenster.h"
#include "platform/ui/FileDlg.h"
#include "platform/ui/MsgDlg.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <cstdio>

namespace {

QString q(const QString& s) {
    return QStringLiteral("„") + s + QStringLiteral("“");
}

[[noreturn]] void fehler(const QString& text) {
    throw EDriveFehler{text};
}

QWidget* fensterVorn(TDrive& d) {
    QWidget* f = d.FensterVorn();
    if (!f) fehler(QStringLiteral("Es ist kein Fenster offen."));
    return f;
}

// Brings the pages of tab widgets that hold `w` to the front, as a user would before using it.
void sichtbarMachen(QWidget* w) {
    for (QWidget* p = w; p && !p->isWindow(); p = p->parentWidget()) {
        auto* stack = qobject_cast<QStackedWidget*>(p->parentWidget());
        if (!stack) continue;
        if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget())) {
            const int i = tabs->indexOf(p);
            if (i >= 0 && tabs->isTabEnabled(i)) tabs->setCurrentIndex(i);
        }
    }
}

// The widget `name` in the window in front, ready for input.
QWidget* bedienbar(TDrive& d, const QString& name, bool auchSpalte, const QString& was) {
    QWidget* f = fensterVorn(d);
    QWidget* w = d.Feld(f, name, auchSpalte);
    if (!w) fehler(QStringLiteral("Im Fenster %1 gibt es %2 %3.").arg(q(TDrive::Titel(f)), was, q(name)));
    sichtbarMachen(w);
    if (!w->isVisible())
        fehler(QStringLiteral("%1 ist im Fenster %2 nicht sichtbar.").arg(q(name), q(TDrive::Titel(f))));
    if (!w->isEnabled())
        fehler(QStringLiteral("%1 ist im Fenster %2 gesperrt.").arg(q(name), q(TDrive::Titel(f))));
    return w;
}

// Focus in and out around a change, so that the widget's own entry handling runs.
void fokus(QWidget* w, QEvent::Type t) {
    QFocusEvent ev(t, Qt::TabFocusReason);
    QCoreApplication::sendEvent(w, &ev);
}

// ---------------------------------------------------------------- steps

void schrittCommand(TDrive&, const QStringList& a) {
    const QString text = a.front();
    if (!Main) fehler(QStringLiteral("Das Hauptfenster ist nicht da."));
    if (QWidget* modal = QApplication::activeModalWidget())
        fehler(QStringLiteral("Der Befehl %1 ist nicht erreichbar, solange das Fenster %2 offen ist.")
                   .arg(q(text), q(TDrive::Titel(modal))));
    // Group captions may contain "/" themselves: every split is tried.
    QTreeWidgetItem* item = nullptr;
    for (int i = static_cast<int>(text.indexOf(QLatin1Char('/'))); i >= 0 && !item;
         i = static_cast<int>(text.indexOf(QLatin1Char('/'), i + 1)))
        if (i + 1 < text.size()) item = Main->NavItem(text.left(i), text.mid(i + 1));
    if (!item) item = Main->NavItem(text); // a group header
    if (!item) fehler(QStringLiteral("Den Befehl %1 gibt es im Hauptfenster nicht.").arg(q(text)));
    for (QTreeWidgetItem* i = item; i; i = i->parent())
        if (i->isHidden()) fehler(QStringLiteral("Der Befehl %1 ist nicht sichtbar.").arg(q(text)));
    if (item->isDisabled()) fehler(QStringLiteral("Der Befehl %1 ist gesperrt.").arg(q(text)));
    emit Main->dxNavBarMain->itemClicked(item, 0);
}

void schrittSet(TDrive& d, const QStringList& a) {
    const QString& arg = a.front();
    const int eq = static_cast<int>(arg.indexOf(QLatin1Char('=')));
    const QString name = arg.left(eq);
    const QString v = arg.mid(eq + 1);
    QWidget* w = bedienbar(d, name, true, QStringLiteral("kein Feld"));

    if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->isCheckable()) {
        bool an;
        if (v.compare(QLatin1String("J"), Qt::CaseInsensitive) == 0)
            an = true;
        else if (v.compare(QLatin1String("N"), Qt::CaseInsensitive) == 0)
            an = false;
        else
            fehler(QStringLiteral("Für %1 gilt J oder N, nicht %2.").arg(q(name), q(v)));
        if (b->isChecked() != an) b->click();
        if (b->isChecked() != an)
            fehler(QStringLiteral("%1 lässt sich nicht auf %2 setzen.").arg(q(name), v));
    } else if (auto* cb = qobject_cast<QComboBox*>(w)) {
        const int i = cb->findText(v, Qt::MatchExactly);
        if (i < 0) {
            if (!cb->isEditable()) {
                QStringList eintraege;
                for (int k = 0; k < cb->count(); ++k)
                    eintraege << cb->itemText(k);
                fehler(QStringLiteral("In %1 gibt es keinen Eintrag %2 (Einträge: %3).")
                           .arg(q(name), q(v), eintraege.join(QStringLiteral("; "))));
            }
            cb->setEditText(v);
        } else {
            cb->setCurrentIndex(i);
            emit cb->activated(i);
            emit cb->textActivated(cb->itemText(i));
        }
    } else if (auto* de = qobject_cast<QDateTimeEdit*>(w)) {
        const QDate dt = QDate::fromString(v, QStringLiteral("dd.MM.yyyy"));
        if (!dt.isValid()) fehler(QStringLiteral("%1 ist kein Datum der Form TT.MM.JJJJ.").arg(q(v)));
        if (de->isReadOnly()) fehler(QStringLiteral("%1 ist schreibgeschützt.").arg(q(name)));
        fokus(de, QEvent::FocusIn);
        de->setDate(dt);
        fokus(de, QEvent::FocusOut);
    } else if (auto* sb = qobject_cast<QSpinBox*>(w)) {
        bool ok = false;
        const int n = QLocale(QLocale::German).toInt(v, &ok);
        if (!ok) fehler(QStringLiteral("%1 ist keine ganze Zahl.").arg(q(v)));
        sb->setValue(n);
    } else if (auto* dsb = qobject_cast<QDoubleSpinBox*>(w)) {
        bool ok = false;
        const double n = QLocale(QLocale::German).toDouble(v, &ok);
        if (!ok) fehler(QStringLiteral("%1 ist keine Zahl.").arg(q(v)));
        dsb->setValue(n);
    } else if (auto* le = qobject_cast<QLineEdit*>(w)) {
        if (le->isReadOnly()) fehler(QStringLiteral("%1 ist schreibgeschützt.").arg(q(name)));
        fokus(le, QEvent::FocusIn);
        le->selectAll();
        le->insert(v); // as typed: the field's textEdited handlers run
        fokus(le, QEvent::FocusOut);
    } else if (auto* pte = qobject_cast<QPlainTextEdit*>(w)) {
        if (pte->isReadOnly()) fehler(QStringLiteral("%1 ist schreibgeschützt.").arg(q(name)));
        fokus(pte, QEvent::FocusIn);
        pte->setPlainText(v);
        fokus(pte, QEvent::FocusOut);
    } else if (auto* te = qobject_cast<QTextEdit*>(w)) {
        if (te->isReadOnly()) fehler(QStringLiteral("%1 ist schreibgeschützt.").arg(q(name)));
        fokus(te, QEvent::FocusIn);
        te->setPlainText(v);
        fokus(te, QEvent::FocusOut);
    } else {
        fehler(QStringLiteral("%1 (%2) ist kein Eingabefeld.")
                   .arg(q(name), QString::fromLatin1(w->metaObject()->className())));
    }
}

// The first column in the order shown.
int ersteSpalte(QAbstractItemView* v) {
    QHeaderView* h = nullptr;
    if (auto* t = qobject_cast<QTableView*>(v)) h = t->horizontalHeader();
    if (auto* t = qobject_cast<QTreeView*>(v)) h = t->header();
    if (!h) return 0;
    for (int vis = 0; vis < h->count(); ++vis)
        if (!h->isSectionHidden(h->logicalIndex(vis))) return h->logicalIndex(vis);
    return 0;
}

// NAME "." in place of a widget's name: the widget that has the focus in the window in front.
const QString kFokus = QStringLiteral(".");

// The window in front, made the active window as a user's click on it does.
QWidget* aktivesFenster(TDrive& d) {
    QWidget* f = fensterVorn(d);
    if (QApplication::activeWindow() != f) {
        f->activateWindow();
        QApplication::setActiveWindow(f);
    }
    return f;
}

// The widget that gets the keys in the window `f`: the focus widget, else the window itself.
QWidget* fokusIn(QWidget* f) {
    QWidget* w = f->focusWidget();
    return w && w->isVisible() ? w : f;
}

// A widget as the `focus` step names it: its object name; a view with its current cell as
// "[Zeile N, COLUMN]"; a cell's editor as its view's cell followed by "Eingabe"; another widget without
// a name by the nearest named widget around it, "/" and its class.
QString fokusName(QWidget* w) {
    const auto eigenerName = [](const QObject* o) {
        return o->objectName().startsWith(QLatin1String("qt_")) ? QString() : o->objectName();
    };
    const auto zelle = [](QAbstractItemView* v) {
        const QModelIndex i = v->currentIndex();
        if (!i.isValid()) return QString();
        return QStringLiteral(" [Zeile %1, %2]")
            .arg(i.row() + 1)
            .arg(v->model()->headerData(i.column(), Qt::Horizontal, Qt::DisplayRole).toString());
    };
    if (auto* v = qobject_cast<QAbstractItemView*>(w)) return eigenerName(v) + zelle(v);
    if (!eigenerName(w).isEmpty()) return w->objectName();
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (auto* v = qobject_cast<QAbstractItemView*>(p); v && v->viewport() == w->parentWidget())
            return eigenerName(v) + zelle(v) + QStringLiteral(" Eingabe");
        if (!eigenerName(p).isEmpty())
            return p->objectName() + QLatin1Char('/') + QString::fromLatin1(w->metaObject()->className());
        if (p->isWindow()) break;
    }
    return QString::fromLatin1(w->metaObject()->className());
}

// A view that has the focus takes typed text in its current cell: the cell's editor is opened as the
// view opens it for a key (any key, or F2), unless it is open already.
void zelleOeffnen(QAbstractItemView* v, const QString& name) {
    const QModelIndex i = v->currentIndex();
    if (i.isValid() && v->indexWidget(i)) return;
    if (!i.isValid()) fehler(QStringLiteral("In der Liste %1 ist keine Zelle gewählt.").arg(q(name)));
    if (!(v->model()->flags(i) & Qt::ItemIsEditable))
        fehler(QStringLiteral("Die Zelle %1 der Liste %2 ist schreibgeschützt.").arg(fokusName(v), q(name)));
    if (v->editTriggers() & QAbstractItemView::AnyKeyPressed) return; // the first key opens it
    if (!(v->editTriggers() & QAbstractItemView::EditKeyPressed))
        fehler(QStringLiteral("Die Liste %1 lässt sich nicht mit Tasten bearbeiten.").arg(q(name)));
    QTest::keyClick(v, Qt::Key_F2);
    if (!v->indexWidget(i)) fehler(QStringLiteral("Die Zelle %1 öffnet kein Eingabefeld.").arg(fokusName(v)));
}

// One typed character to `w` as a key event (Return for a line break).
void zeichenTippen(QWidget* w, QChar c) {
    const char16_t u = c.toUpper().unicode();
    if (c == QLatin1Char('\n'))
        QTest::keyClick(w, Qt::Key_Return);
    else
        QTest::sendKeyEvent(QTest::Click, w, u <= 0xff ? Qt::Key(u) : Qt::Key_unknown, QString(c),
                            Qt::NoModifier);
}

// Typed on whatever has the focus in the window in front, one key event per character, as a user
// types on after moving there by key: the keys go where the focus is when each is typed; a view with
// the focus takes them in its current cell's editor.
void fokusTippen(TDrive& d, const QString& text) {
    for (const QChar c : text) {
        QWidget* w = fokusIn(aktivesFenster(d));
        if (auto* v = qobject_cast<QAbstractItemView*>(w); v && c != QLatin1Char('\n')) {
            zelleOeffnen(v, fokusName(v));
            w = fokusIn(w->window());
        }
        zeichenTippen(w, c);
        d.EreignisseVerarbeiten();
    }
}

// The text typed into the field as a user does: the field gets the focus as by Tab (its content
// selected, so the typing replaces it), then one key event per character. A list or table takes it in
// its current cell. NAME "." types on the widget that has the focus.
void schrittType(TDrive& d, const QStringList& a) {
    const QString& name = a.at(0);
    if (name == kFokus) {
        fokusTippen(d, a.at(1));
        return;
    }
    QWidget* w = bedienbar(d, name, false, QStringLiteral("kein Feld"));
    if (auto* v = qobject_cast<QAbstractItemView*>(w)) {
        v->window()->activateWindow();
        v->setFocus(Qt::TabFocusReason);
        zelleOeffnen(v, name);
        fokusTippen(d, a.at(1));
        return;
    }
    QPointer<QWidget> ziel = w;
    if (auto* cb = qobject_cast<QComboBox*>(w); cb && cb->isEditable()) ziel = cb->lineEdit();
    if (auto* le = qobject_cast<QLineEdit*>(ziel.data()); le && le->isReadOnly())
        fehler(QStringLiteral("%1 ist schreibgeschützt.").arg(q(name)));
    if (!qobject_cast<QLineEdit*>(ziel.data()) && !qobject_cast<QPlainTextEdit*>(ziel.data()) &&
        !qobject_cast<QTextEdit*>(ziel.data()) && !qobject_cast<QAbstractSpinBox*>(ziel.data()))
        fehler(QStringLiteral("%1 (%2) nimmt keine Eingabe an.")
                   .arg(q(name), QString::fromLatin1(w->metaObject()->className())));
    ziel->window()->activateWindow();
    ziel->setFocus(Qt::TabFocusReason);
    if (QApplication::focusWidget() != ziel) fokus(ziel, QEvent::FocusIn);
    if (qobject_cast<QPlainTextEdit*>(ziel.data()) || qobject_cast<QTextEdit*>(ziel.data()))
        QTest::keyClick(ziel, Qt::Key_A, Qt::ControlModifier);
    else if (auto* le = qobject_cast<QLineEdit*>(ziel.data()))
        le->selectAll();
    QPointer<QWidget> fenster = ziel->window();
    QPointer<QWidget> fokusVorher = fenster->focusWidget();
    for (const QChar c : a.at(1)) {
        if (!ziel) fehler(QStringLiteral("%1 ist beim Tippen verschwunden.").arg(q(name)));
        zeichenTippen(ziel, c);
        // A field that moved the focus on gets no further keys: the field that has the focus now gets them.
        QWidget* jetzt = fenster ? fenster->focusWidget() : nullptr;
        if (jetzt && jetzt != fokusVorher && jetzt != ziel &&
            (qobject_cast<QLineEdit*>(jetzt) || qobject_cast<QAbstractSpinBox*>(jetzt)))
            ziel = jetzt;
        fokusVorher = jetzt;
    }
}

void schrittClick(TDrive& d, const QStringList& a) {
    QWidget* w = bedienbar(d, a.front(), false, QStringLiteral("keinen Knopf"));
    auto* b = qobject_cast<QAbstractButton*>(w);
    if (!b) fehler(QStringLiteral("%1 ist kein Knopf.").arg(q(a.front())));
    b->click();
}

void schrittChoose(TDrive& d, const QStringList& a) {
    const QString name = a.front();
    const QStringList zeilen = a.mid(1);
    QWidget* w = bedienbar(d, name, false, QStringLiteral("keine Liste"));
    auto* v = qobject_cast<QAbstractItemView*>(w);
    if (!v || !v->model()) fehler(QStringLiteral("%1 ist keine Liste.").arg(q(name)));
    const auto modus = v->selectionMode();
    if (modus == QAbstractItemView::NoSelection)
        fehler(QStringLiteral("In der Liste %1 lassen sich keine Zeilen wählen.").arg(q(name)));
    if (zeilen.size() > 1 && modus == QAbstractItemView::SingleSelection)
        fehler(QStringLiteral("In der Liste %1 lässt sich nur eine Zeile wählen.").arg(q(name)));
    QAbstractItemModel* m = v->model();
    const int spalte = ersteSpalte(v);
    bool erste = true;
    for (const QString& text : zeilen) {
        QModelIndex idx;
        for (int r = 0; r < m->rowCount(v->rootIndex()) && !idx.isValid(); ++r) {
            const QModelIndex i = m->index(r, spalte, v->rootIndex());
            if (m->data(i, Qt::DisplayRole).toString() == text) idx = i;
        }
        if (!idx.isValid())
            fehler(QStringLiteral("In der Liste %1 gibt es keine Zeile %2.").arg(q(name), q(text)));
        // Clicked as a user would: the first row alone, every further one with Ctrl.
        v->scrollTo(idx);
        const Qt::KeyboardModifiers mod = erste || modus == QAbstractItemView::MultiSelection
                                              ? Qt::KeyboardModifiers()
                                              : Qt::KeyboardModifiers(Qt::ControlModifier);
        const int meldungen = d.Meldungen();
        QTest::mouseClick(v->viewport(), Qt::LeftButton, mod, v->visualRect(idx).center());
        // A click the program refused with a box (the row kept) is the program's answer, not a fault.
        if (!v->selectionModel()->isSelected(idx) && d.Meldungen() == meldungen)
            fehler(QStringLiteral("Die Zeile %1 der Liste %2 ließ sich nicht wählen.").arg(q(text), q(name)));
        erste = false;
    }
}

// A cell of a table, found by the text of its row's first column and its column caption, edited through
// the column's own editor as a user does: the editor opened, the value typed or chosen, taken over.
void schrittCell(TDrive& d, const QStringList& a) {
    const QString name = a.at(0), zeile = a.at(1), zuweisung = a.at(2);
    const qsizetype gleich = zuweisung.indexOf(QLatin1Char('='));
    if (gleich <= 0) fehler(QStringLiteral("cell verlangt LISTE ZEILE SPALTE=WERT."));
    const QString spalte = zuweisung.left(gleich), wert = zuweisung.mid(gleich + 1);
    QWidget* w = bedienbar(d, name, false, QStringLiteral("keine Liste"));
    auto* v = qobject_cast<QTableView*>(w);
    if (!v || !v->model()) fehler(QStringLiteral("%1 ist keine Tabelle.").arg(q(name)));
    QAbstractItemModel* m = v->model();
    int c = -1;
    for (int i = 0; i < m->columnCount() && c < 0; ++i)
        if (!v->isColumnHidden(i) && m->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString() == spalte)
            c = i;
    if (c < 0) fehler(QStringLiteral("In der Tabelle %1 gibt es keine Spalte %2.").arg(q(name), q(spalte)));
    const int erste = ersteSpalte(v);
    QModelIndex idx;
    for (int r = 0; r < m->rowCount() && !idx.isValid(); ++r)
        if (!v->isRowHidden(r) && m->data(m->index(r, erste), Qt::DisplayRole).toString() == zeile)
            idx = m->index(r, c);
    if (!idx.isValid())
        fehler(QStringLiteral("In der Tabelle %1 gibt es keine Zeile %2.").arg(q(name), q(zeile)));
    if (!(m->flags(idx) & Qt::ItemIsEditable))
        fehler(QStringLiteral("Die Zelle %1 / %2 ist schreibgeschützt.").arg(q(zeile), q(spalte)));
    v->scrollTo(idx);
    v->setCurrentIndex(idx);
    v->openPersistentEditor(idx);
    QWidget* editor = v->indexWidget(idx);
    if (!editor) fehler(QStringLiteral("Die Zelle %1 / %2 hat kein Eingabefeld.").arg(q(zeile), q(spalte)));
    if (auto* cb = qobject_cast<QComboBox*>(editor)) {
        const int i = cb->findText(wert);
        if (i < 0) {
            v->closePersistentEditor(idx);
            fehler(QStringLiteral("%1 gibt es in der Auswahl nicht.").arg(q(wert)));
        }
        cb->setCurrentIndex(i);
    } else if (auto* le = qobject_cast<QLineEdit*>(editor)) {
        le->selectAll();
        le->insert(wert);
    } else {
        v->closePersistentEditor(idx);
        fehler(QStringLiteral("Die Zelle %1 / %2 ist kein Eingabefeld.").arg(q(zeile), q(spalte)));
    }
    v->itemDelegateForIndex(idx)->setModelData(editor, m, idx);
    v->closePersistentEditor(idx);
}

// Key presses as a user makes them: each KEY a Qt key name ("Down", "Return", "F1", "Ctrl+End"), sent as
// press and release to the widget NAME of the window in front, which has the focus in its active window,
// so that the window's shortcuts take the keys too. NAME "." sends each key to whatever has the focus
// in the window in front when it is pressed (Tab moves on, Escape may close the window).
void schrittKey(TDrive& d, const QStringList& a) {
    const QString name = a.front();
    QList<QKeyCombination> tasten;
    for (const QString& t : a.mid(1)) {
        const QKeySequence seq = QKeySequence::fromString(t, QKeySequence::PortableText);
        if (seq.count() != 1 || seq[0].key() == Qt::Key_unknown)
            fehler(QStringLiteral("%1 ist kein Tastenname (etwa Down, Return, F1, Ctrl+End).").arg(q(t)));
        tasten << seq[0];
    }
    if (name == kFokus) {
        // Each key's work (a cell's editor taken over, the focus moved) is done before the next key.
        for (const QKeyCombination& k : tasten) {
            QTest::keyClick(fokusIn(aktivesFenster(d)), k.key(), k.keyboardModifiers());
            d.EreignisseVerarbeiten();
        }
        return;
    }
    QPointer<QWidget> w = bedienbar(d, name, false, QStringLiteral("kein Element"));
    for (const QKeyCombination& k : tasten) {
        // A key before may have closed the window or hidden the widget.
        if (!w || !w->isVisible())
            fehler(QStringLiteral("%1 ist nach der Taste davor nicht mehr sichtbar.").arg(q(name)));
        QWidget* fenster = w->window();
        if (QApplication::activeWindow() != fenster) {
            fenster->activateWindow();
            QApplication::setActiveWindow(fenster);
        }
        w->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(w.data(), k.key(), k.keyboardModifiers());
    }
}

// Which widget has the focus in the window in front, as "FOCUS: NAME" (fokusName).
void schrittFocus(TDrive& d, const QStringList&) {
    QWidget* f = fensterVorn(d);
    QWidget* w = f->focusWidget();
    TDrive::Ausgabe(QStringLiteral("FOCUS: ") + (w ? fokusName(w) : QStringLiteral("-")));
}

void schrittShot(TDrive& d, const QStringList& a) {
    QWidget* f = fensterVorn(d);
    d.EreignisseVerarbeiten();
    const QPixmap bild = f->grab();
    if (bild.isNull() || !bild.save(a.front(), "PNG"))
        fehler(QStringLiteral("Das Bild %1 konnte nicht geschrieben werden.").arg(q(a.front())));
}

// What of the window in front does not fit: the window with the title bar a window manager adds in the
// screen's work area, its title, and the texts of its labels, buttons, group boxes, tabs and column
// headers, each as far as it is visible (inside the window and every widget around it).
QStringList fensterMaengel(QWidget* f) {
    QStringList m;
    const QRect wa = tui::Arbeitsbereich(f);
    const int titel = tui::TitelleisteHoehe(f);
    const QRect g = f->geometry();
    if (g.width() > wa.width() || g.height() + titel > wa.height() || !wa.contains(g))
        m << QStringLiteral("Das Fenster braucht %1×%2 Pixel mit Titelleiste (an %3,%4), der Arbeitsbereich "
                            "des Bildschirms ist %5×%6 Pixel groß.")
                 .arg(g.width())
                 .arg(g.height() + titel)
                 .arg(g.x())
                 .arg(g.y())
                 .arg(wa.width())
                 .arg(wa.height());
    if (tui::TitelBreite(f) > g.width())
        m << QStringLiteral("Der Titel %1 braucht %2 Pixel Breite, das Fenster ist %3 breit.")
                 .arg(q(f->windowTitle()))
                 .arg(tui::TitelBreite(f))
                 .arg(g.width());
    // What of a widget shows; inside a scroll area, what shows once scrolled there.
    const auto sichtbarerTeil = [f](const QWidget* w) {
        QRect r(w->mapTo(f, QPoint(0, 0)), w->size());
        for (const QWidget* p = w->parentWidget(); p && p != f; p = p->parentWidget()) {
            if (auto* sa = qobject_cast<QAbstractScrollArea*>(p->parentWidget()); sa && sa->viewport() == p)
                return r.size();
            r &= QRect(p->mapTo(f, QPoint(0, 0)), p->size());
        }
        return (r & f->rect()).size();
    };
    const auto name = [](const QWidget* w, const QString& text) {
        return (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                          : w->objectName()) +
               QStringLiteral(" ") + q(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    };
    for (QWidget* w : f->findChildren<QWidget*>()) {
        if (w->window() != f || !w->isVisible()) continue;
        const QSize da = sichtbarerTeil(w);
        QSize braucht;
        QString text;
        if (auto* l = qobject_cast<QLabel*>(w)) {
            text = l->text();
            if (text.isEmpty() || (l->pixmap().isNull() == false)) continue;
            braucht = l->wordWrap() ? QSize(l->minimumSizeHint().width(), l->heightForWidth(l->width()))
                                    : l->minimumSizeHint();
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            text = b->text();
            if (text.isEmpty()) continue;
            if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b)) {
                braucht = b->sizeHint();
            } else {
                // The text and the icon beside it (or above it), with the least room a frame takes.
                const int t = b->fontMetrics().horizontalAdvance(QString(text).remove(QLatin1Char('&')));
                const auto* tb = qobject_cast<QToolButton*>(b);
                const int icon = b->icon().isNull() ? 0 : b->iconSize().width();
                braucht = QSize((tb && tb->toolButtonStyle() == Qt::ToolButtonTextUnderIcon
                                     ? std::max(t, icon)
                                     : t + (icon ? icon + 4 : 0)) +
                                    4,
                                b->fontMetrics().height());
            }
        } else if (auto* gb = qobject_cast<QGroupBox*>(w)) {
            text = gb->title();
            if (text.isEmpty()) continue;
            braucht =
                QSize(gb->fontMetrics().horizontalAdvance(QString(text).remove(QLatin1Char('&'))) + 16, 0);
        } else if (auto* tb = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tb->count(); ++i)
                if (tb->isTabVisible(i) &&
                    tb->tabRect(i).width() <
                        tb->fontMetrics().horizontalAdvance(
                            QString(tb->tabText(i)).remove(QLatin1Char('&'))) +
                            tb->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, tb))
                    m << QStringLiteral("Der Reiter %1 ist abgeschnitten.").arg(q(tb->tabText(i)));
            continue;
        } else if (auto* h = qobject_cast<QHeaderView*>(w);
                   h && h->orientation() == Qt::Horizontal && h->model()) {
            for (int i = 0; i < h->count(); ++i) {
                if (h->isSectionHidden(i)) continue;
                const QString t = h->model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
                if (t.trimmed().isEmpty())
                    m << QStringLiteral("In der Liste %1 hat die Spalte %2 keine Überschrift.")
                             .arg(q(h->parentWidget() ? h->parentWidget()->objectName() : QString()))
                             .arg(h->visualIndex(i) + 1);
            }
            continue;
        } else {
            continue;
        }
        if (braucht.width() > da.width() + 1 || braucht.height() > da.height() + 1)
            m << QStringLiteral("%1 braucht %2×%3 Pixel, zu sehen sind %4×%5.")
                     .arg(name(w, text))
                     .arg(braucht.width())
                     .arg(braucht.height())
                     .arg(da.width())
                     .arg(da.height());
    }
    return m;
}

void schrittFits(TDrive& d, const QStringList&) {
    QWidget* f = fensterVorn(d);
    d.EreignisseVerarbeiten();
    const QStringList m = fensterMaengel(f);
    if (!m.isEmpty())
        fehler(QStringLiteral("Das Fenster %1 passt nicht: %2")
                   .arg(q(TDrive::Titel(f)), m.join(QLatin1Char(' '))));
}

// The preview loop of the template store on template `nr`, with the datasets as they are and the current
// house as IONR, starting in state `iStart` (1 the preview, 2 the designer). Its windows are modal: the
// next steps run inside them.
void berichtSchleife(const QStringList& a, int iStart, const QString& fenster) {
    bool ok = false;
    const int nr = a.front().toInt(&ok);
    if (!ok) fehler(QStringLiteral("%1 ist keine Berichtsnummer.").arg(q(a.front())));
    if (!Main_DM) fehler(QStringLiteral("Die Datenmodule sind nicht da."));
    if (QWidget* modal = QApplication::activeModalWidget())
        fehler(QStringLiteral("%1 ist nicht erreichbar, solange das Fenster %2 offen ist.")
                   .arg(fenster, q(TDrive::Titel(modal))));
    TIBDataSet& ds = Main_DM->ReportIBDataSet;
    const QString sqlVorher = ds.SelectSQL();
    const auto zurueck = [&] {
        ds.Close();
        ds.SetSelectSQL(sqlVorher);
    };
    TReportDesignerDialog dlg;
    dlg.objectName = QStringLiteral("DriveReportDesignerDialog");
    try {
        ds.Close();
        ds.SetSelectSQL(QStringLiteral("select * from QRREPORT where NR=:NR"));
        ds.ParamByName(QStringLiteral("NR")).SetAsInteger(nr);
        ds.Open();
        if (ds.Eof()) fehler(QStringLiteral("Den Bericht %1 gibt es nicht.").arg(nr));
        Main_DM->mBerichtSchleife(dlg, false, iStart);
    } catch (const EDriveFehler&) {
        zurueck();
        throw;
    } catch (const std::exception& e) {
        zurueck();
        fehler(QStringLiteral("Der Bericht %1 ließ sich nicht zeigen: %2")
                   .arg(nr)
                   .arg(QString::fromUtf8(e.what())));
    }
    zurueck();
}

void schrittPreview(TDrive&, const QStringList& a) {
    berichtSchleife(a, 1, QStringLiteral("Die Vorschau"));
}

// The template in the designer window; once it closes, the loop shows the preview.
void schrittDesign(TDrive&, const QStringList& a) {
    berichtSchleife(a, 2, QStringLiteral("Der Berichtsdesigner"));
}

TPreviewForm2* vorschauVorn(TDrive& d) {
    auto* v = qobject_cast<TPreviewForm2*>(fensterVorn(d));
    if (!v)
        fehler(
            QStringLiteral("Im Fenster %1 wird kein Bericht gezeigt.").arg(q(TDrive::Titel(fensterVorn(d)))));
    return v;
}

// The save dialog of the preview's export, answered with the file and the format of its extension.
void schrittExport(TDrive& d, const QStringList& a) {
    TPreviewForm2* v = vorschauVorn(d);
    const QString datei = QFileInfo(a.front()).absoluteFilePath();
    TExportFormat format;
    if (!ExportFormatOf(datei, format))
        fehler(QStringLiteral("Für %1 gibt es kein Exportformat (pdf, rtf, htm, xhtml.htm, txt, xlsx, jpg).")
                   .arg(q(a.front())));
    bool gefragt = false;
    SetSaveDialogResponder([&](const TSaveDialogRequest& r) {
        gefragt = true;
        TSaveDialogResult res;
        res.Accepted = true;
        res.FileName = datei;
        res.FilterIndex = static_cast<int>(format) + 1;
        if (res.FilterIndex > r.Filters.size()) res.Accepted = false;
        return res;
    });
    QString geschrieben;
    try {
        geschrieben = v->mExportReport();
    } catch (...) {
        SetSaveDialogResponder({});
        throw;
    }
    SetSaveDialogResponder({});
    if (!gefragt) fehler(QStringLiteral("Die Vorschau hat nichts zu exportieren."));
    if (geschrieben.isEmpty())
        fehler(QStringLiteral("Der Bericht wurde nicht nach %1 exportiert.").arg(q(a.front())));
}

// "Drucken" of the preview, its print dialog answered with a PDF-file printer.
void schrittPrint(TDrive& d, const QStringList& a) {
    TPreviewForm2* v = vorschauVorn(d);
    const QString datei = QFileInfo(a.front()).absoluteFilePath();
    if (!datei.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        fehler(QStringLiteral("print verlangt eine PDF-Datei, nicht %1.").arg(q(a.front())));
    QFile::remove(datei);
    bool gefragt = false;
    SetPrintDialogResponder([&](QPrinter& p) {
        gefragt = true;
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(datei);
        return true;
    });
    try {
        v->BtnPrint->click();
    } catch (...) {
        SetPrintDialogResponder({});
        throw;
    }
    SetPrintDialogResponder({});
    if (!gefragt) fehler(QStringLiteral("Die Vorschau hat den Druckdialog nicht gezeigt."));
    if (!QFileInfo(datei).isFile() || QFileInfo(datei).size() == 0)
        fehler(QStringLiteral("Der Druck nach %1 wurde nicht geschrieben.").arg(q(a.front())));
}

// The file chooser in front answered with PATH and confirmed: a folder for a folder chooser, an existing
// file otherwise.
void schrittFile(TDrive& d, const QStringList& a) {
    auto* dlg = qobject_cast<QFileDialog*>(fensterVorn(d));
    if (!dlg)
        fehler(
            QStringLiteral("Im Fenster %1 wird keine Datei gewählt.").arg(q(TDrive::Titel(fensterVorn(d)))));
    const QFileInfo fi(a.front());
    const bool ordner = dlg->fileMode() == QFileDialog::Directory;
    if (ordner ? !fi.isDir() : !fi.isFile())
        fehler(QStringLiteral("Im Fenster %1 ist %2 zu wählen, nicht %3.")
                   .arg(q(TDrive::Titel(dlg)),
                        ordner ? QStringLiteral("ein Ordner") : QStringLiteral("eine vorhandene Datei"),
                        q(a.front())));
    if (ordner) {
        dlg->setDirectory(fi.absoluteFilePath());
        dlg->selectFile(QString());
    } else {
        dlg->setDirectory(fi.absolutePath());
        dlg->selectFile(fi.fileName());
    }
    QMetaObject::invokeMethod(dlg, "accept", Qt::DirectConnection);
    if (dlg->isVisible() || dlg->result() != QDialog::Accepted)
        fehler(QStringLiteral("Das Fenster %1 nimmt %2 nicht an.").arg(q(TDrive::Titel(dlg)), q(a.front())));
}

void schrittClose(TDrive& d, const QStringList&) {
    fensterVorn(d)->close();
}

// An empty FILE, for another process that waits for it.
void schrittSignal(TDrive&, const QStringList& a) {
    QFile f(a.front());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fehler(
            QStringLiteral("Die Datei %1 lässt sich nicht anlegen: %2").arg(q(a.front()), f.errorString()));
}

void schrittWait(TDrive& d, const QStringList& a) {
    d.WartenAuf(a.front());
}

// What a widget of the window in front shows, as "SHOW: NAME: TEXT"; a list or table one line per
// row shown, its shown columns joined by " | ".
void schrittShow(TDrive& d, const QStringList& a) {
    const QString& name = a.front();
    QWidget* w =
        name == kFokus ? fokusIn(fensterVorn(d)) : bedienbar(d, name, false, QStringLiteral("kein Feld"));
    const auto zeile = [&name](QString text) {
        text.replace(QRegularExpression(QStringLiteral("[\r\n]+")), QStringLiteral(" "));
        TDrive::Ausgabe(QStringLiteral("SHOW: ") + name + QStringLiteral(": ") + text);
    };
    if (auto* l = qobject_cast<QLabel*>(w))
        zeile(l->text());
    else if (auto* le = qobject_cast<QLineEdit*>(w))
        zeile(le->text());
    else if (auto* pte = qobject_cast<QPlainTextEdit*>(w))
        zeile(pte->toPlainText());
    else if (auto* te = qobject_cast<QTextEdit*>(w))
        zeile(te->toPlainText());
    else if (auto* cb = qobject_cast<QComboBox*>(w))
        zeile(cb->currentText());
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        zeile(b->text());
    else if (auto* v = qobject_cast<QAbstractItemView*>(w)) {
        QAbstractItemModel* m = v->model();
        auto* t = qobject_cast<QTableView*>(v);
        for (int r = 0; m && r < m->rowCount(); ++r) {
            if (t && t->isRowHidden(r)) continue;
            QStringList zellen;
            for (int c = 0; c < m->columnCount(); ++c)
                if (!t || !t->isColumnHidden(c)) zellen << m->index(r, c).data().toString();
            zeile(zellen.join(QStringLiteral(" | ")));
        }
    } else
        fehler(QStringLiteral("%1 (%2) zeigt keinen Text.")
                   .arg(q(name), QString::fromLatin1(w->metaObject()->className())));
}

} // namespace

const std::vector<TSchrittArt>& SchrittArten() {
    static const std::vector<TSchrittArt> arten = {
        {QStringLiteral("command"), 1, 1, schrittCommand}, {QStringLiteral("preview"), 1, 1, schrittPreview},
        {QStringLiteral("set"), 1, 1, schrittSet},         {QStringLiteral("click"), 1, 1, schrittClick},
        {QStringLiteral("choose"), 2, -1, schrittChoose},  {QStringLiteral("export"), 1, 1, schrittExport},
        {QStringLiteral("print"), 1, 1, schrittPrint},     {QStringLiteral("shot"), 1, 1, schrittShot},
        {QStringLiteral("close"), 0, 0, schrittClose},     {QStringLiteral("design"), 1, 1, schrittDesign},
        {QStringLiteral("cell"), 3, 3, schrittCell},       {QStringLiteral("key"), 2, -1, schrittKey},
        {QStringLiteral("file"), 1, 1, schrittFile},       {QStringLiteral("type"), 2, 2, schrittType},
        {QStringLiteral("signal"), 1, 1, schrittSignal},   {QStringLiteral("wait"), 1, 1, schrittWait},
        {QStringLiteral("show"), 1, 1, schrittShow},       {QStringLiteral("focus"), 0, 0, schrittFocus},
        {QStringLiteral("fits"), 0, 0, schrittFits},
    };
    return arten;
}

QString TSchritt::Text() const {
    QStringList teile{Art ? Art->Name : QString()};
    for (const QString& s : Args)
        teile << (s.contains(QLatin1Char(' ')) ? QLatin1Char('"') + s + QLatin1Char('"') : s);
    return teile.join(QLatin1Char(' '));
}

namespace {
const TSchrittArt* artNamens(const QString& name) {
    for (const TSchrittArt& a : SchrittArten())
        if (a.Name == name) return &a;
    return nullptr;
}
} // namespace

TDriveAuftrag DriveAuftragLesen(const QStringList& args) {
    TDriveAuftrag out;
    int i = 0;
    auto wert = [&](const QString& opt) {
        if (i + 1 >= args.size()) fehler(opt + QStringLiteral(" verlangt einen Wert."));
        return args[++i];
    };
    for (; i < args.size() && args[i].startsWith(QLatin1String("--")); ++i) {
        if (args[i] == QLatin1String("--data"))
            out.DatenOrdner = wert(args[i]);
        else if (args[i] == QLatin1String("--home"))
            out.HomeOrdner = wert(args[i]);
        else if (args[i] == QLatin1String("--answer"))
            out.Antworten << wert(args[i]);
        else if (args[i] == QLatin1String("--deployment"))
            out.DeploymentDatei = wert(args[i]);
        else if (args[i] == QLatin1String("--show-boxes"))
            out.EchteMeldungen = true;
        else
            fehler(QStringLiteral("Unbekannte Option %1.").arg(q(args[i])));
    }
    if (out.DatenOrdner.isEmpty() || out.HomeOrdner.isEmpty())
        fehler(QStringLiteral("--data und --home müssen angegeben sein."));
    if (!QFileInfo(out.DatenOrdner).isDir())
        fehler(QStringLiteral("Den Datenordner %1 gibt es nicht.").arg(q(out.DatenOrdner)));
    if (!out.DeploymentDatei.isEmpty() && !QFileInfo(out.DeploymentDatei).isFile())
        fehler(QStringLiteral("Die Datei %1 gibt es nicht.").arg(q(out.DeploymentDatei)));

    while (i < args.size()) {
        const TSchrittArt* art = artNamens(args[i]);
        if (!art) fehler(QStringLiteral("Unbekannter Schritt %1.").arg(q(args[i])));
        if (!art->Ausfuehren)
            fehler(QStringLiteral("Der Schritt %1 ist in diesem Build nicht verfügbar.").arg(q(art->Name)));
        TSchritt s;
        s.Art = art;
        ++i;
        if (art->MaxArgs < 0) {
            while (i < args.size() && (s.Args.size() < art->MinArgs || !artNamens(args[i])))
                s.Args << args[i++];
        } else {
            while (i < args.size() && s.Args.size() < art->MaxArgs)
                s.Args << args[i++];
        }
        if (s.Args.size() < art->MinArgs)
            fehler(QStringLiteral("Dem Schritt %1 fehlen Angaben.").arg(q(art->Name)));
        if (art->Name == QLatin1String("set") && s.Args.front().indexOf(QLatin1Char('=')) <= 0)
            fehler(QStringLiteral("set verlangt NAME=WERT, nicht %1.").arg(q(s.Args.front())));
        out.Schritte.push_back(s);
    }
    return out;
}

// ---------------------------------------------------------------- runner

TDrive::TDrive(TDriveAuftrag auftrag) : m_auftrag(std::move(auftrag)) {}

TDrive::~TDrive() {
    SetMsgDlgResponder({});
}

void TDrive::Ausgabe(const QString& zeile) {
    const QByteArray b = zeile.toUtf8() + '\n';
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stdout);
    std::fflush(stdout);
}

QString TDrive::Titel(const QWidget* fenster) {
    if (!fenster) return QString();
    return fenster->windowTitle().isEmpty() ? fenster->objectName() : fenster->windowTitle();
}

void TDrive::Einhaengen() {
    qApp->installEventFilter(this);
    SetMsgDlgResponder([this](const TMsgDlgRequest& r) { return antworten(r); });
    // The start sequence runs like a step: the steps wait for it, unless it opens a modal dialog.
    m_startLaeuft = true;
    m_laufend.append(QPointer<QWidget>());
    connect(Main, &TMain::startAbgeschlossen, this, [this] {
        if (!m_startLaeuft) return;
        m_startLaeuft = false;
        m_gestartet = true;
        m_laufend.removeFirst();
        weiter();
    });
    weiter();
}

int TDrive::antworten(const TMsgDlgRequest& r) {
    QString text = r.Text;
    text.replace(QRegularExpression(QStringLiteral("[\r\n]+")), QStringLiteral(" "));
    Ausgabe(QStringLiteral("MSG: ") + r.Title + QStringLiteral(": ") + text);
    ++m_iMeldungen;
    if (m_auftrag.EchteMeldungen) return DefaultMsgDlgResponder(r);
    if (m_auftrag.Antworten.isEmpty()) return DefaultResultOf(r);
    const QString antwort = m_auftrag.Antworten.takeFirst();
    auto ohneKuerzel = [](QString s) { return s.remove(QLatin1Char('&')); };
    for (const TMsgDlgButton& b : r.Buttons)
        if (ohneKuerzel(b.Caption).compare(ohneKuerzel(antwort), Qt::CaseInsensitive) == 0)
            return b.ModalResult;
    beenden(2, QStringLiteral("Die Antwort %1 passt zu keinem Knopf der Meldung (Knöpfe: %2).")
                   .arg(q(antwort), r.Captions().join(QStringLiteral(", "))));
    return mrCancel;
}

bool TDrive::eventFilter(QObject* obj, QEvent* ev) {
    if (ev->type() == QEvent::Show && !ev->spontaneous() && obj->isWidgetType()) {
        auto* w = static_cast<QWidget*>(obj);
        const Qt::WindowType typ = w->windowType();
        if (w->isWindow() && typ != Qt::Popup && typ != Qt::ToolTip && typ != Qt::Desktop) {
            Ausgabe(QStringLiteral("WINDOW: ") + Titel(w));
            m_fenster.removeAll(w);
            m_fenster.append(w);
        }
    }
    return QObject::eventFilter(obj, ev);
}

QWidget* TDrive::FensterVorn() const {
    if (QWidget* m = QApplication::activeModalWidget()) return m;
    for (qsizetype i = m_fenster.size() - 1; i >= 0; --i)
        if (m_fenster[i] && m_fenster[i]->isVisible()) return m_fenster[i];
    return nullptr;
}

QWidget* TDrive::Feld(QWidget* fenster, const QString& name, bool auchSpalte) const {
    if (!fenster || name.isEmpty()) return nullptr;
    QWidget* treffer = nullptr;
    // Widgets of the window itself, not of other windows that it owns.
    auto wahl = [&](const std::function<bool(QWidget*)>& passt) {
        for (QWidget* w : fenster->findChildren<QWidget*>()) {
            if (w->window() != fenster || !passt(w)) continue;
            if (w->isVisible()) return w;
            if (!treffer) treffer = w;
        }
        return treffer;
    };
    if (QWidget* w = wahl([&](QWidget* w) { return w->objectName() == name; })) return w;
    if (!auchSpalte) return nullptr;
    return wahl([&](QWidget* w) {
        const QVariant spalte = w->property("dbField");
        return spalte.isValid() && spalte.toString().compare(name, Qt::CaseInsensitive) == 0;
    });
}

void TDrive::WartenAuf(const QString& datei) {
    m_warteAuf = datei;
    m_warteSchritt = m_naechster;
    m_warteSeit.start();
}

void TDrive::EreignisseVerarbeiten() {
    QCoreApplication::processEvents();
}

void TDrive::weiter(int ms) {
    if (m_weiterGeplant || m_ende) return;
    m_weiterGeplant = true;
    QTimer::singleShot(ms, this, [this] {
        m_weiterGeplant = false;
        tick();
    });
}

void TDrive::tick() {
    if (m_ende) return;
    // Once the main window has closed, or the program has begun to end, no further step runs.
    if (ProgrammEndet() || (m_gestartet && (!Main || !Main->isVisible()))) return;
    if (!m_laufend.isEmpty()) {
        // A step is still running: go on only inside a modal dialog that it opened. A progress window
        // (an RTF export's "RTF-Export") is the step's work, not a dialog: the next step waits for its end.
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || m_laufend.contains(QPointer<QWidget>(modal)) || qobject_cast<QProgressDialog*>(modal)) {
            weiter(20);
            return;
        }
    }
    if (!m_warteAuf.isEmpty()) {
        // The event loop runs on while the file is missing.
        if (!QFileInfo::exists(m_warteAuf)) {
            if (m_warteSeit.hasExpired(kWarteGrenzeMs)) {
                beenden(2,
                        QStringLiteral("Schritt %1 (%2): Die Datei %3 ist in %4 Sekunden nicht erschienen.")
                            .arg(m_warteSchritt)
                            .arg(m_auftrag.Schritte[static_cast<size_t>(m_warteSchritt - 1)].Text(),
                                 q(m_warteAuf))
                            .arg(kWarteGrenzeMs / 1000));
                return;
            }
            weiter(20);
            return;
        }
        m_warteAuf.clear();
    }
    if (m_naechster >= static_cast<int>(m_auftrag.Schritte.size())) {
        beenden(0);
        return;
    }
    const int nr = m_naechster++;
    const TSchritt s = m_auftrag.Schritte[static_cast<size_t>(nr)];
    m_laufend.append(QPointer<QWidget>(QApplication::activeModalWidget()));
    struct TAbschluss {
        QList<QPointer<QWidget>>& l;
        ~TAbschluss() { l.removeLast(); }
    } abschluss{m_laufend};
    // Queued first: it runs after the step, or inside the dialog the step opens.
    weiter();
    try {
        s.Art->Ausfuehren(*this, s.Args);
    } catch (const EDriveFehler& e) {
        beenden(2, QStringLiteral("Schritt %1 (%2): %3").arg(nr + 1).arg(s.Text(), e.Text));
    }
}

void TDrive::beenden(int code, const QString& text) {
    if (m_ende) return;
    m_ende = true;
    m_code = code;
    if (!text.isEmpty()) std::fprintf(stderr, "tarvion-drive: %s\n", text.toUtf8().constData());
    // The dialogs still open are cancelled one after the other; after the last step the program ends as
    // its window's close does.
    ProgrammBeenden(code, code == 0);
}

int TDrive::Ergebnis(int programmErgebnis) {
    if (m_code != 0) return m_code;
    if (!m_gestartet) {
        std::fprintf(stderr, "tarvion-drive: Der Start des Programms wurde nicht abgeschlossen.\n");
        return 3;
    }
    if (m_naechster < static_cast<int>(m_auftrag.Schritte.size()) || !m_laufend.isEmpty()) {
        std::fprintf(stderr, "tarvion-drive: Das Programm endete vor dem Ende der Schritte (nächster: %s).\n",
                     m_naechster < static_cast<int>(m_auftrag.Schritte.size())
                         ? m_auftrag.Schritte[static_cast<size_t>(m_naechster)].Text().toUtf8().constData()
                         : "");
        return 4;
    }
    return programmErgebnis;
}
