// Message boxes through the responder, the real dialog, the end-of-program box and the form helpers.

#include "VarsEnv.h"
#include "tests/support/TestHttpServer.h"

#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

using B = TMsgDlgBtn;

// These tests need no database: the global state alone.
class MsgDlg : public ::testing::Test {
protected:
    // Replaces the two actions that would reach outside the test: ending the program is noted as
    // an exit code, and a link to be opened is noted as text. Answering true tells the caller that
    // the link was opened.
    void SetUp() override {
        varstest::app();
        vars = std::make_unique<TVars>();
        SetProgramTerminator([this](int code) { ends << code; });
        SetUrlOpener([this](const QString& url) {
            opened << url;
            return true;
        });
    }
    // Both functions hold a pointer to this fixture, which is destroyed after the test, so they
    // must be taken out first.
    void TearDown() override {
        SetProgramTerminator({});
        SetUrlOpener({});
    }
    std::unique_ptr<TVars> vars;
    // Exit codes in the order in which the program was told to end; empty means that it stayed.
    QList<int> ends;
    QStringList opened;
};

TEST_F(MsgDlg, RecorderSeesTextTypeButtonsAndAnswers) {
    // While the recorder lives, it answers the boxes from its list and keeps the requests, so no
    // window opens and the call returns at once.
    TMsgDlgRecorder rec({mrNo});
    EXPECT_EQ(vars->MyMessageDlg("Wirklich?", TMsgDlgType::mtConfirmation, {B::mbNo, B::mbYes}, 0), mrNo);
    ASSERT_EQ(rec.count(), 1);
    EXPECT_EQ(rec.last().Text, QStringLiteral("Wirklich?"));
    EXPECT_EQ(rec.last().Type, TMsgDlgType::mtConfirmation);
    // No title was given: the caption follows from the type of the box.
    EXPECT_EQ(rec.last().Title, QStringLiteral("Bestätigen"));
    EXPECT_TRUE(rec.last().StayOnTop);
    // The buttons come in the dialog's fixed order whatever order they were given in.
    EXPECT_EQ(rec.last().Captions(), QStringList({"Ja", "Nein"}));
    // Yes was passed second but stands first, and its result moved along with its caption.
    EXPECT_EQ(rec.last().Buttons[0].ModalResult, mrYes);
}

TEST_F(MsgDlg, CaptionsRelabelTheButtonsInOrder) {
    TMsgDlgRecorder rec;
    // Captions are matched to buttons by position. A surplus one ("Drei" for two buttons) is
    // ignored, and buttons without one keep their standard text: "Weiter" for three buttons leaves
    // "Abbrechen" and "Schließen".
    vars->MyMessageDlg("x", TMsgDlgType::mtWarning, {B::mbYes, B::mbNo}, 0, {"Löschen", "Behalten"});
    EXPECT_EQ(rec.last().Captions(), QStringList({"Löschen", "Behalten"}));
    vars->MyMessageDlg("x", TMsgDlgType::mtWarning, {B::mbYes, B::mbNo}, 0, {"Eins", "Zwei", "Drei"});
    EXPECT_EQ(rec.last().Captions(), QStringList({"Eins", "Zwei"}));
    vars->MyMessageDlg("x", TMsgDlgType::mtWarning, {B::mbOK, B::mbCancel, B::mbClose}, 0, {"Weiter"});
    EXPECT_EQ(rec.last().Captions(), QStringList({"Weiter", "Abbrechen", "Schließen"}));
}

TEST_F(MsgDlg, VistaDialogJoinsTheTextsAndKeepsTheStandardCaptionForABlankTitle) {
    TMsgDlgRecorder rec;
    // A title of blanks counts as none, so the caption of the type is used. The head and the
    // content become one text with two carriage returns between them.
    vars->MyMessageVistaDlg("Kopf", "Inhalt", "   ", TMsgDlgType::mtInformation, {B::mbOK}, 0);
    EXPECT_EQ(rec.last().Text, QStringLiteral("Kopf\r\rInhalt"));
    EXPECT_EQ(rec.last().Title, QStringLiteral("Information"));
    // A real title is trimmed and wins over the caption of the error type.
    vars->MyMessageVistaDlg("Kopf", "Inhalt", "  Sicherung ", TMsgDlgType::mtError, {B::mbOK}, 0);
    EXPECT_EQ(rec.last().Title, QStringLiteral("Sicherung"));
}

