// The standard dialogs in German, and where the save dialog opens.

#include "platform/ui/FileDlg.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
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

} // namespace
