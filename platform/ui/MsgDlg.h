#pragma once
// Message boxes of the program. Every box goes through one replaceable responder: by default a real
// modal dialog; a test installs its own responder that records the request and answers it.
// Opening a web address and ending the program go through replaceable hooks as well.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// In the order in which a message dialog creates its buttons.
enum class TMsgDlgBtn {
    mbYes,
    mbNo,
    mbOK,
    mbCancel,
    mbAbort,
    mbRetry,
    mbIgnore,
    mbAll,
    mbNoToAll,
    mbYesToAll,
    mbHelp,
    mbClose
};

// A set of buttons; the dialog shows them in the order of TMsgDlgBtn whatever order they are given in.
class TMsgDlgButtons {
public:
    TMsgDlgButtons() = default;
    TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> l) {
        for (auto b : l)
            m_bits |= bit(b);
    }
    bool contains(TMsgDlgBtn b) const { return (m_bits & bit(b)) != 0; }
    TMsgDlgButtons& operator<<(TMsgDlgBtn b) {
        m_bits |= bit(b);
        return *this;
    }
    bool isEmpty() const { return m_bits == 0; }
    // The buttons in creation order.
    QList<TMsgDlgBtn> ordered() const;

private:
    static unsigned bit(TMsgDlgBtn b) { return 1u << static_cast<unsigned>(b); }
    unsigned m_bits = 0;
};

// Modal results.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
constexpr int mrAbort = 3;
constexpr int mrRetry = 4;
constexpr int mrIgnore = 5;
constexpr int mrYes = 6;
constexpr int mrNo = 7;
constexpr int mrClose = 8;
constexpr int mrHelp = 9;
constexpr int mrAll = 12;
constexpr int mrNoToAll = 13;
constexpr int mrYesToAll = 14;

// Modal result and German caption of a button.
int ModalResultOf(TMsgDlgBtn b);
QString DefaultCaptionOf(TMsgDlgBtn b);
// Window caption of a dialog type ("Warnung", "Fehler", "Information", "Bestätigen").
QString DefaultTitleOf(TMsgDlgType t);

struct TMsgDlgButton {
    TMsgDlgBtn Kind;
    QString Caption;
    int ModalResult;
};

// Everything a message box shows.
struct TMsgDlgRequest {
    QString Text;
    QString Title; // the window caption
    TMsgDlgType Type = TMsgDlgType::mtInformation;
    QList<TMsgDlgButton> Buttons; // in creation order, with their final captions
    int HelpCtx = 0;
    bool StayOnTop = true;
    QString LinkText;           // a clickable line below the text (empty: none)
    QString Link;               // the address the line opens
    QString CheckBoxText;       // an unchecked check box below the button (empty: none)
    int DefaultResult = mrNone; // the button that has the focus and answers Enter; mrNone: the first
    // A box that may open while the user types on (on leaving a field): the keys typed on answer
    // nothing. No button has the focus or answers Enter until the user moves to one with Tab; a click
    // answers at once.
    bool OhneVorlauf = false;

    // The button list of a set, with the default captions.
    static QList<TMsgDlgButton> MakeButtons(const TMsgDlgButtons& set);
    // A box of the type's default title; captions replace the buttons' default ones in their order.
    static TMsgDlgRequest Make(const QString& text, TMsgDlgType type, const TMsgDlgButtons& buttons,
                               int helpCtx = 0, const QStringList& captions = {});
    QStringList Captions() const;
};

using TMsgDlgResponder = std::function<int(const TMsgDlgRequest&)>;

// The result of the button that the real dialog makes its default (the first one); mrOk without buttons.
int DefaultResultOf(const TMsgDlgRequest& req);

// Shows a request through the current responder and returns the modal result.
int ShowMsgDlg(const TMsgDlgRequest& req);
// Installs a responder; an empty function restores the real dialog.
void SetMsgDlgResponder(TMsgDlgResponder responder);
// The real dialog: modal, centred on the screen; closing the window gives mrCancel.
int DefaultMsgDlgResponder(const TMsgDlgRequest& req);

// Opens an address in the default browser (hook replaceable for tests).
bool OpenUrlInBrowser(const QString& url);
void SetUrlOpener(std::function<bool(const QString&)> opener);

// Ends the program at once (hook replaceable for tests).
void TerminateProgram(int exitCode);
void SetProgramTerminator(std::function<void(int)> terminator);

// Installs a responder for the lifetime of the object and restores the real dialog afterwards.
// It records every request and answers from a queue (the last answer repeats; mrOk when empty).
class TMsgDlgRecorder {
public:
    explicit TMsgDlgRecorder(QList<int> answers = {});
    ~TMsgDlgRecorder();
    TMsgDlgRecorder(const TMsgDlgRecorder&) = delete;
    TMsgDlgRecorder& operator=(const TMsgDlgRecorder&) = delete;

    void answer(QList<int> answers) { m_answers = std::move(answers); }
    const QList<TMsgDlgRequest>& requests() const { return m_requests; }
    QStringList texts() const;
    int count() const { return static_cast<int>(m_requests.size()); }
    const TMsgDlgRequest& last() const { return m_requests.back(); }
    void clear() { m_requests.clear(); }

private:
    QList<int> m_answers;
    QList<TMsgDlgRequest> m_requests;
};
