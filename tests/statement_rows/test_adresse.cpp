// Address block and salutation of a statement row.

#include "ZeilenEnv.h"

#include "core/mEinstellungenDlg.h"
#include "statement/uAbrAdresse.h"

#include <QCheckBox>

namespace zeilentest {

namespace {
// Checks how mMakeAdresseNKMASTER turns a resident row into the address lines, salutations and
// greetings of a statement's master row. Each test puts resident fields into a map, the fixture
// appends an unposted row to the shared NKMasterIBDataSet and has it filled, and the expected
// texts are compared with the fields of that pending row. Database changes such as a vacancy
// status or a postal address have to be made before the row is built. Comparisons are exact, so
// blanks and the line separator below, a line feed followed by a carriage return, count as part of
// the result.
const QString NL = QStringLiteral("\n\r");
using Erwartet = std::map<QString, QString>;
} // namespace

class AdresseTest : public ZeilenTest {
protected:
    // The base SetUp runs first, then the dataset is closed, unprepared and opened again. Each
    // test therefore starts with a freshly opened dataset in Browse state, which is the state
    // adresse() expects before it appends.
    void SetUp() override {
        ZeilenTest::SetUp();
        TIBDataSet& r = Main_DM->NKMasterIBDataSet;
        r.Close();
        r.Unprepare();
        r.Open();
    }
    // The last row built by a test is still pending, so Cancel drops it before the base class
    // tears down its part. EinstellungenDlg is a global pointer and is set to null after the
    // delete, so that a later test does not meet a dangling pointer.
    void TearDown() override {
        Main_DM->NKMasterIBDataSet.Cancel();
        delete EinstellungenDlg;
        EinstellungenDlg = nullptr;
        ZeilenTest::TearDown();
    }
    // The address fields of a new row of account knr from the resident row `w`.
    void adresse(const Werte& w, int knr = AbrFixture::KNR_A) {
        // The row is never posted: it stays in insert state, and feld() reads it from there. A
        // second call in the same test finds the dataset outside Browse and cancels the old row
        // first, so no field value of an earlier case survives. The resident has to be set by
        // bewohner() before the address is made, because bew is what mMakeAdresseNKMASTER gets as
        // its source. ONR and KNR are set by hand before that call.
        TIBDataSet& r = Main_DM->NKMasterIBDataSet;
        if (r.State() != TDataSetState::Browse) r.Cancel();
        bewohner(w);
        r.Append();
        r.FieldByName(QStringLiteral("ONR")).SetAsInteger(AbrFixture::ONR);
        r.FieldByName(QStringLiteral("KNR")).SetAsInteger(knr);
        mMakeAdresseNKMASTER(bew, optionen);
    }
    // Passed to each address build of the test. GoogleTest creates a new fixture object per test,
    // so a flag set in one test does not reach the next, but within a test it stays set for the
    // later adresse() calls.
    TAdressOptionen optionen;
    QString feld(const QString& name) { return Main_DM->NKMasterIBDataSet.FieldByName(name).AsString(); }
    // Compares only the fields named in the map; a field left out is not checked at all. The field
    // name is added to the message, and since EXPECT does not stop the test, one run shows every
    // wrong field of a case.
    void pruefen(const Erwartet& e) {
        for (const auto& [name, wert] : e)
            EXPECT_EQ(feld(name), wert) << name.toStdString();
    }
    // Resident address without a first name line: only VName (the name line) and the salutation.
    static Werte person(const char* anrede, const char* briefAn, const char* vname) {
        // The place has a blank on both sides, while the expected PLZ_ORT is "12345
        // Beispielstadt", so the cases that keep this value also cover trimming. Fields not listed
        // here, such as Name, Titel or Firma, are added by the cases through plus().
        return {{QStringLiteral("Anrede"), QString::fromUtf8(anrede)},
                {QStringLiteral("BriefAn"), QString::fromUtf8(briefAn)},
                {QStringLiteral("VName"), QString::fromUtf8(vname)},
                {QStringLiteral("Str"), QStringLiteral("Lindenallee 3")},
                {QStringLiteral("PLZOrt"), QStringLiteral(" 12345 Beispielstadt ")}};
    }
    // The first map is taken by value, so the caller's map stays as it is. Entries of the second
    // map win over equal keys: the case abroad replaces PLZOrt " 12345 Beispielstadt " by "1010
    // Wien" and BriefAn stays "Liebe Frau".
    static Werte plus(Werte w, const Werte& dazu) {
        for (const auto& [k, x] : dazu)
            w[k] = x;
        return w;
    }
};

// Households of two persons, one person and companies.
TEST_F(AdresseTest, PersonenPaareFirmen) {
    // Starts with a separator, so it can be put directly behind the last name line when the whole
    // block ADR is spelled out.
    const QString ende = NL + QStringLiteral("Lindenallee 3") + NL + QStringLiteral("12345 Beispielstadt");
    // A second name without a second salutation leaves salutation and first name together in
    // ADR_1, split by the separator, and puts the second name in ADR_2. With Anrede2 each person
    // gets a full line. A man in first place then gives way to the woman: Herr Hans and Frau Erika
    // become ADR_1 "Frau Erika Muster" and ADR_2 "Herr Hans Muster", and the greeting follows the
    // same order. Two women keep their order. For a company with a contact person, the company
    // name takes ADR_1 and the person ADR_2. ZWEITESEITE uses "Herrn" where a man's salutation and
    // name stand on one line.
    const struct {
        const char* name;
        Werte w;
        Erwartet e;
    } faelle[] = {
        {"Paar, Mann zuerst",
         plus(person("Herr", "Sehr geehrter Herr", "Peter Muster"),
              {{QStringLiteral("Name"), QStringLiteral("Anna Muster")}}),
         {{QStringLiteral("ADR_1"), QStringLiteral("Herr") + NL + QStringLiteral("Peter Muster")},
          {QStringLiteral("ADR_2"), QStringLiteral("Anna Muster")},
          {QStringLiteral("BRIEF_ANREDE"), QStringLiteral("Sehr geehrter Herr Peter Muster,  Anna Muster,")},
          {QStringLiteral("ANREDE"), QStringLiteral("Herr und ")},
          {QStringLiteral("NAME"), QStringLiteral("Peter Muster")},
          {QStringLiteral("NAME_2"), QStringLiteral("Anna Muster")},
          {QStringLiteral("ZWEITESEITE"),
           QStringLiteral("Herr") + NL + QStringLiteral("Peter Muster und Anna Muster")},
          {QStringLiteral("ADR"), QStringLiteral("Herr") + NL + QStringLiteral("Peter Muster") + NL +
                                      QStringLiteral("Anna Muster") + ende},
          {QStringLiteral("PLZ_ORT"), QStringLiteral("12345 Beispielstadt")}}},
        {"zwei Frauen, Person 1 zuerst",
         plus(person("Frau", "Sehr geehrte Frau", "Anna"),
              {{QStringLiteral("Name"), QStringLiteral("Muster")},
               {QStringLiteral("Titel"), QStringLiteral("Dr.")},
               {QStringLiteral("Anrede2"), QStringLiteral("Frau")},
               {QStringLiteral("BriefAn2"), QStringLiteral("Sehr geehrte Frau")},
               {QStringLiteral("VName2"), QStringLiteral("Berta")},
               {QStringLiteral("Name2"), QStringLiteral("Beispiel")}}),
         {{QStringLiteral("ADR_1"), QStringLiteral("Frau") + NL + QStringLiteral(" Dr. Anna Muster")},
          {QStringLiteral("ADR_2"), QStringLiteral("Frau Berta Beispiel")},
          {QStringLiteral("BRIEF_ANREDE"),
           QStringLiteral("Sehr geehrte Frau Dr. Muster, sehr geehrte Frau Beispiel,")},
          {QStringLiteral("ANREDE"), QStringLiteral("Frau und Frau")}}},
        {"Frau in Anrede2 mit Mann: die Frau zuerst",
         plus(person("Herr", "Sehr geehrter Herr", "Hans"),
              {{QStringLiteral("Name"), QStringLiteral("Muster")},
               {QStringLiteral("Anrede2"), QStringLiteral("Frau")},
               {QStringLiteral("BriefAn2"), QStringLiteral("Sehr geehrte Frau")},
               {QStringLiteral("VName2"), QStringLiteral("Erika")},
               {QStringLiteral("Name2"), QStringLiteral("Muster")}}),
         {{QStringLiteral("ADR_1"), QStringLiteral("Frau Erika Muster")},
          {QStringLiteral("ADR_2"), QStringLiteral("Herr Hans Muster")},
          {QStringLiteral("BRIEF_ANREDE"),
           QStringLiteral("Sehr geehrte Frau Muster, sehr geehrter Herr Muster,")},
          {QStringLiteral("ZWEITESEITE"), QStringLiteral("Frau Erika Muster und Herrn Hans Muster")}}},
        {"Einzelperson mit Titel",
         plus(person("Frau", "Sehr geehrte Frau", "Eva Beispiel"),
              {{QStringLiteral("Titel"), QStringLiteral("Dr.")}}),
         {{QStringLiteral("ADR_1"), QStringLiteral("Frau Dr.")},
          {QStringLiteral("ADR_2"), QStringLiteral("Eva Beispiel")},
          {QStringLiteral("ANREDE"), QStringLiteral("Frau Dr.")},
          {QStringLiteral("NAME"), QStringLiteral("Eva Beispiel")},
          {QStringLiteral("BRIEF_ANREDE"), QStringLiteral("Sehr geehrte Frau Dr. Eva Beispiel,")},
          {QStringLiteral("ZWEITESEITE"), QStringLiteral("Frau Dr. Eva Beispiel")},
          {QStringLiteral("ADR"), QStringLiteral("Frau Dr.") + NL + QStringLiteral("Eva Beispiel") + ende}}},
        {"Herr wird auf der zweiten Seite zu Herrn",
         person("Herr", "Sehr geehrter Herr", "Paul Post"),
         {{QStringLiteral("ZWEITESEITE"), QStringLiteral("Herrn Paul Post")},
          {QStringLiteral("BRIEF_ANREDE"), QStringLiteral("Sehr geehrter Herr Paul Post,")}}},
        {"Wohngemeinschaft",
         person("", "Sehr geehrte Wohngemeinschaft", "WG Lindenallee"),
         {{QStringLiteral("ADR_1"), QString()},
          {QStringLiteral("BRIEF_ANREDE"), QStringLiteral("Sehr geehrte Wohngemeinschaft,")}}},
        {"Anrede Firma bei einer Privatadresse",
         plus(person("Firma", "Sehr geehrte Damen und Herren", "Dora Dierks GmbH"),
              {{QStringLiteral("Titel"), QStringLiteral("Dr.")}}),
         {{QStringLiteral("ADR_1"), QStringLiteral("Firma Dr.")},
          {QStringLiteral("ADR_2"), QStringLiteral("Dora Dierks GmbH")},
          {QStringLiteral("BRIEF_ANREDE"), QStringLiteral("Sehr geehrte Damen und Herren,")}}},
        {"Firma mit Damen und Herren",
         plus(person("", "Sehr geehrte Damen und Herren", ""),
              {{QStringLiteral("Firma"), QStringLiteral("J")},
               {QStringLiteral("FirmaName"), QStringLiteral("Dierks Bau GmbH")}}),
         {{QStringLiteral("ADR_1"), QStringLiteral("Firma")},
          {QStringLiteral("ADR_2"), QStringLiteral("Dierks Bau GmbH")},
          {QStringLiteral("BRIEF_ANREDE"), QStringLiteral("Sehr geehrte Damen und Herren,")}}},
        {"Firma mit Ansprechpartner",
         plus(person("Herr", "Sehr geehrter Herr", "Dieter Dierks"),
              {{QStringLiteral("Firma"), QStringLiteral("J")},
               {QStringLiteral("FirmaName"), QStringLiteral("Dierks Bau GmbH")}}),
         {{QStringLiteral("ADR_1"), QStringLiteral("Dierks Bau GmbH")},
          {QStringLiteral("ADR_2"), QStringLiteral("Herr Dieter Dierks")},
          {QStringLiteral("ANREDE"), QStringLiteral("Herr")},
          {QStringLiteral("NAME"), QStringLiteral("Dieter Dierks")},
          {QStringLiteral("BRIEF_ANREDE"), QStringLiteral("Sehr geehrter Herr Dieter Dierks,")},
          {QStringLiteral("ZWEITESEITE"), QStringLiteral("Dierks Bau GmbH Herrn Dieter Dierks")}}},
        {"Ausland und eigene Anrede",
         plus(person("Frau", "Liebe Frau", "Eva Beispiel"),
              {{QStringLiteral("LAND"), QStringLiteral("A")},
               {QStringLiteral("PLZOrt"), QStringLiteral("1010 Wien")},
               {QStringLiteral("AnredeBK"), QStringLiteral("Liebe Eva,")}}),
         {{QStringLiteral("PLZ_ORT"), QStringLiteral("A-1010 Wien")},
          {QStringLiteral("PLZ_ORTEIG"), QStringLiteral("A-1010 Wien")},
          {QStringLiteral("BRIEF_ANREDE"), QStringLiteral("Liebe Eva,")},
          {QStringLiteral("BRIEF_ANREDE_BK"), QStringLiteral("Liebe Eva,")}}},
    };
    for (const auto& f : faelle) {
        // The checks sit in pruefen(), which is shared by all cases, so the case name has to come
        // from the trace to tell which one failed.
        SCOPED_TRACE(f.name);
        adresse(f.w);
        pruefen(f.e);
        // Without a postal address elsewhere the own address stands beside it unchanged.
        EXPECT_EQ(feld(QStringLiteral("ADR_1EIG")), feld(QStringLiteral("ADR_1")));
        // None of these cases sets a postal address, so the EIG fields have to repeat the main
        // fields. The Postanschrift test covers the situation where the two sets differ.
        EXPECT_EQ(feld(QStringLiteral("ADR_2EIG")), feld(QStringLiteral("ADR_2")));
        EXPECT_EQ(feld(QStringLiteral("STRASSEEIG")), feld(QStringLiteral("STRASSE")));
        // BRIEF_ANREDE_BK carries a text only when the resident has AnredeBK. The one case that
        // sets it lists the field in its expectations; for the others it must be empty, even
        // though BRIEF_ANREDE is filled. A new case with AnredeBK has to list the field too, or
        // this check fails.
        if (!f.e.count(QStringLiteral("BRIEF_ANREDE_BK"))) {
            EXPECT_EQ(feld(QStringLiteral("BRIEF_ANREDE_BK")), QString());
        }
    }
}

// Without a letter salutation of its own (the resident dialog fills only salutation, names and
// "Briefanrede"), the greeting is built from salutation and names; "Briefanrede" goes first.
TEST_F(AdresseTest, BriefanredeAusAnredeUndNamen) {
    // The salutation may name two people, joined by "und", "&" or "/", and its order decides the
    // order of the greeting. Only the surname is used, the last word of a name: " Herrn/Frau "
    // with "Jan  Wolf " and "Eva   Maria Wolf" gives Herr Wolf first, then Frau Wolf, whatever the
    // extra blanks. "Eva und Jan Wolf" in one name line serves both people with the surname Wolf.
    // An empty salutation, "Eheleute", or a single "Frau" with two names falls back to "Sehr
    // geehrte Damen und Herren,". A filled AnredeBK replaces all of this and is trimmed.
    const struct {
        const char *anrede, *name1, *name2, *bk, *erwartet;
    } faelle[] = {
        {"Frau", "Anna Schmidt", "", "", "Sehr geehrte Frau Schmidt,"},
        {"Herrn", "Karl Meier", "", "", "Sehr geehrter Herr Meier,"},
        {"Herr", "Karl Meier", "", "", "Sehr geehrter Herr Meier,"},
        {"Frau und Herrn", "Eva Wolf", "Jan Wolf", "", "Sehr geehrte Frau Wolf, sehr geehrter Herr Wolf,"},
        {"Frau und Herr", "Eva und Jan Wolf", "", "", "Sehr geehrte Frau Wolf, sehr geehrter Herr Wolf,"},
        {"Frau & Herr", "Eva Wolf", "Jan Wolf", "", "Sehr geehrte Frau Wolf, sehr geehrter Herr Wolf,"},
        {" Herrn/Frau ", "Jan  Wolf ", "Eva   Maria Wolf", "",
         "Sehr geehrter Herr Wolf, sehr geehrte Frau Wolf,"},
        {"Familie", "Thomas und Anna Becker", "", "", "Sehr geehrte Familie Becker,"},
        {"", "Anna Schmidt", "", "", "Sehr geehrte Damen und Herren,"},
        {"Eheleute", "Eva Wolf", "Jan Wolf", "", "Sehr geehrte Damen und Herren,"},
        {"Frau", "Eva Wolf", "Jan Wolf", "", "Sehr geehrte Damen und Herren,"},
        {"Frau", "Anna Schmidt", "", " Liebe Anna, ", "Liebe Anna,"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.erwartet);
        // Both BriefAn fields are passed as empty, which is the condition for building the
        // greeting. The source matters for the result: with BriefAn filled, as person() does it,
        // the greeting takes the whole name line ("Sehr geehrter Herr Paul Post,"), while the
        // built one has the surname alone ("Sehr geehrter Herr Meier,").
        adresse({{QStringLiteral("Anrede"), QString::fromUtf8(f.anrede)},
                 {QStringLiteral("VName"), QString::fromUtf8(f.name1)},
                 {QStringLiteral("Name"), QString::fromUtf8(f.name2)},
                 {QStringLiteral("AnredeBK"), QString::fromUtf8(f.bk)},
                 {QStringLiteral("BriefAn"), QString()},
                 {QStringLiteral("BriefAn2"), QString()},
                 {QStringLiteral("Str"), QStringLiteral("Lindenallee 3")},
                 {QStringLiteral("PLZOrt"), QStringLiteral("12345 Beispielstadt")}});
        EXPECT_EQ(feld(QStringLiteral("BRIEF_ANREDE")), QString::fromUtf8(f.erwartet));
    }
}

// The letter salutation with a title.
TEST_F(AdresseTest, AnredeMitTitel) {
    // The title goes behind the letter salutation, separated by one blank, when the address
    // salutation in the third argument is a personal one that the letter salutation ends with.
    EXPECT_EQ(
        mAnredeMitTitel(QStringLiteral("Sehr geehrte Frau"), QStringLiteral("Dr."), QStringLiteral("Frau")),
        QStringLiteral("Sehr geehrte Frau Dr."));
    // The form "Herrn" is accepted as well and is kept as written; it is not changed to "Herr"
    // here.
    EXPECT_EQ(mAnredeMitTitel(QStringLiteral("Sehr geehrter Herrn"), QStringLiteral("Prof."),
                              QStringLiteral("Herrn")),
              QStringLiteral("Sehr geehrter Herrn Prof."));
    // With "Firma" as address salutation the title is left out, although a title is given and the
    // letter salutation is a personal one.
    EXPECT_EQ(
        mAnredeMitTitel(QStringLiteral("Sehr geehrte Frau"), QStringLiteral("Dr."), QStringLiteral("Firma")),
        QStringLiteral("Sehr geehrte Frau"));
    // A title of blanks only counts as no title, so no blank is left hanging at the end.
    EXPECT_EQ(
        mAnredeMitTitel(QStringLiteral("Sehr geehrte Frau"), QStringLiteral("  "), QStringLiteral("Frau")),
        QStringLiteral("Sehr geehrte Frau"));
    // A letter salutation that does not contain the address salutation comes back unchanged, since
    // there is no place where the title would fit.
    EXPECT_EQ(mAnredeMitTitel(QStringLiteral("Moin"), QStringLiteral("Dr."), QStringLiteral("Frau")),
              QStringLiteral("Moin"));
}

// A vacant unit: "Leerstand" with the house's street and place.
TEST_F(AdresseTest, Leerstand) {
    // The vacancy is a status in the BEWOHNER table and not part of the address fields, so it has
    // to be written before adresse() builds the row.
    exec(QStringLiteral("update BEWOHNER set BEWSTATUS = 1 where ONR = 500 and KNR = 100300"));
    adresse(person("Firma", "", "Unbelegt"), AbrFixture::KNR_D);
    // Nothing of the passed resident may show: neither the salutation "Firma" nor the name
    // "Unbelegt" nor the street Lindenallee 3. ADR_1EIG gets the same "Leerstand" as ADR_1, and
    // the empty BriefAn leads to the general greeting.
    pruefen({{QStringLiteral("ADR_1"), QStringLiteral("Leerstand")},
             {QStringLiteral("STRASSE"), QStringLiteral("Gartenweg 5")},
             {QStringLiteral("PLZ_ORT"), QStringLiteral("12345 Beispielstadt")},
             {QStringLiteral("BRIEF_ANREDE"), QStringLiteral("Sehr geehrte Damen und Herren,")},
             {QStringLiteral("ADR_1EIG"), QStringLiteral("Leerstand")}});
}

// The Zusatz text in the address block, as the settings ask for it.
TEST_F(AdresseTest, Zusatz) {
    const Werte w = plus(person("Herr", "Sehr geehrter Herr", "Paul Post"),
                         {{QStringLiteral("Zusatz"), QStringLiteral("c/o Hausmeister")}});
    // First run with untouched options: the Zusatz is filled, yet the block must not contain it.
    adresse(w);
    EXPECT_EQ(feld(QStringLiteral("ADR")), QStringLiteral("Herr") + NL + QStringLiteral("Paul Post") + NL +
                                               QStringLiteral("Lindenallee 3") + NL +
                                               QStringLiteral("12345 Beispielstadt"));
    // With this flag alone the Zusatz joins the name line after a blank, so the block keeps its
    // four lines.
    optionen.bZusatzUebernehmen = true;
    adresse(w);
    EXPECT_EQ(feld(QStringLiteral("ADR")),
              QStringLiteral("Herr") + NL + QStringLiteral("Paul Post c/o Hausmeister") + NL +
                  QStringLiteral("Lindenallee 3") + NL + QStringLiteral("12345 Beispielstadt"));
    // The first flag is still set from the step above, so this checks the two together: the Zusatz
    // moves to a line of its own between name and street, and the block grows to five lines.
    optionen.bZusatzNeueZeile = true;
    adresse(w);
    EXPECT_EQ(feld(QStringLiteral("ADR")), QStringLiteral("Herr") + NL + QStringLiteral("Paul Post") + NL +
                                               QStringLiteral("c/o Hausmeister") + NL +
                                               QStringLiteral("Lindenallee 3") + NL +
                                               QStringLiteral("12345 Beispielstadt"));
}

// A postal address elsewhere: another resident address, an owner address or a contact. The own
// address stays in the ...EIG fields.
TEST_F(AdresseTest, Postanschrift) {
    // One person only, so the expected block has the salutation in ADR_1 and the name in ADR_2.
    exec(QStringLiteral("insert into BEWADR (BEWNR, BANREDE, BVNAME, BNAME, BSTR, BPLZORT, BFIRMA) values "
                        "(9001, 'Herr', 'Paul', 'Post', 'Postweg 1', '54321 Postdorf', 'N')"));
    // Two people with the man stored first. As with the resident's own address, the woman is
    // expected in ADR_1, and the title stays with the man in ADR_2.
    exec(QStringLiteral(
        "insert into BEWADR (BEWNR, BANREDE, BTITEL, BVNAME, BNAME, BANREDE2, BVNAME2, BNAME2, BSTR, "
        "BPLZORT, BFIRMA) values (9002, 'Herr', 'Dr.', 'Paul', 'Post', 'Frau', 'Erika', 'Post', "
        "'Postweg 2', '54321 Postdorf', 'N')"));
    // The country code is put before the postcode, so 8000 Zürich with CH becomes "CH-8000
    // Zürich".
    exec(QStringLiteral("insert into EIGADR (EIGNR, EANREDE, EVNAME, ENAME, ESTR, EPLZORT, ELAND) values "
                        "(9003, 'Frau', 'Olga', 'Owner', 'Seestrasse 4', '8000 Zürich', 'CH')"));
    // Postcode and place are separate columns here. The place starts with a blank, and the
    // expected "50667 Köln" still has just one between the two.
    exec(QStringLiteral(
        "insert into LIEFERAN (KNR, ANREDE, VORNAME, NAME, STRASSE, PLZ, ORT, FIRMA) values "
        "(9004, 'Herr', 'Karl', 'Kontakt', 'Domplatz 1', '50667', ' Köln', 'Hausverwaltung Kontakt')"));
    // The company name "Muster GmbH" is expected as it stands, while "Hausverwaltung Kontakt"
    // above gets "Firma " in front. The missing first name must not leave a double blank in "Frau
    // Kern".
    exec(QStringLiteral("insert into LIEFERAN (KNR, ANREDE, NAME, STRASSE, PLZ, ORT, FIRMA) values "
                        "(9005, 'Frau', 'Kern', 'Ring 2', '50668', 'Köln', 'Muster GmbH')"));
    // No company, so the person fills both lines: salutation with title in ADR_1, the name in
    // ADR_2.
    exec(QStringLiteral("insert into LIEFERAN (KNR, ANREDE, TITEL, NAME, STRASSE, PLZ, ORT) values "
                        "(9006, 'Frau', 'Dr.', 'Kern', 'Ring 3', '50668', 'Köln')"));
    const QString pd = QStringLiteral("54321 Postdorf");
    // The letter chooses the table and the number the record in it: B reads BEWADR by BEWNR, E
    // reads EIGADR by EIGNR, K reads LIEFERAN by KNR. The trailing blank in "Herr " and "Frau "
    // belongs to the expected value; a salutation followed by a title, "Frau Dr.", ends without
    // one.
    const struct {
        const char* art;
        int nr;
        QString adr1, adr2, strasse, plzort;
    } faelle[] = {
        {"B", 9001, QStringLiteral("Herr "), QStringLiteral("Paul Post"), QStringLiteral("Postweg 1"), pd},
        {"B", 9002, QStringLiteral("Frau Erika Post"), QStringLiteral("Herr Dr. Paul Post"),
         QStringLiteral("Postweg 2"), pd},
        {"E", 9003, QStringLiteral("Frau "), QStringLiteral("Olga Owner"), QStringLiteral("Seestrasse 4"),
         QStringLiteral("CH-8000 Zürich")},
        {"K", 9004, QStringLiteral("Firma Hausverwaltung Kontakt"), QStringLiteral("Herr Karl Kontakt"),
         QStringLiteral("Domplatz 1"), QStringLiteral("50667 Köln")},
        {"K", 9005, QStringLiteral("Muster GmbH"), QStringLiteral("Frau Kern"), QStringLiteral("Ring 2"),
         QStringLiteral("50668 Köln")},
        {"K", 9006, QStringLiteral("Frau Dr."), QStringLiteral("Kern"), QStringLiteral("Ring 3"),
         QStringLiteral("50668 Köln")},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.nr);
        // The resident is the same in each case and only the reference to the postal address
        // changes, which is why the expected EIG fields below are constants.
        adresse(plus(person("Herr", "Sehr geehrter Herr", "Anton Albers"),
                     {{QStringLiteral("ADR_NR_POSTANSCHRIFT"), f.nr},
                      {QStringLiteral("POSTANSCHRIFT_ART"), QString::fromLatin1(f.art)}}));
        // ADR is put together from the postal address, including the blank at the end of "Herr ".
        // The greeting still addresses the resident and not the person at the postal address.
        pruefen({{QStringLiteral("ADR_1"), f.adr1},
                 {QStringLiteral("ADR_2"), f.adr2},
                 {QStringLiteral("STRASSE"), f.strasse},
                 {QStringLiteral("PLZ_ORT"), f.plzort},
                 {QStringLiteral("ADR"), f.adr1 + NL + f.adr2 + NL + f.strasse + NL + f.plzort},
                 // The resident's own address and salutation.
                 {QStringLiteral("ADR_1EIG"), QStringLiteral("Herr")},
                 {QStringLiteral("ADR_2EIG"), QStringLiteral("Anton Albers")},
                 {QStringLiteral("STRASSEEIG"), QStringLiteral("Lindenallee 3")},
                 {QStringLiteral("BRIEF_ANREDE"), QStringLiteral("Sehr geehrter Herr Anton Albers,")}});
    }

    // A postal address that does not exist leaves the own address.
    adresse(plus(person("Herr", "Sehr geehrter Herr", "Anton Albers"),
                 {{QStringLiteral("ADR_NR_POSTANSCHRIFT"), 9999},
                  {QStringLiteral("POSTANSCHRIFT_ART"), QStringLiteral("K")}}));
    // No LIEFERAN record 9999 was inserted, so the lookup finds nothing and the main fields fall
    // back to the resident. ADR_1 is "Herr" without the trailing blank, the form of the own
    // address.
    pruefen({{QStringLiteral("ADR_1"), QStringLiteral("Herr")},
             {QStringLiteral("STRASSE"), QStringLiteral("Lindenallee 3")}});
}

} // namespace zeilentest
