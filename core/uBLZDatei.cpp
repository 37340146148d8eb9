/*
 * Turns the bank-code file into a list of records and writes that list to ONLBBLZ. Reading and
 * writing are separate stages: the import calls the reader first and starts its transaction only
 * when the whole file has passed, so a malformed line leaves the table untouched. Failures come
 * back as a return value with a German text in sFehler. The remaining functions find the installed
 * file in a folder fixed at build time.
 */
#include "core/uBLZDatei.h"

#include "platform/db/DBUrsache.h"
#include "platform/db/IBDatabase.h"
#include "platform/db/IBQuery.h"
#include "platform/db/TTransaktion.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

namespace {

// Counted in characters, without the line ending.
constexpr int kSatzLaenge = 168;

bool nurZiffern(const QString& s) {
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

// The last character is kept even if it is a zero, so "00000000" becomes "0" and not an empty
// string.
QString ohneFuehrendeNullen(const QString& s) {
    int i = 0;
    while (i < s.size() - 1 && s[i] == QLatin1Char('0'))
        ++i;
    return s.mid(i);
}

} // namespace

bool mBLZDateiLesen(const QString& sDatei, QList<TBLZSatz>& aSaetze, QString& sFehler) {
    aSaetze.clear();
    QFile f(sDatei);
    if (!f.open(QIODevice::ReadOnly)) {
        sFehler = QStringLiteral("Die Bankleitzahlendatei \"%1\" kann nicht gelesen werden.").arg(sDatei);
        return false;
    }
    // Latin-1 maps each byte to one character, so the fixed columns stay in place even after an
    // umlaut in a bank name.
    QStringDecoder latin1(QStringDecoder::Latin1);
    int zeile = 0;
    while (!f.atEnd()) {
        QByteArray raw = f.readLine();
        // Blank lines count too, so the number in the error message matches the line in an editor.
        ++zeile;
        // Only line ends are removed. Trailing spaces belong to the record and count towards its
        // length.
        while (raw.endsWith('\n') || raw.endsWith('\r'))
            raw.chop(1);
        if (raw.trimmed().isEmpty()) continue;
        const QString s = latin1(raw);
        const QString blz = s.left(8);
        const QString nachfolge = s.mid(160, 8);
        // The length is tested first: it makes the access to s[8] valid and all fixed offsets
        // below lie within the record.
        if (s.size() != kSatzLaenge || !nurZiffern(blz) || !nurZiffern(nachfolge) ||
            (s[8] != QLatin1Char('1') && s[8] != QLatin1Char('2'))) {
            sFehler =
                QStringLiteral("Die Bankleitzahlendatei \"%1\" hat in Zeile %2 keinen Satz im Format der "
                               "Deutschen Bundesbank.")
                    .arg(sDatei)
                    .arg(zeile);
            // One bad line rejects the whole file; the caller gets no partial list.
            aSaetze.clear();
            return false;
        }
        TBLZSatz satz;
        satz.BLZ = ohneFuehrendeNullen(blz);
        // Offsets count from 0: 9 with length 58 covers the characters 9 to 66, and PLZ follows at
        // 67.
        satz.BANK = s.mid(9, 58).trimmed();
        satz.PLZ = s.mid(67, 5).trimmed();
        satz.ORT = s.mid(72, 35).trimmed();
        satz.BIC = s.mid(139, 11).trimmed();
        satz.iMerkmal = s[8] == QLatin1Char('1') ? 1 : 2;
        // A successor counts only if the flag in front of it is 1 and the code is not all zeros.
        // Flag 0 with "10020030" gives "0"; flag 1 gives "10020030".
        satz.NBLZ = s[159] == QLatin1Char('1') && nachfolge != QLatin1String("00000000")
                        ? ohneFuehrendeNullen(nachfolge)
                        : QStringLiteral("0");
        aSaetze << satz;
    }
    // Without this check an empty file would make the import delete the German rows and insert
    // none.
    if (aSaetze.isEmpty()) {
        sFehler = QStringLiteral("Die Bankleitzahlendatei \"%1\" enthält keine Sätze.").arg(sDatei);
        return false;
    }
    return true;
}

int mBLZDateiImportieren(TIBDatabase& db, TIBTransaction& tr, const QString& sDatei, QString& sFehler) {
    QList<TBLZSatz> saetze;
    if (!mBLZDateiLesen(sDatei, saetze, sFehler)) return -1;
    try {
        // Delete and inserts share this transaction. If an exception leaves the block before
        // Commit, the delete is undone as well.
        TTransaktion einlesen(tr);
        TIBQuery q(&db, &tr);
        q.SetSQL(QStringLiteral("delete from ONLBBLZ where LAND = '1'"));
        q.ExecSQL();
        q.SetSQL(QStringLiteral("insert into ONLBBLZ (BLZ, NBLZ, BANK, BIC, PLZ, ORT, LAND, MERKMAL) "
                                "values (:BLZ, :NBLZ, :BANK, :BIC, :PLZ, :ORT, '1', :MERKMAL)"));
        // Prepared once; the loop only exchanges the parameter values.
        q.Prepare();
        for (const TBLZSatz& s : saetze) {
            q.ParamByName(QStringLiteral("BLZ")).SetAsString(s.BLZ);
            q.ParamByName(QStringLiteral("NBLZ")).SetAsString(s.NBLZ);
            q.ParamByName(QStringLiteral("BANK")).SetAsString(s.BANK);
            // A missing BIC is stored as NULL, not as an empty string.
            if (s.BIC.isEmpty())
                q.ParamByName(QStringLiteral("BIC")).Clear();
            else
                q.ParamByName(QStringLiteral("BIC")).SetAsString(s.BIC);
            q.ParamByName(QStringLiteral("PLZ")).SetAsString(s.PLZ);
            q.ParamByName(QStringLiteral("ORT")).SetAsString(s.ORT);
            q.ParamByName(QStringLiteral("MERKMAL")).SetAsInteger(s.iMerkmal);
            q.ExecSQL();
        }
        q.Close();
        einlesen.Commit();
    } catch (const EDatabaseError& e) {
        sFehler = QStringLiteral("Das Bankleitzahlenverzeichnis konnte nicht eingelesen werden:\r\n") +
                  DBFehlertext(e);
        return -1;
    }
    return static_cast<int>(saetze.size());
}

QString mBLZDateiOrdner() {
    return QStringLiteral(TARVION_BLZ_ORDNER);
}

QString mBLZDateiInstalliert() {
    const QDir ordner(mBLZDateiOrdner());
    // Sorted by name, so the last entry is the newest only while the names carry a sortable date:
    // blz_20240304.txt comes after blz_20231204.txt.
    const QStringList dateien =
        ordner.entryList({QStringLiteral("blz_*.txt")}, QDir::Files | QDir::Readable, QDir::Name);
    return dateien.isEmpty() ? QString() : ordner.filePath(dateien.last());
}
