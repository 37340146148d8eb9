#include "platform/sys/ShutdownSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace tsys {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
int g_pipe[2] = {-1, -1};
volatile std::sig_atomic_t g_beenden = 0;
int g_laeufe = 0;
std::vector<std::function<void()>> g_danach;

// Async-signal-safe: a flag and one write of one byte; a full pipe already holds a pending signal.
void onSignal(int sig) {
    const int saved = errno;
    g_beenden = 1;
    const unsigned char b = static_cast<unsigned char>(sig);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &b, 1);
    errno = saved;
}

void install(int sig) {
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(sig, &sa, nullptr);
}

} // namespace

TShutdownSignals::TShutdownSignals(QObject* parent) : QObject(parent) {
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TShutdownSignals::readPipe);
    for (int sig : kSignals)
        install(sig);
    m_watch = new QTimer(this);
    connect(m_watch, &QTimer::timeout, this, &TShutdownSignals::Ensure);
    m_watch->start(250);
}

TShutdownSignals::~TShutdownSignals() {
    if (!m_notifier) return;
    for (int sig : kSignals) {
        struct sigaction cur {};
        if (::sigaction(sig, nullptr, &cur) == 0 && !(cur.sa_flags & SA_SIGINFO) &&
            cur.sa_handler == onSignal)
            ::signal(sig, SIG_DFL);
    }
    delete m_notifier;
    m_notifier = nullptr;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void TShutdownSignals::Ensure() {
    if (!m_notifier) return;
    for (int sig : kSignals) {
        struct sigaction cur {};
        if (::sigaction(sig, nullptr, &cur) != 0) continue;
        if ((cur.sa_flags & SA_SIGINFO) || cur.sa_handler != onSignal) install(sig);
    }
}

void TShutdownSignals::readPipe() {
    int last = 0;
    unsigned char b = 0;
    while (::read(g_pipe[0], &b, 1) == 1)
        last = b;
    if (last) emit received(last);
}

bool BeendenAngefordert() {
    return g_beenden != 0;
}

ELaufAbgebrochen::ELaufAbgebrochen()
    : std::runtime_error("Der Lauf wurde abgebrochen, weil Tarvion beendet wird.") {}

TAbbrechbarerLauf::TAbbrechbarerLauf() {
    ++g_laeufe;
}

TAbbrechbarerLauf::~TAbbrechbarerLauf() {
    if (--g_laeufe > 0) return;
    std::vector<std::function<void()>> danach;
    danach.swap(g_danach);
    for (auto& f : danach)
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(f), Qt::QueuedConnection);
}

bool TAbbrechbarerLauf::Aktiv() {
    return g_laeufe > 0;
}

void TAbbrechbarerLauf::Pruefen() {
    if (g_laeufe > 0 && g_beenden) throw ELaufAbgebrochen();
}

void TAbbrechbarerLauf::Danach(std::function<void()> f) {
    g_danach.push_back(std::move(f));
}

} // namespace tsys
