// The house writer and the tenant writer: staged rows into houses, banks, managers, accounts, keys,
// units, residents, shares, meters and persons; and the run over the staged rows.

#include "core/mGlobvars.h"
#include "import/mImpAllg_Datamod.h"
#include "import/mImpEx_datamod.h"
#include "platform/db/TTransaktion.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QProgressBar>

namespace {

using Werte = std::vector<std::pair<QString, TValue>>;

// These short helpers wrap a plain value as a TValue, so that a row to be written can be given as
// a list of column and value.
TValue I(int64_t v) {
    TValue t;
    t.SetAsInteger(v);
    return t;
}
TValue S(const QString& v) {
    TValue t;
    t.SetAsString(v);
    return t;
}
TValue F(double v) {
    TValue t;
    t.SetAsFloat(v);
    return t;
}
// For columns that are to hold a date in any case. datum below, by contrast, leaves an invalid
// date as NULL.
TValue D(const TValue& staged) {
    // an empty staged date is the date value 0
    TValue t;
    t.SetAsDate(staged.IsNull() ? kNullDatum : staged.AsDate());
    return t;
}
// An invalid date gives an unset value, which is written as NULL unless it passes through D as in
// AppendPersonen.
TValue datum(const QDate& d) {
    TValue t;
    if (d.isValid()) t.SetAsDate(d);
    return t;
}
TValue Null() {
    return TValue();
}
// A staged amount, 0 when NULL.
TValue N(const TValue& v) {
    // A value that is present passes through unchanged, with its decimals.
    return v.IsNull() ? I(0) : v;
}
// Whole number of a staged amount (rounded half away from zero).
int64_t ganz(const TValue& v) {
    // The result is u alone, preset to 0; whether the conversion succeeded is not reported to the
    // caller.
    int64_t u = 0;
    ImpScaledUnits(v, 0, u);
    return u;
}

// Closing sentence shared by the first and second reminder for residents and owners; the third
// reminder puts its own warning after it.
const QString kMahnAbschl =
    QStringLiteral("Sollten Sie die Zahlung bereits vorgenommen haben, dann setzen Sie sich "
                   "bitte mit uns in Verbindung, um den Sachverhalt zu klären.");

QString grund(const std::exception& e) {
    return ImpFehlerText(e);
}

} // namespace

// Reads from the row on which IBDataSetIObjekte stands. AppendObjekt, AppendBank and
// AppendVerwalter rely on this, so the cursor must stay on the house being imported while they
// run.
TValue TImpEx_DM::staged(const char* col) {
    return IBDataSetIObjekte.FieldByName(QString::fromLatin1(col)).value();
}

// Runs a statement on the import connection and keeps its query object under the SQL text, so that
// a text used for many rows is set only once. Values belong in params: a value inside the text
// would create a new entry in m_statements for each row. Give every parameter on each call, as the
// query object is reused. Nothing is committed here.
void TImpEx_DM::exec(const QString& sql, const Werte& params) {
    auto& q = m_statements[sql];
    if (!q) {
        q = std::make_unique<TIBQuery>(&ImpAllg_DM->ImpIBDatabase, &ImpAllg_DM->ImpIBTransaction);
        q->SetSQL(sql);
    }
    for (const auto& [name, v] : params)
        q->ParamByName(name).Assign(v);
    q->ExecSQL();
}

// Uses each column name as its parameter name too: ONR and KNR give "(ONR,KNR) VALUES
// (:ONR,:KNR)". A column may therefore appear only once in the list. The names go into the text as
// they are, so they must come from the code or the database's own column names.
void TImpEx_DM::insert(const QString& table, const Werte& values) {
    QStringList cols, ps;
    for (const auto& [c, v] : values) {
        cols << c;
        ps << ':' + c;
    }
    exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, cols.join(','), ps.join(',')), values);
}

// 1001 stands for "no such house" and cannot be a real one, as new houses get 1 to 996. It is also
// returned when several houses bear the name. importNew creates a house on 1001 and otherwise adds
// the tenants to the one found.
void TImpEx_DM::GetObjektNrByName(int& iONR, QString& sOBEZ, const QString& sName) {
    iONR = 1001;
    sOBEZ.clear();
    IBQuery3.Close();
    IBQuery3.SetSQL(QStringLiteral("select ONR, OBez from objekte where OBez = :pBez"));
    IBQuery3.ParamByName("pBez").SetAsString(sName);
    IBQuery3.Open();
    if (IBQuery3.RecordCount() == 1) {
        iONR = IBQuery3.Fields(0).AsInteger();
        sOBEZ = IBQuery3.Fields(1).AsString();
    }
    IBQuery3.Close();
}

// Takes the highest number below 997 plus one and does not fill gaps: houses 1, 2 and 7 give 8. If
// 996 is in use the result is 997, which AppendObjekt refuses. ieONR is set here, before that
// check.
int TImpEx_DM::GetNeueObjektNr() {
    int nr = 1;
    // With no house counted yet the number is 1, without a look at the table.
    if (ImpVars->ieAnzObj > 0) {
        IBQuery3.Close();
        IBQuery3.SetSQL(QStringLiteral("select max(ONR) from objekte where ONR > 0 and ONR < 997"));
        IBQuery3.Open();
        nr = IBQuery3.Fields(0).AsInteger() + 1;
        IBQuery3.Close();
    }
    ieONR = nr;
    return nr;
}

// Returns 0 when the IBAN is blank, unknown or held by several banks, and AppendObjekt then
// creates a bank. The text is compared as staged, so an IBAN grouped with blanks does not match
// one without.
int TImpEx_DM::GetBankNrByIBAN(const QString& sIBAN) {
    if (ImpTrim(sIBAN).isEmpty()) return 0;
    IBQuery3.Close();
    IBQuery3.SetSQL(QStringLiteral("SELECT NR FROM BANKEN WHERE IBAN = :pIBAN"));
    IBQuery3.ParamByName("pIBAN").SetAsString(sIBAN);
    IBQuery3.Open();
    const int nr = IBQuery3.RecordCount() == 1 ? IBQuery3.Fields(0).AsInteger() : 0;
    IBQuery3.Close();
    return nr;
}

// Writes a bank from the current staged house and returns its new number. The bank name goes into
// two columns, cut to 15 and to 50 characters.
int TImpEx_DM::AppendBank(int iArt) {
    const int nr = ImpAllg_DM->impGetGenValue(QStringLiteral("BANKEN_NR_GEN"), 1);
    // Cuts a staged text to the given length, so that a longer text is shortened and does not
    // exceed the column.
    auto t = [&](const char* c, int n) { return S(staged(c).AsString().left(n)); };
    insert(QStringLiteral("BANKEN"), {{"NR", I(nr)},
                                      {"ART", I(iArt)},
                                      {"KSTAND", I(0)},
                                      {"KURZBEZ", t("NameBank", 15)},
                                      {"BEZEICHNUNG", t("NameBank", 50)},
                                      {"BLZ", t("Bankleitzahl", 10)},
                                      {"BIC", t("BIC", 11)},
                                      {"IBAN", t("IBAN", 34)},
                                      {"KONTO", t("Kontonummer", 16)},
                                      {"INHABER", t("Nachname", 40)},
                                      {"DATEVKNR", I(1800)}});
    return nr;
}

