// Worker threads: the order of the callbacks with success, failure, cancel and a destroyed owner.

#include "Lib/Utils.h"
#include "LibTest.h"
#include "tests/support/Warten.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <mutex>

namespace {

using Lib::TUtils;

// Callbacks write here from two threads, so each access takes the mutex. Every entry ends with the
// thread it came from, which lets one list prove both the order and the thread.
struct Log {
    std::mutex m;
    QStringList entries;
    // Taken when the object is built, so a Log has to be created on the main thread.
    Qt::HANDLE mainThread = QThread::currentThreadId();
    void add(const QString& e) {
        std::lock_guard g(m);
        entries << e + (QThread::currentThreadId() == mainThread ? "@main" : "@worker");
    }
    // Returns a copy made under the lock, so the caller can compare it while the worker still
    // writes.
    QStringList get() {
        std::lock_guard g(m);
        return entries;
    }
};

// Runs the event loop until the thread has ended and freed itself.
void waitFor(QPointer<TThreadCustom>& t) {
    // The QPointer turns null once the thread object is deleted. Waiting has to process events,
    // because the callbacks of the main thread arrive through its event loop; a blocking wait
    // would hold them up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.isNull(); }, testsupport::kWarteGrenzeMs));
}

TEST(ThreadTest, CallbackOrderOnSuccess) {
    Log log;
    // The lambdas refer to log by reference, so it has to stay alive until waitFor has returned.
    auto t = TUtils::ThreadStart([&] { log.add("show"); }, [&] { log.add("process"); },
                                 [&] { log.add("complete"); },
                                 [&](bool term) { log.add(QString("finally ") + (term ? "1" : "0")); },
                                 [&](const std::exception&) { log.add("error"); });
    waitFor(t);
    EXPECT_EQ(log.get(), (QStringList{"show@main", "process@worker", "complete@main", "finally 0@main"}));
}

// The flag completeWithError decides whether the complete callback still runs after an error. In
// both cases finally comes last and receives false, because a failure is not a cancellation.
TEST(ThreadTest, CallbackOrderOnFailure) {
    const struct {
        bool completeWithError;
        QStringList expected;
    } cases[] = {{false, {"process@worker", "error Kaputt@main", "finally 0@main"}},
                 {true, {"process@worker", "error Kaputt@main", "complete@main", "finally 0@main"}}};
    for (const auto& c : cases) {
        Log log;
        auto t = TUtils::ThreadStart(
            nullptr,
            [&] {
                log.add("process");
                throw ELibException("Kaputt");
            },
            [&] { log.add("complete"); },
            [&](bool term) { log.add(QString("finally ") + (term ? "1" : "0")); },
            [&](const std::exception& e) {
                // The cast is valid because process throws nothing but ELibException here. The
                // exception reaches the main thread with its type and message intact.
                log.add("error " + static_cast<const ELibException&>(e).Message());
            },
            c.completeWithError);
        waitFor(t);
        EXPECT_EQ(log.get(), c.expected) << c.completeWithError;
    }
}

TEST(ThreadTest, ErrorsOfTheMainThreadCallbacks) {
    Log log;
    auto onError = [&](const std::exception& e) { log.add(static_cast<const ELibException&>(e).Message()); };
    // When the show callback fails, process and complete are skipped, but finally still runs. Its
    // own exception goes to the same error callback, marked with the prefix "OnFinally: ".
    auto t = TUtils::ThreadStart([&] { throw ELibException("Anzeige"); }, [&] { log.add("process"); },
                                 [&] { log.add("complete"); }, [&](bool) { throw ELibException("Ende"); },
                                 onError);
    waitFor(t);
    EXPECT_EQ(log.get(), (QStringList{"Anzeige@main", "OnFinally: Ende@main"}));

    Log log2;
    // Callbacks that are null are skipped. An exception from complete gets its own prefix, so the
    // handler can tell the stage at which it arose.
    auto t2 = TUtils::ThreadStart(
        nullptr, nullptr, [&] { throw ELibException("x"); }, nullptr,
        [&](const std::exception& e) { log2.add(static_cast<const ELibException&>(e).Message()); });
    waitFor(t2);
    EXPECT_EQ(log2.get(), QStringList{"OnCompleteError: x@main"});
}

// An error callback that throws itself does not end the run: the callbacks after it still come.
TEST(ThreadTest, AFailingErrorCallbackKeepsTheRunGoing) {
    const struct {
        const char* name;
        bool processFails; // else the complete callback fails
        // With a failing process the complete callback is skipped, as completeWithError is not
        // passed. With a failing complete its own entry comes first, since it logs before it
        // throws.
        QStringList expected;
    } cases[] = {{"process", true, {"error Kaputt@main", "finally@main"}},
                 {"complete", false, {"complete@main", "error OnCompleteError: x@main", "finally@main"}}};
    for (const auto& c : cases) {
        Log log;
        auto t = TUtils::ThreadStart(
            nullptr,
            [&] {
                if (c.processFails) throw ELibException("Kaputt");
            },
            [&] {
                log.add("complete");
                throw ELibException("x");
            },
            [&](bool) { log.add("finally"); },
            [&](const std::exception& e) {
                log.add("error " + static_cast<const ELibException&>(e).Message());
                // Thrown after the log entry, so the expected lists show both that the handler ran
                // and that finally followed it.
                throw ELibException("Fehler in der Fehlerbehandlung");
            });
        waitFor(t);
        EXPECT_EQ(log.get(), c.expected) << c.name;
    }
}

TEST(ThreadTest, CancelWhileProcessing) {
    Log log;
    // Written by the worker and read by the main thread, hence atomic.
    std::atomic<bool> started{false};
    QPointer<TThreadCustom> t = TUtils::ThreadStart(
        nullptr,
        [&] {
            started = true;
            // Cancelling is cooperative: Terminate just sets a mark, and the process function has
            // to ask for it and return by itself.
            while (!TUtils::ThreadIsTerminated(QThread::currentThread()))
                QThread::msleep(5);
            log.add("process ended");
        },
        [&] { log.add("complete"); }, [&](bool term) { log.add(QString("finally ") + (term ? "1" : "0")); },
        [&](const std::exception&) { log.add("error"); });
    // The cancel must meet a running process, so the test waits until the worker has reported its
    // start.
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.load(); }, testsupport::kWarteGrenzeMs));
    ASSERT_FALSE(t.isNull());
    EXPECT_FALSE(TUtils::ThreadIsTerminated(t.data()));
    t->Terminate();
    EXPECT_TRUE(TUtils::ThreadIsTerminated(t.data()));
    waitFor(t);
    // After a cancel neither complete nor error is called, and finally receives true.
    EXPECT_EQ(log.get(), (QStringList{"process ended@worker", "finally 1@main"}));
    // A null thread counts as terminated, so a loop that asks this way also ends without a thread.
    // The cast selects the overload.
    EXPECT_TRUE(TUtils::ThreadIsTerminated(static_cast<TThreadCustom*>(nullptr)));
}