TEST_F(MsgDlg, LinkBoxShowsLinkAndCheckBoxOnlyWhenGiven) {
    TMsgDlgRecorder rec;
    // The address alone does not show a link: its text is empty, so the link text stays empty. The
    // empty first argument likewise leaves out the check box.
    vars->MsgDlgMitLink("", "Text", "Titel", "", "https://example.invalid/");
    EXPECT_TRUE(rec.last().LinkText.isEmpty());
    EXPECT_TRUE(rec.last().CheckBoxText.isEmpty());
    EXPECT_EQ(rec.last().Title, QStringLiteral("Titel"));
    EXPECT_EQ(rec.last().Captions(), QStringList({"OK"}));
    vars->MsgDlgMitLink("Hinweis1", "Text", "Titel", "Mehr dazu", "https://example.invalid/x");
    EXPECT_EQ(rec.last().LinkText, QStringLiteral("Mehr dazu"));
    EXPECT_EQ(rec.last().Link, QStringLiteral("https://example.invalid/x"));
    EXPECT_EQ(rec.last().CheckBoxText, QStringLiteral("Diesen Hinweis nicht mehr anzeigen. "));
}

TEST_F(MsgDlg, AppTermEndsTheProgramAsItsArgumentsSay) {
    // A refused port: the link check fails at once and shows its notice.
    const QString link = QStringLiteral("http://127.0.0.1:1/service.run");
    // Expected result for an answer and the two switches. With pInfo 0 all three answers end the
    // program. With pInfo 1 and pService set, none does while the link fails. With pInfo 1 alone,
    // Cancel ends it and OK does not. Close is the answer that tries the link, so it adds the
    // failure notice: one box plus one notice makes 2.
    struct Case {
        int answer;
        int pInfo;
        bool pService;
        bool ends;
        int boxes; // the box itself plus the notices
    } cases[] = {
        {mrOk, 0, false, true, 1},
        {mrCancel, 0, false, true, 1},
        {mrClose, 0, false, true, 2},
        // The service file whose link fails: its notice, no announcement, the program stays.
        {mrOk, 1, true, false, 1},
        {mrCancel, 1, true, false, 1},
        {mrClose, 1, true, false, 2},
        {mrCancel, 1, false, true, 1},
        {mrOk, 1, false, false, 1},
    };
    for (const Case& c : cases) {
        // A new recorder for each row makes the count start at zero; the list of exit codes
        // belongs to the fixture and has to be cleared by hand.
        TMsgDlgRecorder rec({c.answer});
        ends.clear();
        vars->AppTerm("Bitte aktualisieren.", link, {"Später", "Herunterladen"}, c.pInfo, c.pService);
        EXPECT_EQ(!ends.isEmpty(), c.ends) << c.answer << " " << c.pInfo << " " << c.pService;
        // Stops the test on a wrong count, so that the first request is not looked up in an empty
        // list.
        ASSERT_EQ(rec.count(), c.boxes) << c.answer << " " << c.pInfo << " " << c.pService;
        // The first request is the box itself; the last one may already be the notice about the
        // link.
        EXPECT_EQ(rec.requests()[0].Captions(), QStringList({"Später", "Herunterladen"}));
        if (c.answer == mrClose)
            EXPECT_TRUE(rec.last().Text.startsWith("Der aufgerufene Link kann nicht geöffnet werden"));
    }
    // Covers all rows: a link that failed its check was never handed to the opener.
    EXPECT_TRUE(opened.isEmpty());

    // A link that answers: the download starts, then it is announced and the program ends.
    testsupport::TestHttpServer server;
    server.Route("/service.run", testsupport::HttpResponse::Text(200, "MZ"));
    // Two boxes are expected, so two answers are scripted: Close starts the download and OK
    // confirms the announcement that the program is closing.
    TMsgDlgRecorder rec({mrClose, mrOk});
    ends.clear();
    vars->AppTerm("Bitte aktualisieren.", server.Url("/service.run"), {"Später", "Herunterladen"}, 1, true);
    EXPECT_EQ(opened, QStringList({server.Url("/service.run")}));
    ASSERT_EQ(rec.count(), 2);
    EXPECT_TRUE(rec.last().Text.startsWith("Tarvion wird nun geschlossen"));
    // Compares the whole list, so the program must have been ended exactly once and with code 0.
    EXPECT_EQ(ends, QList<int>{0});
}