int TImpEx_DM::GetVerwNrByName(const QString& sName) {
    IBQuery3.Close();
    IBQuery3.SetSQL(QStringLiteral("SELECT NR FROM VERWALTER WHERE VERWNAME = :pName"));
    // Cut to the same 70 characters as AppendVerwalter stores, so a manager with a longer name is
    // found again at the next house and not created twice.
    IBQuery3.ParamByName("pName").SetAsString(sName.left(70));
    IBQuery3.Open();
    const int nr = IBQuery3.RecordCount() == 1 ? IBQuery3.Fields(0).AsInteger() : 0;
    IBQuery3.Close();
    return nr;
}

// The staged columns do not carry the names one would expect: Vorname holds the manager's name,
// frei1text the VAT number and frei2text the tax office. kObjektLimits shows the labels the user
// sees for them.
int TImpEx_DM::AppendVerwalter() {
    const int nr = ImpAllg_DM->impGetGenValue(QStringLiteral("VERWALTER_NR_GEN"), 1);
    auto t = [&](const char* c, int n) { return S(staged(c).AsString().left(n)); };
    insert(QStringLiteral("VERWALTER"), {{"NR", I(nr)},
                                         {"VERWNAME", t("Vorname", 70)},
                                         {"VERWSTR", t("Adressevermieter", 35)},
                                         {"VERWORT", t("Plzortvermieter", 35)},
                                         {"SONSTIGES", t("Auftraggeber", 30)},
                                         {"USTID", t("frei1text", 30)},
                                         {"FINANZAMT", t("frei2text", 40)},
                                         {"VERWTEL", t("TelefonBeruflich", 20)},
                                         {"VERWFAX", t("Faxnummer", 20)},
                                         {"VERWMAIL", staged("EmailAdresse")},
                                         {"MAILOUTLOOK", S("N")},
                                         {"MAILOUTLOOKTMS", S("N")},
                                         {"MAILLOGIN", S("N")},
                                         {"MAILPORT", I(587)},
                                         {"USETLS", I(1)},
                                         {"ALLEOBJEKTEZEIGEN", I(0)},
                                         {"BGRUPPE_NR", I(0)}});
    return nr;
}

// Loads the 99 keys into ieUSchlList: slots 1 to 49 from buschlu, 50 to 99 from euschlu. With
// bMuster iNr is the number of a template chart, otherwise that of a house. A table with too few
// rows raises an exception, and the slots filled before it keep their new values.
void TImpEx_DM::LoadUschlList(int iNr, bool bMuster) {
    const QString where = bMuster ? QStringLiteral("MKRNR=") : QStringLiteral("ONR=");
    // Declared outside the loop over the tables, so that the second table carries on at slot 50.
    int slot = 1;
    for (const auto& [table, last] :
         {std::pair{QStringLiteral("buschlu"), 49}, std::pair{QStringLiteral("euschlu"), 99}}) {
        IBQuery3.Close();
        IBQuery3.SetSQL(QStringLiteral("select * from %1 where %2%3 order by nr").arg(table, where).arg(iNr));
        IBQuery3.Open();
        // The slot follows from the position in the order of nr, not from NR itself. Rows beyond
        // the last slot are not read.
        for (; slot <= last; ++slot) {
            if (IBQuery3.Eof())
                throw EDatabaseError(
                    QStringLiteral("Die Schlüsselvorlage %1 ist unvollständig (%2).").arg(iNr).arg(table));
            UschlRec_Typ& k = ImpVars->ieUSchlList[size_t(slot)];
            k.SNr = IBQuery3.FieldByName("NR").AsInteger();
            k.SBez = IBQuery3.FieldByName("BEZ").AsString().left(15);
            k.SEinh = IBQuery3.FieldByName("EINHEIT").AsString().left(5);
            k.SArt = SchlArtAusCode(IBQuery3.FieldByName("ART").AsInteger());
            // The flags are stored as "J"; any other content, NULL included, counts as no.
            k.SWEG = IBQuery3.FieldByName("WEG").AsString() == QLatin1String("J");
            k.bZaehler = IBQuery3.FieldByName("ZAEHLER").AsString() == QLatin1String("J");
            k.iZSumme = IBQuery3.FieldByName("ZSUMME").AsInteger();
            IBQuery3.Next();
        }
        IBQuery3.Close();
    }
}

// Compares the whole text, with case and umlauts. -1 means the staged name is unknown, and
// UpdateKostenKonten treats such an account differently.
int TImpEx_DM::GetUschlNrByName(const QString& sName) {
    static const std::pair<const char*, int> map[] = {
        {"", 1},       {"Personenanteile", 2}, {"Wohnfläche", 3}, {"Einheiten", 4},
        {"Punkte", 5}, {"Prozentanteile", 6},  {"Verbrauch", 7},  {"Personen+Räume", 8}};
    for (const auto& [name, nr] : map)
        if (sName == QString::fromUtf8(name)) return nr;
    return -1;
}

// Carries the 26 staged cost items over to the accounts 40000 to 40025 of the house in ieONR. It
// only updates, so the accounts must have been copied from the chart before; for an account that
// is not there the update changes no row.
void TImpEx_DM::UpdateKostenKonten() {
    for (int i = 1; i <= 26; ++i) {
        const int nr = GetUschlNrByName(
            IBDataSetIObjekte.FieldByName(QStringLiteral("Kostenschluessel%1").arg(i)).AsString());
        // An unknown key writes -1 as KUSCHLNR1 and 3 as KKSTNR, a known one its number and 1.
        // Item 1 goes to account 39999 + 1 = 40000, item 26 to 40025.
        exec(QStringLiteral(
                 "update konten set KBEZ = :pBez, KUSCHLNR1 = :pNR, KKSTNR = :pKKST, KWBRUTTOALT = :pBrutto, "
                 "KUST = :pKostenHN, KVERTEILUNG = :pKVerteil where ONR=:pONR and KNR=:pKNR"),
             {{"pBez", IBDataSetIObjekte.FieldByName(QStringLiteral("kostentext%1").arg(i)).value()},
              {"pNR", I(nr)},
              {"pKKST", I(nr == -1 ? 3 : 1)},
              {"pBrutto", IBDataSetIObjekte.FieldByName(QStringLiteral("kosten%1").arg(i)).value()},
              {"pKostenHN", IBDataSetIObjekte.FieldByName(QStringLiteral("kosten%1hd").arg(i)).value()},
              {"pKVerteil", S("J")},
              {"pONR", I(ieONR)},
              {"pKNR", I(39999 + i)}});
    }
}

