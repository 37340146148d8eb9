#pragma once
// Last-resort reporting: exceptions that no code caught and fatal signals end in a status report file.
// The report never names the computer, the user's login or real name, or the home folder.

#include <QApplication>
#include <QString>

class QTimer;
#include <exception>
#include <functional>

namespace tsys {

// An exception that reached the top.
struct TExceptInfo {
    QString ClassName; // the exception's class without namespace, e.g. "EIBError"
    QString Message;
    std::exception_ptr Exception;
};

// Describes the exception being handled; call only inside a catch block.
TExceptInfo CurrentExceptionInfo();
// Its message, or its class name when it has none; call only inside a catch block.
QString CurrentExceptionText();

// Replaces the computer name, the login and real name of the user and the home folder in `text`.
QString RemovePersonalData(const QString& text);

class TCrashReporter {
public:
    static TCrashReporter& instance();

    // The report file; fatal signals write to it from the moment InstallSignalHandlers ran.
    void SetReportFile(const QString& file);
    const QString& ReportFile() const { return m_reportFile; }
    // First line of every report.
    void SetTitle(const QString& title);
    const QString& Title() const { return m_title; }
    // Message shown for an unknown exception once its report is written; "%exceptMsg%" stands for the
    // exception's text.
    QString ExceptMsg;
    // The same when no report could be written.
    QString ExceptMsgNoReport;

    // Runs first for every exception; sets `handled` when it dealt with it. When not handled the
    // report is written and ExceptMsg shown through ShowMessage.
    std::function<void(const TExceptInfo&, bool& handled)> OnException;
    std::function<void(const QString&)> ShowMessage;

    // Call inside a catch block.
    void HandleCurrentException();
    // Writes the report of one exception, readable by the owner only; false when the file cannot be
    // written.
    bool WriteReport(const TExceptInfo& e);

    // SIGSEGV, SIGABRT, SIGFPE and SIGBUS write a short report (signal, address, time) with
    // async-signal-safe calls only, then end the process with the signal's default action.
    void InstallSignalHandlers();
    // Puts back the handlers that other code (the embedded database engine) reset; runs every second
    // once InstallSignalHandlers ran with an application object.
    void EnsureSignalHandlers();

private:
    TCrashReporter() = default;
    void prepareSignalReport();
    QString m_reportFile;
    QString m_title;
    bool m_busy = false;
    QTimer* m_watch = nullptr;
};

// QApplication whose event delivery hands escaping exceptions to the crash reporter.
class TReportingApplication : public QApplication {
public:
    TReportingApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace tsys
