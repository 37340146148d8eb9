// The standard dialogs in German, where the save dialog opens, and message boxes whose long lines wrap.

#include "platform/ui/FileDlg.h"
#include "platform/ui/MsgDlg.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Runs real dialogs modally and looks into them from inside: a zero-delay timer is queued before
// the blocking call, fires in the dialog's own event loop, copies texts and sizes into locals and
// closes the dialog; the checks follow once the call has returned. The suffix test opens no window
// but lets a responder answer in place of the dialog, so that what ShowSaveDialog does to the
// answer can be checked alone. That responder stays set until it is replaced, so the test clears
// it at its end.
TEST(StandardDialoge, SpeakGermanAndTheSaveDialogOpensInTheDocumentsFolder) {
    ASSERT_TRUE(QtUebersetzungLaden());
    QTemporaryDir dokumente;
    qputenv("TARVION_DOCUMENTS_DIR", dokumente.path().toLocal8Bit());
    QString ordner, abbrechen, suchenIn, speichern;
    QTimer::singleShot(0, [&] {
        auto* f = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(f);
        ordner = f->directory().absolutePath();
        auto* box = f->findChild<QDialogButtonBox*>();
        ASSERT_TRUE(box);
        abbrechen = box->button(QDialogButtonBox::Cancel)->text();
        speichern =
            box->button(QDialogButtonBox::Save) ? box->button(QDialogButtonBox::Save)->text() : QString();
        if (auto* l = f->findChild<QLabel*>("lookInLabel")) suchenIn = l->text();
        // Rejecting ends the modal loop; without it ShowSaveDialog would not return. It is also
        // what makes Accepted false below.
        f->reject();
    });
    TSaveDialogRequest req;
    req.Title = "Speichern unter";
    req.Filters = QStringList{"Adobe PDF Files (*.pdf)"};
    req.DefaultExt = "pdf";
    req.FileName = "Mieterliste";
    EXPECT_FALSE(ShowSaveDialog(req).Accepted);
    qunsetenv("TARVION_DOCUMENTS_DIR");
    EXPECT_EQ(ordner, QDir(dokumente.path()).absolutePath());
    EXPECT_EQ(abbrechen, "Abbrechen");
    // The button text may carry an ampersand marking its shortcut key, which is dropped before
    // comparing. A dialog without a Save button leaves the text empty and fails here.
    EXPECT_EQ(speichern.remove('&'), "Speichern");
    EXPECT_EQ(suchenIn, "Suchen in:");
}

// The file chosen takes the suffix of the chosen type: a name without one, or with another type's, gets
// it; a name with a suffix of no type keeps it and gets the type's added.
TEST(StandardDialoge, TheSavedFileTakesTheSuffixOfTheChosenType) {
    TSaveDialogRequest req;
    req.Filters = QStringList{"Adobe PDF Files (*.pdf)", "Rich Text Format (*.rtf)",
                              "HyperText Markup Language (*.htm)", "Text Dokument (*.txt)"};
    req.DefaultExt = "pdf";
    // The filter number counts from 1 in the order of req.Filters, so 2 is the rtf entry and 4 the
    // txt entry. The default suffix pdf stays the same throughout, which shows that the chosen
    // type decides and not DefaultExt.
    const struct {
        const char* gewaehlt;
        int filter;
        const char* datei;
    } faelle[] = {
        {"/tmp/Objektliste", 2, "/tmp/Objektliste.rtf"},
        {"/tmp/Objektliste", 4, "/tmp/Objektliste.txt"},
        {"/tmp/Objektliste", 1, "/tmp/Objektliste.pdf"},
        {"/tmp/Objektliste.pdf", 2, "/tmp/Objektliste.rtf"},
        {"/tmp/Objektliste.RTF", 2, "/tmp/Objektliste.RTF"},
        {"/tmp/x.xhtml.htm", 3, "/tmp/x.xhtml.htm"},
        {"/tmp/Abrechnung 2026.01", 4, "/tmp/Abrechnung 2026.01.txt"},
    };
    for (const auto& f : faelle) {
        SetSaveDialogResponder([&](const TSaveDialogRequest&) {
            TSaveDialogResult r;
            r.Accepted = true;
            r.FileName = f.gewaehlt;
            r.FilterIndex = f.filter;
            return r;
        });
        const TSaveDialogResult r = ShowSaveDialog(req);
        EXPECT_EQ(r.FileName, f.datei) << f.gewaehlt << " " << f.filter;
        EXPECT_EQ(r.FilterIndex, f.filter);
    }
    SetSaveDialogResponder({});
}

// A box keeps well inside the screen: a line longer than that wraps and shows whole, short lines stay as
// they are.
TEST(Meldung, LongLinesWrapAndShowWhole) {
    const QString lang =
        "Der aufgerufene Link kann nicht geöffnet werden, entweder ist dieser nicht erreichbar "
        "oder der Computer ist nicht mit dem Internet verbunden bzw. Tarvion darf wegen Ihrer "
        "Firewall keine Links öffnen.";
    const QRect wa = QGuiApplication::primaryScreen()->availableGeometry();
    struct Fall {
        QString text;
        bool umbrochen;
    } faelle[] = {{lang, true}, {"Die Datenbank wurde erfolgreich bereinigt.", false}};
    for (const Fall& f : faelle) {
        // Starts as the opposite of what is expected, so the check fails if the timer never
        // reached the label.
        bool umbrochen = !f.umbrochen, ganz = false;
        QSize groesse;
        QTimer::singleShot(0, [&] {
            auto* dlg = QApplication::activeModalWidget();
            ASSERT_TRUE(dlg);
            auto* l = dlg->findChild<QLabel*>("Message");
            ASSERT_TRUE(l);
            umbrochen = l->wordWrap();
            // Whole means high enough for the text at the width the label really got, and not
            // narrower than its own minimum.
            ganz = l->height() >= l->heightForWidth(l->width()) && l->width() >= l->minimumSizeHint().width();
            groesse = dlg->size();
            dlg->close();
        });
        TMsgDlgRequest req = TMsgDlgRequest::Make(f.text, TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
        DefaultMsgDlgResponder(req);
        EXPECT_EQ(umbrochen, f.umbrochen) << f.text.toStdString();
        EXPECT_TRUE(ganz) << f.text.toStdString();
        // The limit is two thirds of the usable screen width plus 100 pixels: 1380 on a screen
        // 1920 wide.
        EXPECT_LE(groesse.width(), wa.width() * 2 / 3 + 100) << f.text.toStdString();
    }
}

} // namespace