// Creates account 1200 of the house for its bank and links the two in objbanken. ieONR and
// ieBankNr must be set before; ImportBuchungen is later called with the same account number.
void TImpEx_DM::AppendObjektBankKonto() {
    const QString iban = staged("IBAN").AsString();
    // An IBAN is shown in groups only if its check gives 1, the remainder a valid IBAN leaves on
    // division by 97. Any other text is shown as staged.
    const QString ibanText =
        TImpAllg_DM::mCalculateIBANPruefsumme(iban) == 1 ? TImpAllg_DM::mFormatIBAN_mit_Blanks(iban) : iban;
    // Name and IBAN together can exceed the account name, so the finished text is cut to
    // kKontoBezLaenge.
    exec(QStringLiteral(
             "INSERT INTO KONTEN (ONR,KNR,KBEZ,KVERTEILUNG,KKSTNR,KNRSTR,KKLASSE,EA,NEUTRAL,BANKNR, KBEW, "
             "BEW) VALUES (:IONR,:IKNR,:KBEZ,'N',3,:KNRSTR,20,4,0,:BANKNR, Null, :BEW)"),
         {{"IONR", I(ieONR)},
          {"IKNR", I(1200)},
          {"KBEZ", S((QStringLiteral("Bank (") + staged("NameBank").AsString() + QStringLiteral(", IBAN: ") +
                      ibanText + ')')
                         .left(kKontoBezLaenge))},
          {"KNRSTR", S("01200")},
          {"BANKNR", I(ieBankNr)},
          {"BEW", I(1)}});
    exec(QStringLiteral("insert into objbanken (ONR, KNR, BANKNR) values (:IONR,:IKNR,:IBNR)"),
         {{"IONR", I(ieONR)}, {"IKNR", I(1200)}, {"IBNR", I(ieBankNr)}});
}

