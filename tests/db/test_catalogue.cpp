// The catalogue of the built TARVION.FDB: tables, columns and their types, keys, generators,
// procedures, triggers and the collation that the program's SQL names.

#include "CatalogueList.h"
#include "DbTest.h"

#include <QMap>
#include <QRegularExpression>
#include <QStringList>

using dbtest::DbTest;

namespace {

// The raw figures of Firebird's system tables for one column, not translated into SQL type names.
// The scale is kept as stored there, zero or negative: two decimals are -2.
struct ColumnInfo {
    int type = 0, subType = 0, precision = 0, scale = 0, charLength = 0, charset = 0;
    bool notNull = false;
};

using Catalogue = QMap<QString, QMap<QString, ColumnInfo>>;

// Adds to the per-test database a snapshot of all user columns and a comparison of one column with
// its declared token. The tests on keys, procedures and triggers query the system tables
// themselves.
class CatalogueTest : public DbTest {
protected:
    // Reads everything in one query and returns it as table name -> column name -> figures. The
    // type lives in rdb$fields, to which each column points through rdb$field_source. System
    // relations are left out; coalesce is needed because the flag may be null for user tables.
    Catalogue columns() {
        Catalogue c;
        auto q =
            open("select rf.rdb$relation_name as t, rf.rdb$field_name as c, f.rdb$field_type as ty, "
                 "f.rdb$field_sub_type as st, f.rdb$field_precision as pr, f.rdb$field_scale as sc, "
                 "f.rdb$character_length as cl, f.rdb$character_set_id as cs, rf.rdb$null_flag as nn "
                 "from rdb$relation_fields rf join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
                 "join rdb$relations r on r.rdb$relation_name = rf.rdb$relation_name "
                 "where coalesce(r.rdb$system_flag, 0) = 0");
        // The aliases are unquoted in the select, so Firebird returns them in upper case, the form
        // used here.
        for (; !q->Eof(); q->Next()) {
            ColumnInfo i;
            i.type = q->FieldByName("TY").AsInteger();
            i.subType = q->FieldByName("ST").AsInteger();
            i.precision = q->FieldByName("PR").AsInteger();
            i.scale = q->FieldByName("SC").AsInteger();
            i.charLength = q->FieldByName("CL").AsInteger();
            i.charset = q->FieldByName("CS").AsInteger();
            // This is the flag of the column itself, not of the domain behind it. Anything but 1
            // counts as nullable.
            i.notNull = q->FieldByName("NN").AsInteger() == 1;
            // System names come padded with blanks; without trimming, no lookup by a plain name
            // would succeed. The first column of a table creates its inner map.
            c[q->FieldByName("T").AsString().trimmed()][q->FieldByName("C").AsString().trimmed()] = i;
        }
        return c;
    }

