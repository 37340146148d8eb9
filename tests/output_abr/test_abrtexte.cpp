// The house's letter texts through the statement dialog of the main window (acceptance driver): what
// the user leaves alone stays as stored, byte for byte, whether the dialog is cancelled or confirmed;
// a typed line joins the text with the text's own line breaks.

#include "tests/support/DriveOrdner.h"

#include <gtest/gtest.h>

namespace {

class AbrTexte : public ::testing::Test, protected testsupport::TDriveOrdner {
protected:
    void SetUp() override {
        ASSERT_TRUE(Anlegen(true));
        // Texts as the earlier version and the import store them: CR LF between the lines, one with a
        // final break, one of a single line; options with only two values.
        exec("update OBJEKTE set ABRNKEINLTEXT = 'Zeile1' || ascii_char(13) || ascii_char(10) || 'Zeile2', "
             "ABRNKABSCHLTEXTGUTH = 'Guthaben1' || ascii_char(13) || ascii_char(10) || 'Guthaben2' || "
             "ascii_char(13) || ascii_char(10), ABRNKABSCHLTEXTNACHZ = 'Nachzahlung', ABRCBWERTE = '1;0' "
             "where ONR = 997");
        vorher = stand();
    }

    // The three texts with their control characters made visible, the options and the row's version,
    // joined by " | ".
    QString stand() const {
        QStringList l;
        for (const char* c : {"ABRNKEINLTEXT", "ABRNKABSCHLTEXTGUTH", "ABRNKABSCHLTEXTNACHZ", "ABRCBWERTE",
                              "RDB$RECORD_VERSION"})
            l << scalar(QString("select %1 from OBJEKTE where ONR = 997").arg(c))
                     .toString()
                     .replace("\r", "<CR>")
                     .replace("\n", "<LF>");
        return l.join(" | ");
    }

    void fahren(const QStringList& schritte) {
        const testsupport::DriveLauf l = drive(schritte);
        ASSERT_EQ(l.rc, 0) << l.err.toStdString() << l.out.join('\n').toStdString();
    }

    QString vorher;
};

TEST_F(AbrTexte, OpenedAndCancelledOrConfirmedUnchangedTheTextsStayAsStored) {
    ASSERT_TRUE(vorher.startsWith("Zeile1<CR><LF>Zeile2 | Guthaben1<CR><LF>Guthaben2<CR><LF> | Nachzahlung | "
                                  "1;0 | "))
        << vorher.toStdString();
    fahren({"command", "Abrechnung/Abrechnung erstellen", "click", "BtnCancel"});
    // Not even written again: the row keeps its version.
    EXPECT_EQ(stand().toStdString(), vorher.toStdString());
    fahren({"command", "Abrechnung/Abrechnung erstellen", "click", "IncAllBtn", "click", "OKBtn", "close"});
    EXPECT_EQ(stand().toStdString(), vorher.toStdString());
}

TEST_F(AbrTexte, ATypedLineJoinsTheTextWithItsOwnLineBreaks) {
    fahren({"command", "Abrechnung/Abrechnung erstellen", "key", "BEinlMemo", "Ctrl+End", "type", ".",
            "\nZeile3", "click", "BtnCancel"});
    // The other texts as they were.
    EXPECT_EQ(stand().section(" | ", 0, 2).toStdString(),
              ("Zeile1<CR><LF>Zeile2<CR><LF>Zeile3 | " + vorher.section(" | ", 1, 2)).toStdString());
}

} // namespace
