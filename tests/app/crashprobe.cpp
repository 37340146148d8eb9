// Installs the crash reporter's signal handlers with a report file and a title that names this computer
// and user, then raises the signal given as the second argument.
//   tarvion_crashprobe <report file> <signal number>

#include "platform/sys/CrashReport.h"

#include <QCoreApplication>
#include <QSysInfo>

#include <csignal>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    QCoreApplication app(argc, argv);
    tsys::TCrashReporter& r = tsys::TCrashReporter::instance();
    const passwd* pw = ::getpwuid(::getuid());
    r.SetTitle(QStringLiteral("Bericht von %1 auf %2")
                   .arg(QString::fromLocal8Bit(pw ? pw->pw_name : ""), QSysInfo::machineHostName()));
    r.SetReportFile(QString::fromLocal8Bit(argv[1]));
    r.InstallSignalHandlers();
    ::raise(std::atoi(argv[2]));
    return 0;
}
