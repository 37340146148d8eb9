/*
 * Shows message boxes, opens links in the browser and ends the program, each through a function
 * that can be replaced. A TMsgDlgRequest carries text, type and buttons to ShowMsgDlg, which hands
 * it to the installed responder or builds a modal Qt dialog, and the answer comes back as the
 * modal result of a button. Errors from opening a link are shown through the same ShowMsgDlg, so a
 * responder sees them too. TMsgDlgRecorder installs itself as the responder for its lifetime,
 * stores the requests and gives prepared answers. The replaceable functions are shared by the
 * whole process.
 */
#include "platform/ui/MsgDlg.h"

#include "platform/ui/Fenster.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>

namespace {

TMsgDlgResponder& responder() {
    static TMsgDlgResponder r;
    return r;
}

std::function<bool(const QString&)>& urlOpener() {
    static std::function<bool(const QString&)> f;
    return f;
}

std::function<void(int)>& terminator() {
    static std::function<void(int)> f;
    return f;
}

QStyle::StandardPixmap iconOf(TMsgDlgType t) {
    switch (t) {
    case TMsgDlgType::mtWarning:
        return QStyle::SP_MessageBoxWarning;
    case TMsgDlgType::mtError:
        return QStyle::SP_MessageBoxCritical;
    case TMsgDlgType::mtConfirmation:
        return QStyle::SP_MessageBoxQuestion;
    default:
        return QStyle::SP_MessageBoxInformation;
    }
}

// A button that gets the focus answers Enter (it becomes the box's default button).
class TFokusKnopf : public QObject {
protected:
    // Setting one button as default takes that role from the others in the dialog. The event
    // itself is passed on, so the button still receives its focus as usual.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::FocusIn)
            if (auto* b = qobject_cast<QPushButton*>(o)) b->setDefault(true);
        return QObject::eventFilter(o, e);
    }
};

} // namespace

QList<TMsgDlgBtn> TMsgDlgButtons::ordered() const {
    QList<TMsgDlgBtn> out;
    // The order of the enum values decides the order of the buttons, whatever order the set was
    // written in. mbClose is the upper bound, so a value placed behind it would be left out.
    for (int i = 0; i <= static_cast<int>(TMsgDlgBtn::mbClose); ++i) {
        const auto b = static_cast<TMsgDlgBtn>(i);
        if (contains(b)) out << b;
    }
    return out;
}

int ModalResultOf(TMsgDlgBtn b) {
    // There is no default branch, so a compiler can warn when a new button has no result here.
    switch (b) {
    case TMsgDlgBtn::mbYes:
        return mrYes;
    case TMsgDlgBtn::mbNo:
        return mrNo;
    case TMsgDlgBtn::mbOK:
        return mrOk;
    case TMsgDlgBtn::mbCancel:
        return mrCancel;
    case TMsgDlgBtn::mbAbort:
        return mrAbort;
    case TMsgDlgBtn::mbRetry:
        return mrRetry;
    case TMsgDlgBtn::mbIgnore:
        return mrIgnore;
    case TMsgDlgBtn::mbAll:
        return mrAll;
    case TMsgDlgBtn::mbNoToAll:
        return mrNoToAll;
    case TMsgDlgBtn::mbYesToAll:
        return mrYesToAll;
    case TMsgDlgBtn::mbHelp:
        return mrHelp;
    case TMsgDlgBtn::mbClose:
        return mrClose;
    }
    return mrNone;
}

QString DefaultCaptionOf(TMsgDlgBtn b) {
    switch (b) {
    case TMsgDlgBtn::mbYes:
        return QStringLiteral("Ja");
    case TMsgDlgBtn::mbNo:
        return QStringLiteral("Nein");
    case TMsgDlgBtn::mbOK:
        return QStringLiteral("OK");
    case TMsgDlgBtn::mbCancel:
        return QStringLiteral("Abbrechen");
    case TMsgDlgBtn::mbAbort:
        return QStringLiteral("Abbruch");
    case TMsgDlgBtn::mbRetry:
        return QStringLiteral("Wiederholen");
    case TMsgDlgBtn::mbIgnore:
        return QStringLiteral("Ignorieren");
    case TMsgDlgBtn::mbAll:
        return QStringLiteral("Alle");
    case TMsgDlgBtn::mbNoToAll:
        return QStringLiteral("Nein für alle");
    case TMsgDlgBtn::mbYesToAll:
        return QStringLiteral("Ja für alle");
    case TMsgDlgBtn::mbHelp:
        return QStringLiteral("Hilfe");
    case TMsgDlgBtn::mbClose:
        return QStringLiteral("Schließen");
    }
    return {};
}