// The owner is the last argument of ThreadStart. Once it is destroyed, complete and finally are
// dropped, but the thread still ends and frees itself.
TEST(ThreadTest, DestroyedOwnerSilencesTheCallbacks) {
    Log log;
    auto* owner = new QObject;
    std::atomic<bool> release{false};
    auto t = TUtils::ThreadStart([&] { log.add("show"); },
                                 [&] {
                                     // The worker is held here until the owner is gone; otherwise
                                     // complete could be delivered before the delete.
                                     while (!release)
                                         QThread::msleep(5);
                                 },
                                 [&] { log.add("complete"); }, [&](bool) { log.add("finally"); }, nullptr,
                                 false, owner);
    // The show callback depends on the owner too, so it has to arrive before the owner is deleted.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !log.get().isEmpty(); }, testsupport::kWarteGrenzeMs));
    delete owner;
    release = true;
    waitFor(t);
    EXPECT_EQ(log.get(), QStringList{"show@main"});
}

TEST(ThreadTest, AnExceptionWithoutErrorCallbackEndsOnlyTheThread) {
    // Holds the worker back until the handler for finished is connected; a faster thread could
    // otherwise end unnoticed.
    std::atomic<bool> go{false};
    QString message;
    bool ended = false;
    QPointer<TThreadCustom> t = TUtils::ThreadStart(
        nullptr,
        [&] {
            while (!go)
                QThread::msleep(5);
            throw ELibException("ohne Abnehmer");
        },
        nullptr, nullptr, nullptr);
    // The thread deletes itself after its end, so the exception has to be fetched while finished
    // is being emitted. The direct connection runs the lambda at once on the emitting thread; the
    // results are read only after waitFor has seen the object go.
    QObject::connect(
        t.data(), &QThread::finished, t.data(), [&] { ended = TUtils::ThreadExcpetion(t.data(), message); },
        Qt::DirectConnection);
    go = true;
    waitFor(t);
    EXPECT_TRUE(ended);
    EXPECT_EQ(message, "ohne Abnehmer");

    // A run without a single callback is valid and ends normally.
    auto quiet = TUtils::ThreadStart(nullptr, nullptr, nullptr, nullptr, nullptr);
    waitFor(quiet);
    QString none = "x";
    QObject plain;
    // An object that is no worker thread gives false, and the message is cleared: "x" becomes
    // empty.
    EXPECT_FALSE(TUtils::ThreadExcpetion(&plain, none));
    EXPECT_EQ(none, "");
}

} // namespace
