// The settings file TARVION.INI and window positions.

#include "core/mGlobvars.h"

#include "platform/ini/IniFile.h"
#include "platform/ui/Fenster.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

// Loads and stores start values and window places in an INI file, with a TIniFile opened for the
// one operation at hand. Reading a place applies it to a widget and, for the section Main, also
// fills start values of TVars; writing a place goes through platzSchreiben, from a live widget or
// from a snapshot. The snapshot splits saving in two steps: mSchlussEinstellungen collects window
// and global state into a plain struct, and mSchlussEinstellungenSchreiben writes that struct
// without touching either source. The ReadWrite methods handle a few keys, picked by a numeric
// code.
const QString kStart = QStringLiteral("START");
const QString kVoreinstellungen = QStringLiteral("Voreinstellungen");

// virtualGeometry spans the whole virtual desktop, so a place on a second screen to the right is
// still in range. Without a screen a fixed area is assumed.
QRect desktopRect() {
    if (auto* s = QGuiApplication::primaryScreen()) return s->virtualGeometry();
    return QRect(0, 0, 1920, 1080);
}

} // namespace

// No separator is inserted, so IniPfad has to end with one unless it is empty.
QString TarvionIniDatei() {
    return IniPfad + QStringLiteral("TARVION.INI");
}

// A positive iPixelsPerInch wins over the screen's own value. The last resort of 96 is the limit
// up to which platzSchreiben stores a maximized window as maximized.
int PixelsPerInch() {
    if (iPixelsPerInch > 0) return iPixelsPerInch;
    if (auto* s = QGuiApplication::primaryScreen()) return qRound(s->logicalDotsPerInch());
    return 96;
}

