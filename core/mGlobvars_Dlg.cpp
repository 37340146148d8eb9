// Message boxes, the link check and the form helpers of the global state object.

#include "core/mGlobvars.h"
#include "core/mcamain.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPlainTextEdit>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>
#include <QWidgetAction>

namespace {

// Works on a copy of the widget's palette, so roles not named here keep their colours. Labels draw
// with WindowText and entry fields with Text, which is why both get clFontColor; withBase also
// colours the background of a field.
void setTextColours(QWidget* w, bool withBase) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, clFontColor);
    p.setColor(QPalette::Text, clFontColor);
    if (withBase) p.setColor(QPalette::Base, clControlColor);
    w->setPalette(p);
}

// Takes its settings from the grid-setup globals, so both mSetVistaFonts and
// dxBarButtonGridSetupClick bring a grid to the same state.
void applyGridLook(QTableView* tv) {
    // 24 pixels at 96 pixels per inch, scaled and rounded: 120 gives 30, 144 gives 36.
    const int rowHeight = qRound(PixelsPerInch() * 24.0 / 96.0);
    tv->verticalHeader()->setDefaultSectionSize(rowHeight);
    tv->setShowGrid(iGridLinien != 1);
    // The indicator column is the vertical header. Hiding it does not lose the row height, which
    // the header's section size still controls.
    tv->verticalHeader()->setVisible(bGridIndikator);
    tv->setAlternatingRowColors(bGridUngeradeZeilen);
}

} // namespace

int TVars::MyMessageDlg(const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx) {
    return MyMessageDlg(Msg, DlgType, Buttons, HelpCtx, {});
}

int TVars::MyMessageDlg(const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx,
                        const QStringList& ACaptions, int iDefault) {
    TMsgDlgRequest req = TMsgDlgRequest::Make(Msg, DlgType, Buttons, HelpCtx, ACaptions);
    req.DefaultResult = iDefault;
    return ShowMsgDlg(req);
}

int TVars::MyMessageVistaDlg(const QString& Msg, const QString& MsgContent, const QString& MsgTitle,
                             TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx) {
    TMsgDlgRequest req;
    // Heading and content share the one text of the box, separated by an empty line.
    req.Text = Msg + QStringLiteral("\r\r") + MsgContent;
    req.Title = MsgTitle.trimmed().isEmpty() ? DefaultTitleOf(DlgType) : MsgTitle.trimmed();
    req.Type = DlgType;
    req.Buttons = TMsgDlgRequest::MakeButtons(Buttons);
    req.HelpCtx = HelpCtx;
    return ShowMsgDlg(req);
}

void TVars::MsgDlgMitLink(const QString& sIniBlock, const QString& psText, const QString& psTitle,
                          const QString& psLinkText, const QString& psLink) {
    TMsgDlgRequest req;
    req.Text = psText;
    req.Title = psTitle;
    req.Type = TMsgDlgType::mtInformation;
    req.Buttons = TMsgDlgRequest::MakeButtons({TMsgDlgBtn::mbOK});
    req.LinkText = psLinkText;
    // A link without a caption is dropped, so the request carries an address only together with a
    // text to show for it.
    req.Link = psLinkText.isEmpty() ? QString() : psLink;
    // The state of the check box is not stored.
    if (!sIniBlock.isEmpty()) req.CheckBoxText = QStringLiteral("Diesen Hinweis nicht mehr anzeigen. ");
    ShowMsgDlg(req);
}