// The real dialog: German buttons, the pressed button's result, closing the window gives Cancel.
TEST_F(MsgDlg, RealDialogAnswersWithThePressedButton) {
    QStringList seen;
    // Must be called before the dialog is opened, because MyMessageDlg returns only after an
    // answer. The zero timer waits in the queue until the dialog's own event loop runs and then
    // finds it as the active modal widget. The caption is copied into the timer's function, since
    // press has returned by then.
    auto press = [&](const QString& caption) {
        QTimer::singleShot(0, [&seen, caption] {
            auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dlg);
            seen.clear();
            for (auto* b : dlg->findChildren<QPushButton*>())
                seen << b->text();
            // An empty caption stands for closing the window without pressing a button.
            if (caption.isEmpty()) {
                dlg->reject();
                return;
            }
            for (auto* b : dlg->findChildren<QPushButton*>())
                if (b->text() == caption) b->click();
        });
    };
    press("Nein");
    EXPECT_EQ(vars->MyMessageDlg("Frage", TMsgDlgType::mtConfirmation, {B::mbYes, B::mbNo}, 0), mrNo);
    EXPECT_EQ(seen, QStringList({"Ja", "Nein"}));
    press("");
    // This dialog has no Cancel button, yet rejecting it still gives mrCancel and not the result
    // of its Close button.
    EXPECT_EQ(vars->MyMessageDlg("Schluss", TMsgDlgType::mtConfirmation, {B::mbOK, B::mbClose}, 0), mrCancel);
    EXPECT_EQ(seen, QStringList({"OK", "Schließen"}));
    press("Abbrechen");
    EXPECT_EQ(vars->MyMessageDlg("Weiter?", TMsgDlgType::mtWarning, {B::mbOK, B::mbCancel}, 0), mrCancel);
}

// Enter answers with the default button: the first one unless the caller names another.
TEST_F(MsgDlg, EnterPressesTheDefaultButtonOfTheRealDialog) {
    // Queued ahead of the dialog like the button press above, but it sends a real key, so the
    // dialog itself decides which button Return means.
    auto enter = [] {
        QTimer::singleShot(0, [] {
            QWidget* dlg = QApplication::activeModalWidget();
            ASSERT_TRUE(dlg);
            // The key goes to the control with the focus, as it would from a keyboard, or to the
            // dialog if none has it.
            QWidget* target = dlg->focusWidget() ? dlg->focusWidget() : dlg;
            QTest::keyClick(target, Qt::Key_Return);
        });
    };
    enter();
    EXPECT_EQ(vars->MyMessageDlg("Frage", TMsgDlgType::mtWarning, {B::mbYes, B::mbNo}, 0), mrYes);
    enter();
    // The empty list keeps the standard captions; the last argument names the default button by
    // its result, here the second button instead of the first.
    EXPECT_EQ(vars->MyMessageDlg("Frage", TMsgDlgType::mtWarning, {B::mbYes, B::mbNo}, 0, {}, mrNo), mrNo);
    enter();
    EXPECT_EQ(vars->MyMessageDlg("Frage", TMsgDlgType::mtWarning, {B::mbOK, B::mbCancel}, 0, {}, mrCancel),
              mrCancel);
}

TEST_F(MsgDlg, EscapeIsRefusedWhileAListIsDroppedDown) {
    // Without a dialog there is no open list that could object, so the answer is yes.
    EXPECT_TRUE(TVars::mEscDarfDialogSchliessen(nullptr));
    QDialog dlg;
    auto* cb = new QComboBox(&dlg);
    cb->addItems({"a", "b"});
    (new QVBoxLayout(&dlg))->addWidget(cb);
    dlg.show();
    cb->setFocus();
    // Lets the showing and the change of focus take effect before the question is asked.
    QApplication::processEvents();
    EXPECT_TRUE(TVars::mEscDarfDialogSchliessen(&dlg));
    cb->showPopup();
    QApplication::processEvents();
    // While the list is open, Escape is meant for the list; closing the dialog now would take the
    // whole form away with it.
    EXPECT_FALSE(TVars::mEscDarfDialogSchliessen(&dlg));
    cb->hidePopup();
    QApplication::processEvents();
    // The answer follows the present state of the list, so it turns back to yes once the list is
    // closed.
    EXPECT_TRUE(TVars::mEscDarfDialogSchliessen(&dlg));
}

TEST_F(MsgDlg, FormsAreCreatedOnceAndReleased) {
    QLabel* form = nullptr;
    TVars::pFormRelease(form); // nothing to release
    TVars::pCreateForm(form);
    ASSERT_TRUE(form);
    QLabel* first = form;
    // A pointer that is already set is kept: a second call must not build another form and lose
    // the first.
    TVars::pCreateForm(form);
    EXPECT_EQ(form, first);
    // The release clears the form pointer itself, so a second, guarded one is needed to watch the
    // object; it turns null when the object is deleted.
    QPointer<QLabel> watch(form);
    form->show();
    TVars::pFormRelease(form);
    EXPECT_EQ(form, nullptr);
    // The object still exists here, hidden but not yet deleted, which is why it can be asked.
    EXPECT_FALSE(watch->isVisible());
    // The deletion is only posted by the release. No event loop runs in the test, so the pending
    // deletions are carried out by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull());
}

} // namespace

