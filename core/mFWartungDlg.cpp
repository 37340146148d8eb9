/*
 * Guards the start of an external support program behind a confirmation: the start button is
 * disabled at first, and dseOkBtnClick enables it. Program path and arguments are read from the
 * deployment settings at the moment of the click. The creator has to set sPfad before that if the
 * configured path is relative.
 */
#include "core/mFWartungDlg.h"

#include "Lib/Constants.h"
#include "core/mGlobvars.h"
#include "core/mcamain.h"
#include "platform/ini/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// A missing key gives an empty string, which Programm passes on as "not configured".
QString setting(const QString& key) {
    return TIniFile(TConstants::DeploymentFile())
        .ReadString(QStringLiteral("Fernwartung"), key, QString())
        .trimmed();
}
} // namespace

TFWartungDlg::TFWartungDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FWartungDlg"));
    setWindowTitle(QStringLiteral("Fernwartung"));
    auto* l = new QVBoxLayout(this);
    ShowDseBtn = new QPushButton(QStringLiteral("Datenschutzerklärung"), this);
    ShowDseBtn->setObjectName(QStringLiteral("ShowDseBtn"));
    ShowDseBtn->setToolTip(QStringLiteral("Datenschutzerklärung zeigen"));
    dseOkBtn = new QPushButton(
        QStringLiteral("Ich habe die Datenschutzerklärung gelesen und stimme dieser zu."), this);
    dseOkBtn->setObjectName(QStringLiteral("dseOkBtn"));
    dseOkBtn->setToolTip(QStringLiteral("Ich stimme zu"));
    FWStartBtn = new QPushButton(QStringLiteral("Fernwartung starten"), this);
    FWStartBtn->setObjectName(QStringLiteral("FWStartBtn"));
    FWStartBtn->setEnabled(false);
    l->addWidget(ShowDseBtn);
    l->addWidget(dseOkBtn);
    l->addWidget(FWStartBtn);
    connect(ShowDseBtn, &QPushButton::clicked, this, [this] { ShowDseBtnClick(); });
    connect(dseOkBtn, &QPushButton::clicked, this, [this] { dseOkBtnClick(); });
    connect(FWStartBtn, &QPushButton::clicked, this, [this] { FWStartBtnClick(); });
}

void TFWartungDlg::ShowDseBtnClick() {
    Vars->mSvcDatenschutzLink();
}

// Nothing here disables the button again, so the confirmation lasts as long as this dialog object.
void TFWartungDlg::dseOkBtnClick() {
    FWStartBtn->setEnabled(true);
}

// Joins without adding a separator: sPfad "/opt/x/" and "bin/help" give "/opt/x/bin/help".
QString TFWartungDlg::Programm() const {
    const QString p = setting(QStringLiteral("Programm"));
    if (p.isEmpty()) return {};
    return QDir::isAbsolutePath(p) ? p : sPfad + p;
}

// Splits at spaces, with double quotes holding a part together: -a "b c" becomes the two arguments
// -a and b c.
QStringList TFWartungDlg::Argumente() const {
    return QProcess::splitCommand(setting(QStringLiteral("Argumente")));
}

void TFWartungDlg::FWStartBtnClick() {
    // The method is public, so the confirmation is checked here too and not just by the disabled
    // button.
    if (!FWStartBtn->isEnabled()) return;
    const QString program = Programm();
    const QFileInfo fi(program);
    if (program.isEmpty() || !fi.isFile() || !fi.isExecutable()) {
        Vars->MyMessageDlg(
            (program.isEmpty()
                 ? QStringLiteral("Für die Fernwartung ist kein Programm eingerichtet.")
                 : QStringLiteral("Das Fernwartungsprogramm \"%1\" ist nicht vorhanden oder nicht "
                                  "ausführbar.")
                       .arg(program)) +
                QStringLiteral("\rBitte wenden Sie sich an den Support."),
            TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
    } else if (!QProcess::startDetached(program, Argumente(), fi.absolutePath())) {
        Vars->MyMessageDlg(
            QStringLiteral("Das Fernwartungsprogramm \"%1\" konnte nicht gestartet werden.").arg(program),
            TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
    }
    // Reached after the error messages as well, so an accepted dialog does not tell whether the
    // program started.
    accept();
}
