#pragma once
// Remote-support dialog: after the user confirmed the privacy statement it starts the remote-support
// program set in the deployment settings (section [Fernwartung]: "Programm", a path absolute or
// relative to the program folder, and "Argumente", its arguments). The program is started directly
// with its argument list, never through a shell.

#include <QDialog>
#include <QString>
#include <QStringList>

class QPushButton;

class TFWartungDlg : public QDialog {
    Q_OBJECT
public:
    explicit TFWartungDlg(QWidget* parent = nullptr);

    QPushButton* ShowDseBtn = nullptr;
    QPushButton* dseOkBtn = nullptr;
    QPushButton* FWStartBtn = nullptr;
    QString sPfad; // program folder, with trailing separator

    void ShowDseBtnClick();
    void dseOkBtnClick();
    void FWStartBtnClick();

    // The configured program (resolved against sPfad) and its arguments.
    QString Programm() const;
    QStringList Argumente() const;
};
