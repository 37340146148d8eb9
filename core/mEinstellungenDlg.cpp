/*
 * Builds the settings dialog in code and keeps its state in two places: the chosen skin goes into
 * the global sSkinName as soon as the selection changes, while a new backup password stays in its
 * entry fields until saving. The constructor connects the signals and fills the style list,
 * showEvent then selects the current skin and empties the password fields, and saving writes the
 * password before the skin. Three free routines follow: cutting a field out of a text, probing a
 * file for locks, and applying a Qt style to the application.
 */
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
    lblSkin = new QLabel(QStringLiteral("&Darstellung der Fenster (Qt-Stil):"), SkinsPanel);
    lblSkin->setObjectName(QStringLiteral("lblSkin"));
    ComboBox1 = new QComboBox(SkinsPanel);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(false);
    // The "&" in the label's text works as a shortcut only through a buddy widget: Alt+D moves the
    // focus to the combo box.
    lblSkin->setBuddy(ComboBox1);
    auto* skins = new QHBoxLayout(SkinsPanel);
    skins->addWidget(lblSkin);
    skins->addWidget(ComboBox1, 1);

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
    // An explicitly hidden child stays hidden when its parent is shown, and a layout reserves no
    // space for it. The panel can therefore sit in the main layout while its check boxes exist for
    // reading.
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

    // Connected before FormCreate fills the list, so that routine has to block the combo box's
    // signals.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
    connect(SpeichernBtn, &QPushButton::clicked, this, [this] { SpeichernBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    FormCreate();
}

void TEinstellungenDlg::FormCreate() {
    // Adding entries to an empty combo box selects the first one. Without the blocker,
    // ComboBox1Change would run and overwrite sSkinName with the first style of the list.
    const QSignalBlocker still(ComboBox1);
    ComboBox1->clear();
    ComboBox1->addItems(SkinNamen());
    // Leaves nothing selected until FormShow picks the current skin.
    ComboBox1->setCurrentIndex(-1);
}

// The signal is not blocked here: if the skin is found, the handler sees the same name and changes
// nothing, and if it is not found the index is -1 and the handler returns at once.
void TEinstellungenDlg::FormShow() {
    SicherungsPasswortEdit->clear();
    SicherungsPasswortWdhEdit->clear();
    ComboBox1->setCurrentIndex(ComboBox1->findText(sSkinName, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void TEinstellungenDlg::ComboBox1Change() {
    // Clearing the selection also reports a change, with index -1 and an empty text; without this
    // test the empty text would become the current skin.
    if (ComboBox1->currentIndex() < 0) return;
    const QString s = ComboBox1->currentText();
    if (s != sSkinName) sSkinName = s;
}

// The steps are ordered so that a failed check leaves the later ones undone: skin name, equality
// of the two entries, storing the password, and last the skin and the closing. After a password
// error the dialog is still open and the skin has not been written.
void TEinstellungenDlg::SpeichernBtnClick() {
    // This comparison is case-sensitive, unlike SkinVorhanden: with "Fusion" in the list, a
    // current skin "fusion" ends the method here without a message.
    if (!SkinNamen().contains(sSkinName)) return;
    const QString pw = SicherungsPasswortEdit->text();
    // One filled field is enough to start a password change, so an entry made only in the repeat
    // field is reported as a mismatch instead of being ignored.
    if (!pw.isEmpty() || !SicherungsPasswortWdhEdit->text().isEmpty()) {
        if (pw != SicherungsPasswortWdhEdit->text()) {
            Vars->MyMessageDlg(
                QStringLiteral("Die beiden Eingaben des Sicherungspassworts stimmen nicht überein."),
                TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
            return;
        }
        const QString file = TConstants::DeploymentFile();
        // The deployment file must already exist; a missing one is reported as a failure and is
        // not created here.
        bool ok = QFileInfo(file).isFile();
        if (ok) {
            TIniFile(file).WriteString(QStringLiteral("Zugang"), QStringLiteral("PkStr"), pw);
            QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            try {
                // Reads the password back through the same accessor that TVars::FormCreate uses at
                // start, so a write that did not take effect is noticed now. An exception from the
                // accessor counts as a failure too.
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
        // Backups in the running program take the password from this copy, so it changes only
        // after the stored value has been confirmed.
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

// The dialog object outlives its closing, so the refresh hangs on showing and not on construction;
// typed passwords do not reappear the next time.
void TEinstellungenDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

// Plain Escape is accepted even when mEscDarfDialogSchliessen refuses to close. Passing it on to
// QDialog would reject the dialog and bypass that decision; Escape with a modifier and other keys
// take the normal path.
void TEinstellungenDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (TVars::mEscDarfDialogSchliessen(this)) CancelBtnClick();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Scans once, with anfang at the start of the current field and nr as its number. For "a;bc;d",
// ';' and 2, the separator at index 1 moves anfang to 2, and the one at index 4 returns mid(2, 2),
// which is "bc". An empty field and a missing one both give an empty string, so callers cannot
// tell them apart.
QString fTeilText(const QString& sText, QChar cTrenner, int iNr) {
    if (iNr < 1) return {};
    int nr = 1;
    int anfang = 0;
    // Runs one step past the last character so that the end of the text closes the last field like
    // a separator; the size test in the next line keeps sText[i] within range.
    for (int i = 0; i <= sText.size(); ++i) {
        if (i < sText.size() && sText[i] != cTrenner) continue;
        if (nr == iNr) return sText.mid(anfang, i - anfang);
        ++nr;
        anfang = i + 1;
    }
    return {};
}

// Tests both kinds of lock because a lock taken with flock need not show up among record locks,
// and the other way round. The answer holds for the moment of the call only, as nothing stays
// locked afterwards.
bool fDateiInBenutzung(const QString& sFileName) {
    if (!QFileInfo::exists(sFileName)) return false;
    // O_CLOEXEC keeps the descriptor from being passed on to a program started meanwhile.
    const int fd = ::open(QFile::encodeName(sFileName).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;
    // Another program that holds the file locks it, with flock or with a record lock.
    bool belegt = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    // The probe succeeded by taking the lock itself, so it is given back at once.
    if (!belegt) ::flock(fd, LOCK_UN);
    if (!belegt) {
        // The zeroed structure has start 0 and length 0, which for record locks means the whole
        // file up to its end.
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        // F_GETLK takes no lock: it replaces l_type with F_UNLCK when a write lock would be
        // possible, and otherwise describes the lock in the way. A failing call counts as not in
        // use.
        belegt = ::fcntl(fd, F_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    }
    ::close(fd);
    return belegt;
}

// Falls back in two steps: an unknown name gives the default style, and if that cannot be created
// either, the present style stays.
void pSkinAnwenden(const QString& sSkinName) {
    // Styles and palettes need a QApplication; with a plain QCoreApplication, or with none, the
    // cast gives null and nothing happens.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    QString stil = SkinVorhanden(sSkinName);
    if (stil.isEmpty()) stil = SkinVorhanden(IniDefaults::START_Skin);
    QStyle* s = stil.isEmpty() ? nullptr : QStyleFactory::create(stil);
    if (!s) return;
    // QApplication takes ownership of the style object, so it must not be deleted here. The
    // palette is set as well so that the colours match the new style.
    QApplication::setStyle(s);
    QApplication::setPalette(s->standardPalette());
}