// Creates the house from the current staged row with all it needs: bank and manager first, because
// the house row carries their numbers, then the house, the copied accounts, the keys, the cost
// items and the bank account. A failure leaves as an exception, which importNew notes against the
// house.
void TImpEx_DM::AppendObjekt() {
    const QString name = staged("OBJEKTNUMMER").AsString();
    const int onr = GetNeueObjektNr();
    // a number outside 1..996, or one already taken, fails the house before anything is written
    if (onr < 1 || onr > 996)
        throw EDatabaseError(
            QStringLiteral("Für das Objekt „%1“ ist keine Hausnummer von 1 bis 996 mehr frei.").arg(name));
    IBQuery3.Close();
    // Needed because GetNeueObjektNr gives 1 without a query when ieAnzObj is 0, although the
    // table could already hold that number.
    IBQuery3.SetSQL(QStringLiteral("select count(*) from objekte where ONR = :O"));
    IBQuery3.ParamByName("O").SetAsInteger(onr);
    IBQuery3.Open();
    const bool belegt = IBQuery3.Fields(0).AsInteger() > 0;
    IBQuery3.Close();
    if (belegt)
        throw EDatabaseError(
            QStringLiteral("Die Hausnummer %1 für das Objekt „%2“ ist bereits vergeben.").arg(onr).arg(name));

    ieBankNr = GetBankNrByIBAN(staged("IBAN").AsString());
    // The bank is created with ART 0. From here on ieBankNr serves the house row, the bank account
    // and the later bookings.
    if (ieBankNr == 0) ieBankNr = AppendBank(0);
    ieVerwNr = GetVerwNrByName(staged("Vorname").AsString());
    if (ieVerwNr == 0) ieVerwNr = AppendVerwalter();

    // texts of the sample house
    static const char* kMuster[] = {
        "ABRNKABSCHLTEXTGUTH",    "ABRNKABSCHLTEXTNACHZ",    "ABRWEGEINLTEXT",
        "ABRWEGABSCHLTEXTGUTH",   "ABRWEGABSCHLTEXTNACHZ",   "WIPLEINLTEXT",
        "WIPLABSCHLTEXT",         "ABRWEGANSCHREIBEN_EINL",  "ABRWEGANSCHREIBEN_NACHZ",
        "ABRWEGANSCHREIBEN_GUTH", "ABRWEGANSCHREIBEN_ABSCHL"};
    Werte v;
    IBQuery3.Close();
    IBQuery3.SetSQL(QStringLiteral("select * from objekte where ONR=997"));
    IBQuery3.Open();
    // If there is no house 997 its texts are written as empty instead of failing the import.
    for (const char* c : kMuster)
        v.push_back({c, IBQuery3.Eof() ? S("") : IBQuery3.FieldByName(c).value()});
    IBQuery3.Close();

    // insert turns each column name into a parameter, so a column must not be added twice, not
    // even one already taken from the sample house.
    auto add = [&](const char* c, TValue t) { v.push_back({QString::fromLatin1(c), std::move(t)}); };
    add("ONR", I(onr));
    for (const char* c : {"INKLGEW", "HUWERT", "BELNR"})
        add(c, I(0));
    add("BUSCHLPROZ1", I(30));
    add("WUSCHLPROZ1", I(30));
    add("BUSCHLPROZ2", I(70));
    add("WUSCHLPROZ2", I(70));
    add("ART", S("Haus"));
    add("ARCHIVIERT", S("N"));
    add("MAHNGEB1", F(5));
    add("MAHNGEB2", F(10));
    add("MAHNGEB3", F(15));
    add("MAHNENAB", F(1));
    add("MAHNTAGE1", I(7));
    add("MAHNTAGE2", I(14));
    add("MAHNTAGE3", I(21));
    add("MAHNZIEL_TAGE", I(10));
    add("SOLLTAG", I(1));
    add("BMAHNEINL_1", S(""));
    for (const char* c : {"BMAHNABSCHL_1", "BMAHNABSCHL_2", "EMAHNABSCHL_1", "EMAHNABSCHL_2"})
        add(c, S(kMahnAbschl));
    add("BMAHNEINL_2", S("trotz unserer ersten Mahnung zeigt Ihr Mietkonto per heute einen Rückstand auf."));
    add("BMAHNEINL_3",
        S("trotz unserer ersten beiden Mahnungen zeigt Ihr Mietkonto per heute einen Rückstand auf."));
    add("BMAHNABSCHL_3",
        S(kMahnAbschl + "Sollten Sie den Betrag nicht innerhalb der nächsten drei Tagen entrichten, "
                        "sehen wir uns gezwungen, Ihnen gemäß den Bedingungen unseres Mietvertrags "
                        "zu kündigen."));
    add("EMAHNEINL_1", S("Ihr Konto zeigt per heute einen Rückstand auf."));
    add("EMAHNEINL_2", S("trotz unserer ersten Mahnung zeigt Ihr Konto per heute einen Rückstand auf."));
    add("EMAHNEINL_3",
        S("trotz unserer ersten beiden Mahnungen zeigt Ihr Konto per heute einen Rückstand auf."));
    add("EMAHNABSCHL_3",
        S(kMahnAbschl + "Sollten Sie den Betrag nicht innerhalb der nächsten drei Tagen entrichten, "
                        "sehen wir uns gezwungen, das gerichtliche Mahnverfahren einzuleiten."));
    add("MAHNALT", S("J"));
    add("ABRNKEINLTEXT", staged("Textbox"));
    add("ABRNOTIZ", staged("Bemerkung"));
    add("LEVBANKNR", I(ieBankNr));
    add("LEVBANKNR2", I(ieBankNr));
    add("VERWNR", I(ieVerwNr));
    // GA1 to GA99 are written out as 0, so none of them is left to a default or NULL.
    for (int k = 1; k <= 99; ++k)
        v.push_back({QStringLiteral("GA%1").arg(k), F(0)});
    for (int k = 1; k <= 12; ++k)
        v.push_back({QStringLiteral("WFREI%1").arg(k), S(QStringLiteral("Frei %1").arg(k))});
    for (int k = 1; k <= 20; ++k)
        v.push_back({QStringLiteral("HFREI%1").arg(k), S("Frei")});
    add("BKVON", D(staged("EgZeitraumvon")));
    add("BKBIS", D(staged("EgZeitraumbis")));
    add("BSONST", I(0));
    add("OBEZ", S(name.left(100)));
    add("OSTRASSE", S(staged("Objektstrasse").AsString().left(100)));
    add("OPLZORT", S(staged("Plzortobjekt").AsString().left(35)));
    add("OFLAECHE", N(staged("Gesamtwohnflaeche")));
    // Rounded to a whole number, since the staged count can carry decimals; NULL goes through ganz
    // as well.
    add("OANZEINH", I(ganz(staged("Anzahlwohnungen"))));
    add("HEIZEXTERN", S("J"));
    add("FERNWAERME", S("N"));
    add("BRENNSTOFFART", I(0));
    add("HEIZEINH", S("Liter"));
    add("EXTHEIZART", I(11));
    for (const char* c : {"EIGNR", "EIGNR2", "EIGNR3"})
        add(c, I(-1));
    insert(QStringLiteral("OBJEKTE"), v);

    // accounts of chart 13; an account that cannot be copied is left out
    LoadUschlList(13, true);
    IBQuery3.Close();
    // In stammkto ONR holds the number of the chart, not of a house. Accounts from 100000 on are
    // left out, because residents and owners get theirs from AppendMieter's numbering.
    IBQuery3.SetSQL(
        QStringLiteral("select * from stammkto where ONR=:IONR and ((KBEW='J') or (KBEW IS NULL)) and "
                       "KNR<100000"));
    IBQuery3.ParamByName("IONR").SetAsInteger(13);
    IBQuery3.Open();
    IBQuery4.Close();
    // Firebird's system table gives the columns KONTEN really has. trim is needed because the
    // names are padded with blanks there.
    IBQuery4.SetSQL(
        QStringLiteral("select trim(rdb$field_name) from rdb$relation_fields where rdb$relation_name = "
                       "'KONTEN'"));
    IBQuery4.Open();
    QStringList kontenSpalten;
    for (; !IBQuery4.Eof(); IBQuery4.Next())
        kontenSpalten << IBQuery4.Fields(0).AsString().toUpper();
    IBQuery4.Close();
    for (; !IBQuery3.Eof(); IBQuery3.Next()) {
        Werte k;
        for (int f = 0; f < IBQuery3.FieldCount(); ++f) {
            const QString c = IBQuery3.Fields(f).FieldName().toUpper();
            // Only columns found in both tables are copied, so a column stammkto has alone does
            // not break the insert.
            if (!kontenSpalten.contains(c)) continue;
            // The chart number is replaced by the new house number, and the amounts start at 0
            // instead of carrying over from the template.
            if (c == QLatin1String("ONR"))
                k.push_back({c, I(onr)});
            else if (c == "KBRUTTO" || c == "OPBETRAG" || c == "KWBRUTTO" || c == "KWBRUTTOALT" ||
                     c == "KBRUTTOWJ")
                k.push_back({c, I(0)});
            else
                k.push_back({c, IBQuery3.Fields(f).value()});
        }
        // Each account is tried by itself, so one that is refused goes to the log and the rest are
        // still copied.
        try {
            insert(QStringLiteral("KONTEN"), k);
        } catch (const EDatabaseError&) {
            // the statement left nothing behind; the copy goes on
            mServiceLogAusnahme(QStringLiteral("Import, Konto %1 der Vorlage nicht übernommen")
                                    .arg(IBQuery3.FieldByName(QStringLiteral("KNR")).AsInteger()));
        }
    }
    IBQuery3.Close();
    ImpAllg_DM->impUschluEinfuegen(onr, false);
    // Must follow the copying of the accounts, because it only updates rows that are there.
    UpdateKostenKonten();
    AppendObjektBankKonto();
    // Cut to 100 characters like OBEZ, so that it equals the stored name.
    ieOBEZ = name.left(100);
    // Set only once the house is complete. The raised count makes GetNeueObjektNr read the highest
    // number for the next house instead of giving 1 again.
    ImpVars->ieAktObj = onr;
    ImpVars->ieAktVerw = ieVerwNr;
    ImpVars->ieAnzObj += 1;
}

// Adds a line saying how many persons live in the account from dtAb on. AppendMieter writes the
// first one of a tenant, and follow-up rows of MieterArt 1 add the later ones.
void TImpEx_DM::AppendPersonen(int iONR, int iKNR, int iAnz, const QDate& dtAb) {
    insert(QStringLiteral("PERSONEN"),
           {{"LFNR", I(ImpAllg_DM->impGetGenValue(QStringLiteral("PERSONEN_LFNR_GEN"), 1))},
            {"ONR", I(iONR)},
            {"KNR", I(iKNR)},
            {"ANZ", I(iAnz)},
            {"PTNR", I(1)},
            {"AB", D(datum(dtAb))}});
}

