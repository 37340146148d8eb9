// main() of every test program: an offscreen QApplication that lives exactly as long as the tests run,
// so that widgets, dialogs and input devices are torn down before the process exits.

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's own settings (the file dialog's history among them) go to a folder of this run, not to the
    // user's: a folder chosen by one test must not be where a later dialog starts.
    QTemporaryDir qtConfig;
    if (qtConfig.isValid()) qputenv("XDG_CONFIG_HOME", QFile::encodeName(qtConfig.path()));
    // So do the data of the embedded browser's profile.
    QTemporaryDir dataHome;
    if (dataHome.isValid()) qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
    // The browser's sandbox needs user namespaces, which containers and root do not give.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
