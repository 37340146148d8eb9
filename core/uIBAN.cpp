/*
 * Cleans, checks and groups IBANs. mIBANPruefen works on the cleaned text and tests characters,
 * country, length, the kind of character at each position and finally the check digits; this order
 * matters, as later steps index and compare on the strength of earlier ones. The country rules are
 * expanded from a compiled-in table into a hash on first use, which later checks share.
 */
#include "core/uIBAN.h"

#include <QHash>
#include <QList>

namespace {

struct TRegisterZeile {
    const char* Land;
    const char* BBAN; // e.g. "8!n10!n": n digits, a letters, c letters or digits
};

// Generated from the IBAN registry file at build time.
const TRegisterZeile kRegister[] = {
#include "uIBANLaender.inc"
};

struct TLand {
    int iLaenge = 0;
    QString sArten; // one of n, a, c per position after the check digits
};

const QHash<QString, TLand>& laender() {
    static const QHash<QString, TLand> l = [] {
        QHash<QString, TLand> h;
        for (const TRegisterZeile& z : kRegister) {
            TLand t;
            int anzahl = 0;
            for (const char* p = z.BBAN; *p; ++p) {
                // Digits build up the repeat count until a kind letter uses it; "!" is skipped.
                // "8!n10!n" gives 8 and then 10 times "n", so sArten has 18 entries and iLaenge is
                // 22.
                if (*p >= '0' && *p <= '9') {
                    anzahl = anzahl * 10 + (*p - '0');
                } else if (*p == 'n' || *p == 'a' || *p == 'c') {
                    t.sArten += QString(anzahl, QLatin1Char(*p));
                    anzahl = 0;
                }
            }
            t.iLaenge = 4 + static_cast<int>(t.sArten.size());
            h.insert(QString::fromLatin1(z.Land), t);
        }
        return h;
    }();
    return l;
}

bool istZiffer(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
bool istBuchstabe(QChar c) {
    return c >= QLatin1Char('A') && c <= QLatin1Char('Z');
}

QString zeichen(QChar c) {
    // A character that cannot be printed is shown by its code, a tab as U+0009.
    return c.isPrint() ? QStringLiteral("\"%1\"").arg(c)
                       : QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
}

TIBANBefund ungueltig(const QString& sGrund) {
    return {0, QStringLiteral("Die IBAN ist ungültig (%1).").arg(sGrund)};
}

} // namespace

QString mIBANBereinigt(const QString& sIBAN) {
    QString s = sIBAN;
    // Blanks go first and upper case comes before the prefix test, so "iban de" loses its prefix
    // too. Tabs and other spacing stay and fail the character check.
    s.remove(QLatin1Char(' '));
    s = s.toUpper();
    if (s.startsWith(QLatin1String("IBAN"))) s.remove(0, 4);
    return s;
}

int mIBANRest(const QString& sBereinigt) {
    if (sBereinigt.isEmpty()) return -1;
    const QString s = sBereinigt.mid(4) + sBereinigt.left(4);
    // Reducing at each step keeps the value below 97 * 100 + 36, so an int suffices for any
    // length.
    int rest = 0;
    for (QChar c : s) {
        if (istZiffer(c))
            rest = (rest * 10 + (c.unicode() - '0')) % 97;
        else if (istBuchstabe(c))
            rest = (rest * 100 + (c.unicode() - 'A' + 10)) % 97;
        else
            return -1;
    }
    return rest;
}

TIBANBefund mIBANPruefen(const QString& sIBAN) {
    const QString s = mIBANBereinigt(sIBAN);
    if (s.isEmpty()) return ungueltig(QStringLiteral("sie ist leer"));
    for (QChar c : s)
        if (!istZiffer(c) && !istBuchstabe(c))
            return ungueltig(
                QStringLiteral("das Zeichen %1 ist in einer IBAN nicht erlaubt").arg(zeichen(c)));
    if (s.size() < 2 || !istBuchstabe(s[0]) || !istBuchstabe(s[1]))
        return ungueltig(QStringLiteral("sie beginnt nicht mit einem Ländercode aus zwei Buchstaben"));
    const QString code = s.left(2);
    const auto it = laender().constFind(code);
    if (it == laender().constEnd())
        return ungueltig(QStringLiteral("den Ländercode \"%1\" gibt es nicht").arg(code));
    if (s.size() != it->iLaenge)
        return ungueltig(QStringLiteral("eine IBAN mit dem Ländercode %1 hat %2 Stellen, diese hat %3")
                             .arg(code)
                             .arg(it->iLaenge)
                             .arg(s.size()));
    // "nn" stands for the check digits, so arten starts at the third character of s. The length
    // test above guarantees an entry for each remaining position.
    const QString arten = QStringLiteral("nn") + it->sArten;
    for (int i = 2; i < s.size(); ++i) {
        const QChar art = arten[i - 2];
        // Kind c needs no test, since the first loop admitted only letters and digits.
        if ((art == QLatin1Char('n') && !istZiffer(s[i])) || (art == QLatin1Char('a') && !istBuchstabe(s[i])))
            return ungueltig(QStringLiteral("an Stelle %1 steht %2, dort gehört %3 hin")
                                 .arg(i + 1)
                                 .arg(zeichen(s[i]), art == QLatin1Char('n')
                                                         ? QStringLiteral("eine Ziffer")
                                                         : QStringLiteral("ein Buchstabe")));
    }
    const int rest = mIBANRest(s);
    const QString pruefziffern = s.mid(2, 2);
    // The check digits 98 - r never give 00, 01 or 99, even where the remainder would come out as 1.
    if (pruefziffern == QLatin1String("00") || pruefziffern == QLatin1String("01") ||
        pruefziffern == QLatin1String("99"))
        return ungueltig(
            QStringLiteral("Prüfsummencheck: die Prüfziffern %1 gibt es nicht").arg(pruefziffern));
    if (rest != 1) return {rest, QStringLiteral("Die IBAN ist ungültig (Prüfsummencheck).")};
    return {1, {}};
}

QString mIBANGruppiert(const QString& sIBAN) {
    QString s = mIBANBereinigt(sIBAN);
    // The step is 5 because the inserted blank counts too. 22 characters get blanks at 4, 9, 14,
    // 19 and 24 and end with a group of two; a text of 34 gets none.
    for (int pos = 4; pos < s.size() && s.size() < 34; pos += 5)
        s.insert(pos, QLatin1Char(' '));
    return s;
}