// Writes one staged tenant row as address, unit or further resident account, resident data,
// shares, meters and persons. ieONR must be the target house, and ENR and TMNR must have been set
// by ProcessData and SetTempMNR. It does not commit or catch anything; importNew notes a failure
// against the row.
void TImpEx_DM::AppendMieter(TDataSet& r) {
    auto f = [&](const char* c) { return r.FieldByName(QString::fromLatin1(c)).value(); };
    auto t = [&](const char* c, int n) {
        return S(r.FieldByName(QString::fromLatin1(c)).AsString().left(n));
    };
    // Unit 3 with TMNR 0 gives resident account 100300 and owner account 200300; TMNR 2 in the
    // same unit gives 100302. The scheme leaves two digits for TMNR, so numbers above 99 would run
    // into the next unit. SetAbrechnungsKonten reads resident accounts from 100000 to 199999.
    const int u = r.FieldByName("ENR").AsInteger();
    const int tm = r.FieldByName("TMNR").AsInteger();
    int bknr = 100000 + u * 100 + tm;
    int eknr = 200000 + u * 100;

    const bool app2 = ImpVars->ieImpApp == 2;
    // 1. address
    ieBewNr = ImpAllg_DM->impGetGenValue(QStringLiteral("BEWEIG_ID_GEN"), 1);
    // The number is stored in the form ImpMieternummer returns, and Nachname1 goes into BVNAME.
    // importNew finds the tenant of a follow-up row by exactly these two, so both places must
    // change together.
    Werte adr{{"BEWNR", I(ieBewNr)},
              {"MIETERNR", S(ImpMieternummer(r.FieldByName("Mieternummer").AsString()))},
              {"BNAME", f("Nachname2")},
              {"BVNAME", f("Nachname1")},
              {"BNAME2", S("")},
              {"BVNAME2", S("")},
              {"BANREDE", t("Anrede", 20)},
              {"BBRIEFAN", t("Briefanrede", 40)},
              {"BBRIEFANREDE_BK", f("Briefanrede")},
              {"EINWILLIGUNG", S("NNNNNN")},
              {"BSTR", t("Strasse", 100)},
              {"BPLZORT", t("PLZ", 35)},
              {"ADR_NR_POSTANSCHRIFT", I(0)},
              {"POSTANSCHRIFT_ART", Null()},
              {"BFIRMA", S("N")},
              {"ANONYM", S("N")},
              {"KOMMUNIKATIONSKANAL", I(0)}};
    // The text columns in this list are cut to the length given as third value, which must not
    // exceed the target column.
    if (app2) {
        // bank and contact data of the other product's tenant accounts
        for (const auto& [col, src, n] : {std::tuple{"BBANK", "NameBank", 27},
                                          {"BBLZ", "Bankleitzahl", 10},
                                          {"BBIC", "BIC", 11},
                                          {"BKONTO", "Kontonummer", 16},
                                          {"BIBAN", "IBAN", 34},
                                          {"BKONTOINH", "KontoInhaber", 50},
                                          {"BTEL", "Telefon", 20},
                                          {"BFAX", "Fax", 20},
                                          {"BHANDY", "Mobil", 30},
                                          {"BEMAIL", "Email", 255}})
            adr.push_back({QString::fromLatin1(col), t(src, n)});
    }
    insert(QStringLiteral("BEWADR"), adr);
    // 2. the unit with its owner row, or a further resident account of it
    if (tm == 0) {
        // TMNR 0 marks the one tenant per unit whose row creates the unit, so WOHNUNG is written
        // once. The steps after this only update bewohner, eigentuemer and anteile, so those rows
        // must exist once this branch is done.
        insert(QStringLiteral("WOHNUNG"), {{"ONR", I(ieONR)},
                                           {"ENR", I(u)},
                                           {"BKNR", I(bknr)},
                                           {"EKNR", I(eknr)},
                                           {"ART", S("Wohnung")},
                                           {"EBEZ", f("Geschoss")}});
        ImpVars->ieAnzEinh += 1;
    } else {
        // A further tenant of the unit gets an account of his own beside the first; the unit
        // itself and the count of units stay as they are.
        ImpAllg_DM->impSetDatenNeuerMieter(ieONR, bknr, u, QString());
    }
    ImpVars->ieAktEinh = u;

    // 3. resident
    const double ust = r.FieldByName("Umsatzsteuer").AsFloat();
    // The period comes from the Tmp columns that SetTempMNR fills, so it spans all rows of the
    // tenant and not just this one. With VAT of 0 or less the rate index is 0 and the flag "N";
    // otherwise the index is looked up from the rate and the flag is "J".
    exec(QStringLiteral(
             "update bewohner set BEWNR = :BEWNR, BSTR = '', BPLZORT = '', BSTR2 = '', BPLZORT2 = '', "
             "BNAME2 = '', BVNAME2 = '', BEWWARTE = 'N', STAFFEL = 'N', IM_ISINDEXMIETE = 'N', BLASTJA = "
             "'N', BMAHNSPERRE = 'N', DAUERAUFTRAG = 'N', PFAENDUNG = 'N', SOLLTAG = 1, MIETEINNAHME_ART = "
             "0, BEWSTATUS = 0, SEPA_LS_TEXTSCHL = 5, EINWILLIGUNG = 'NNNNNN', FLIESSTEXT = :FT, NOTIZ = "
             ":NOTIZ, BMAW = :BMAW, BMWSTSATZ = :SATZ, BMWSTAUSW = :AUSW, VBEGINN = :VB, VENDE = :VE, Z1 = "
             "0, Z2 = 0, Z3 = :Z3, Z4 = :Z4, Z5 = 0, Z6 = 0, Z7 = 0, Z8 = 0 where ONR = :O and KNR = :K"),
         {{"BEWNR", I(ieBewNr)},
          {"FT", f("Besonderheiten")},
          {"NOTIZ", f("Notiz")},
          {"BMAW", I(ganz(f("Umlagenausfallwagnis")))},
          {"SATZ", I(ust > 0 ? ImpVars->impGetMwStIndex(ust) : 0)},
          {"AUSW", S(ust > 0 ? "J" : "N")},
          {"VB", D(f("TmpZeitraumvon"))},
          {"VE", D(f("TmpZeitraumbis"))},
          {"Z3", N(f("Vorauszahlungbetriebskosten"))},
          {"Z4", N(f("Vorauszahlungheizkosten"))},
          {"O", I(ieONR)},
          {"K", I(bknr)}});
    if (app2) {
        // The order of the list fixes ZPOS: 1 for Mietesoll, 2 for Garagenmietesoll, 3 for
        // VZBKsoll and 4 for VZHKsoll. All four rows are written, each from the start of the
        // tenancy.
        int pos = 0;
        for (const char* c : {"Mietesoll", "Garagenmietesoll", "VZBKsoll", "VZHKsoll"})
            insert(QStringLiteral("STAFFELVZ"), {{"ONR", I(ieONR)},
                                                 {"KNR", I(bknr)},
                                                 {"ZPOS", I(++pos)},
                                                 {"BETRAG1", f(c)},
                                                 {"DATUM1", f("TmpZeitraumvon")}});
    }
    // 4. owner of a new unit
    if (tm == 0) {
        // Builds ", Z1 = 0" to ", Z48 = 0" for the owner account. The text is the same each time,
        // so exec finds its query again.
        QString z;
        for (int k = 1; k <= 48; ++k)
            z += QStringLiteral(", Z%1 = 0").arg(k);
        // Done only for the row that creates the unit, since all tenants of a unit share its one
        // owner account.
        exec(QStringLiteral(
                 "update eigentuemer set EIGNR = -1, ELASTJA = 'N', EMAHNSPERRE = 'N', EMWSTAUSW = 'N', "
                 "DAUERAUFTRAG = 'N', PFAENDUNG = 'N', SEPA_LS_TEXTSCHL = 5") +
                 z + QStringLiteral(" where ONR = :O and KNR = :K"),
             {{"O", I(ieONR)}, {"K", I(eknr)}});
    }
    // 5. shares
    {
        // Sets the shares S15 to S29, for which there is no staged column, to 0.
        QString z;
        for (int k = 15; k <= 29; ++k)
            z += QStringLiteral(", S%1 = 0").arg(k);
        // All five texts are joined even when empty, so the position in LKBEZ matches the amounts
        // S31 to S35: with only the second text given the result is ";text;;;".
        QStringList lk;
        for (const char* c : {"Direktekostentext", "Direktekostentext2", "Direktekostentext3",
                              "Direktekostentext4", "Direktekostentext5"})
            lk << r.FieldByName(c).AsString();
        // The shares S3 to S6 and S8 carry the numbers that GetUschlNrByName gives their keys:
        // living area is 3, units 4, points 5, percentages 6, persons and rooms 8. A cost account
        // and the share it is divided by meet through this number, so the two lists must agree.
        exec(QStringLiteral(
                 "update anteile set S3 = :S3, S4 = :S4, S5 = :S5, S6 = :S6, S8 = :S8, S9 = :S9, S10 = :S10, "
                 "S11 = :S11, S12 = :S12, S13 = :S13, S14 = :S14") +
                 z +
                 QStringLiteral(
                     ", LKBEZ = :LKBEZ, S31 = :S31, S32 = :S32, S33 = :S33, S34 = :S34, S35 = :S35, S47 = 1 "
                     "where ONR = :O and KNR = :K"),
             {{"S3", N(f("Wohnflaeche"))},
              {"S4", N(f("Einheiten"))},
              {"S5", N(f("Anzahlpunkte"))},
              {"S6", N(f("Umlagenachprozent"))},
              {"S8", N(f("AnzahlRaeume"))},
              {"S9", N(f("HeizkostenlautAbrechnung"))},
              {"S10", N(f("Sonstigekosten"))},
              {"S11", N(f("Sonstigekosten2"))},
              {"S12", N(f("Sonstigekosten3"))},
              {"S13", N(f("Sonstigekosten4"))},
              {"S14", N(f("Sonstigekosten5"))},
              {"LKBEZ", S(lk.join(';'))},
              {"S31", N(f("Direktekosten"))},
              {"S32", N(f("Direktekosten2"))},
              {"S33", N(f("Direktekosten3"))},
              {"S34", N(f("Direktekosten4"))},
              {"S35", N(f("Direktekosten5"))},
              {"O", I(ieONR)},
              {"K", I(bknr)}});
    }
    // 6. ten meters with their readings
    for (int i = 1; i <= 10; ++i) {
        // All ten meters are created, even where no meter number is staged. USCHLU1 7 is the
        // number GetUschlNrByName gives for "Verbrauch".
        const int id = ImpAllg_DM->impGetGenValue(QStringLiteral("ZAEHLERSTAMM_ID_GEN"), 1);
        insert(QStringLiteral("ZAEHLERSTAMM"),
               {{"ID", I(id)},
                {"ONR", I(ieONR)},
                {"ENR", I(u)},
                {"ZAEHLNAM", r.FieldByName(QStringLiteral("ZaehlerNr%1").arg(i)).value()},
                {"ZAEHLEINH", S("m³")},
                {"SORTIERUNG", I(i)},
                {"ZUMRECH", I(1)},
                {"USCHLU1", I(7)},
                {"SAMMEL_ID", I(i)}});
        // The first four meters use other column names than the rest: meter 4 is read from Z4alt
        // and Z4neu, meter 5 from StandaltZ5 and StandneuZ5.
        const QString alt = i <= 4 ? QStringLiteral("Z%1alt").arg(i) : QStringLiteral("StandaltZ%1").arg(i);
        const QString neu = i <= 4 ? QStringLiteral("Z%1neu").arg(i) : QStringLiteral("StandneuZ%1").arg(i);
        // The meter belongs to the unit, the reading to the resident's account. A missing reading
        // is written as 0.
        insert(QStringLiteral("ZAEHLERSTAND"), {{"ONR", I(ieONR)},
                                                {"KNR", I(bknr)},
                                                {"ID_ZAEHLER", I(id)},
                                                {"ABLESEART", I(0)},
                                                {"ZANF", N(r.FieldByName(alt).value())},
                                                {"ZENDE", N(r.FieldByName(neu).value())}});
    }
    // 7. persons of the row's own period; 8. account name
    AppendPersonen(ieONR, bknr, int(ganz(f("AnzahlPersonen"))), r.FieldByName("Zeitraumvon").AsDate());
    ImpAllg_DM->impSetBewKontoBez(ieONR, bknr, r.FieldByName("Geschoss").AsString(),
                                  r.FieldByName("Nachname1").AsString());
}

