// A bare Qt 6 Widgets window, the floor of bench_start: writes "BILD <seconds on the monotonic clock>"
// at its first paint and ends.

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>

namespace {
class TErstesBild : public QObject {
public:
    explicit TErstesBild(QWidget* w) : m_w(w) {}
    bool eventFilter(QObject* obj, QEvent* ev) override {
        if (ev->type() == QEvent::Paint && !m_gemalt && obj->isWidgetType() &&
            static_cast<QWidget*>(obj)->window() == m_w) {
            m_gemalt = true;
            timespec t;
            clock_gettime(CLOCK_MONOTONIC, &t);
            std::printf("BILD %.6f\n", static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9);
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return false;
    }

private:
    QWidget* m_w;
    bool m_gemalt = false;
};
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget w;
    w.setWindowTitle(QStringLiteral("Tarvion 26"));
    w.resize(1024, 768);
    TErstesBild bild(&w);
    app.installEventFilter(&bild);
    w.show();
    return app.exec();
}
