/*
 * Copies a house, table by table, to a free house number. mHausKopieren finds the number, saves
 * what is pending and runs THausKopie::Ausfuehren in a transaction; if the house row is refused it
 * rolls back and starts over with another number, while a later database error ends the copy with
 * a message. Ausfuehren sends the tables through kopieren, which reads the old rows, lets a
 * callback change them and inserts them again. The order of the tables matters: BEWOHNER,
 * EIGENTUEMER and ZAEHLERSTAMM fill maps from old to new IDs that ANTEILE and ZAEHLERSTAND read
 * later.
 */
#include "masterdata/uHausKopie.h"

#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/uDBFehler.h"
#include "platform/db/TTransaktion.h"

#include <QApplication>
#include <QHash>
#include <QSet>

namespace {

// One source row: its columns and values, changed before it is written under the new number.
struct TZeile {
    // Spalten and Werte run in parallel: Werte[i] is the value of column Spalten[i]. kopieren sets
    // the names once per table and refills the values for each row, so a callback may change
    // values but must leave the length and order of both lists alone.
    QStringList Spalten;
    std::vector<TValue> Werte;
    // A column the table does not have throws instead of being added, so callbacks that cannot be
    // sure of a column test Spalten first. The reference points into Werte and is good only until
    // the next row is loaded.
    TValue& operator[](const char* spalte) {
        const int i = static_cast<int>(Spalten.indexOf(QString::fromLatin1(spalte)));
        if (i < 0) throw EDatabaseError(QStringLiteral("Spalte %1 fehlt.").arg(QString::fromLatin1(spalte)));
        return Werte[i];
    }
    void Setze(const char* spalte, int64_t v) { (*this)[spalte].SetAsInteger(v); }
    void Leeren(const char* spalte) { (*this)[spalte].Clear(); }
};

// One attempt at a copy. The object is built anew for each number tried, so its maps and
// m_hausZeile do not carry over from an attempt that was rolled back. It neither starts nor ends a
// transaction; that is the caller's part.
class THausKopie {
public:
    // verbindung: the connection that makes the copy, its mark until the house dialog saves it.
    THausKopie(int alt, int neu, int verbindung) : O(alt), N(neu), m_verbindung(verbindung) {}

    // True once the copy's house row is written: a failure before it means the number is taken.
    bool HausZeileGeschrieben() const { return m_hausZeile; }

