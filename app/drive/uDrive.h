#pragma once
// The acceptance driver: runs the real program's main window and works through a list of steps as a
// user would, one after another. A step that opens a modal dialog does not block the list: the next
// steps run inside that dialog's event loop. Message boxes are answered from a list of answers, and
// every message box and every window that opens is written to standard output.

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QWidget;
struct TMsgDlgRequest;

class TDrive;

// A step that cannot be carried out; its text is the reason.
struct EDriveFehler {
    QString Text;
};

// A kind of step: its name on the command line, how many arguments it takes (MaxArgs -1: all up to the
// next step name), and what it does. A kind without Ausfuehren is named but not part of this build.
struct TSchrittArt {
    QString Name;
    int MinArgs;
    int MaxArgs;
    std::function<void(TDrive&, const QStringList&)> Ausfuehren;
};

// Every kind of step the driver knows.
const std::vector<TSchrittArt>& SchrittArten();

struct TSchritt {
    const TSchrittArt* Art = nullptr;
    QStringList Args;
    // The step as written, for messages.
    QString Text() const;
};

// What the command line asks for.
struct TDriveAuftrag {
    QString DatenOrdner;
    QString HomeOrdner;
    // The deployment settings in place of those beside the program (empty: those).
    QString DeploymentDatei;
    QStringList Antworten;
    // Message boxes shown as real windows, in which the next steps run (--show-boxes).
    bool EchteMeldungen = false;
    std::vector<TSchritt> Schritte;
};

// Reads `--data DIR --home DIR [--deployment FILE] [--answer TEXT]… [--show-boxes] STEP…`; throws
// EDriveFehler on a fault.
TDriveAuftrag DriveAuftragLesen(const QStringList& args);

class TDrive : public QObject {
    Q_OBJECT
public:
    explicit TDrive(TDriveAuftrag auftrag);
    ~TDrive() override;

    // Called once the program's global objects exist: hooks into the windows, the message boxes and
    // the start sequence, and queues the step runner.
    void Einhaengen();
    // The exit code once the program's loop has ended (and the reason on standard error).
    int Ergebnis(int programmErgebnis);

    // ---- for the steps -------------------------------------------------------------------------
    // The window in front: the modal dialog on top, else the last shown window still visible.
    QWidget* FensterVorn() const;
    // The widget of that name in `fenster`, else the one bound to the database column of that name.
    QWidget* Feld(QWidget* fenster, const QString& name, bool auchSpalte) const;
    // One line on standard output.
    static void Ausgabe(const QString& zeile);
    // Waits for pending events of the widgets (layouts, repaints) without running the next step.
    void EreignisseVerarbeiten();
    // The title of a window for messages.
    static QString Titel(const QWidget* fenster);
    // How many message boxes were shown so far.
    int Meldungen() const { return m_iMeldungen; }
    // The next step runs once `datei` exists; the wait fails after kWarteGrenzeMs.
    void WartenAuf(const QString& datei);
    static constexpr qint64 kWarteGrenzeMs = 300000;

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    void weiter(int ms = 0);
    void tick();
    void beenden(int code, const QString& fehler = QString());
    int antworten(const TMsgDlgRequest& req);

    TDriveAuftrag m_auftrag;
    int m_naechster = 0;  // index of the next step
    int m_iMeldungen = 0; // boxes shown so far
    bool m_gestartet = false;
    bool m_ende = false;
    int m_code = 0;
    bool m_weiterGeplant = false;
    // The steps running (the start sequence counts as one): the modal dialog in front when each began.
    QList<QPointer<QWidget>> m_laufend;
    bool m_startLaeuft = false;
    QList<QPointer<QWidget>> m_fenster; // shown windows, in the order they were shown
    QString m_warteAuf;                 // the file a `wait` step waits for
    int m_warteSchritt = 0;             // its number, counted from 1
    QElapsedTimer m_warteSeit;
};