    // Checks a column against a type token of CatalogueList.h; empty text when it matches.
    static QString mismatch(const ColumnInfo& i, QString tok) {
        // Collects the faults, so a column that is both nullable and of the wrong type is reported
        // with both. Each part starts with a blank because the caller puts it straight after
        // "TABLE.COLUMN:".
        QString why;
        // A trailing "!" demands NOT NULL and is cut off before the type is compared. A token
        // without it makes no demand: a column that happens to be NOT NULL still passes.
        if (tok.endsWith('!')) {
            tok.chop(1);
            if (!i.notNull) why += " nullable";
        }
        // Both patterns are anchored, so a token has to match as a whole. Example: N15.2 asks for
        // precision 15 and a stored scale of -2, in either of the two integer storage types; V50
        // asks for a length of 50 characters.
        static const QRegularExpression num("^N(\\d+)\\.(\\d+)$"), var("^V(\\d+)$");
        bool ok = true;
        // "?" accepts any type, yet "?!" would still report a nullable column. A token that fits
        // no branch is returned as a fault, so a typing error in the list cannot pass as a match.
        if (tok == "?")
            ok = true;
        else if (tok == "S")
            ok = i.type == 7 && i.scale == 0;
        else if (tok == "I")
            ok = i.type == 8 && i.scale == 0;
        else if (tok == "DP")
            ok = i.type == 27;
        else if (tok == "D")
            ok = i.type == 12;
        else if (tok == "TM")
            ok = i.type == 13;
        else if (tok == "TS")
            ok = i.type == 35;
        else if (tok == "BT")
            ok = i.type == 261 && i.subType == 1;
        else if (tok == "BB")
            ok = i.type == 261 && i.subType == 0;
        else if (auto m = num.match(tok); m.hasMatch())
            ok = (i.type == 16 || i.type == 8) && i.precision == m.captured(1).toInt() &&
                 i.scale == -m.captured(2).toInt();
        else if (auto v = var.match(tok); v.hasMatch())
            ok = i.type == 37 && i.charLength == v.captured(1).toInt();
        else
            return " unknown token " + tok;
        // Prints all figures read, whichever of them was wrong, next to the expected token.
        if (!ok)
            why += QString(" type %1/%2 precision %3 scale %4 length %5 instead of %6")
                       .arg(i.type)
                       .arg(i.subType)
                       .arg(i.precision)
                       .arg(i.scale)
                       .arg(i.charLength)
                       .arg(tok);
        return why;
    }
};

// Walks the declared list, not the database, so additional tables or columns are no fault. Faults
// are gathered and reported once at the end; one run then shows every deviation instead of just
// the first.
TEST_F(CatalogueTest, EveryTableAndColumnExistsWithItsDeclaredType) {
    const Catalogue c = columns();
    QStringList faults;
    int checked = 0;
    for (const auto& entry : kCatalogue) {
        const QString table = QString::fromLatin1(entry.table);
        // A missing table gives a single line and is skipped, instead of one line for each of its
        // columns.
        if (!c.contains(table)) {
            faults << table + ": table missing";
            continue;
        }
        // Empty parts are dropped, so the list may contain runs of several blanks between its
        // items.
        for (const QString& item : QString::fromLatin1(entry.columns).split(' ', Qt::SkipEmptyParts)) {
            // Splits at the first colon: "ONR:I!" gives the column ONR and the token "I!". An item
            // without a colon has an empty token and ends up as an unknown one.
            const QString col = item.section(':', 0, 0), tok = item.section(':', 1);
            // Counted before the column is looked up, so missing columns count too, but not those
            // of a missing table.
            ++checked;
            if (!c[table].contains(col))
                faults << table + "." + col + ": missing";
            else if (QString why = mismatch(c[table][col], tok); !why.isEmpty())
                faults << table + "." + col + ":" + why;
        }
    }
    // Keeps the test from passing on a list that was emptied or cut short, where there would be no
    // faults simply because little was compared.
    EXPECT_GT(checked, 2300);
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

// The comparison runs one way: every column of the first table must exist in the second with the
// same type, scale and length. The second table may have more columns, and precision, character
// set and nullability are not compared.
TEST_F(CatalogueTest, CopiesAndTwinsCarryTheColumnsOfTheirTables) {
    const Catalogue c = columns();
    // The new house copies every account column from the template chart; the business-plan
    // tables stand in for the statement tables.
    const std::pair<const char*, const char*> pairs[] = {
        {"KONTEN", "STAMMKTO"}, {"NKMASTER", "NKMASTER_WIPL"}, {"NKDETAIL", "NKDETAIL_WIPL"}};
    for (const auto& [from, to] : pairs) {
        // Asserted first, since a missing twin would otherwise show up as a missing column.
        ASSERT_TRUE(c.contains(to)) << to;
        const QMap<QString, ColumnInfo> source = c.value(from), copy = c.value(to);
        for (auto it = source.begin(); it != source.end(); ++it) {
            const std::string name = std::string(to) + "." + it.key().toStdString();
            // Ends the test at the first missing column; the three comparisons below would only
            // measure against an empty default entry.
            ASSERT_TRUE(copy.contains(it.key())) << name;
            EXPECT_EQ(copy[it.key()].type, it->type) << name;
            EXPECT_EQ(copy[it.key()].scale, it->scale) << name;
            EXPECT_EQ(copy[it.key()].charLength, it->charLength) << name;
        }
    }
}

// Covers the two character types, fixed and varying length. Text blobs are not looked at.
TEST_F(CatalogueTest, TextColumnsAreWin1252) {
    const Catalogue c = columns();
    QStringList faults;
    for (auto t = c.cbegin(); t != c.cend(); ++t)
        for (auto col = t->cbegin(); col != t->cend(); ++col)
            if ((col->type == 37 || col->type == 14) && col->charset != 53) // 53 = WIN1252
                faults << t.key() + "." + col.key();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(' ').toStdString();
}

// For a composite key the order of the columns is part of the expectation: "ONR,KNR,ZPOS" would
// not match the same three columns in another order. Tables that are not listed here are not
// checked.
TEST_F(CatalogueTest, PrimaryKeysAreTheAddressingKeys) {
    const std::pair<const char*, const char*> keys[] = {{"OBJEKTE", "ONR"},
                                                        {"WOHNUNG", "ONR,ENR"},
                                                        {"BANKEN", "NR"},
                                                        {"BANKORT", "BANK"},
                                                        {"VERWALTER", "NR"},
                                                        {"VERWVERG", "ONR,NR"},
                                                        {"FOTOS", "ID"},
                                                        {"BETREUT", "ONR,KNR"},
                                                        {"SEVERTRAG", "ONR,SEVKNR"},
                                                        {"AUFTRAG", "ANR"},
                                                        {"BESCHLUSS", "ONR,LFDNR"},
                                                        {"BESCHLUSS_ANH", "NR"},
                                                        {"BESCHLUSS_V", "NR"},
                                                        {"BEWADR", "BEWNR"},
                                                        {"BEWOHNER", "ONR,KNR"},
                                                        {"EIGENTUEMER", "ONR,KNR"},
                                                        {"EIGADR", "EIGNR"},
                                                        {"PERSONEN", "LFNR"},
                                                        {"KONTEN", "ONR,KNR"},
                                                        {"MUSTERKR", "MKRNR"},
                                                        {"BUCHUNG", "BNR"},
                                                        {"VORAUSZ", "NR"},
                                                        {"STAFFELVZ", "ONR,KNR,ZPOS"},
                                                        {"USTSAETZE", "NR"},
                                                        {"HDBUCH", "NR"},
                                                        {"HDDETAIL", "NR"},
                                                        {"BUSCHLU", "LFDNR"},
                                                        {"EUSCHLU", "LFDNR"},
                                                        {"ANTEILE", "ONR,KNR"},
                                                        {"ANTBACK", "BACKUP_ID,ONR,KNR"},
                                                        {"ZAEHLERSTAMM", "ID"},
                                                        {"ZAEHLERSTAND", "ONR,KNR,ID_ZAEHLER"},
                                                        {"NKMASTER", "ONR,KNR"},
                                                        {"NKDETAIL", "NR"},
                                                        {"NKGUTNA", "ONR,KNR"},
                                                        {"NKANPASS", "ONR,KNR,ART"},
                                                        {"RUECKPOS", "NR"},
                                                        {"RUECKBKT", "NR"},
                                                        {"STATUS", "NR"},
                                                        {"TERMINE", "NR"},
                                                        {"TERMINE_CRM", "NR"},
                                                        {"NACHWEIS", "NR"},
                                                        {"IOBJEKTE", "ONR"},
                                                        {"IMIETER", "ONR,MNR"},
                                                        {"ITERMINE", "TNR"}};
    // Filled with one entry per table, the key columns in the order of the key.
    QMap<QString, QStringList> pk;
    QMap<QString, QString> pkName;
    // A primary key has no column list of its own in the system tables; its columns are the
    // segments of the index that backs it. The result has one row per key column, and sorting by
    // position is what makes the joined text comparable.
    auto q = open(
        "select rc.rdb$relation_name as t, rc.rdb$constraint_name as n, s.rdb$field_name as c "
        "from rdb$relation_constraints rc join rdb$index_segments s on s.rdb$index_name = rc.rdb$index_name "
        "where rc.rdb$constraint_type = 'PRIMARY KEY' order by 1, s.rdb$field_position");
    for (; !q->Eof(); q->Next()) {
        // Appends, so BANKEN ends with one column and STAFFELVZ with three. The constraint name is
        // the same on each row of a table and is simply set again.
        pk[q->FieldByName("T").AsString().trimmed()] << q->FieldByName("C").AsString().trimmed();
        pkName[q->FieldByName("T").AsString().trimmed()] = q->FieldByName("N").AsString().trimmed();
    }
    // A table without a primary key, or one that does not exist, gives an empty text and fails
    // here by name.
    for (const auto& [table, cols] : keys)
        EXPECT_EQ(pk.value(table).join(','), QString(cols)) << table;
    // The schema upkeep names the staging keys; the shipped state has the same names.
    EXPECT_EQ(pkName["IOBJEKTE"], "PK_ONR");
    EXPECT_EQ(pkName["IMIETER"], "PK_MNR");
    EXPECT_EQ(pkName["ITERMINE"], "PK_TNR");
}

// Each generator is first looked up by name and then stepped once. GEN_ID with 1 advances the
// generator for good, as generators stand outside transactions, so this belongs on the private
// copy of the database that each test gets.
TEST_F(CatalogueTest, GeneratorsExist) {
    // DOMIRA_GEN and DOMIRA are two separate generators, and both have to exist.
    for (const char* g : {"BANKEN_NR_GEN",     "VERWALTER_NR_GEN",    "BEWEIG_ID_GEN",
                          "BEW_EIG_ID_GEN",    "BUSCHLU_LFDNR_GEN",   "EUSCHLU_LFDNR_GEN",
                          "PERSONEN_LFNR_GEN", "ZAEHLERSTAMM_ID_GEN", "BUCHUNG_BNR_GEN",
                          "HDBUCH_NR_GEN",     "HDDETAIL_NR_GEN",     "NKDETAIL_NR_GEN",
                          "FOTOS_ID_GEN",      "AUFTRAG_ANR_GEN",     "RUECKPOS_NR_GEN",
                          "RUECKBKT_NR_GEN",   "VERWVERG_GEN",        "BESCHLUSS_ANH_NR_GEN",
                          "BESCHLUSS_V_GEN",   "DOMIRA_GEN",          "DOMIRA"}) {
        EXPECT_TRUE(t->db().GeneratorExists(g)) << g;
        // The program reads new numbers in exactly this form.
        EXPECT_GT(scalar(QString("SELECT GEN_ID(%1,1) FROM RDB$DATABASE").arg(g)).toLongLong(), 0) << g;
    }
}

// Inputs and outputs are held to different rules. Inputs are passed by position, so names, number
// and order must agree exactly. Outputs are read by field name, so the listed ones must be
// present, while their order and additional columns do not matter.
TEST_F(CatalogueTest, ProceduresTakeTheirParametersInOrderAndGiveTheColumnsRead) {
    struct Proc {
        const char* name;
        const char* inputs;
        const char* outputs; // at least these
    };
    // The outputs are a minimum, not the full signature: ABRECHNUNG_VZ, for example, also returns
    // BKVZ_NETTO, which the procedure tests read.
    const Proc procs[] = {
        {"GET_HAUSLIST", "IGKONTO IVERWNR", "ONR OBEZ OSTRASSE OPLZORT"},
        {"KONTOSALDO", "IONR IKNR DTVON DTBIS BWDATUM", "SALDO SALDONETTO"},
        {"KONTOSALDO_UST", "IONR IKNR DTVON DTBIS BWDATUM",
         "SALDO SALDONETTO NETTO1 NETTO2 NETTO3 NETTO4 NETTO5 NETTO6 MWST1 MWST2 MWST3 MWST4 MWST5 MWST6"},
        {"KONTOSALDO_ALT", "ONR KNR DTBIS BSOLL BWDATUM", "SALDO"},
        {"ABR_VZ_BE", "IONR DTVON DTBIS VONKTO BISKTO BWOHNEINHEIT BWDATUM",
         "KNR ENR VZPOS GN SUM_VZ SUM_VZ_NETTO SUM_VZ_SOLL SUM_VZ_NETTO_SOLL"},
        {"VZ_BE_DETAIL", "IONR1 DTVON1 DTBIS1 VONKTO1 BISKTO1 BWDATUM",
         "KNR VZPOS GN SUM_VZ SUM_VZ_NETTO SUM_VZ_SOLL SUM_VZ_NETTO_SOLL"},
        {"SOLLBUCH_GET_ART_MWST", "IONR IKNR", "ISLASTSCHR ISGEWERBLICH AUSTRIA MWSTSATZ GKONTO"},
        {"OFFENE_SOLLSTELLUNGEN_DIREKT", "IBNR",
         "BNR ONR KNR KKLASSE GN LBNR ISDEBITOR ARTOP KNROP MWST SPLITNR LASTBANK WDATUM DATUM"},
        {"EINZKAUS", "IONR KONTO DTVON DTBIS WDATUM KEINESOLLSTELLUNGEN",
         "DATUM DATUM2 BNR BELEGNR TEXT MIETE BK HK HAUSGELD GN UST USTBETRAG SALDO ISOP ISGN BEMERKUNG"},
        {"ABRECHNUNG_VZ", "IONR IKNR DTVON DTBIS BISTVZ BDATUM", "BKVZ HKVZ"}};
    for (const Proc& p : procs) {
        // Declared inside the loop so that each procedure starts with empty lists. An unknown
        // procedure leaves both empty and fails at the input comparison.
        QStringList in, out;
        auto q = open(
            QString("select rdb$parameter_name as n, rdb$parameter_type as ty from rdb$procedure_parameters "
                    "where rdb$procedure_name = '%1' order by rdb$parameter_type, rdb$parameter_number")
                .arg(p.name));
        // Parameter type 0 is an input, 1 an output. Numbering starts anew within each type, hence
        // the sort by type and then by number.
        for (; !q->Eof(); q->Next())
            (q->FieldByName("TY").AsInteger() == 0 ? in : out) << q->FieldByName("N").AsString().trimmed();
        EXPECT_EQ(in.join(' '), QString(p.inputs)) << p.name;
        for (const QString& o : QString(p.outputs).split(' '))
            EXPECT_TRUE(out.contains(o)) << p.name << " lacks " << o.toStdString();
    }
}

// Checks for each trigger that it sits on the expected table and is active as shipped, then
// switches it off and on again. A wrong name, or a trigger that cannot be altered, thus shows up
// here.
TEST_F(CatalogueTest, NamedTriggersAreActiveAndCanBeSwitchedOff) {
    const std::pair<const char*, const char*> triggers[] = {{"OBJEKTE_AI", "OBJEKTE"},
                                                            {"RUECKBKT_BI", "RUECKBKT"},
                                                            {"WOHNUNG_BI", "WOHNUNG"},
                                                            {"BEWOHNER_AI", "BEWOHNER"},
                                                            {"EIGENTUEMER_AI", "EIGENTUEMER"}};
    for (const auto& [name, table] : triggers) {
        auto q = open(QString("select rdb$relation_name as t, rdb$trigger_inactive as i from rdb$triggers "
                              "where rdb$trigger_name = '%1'")
                          .arg(name));
        // Without a row there are no fields to compare, so a missing trigger ends the test.
        ASSERT_FALSE(q->Eof()) << name;
        EXPECT_EQ(q->FieldByName("T").AsString().trimmed(), QString(table));
        // The system table stores the opposite of "active": 0 means the trigger fires, 1 that it
        // is switched off.
        EXPECT_EQ(q->FieldByName("I").AsInteger(), 0) << name;
        // Gives up the select on rdb$triggers before the trigger is altered, so that this query is
        // no longer open when the statements below change the row it read.
        q.reset();
        // The house copy's statements.
        exec(QString("ALTER TRIGGER %1 INACTIVE").arg(name));
        // Reads the flag back with a new query, which shows that the change took effect and not
        // merely that the statement ran.
        EXPECT_EQ(
            scalar(QString("select rdb$trigger_inactive from rdb$triggers where rdb$trigger_name = '%1'")
                       .arg(name))
                .toInt(),
            1);
        // Back to the shipped state before the next trigger is handled.
        exec(QString("ALTER TRIGGER %1 ACTIVE").arg(name));
    }
}

// Tenant numbers are text, and a plain text order of the samples would be 1 10 2 21 A b. The
// collation has to compare runs of digits by their value, giving 1 2 10 21, with the letters after
// them.
TEST_F(CatalogueTest, ResidentListCollationSortsTenantNumbersNumerically) {
    EXPECT_EQ(count("rdb$collations where rdb$collation_name = 'MIETERLIST'"), 1);
    // Deliberately out of order, so that the order of insertion cannot pass for a sorted result.
    // "10" and "2" tell numeric from plain text order.
    const char* numbers[] = {"10", "2", "b", "1", "A", "21"};
    // Numbers the samples 900001 to 900006. The select below takes everything above 900000, so no
    // other resident may lie in that range.
    int nr = 900001;
    for (const char* n : numbers)
        exec(QString("insert into BEWADR (BEWNR, MIETERNR) values (%1, '%2')").arg(nr++).arg(n));
    QStringList asc, desc;
    // The columns are stored in WIN1252, while a collation belongs to one character set; the cast
    // to UTF-8 is what allows MIETERLIST to be applied. The cast also limits the value to three
    // characters, and the samples have at most two. The text ends in a blank so that the direction
    // can be appended.
    const QString order = "select MIETERNR from BEWADR where BEWNR > 900000 "
                          "order by CAST(mieternr as VARCHAR(3) character set utf8) collate mieterlist ";
    for (auto q = open(order + "asc"); !q->Eof(); q->Next())
        asc << q->FieldByName("MIETERNR").AsString();
    for (auto q = open(order + "desc"); !q->Eof(); q->Next())
        desc << q->FieldByName("MIETERNR").AsString();
    EXPECT_EQ(asc.join(' '), "1 2 10 21 A b");
    // The exact reverse: the letters now come first, and the digits still sort by value.
    EXPECT_EQ(desc.join(' '), "b A 21 10 2 1");
}

// The schema upkeep at every start probes for older states; the shipped schema shows none.
TEST_F(CatalogueTest, SchemaUpkeepFindsNothingToWiden) {
    // Table, column and the least length in characters.
    const std::tuple<const char*, const char*, int> widths[] = {{"BANKEN", "BEZEICHNUNG", 50},
                                                                {"VERWALTER", "VERWNAME", 70},
                                                                {"NKMASTER", "VERW_NAME", 75},
                                                                {"NKGUTNA", "KNRSTR", 20}};
    for (const auto& [table, col, len] : widths) {
        // A new query for each column, so no parameter or open result carries over from the
        // previous pass.
        TIBQuery q(&t->db());
        q.SetSQL(
            "SELECT F.rdb$character_length AS flength FROM rdb$relation_fields RF INNER JOIN rdb$fields F "
            "ON F.rdb$field_name=RF.rdb$field_source WHERE RF.rdb$relation_name=:stable AND "
            "RF.rdb$field_name=:sfield");
        q.ParamByName("stable").SetAsString(table);
        q.ParamByName("sfield").SetAsString(col);
        q.Open();
        // A renamed or missing column would give no row, and there would be no length to compare.
        ASSERT_FALSE(q.Eof()) << table << "." << col;
        // A lower bound: a column that is wider than required needs no widening and passes.
        EXPECT_GE(q.FieldByName("FLENGTH").AsInteger(), len) << table << "." << col;
    }
    // The scale probe of IM_ERHPROZ is not restricted to a table: every such column has two decimals.
    auto q = open("SELECT f.RDB$FIELD_SCALE AS FieldScale FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f "
                  "ON rf.RDB$FIELD_SOURCE = f.RDB$FIELD_NAME WHERE rf.RDB$FIELD_NAME = 'IM_ERHPROZ'");
    // The loop below would pass without checking anything if no table had the column, so at least
    // one row is demanded first.
    ASSERT_FALSE(q->Eof());
    // Scales are stored as negative numbers, so "at most -2" means two decimals or more.
    for (; !q->Eof(); q->Next())
        EXPECT_LE(q->FieldByName("FIELDSCALE").AsInteger(), -2);
    // Here the expectation is turned round: this column must not exist in BEWOHNER.
    EXPECT_EQ(
        count("rdb$relation_fields where rdb$relation_name = 'BEWOHNER' and rdb$field_name = 'IM_ERHPROZ1'"),
        0);
    // Staging tables in their full width.
    EXPECT_EQ(count("rdb$relation_fields where rdb$relation_name = 'IOBJEKTE'"), 245);
    // The counts are exact. Adding a column to a staging table means changing the number here as
    // well.
    EXPECT_EQ(count("rdb$relation_fields where rdb$relation_name = 'IMIETER'"), 210);
    EXPECT_EQ(count("rdb$relation_fields where rdb$relation_name = 'ITERMINE'"), 17);
    // Checked by name in addition to the total of 210, which would stay the same if one column
    // were replaced by another. Each name must occur exactly once, and a failure prints the one
    // concerned.
    for (const char* c : {"DIREKTEKOSTENTEXT",
                          "DIREKTEKOSTEN",
                          "DIREKTEKOSTENTEXT5",
                          "DIREKTEKOSTEN5",
                          "BANKLEITZAHL",
                          "BIC",
                          "KONTONUMMER",
                          "IBAN",
                          "NAMEBANK",
                          "KONTOINHABER",
                          "TELEFON",
                          "FAX",
                          "MOBIL",
                          "EMAIL",
                          "MIETESOLL",
                          "GARAGENMIETESOLL",
                          "VZBKSOLL",
                          "VZHKSOLL",
                          "TMNR",
                          "MIETERART",
                          "IMPSTATUS",
                          "IMPORTIERT"})
        EXPECT_EQ(
            count(QString("rdb$relation_fields where rdb$relation_name = 'IMIETER' and rdb$field_name = '%1'")
                      .arg(c)),
            1)
            << c;
}

} // namespace
