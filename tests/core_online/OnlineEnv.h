#pragma once
// The main window's program folder (MainEnv) with the online services pointed at a test server on
// 127.0.0.1, and helpers for the modal windows of the online part of the start. The requests' time limit
// is the tests' safety cap: a busy test server still answers; a test of the limit itself sets its own.

#include "core/uWeb.h"
#include "tests/core_main/MainEnv.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/Warten.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>

namespace onlinetest {

using testsupport::HttpResponse;

class OnlineTest : public maintest::MainTest {
protected:
    void SetUp() override {
        MainTest::SetUp();
        Web("Basis", server.Url("/"));
        TWebAdressen::SetZeitLimitMs(testsupport::kWarteGrenzeMs);
    }
    void TearDown() override {
        TWebAdressen::SetZeitLimitMs(10000);
        MainTest::TearDown();
    }

    void Web(const QString& key, const QString& value) {
        TIniFile(progDir + QStringLiteral("deployment.ini")).WriteString(QStringLiteral("Web"), key, value);
    }

    // Runs the event loop until pred holds or ms passed (by default the safety cap: wait for the event).
    static bool WaitFor(const std::function<bool()>& pred, int ms = testsupport::kWarteGrenzeMs) {
        QElapsedTimer t;
        t.start();
        while (!pred() && t.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return pred();
    }

    // Runs action once on the first modal window of type T that appears (polling from the event loop,
    // which keeps running inside the window's own loop).
    template <class T> static void WhenModal(std::function<void(T*)> action) {
        auto* timer = new QTimer();
        timer->setInterval(20);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
            if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
                timer->stop();
                timer->deleteLater();
                action(w);
            }
        });
        timer->start();
    }

    int RequestsFor(const QByteArray& method, const QByteArray& path) const {
        int n = 0;
        for (const auto& r : server.Requests())
            if (r.Method == method && r.Path == path) ++n;
        return n;
    }

    QString ServiceLog() const {
        QFile f(docs.path() + QStringLiteral("/Tarvion/service_datei.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    testsupport::TestHttpServer server;
};

} // namespace onlinetest
