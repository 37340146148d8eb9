#pragma once
// The core over fresh database copies (connected), the master-data dialogs registered, a settings
// folder of its own; helpers that drive modal dialogs by the objectName of their components.

#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/uDialogAufrufe.h"
#include "masterdata/mBewedit.h"
#include "masterdata/mHSTAMM.h"
#include "masterdata/uStammdaten.h"
#include "platform/db/IBQuery.h"
#include "tests/support/CoreEnv.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace mdtest {

class MDTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(iniDir.isValid());
        IniPfad = iniDir.path() + QLatin1Char('/');
        env = std::make_unique<testsupport::CoreEnv>(true);
        mStammdatenDialogeAnmelden();
        Vars->iAlleObjekteZeigen = 1;
        iLand = TLand::Deutschland;
    }
    void TearDown() override {
        // A dialog left open by a failed step must not outlive the data modules.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->done(0);
        env.reset();
        IniPfad.clear();
    }

    // Runs `actions` once the next modal dialog is up; a dialog still open afterwards is closed, so a
    // failed step cannot hang the test. Returns at once; the caller then opens the dialog.
    static void WennOffen(std::function<void(QDialog&)> actions) {
        QTimer::singleShot(0, [actions] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d) {
                ADD_FAILURE() << "kein modaler Dialog offen";
                return;
            }
            QPointer<QDialog> p(d);
            // Focus events reach only the active window.
            QApplication::setActiveWindow(d);
            actions(*d);
            if (p && p->isVisible()) p->done(0);
        });
    }

    // The component of a dialog by objectName (the test fails when it is missing).
    template <class T> static T* K(QWidget& d, const char* name) {
        T* w = d.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static void Klick(QWidget& d, const char* name) {
        if (auto* b = K<QAbstractButton>(d, name)) b->click();
    }
    // Key presses with the characters of the text (also non-ASCII ones).
    static void Tasten(QWidget* w, const QString& text) {
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &release);
        }
    }
    // Types into an edit as a user does (the binder writes the field), then leaves it.
    static void Tippen(QWidget& d, const char* name, const QString& text) {
        auto* e = K<QLineEdit>(d, name);
        if (!e) return;
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        Tasten(e, text);
    }
    static void Verlassen(QWidget& d, const char* name) {
        auto* e = K<QWidget>(d, name);
        if (!e) return;
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(e, &out);
    }

    // A cell typed while another connection holds its row: the cell keeps the value and the box names
    // the other user's work; a click on `knopf` (a save) while the row is held is refused the same way
    // and keeps it; then the other connection lets the row go.
    void ZelleGegenGehalteneZeile(QWidget& d, QAbstractItemModel* m, const QModelIndex& zelle,
                                  const QString& wert, const QString& anzeige, const char* knopf,
                                  testsupport::TestDatabase::Conn& anderer) {
        const qsizetype vorher = boxen.count();
        m->setData(zelle, wert, Qt::EditRole);
        ASSERT_EQ(boxen.count(), vorher + 1);
        EXPECT_TRUE(boxen.last().Text.contains("bleiben erhalten")) << boxen.last().Text.toStdString();
        EXPECT_EQ(zelle.data(Qt::DisplayRole).toString(), anzeige);
        Klick(d, knopf);
        ASSERT_EQ(boxen.count(), vorher + 2);
        EXPECT_TRUE(boxen.last().Text.startsWith("Die Daten konnten nicht gespeichert werden."));
        EXPECT_TRUE(boxen.last().Text.contains("bleiben erhalten")) << boxen.last().Text.toStdString();
        EXPECT_EQ(zelle.data(Qt::DisplayRole).toString(), anzeige);
        anderer.tr->Rollback();
    }

    // House 997 the current house, its landlord the current one.
    void Haus997() {
        Vars->iAktObj = 997;
        Vars->iAnzObj = 1;
        Vars->iAktVerw = Wert(QStringLiteral("select verwnr from objekte where onr = 997")).toInt();
        iMieterSortierung = 1;
        Vars->StatusLoad();
    }
    // The house dialog on the current house.
    static void Haus(std::function<void(THStammDlg&)> actions) {
        THStammDlg dlg;
        dlg.mBearbeiten();
        WennOffen([&](QDialog&) { actions(dlg); });
        dlg.exec();
    }
    // The landlords' dataset on every landlord, by name.
    static TIBDataSet& Vermieter() {
        TIBDataSet& v = Main_DM->VerwalterIBDataSet;
        v.Close();
        v.SetSelectSQL(QStringLiteral("select * from verwalter order by verwname"));
        v.Open();
        return v;
    }

    // Landlord 500, "Otto Frei", of no house.
    void Vermieter500() {
        env->data().exec(QStringLiteral("insert into VERWALTER (NR, BGRUPPE_NR, VERWNAME, VERWFIRMA) "
                                        "values (500, 0, 'Otto Frei', 'Frei GmbH')"));
    }
    // The landlords' dataset in edit on landlord 500.
    static void Vermieter500Bearbeiten() {
        TIBDataSet& v = Vermieter();
        ASSERT_TRUE(v.Locate(QStringLiteral("NR"), 500));
        v.Edit();
    }
    // Stock account 9001 (a bank account) of no house, with the given short name.
    void Bank9001(const QString& kurzbez) {
        env->data().exec(
            QStringLiteral("insert into BANKEN (NR, ART, KURZBEZ, BEZEICHNUNG, INHABER, IBAN, KSTAND) "
                           "values (9001, 0, '%1', 'Testbank', 'Inhaber', "
                           "'DE89 3704 0044 0532 0130 00', 0)")
                .arg(kurzbez));
    }

    // What another connection sees: only committed rows.
    QVariant Wert(const QString& sql) {
        auto c = env->data().connectAgain();
        TIBQuery q(c.db.get(), c.tr.get());
        q.SetSQL(sql);
        q.Open();
        return q.Eof() ? QVariant() : q.Fields(0).Value();
    }
    int Anzahl(const QString& sql) { return env->data().scalar(sql).toInt(); }
    // The dialog on the resident of account knr of house 997 (the main window's "Bearbeiten").
    void Bearbeiten(int knr, std::function<void(QDialog&)> actions) {
        Vars->UpdateBewListe(2, iMieterSortierung);
        Vars->iAktKNR = knr;
        Vars->iAktEinh =
            Anzahl(QStringLiteral("select enr from bewohner where onr = 997 and knr = %1").arg(knr));
        Vars->iBewNr =
            Anzahl(QStringLiteral("select bewnr from bewohner where onr = 997 and knr = %1").arg(knr));
        TBewEditDlg dlg;
        dlg.bBearbeiten = true;
        WennOffen(std::move(actions));
        dlg.exec();
    }

    QTemporaryDir iniDir;
    std::unique_ptr<testsupport::CoreEnv> env;
    TMsgDlgRecorder boxen;
};

} // namespace mdtest
