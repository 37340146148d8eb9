#include "core/mEinstellungenDlg.h"

#include "Lib/Constants.h"

#include "core/mGlobvars.h"
#include "platform/ini/IniFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QVBoxLayout>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

TEinstellungenDlg* EinstellungenDlg = nullptr;

TEinstellungenDlg::TEinstellungenDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("EinstellungenDlg"));
    setWindowTitle(QStringLiteral("Voreinstellungen"));

    SkinsPanel = new QWidget(this);
    SkinsPanel->setObjectName(QStringLiteral("SkinsPanel"));
    ComboBox1 = new QComboBox(SkinsPanel);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(false);
    auto* skins = new QHBoxLayout(SkinsPanel);
    skins->addWidget(ComboBox1);

    SpeichernBtn = new QPushButton(QStringLiteral("Speichern"), this);
    SpeichernBtn->setObjectName(QStringLiteral("SpeichernBtn"));
    CancelBtn = new QPushButton(QStringLiteral("&Abbruch"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    auto* knoepfe = new QHBoxLayout;
    knoepfe->addStretch();
    knoepfe->addWidget(SpeichernBtn);
    knoepfe->addWidget(CancelBtn);

    OptionenPanel = new QWidget(this);
    OptionenPanel->setObjectName(QStringLiteral("OptionenPanel"));
    cbCH_Rappen = new QCheckBox(QStringLiteral("auf 5 Rappen in Abrechnungen runden"), OptionenPanel);
    cbCH_Rappen->setObjectName(QStringLiteral("cbCH_Rappen"));
    cbCH_Rappen->setHidden(true);
    cxCheckBoxFeldZusatzNeueZeile = new QCheckBox(
        QStringLiteral("Feld \"Zusatz\" im Adressblock in einer neuen Zeile ausweisen *"), OptionenPanel);
    cxCheckBoxFeldZusatzNeueZeile->setObjectName(QStringLiteral("cxCheckBoxFeldZusatzNeueZeile"));
    cxCheckBoxFeldZusatzUebernehmen = new QCheckBox(
        QStringLiteral(
            "Feld \"Zusatz\" in das Serienbrieffeld Adressblock (mehrzeilig) bei B/E übernehmen *"),
        OptionenPanel);
    cxCheckBoxFeldZusatzUebernehmen->setObjectName(QStringLiteral("cxCheckBoxFeldZusatzUebernehmen"));
    gbEigBewSchl = new QGroupBox(OptionenPanel);
    gbEigBewSchl->setObjectName(QStringLiteral("gbEigBewSchl"));
    lblEigBewSchl = new QLabel(
        QStringLiteral("Wird die folgende Option aktiviert, werden Kostenkonten, die einem Eigentümer- und "
                       "Bewohner-Umlageschlüssel zugeordnet sind, in der gemeinsamen WEG-Abrechnung  bei den "
                       "\"zur Umlage auf eventuelle Mieter bestimmte Kosten\" ausgewiesen."),
        gbEigBewSchl);
    lblEigBewSchl->setObjectName(QStringLiteral("lblEigBewSchl"));
    lblEigBewSchl->setWordWrap(true);
    cbEigBewSchl =
        new QCheckBox(QStringLiteral("Konten bei den umlagefähigen Kosten ausweisen"), gbEigBewSchl);
    cbEigBewSchl->setObjectName(QStringLiteral("cbEigBewSchl"));
    auto* gb = new QVBoxLayout(gbEigBewSchl);
    gb->addWidget(lblEigBewSchl);
    gb->addWidget(cbEigBewSchl);
    auto* optionen = new QVBoxLayout(OptionenPanel);
    optionen->addWidget(cbCH_Rappen);
    optionen->addWidget(cxCheckBoxFeldZusatzNeueZeile);
    optionen->addWidget(cxCheckBoxFeldZusatzUebernehmen);
    optionen->addWidget(gbEigBewSchl);
    OptionenPanel->setHidden(true);

    gbSicherung = new QGroupBox(QStringLiteral("Passwort der Datensicherungen"), this);
    gbSicherung->setObjectName(QStringLiteral("gbSicherung"));
    SicherungsPasswortEdit = new QLineEdit(gbSicherung);
    SicherungsPasswortEdit->setObjectName(QStringLiteral("SicherungsPasswortEdit"));
    SicherungsPasswortEdit->setEchoMode(QLineEdit::Password);
    SicherungsPasswortEdit->setPlaceholderText(QStringLiteral("Neues Passwort (leer: unverändert)"));
    SicherungsPasswortWdhEdit = new QLineEdit(gbSicherung);
    SicherungsPasswortWdhEdit->setObjectName(QStringLiteral("SicherungsPasswortWdhEdit"));
    SicherungsPasswortWdhEdit->setEchoMode(QLineEdit::Password);
    SicherungsPasswortWdhEdit->setPlaceholderText(QStringLiteral("Neues Passwort wiederholen"));
    auto* sicherung = new QVBoxLayout(gbSicherung);
    sicherung->addWidget(new QLabel(QStringLiteral("Datensicherungen lassen sich nur mit diesem Passwort "
                                                   "wiederherstellen, auch auf einem anderen Rechner."),
                                    gbSicherung));
    sicherung->addWidget(SicherungsPasswortEdit);
    sicherung->addWidget(SicherungsPasswortWdhEdit);

    auto* haupt = new QVBoxLayout(this);
    haupt->addWidget(SkinsPanel);
    haupt->addWidget(gbSicherung);
    haupt->addLayout(knoepfe);
    haupt->addWidget(OptionenPanel);

    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
    connect(SpeichernBtn, &QPushButton::clicked, this, [this] { SpeichernBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    FormCreate();
}

void TEinstellungenDlg::FormCreate() {
    const QSignalBlocker still(ComboBox1);
    ComboBox1->clear();
    ComboBox1->addItems(SkinNamen);
    ComboBox1->setCurrentIndex(-1);
}

void TEinstellungenDlg::FormShow() {
    SicherungsPasswortEdit->clear();
    SicherungsPasswortWdhEdit->clear();
    ComboBox1->setCurrentIndex(ComboBox1->findText(sSkinName, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void TEinstellungenDlg::ComboBox1Change() {
    if (ComboBox1->currentIndex() < 0) return;
    const QString s = ComboBox1->currentText();
    if (s != sSkinName) sSkinName = s;
}

void TEinstellungenDlg::SpeichernBtnClick() {
    if (!SkinNamen.contains(sSkinName, Qt::CaseSensitive)) return;
    sSkinPalette = sSkinName == QLatin1String("TheBezier") ? QStringLiteral("Blackberry Shake")
                                                           : QStringLiteral("Default");
    const QString pw = SicherungsPasswortEdit->text();
    if (!pw.isEmpty() || !SicherungsPasswortWdhEdit->text().isEmpty()) {
        if (pw != SicherungsPasswortWdhEdit->text()) {
            Vars->MyMessageDlg(
                QStringLiteral("Die beiden Eingaben des Sicherungspassworts stimmen nicht überein."),
                TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
            return;
        }
        const QString file = TConstants::DeploymentFile();
        bool ok = QFileInfo(file).isFile();
        if (ok) {
            TIniFile(file).WriteString(QStringLiteral("Zugang"), QStringLiteral("PkStr"), pw);
            QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            try {
                ok = TConstants::PkStr() == pw;
            } catch (const std::exception&) {
                ok = false;
            }
        }
        if (!ok) {
            Vars->MyMessageDlg(
                QStringLiteral("Das Sicherungspasswort konnte nicht gespeichert werden. Die Datei \"") +
                    file + QStringLiteral("\" ist nicht vorhanden oder nicht beschreibbar."),
                TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
            return;
        }
        Vars->sPky = pw;
        SicherungsPasswortEdit->clear();
        SicherungsPasswortWdhEdit->clear();
    }
    TIniFile(TarvionIniDatei()).WriteString(QStringLiteral("START"), QStringLiteral("Skin"), sSkinName);
    done(QDialog::Accepted);
}

void TEinstellungenDlg::CancelBtnClick() {
    done(QDialog::Rejected);
}

void TEinstellungenDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TEinstellungenDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (TVars::mEscDarfDialogSchliessen(this)) CancelBtnClick();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

QString fTeilText(const QString& sText, QChar cTrenner, int iNr) {
    if (iNr < 1) return {};
    int nr = 1;
    int anfang = 0;
    for (int i = 0; i <= sText.size(); ++i) {
        if (i < sText.size() && sText[i] != cTrenner) continue;
        if (nr == iNr) return sText.mid(anfang, i - anfang);
        ++nr;
        anfang = i + 1;
    }
    return {};
}

bool fDateiInBenutzung(const QString& sFileName) {
    if (!QFileInfo::exists(sFileName)) return false;
    const int fd = ::open(QFile::encodeName(sFileName).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;
    // Another program that holds the file locks it, with flock or with a record lock.
    bool belegt = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (!belegt) ::flock(fd, LOCK_UN);
    if (!belegt) {
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        belegt = ::fcntl(fd, F_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    }
    ::close(fd);
    return belegt;
}

namespace {

struct TSkinLook {
    const char* Skin;
    const char* Stil;
    QRgb Fenster, Basis, Text, Markierung;
};

// Each skin as a Qt style with window, input, text and selection colours.
const TSkinLook kLooks[] = {
    {"Caramel", "Fusion", 0xefe4d2, 0xfffaf2, 0x3b2a1a, 0xb07a3c},
    {"iMaginary", "Fusion", 0xeef2f7, 0xffffff, 0x1e1e1e, 0x3d7ab8},
    {"LondonLiquidSky", "Fusion", 0xdde8f3, 0xffffff, 0x102030, 0x2f6fb0},
    {"McSkin", "Fusion", 0xececec, 0xffffff, 0x000000, 0x3875d7},
    {"MoneyTwins", "Fusion", 0xd9e3ee, 0xf7fafd, 0x1a2a3a, 0x4a78a8},
    {"Office2019Colorful", "Fusion", 0xf3f3f3, 0xffffff, 0x262626, 0x2b579a},
    {"Office2019DarkGray", "Fusion", 0x3c3c3c, 0x2b2b2b, 0xf0f0f0, 0x4a90d9},
    {"Office2019White", "Fusion", 0xffffff, 0xffffff, 0x262626, 0x2b579a},
    {"VS2010", "Fusion", 0xd6dbe9, 0xffffff, 0x1e1e1e, 0x3399ff},
    {"TheBezier", "Fusion", 0xf3f0f5, 0xffffff, 0x202020, 0x6b3f7a}, // palette "Blackberry Shake"
};

QPalette mPalette(const TSkinLook& l) {
    const QColor fenster(l.Fenster), basis(l.Basis), text(l.Text), markierung(l.Markierung);
    const bool dunkel = fenster.lightness() < 128;
    QPalette p(fenster);
    for (auto rolle : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText})
        p.setColor(rolle, text);
    p.setColor(QPalette::Window, fenster);
    p.setColor(QPalette::Button, fenster);
    p.setColor(QPalette::Base, basis);
    p.setColor(QPalette::AlternateBase, dunkel ? basis.lighter(115) : basis.darker(104));
    p.setColor(QPalette::ToolTipBase, basis);
    p.setColor(QPalette::Highlight, markierung);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, dunkel ? markierung.lighter(140) : markierung);
    QColor platzhalter = text;
    platzhalter.setAlpha(128);
    p.setColor(QPalette::PlaceholderText, platzhalter);
    const QColor grau = dunkel ? QColor(0x80, 0x80, 0x80) : QColor(0xa0, 0xa0, 0xa0);
    for (auto rolle : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, rolle, grau);
    return p;
}

} // namespace

void pSkinAnwenden(const QString& sSkinName, const QString& sSkinPalette) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) return;
    if (sSkinName == QLatin1String("Basic")) {
        if (QStyle* s = QStyleFactory::create(QStringLiteral("Windows"))) {
            QApplication::setStyle(s);
            QApplication::setPalette(s->standardPalette());
        }
        return;
    }
    const TSkinLook* look = nullptr;
    for (const TSkinLook& l : kLooks)
        if (sSkinName == QLatin1String(l.Skin)) look = &l;
    if (!look) return pSkinAnwenden(QStringLiteral("TheBezier"), QStringLiteral("Blackberry Shake"));
    QStyle* s = QStyleFactory::create(QString::fromLatin1(look->Stil));
    if (!s) return;
    QApplication::setStyle(s);
    const bool bezierOhnePalette =
        sSkinName == QLatin1String("TheBezier") && sSkinPalette != QLatin1String("Blackberry Shake");
    QApplication::setPalette(bezierOhnePalette ? s->standardPalette() : mPalette(*look));
}
