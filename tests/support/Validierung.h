#pragma once
// The engine's full validation of a database file that no program has open.

#include "tests/support/Warten.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace testsupport {

// The errors that `gfix -v -full` reports (orphan pages left by a killed process are warnings); empty
// for a sound file.
inline QString Validierungsfehler(const QString& file) {
    QProcess g;
    g.setProcessChannelMode(QProcess::MergedChannels);
    g.start("gfix", {"-v", "-full", "-user", "SYSDBA", file});
    g.waitForFinished(kWarteGrenzeMs);
    QStringList fehler;
    for (const QString& l : QString::fromUtf8(g.readAll()).split('\n'))
        if ((l.contains("error", Qt::CaseInsensitive) || l.contains("corrupt", Qt::CaseInsensitive)) &&
            !l.contains("Summary of validation errors"))
            fehler << l.trimmed();
    if (g.exitStatus() != QProcess::NormalExit) fehler << "gfix did not finish";
    return fehler.join('\n');
}

} // namespace testsupport
