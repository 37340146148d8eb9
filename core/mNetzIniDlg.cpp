/*
 * Asks for the data needed to reach the Firebird server, checks it, tries it out and stores it.
 * mNeu and mBearbeiten are the two modal entries: both fill the controls through mLaden, run the
 * dialog and call mSpeichern after it was accepted. In between, mPruefen validates the controls,
 * mUebernehmen copies them into DBip, DBPath and sFBPort, and the tests work on those members, so
 * this order has to be kept. bLokal chooses between the server's address and the local way of
 * working, bNeu between really connecting and merely testing. Vars must exist before either entry
 * is called.
 */
#include "core/mNetzIniDlg.h"

#include "Lib/Constants.h"
#include "core/mGlobvars.h"
#include "core/mcamain.h"
#include "core/uDBFehler.h"
#include "platform/db/IBDatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QStyle>
#include <QTcpSocket>
#include <QVBoxLayout>

namespace {

// Reading in mLaden and writing in mSpeichern have to use the same key, otherwise a saved address
// would not be found again.
const QString kStart = QStringLiteral("START");
const QString kPruefen =
    QStringLiteral("Bitte überprüfen Sie die Verbindungsdaten und versuchen Sie es erneut.");
// The wait in mPortTest blocks the user interface for up to this long.
constexpr int kPortTimeoutMs = 3000;

// The credentials the main window read at start; without a main window the same deployment settings.
QString fbUser() {
    return Main ? Main->sFBUsrNm : TConstants::FirebirdUsername();
}
QString fbKey() {
    return Main ? Main->sFBUsrKy : TConstants::FirebirdPasswordBK();
}

// Accepts ASCII digits only, so a sign such as in "+5", which toInt() would take, is refused. An
// empty string passes, therefore the callers check for emptiness themselves.
bool nurZiffern(const QString& s) {
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

} // namespace

// Main and Vars may still be null here. The controls are children of the dialog and are deleted
// with it.
TmNetzIniDlg::TmNetzIniDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("mNetzIniDlg"));
    setWindowTitle(QStringLiteral("Netzwerkverbindung zum Tarvion Server-PC aufbauen"));
    // An empty port in the main window counts as not set and gives way to the deployment setting.
    sFBPort = Main && !Main->sFBPort.isEmpty() ? Main->sFBPort : TConstants::FirebirdPort();
    bLokal = Vars && !Vars->bServer;

    auto label = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    lblIPTitel = label("lblIPTitel", QStringLiteral("IP-Adresse des Server-PCs"));
    auto* ipZeile = new QHBoxLayout;
    for (int p = 0; p < 4; ++p) {
        auto* ed = new QLineEdit(this);
        ed->setObjectName(QStringLiteral("edIP%1").arg(p + 1));
        ed->setMaximumWidth(60);
        // The dialog sees the keys of the IP fields before the fields do; eventFilter passes them
        // on to edIPKeyPress.
        ed->installEventFilter(this);
        // textChanged also fires on setText(), which is why bVerteileIP exists. The index is
        // captured by value because the loop variable is gone when the signal arrives.
        connect(ed, &QLineEdit::textChanged, this, [this, p] { edIPPropertiesChange(p); });
        m_teile[p] = ed;
        // The points are not kept in members. mLaden finds them again by the name prefix
        // "lblPunkt", so the two places must agree.
        if (p > 0) ipZeile->addWidget(label(QStringLiteral("lblPunkt%1").arg(p).toLatin1().constData(), "."));
        ipZeile->addWidget(ed);
    }
    ipZeile->addStretch();
    edIP1 = m_teile[0];
    edIP2 = m_teile[1];
    edIP3 = m_teile[2];
    edIP4 = m_teile[3];
    lblIPHinweis = label("lblIPHinweis", QStringLiteral("Beispiel: 192.168.2.183"));
    lblPfadTitel = label("lblPfadTitel", QStringLiteral("Installationsordner auf dem Server-PC"));
    edPfad = new QLineEdit(this);
    edPfad->setObjectName(QStringLiteral("edPfad"));
    lblPfadHinweis = label("lblPfadHinweis", QString());
    lblPfadHinweis->setWordWrap(true);
    lblBetriebTitel = label("lblBetriebTitel", QStringLiteral("Dieser PC arbeitet als"));
    cbBetrieb = new QComboBox(this);
    cbBetrieb->setObjectName(QStringLiteral("cbBetrieb"));
    cbBetrieb->addItems({QStringLiteral("Einzelplatz"), QStringLiteral("Server-PC")});
    lblPortTitel = label("lblPortTitel", QStringLiteral("Port des Firebird-Servers"));
    edPort = new QLineEdit(this);
    edPort->setObjectName(QStringLiteral("edPort"));
    edPort->setMaximumWidth(80);
    edPort->setText(sFBPort);
    lblStatus = label("lblStatus", QString());
    lblStatus->setWordWrap(true);
    lblStatus->setHidden(true);

    OKBtn = new QPushButton(QStringLiteral("V&erbinden"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setToolTip(QStringLiteral("Verbinden"));
    TestBtn = new QPushButton(QStringLiteral("Verbindung &testen"), this);
    TestBtn->setObjectName(QStringLiteral("TestBtn"));
    TestBtn->setToolTip(QStringLiteral("Verbindung testen"));
    CancelBtn = new QPushButton(QStringLiteral("&Abbruch"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    // Enter and Escape are the dialog's own keys (keyPressEvent), whichever control has the focus.
    for (QPushButton* b : {OKBtn, TestBtn, CancelBtn}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(TestBtn, &QPushButton::clicked, this, [this] { TestBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });

    auto* knoepfe = new QHBoxLayout;
    knoepfe->addWidget(TestBtn);
    knoepfe->addStretch();
    knoepfe->addWidget(OKBtn);
    knoepfe->addWidget(CancelBtn);
    auto* haupt = new QVBoxLayout(this);
    haupt->addWidget(lblIPTitel);
    haupt->addLayout(ipZeile);
    haupt->addWidget(lblIPHinweis);
    haupt->addSpacing(8);
    haupt->addWidget(lblPfadTitel);
    haupt->addWidget(edPfad);
    haupt->addWidget(lblPfadHinweis);
    haupt->addWidget(lblBetriebTitel);
    haupt->addWidget(cbBetrieb);
    haupt->addSpacing(8);
    haupt->addWidget(lblPortTitel);
    haupt->addWidget(edPort);
    haupt->addWidget(lblStatus);
    haupt->addStretch();
    haupt->addLayout(knoepfe);
    haupt->setSizeConstraint(QLayout::SetMinimumSize);
    lblStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setMinimumWidth(460);
}

// Override cursors form a stack in the application, so a wait cursor still set by this dialog
// would outlive it.
TmNetzIniDlg::~TmNetzIniDlg() {
    if (m_busyCursor) QApplication::restoreOverrideCursor();
}

// Asks for connection data and stores it once OKBtnClick has accepted it. Cancelling returns
// mrCancel and writes nothing.
int TmNetzIniDlg::mNeu(bool pHinweis, const QString& sFehler) {
    bNeu = true;
    TestBtn->setHidden(true);
    mLaden();
    // A message already set by mLaden about an invalid stored address is more precise than the
    // general hint and is kept.
    if (pHinweis && lblStatus->text().isEmpty())
        mStatus(sFehler.isEmpty() ? kPruefen : kPruefen + QStringLiteral("\n\n") + sFehler, stFehler);
    const int r = exec() == QDialog::Accepted ? mrOk : mrCancel;
    if (r == mrOk) mSpeichern();
    return r;
}

// Changes the stored data without touching the running connection: OKBtnClick only tests here, and
// the user is told that a restart is needed.
int TmNetzIniDlg::mBearbeiten() {
    bNeu = false;
    setWindowTitle(QStringLiteral("Netzwerkverbindung bearbeiten"));
    OKBtn->setText(QStringLiteral("&Speichern"));
    OKBtn->setToolTip(QStringLiteral("Speichern"));
    OKBtn->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    // Ctrl+S takes the same path as the button, with the same checks.
    auto* speichern = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    connect(speichern, &QShortcut::activated, this, [this] { OKBtnClick(); });
    // Has to come before mLaden, which hides the button again when bLokal is set.
    TestBtn->setHidden(false);
    mLaden();
    const int r = exec() == QDialog::Accepted ? mrOk : mrCancel;
    if (r == mrOk) {
        mSpeichern();
        Vars->MyMessageDlg(
            QStringLiteral("Die Einstellungen werden erst nach einem Neustart des Programms gültig."),
            TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
    }
    return r;
}

// Fills the controls from the stored values and shows only those that matter for bLokal. The first
// argument 0 reads into DBip and DBPath; mSpeichern passes 1 to write them.
void TmNetzIniDlg::mLaden() {
    Vars->ReadWriteDBIPPath(0, kStart, DBip, DBPath);
    // While the flag is set, edIPPropertiesChange ignores the texts set here and does not try to
    // distribute them.
    bVerteileIP = true;
    for (int p = 0; p < 4; ++p)
        edIP(p)->clear();
    if (!DBip.isEmpty()) {
        const QStringList teile = DBip.split(QLatin1Char('.'));
        // "192.168.2" yields three parts and leaves all fields empty with a message. "192..2.183"
        // yields four, one of them empty, and is caught later by mPruefen.
        if (teile.size() == 4) {
            for (int p = 0; p < 4; ++p)
                edIP(p)->setText(teile[p]);
        } else {
            mStatus(QStringLiteral("Gespeicherte IP-Adresse ist ungültig, bitte neu eingeben."), stFehler);
        }
    }
    bVerteileIP = false;
    edPfad->setText(DBPath);
    edPort->setText(sFBPort);
    cbBetrieb->setCurrentIndex(TConstants::ServerPC() ? 1 : 0);
    // On the PC with the data only its way of working and the port count; a workstation sets the
    // server's address.
    for (QWidget* w : std::initializer_list<QWidget*>{lblIPTitel, edIP1, edIP2, edIP3, edIP4, lblIPHinweis,
                                                      lblPfadTitel, edPfad, lblPfadHinweis})
        w->setHidden(bLokal);
    for (QLabel* l : findChildren<QLabel*>(QRegularExpression(QStringLiteral("^lblPunkt"))))
        l->setHidden(bLokal);
    lblBetriebTitel->setHidden(!bLokal);
    cbBetrieb->setHidden(!bLokal);
    if (bLokal) TestBtn->setHidden(true);
}

// Runs after acceptance, when mUebernehmen has already filled the members. If writing the port
// fails, the way of working is not attempted, and a single warning covers both.
void TmNetzIniDlg::mSpeichern() {
    const bool ok =
        TConstants::WriteSetting(QStringLiteral("Netzwerk"), QStringLiteral("Port"), sFBPort) &&
        (!bLokal || TConstants::WriteSetting(QStringLiteral("Netzwerk"), QStringLiteral("Betrieb"),
                                             cbBetrieb->currentIndex() == 1 ? QStringLiteral("Server")
                                                                            : QStringLiteral("Einzelplatz")));
    if (!ok)
        Vars->MyMessageDlg(QStringLiteral("Die Einstellungen konnten nicht in der Datei \"") +
                               QDir::toNativeSeparators(TConstants::DeploymentFile()) +
                               QStringLiteral("\" gespeichert werden. Bitte prüfen Sie die Schreibrechte."),
                           TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}, 0);
    if (!bLokal) Vars->ReadWriteDBIPPath(1, kStart, DBip, DBPath);
}

void TmNetzIniDlg::mUebernehmen() {
    QStringList teile;
    for (int p = 0; p < 4; ++p)
        teile << QString::number(edIP(p)->text().trimmed().toInt());
    DBip = teile.join(QLatin1Char('.'));
    DBPath = edPfad->text();
    sFBPort = QString::number(edPort->text().trimmed().toInt());
}

// Collects all errors instead of stopping at the first, so the user sees them together, while
// erster remembers the first faulty control for the focus. With bLokal only the port is checked.
bool TmNetzIniDlg::mPruefen() {
    QStringList fehler;
    QWidget* erster = nullptr;
    if (bLokal) return mPortPruefen(fehler, erster);
    for (int p = 0; p < 4; ++p) {
        const QString t = edIP(p)->text().trimmed();
        // The limit of three characters applies before the conversion: "007" passes, "256" fails
        // by value and "0255" by length.
        QString f;
        if (t.isEmpty())
            f = QStringLiteral("Teil %1 der IP-Adresse fehlt.").arg(p + 1);
        else if (!nurZiffern(t) || t.size() > 3 || t.toInt() >= 256)
            f = QStringLiteral("Teil %1 der IP-Adresse muss eine Zahl von 0 bis 255 sein.").arg(p + 1);
        if (f.isEmpty()) continue;
        fehler << f;
        if (!erster) erster = edIP(p);
    }
    // The folder as the server PC itself names it: an absolute path there.
    const QString pfad = edPfad->text().trimmed();
    // The trimmed path goes back into the field because mUebernehmen takes the field's text as it
    // stands.
    edPfad->setText(pfad);
    // The minimum length of two rules out a bare "/" as well as an empty field.
    if (pfad.size() < 2 || !pfad.startsWith(QLatin1Char('/'))) {
        fehler << QStringLiteral("Bitte den Installationsordner als absoluten Pfad in der Form \"/Ordner\" "
                                 "eingeben, z. B. /srv/tarvion.");
        if (!erster) erster = edPfad;
    }
    return mPortPruefen(fehler, erster);
}

// Last step of both ways through mPruefen: adds the port error, then reports everything collected.
// A caller that passes errors must also pass the control belonging to the first one, since it
// receives the focus.
bool TmNetzIniDlg::mPortPruefen(QStringList& fehler, QWidget* erster) {
    const QString port = edPort->text().trimmed();
    // At most five digits keep toInt() far from overflow. "00080" is accepted and becomes "80" in
    // mUebernehmen; "70000" fails by value.
    if (!nurZiffern(port) || port.isEmpty() || port.size() > 5 || port.toInt() < 1 || port.toInt() > 65535) {
        fehler << QStringLiteral("Der Port muss eine Zahl von 1 bis 65535 sein.");
        if (!erster) erster = edPort;
    }
    if (!fehler.isEmpty()) {
        mStatus(fehler.join(QLatin1Char('\n')), stFehler);
        erster->setFocus();
        return false;
    }
    // Removes the message of an earlier failed attempt.
    mStatusAus();
    return true;
}

// Why the port did not answer, in the user's words (Qt's own text is English).
QString TmNetzIniDlg::mSocketGrund(int iFehler) {
    switch (static_cast<QAbstractSocket::SocketError>(iFehler)) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral(
            "Der Server-PC weist die Verbindung ab: auf diesem Port läuft dort kein "
            "Firebird-Server (er ist nicht gestartet oder arbeitet auf einem anderen Port).");
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("Der Server-PC antwortet nicht: er ist ausgeschaltet, die IP-Adresse gehört "
                              "zu keinem PC im Netzwerk, oder eine Firewall sperrt den Port.");
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("Einen PC mit dieser Adresse gibt es im Netzwerk nicht.");
    case QAbstractSocket::NetworkError:
        return QStringLiteral("Das Netzwerk ist von diesem PC aus nicht erreichbar.");
    default:
        return QStringLiteral("Die Verbindung kam nicht zustande.");
    }
}

// Checks only whether something accepts a TCP connection at the address, before a database is
// opened. It uses the member sFBPort, not the field, so mUebernehmen must have run; the range
// check there before keeps the cast to 16 bits lossless.
bool TmNetzIniDlg::mPortTest(const QString& sIP, QString& sFehler) {
    QTcpSocket s;
    s.connectToHost(sIP, static_cast<quint16>(sFBPort.toUInt()));
    if (s.waitForConnected(kPortTimeoutMs)) {
        s.disconnectFromHost();
        s.abort();
        return true;
    }
    sFehler = QStringLiteral("Der Server-PC ") + sIP + QStringLiteral(" ist auf Port ") + sFBPort +
              QStringLiteral(" nicht erreichbar.") + QStringLiteral("\r\n") +
              QStringLiteral("Bitte prüfen Sie die IP-Adresse, ob der Server-PC eingeschaltet ist und ob die "
                             "Firewall den Port freigibt.") +
              QStringLiteral("\r\n") + mSocketGrund(s.error());
    s.abort();
    return false;
}

// Opens both databases with local objects, separate from the program's own connection. Both have
// to open for the test to succeed.
bool TmNetzIniDlg::mDatenbankTest(const QString& sIP, const QString& sPath, QString& sFehler) {
    const QString basis = Vars->mDatenbankVerzeichnis(sIP, sPath, sFBPort);
    // Declared outside the try block so that the handler can name the database whose opening
    // failed.
    QString datei;
    try {
        TIBDatabase daten;
        TIBDatabase berichte;
        const QStringList params{QStringLiteral("user_name=") + fbUser(),
                                 QStringLiteral("password=") + fbKey(), QStringLiteral("lc_ctype=UTF8")};
        daten.objectName = QStringLiteral("TestDaten");
        daten.DatabaseName = basis + QStringLiteral("TARVION.FDB");
        berichte.objectName = QStringLiteral("TestBerichte");
        berichte.DatabaseName = basis + QStringLiteral("BERICHTE.FDB");
        for (TIBDatabase* db : {&daten, &berichte}) {
            db->Params = params;
            db->LoginPrompt = false;
            datei = db->DatabaseName;
            db->Open();
        }
        const bool ok = daten.Connected() && berichte.Connected();
        if (!ok) sFehler = QStringLiteral("Keine Verbindung zum Server möglich.");
        return ok;
    } catch (const std::exception& e) {
        sFehler =
            QStringLiteral("Keine Verbindung zum Server möglich. Bitte IP-Adresse und Installationsordner "
                           "prüfen.") +
            QStringLiteral("\r\n") + mDBFehlerText(e, datei);
        return false;
    }
}

// The databases are tried only if the port answered, so sFehler holds the reason of the first step
// that failed. The result text comes after mBeschaeftigt(false), which leaves the progress text
// standing.
bool TmNetzIniDlg::mVerbindungTesten() {
    QString sFehler;
    mBeschaeftigt(true);
    const bool ok = mPortTest(DBip, sFehler) && mDatenbankTest(DBip, DBPath, sFehler);
    mBeschaeftigt(false);
    if (ok)
        mStatus(QStringLiteral("Die Verbindung zum Server wurde erfolgreich geprüft."), stErfolg);
    else
        mStatus(sFehler, stFehler);
    return ok;
}

// Shows a text in the colour of its kind; an empty text hides the label.
void TmNetzIniDlg::mStatus(const QString& sText, int iArt) {
    QString t = sText;
    // The pairs must go first: replacing single "\r" before them would turn "a\r\nb" into
    // "a\n\nb", with an extra blank line.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QPalette pal = lblStatus->palette();
    const QColor farbe = iArt == stFehler   ? QColor(Qt::red)
                         : iArt == stErfolg ? QColor(0, 0x80, 0)
                                            : palette().color(QPalette::WindowText);
    pal.setColor(QPalette::WindowText, farbe);
    lblStatus->setPalette(pal);
    lblStatus->setText(t);
    lblStatus->setHidden(t.isEmpty());
    // The window grows with the text, so that no line of it is cut off.
    if (layout()) layout()->activate();
    adjustSize();
}

void TmNetzIniDlg::mStatusAus() {
    lblStatus->clear();
    lblStatus->setHidden(true);
}

// Brackets a test that blocks the event loop; each call with true needs one with false.
// m_busyCursor keeps setting and restoring the cursor in balance even if a call is repeated.
void TmNetzIniDlg::mBeschaeftigt(bool bJa) {
    OKBtn->setEnabled(!bJa);
    TestBtn->setEnabled(!bJa);
    if (bJa) {
        mStatus(QStringLiteral("Verbindung wird geprüft …"), stFortschritt);
        // Painted at once, because an ordinary update would wait for the event loop and appear
        // only after the test.
        lblStatus->repaint();
        if (!m_busyCursor) QApplication::setOverrideCursor(Qt::WaitCursor);
        m_busyCursor = true;
    } else if (m_busyCursor) {
        QApplication::restoreOverrideCursor();
        m_busyCursor = false;
    }
}

// Reached by the button, by Enter and by Ctrl+S. The keys do not pass through the button, so its
// disabled state is checked here.
void TmNetzIniDlg::OKBtnClick() {
    if (!OKBtn->isEnabled()) return;
    if (!mPruefen()) return;
    mUebernehmen();
    if (bLokal) {
        done(QDialog::Accepted);
        return;
    }
    // When editing, a failed test keeps the dialog open with the reason in the status label.
    if (!bNeu) {
        if (mVerbindungTesten()) done(QDialog::Accepted);
        return;
    }
    QString sFehler;
    bool verbunden = false;
    mBeschaeftigt(true);
    if (mPortTest(DBip, sFehler)) {
        Vars->sDatabaseName = TVars::mDatenbankVerzeichnis(DBip, DBPath, sFBPort);
        // A copy: the routine sets Vars->sDatabaseName itself.
        const QString sOrdner = Vars->sDatabaseName;
        verbunden = Vars->mConnectToDataBase(Vars->bServer, sOrdner, DBip, sFBPort, sFehler) == 1;
        // The main window receives the port only after it has led to a connection; a failed
        // attempt leaves the previous one in place.
        if (verbunden && Main) Main->sFBPort = sFBPort;
    }
    // Ends the wait cursor before the message box below opens.
    mBeschaeftigt(false);
    if (verbunden) {
        mStatusAus();
        done(QDialog::Accepted);
        return;
    }
    mStatus(kPruefen, stFehler);
    Vars->MyMessageDlg(sFehler, TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}, 0);
}

// Leaves the dialog open and stores nothing; the members it changes are written only if the dialog
// is accepted later.
void TmNetzIniDlg::TestBtnClick() {
    if (!TestBtn->isEnabled()) return;
    if (!mPruefen()) return;
    mUebernehmen();
    mVerbindungTesten();
}

void TmNetzIniDlg::CancelBtnClick() {
    done(QDialog::Rejected);
}

// Runs each time the dialog is shown. The first visible input gets the focus, which depends on
// bLokal.
void TmNetzIniDlg::FormShow() {
    lblPfadHinweis->setText(
        QStringLiteral("Pfad, wie er auf dem Server-PC selbst lautet, z. B. /srv/tarvion. "
                       "Kein eingehängtes Netzlaufwerk wie /mnt/server."));
    if (bLokal)
        cbBetrieb->setFocus();
    else
        edIP1->setFocus();
}

void TmNetzIniDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

// Enter arrives here from a focused button too, because the constructor switched off autoDefault
// and such a button passes the key on.
void TmNetzIniDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        event->accept();
        CancelBtnClick();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        OKBtnClick();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

bool TmNetzIniDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress)
        for (int p = 0; p < 4; ++p)
            if (watched == edIP(p)) return edIPKeyPress(p, static_cast<QKeyEvent*>(event));
    // Moving by mouse or Tab is the user's own choice, so a point typed afterwards counts as a
    // normal one. The setFocus() in mFokusTeil carries a different reason and keeps the mark.
    if (event->type() == QEvent::FocusIn) {
        const Qt::FocusReason grund = static_cast<QFocusEvent*>(event)->reason();
        if (grund == Qt::MouseFocusReason || grund == Qt::TabFocusReason || grund == Qt::BacktabFocusReason)
            m_selbstWeiter = -1;
    }
    return QDialog::eventFilter(watched, event);
}

