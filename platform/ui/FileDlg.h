#pragma once
// The save-file and print dialogs through replaceable responders, as the message boxes: by default
// the real Qt dialogs, in tests a function that answers.

#include <QString>
#include <QStringList>
#include <functional>

class QPrinter;
class QWidget;

// Loads Qt's German texts of the standard dialogs and buttons ("Abbrechen", "Suchen in:", …) into the
// application; false when they are not installed.
bool QtUebersetzungLaden();

struct TSaveDialogRequest {
    QString Title;
    QStringList Filters; // "Adobe PDF Files (*.pdf)", … in their order
    int FilterIndex = 1; // 1-based, as chosen at the start
    QString DefaultExt;  // "pdf"
    QString FileName;    // the proposed name; without a folder the dialog opens in the documents folder
};

struct TSaveDialogResult {
    bool Accepted = false;
    QString FileName;    // with the default extension when the user gave none
    int FilterIndex = 1; // 1-based
};

using TSaveDialogResponder = std::function<TSaveDialogResult(const TSaveDialogRequest&)>;
TSaveDialogResult ShowSaveDialog(const TSaveDialogRequest& req, QWidget* parent = nullptr);
void SetSaveDialogResponder(TSaveDialogResponder responder); // empty: the real dialog

// The print dialog on `printer` (printer, copies, page range, duplex, colour); true when confirmed.
// `pageCount` > 0 limits the page range to the pages there are.
using TPrintDialogResponder = std::function<bool(QPrinter&)>;
bool ShowPrintDialog(QPrinter& printer, QWidget* parent = nullptr, int pageCount = 0);
void SetPrintDialogResponder(TPrintDialogResponder responder); // empty: the real dialog
