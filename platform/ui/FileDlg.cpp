#include "platform/ui/FileDlg.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>

namespace {
TSaveDialogResponder& saveResponder() {
    static TSaveDialogResponder r;
    return r;
}
TPrintDialogResponder& printResponder() {
    static TPrintDialogResponder r;
    return r;
}
} // namespace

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