// True swallows the key, false leaves it to the field. Typing "192.168": the "2" fills the first
// field and moves on, the point is swallowed without a second move, and "1" starts the second
// field. After "10." only the point moves on.
bool TmNetzIniDlg::edIPKeyPress(int p, QKeyEvent* key) {
    const QString t = key->text();
    if (t.size() != 1) return false;
    const QChar c = t[0];
    // A point typed right after the field moved on by itself is that move.
    const bool selbstWeiter = m_selbstWeiter == p;
    // The mark holds for one character only, whichever it is.
    m_selbstWeiter = -1;
    if (c == QLatin1Char('.')) {
        if (p < 3 && !selbstWeiter) mFokusTeil(p + 1);
        return true;
    }
    // Control characters such as Backspace, Enter, Escape or Ctrl+V must reach the field or the
    // dialog.
    if (c.unicode() < 32) return false;
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return true;
    QLineEdit* ed = edIP(p);
    // The digit replaces the selection, so it is allowed even in a field with three digits;
    // mFokusTeil selects the whole text for this purpose.
    if (ed->hasSelectedText()) return false;
    if (ed->text().size() >= 3) return true;
    // After the third digit the focus moves on, the digit taken first.
    if (ed->text().size() == 2 && ed->cursorPosition() == 2 && p < 3) {
        ed->insert(QString(c));
        // The digit is already inserted, so returning true below keeps the field from adding it a
        // second time.
        m_selbstWeiter = p + 1;
        mFokusTeil(p + 1);
        return true;
    }
    return false;
}

// Typed points are swallowed by edIPKeyPress, so a point in the text points to a pasted address.
// The distribution is queued, so the field can finish its own change before its text is replaced.
void TmNetzIniDlg::edIPPropertiesChange(int p) {
    if (bVerteileIP || !edIP(p)->text().contains(QLatin1Char('.'))) return;
    QMetaObject::invokeMethod(
        this, [this, p] { mVerteileIP(p); }, Qt::QueuedConnection);
}

void TmNetzIniDlg::mFokusTeil(int p) {
    edIP(p)->setFocus();
    edIP(p)->selectAll();
}

void TmNetzIniDlg::mVerteileIP(int p) {
    const QStringList teile = edIP(p)->text().trimmed().split(QLatin1Char('.'));
    if (teile.size() != 4) return;
    bVerteileIP = true;
    for (int i = 0; i < 4; ++i)
        edIP(i)->setText(teile[i].trimmed());
    bVerteileIP = false;
    edPfad->setFocus();
}
