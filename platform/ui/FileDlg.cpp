/*
 * Asks the user where to save a file and how to print it, and loads Qt's German texts for such
 * dialogs. Both dialog functions first look for an installed responder, held in a function-local
 * static, and open the Qt dialog when there is none. Save names pass through mitEndung on either
 * path, so a responder's answer gets its suffix by the same rule as a name typed by the user. The
 * question about replacing a file goes through ShowMsgDlg and can therefore be answered by that
 * function's own responder.
 */
#include "platform/ui/FileDlg.h"

#include "platform/ui/MsgDlg.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTranslator>

namespace {
TSaveDialogResponder& saveResponder() {
    static TSaveDialogResponder r;
    return r;
}
TPrintDialogResponder& printResponder() {
    static TPrintDialogResponder r;
    return r;
}
// The documents folder of the user (TARVION_DOCUMENTS_DIR in its place, as for the user data).
QString dokumenteOrdner() {
    const QString env = qEnvironmentVariable("TARVION_DOCUMENTS_DIR");
    if (!env.isEmpty()) return env;
    const QString d = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return d.isEmpty() ? QDir::homePath() : d;
}
// The suffixes a filter names: "Text (*.txt)" gives "txt".
QStringList filterEndungen(const QString& filter) {
    QStringList out;
    // "Bilder (*.jpg *.jpeg)" gives "jpg" and "jpeg"; "Alle Dateien (*.*)" gives an empty list,
    // because the second star is neither letter nor digit.
    static const QRegularExpression muster(QStringLiteral("\\*\\.([A-Za-z0-9]+)"));
    for (auto it = muster.globalMatch(filter); it.hasNext();)
        out << it.next().captured(1);
    return out;
}

// The file name with the suffix of the chosen type: kept when it has one of that type; the suffix of
// another of the dialog's types is replaced; any other name gets the suffix added.
QString mitEndung(const QString& name, const TSaveDialogRequest& req, int filterIndex) {
    QStringList endungen;
    // An index outside the list, or a filter without a suffix, falls back to DefaultExt; if that
    // is empty too, the name stays as it is.
    if (filterIndex >= 1 && filterIndex <= req.Filters.size())
        endungen = filterEndungen(req.Filters[filterIndex - 1]);
    if (endungen.isEmpty() && !req.DefaultExt.isEmpty()) endungen << req.DefaultExt;
    if (endungen.isEmpty() || name.isEmpty()) return name;
    for (const QString& e : endungen)
        if (name.endsWith(QLatin1Char('.') + e, Qt::CaseInsensitive)) return name;
    const QString suffix = QFileInfo(name).suffix();
    QStringList andere;
    for (const QString& f : req.Filters)
        andere << filterEndungen(f);
    // With the types *.txt and *.pdf and pdf chosen, "Brief.txt" keeps its first 9 - 3 = 6
    // characters and becomes "Brief.pdf". In "Version 1.2" the "2" belongs to no type, so the
    // result is "Version 1.2.pdf".
    if (!suffix.isEmpty() && andere.contains(suffix, Qt::CaseInsensitive))
        return name.left(name.size() - suffix.size()) + endungen.front();
    return name + QLatin1Char('.') + endungen.front();
}

} // namespace

bool QtUebersetzungLaden() {
    // installTranslator does not take ownership, so qApp is the parent and keeps the translator
    // alive; the application object must exist before this call.
    auto* t = new QTranslator(qApp);
    if (!t->load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    return QCoreApplication::installTranslator(t);
}

TSaveDialogResult ShowSaveDialog(const TSaveDialogRequest& req, QWidget* parent) {
    TSaveDialogResult res;
    if (saveResponder()) {
        res = saveResponder()(req);
        if (res.Accepted) res.FileName = mitEndung(res.FileName, req, res.FilterIndex);
        return res;
    }
    QFileDialog dlg(parent, req.Title);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    // The question before a file is replaced names the file that is written, with the suffix of the
    // chosen type: it is asked below.
    dlg.setOption(QFileDialog::DontConfirmOverwrite);
    dlg.setNameFilters(req.Filters);
    dlg.setDefaultSuffix(req.DefaultExt);
    // The starting suffix is set by hand, because the handler that follows the user's choice of
    // type is connected further down.
    if (req.FilterIndex >= 1 && req.FilterIndex <= req.Filters.size()) {
        dlg.selectNameFilter(req.Filters[req.FilterIndex - 1]);
        const QStringList e = filterEndungen(req.Filters[req.FilterIndex - 1]);
        if (!e.isEmpty()) dlg.setDefaultSuffix(e.front());
    }
    QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg, [&dlg](const QString& filter) {
        const QStringList e = filterEndungen(filter);
        if (!e.isEmpty()) dlg.setDefaultSuffix(e.front());
    });
    if (QFileInfo(req.FileName).isRelative()) dlg.setDirectory(dokumenteOrdner());
    dlg.selectFile(req.FileName);
    for (;;) {
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return res;
        // A filter that is not in the list gives -1 + 1 = 0, which mitEndung treats as no chosen
        // type.
        const int index = static_cast<int>(req.Filters.indexOf(dlg.selectedNameFilter())) + 1;
        // The dialog adds its default suffix just to names that have none, so "Version 1.2" still
        // needs this step.
        const QString datei = mitEndung(dlg.selectedFiles().first(), req, index);
        const QFileInfo fi(datei);
        TMsgDlgRequest frage = TMsgDlgRequest::Make(
            QStringLiteral("Die Datei „%1“ gibt es im Ordner %2 schon.\rSoll sie ersetzt werden?")
                .arg(fi.fileName(), QDir::toNativeSeparators(fi.absolutePath())),
            TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo});
        frage.DefaultResult = mrNo;
        // Closing the question gives mrCancel, which counts like No: the loop opens the same
        // dialog object again.
        if (fi.exists() && ShowMsgDlg(frage) != mrYes) {
            // Back to the dialog with the name, to choose another.
            dlg.selectFile(fi.fileName());
            continue;
        }
        res.Accepted = true;
        res.FileName = datei;
        res.FilterIndex = index;
        return res;
    }
}

void SetSaveDialogResponder(TSaveDialogResponder responder) {
    saveResponder() = std::move(responder);
}

bool ShowPrintDialog(QPrinter& printer, QWidget* parent, int pageCount) {
    // A responder gets the printer alone; parent and pageCount have no effect on this path.
    if (printResponder()) return printResponder()(printer);
    QPrintDialog dlg(&printer, parent);
    dlg.setOption(QAbstractPrintDialog::PrintPageRange, true);
    if (pageCount > 0) dlg.setMinMax(1, pageCount);
    return dlg.exec() == QDialog::Accepted;
}

void SetPrintDialogResponder(TPrintDialogResponder responder) {
    printResponder() = std::move(responder);
}
