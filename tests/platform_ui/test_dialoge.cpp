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
    EXPECT_EQ(speichern.remove('&'), "Speichern");
    EXPECT_EQ(suchenIn, "Suchen in:");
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
        bool umbrochen = !f.umbrochen, ganz = false;
        QSize groesse;
        QTimer::singleShot(0, [&] {
            auto* dlg = QApplication::activeModalWidget();
            ASSERT_TRUE(dlg);
            auto* l = dlg->findChild<QLabel*>("Message");
            ASSERT_TRUE(l);
            umbrochen = l->wordWrap();
            ganz = l->height() >= l->heightForWidth(l->width()) && l->width() >= l->minimumSizeHint().width();
            groesse = dlg->size();
            dlg->close();
        });
        TMsgDlgRequest req = TMsgDlgRequest::Make(f.text, TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
        DefaultMsgDlgResponder(req);
        EXPECT_EQ(umbrochen, f.umbrochen) << f.text.toStdString();
        EXPECT_TRUE(ganz) << f.text.toStdString();
        EXPECT_LE(groesse.width(), wa.width() * 2 / 3 + 100) << f.text.toStdString();
    }
}

} // namespace