// pONR is the number in the staging table, not the one the house got in OBJEKTE. The mark takes
// the house out of later runs. Like the two marks below it has no commit of its own, so it is
// taken back together with a failed run.
void TImpEx_DM::UpdateObjImportiert(int pONR) {
    exec(QStringLiteral("UPDATE IOBJEKTE SET IMPORTIERT = 1 WHERE ONR = :iONR"), {{"iONR", I(pONR)}});
}

void TImpEx_DM::UpdateMieterImportiert(int pMNR) {
    exec(QStringLiteral("UPDATE IMIETER SET IMPORTIERT = 1 WHERE MNR = :iMNR"), {{"iMNR", I(pMNR)}});
}

void TImpEx_DM::UpdateTerminImportiert(int pTNR) {
    exec(QStringLiteral("UPDATE ITERMINE SET IMPORTIERT = 1 WHERE TNR = :iTNR"), {{"iTNR", I(pTNR)}});
}

// Copies the staged appointments into TERMINE and TERMINE_CRM and returns how many were written, 0
// if the dataset is closed. A row that fails in the database is passed over without a message and
// keeps IMPORTIERT 0, so a later run offers it again.
int TImpEx_DM::VelmaroDatenImportNew(QProgressBar* pb, int /*pPersID*/) {
    TDataSet& t = IBDataSetITermine;
    if (!t.Active()) return 0;
    const int max = t.RecordCount();
    int pos = 0, geschrieben = 0;
    progress(pb, 0, max);
    for (t.First(); !t.Eof(); t.Next()) {
        const QDate tag = t.FieldByName("datScheduleDate").AsDate();
        const QTime zeit = t.FieldByName("timScheduleDate").value().AsTime();
        TValue beginn;
        // Without a time the appointment begins at midnight; without a valid date beginning and
        // end stay NULL.
        if (tag.isValid()) beginn.SetAsDateTime(QDateTime(tag, zeit.isValid() ? zeit : QTime(0, 0)));
        // TERMINE_CRM gets the day alone, with midnight as the time.
        TValue nurTag;
        if (tag.isValid()) nurTag.SetAsDateTime(QDateTime(tag, QTime(0, 0)));
        const TValue nr = t.FieldByName("keySchedule").value();
        const TValue notiz = t.FieldByName("memRemark").value();
        // both rows or neither: a savepoint takes back the first when the second fails
        exec(QStringLiteral("SAVEPOINT IMP_TERMIN"), {});
        try {
            // the tables require a begin, an end and a status: the appointment's own time, 0
            insert(QStringLiteral("TERMINE"), {{"NR", nr},
                                               {"DATUM", datum(tag)},
                                               {"ZEIT", t.FieldByName("timScheduleDate").value()},
                                               {"BETREFF", S(QString())},
                                               {"BEMERKUNG", notiz},
                                               {"BEGINNT_AM", beginn},
                                               {"ENDET_AM", beginn},
                                               {"STATUS", I(0)}});
            insert(QStringLiteral("TERMINE_CRM"), {{"NR", nr},
                                                   {"BEGINNT_AM", nurTag},
                                                   {"ENDET_AM", nurTag},
                                                   {"BETREFF", S(QString())},
                                                   {"KATEGORIE_ID", I(0)},
                                                   {"NOTIZ", notiz},
                                                   {"STATUS", I(0)}});
            // Both rows are in, so the savepoint is given up; the mark below then belongs to the
            // run's transaction only.
            exec(QStringLiteral("RELEASE SAVEPOINT IMP_TERMIN"), {});
            UpdateTerminImportiert(t.FieldByName("TNR").AsInteger());
            ++geschrieben;
        } catch (const EDatabaseError&) {
            // Takes back this appointment alone; what the run wrote before stays, and the loop
            // goes on.
            exec(QStringLiteral("ROLLBACK TO SAVEPOINT IMP_TERMIN"), {});
        }
        progress(pb, ++pos, max);
    }
    return geschrieben;
}

