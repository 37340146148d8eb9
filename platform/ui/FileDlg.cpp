#include "platform/ui/FileDlg.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPrintDialog>
#include <QPrinter>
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
} // namespace

bool QtUebersetzungLaden() {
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
    } else {
        QFileDialog dlg(parent, req.Title);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setNameFilters(req.Filters);
        if (req.FilterIndex >= 1 && req.FilterIndex <= req.Filters.size())
            dlg.selectNameFilter(req.Filters[req.FilterIndex - 1]);
        dlg.setDefaultSuffix(req.DefaultExt);
        if (QFileInfo(req.FileName).isRelative()) dlg.setDirectory(dokumenteOrdner());
        dlg.selectFile(req.FileName);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return res;
        res.Accepted = true;
        res.FileName = dlg.selectedFiles().first();
        res.FilterIndex = static_cast<int>(req.Filters.indexOf(dlg.selectedNameFilter())) + 1;
    }
    if (res.Accepted && QFileInfo(res.FileName).suffix().isEmpty() && !req.DefaultExt.isEmpty())
        res.FileName += '.' + req.DefaultExt;
    return res;
}

void SetSaveDialogResponder(TSaveDialogResponder responder) {
    saveResponder() = std::move(responder);
}

bool ShowPrintDialog(QPrinter& printer, QWidget* parent, int pageCount) {
    if (printResponder()) return printResponder()(printer);
    QPrintDialog dlg(&printer, parent);
    dlg.setOption(QAbstractPrintDialog::PrintPageRange, true);
    if (pageCount > 0) dlg.setMinMax(1, pageCount);
    return dlg.exec() == QDialog::Accepted;
}

void SetPrintDialogResponder(TPrintDialogResponder responder) {
    printResponder() = std::move(responder);
}