QString DefaultTitleOf(TMsgDlgType t) {
    switch (t) {
    case TMsgDlgType::mtWarning:
        return QStringLiteral("Warnung");
    case TMsgDlgType::mtError:
        return QStringLiteral("Fehler");
    case TMsgDlgType::mtInformation:
        return QStringLiteral("Information");
    case TMsgDlgType::mtConfirmation:
        return QStringLiteral("Bestätigen");
    case TMsgDlgType::mtCustom:
        break;
    }
    return QStringLiteral("Tarvion");
}

QList<TMsgDlgButton> TMsgDlgRequest::MakeButtons(const TMsgDlgButtons& set) {
    QList<TMsgDlgButton> out;
    for (auto b : set.ordered())
        out << TMsgDlgButton{b, DefaultCaptionOf(b), ModalResultOf(b)};
    return out;
}

TMsgDlgRequest TMsgDlgRequest::Make(const QString& text, TMsgDlgType type, const TMsgDlgButtons& buttons,
                                    int helpCtx, const QStringList& captions) {
    TMsgDlgRequest req;
    req.Text = text;
    req.Title = DefaultTitleOf(type);
    req.Type = type;
    req.Buttons = MakeButtons(buttons);
    // Captions are matched by position in the ordered button list, not in the order the caller
    // named the buttons. One caption for two buttons renames the first and leaves the second its
    // standard text; surplus captions are ignored, and the modal results do not change.
    for (int i = 0; i < req.Buttons.size() && i < captions.size(); ++i)
        req.Buttons[i].Caption = captions[i];
    req.HelpCtx = helpCtx;
    return req;
}

QStringList TMsgDlgRequest::Captions() const {
    QStringList out;
    for (const auto& b : Buttons)
        out << b.Caption;
    return out;
}

// Gives the answer the default button stands for, by the rule the real box uses to pick that
// button: the one matching DefaultResult, otherwise the first. Without buttons the answer is mrOk.
int DefaultResultOf(const TMsgDlgRequest& req) {
    if (req.Buttons.isEmpty()) return mrOk;
    for (const auto& b : req.Buttons)
        if (b.ModalResult == req.DefaultResult) return b.ModalResult;
    return req.Buttons.front().ModalResult;
}

int ShowMsgDlg(const TMsgDlgRequest& req) {
    if (responder()) return responder()(req);
    return DefaultMsgDlgResponder(req);
}

void SetMsgDlgResponder(TMsgDlgResponder r) {
    responder() = std::move(r);
}

