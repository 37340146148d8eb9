#pragma once
// The choice between starting a pending import again and continuing it.

#include <QDialog>

class QPushButton;

class TINeuDlg : public QDialog {
public:
    explicit TINeuDlg(QWidget* parent = nullptr);
    QPushButton *NeuStartBtn = nullptr, *MitIAssistBtn = nullptr, *AbbruchBtn = nullptr;

    // The import dialog for an earlier version, then this dialog closes.
    void NeuStartBtnClick();
    // The assistant on the rows still to be imported, then this dialog closes.
    void MitIAssistBtnClick();
};