    // The house row goes first, so that a number taken elsewhere shows up before any other table
    // is written. Once m_hausZeile is set, the caller no longer treats an error as a number
    // conflict.
    void Ausfuehren() {
        hausZeile();
        m_hausZeile = true;
        // NR is not among the kept columns and goes in as null; "order by NR" makes the rows
        // arrive in the order of the source.
        kopieren(QStringLiteral("VORAUSZ"), QStringLiteral("ONR=:PONR order by NR"), [](TZeile& z) {
            // ONR has to be in this list: kopieren has already put the new house number there, and
            // whatever is not listed is cleared. A column added to VORAUSZ stays empty in copies
            // until it is named here.
            const QSet<QString> bleiben = {QStringLiteral("ONR"),      QStringLiteral("BEZ"),
                                           QStringLiteral("KKLASSE"),  QStringLiteral("SOLL"),
                                           QStringLiteral("MONAT"),    QStringLiteral("PRIOR"),
                                           QStringLiteral("MWSTSATZ"), QStringLiteral("KNR")};
            for (int i = 0; i < z.Spalten.size(); ++i)
                if (!bleiben.contains(z.Spalten[i])) z.Werte[i].Clear();
            return true;
        });
        // Both tables take the same steps, and the generator name is built from the table name:
        // BUSCHLU gives BUSCHLU_LFDNR_GEN.
        for (const char* t : {"BUSCHLU", "EUSCHLU"}) {
            const QString gen = QString::fromLatin1(t) + QStringLiteral("_LFDNR_GEN");
            kopieren(QString::fromLatin1(t), QStringLiteral("ONR=:PONR"), [this, gen](TZeile& z) {
                for (const char* f : {"DEZ", "VERWENDET", "MKRNR"})
                    if (z.Spalten.contains(QString::fromLatin1(f))) z.Leeren(f);
                z.Setze("LFDNR", Main_DM->mGetGenValue(gen, 1));
                return true;
            });
        }
        buchungsKonten();
        ruecklagen();
        kopieren(QStringLiteral("OBJBANKEN"), QStringLiteral("ONR=:PONR"), [](TZeile&) { return true; });
        // These accounts go over with nothing changed but ONR, unlike those up to 99999 in
        // buchungsKonten, which keep only listed columns.
        kopieren(QStringLiteral("KONTEN"), QStringLiteral("ONR=:PONR and KNR>100000"),
                 [](TZeile&) { return true; });
        kopieren(QStringLiteral("WOHNUNG"), QStringLiteral("ONR=:PONR"), [](TZeile&) { return true; });
        // Both tables draw from one generator and share m_ids, so an ID in ANTEILE can be looked
        // up without knowing which table it came from. The loop has to run before ANTEILE and
        // before adressen, which updates the copied BEWOHNER rows.
        for (const char* t : {"BEWOHNER", "EIGENTUEMER"})
            kopieren(QString::fromLatin1(t), QStringLiteral("ONR=:PONR"), [this](TZeile& z) {
                const int alt = z["ID"].AsInteger();
                const int neu = Main_DM->mGetGenValue(QStringLiteral("BEW_EIG_ID_GEN"), 1);
                m_ids.insert(alt, neu);
                z.Setze("ID", neu);
                return true;
            });
        adressen();
        kopieren(QStringLiteral("ANTEILE"), QStringLiteral("ONR=:PONR"), [this](TZeile& z) {
            TValue& id = z["ID"];
            // A null ID stays null, and an ID without an entry in the map is kept as it is.
            if (!id.IsNull() && m_ids.contains(id.AsInteger())) id.SetAsInteger(m_ids.value(id.AsInteger()));
            return true;
        });
        kopieren(QStringLiteral("ZAEHLERSTAMM"), QStringLiteral("ONR=:PONR"), [this](TZeile& z) {
            const int neu = Main_DM->mGetGenValue(QStringLiteral("ZAEHLERSTAMM_ID_GEN"), 1);
            // The new ID is filed under unit and order, "3/2" for ENR 3 and SORTIERUNG 2. The pair
            // has to be unique within the house, as a second meter with the same key replaces the
            // first entry.
            m_zaehler.insert(QStringLiteral("%1/%2").arg(z["ENR"].AsString(), z["SORTIERUNG"].AsString()),
                             neu);
            // Has to come before the new ID is set, since this map is keyed by the old one.
            m_zaehlerAlt.insert(z["ID"].AsInteger(),
                                QStringLiteral("%1/%2").arg(z["ENR"].AsString(), z["SORTIERUNG"].AsString()));
            z.Setze("ID", neu);
            return true;
        });
        // A reading points to the copied meter of the same unit and order; 0 when there is none.
        kopieren(QStringLiteral("ZAEHLERSTAND"), QStringLiteral("ONR=:PONR"), [this](TZeile& z) {
            // Two steps lead to the new meter: old ID 40 gives "3/2", and "3/2" gives the new ID,
            // say 901. ZAEHLERSTAMM must therefore be copied in full beforehand. An unknown old ID
            // yields an empty key.
            const QString schluessel = m_zaehlerAlt.value(z["ID_ZAEHLER"].AsInteger());
            z.Setze("ID_ZAEHLER", schluessel.isEmpty() ? 0 : m_zaehler.value(schluessel, 0));
            return true;
        });
        // Where the generator is nullptr, the copied row differs from its source in ONR alone.
        const std::pair<const char*, const char*> nummern[] = {{"VERWVERG", "VERWVERG_GEN"},
                                                               {"ANTBACK", nullptr},
                                                               {"PERSONEN", "PERSONEN_LFNR_GEN"},
                                                               {"FOTOS", "FOTOS_ID_GEN"},
                                                               {"STAFFELVZ", nullptr},
                                                               {"SEVERTRAG", nullptr},
                                                               {"AUFTRAG", "AUFTRAG_ANR_GEN"},
                                                               {"BESCHLUSS", nullptr},
                                                               {"BESCHLUSS_ANH", "BESCHLUSS_ANH_NR_GEN"},
                                                               {"BESCHLUSS_V", "BESCHLUSS_V_GEN"},
                                                               {"BETREUT", nullptr}};
        // The column that takes the generated number. Each table with a generator above needs an
        // entry here; without one, value() returns a null pointer and Setze would get it as the
        // column name.
        const QHash<QString, const char*> schluessel = {
            {QStringLiteral("VERWVERG"), "NR"},      {QStringLiteral("PERSONEN"), "LFNR"},
            {QStringLiteral("FOTOS"), "ID"},         {QStringLiteral("AUFTRAG"), "ANR"},
            {QStringLiteral("BESCHLUSS_ANH"), "NR"}, {QStringLiteral("BESCHLUSS_V"), "NR"}};
        for (const auto& [t, gen] : nummern) {
            const QString tabelle = QString::fromLatin1(t);
            kopieren(tabelle, QStringLiteral("ONR=:PONR"), [gen, key = schluessel.value(tabelle)](TZeile& z) {
                if (gen) z.Setze(key, Main_DM->mGetGenValue(QString::fromLatin1(gen), 1));
                return true;
            });
        }
    }

private:
    // O selects the source rows, N is written into the new ones.
    int O, N;
    int m_verbindung;
    bool m_hausZeile = false;
    QHash<int, int> m_ids;         // resident and owner IDs: old to new
    QHash<QString, int> m_zaehler; // "unit/order" to the copied meter
    // Old meter ID to "unit/order": the first step from a reading to its new meter, m_zaehler
    // being the second.
    QHash<int, QString> m_zaehlerAlt;