int DefaultMsgDlgResponder(const TMsgDlgRequest& req) {
    QDialog dlg;
    TFokusKnopf vorlauf;
    Qt::WindowFlags flags =
        Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (req.StayOnTop) flags |= Qt::WindowStaysOnTopHint;
    dlg.setWindowFlags(flags);
    dlg.setWindowTitle(req.Title);
    dlg.setObjectName(QStringLiteral("MessageDlg"));

    auto* top = new QHBoxLayout;
    auto* icon = new QLabel;
    const int iconSize = dlg.style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
    icon->setPixmap(dlg.style()->standardIcon(iconOf(req.Type)).pixmap(iconSize, iconSize));
    icon->setAlignment(Qt::AlignTop);
    if (req.Type != TMsgDlgType::mtCustom) top->addWidget(icon);
    // The program writes line breaks as carriage returns.
    QString shown = req.Text;
    // The pair has to be replaced first; otherwise "\r\n" would turn into two line breaks and
    // leave an empty line.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    auto* text = new QLabel(shown);
    text->setObjectName(QStringLiteral("Message"));
    // Plain text keeps characters such as "<" in a message or file name from being read as markup.
    text->setTextFormat(Qt::PlainText);
    // Lines longer than a box that sits well inside the screen wrap.
    const QRect wa = tui::Arbeitsbereich(&dlg);
    const int dpi = dlg.logicalDpiX() > 0 ? dlg.logicalDpiX() : 96;
    // The limit is 760 pixels at 96 dpi, scaled with the resolution, but at most two thirds of the
    // work area. At 144 dpi it is 1140, and on a work area 1200 wide it drops to 800.
    const int grenze = std::min(qRound(760.0 * dpi / 96), wa.width() * 2 / 3);
    // The huge rectangle keeps the measurement free of wrapping, so the result is the width of the
    // longest line as written.
    const int breite =
        text->fontMetrics().boundingRect(QRect(0, 0, 1 << 20, 1 << 20), Qt::TextExpandTabs, shown).width();
    text->setWordWrap(breite > grenze);
    // A wrapping label chooses a preferred width of its own, so the limit is set as a fixed width.
    if (breite > grenze) text->setFixedWidth(grenze);
    top->addWidget(text, 1);

    auto* layout = new QVBoxLayout(&dlg);
    layout->addLayout(top);

    if (!req.LinkText.isEmpty()) {
        auto* link = new QLabel;
        link->setObjectName(QStringLiteral("Link"));
        link->setTextFormat(Qt::RichText);
        // Both values are escaped because the label reads HTML, where a quote in the address would
        // end the attribute early. They go into one arg call on purpose: with two calls in a row,
        // a "%2F" inside the address would be taken for the place of the link text.
        link->setText(QStringLiteral("<a href=\"%1\" style=\"color:blue; text-decoration:underline\">%2</a>")
                          .arg(req.Link.toHtmlEscaped(), req.LinkText.toHtmlEscaped()));
        link->setCursor(Qt::PointingHandCursor);
        link->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        QObject::connect(link, &QLabel::linkActivated, [](const QString& url) { OpenUrlInBrowser(url); });
        layout->addWidget(link);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* defaultBtn = nullptr;
    QList<QPushButton*> knoepfe;
    for (const auto& b : req.Buttons) {
        auto* btn = new QPushButton(b.Caption);
        knoepfe << btn;
        btn->setObjectName(QStringLiteral("Btn%1").arg(b.ModalResult));
        // The number is copied for the handler, which runs later, inside exec; done makes exec
        // return it.
        const int result = b.ModalResult;
        QObject::connect(btn, &QPushButton::clicked, &dlg, [&dlg, result] { dlg.done(result); });
        buttons->addWidget(btn);
        // The first button is the default until one with the wanted result comes along.
        if (!defaultBtn || result == req.DefaultResult) defaultBtn = btn;
    }
    if (req.OhneVorlauf) {
        // The box itself has the focus: typed characters, Space and Enter reach no button. A button
        // reached by Tab answers Space and Enter.
        dlg.setFocusPolicy(Qt::StrongFocus);
        dlg.setFocus();
        for (QPushButton* btn : knoepfe) {
            // Buttons in a QDialog are autoDefault, and one of them would become the default as
            // soon as the box is shown, so Enter would answer it.
            btn->setAutoDefault(false);
            btn->installEventFilter(&vorlauf);
        }
    } else if (defaultBtn) {
        defaultBtn->setDefault(true);
        defaultBtn->setFocus();
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);

    if (!req.CheckBoxText.isEmpty()) {
        auto* cb = new QCheckBox(req.CheckBoxText);
        cb->setObjectName(QStringLiteral("NichtMehrAnzeigen"));
        layout->addWidget(cb);
    }

    // The size has to be final before the box is centred from its own rectangle. On a work area of
    // 1920 x 1040 at 0,0, a box of 400 x 200 goes to 959 - 199 = 760 and 519 - 99 = 420.
    dlg.adjustSize();
    if (auto* screen = QGuiApplication::primaryScreen()) {
        const QRect g = screen->availableGeometry();
        dlg.move(g.center() - dlg.rect().center());
    }
    // Closing the window (or Escape) rejects: mrCancel.
    const int r = dlg.exec();
    return r == QDialog::Rejected ? mrCancel : r;
}

namespace {

void linkNichtGeoeffnet(const QString& url, const QString& grund) {
    ShowMsgDlg(
        TMsgDlgRequest::Make(QStringLiteral("Der Link %1 konnte nicht geöffnet werden: %2").arg(url, grund),
                             TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}));
}

} // namespace