// pInfo is a local copy that doubles as the end flag: the last line ends the program when it is 0,
// and the branches before it may lower it from 1 to 0. With pInfo 1 and no pService, OK leaves the
// 1 and the program goes on, while Close opens the link, sets 0 and ends it.
void TVars::AppTerm(const QString& pMsg, const QString& pLink, const QStringList& pBtnNames, int pInfo,
                    bool pService) {
    // A box after which the program goes on only informs.
    const int r = MyMessageDlg(pMsg, pInfo == 1 ? TMsgDlgType::mtInformation : TMsgDlgType::mtConfirmation,
                               {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbClose}, 0, pBtnNames);
    if (r == mrCancel) {
        if (!pService && pInfo == 1) pInfo = 0;
    } else if (r == mrClose) {
        if (pService) {
            // The program stays open unless the download has really started.
            if (!mServiceDateiOeffnen(pLink, true)) return;
            // The box is modal, so the user can read what to do with the download before the
            // window closes.
            MyMessageDlg(
                QStringLiteral("Tarvion wird nun geschlossen und der Download der Service-Datei gestartet.\r"
                               "Öffnen Sie den Download-Ordner auf Ihrem PC und starten die Service-Datei "
                               "mit einem Doppelklick.\r"
                               "Nach Ausführung der Service-Datei können Sie Tarvion wieder starten."),
                TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
            // Through the main window's close: it stores the current house and the window.
            if (Main)
                Main->close();
            else
                TerminateProgram(0);
            // Without this return the code below would check and open the same link a second time,
            // and with pInfo 0 it would also call TerminateProgram after the close.
            return;
        }
        // The result of the link check decides only whether the browser opens; the end of the
        // program does not depend on it.
        if (fCheckLink(pLink, true)) OpenUrlInBrowser(pLink);
        if (pInfo == 1) pInfo = 0;
    }
    if (pInfo == 0) TerminateProgram(0);
}

// Walks the whole QObject tree below aComp and picks the treatment by class. Children that are no
// widgets are only passed through. Compound controls such as date editors get their colours
// because the recursion reaches the line edit inside them.
void TVars::mSetVistaFonts(QObject* aComp) {
    if (!aComp) return;
    if (auto* w = qobject_cast<QWidget*>(aComp)) {
        if ((qobject_cast<QDialog*>(w) || qobject_cast<QMainWindow*>(w)) && w->isWindow()) {
            // At 96 pixels per inch 12 pixels are 9 points (12 * 72 / 96). At other densities the
            // font stays as it is, since a fixed pixel size would not scale.
            if (PixelsPerInch() == 96) {
                QFont f = w->font();
                f.setPixelSize(12);
                w->setFont(f);
            }
            // Qt hides a window that is already visible when its flags change, so call this before
            // show(), or show the window again afterwards.
            w->setWindowFlag(Qt::WindowSystemMenuHint, true);
            w->setWindowFlag(Qt::WindowMinimizeButtonHint, true);
            w->setWindowFlag(Qt::WindowMaximizeButtonHint, true);
        } else if (qobject_cast<QLabel*>(w)) {
            setTextColours(w, false);
        } else if (qobject_cast<QComboBox*>(w) || qobject_cast<QLineEdit*>(w) ||
                   qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
                   qobject_cast<QTreeView*>(w)) {
            setTextColours(w, true);
        } else if (qobject_cast<QListWidget*>(w)) {
            setTextColours(w, true);
            if (PixelsPerInch() == 96) {
                QFont f = w->font();
                f.setPixelSize(12);
                w->setFont(f);
            }
        } else if (auto* tv = qobject_cast<QTableView*>(w)) {
            applyGridLook(tv);
            // Only a sort or filter proxy has these settings; a grid that shows its source model
            // directly is left alone. With them "müller" also finds "Müller", and capitals do not
            // sort apart from small letters.
            if (auto* proxy = qobject_cast<QSortFilterProxyModel*>(tv->model())) {
                proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
                proxy->setSortCaseSensitivity(Qt::CaseInsensitive);
            }
        }
    }
    for (QObject* child : aComp->children())
        mSetVistaFonts(child);
}

// aSelected is written only when the dialog is accepted; on false it keeps its old value.
bool TVars::BrowseForFolder(const QString& aCaption, const QString& sInit, QString& aSelected,
                            bool /*bSchreibrechte*/, int iArt) {
    // A folder for iArt 1, an existing file otherwise; a file given starts the file chooser in its folder.
    const QFileInfo start(sInit);
    // The caller's caption appears only in the file chooser; a folder choice has the fixed title,
    // as has an empty caption.
    QFileDialog dlg(nullptr,
                    iArt == 1 || aCaption.isEmpty() ? QStringLiteral("Verzeichnis auswählen ...")
                                                    : aCaption + QStringLiteral(" ..."),
                    iArt != 1 && start.isFile() ? start.absolutePath() : sInit);
    dlg.setObjectName(QStringLiteral("BrowseForFolderDlg"));
    // The Qt dialog is required here: the views looked up by name further down exist only in it,
    // not in the dialog of the system.
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setLabelText(QFileDialog::Accept, QStringLiteral("Auswahl"));
    if (iArt == 1) {
        dlg.selectFile(QString());
        dlg.setFileMode(QFileDialog::Directory);
        dlg.setOption(QFileDialog::ShowDirsOnly, true);
    } else {
        dlg.setFileMode(QFileDialog::ExistingFile);
        dlg.setNameFilters({QStringLiteral("Datensicherungen (*.zip)"), QStringLiteral("Alle Dateien (*)")});
        dlg.selectFile(start.isFile() ? start.fileName() : QString());
        // An archive's date and time lie in the middle of its name: the name column takes the whole
        // names (wider than the dialog: the list scrolls), and a name that is still cut loses its start.
        dlg.setViewMode(QFileDialog::Detail);
        // "treeView" and "listView" are object names inside Qt's own dialog, so a view that is not
        // found is skipped and the dialog still works.
        if (auto* tree = dlg.findChild<QTreeView*>(QStringLiteral("treeView"))) {
            tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
            tree->setTextElideMode(Qt::ElideLeft);
        }
        if (auto* list = dlg.findChild<QAbstractItemView*>(QStringLiteral("listView")))
            list->setTextElideMode(Qt::ElideLeft);
    }
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
    const QString chosen = dlg.selectedFiles().constFirst();
    // Qt returns paths with forward slashes, and a drive root already ends with one: "C:/Daten"
    // becomes "C:/Daten/", while "C:/" stays unchanged.
    if (iArt == 1)
        aSelected = chosen.endsWith(QLatin1Char('/')) ? chosen : chosen + QLatin1Char('/');
    else
        aSelected = chosen;
    return true;
}

// When this is true pFormRelease leaves the form and its pointer untouched, because no event loop
// would carry out the deferred deletion any more.
bool TVars::applicationTerminating() {
    return !QCoreApplication::instance() || QCoreApplication::closingDown();
}

// Closing first lets the form's close handling run while it is still intact. deleteLater allows a
// form to be released from one of its own handlers, as the object lives until control is back in
// the event loop. The result of close() is not used, so a form that refuses to close is deleted
// too. w must not be null.
void TVars::releaseWidget(QWidget* w) {
    if (w->isVisible()) w->close();
    w->deleteLater();
}

// Decides whether Escape may close the dialog. It climbs from the focused widget up to and
// including AForm and answers false while a drop-down list or calendar on that path is open, so
// that Escape can close the popup first. Without a form or a focused widget the answer is true.
bool TVars::mEscDarfDialogSchliessen(QWidget* AForm) {
    if (!AForm) return true;
    QWidget* w = AForm->focusWidget();
    for (; w; w = w->parentWidget()) {
        if (auto* cb = qobject_cast<QComboBox*>(w)) {
            if (cb->view() && cb->view()->isVisible()) return false;
        }
        if (auto* de = qobject_cast<QDateTimeEdit*>(w)) {
            // An editor without date sections has no calendar widget even with calendarPopup set,
            // hence the null test.
            if (de->calendarPopup() && de->calendarWidget() && de->calendarWidget()->isVisible())
                return false;
        }
        if (w == AForm) break;
    }
    return true;
}

// Follows Qt's focus chain, which is a ring, from the focused control until a suitable one is
// found or the start is reached again. Keys other than Return and Enter give false and are left to
// the caller.
bool TVars::mNextTab(QObject* /*Sender*/, QKeyEvent* Key, QWidget* Handle) {
    if (!Key || !Handle || (Key->key() != Qt::Key_Return && Key->key() != Qt::Key_Enter)) return false;
    QWidget* start = Handle->focusWidget();
    QWidget* w = start ? start->nextInFocusChain() : Handle->nextInFocusChain();
    // Without a focused control start is null and the comparison with it can never stop the loop;
    // guard then ends the walk round the ring after 10000 steps.
    for (int guard = 0; w && w != start && guard < 10000; w = w->nextInFocusChain(), ++guard) {
        // The chain runs through the whole window, so controls outside Handle must be skipped. The
        // bit test also accepts strong and wheel focus, as both include TabFocus.
        if (Handle->isAncestorOf(w) && w->isEnabled() && w->isVisible() &&
            (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            break;
        }
    }
    // Enter is consumed even when no other control can take the focus.
    Key->accept();
    return true;
}

// Built on first use and then reused. The object names are the keys by which the popup and click
// routines find the entries again; those lookups are mostly used without a null test, so a name
// must be changed in all places together.
QMenu* TVars::dxRibbonPopupMenuGridSetup() {
    if (m_gridSetupMenu) return m_gridSetupMenu;
    auto* m = new QMenu;
    m->setObjectName(QStringLiteral("dxRibbonPopupMenuGridSetup"));
    auto add = [m](const char* name, const QString& text, const QString& hint, bool checkable) {
        QAction* a = m->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        a->setCheckable(checkable);
        return a;
    };
    add("dxBarButtonGruppieren", QStringLiteral("Gruppieren"),
        QStringLiteral("Nach einer bestimmten Spalte gruppieren"), true);
    add("dxBarButtonOptimaleBreite", QStringLiteral("Spaltenbreite an Inhalt anpassen (optimale Breite)"), {},
        false);
    add("dxBarButtonSortieren", QStringLiteral("Sortieren"), {}, false);
    add("dxBarButtonFiltern", QStringLiteral("Filtern"), {}, false);
    m->addSection(QStringLiteral("Enstellungen"));
    add("dxBarButtonIndikator", QStringLiteral("Indikator anzeigen  "), {}, true);
    add("dxBarButtonGeradeZeilen", QStringLiteral("Gerade Zeilen farbig"), {}, true);
    auto* combo = new QComboBox;
    combo->setObjectName(QStringLiteral("dxBarComboGitterlinien"));
    // The order is fixed: the index is stored directly as iGridLinien, and applyGridLook relies on
    // 1 being "Keine".
    combo->addItems({QStringLiteral("Horiz. & Vertikal"), QStringLiteral("Keine"), QStringLiteral("Vertikal"),
                     QStringLiteral("Horizontal")});
    combo->setCurrentIndex(0);
    auto* wa = new QWidgetAction(m);
    wa->setObjectName(QStringLiteral("dxBarGitterlinien"));
    wa->setText(QStringLiteral("Gitterlinien"));
    wa->setDefaultWidget(combo);
    m->addAction(wa);
    m->addSeparator();
    m->addSeparator();
    m->addSection(QStringLiteral("Daten exportieren"));
    add("dxBarButtonExcel", QStringLiteral("Nach Excel"),
        QStringLiteral("Angezeigte Daten nach Excel exportieren"), false);
    add("dxBarButtonHTML", QStringLiteral("Nach HTML"),
        QStringLiteral("Angezeigte Daten nach HTML exportieren"), false);
    add("dxBarButtonXML", QStringLiteral("Nach XML"), QStringLiteral("Angezeigte Daten nach XML exportieren"),
        false);
    add("dxBarButtonTXT", QStringLiteral("Nach TXT"),
        QStringLiteral("Angezeigte Daten in das Textformat exportieren"), false);
    // The entries are refreshed at each opening, so they show the globals even if these changed
    // since the last time.
    QObject::connect(m, &QMenu::aboutToShow, this, [this] { dxRibbonPopupMenuGridSetupPopup(); });
    m_gridSetupMenu = m;
    return m;
}

// Copies the globals into the menu; dxBarButtonGridSetupClick is the way back.
void TVars::dxRibbonPopupMenuGridSetupPopup() {
    QMenu* m = dxRibbonPopupMenuGridSetup();
    m->findChild<QAction*>(QStringLiteral("dxBarButtonIndikator"))->setChecked(bGridIndikator);
    m->findChild<QAction*>(QStringLiteral("dxBarButtonGeradeZeilen"))->setChecked(bGridUngeradeZeilen);
    auto* wa = m->findChild<QWidgetAction*>(QStringLiteral("dxBarGitterlinien"));
    if (auto* combo = qobject_cast<QComboBox*>(wa->defaultWidget())) combo->setCurrentIndex(iGridLinien);
}

// Reads all three settings from the menu before touching a grid. Without a registered grid they
// are still kept in the globals and take effect the next time applyGridLook runs.
void TVars::dxBarButtonGridSetupClick() {
    QMenu* m = dxRibbonPopupMenuGridSetup();
    bGridIndikator = m->findChild<QAction*>(QStringLiteral("dxBarButtonIndikator"))->isChecked();
    bGridUngeradeZeilen = m->findChild<QAction*>(QStringLiteral("dxBarButtonGeradeZeilen"))->isChecked();
    auto* wa = m->findChild<QWidgetAction*>(QStringLiteral("dxBarGitterlinien"));
    if (auto* combo = qobject_cast<QComboBox*>(wa->defaultWidget())) iGridLinien = combo->currentIndex();
    if (!AktListGrid) return;
    // findChildren returns only descendants, so the grid itself is added in front. Table views
    // nested inside it get the same look and row height.
    QList<QTableView*> views = AktListGrid->findChildren<QTableView*>();
    views.prepend(AktListGrid);
    for (QTableView* tv : views)
        applyGridLook(tv);
}

// Both ways end in ShowMsgDlg and return its modal result.
int mMeldung(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) {
    if (Vars) return Vars->MyMessageDlg(text, type, buttons, 0);
    return ShowMsgDlg(TMsgDlgRequest::Make(text, type, buttons));
}