// Runs the import in two stages: importNew within one transaction, then the bookings of each house
// on the main connection. House errors and tenant errors are collected in the two lists. Returns
// true only if both stages went through without an entry.
bool TImpEx_DM::TarvionDatenImportNew(QProgressBar* pb, QStringList& ObjList, QStringList& WhgList) {
    ObjProcessed = WhgProcessed = 0;
    ImpVars->ieObjektFehler.clear();
    ImpVars->ieWhgFehler.clear();
    // one transaction: all of it, or with a failure nothing
    std::vector<THausBuchungen> buchungen;
    TTransaktion lauf(ImpAllg_DM->ImpIBTransaction);
    try {
        // Leaves without the commit if any house or tenant row failed, so a single wrong row takes
        // back the entire run.
        if (!importNew(pb, ObjList, WhgList, buchungen)) return false;
        lauf.Commit();
    } catch (...) {
        // a failure outside the per-house and per-row handling: what this run wrote goes back with `lauf`
        try {
            // Closing can fail too. It is caught here so that the throw below passes on the
            // original exception and not this one.
            IDataSetsClose();
        } catch (const std::exception& e) {
            qWarning("Importtabellen nicht geschlossen: %s", e.what());
        }
        throw;
    }
    // the statement preparation books on the main connection: it sees the houses once they are committed
    for (const THausBuchungen& b : buchungen) {
        // The houses are already committed at this point. A failed booking is reported for its
        // house, which stays imported, and the next house is still booked.
        try {
            ImportBuchungen(b.iONR, 0, b.iVerwNr, 1200, b.iBankNr, b.dtVon, b.dtBis);
        } catch (const std::exception& e) {
            ObjList << b.sObjNr + QStringLiteral(": ") + grund(e);
        }
    }
    return ObjList.isEmpty();
}

