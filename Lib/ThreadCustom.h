#pragma once
// Thread base whose termination request can be asked from outside (unit Lib.ThreadCustom).
// Descendants implement run() and look at IsTerminated() in their loops.

#include <QString>
#include <QThread>
#include <optional>

class TThreadCustom : public QThread {
public:
    using QThread::QThread;
    bool IsTerminated() const { return isInterruptionRequested(); }
    void Terminate() { requestInterruption(); }
    bool DoNilTheVar = true;
    // The message of an exception that ended the run.
    std::optional<QString> FatalException;
};
