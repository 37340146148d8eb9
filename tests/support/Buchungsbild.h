#pragma once
// The bookings of a house as text rows, for holding the booking step to a stored row set: every column
// of BUCHUNG but the entry time, then the allocations, split heads and household-services rows of
// the house's bookings. On a difference the rows found are written to the build folder for review.

#include "platform/db/IBDatabase.h"
#include "platform/db/IBQuery.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringList>
#include <QTextStream>
#include <tuple>

namespace testsupport {

inline QStringList Buchungsbild(TIBDatabase& db, TIBTransaction& tr, int iONR) {
    const QString haus = QString::number(iONR);
    const QString buchungen =
        QStringLiteral("select BNR from BUCHUNG where ONRSOLL = %1 or ONRHABEN = %1").arg(haus);
    const QStringList abfragen{
        QStringLiteral("select * from BUCHUNG where ONRSOLL = %1 or ONRHABEN = %1 order by BNR").arg(haus),
        QStringLiteral("select * from BUCHZAHL where BNR in (%1) order by BNR, OPNR, KNR").arg(buchungen),
        QStringLiteral("select * from SPLITBUCH where BNR in (%1) order by BNR").arg(buchungen),
        QStringLiteral("select * from HDBUCH where BNR in (%1) order by NR").arg(buchungen)};
    QStringList out;
    for (const QString& sql : abfragen) {
        TIBQuery q(&db, &tr);
        q.SetSQL(sql);
        q.Open();
        out << QStringLiteral("-- ") + sql.section(QLatin1Char(' '), 3, 3);
        for (; !q.Eof(); q.Next()) {
            QStringList cols;
            for (int i = 0; i < q.FieldCount(); ++i)
                if (q.Fields(i).FieldName() != QLatin1String("ERFASSUNGSDATUM"))
                    cols << q.Fields(i).FieldName() + QLatin1Char('=') + q.Fields(i).AsString();
            out << cols.join(QLatin1Char('|'));
        }
    }
    return out;
}

// The same rows by their content alone, for comparing the bookings of two runs: BNR and HDBUCH.NR
// left out, each number that names a booking (OPNR, SPLITNR, the BNR and OPNR of allocations, split
// and household-services rows) replaced by that booking's accounts, amount, date and text; each table's
// rows sorted.
inline QStringList Buchungsinhalt(TIBDatabase& db, TIBTransaction& tr, int iONR) {
    const QString haus = QString::number(iONR);
    const QString buchungen =
        QStringLiteral("select BNR from BUCHUNG where ONRSOLL = %1 or ONRHABEN = %1").arg(haus);
    QHash<QString, QString> name;
    {
        TIBQuery q(&db, &tr);
        q.SetSQL(QStringLiteral("select BNR, KSOLL, KHABEN, BETRAG, DATUM, TEXT from BUCHUNG where BNR in (%1)")
                     .arg(buchungen));
        for (q.Open(); !q.Eof(); q.Next())
            name.insert(q.Fields(0).AsString(), QStringLiteral("[%1>%2 %3 %4 %5]")
                                                    .arg(q.Fields(1).AsString(), q.Fields(2).AsString(),
                                                         q.Fields(3).AsString(), q.Fields(4).AsString(),
                                                         q.Fields(5).AsString()));
    }
    const QStringList verweise{QStringLiteral("OPNR"), QStringLiteral("SPLITNR"), QStringLiteral("BNR")};
    QStringList out;
    for (const auto& [sTabelle, sOhne, sWo] :
         {std::tuple{"BUCHUNG", "BNR", "BNR in (%1)"}, {"BUCHZAHL", "", "BNR in (%1) or OPNR in (%1)"},
          {"SPLITBUCH", "", "BNR in (%1)"}, {"HDBUCH", "NR", "BNR in (%1)"}}) {
        TIBQuery q(&db, &tr);
        q.SetSQL(QStringLiteral("select * from %1 where ").arg(QLatin1String(sTabelle)) +
                 QString::fromLatin1(sWo).arg(buchungen));
        QStringList zeilen;
        for (q.Open(); !q.Eof(); q.Next()) {
            QStringList cols;
            for (int i = 0; i < q.FieldCount(); ++i) {
                const QString f = q.Fields(i).FieldName();
                if (f == QLatin1String(sOhne) || f == QLatin1String("ERFASSUNGSDATUM")) continue;
                const QString v = q.Fields(i).AsString();
                cols << f + QLatin1Char('=') +
                            (verweise.contains(f) && !v.isEmpty() ? name.value(v, QStringLiteral("fremd")) : v);
            }
            zeilen << cols.join(QLatin1Char('|'));
        }
        zeilen.sort();
        out << QStringLiteral("-- ") + QLatin1String(sTabelle) << zeilen;
    }
    return out;
}

// The stored row set `name` (tests/support/buchungsbild/NAME.txt).
inline QStringList GespeichertesBuchungsbild(const QString& name) {
    QFile f(QStringLiteral(TARVION_SOURCE_DIR "/tests/support/buchungsbild/") + name +
            QStringLiteral(".txt"));
    if (!f.open(QIODevice::ReadOnly)) return {QStringLiteral("(keine Datei)")};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Writes the rows found beside the test program (NAME.ist.txt) when they differ from the stored ones.
inline bool GleichesBuchungsbild(const QStringList& ist, const QString& name) {
    if (ist == GespeichertesBuchungsbild(name)) return true;
    QFile f(QDir::current().filePath(name + QStringLiteral(".ist.txt")));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write((ist.join(QLatin1Char('\n')) + '\n').toUtf8());
    return false;
}

} // namespace testsupport