// Goes through the ticked houses, finds or creates each one, and writes its tenant rows. Errors go
// into the lists and the loop continues, so the user sees all of them after one run. The caller
// commits only when this returns true. The bookings are only collected, not made.
bool TImpEx_DM::importNew(QProgressBar* pb, QStringList& ObjList, QStringList& WhgList,
                          std::vector<THausBuchungen>& buchungen) {
    TarvionDatenImportContinue(ieZeitraumObj, ieZeitraumMieter);
    if (ImpVars->ieImpApp == 2) {
        VelmaroDatenImportNew(pb, 0);
        ImpVars->iIstBuchhaltung = 0;
    }
    SetTempMNR();
    // Opened a second time because SetTempMNR has changed the staged rows since the first opening.
    TarvionDatenImportContinue(ieZeitraumObj, ieZeitraumMieter);
    TDataSet& o = IBDataSetIObjekte;
    const int max = o.RecordCount();
    int pos = 0;
    progress(pb, 0, max);
    for (o.First(); !o.Eof(); o.Next()) {
        if (o.FieldByName("IMP").AsInteger() == 1) {
            const QString objNr = o.FieldByName("OBJEKTNUMMER").AsString();
            ImpVars->ieObjektFehler = objNr;
            bool ok = true;
            int onr = 0;
            QString obez;
            GetObjektNrByName(onr, obez, objNr);
            // A house of the same name is already there, so it is used as it is and only its
            // tenants are added.
            if (onr != 1001) {
                ieONR = onr;
                ieOBEZ = obez;
            } else {
                try {
                    AppendObjekt();
                } catch (const std::exception& e) {
                    ObjList << objNr + QStringLiteral(": ") + grund(e);
                    // Without a house the tenant rows have nowhere to go, so they are skipped and
                    // the staged house is not marked.
                    ok = false;
                }
            }
            if (ok) {
                // IBQuery1 stays open through the whole tenant loop. The methods called from it
                // use IBQuery3, IBQuery4 and the queries of exec; one that touched IBQuery1 would
                // break the loop.
                IBQuery1.Close();
                // Street in descending order brings a tenant's row with an address before the
                // follow-up rows, which need that tenant to be written already.
                IBQuery1.SetSQL(
                    QStringLiteral("SELECT * FROM IMIETER WHERE ONR = :iONR ORDER BY ONR, ENR, MIETERNUMMER "
                                   "ASC, STRASSE DESC, Zeitraumvon desc, Zeitraumbis desc"));
                // The staged rows are found by the staged house number; what is written uses
                // ieONR, which can differ.
                IBQuery1.ParamByName("iONR").SetAsInteger(o.FieldByName("ONR").AsInteger());
                IBQuery1.Open();
                for (; !IBQuery1.Eof(); IBQuery1.Next()) {
                    TDataSet& m = IBQuery1;
                    if (m.FieldByName("IMPORTIERT").AsInteger() == 1) continue;
                    // Prepares the text that names this tenant in the error list, should the row
                    // fail.
                    if (ieONR != -1 && ieONR != 0 && ieOBEZ != QLatin1String("Muster"))
                        ImpVars->ieWhgFehler = objNr + QStringLiteral(" | ") +
                                               m.FieldByName("Nachname1").AsString() + QStringLiteral(", ") +
                                               m.FieldByName("Strasse").AsString() + QStringLiteral(", ") +
                                               m.FieldByName("PLZ").AsString() + QStringLiteral(", ") +
                                               m.FieldByName("Geschoss").AsString();
                    try {
                        if (m.FieldByName("MIETERART").AsInteger() == 1 &&
                            !m.FieldByName("MIETERART").IsNull()) {
                            // the tenant by the number as its address row holds it
                            const QString mnr = ImpMieternummer(m.FieldByName("Mieternummer").AsString());
                            const QString name = m.FieldByName("Nachname1").AsString();
                            IBQuery4.Close();
                            // Looks in the target house for the tenant this follow-up row belongs
                            // to, by name and number and only among addresses with street and
                            // town.
                            IBQuery4.SetSQL(QStringLiteral(
                                "select * FROM BEWOHNER WHERE ONR = :iONR AND BEWNR IN (SELECT BEWNR FROM "
                                "BEWADR WHERE "
                                "BVNAME = :sName AND MIETERNR = :iMNR AND BPLZORT <> '' AND BSTR <> '')"));
                            IBQuery4.ParamByName("iONR").SetAsInteger(ieONR);
                            IBQuery4.ParamByName("sName").SetAsString(name);
                            IBQuery4.ParamByName("iMNR").SetAsString(mnr);
                            IBQuery4.Open();
                            const int treffer = IBQuery4.RecordCount();
                            const int knr = treffer == 1 ? IBQuery4.FieldByName("KNR").AsInteger() : 0;
                            IBQuery4.Close();
                            // With none or several matches the persons could end up at the wrong
                            // tenant, so the row fails instead.
                            if (treffer != 1)
                                throw EDatabaseError(
                                    QStringLiteral("Die Personenzahl ab %1 ist keinem Mieter zuzuordnen: %2 "
                                                   "Mieter „%3“ mit der Mieternummer „%4“ und Anschrift im "
                                                   "Haus.")
                                        .arg(m.FieldByName("Zeitraumvon").AsDate().toString("dd.MM.yyyy"),
                                             treffer == 0 ? QStringLiteral("kein") : QString::number(treffer),
                                             name, mnr));
                            AppendPersonen(ieONR, knr, int(ganz(m.FieldByName("AnzahlPersonen").value())),
                                           m.FieldByName("Zeitraumvon").AsDate());
                        } else {
                            AppendMieter(m);
                        }
                        // Marked in the same transaction as the tenant's data, so data and mark
                        // stand or fall together.
                        UpdateMieterImportiert(m.FieldByName("MNR").AsInteger());
                        ++WhgProcessed;
                    } catch (const std::exception& e) {
                        // The row is noted and the next one follows. The entry alone makes the
                        // result false, and the caller then commits nothing.
                        WhgList << ImpVars->ieWhgFehler + QStringLiteral(": ") + grund(e);
                    }
                }
                IBQuery1.Close();
                // Marked even if a tenant row failed; the mark does not last in that case, because
                // the run is not committed.
                UpdateObjImportiert(o.FieldByName("ONR").AsInteger());
                if (ImpVars->ieImpApp == 2)
                    buchungen.push_back({objNr, ieONR, ieVerwNr, ieBankNr,
                                         o.FieldByName("EgZeitraumvon").AsDate(),
                                         o.FieldByName("EgZeitraumbis").AsDate()});
                ++ObjProcessed;
            }
        }
        // Houses that are not ticked or failed count as well, so the bar reaches its end.
        progress(pb, ++pos, max);
    }
    IDataSetsClose();
    return ObjList.isEmpty() && WhgList.isEmpty();
}

// The whole import as the user starts it: open the staged rows, check them, let the user decide on
// the hints, import, and report. Returns true if no errors were collected. An exception from the
// import passes through to the caller.
bool TImpEx_DM::ImportRun(QProgressBar* pb) {
    QStringList objList, whgList;
    TarvionDatenImportContinue(ieZeitraumObj, ieZeitraumMieter);
    CheckImportDaten();
    // Goes on without asking when there are no hints or no handler is set; otherwise the handler's
    // answer decides.
    const bool weiter = dxMemDataHinweise.RecordCount() == 0 || !OnHinweise || OnHinweise();
    dxMemDataHinweise.Close();
    if (weiter) {
        // The returned value is not needed, since the two lists below say whether anything failed.
        TarvionDatenImportNew(pb, objList, whgList);
    } else {
        // Reset because the message below prints both counts after a refusal too.
        ObjProcessed = WhgProcessed = 0;
        IDataSetsClose();
    }
    if (objList.isEmpty() && whgList.isEmpty()) {
        ImpVars->impMyMessageDlg(
            QStringLiteral("Importiert: Objekte %1, Einheiten %2").arg(ObjProcessed).arg(WhgProcessed),
            TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
        return true;
    }
    if (OnFehlerListe) OnFehlerListe(objList, whgList);
    return false;
}

// Replaces the present database with that of another installation after the user has agreed.
// Returns false if the user declines or the replacement fails, true once the data has been taken
// over. Bar and memo may both be null.
bool TImpEx_DM::DemoImport(QProgressBar* pb, QPlainTextEdit* pMemo) {
    // Hides the class's own progress within this method. It accepts a missing bar and lets the
    // window repaint after each step.
    const auto progress = [](QProgressBar* p, int pos, int max) {
        if (!p) return;
        p->setMaximum(max);
        p->setValue(pos);
        QCoreApplication::processEvents();
    };
    progress(pb, 0, 100);
    if (pMemo) pMemo->setPlainText(QStringLiteral("Bitte warten ..."));
    // Lets the waiting text appear before the question and the long replacement hold up the
    // window.
    QCoreApplication::processEvents();
    TImpAllg_DM& a = *ImpAllg_DM;
    // Any answer but Yes ends here, before the database is touched, with memo and bar put back.
    if (ImpVars->impMyMessageDlg(
            QStringLiteral(
                "Sollen die Daten der anderen Installation aus „%1“ übernommen werden?\r\rDie Daten der "
                "jetzigen Datenbank werden dabei ersetzt; sie werden vorher in den Sicherungsordner "
                "gesichert.")
                .arg(a.ieDemoPfad),
            TMsgDlgType::mtWarning, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0) != mrYes) {
        if (pMemo) pMemo->clear();
        if (pb) pb->hide();
        return false;
    }
    progress(pb, 25, 100);
    QString fehler;
    // On failure fehler holds the reason, which is appended to the message shown to the user.
    const bool ok = a.impDatenbankErsetzen(a.ieDemoPfad, fehler);
    if (pb) pb->hide();
    if (!ok) {
        if (pMemo) pMemo->clear();
        ImpVars->impMyMessageDlg(
            QStringLiteral("Es ist ein Fehler aufgetreten. Die Daten der anderen Installation "
                           "wurden nicht übernommen.\r\r") +
                fehler,
            TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
        return false;
    }
    progress(pb, 100, 100);
    return true;
}