namespace {

TEST_F(MsgDlg, EnterMovesToTheNextControl) {
    QDialog dlg;
    auto* a = new QLineEdit(&dlg);
    auto* b = new QLineEdit(&dlg);
    auto* l = new QVBoxLayout(&dlg);
    l->addWidget(a);
    l->addWidget(b);
    dlg.show();
    a->setFocus();
    QApplication::processEvents();
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    // The return value tells whether the key was used up. A letter is not, so it can go on to the
    // edit field, and the focus stays.
    EXPECT_FALSE(TVars::mNextTab(a, &other, &dlg));
    EXPECT_EQ(dlg.focusWidget(), a);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Return is used up and moves the focus on to the second field.
    EXPECT_TRUE(TVars::mNextTab(a, &enter, &dlg));
    EXPECT_EQ(dlg.focusWidget(), b);
}

TEST_F(MsgDlg, FolderChooserGivesTheFolderWithASeparator) {
    QTemporaryDir dir;
    // Preset to show that a cancelled choice leaves the caller's variable untouched.
    QString chosen = "unverändert";
    QString title;
    auto answer = [&title](bool accept) {
        QTimer::singleShot(50, [&title, accept] {
            auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dlg);
            title = dlg->windowTitle();
            // Called by name through Qt's meta-object, because accept is protected in QFileDialog
            // and cannot be called directly from here.
            QMetaObject::invokeMethod(dlg, accept ? "accept" : "reject");
        });
    };
    answer(false);
    EXPECT_FALSE(vars->BrowseForFolder("egal", dir.path(), chosen, true, 1));
    EXPECT_EQ(chosen, QStringLiteral("unverändert"));
    // In mode 1 the window has its fixed title; the text "egal" passed by the caller does not
    // appear there.
    EXPECT_EQ(title, QStringLiteral("Verzeichnis auswählen ..."));
    answer(true);
    EXPECT_TRUE(vars->BrowseForFolder("egal", dir.path(), chosen, true, 1));
    // The separator is added to the chosen path, so callers can append a file name directly.
    EXPECT_EQ(chosen, dir.path() + '/');
}

// The archive chooser shows each archive's whole name, with the date and time in its middle: the name
// column is as wide as the longest name and a name that does not fit loses its start, not its middle.
TEST_F(MsgDlg, ArchiveChooserShowsTheWholeNames) {
    QTemporaryDir dir;
    const QStringList namen{"TARVION_Muster-Mietshaus_Veilchenstrasse_10_18.12.2026_00.33.18.123.zip",
                            "TARVION_17.12.2026_23.59.59.999.zip"};
    for (const QString& n : namen) {
        QFile f(dir.filePath(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A failed assertion leaves only the timer's function, not the test. This flag, set after the
    // last check, proves that the checks ran to their end.
    bool geprueft = false;
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dlg);
        auto* model = dlg->findChild<QFileSystemModel*>();
        // "treeView" is the name Qt gives the detail list in its own file dialog; a native dialog
        // would have no such child.
        auto* tree = dlg->findChild<QTreeView*>("treeView");
        ASSERT_TRUE(model && tree);
        ASSERT_TRUE(tree->isVisible());
        // the folder is read by a thread of the model: its rows come as events
        const QModelIndex wurzel = model->index(dir.path());
        while (model->rowCount(wurzel) < namen.size())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // One more round handles what the last rows have queued, so that the widths are measured
        // afterwards.
        QCoreApplication::processEvents();
        // Cutting in the middle would hide the date and time, cutting on the right the end of the
        // name. Cutting on the left remains allowed.
        EXPECT_NE(tree->textElideMode(), Qt::ElideMiddle);
        EXPECT_NE(tree->textElideMode(), Qt::ElideRight);
        for (const QString& n : namen) {
            SCOPED_TRACE(n.toStdString());
            const QModelIndex i = model->index(dir.filePath(n));
            ASSERT_EQ(i.data().toString(), n);
            // the text beside the icon and the cell's margins
            EXPECT_GE(tree->columnWidth(0),
                      tree->fontMetrics().horizontalAdvance(n) + tree->iconSize().width());
        }
        geprueft = true;
        dlg->reject();
    });
    QString chosen;
    // Mode 2 chooses an archive file instead of a folder. The timer's function rejects the dialog
    // after its checks, hence false.
    EXPECT_FALSE(vars->BrowseForFolder("Sicherungsdatei auswählen", dir.path(), chosen, true, 2));
    EXPECT_TRUE(geprueft);
}

} // namespace
