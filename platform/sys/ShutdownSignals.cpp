#include "platform/sys/ShutdownSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <semaphore.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tsys {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
int g_pipe[2] = {-1, -1};
volatile std::sig_atomic_t g_beenden = 0;
int g_laeufe = 0;
std::vector<std::function<void()>> g_danach;
// Wakes the watch thread: posted by the signal handler and by the end of the instance.
sem_t g_wecker;
std::atomic<bool> g_ende{false};
std::atomic<int> g_notCode{1};
std::mutex g_vorherSperre;
std::function<void()> g_vorher;
// How long the program may take from a termination signal to its end before the watch ends it: the
// close of the window and of the database take a fraction of it on an idle machine.
constexpr auto kFrist = std::chrono::milliseconds(1000);

// Async-signal-safe: a flag, one write of one byte (a full pipe already holds a pending signal) and a
// post of the semaphore.
void onSignal(int sig) {
    const int saved = errno;
    g_beenden = 1;
    const unsigned char b = static_cast<unsigned char>(sig);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &b, 1);
    ::sem_post(&g_wecker);
    errno = saved;
}

// Waits on the semaphore for at most `ms`; true when it was posted.
bool warten(int ms) {
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    t.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    t.tv_sec += ms / 1000 + t.tv_nsec / 1000000000L;
    t.tv_nsec %= 1000000000L;
    while (::sem_timedwait(&g_wecker, &t) != 0)
        if (errno != EINTR) return false;
    return true;
}

void install(int sig) {
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(sig, &sa, nullptr);
}

// Puts our handlers back where other code replaced them.
void handlerPruefen() {
    for (int sig : kSignals) {
        struct sigaction cur {};
        if (::sigaction(sig, nullptr, &cur) != 0) continue;
        if ((cur.sa_flags & SA_SIGINFO) || cur.sa_handler != onSignal) install(sig);
    }
}

TSignalWache* g_wache = nullptr;

} // namespace

TSignalWache::TSignalWache() {
    if (g_wache || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    g_wache = this;
    ::sem_init(&g_wecker, 0, 0);
    g_ende = false;
    for (int sig : kSignals)
        install(sig);
    // The watch puts the handlers back while the program works (the event loop may be busy for long),
    // and ends the program when it has not ended within kFrist of a signal: the database engine rolls
    // back what was not committed, as after any end of the process.
    m_waechter = std::thread([] {
        while (!g_ende) {
            if (!warten(50)) {
                handlerPruefen();
                continue;
            }
            if (g_ende) break;
            const auto bis = std::chrono::steady_clock::now() + kFrist;
            while (!g_ende && std::chrono::steady_clock::now() < bis)
                warten(50);
            if (g_ende) break;
            std::function<void()> vorher;
            {
                const std::lock_guard sperre(g_vorherSperre);
                vorher = g_vorher;
            }
            if (vorher) vorher();
            std::fflush(stdout);
            std::fflush(stderr);
            ::_exit(g_notCode);
        }
    });
}

TSignalWache::~TSignalWache() {
    if (g_wache != this) return;
    g_ende = true;
    ::sem_post(&g_wecker);
    m_waechter.join();
    for (int sig : kSignals) {
        struct sigaction cur {};
        if (::sigaction(sig, nullptr, &cur) == 0 && !(cur.sa_flags & SA_SIGINFO) &&
            cur.sa_handler == onSignal)
            ::signal(sig, SIG_DFL);
    }
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
    ::sem_destroy(&g_wecker);
    g_wache = nullptr;
}

TShutdownSignals::TShutdownSignals(QObject* parent) : QObject(parent) {
    if (!g_wache) m_eigeneWache = std::make_unique<TSignalWache>();
    if (!g_wache) return;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TShutdownSignals::readPipe);
    // A signal that came before the event loop existed waits in the pipe.
    handlerPruefen();
}

TShutdownSignals::~TShutdownSignals() {
    delete m_notifier;
    m_notifier = nullptr;
    m_eigeneWache.reset();
}

void SetNotausgangCode(int iCode) {
    g_notCode = iCode;
}

void SetNotausgangVorher(std::function<void()> f) {
    const std::lock_guard sperre(g_vorherSperre);
    g_vorher = std::move(f);
}

void TShutdownSignals::Ensure() {
    if (m_notifier) handlerPruefen();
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