// Through "xdg-open": when it is missing, cannot start or soon reports an error, a message names the
// cause; false when it could not be started.
bool OpenUrlInBrowser(const QString& url) {
    if (urlOpener()) return urlOpener()(url);
    const QString prog = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (prog.isEmpty()) {
        linkNichtGeoeffnet(url, QStringLiteral("Auf diesem PC fehlt das Programm „xdg-open“, das Links im "
                                               "Standardbrowser öffnet. Bitte installieren Sie das Paket "
                                               "„xdg-utils“ (z. B. mit „sudo apt-get install xdg-utils“)."));
        return false;
    }
    // xdg-open may wait for the browser it starts: it runs on its own, and only an error it reports soon
    // after the start is shown.
    auto* p = new QProcess(qApp);
    p->setProgram(prog);
    // The address is passed as one argument without a shell, so characters such as "&" need no
    // quoting.
    p->setArguments({url});
    p->setStandardOutputFile(QProcess::nullDevice());
    p->setStandardErrorFile(QProcess::nullDevice());
    auto* uhr = new QElapsedTimer;
    uhr->start();
    QObject::connect(p, &QProcess::finished, p, [p, url, uhr](int code, QProcess::ExitStatus status) {
        // An error code 2 seconds after the start is reported; the same code after 20 minutes is
        // ignored, since by then it may just mean that the browser was closed. The time is read
        // before the timer is deleted.
        const bool bald = uhr->elapsed() < 15000;
        delete uhr;
        // The process is still emitting its own signal here, so it must not be deleted at once.
        p->deleteLater();
        if (!bald || (status == QProcess::NormalExit && code == 0)) return;
        // The exit code has no meaning after a crash, so this case is checked before the codes.
        if (status != QProcess::NormalExit)
            linkNichtGeoeffnet(url, QStringLiteral("Das Programm „xdg-open“ wurde abgebrochen."));
        else if (code == 3)
            linkNichtGeoeffnet(url,
                               QStringLiteral("Das Programm „xdg-open“ hat keinen Browser gefunden. Bitte "
                                              "richten Sie einen Standardbrowser ein."));
        else
            linkNichtGeoeffnet(
                url,
                QStringLiteral("Das Programm „xdg-open“ meldet einen Fehler (Rückgabewert %1).").arg(code));
    });
    p->start();
    // Blocks for up to 10 seconds. True means that xdg-open was started, not that a page was
    // opened; later errors arrive through the event loop.
    if (p->waitForStarted(10000)) return true;
    // The handler is disconnected first, because deleting a process that is still running can emit
    // finished, and the handler would then delete the timer a second time.
    p->disconnect();
    delete uhr;
    delete p;
    linkNichtGeoeffnet(url, QStringLiteral("Das Programm „xdg-open“ (%1) konnte nicht gestartet werden.")
                                .arg(QDir::toNativeSeparators(prog)));
    return false;
}

void SetUrlOpener(std::function<bool(const QString&)> opener) {
    urlOpener() = std::move(opener);
}

void TerminateProgram(int exitCode) {
    if (terminator()) {
        // A replacement may come back, so callers must cope with the code after TerminateProgram
        // being run; std::exit does not return.
        terminator()(exitCode);
        return;
    }
    std::exit(exitCode);
}

void SetProgramTerminator(std::function<void(int)> t) {
    terminator() = std::move(t);
}

// The responder holds a pointer to this recorder, so the object has to stay where it is while
// installed. Answers are used up in order and the last one stays: with mrNo and mrYes the first
// box gets mrNo, all later ones mrYes. An empty list answers mrOk.
TMsgDlgRecorder::TMsgDlgRecorder(QList<int> answers) : m_answers(std::move(answers)) {
    SetMsgDlgResponder([this](const TMsgDlgRequest& req) {
        m_requests << req;
        if (m_answers.isEmpty()) return mrOk;
        if (m_answers.size() == 1) return m_answers.front();
        return m_answers.takeFirst();
    });
}

TMsgDlgRecorder::~TMsgDlgRecorder() {
    // This brings back the real boxes; a responder set before the recorder was created is not
    // restored.
    SetMsgDlgResponder({});
}

QStringList TMsgDlgRecorder::texts() const {
    QStringList out;
    for (const auto& r : m_requests)
        out << r.Text;
    return out;
}