// A missing key keeps what the widget has now. The default -1 marks absence, so a stored Left or
// Top of exactly -1 is read as absent too.
void ReadFormPositionFrom(const QString& IniDatei, const QString& IniName, QWidget* AForm) {
    if (!AForm) return;
    TIniFile ini(IniDatei);
    if (ini.ReadBool(IniName, QStringLiteral("wsMaximized"), false)) {
        AForm->setWindowState(AForm->windowState() | Qt::WindowMaximized);
    } else {
        // Only these two flags are cleared; other state bits of the window stay.
        AForm->setWindowState(AForm->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
        const int w = ini.ReadInteger(IniName, QStringLiteral("Width"), -1);
        const int h = ini.ReadInteger(IniName, QStringLiteral("Height"), -1);
        int left = ini.ReadInteger(IniName, QStringLiteral("Left"), -1);
        int top = ini.ReadInteger(IniName, QStringLiteral("Top"), -1);
        // Position and size are the client area's (without the window manager's frame), as written.
        QSize size = AForm->size();
        if (w > 0) size.setWidth(w);
        if (h > 0) size.setHeight(h);
        QPoint pos = AForm->geometry().topLeft();
        if (left != -1) pos.setX(left);
        if (top != -1) pos.setY(top);
        const QRect desk = desktopRect();
        // Each axis is corrected on its own. On a desktop of 1920 x 1080 a Left of 2500 becomes 0
        // while a Top of 300 stays; a Top of 1070 exceeds 1060 and becomes 0.
        if (pos.x() < 0 || pos.x() > desk.width()) pos.setX(0);
        if (pos.y() < 0 || pos.y() > desk.height() - 20) pos.setY(0);
        AForm->setGeometry(QRect(pos, size));
        tui::FensterEinpassen(AForm);
    }
}

// The null check covers the start values as well: without a widget, the section Main loads no skin
// and no date.
void TVars::ReadFormPosition(const QString& IniName, QWidget* AForm) {
    if (!AForm) return;
    ReadFormPositionFrom(TarvionIniDatei(), IniName, AForm);
    if (IniName == QLatin1String("Main")) {
        TIniFile ini(TarvionIniDatei());
        sSkinName = SkinVorhanden(ini.ReadString(kStart, QStringLiteral("Skin"), IniDefaults::START_Skin));
        if (sSkinName.isEmpty()) sSkinName = IniDefaults::START_Skin;
        // The writers store dtProgrammVersion under this key, so the value read here is the one
        // saved last.
        dtExeIniDate =
            ini.ReadDateTime(kStart, QStringLiteral("ExeIniDate"), IniDefaults::START_ExeIniDate());
        iMLHinweis = ini.ReadInteger(kStart, QStringLiteral("MieterListeHinweis"),
                                     IniDefaults::START_MieterListeHinweis);
    }
}

namespace {

// The section IniName with a window's place; the file is written whole per key, so the section is
// complete once the last key is written.
void platzSchreiben(TIniFile& ini, const QString& IniName, bool bMaximiert, const QRect& r, int iPpi) {
    // Erasing first keeps an old Width or Left from surviving beside wsMaximized = true, where
    // only that one key is written.
    ini.EraseSection(IniName);
    if (!bMaximiert) {
        ini.WriteBool(IniName, QStringLiteral("wsMaximized"), false);
        ini.WriteInteger(IniName, QStringLiteral("Width"), r.width());
        ini.WriteInteger(IniName, QStringLiteral("Height"), r.height());
        ini.WriteInteger(IniName, QStringLiteral("Left"), r.x());
        ini.WriteInteger(IniName, QStringLiteral("Top"), r.y());
    } else if (iPpi <= 96) {
        ini.WriteBool(IniName, QStringLiteral("wsMaximized"), true);
    } else {
        // Comes back as a normal window filling the screen.
        ini.WriteBool(IniName, QStringLiteral("wsMaximized"), false);
        // A geometry of 2560 x 1400 above 96 ppi is stored as 2559 x 1399 at 0,0, and
        // ReadFormPositionFrom takes its normal-window branch.
        ini.WriteInteger(IniName, QStringLiteral("Width"), r.width() - 1);
        ini.WriteInteger(IniName, QStringLiteral("Height"), r.height() - 1);
        ini.WriteInteger(IniName, QStringLiteral("Left"), 0);
        ini.WriteInteger(IniName, QStringLiteral("Top"), 0);
    }
}

} // namespace

void WriteFormPositionTo(const QString& IniDatei, const QString& IniName, QWidget* AForm) {
    if (!AForm) return;
    try {
        TIniFile ini(IniDatei);
        platzSchreiben(ini, IniName, AForm->windowState() & Qt::WindowMaximized, AForm->geometry(),
                       PixelsPerInch());
    } catch (...) {
        // A settings file that cannot be written keeps its old positions.
        mServiceLogAusnahme(QStringLiteral("Fensterposition \"%1\" nicht gespeichert").arg(IniName));
    }
}

// bFenster and bGestartet tell the writer which parts were filled in; fields of a skipped part
// keep the struct's defaults.
TSchlussEinstellungen mSchlussEinstellungen(const QWidget* AMain, bool bGestartet) {
    TSchlussEinstellungen s;
    s.sIniDatei = TarvionIniDatei();
    if (AMain && AMain->isVisible()) {
        s.bFenster = true;
        s.bMaximiert = AMain->windowState() & Qt::WindowMaximized;
        s.rPlatz = AMain->geometry();
        s.iPixelsPerInch = PixelsPerInch();
    }
    if (bGestartet && Vars) {
        s.bGestartet = true;
        s.iObjNum = Vars->iAktObj;
        // The styles on hand are looked up once per name.
        static bool bGeprueft = false;
        static QString sGeprueft;
        static bool bVorhanden = false;
        // The lookup is repeated only when sSkinName has changed since the last call. The static
        // values have no lock, so calls must not overlap on several threads.
        if (!bGeprueft || sGeprueft != sSkinName) {
            bGeprueft = true;
            sGeprueft = sSkinName;
            bVorhanden = SkinNamen().contains(sSkinName);
        }
        // An unknown style leaves sSkin empty, and the writer then keeps the name already in the
        // file.
        if (bVorhanden) s.sSkin = sSkinName;
        s.dtExeIniDate = Vars->dtProgrammVersion;
    }
    return s;
}

// Works from the snapshot alone, so neither the widget nor Vars has to exist any more. An empty
// file name means there is nothing to write.
void mSchlussEinstellungenSchreiben(const TSchlussEinstellungen& s) {
    if (s.sIniDatei.isEmpty()) return;
    try {
        TIniFile ini(s.sIniDatei);
        if (s.bGestartet) ini.WriteInteger(kStart, QStringLiteral("ObjNum"), s.iObjNum);
        if (s.bFenster) platzSchreiben(ini, QStringLiteral("Main"), s.bMaximiert, s.rPlatz, s.iPixelsPerInch);
        if (s.bGestartet) {
            if (!s.sSkin.isEmpty()) ini.WriteString(kStart, QStringLiteral("Skin"), s.sSkin);
            ini.WriteDateTime(kStart, QStringLiteral("ExeIniDate"), s.dtExeIniDate);
        }
    } catch (const std::exception& e) {
        // Also on the signal watch's thread: no service log there, the console only.
        qWarning("TARVION.INI nicht geschrieben: %s", e.what());
    }
}

// The two parts fail separately: WriteFormPositionTo handles its own errors, so the start values
// are still attempted when the place could not be saved.
void TVars::WriteFormPosition(const QString& IniName, QWidget* AForm) {
    if (!AForm) return;
    WriteFormPositionTo(TarvionIniDatei(), IniName, AForm);
    try {
        if (IniName == QLatin1String("Main")) {
            TIniFile ini(TarvionIniDatei());
            if (SkinNamen().contains(sSkinName)) ini.WriteString(kStart, QStringLiteral("Skin"), sSkinName);
            ini.WriteDateTime(kStart, QStringLiteral("ExeIniDate"), dtProgrammVersion);
        }
    } catch (...) {
        // A settings file that cannot be written keeps its old values.
        mServiceLogAusnahme(QStringLiteral("Startwerte nicht gespeichert"));
    }
}

// Code 0 reads into pONR and 1 writes it; another code returns before the file is opened and
// leaves pONR as it was.
void TVars::ReadWriteObjNum(int pFunc, const QString& IniName, int& pONR) {
    if (pFunc != 0 && pFunc != 1) return;
    TIniFile ini(TarvionIniDatei());
    if (pFunc == 0)
        pONR = ini.ReadInteger(IniName, QStringLiteral("ObjNum"), IniDefaults::START_ObjNum);
    else
        ini.WriteInteger(IniName, QStringLiteral("ObjNum"), pONR);
}

// Same codes as ReadWriteObjNum. Reading overwrites both strings, with an empty one for a missing
// key, so defaults set by the caller beforehand are lost.
void TVars::ReadWriteDBIPPath(int pFunc, const QString& IniName, QString& pDBIP, QString& pDBPath) {
    if (pFunc != 0 && pFunc != 1) return;
    TIniFile ini(TarvionIniDatei());
    if (pFunc == 0) {
        pDBIP = ini.ReadString(IniName, QStringLiteral("DBIP"), QString());
        pDBPath = ini.ReadString(IniName, QStringLiteral("DBPath"), QString());
    } else {
        ini.WriteString(IniName, QStringLiteral("DBIP"), pDBIP);
        ini.WriteString(IniName, QStringLiteral("DBPath"), pDBPath);
    }
}

// Only command 1 answers with the stored switch; the false of the other commands carries no
// information. Command 3 turns the switch off, and no command turns it on.
bool TVars::ReadWriteNeuesAusDemWeb(int iBefehl) {
    TIniFile ini(TarvionIniDatei());
    switch (iBefehl) {
    case 1:
        return ini.ReadBool(kVoreinstellungen, QStringLiteral("NeuesAusDemWeb"), false);
    case 2: {
        // Midnight is used so that, with no date stored, both fields end up with the identical
        // value.
        const QDateTime today(QDate::currentDate(), QTime(0, 0));
        dtNeuesAusDemWebDatum =
            ini.ReadDateTime(kVoreinstellungen, QStringLiteral("NeuesAusDemWebDatum"), today);
        dtAktuellesDatum = today;
        return false;
    }
    case 3:
        ini.WriteBool(kVoreinstellungen, QStringLiteral("NeuesAusDemWeb"), false);
        return false;
    default:
        return false;
    }
}
