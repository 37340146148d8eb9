#pragma once
// OpenDocument packages: the entries of the ZIP file in their order, read and written whole; and the
// start of the word processor on a document.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

struct TOdtPackage {
    QList<QPair<QString, QByteArray>> entries;

    bool HasEntry(const QString& name) const;
    // Empty when the package has no such entry.
    QByteArray Entry(const QString& name) const;
    // Replaces the entry or appends it.
    void SetEntry(const QString& name, const QByteArray& data);
};

// Reads every entry of `path`; false and the German reason in sFehler when it is no readable package.
bool OdtLesen(const QString& path, TOdtPackage& pkg, QString& sFehler);
// Writes the package to `path`: "mimetype" first and stored, the rest compressed. The file appears
// only complete (written under a temporary name and renamed); false and the reason in sFehler.
bool OdtSchreiben(const QString& path, const TOdtPackage& pkg, QString& sFehler);

// Opens `path` in LibreOffice Writer: the program named by TARVION_SOFFICE or "soffice" from the
// search path, started on its own with the arguments "--writer" and the file (no shell). A "soffice"
// without a window (no display plug-in beside it) does not count, nor does any program while the
// application shows no windows (offscreen). Without one, the desktop's default application for the
// file. False when none could be started.
bool DokumentOeffnen(const QString& path);
// True when the LibreOffice program `soffice` can show a window: a display plug-in
// (libvclplug_*lo.so) lies beside the program it resolves to.
bool SchreibprogrammMitFenster(const QString& soffice);
// Replaces the opener (tests); an empty function restores it.
void SetDokumentOeffner(std::function<bool(const QString&)> opener);