    // Writes each row of the select (parameter :PONR = the old house) under the new number.
    void kopieren(const QString& tabelle, const QString& bedingung,
                  const std::function<bool(TZeile&)>& anpassen, int param = -1, bool bOnr = true) {
        // With "select *" a new column of a table is copied without a change here, except where
        // the callback clears what it does not know. Table name and condition become SQL text as
        // they stand, so pass only fixed strings; values belong in :PONR.
        TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
        q.SetSQL(QStringLiteral("select * from ") + tabelle + QStringLiteral(" where ") + bedingung);
        q.ParamByName(QStringLiteral("PONR")).SetAsInteger(param < 0 ? O : param);
        q.Open();
        if (q.IsEmpty()) return;
        TZeile z;
        z.Spalten = q.FieldNames();
        // The callbacks look columns up in upper case, and that search is case-sensitive.
        for (QString& s : z.Spalten)
            s = s.toUpper();
        QStringList params;
        for (const QString& s : z.Spalten)
            params << QLatin1Char(':') + s;
        TIBSQL ins(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
        ins.SetSQL(QStringLiteral("insert into %1 (%2) values (%3)")
                       .arg(tabelle, z.Spalten.join(QLatin1Char(',')), params.join(QLatin1Char(','))));
        // The new rows carry another number than the one selected, so the open select does not
        // pick up what is inserted into the same table.
        for (q.First(); !q.Eof(); q.Next()) {
            z.Werte.clear();
            for (int i = 0; i < q.FieldCount(); ++i)
                z.Werte.push_back(q.Fields(i).value());
            // Done before the callback, which therefore sees the new number in ONR. bOnr must be
            // false for a table without that column, as Setze would throw.
            if (bOnr) z.Setze("ONR", N);
            // False from the callback leaves out this one row; the loop goes on.
            if (!anpassen(z)) continue;
            for (int i = 0; i < z.Spalten.size(); ++i)
                ins.ParamByName(z.Spalten[i]).Assign(z.Werte[i]);
            ins.ExecQuery();
        }
        ins.Close();
        q.Close();
    }

    // The residents' addresses under new numbers; the copied tenancies point to them.
    void adressen() {
        // The copied BEWOHNER rows must exist by now and still hold the old BEWNR. "distinct"
        // yields each number once, so tenancies that shared an address share the new one too. With
        // BEWNR 70 and a generated 512, address 70 is written again as 512 and the rows of the new
        // house change from 70 to 512; the old house keeps 70.
        TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
        q.SetSQL(
            QStringLiteral("select distinct BEWNR from BEWOHNER where ONR = :ONR and BEWNR is not null"));
        q.ParamByName(QStringLiteral("ONR")).SetAsInteger(O);
        q.Open();
        TIBSQL u(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
        u.SetSQL(QStringLiteral("update BEWOHNER set BEWNR = :NEU where ONR = :ONR and BEWNR = :ALT"));
        for (q.First(); !q.Eof(); q.Next()) {
            const int alt = q.Fields(0).AsInteger();
            const int neu = Main_DM->mGetGenValue(QStringLiteral("BEWEIG_ID_GEN"), 1);
            kopieren(
                QStringLiteral("BEWADR"), QStringLiteral("BEWNR = :PONR"),
                [neu](TZeile& z) {
                    z.Setze("BEWNR", neu);
                    return true;
                },
                alt, false);
            u.ParamByName(QStringLiteral("NEU")).SetAsInteger(neu);
            u.ParamByName(QStringLiteral("ONR")).SetAsInteger(N);
            u.ParamByName(QStringLiteral("ALT")).SetAsInteger(alt);
            u.ExecQuery();
        }
        u.Close();
        q.Close();
    }

    void hausZeile() {
        kopieren(QStringLiteral("OBJEKTE"), QStringLiteral("ONR=:PONR"), [this](TZeile& z) {
            // The prefix takes 6 of the 100 characters, so a name longer than 94 loses its end.
            z["OBEZ"].SetAsString((QStringLiteral("Kopie ") + z["OBEZ"].AsString()).left(100));
            z.Setze("BELNR", 0);
            z.Setze("CPSTATUS", 0);
            z.Setze("IN_ANLAGE", m_verbindung);
            return true;
        });
    }

    // Booking and cost accounts up to 99999 without the classes that belong to one statement.
    void buchungsKonten() {
        // Columns not named here are cleared, so a new column of KONTEN stays empty in copies
        // until it is entered. ONR must stay in the list, as it already holds the new number when
        // the callback runs.
        const QSet<QString> kopiert = {
            "KNR",          "KVERTEILUNG", "KBEZ",        "KKSTNR",      "KUSCHLNR1",  "KUSCHLNR2",
            "KUSCHLPROZ1",  "KUSCHLPROZ2", "KMAHNSTUFE",  "KBEW",        "KNRSTR",     "BUTEXT1",
            "BUTEXT2",      "BUTEXT3",     "BUTEXT4",     "BUTEXT5",     "KKLASSE",    "EA",
            "MAWAGNIS",     "KWBRUTTO",    "KWBRUTTOALT", "BFREI1",      "STSATZ",     "IFREI1",
            "BHEIZ",        "USTVOR",      "IHEIZK",      "IHEIZEXT",    "BKART",      "INAKTIV",
            "NICHT_IN_EAR", "BEW",         "SOLL_IN_NK",  "FESTB_NETTO", "OSI_STFREI", "ZU_RL",
            "DOEXIM_KAT",   "ONR",         "BANKNR",      "DATEVKNR",    "DATEVKNR2"};
        kopieren(QStringLiteral("KONTEN"), QStringLiteral("ONR=:PONR and KNR<=99999"), [&kopiert](TZeile& z) {
            // A null class counts as 0 and is copied. Classes 10, 15 or 110, for example, are
            // dropped, while 19 and 27 pass.
            const int kl = z["KKLASSE"].IsNull() ? 0 : z["KKLASSE"].AsInteger();
            if (kl == 10 || kl == 11 || kl == 12 || kl == 15 || kl == 16 || kl == 17 ||
                (kl >= 110 && kl <= 500))
                return false;
            for (int i = 0; i < z.Spalten.size(); ++i)
                if (!kopiert.contains(z.Spalten[i])) z.Werte[i].Clear();
            // Must follow the clearing: these columns are not in the list above and would
            // otherwise stay null.
            for (const char* f : {"KBRUTTO", "OPBETRAG", "RFREI1", "KBRUTTOWJ", "KUST", "FESTBPROZ"})
                if (z.Spalten.contains(QString::fromLatin1(f))) z.Setze(f, 0);
            return true;
        });
    }

    // Reserve positions with their booking rows (amounts 0); the copy's accounts point to the new ones.
    void ruecklagen() {
        // Old to new reserve position. RUECKPOS has to be copied before RUECKBKT, whose rows find
        // their new position through this map.
        QHash<int, int> pos;
        kopieren(QStringLiteral("RUECKPOS"), QStringLiteral("ONR=:PONR"), [&pos](TZeile& z) {
            const int neu = Main_DM->mGetGenValue(QStringLiteral("RUECKPOS_NR_GEN"), 1);
            pos.insert(z["NR"].AsInteger(), neu);
            z.Setze("NR", neu);
            return true;
        });
        TIBSQL u(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
        u.SetSQL(QStringLiteral("update konten set RLPOS=:IP1 where RLPOS=:IP2 and ONR=:IONR"));
        for (auto it = pos.cbegin(); it != pos.cend(); ++it) {
            u.ParamByName(QStringLiteral("IP1")).SetAsInteger(it.value());
            u.ParamByName(QStringLiteral("IP2")).SetAsInteger(it.key());
            u.ParamByName(QStringLiteral("IONR")).SetAsInteger(N);
            u.ExecQuery();
        }
        u.Close();
        kopieren(QStringLiteral("RUECKBKT"), QStringLiteral("ONR=:PONR"), [&pos](TZeile& z) {
            z.Setze("NR", Main_DM->mGetGenValue(QStringLiteral("RUECKBKT_NR_GEN"), 1));
            const int alt = z["RUECKPOS"].AsInteger();
            if (pos.contains(alt)) z.Setze("RUECKPOS", pos.value(alt));
            for (const char* f : {"ANFSTAND", "ENDSTAND", "ZUF", "ENTN"})
                z.Setze(f, 0);
            // Columns among POS1 to POS10 that the table lacks are skipped, because operator[]
            // would throw. The temporary Latin-1 buffer lives until the end of the statement, long
            // enough for the lookup.
            for (int i = 1; i <= 10; ++i)
                if (z.Spalten.contains(QStringLiteral("POS%1").arg(i)))
                    z[QStringLiteral("POS%1").arg(i).toLatin1().constData()].SetAsInteger(0);
            return true;
        });
    }
};

// The rules that make rows of their own skip their work while this session copies.
void mKopierKennung(bool an) {
    // In Firebird a USER_SESSION variable belongs to the connection and outlives commit and
    // rollback; null removes it. Whoever turns the mark on therefore has to turn it off on the
    // failure path as well.
    TIBSQL s(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    s.SetSQL(
        an ? QStringLiteral("select rdb$set_context('USER_SESSION', 'HAUSKOPIE', '1') from rdb$database")
           : QStringLiteral("select rdb$set_context('USER_SESSION', 'HAUSKOPIE', null) from rdb$database"));
    s.ExecQuery();
    s.Close();
}

} // namespace

// iNeuNr is written only after the commit; on false it keeps the value the caller gave it.
bool mHausKopieren(int iAltOnr, int& iNeuNr) {
    int n = Vars->mGetObjNumEx(true);
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    q.SetSQL(QStringLiteral("select count(*) from objekte where ONR = :ONR"));
    q.ParamByName(QStringLiteral("ONR")).SetAsInteger(n);
    q.Open();
    const bool belegt = q.Fields(0).AsInteger() > 0;
    q.Close();
    // The count is needed because mGetObjNumEx can answer with a number in use when none is free.
    if (belegt || n < 1 || n > 996) {
        Vars->MyMessageDlg(
            QStringLiteral("Das Haus kann nicht kopiert werden: alle Hausnummern von 1 bis 996 "
                           "sind vergeben."),
            TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
        return false;
    }
    TIBTransaction& t = Main_DM->IBTransaction1;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // What is pending belongs to the work before the copy.
        Main_DM->mSpeichern();
        const int verbindung = Vars->mEigeneVerbindung();
        // Stands outside the loop so that it keeps its contents from one attempt to the next.
        // Inside this block it hides the bool of the same name.
        QList<int> belegt;
        for (;;) {
            TTransaktion kopie(t);
            mKopierKennung(true);
            THausKopie k(iAltOnr, n, verbindung);
            try {
                k.Ausfuehren();
            } catch (const EDatabaseError& e) {
                // Another PC is making a house of this number at this moment (its row is not committed
                // yet, mGetObjNumEx did not see it): the copy takes the next free number.
                if (k.HausZeileGeschrieben()) throw;
                // The next round builds a new THausKopie with this number. The loop has no limit
                // of its own: it ends with the commit or with an exception.
                n = Vars->mObjNumNachKonflikt(e, belegt, n);
                kopie.Rollback();
                continue;
            }
            // Comes before the commit, so that a failure here still reaches the outer catch while
            // the copy is uncommitted.
            mKopierKennung(false);
            kopie.Commit();
            break;
        }
    } catch (const EDatabaseError& e) {
        // The copy went back with `kopie`; the session mark is no part of the transaction.
        try {
            mKopierKennung(false);
        } catch (const EDatabaseError& e2) {
            // Only logged, so that the user still gets the message about the first error.
            qWarning("Kopierkennung nicht zurückgesetzt: %s", e2.what());
        }
        // Qt stacks override cursors, so each way out restores exactly once, here before the
        // message box opens.
        QApplication::restoreOverrideCursor();
        Vars->MyMessageDlg(
            QStringLiteral("Das Haus %1 konnte nicht kopiert werden; es wurde nichts gespeichert.\r\n\r\n")
                    .arg(iAltOnr) +
                mDBFehlerText(e),
            TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
        return false;
    }
    QApplication::restoreOverrideCursor();
    iNeuNr = n;
    return true;
}
