// Bank-code lookups, IBAN check, building and grouping, and the load of the Bundesbank's file, on the
// shipped directory.

#include "MDEnv.h"
#include "core/mU1_DM.h"
#include "core/uBLZDatei.h"
#include "platform/memdata/MemData.h"

#include <QFile>
#include <QMap>

using mdtest::MDTest;

namespace {

class Bank : public MDTest {
protected:
    void SetUp() override {
        MDTest::SetUp();
        for (const char* f : {"BLZ", "BIC", "KONTO", "IBAN", "BANK"})
            satz.AddField(QString::fromLatin1(f), TFieldType::String, 40);
        satz.Open();
        satz.Append();
        // The choice window answers from the test: which rows it was offered and which it returns.
        DialogAufrufe().BankAuswahl = [this](const QList<TBankWahlZeile>& z) {
            angeboten = z;
            return antwort;
        };
    }
    void Setze(const char* f, const QString& v) { satz.FieldByName(QString::fromLatin1(f)).SetAsString(v); }
    QString Feld(const char* f) { return satz.FieldByName(QString::fromLatin1(f)).AsString(); }
    TField& F(const char* f) { return satz.FieldByName(QString::fromLatin1(f)); }

    TdxMemData satz;
    QList<TBankWahlZeile> angeboten;
    int antwort = -1;
};

// The IBAN registry's examples of many countries, also as printed (groups, lower case, the word IBAN).
TEST(Iban, RegistryExamplesAreValid) {
    const char* const gueltig[] = {
        "AD1200012030200359100100",
        "AE070331234567890123456",
        "AL47212110090000000235698741",
        "AT611904300234573201",
        "AZ21NABZ00000000137010001944",
        "BA391290079401028494",
        "BG80BNBG96611020345678",
        "BH67BMAG00001299123456",
        "BR1800360305000010009795493C1",
        "CH9300762011623852957",
        "CY17002001280000001200527600",
        "CZ6508000000192000145399",
        "DE89370400440532013000",
        "DK5000400440116243",
        "EE382200221020145685",
        "ES9121000418450200051332",
        "FI2112345600000785",
        "FR1420041010050500013M02606",
        "GB29NWBK60161331926819",
        "GR1601101250000000012300695",
        "HR1210010051863000160",
        "HU42117730161111101800000000",
        "IE29AIBK93115212345678",
        "IT60X0542811101000000123456",
        "LI21088100002324013AA",
        "LU280019400644750000",
        "MT84MALT011000012345MTLCAST001S",
        "NL91ABNA0417164300",
        "NO9386011117947",
        "PL61109010140000071219812874",
        "PT50000201231234567890154",
        "SC18SSCB11010000000000001497USD",
        "SE4550000000058398257466",
        "SK3112000000198742637541",
        "TR330006100519786457841326",
        "XK051212012345678906",
        // The letters IBAN inside the bank code are not the leading word.
        "GB13IBAN60161331926819",
        "de89 3704 0044 0532 0130 00",
        "IBAN DE89 3704 0044 0532 0130 00",
        "IBAN GB13 IBAN 6016 1331 9268 19",
        "CH93 0076 2011 6238 5295 7",
        // Swiss and Liechtenstein accounts may hold letters after the five-digit bank code.
        "CH24 0076 2ABC 1234 5678 9",
        "ch61 0483 5012 3456 78a0 9",
    };
    for (const char* g : gueltig) {
        SCOPED_TRACE(g);
        EXPECT_EQ(TU1_DM::mIBANFehler(QString::fromLatin1(g)), QString());
        EXPECT_EQ(TU1_DM::mCalculateIBANPruefsumme(QString::fromLatin1(g)), 1);
    }
}

// Every kind of fault with the message that names its cause; the check value is never 1.
TEST(Iban, EachFaultIsNamed) {
    const QString u = QStringLiteral("Die IBAN ist ungültig (");
    const QString keinLand = QStringLiteral("sie beginnt nicht mit einem Ländercode aus zwei Buchstaben).");
    const QString pruef = QStringLiteral("Prüfsummencheck).");
    const struct {
        const char* iban;
        QString meldung;
    } faelle[] = {
        // No country code, or one the registry does not know.
        {"1", u + keinLand},
        {"0001", u + keinLand},
        {"89370400440532013000", u + keinLand},
        {"XX431234", u + QStringLiteral("den Ländercode \"XX\" gibt es nicht).")},
        {"ZZ07273912631298461", u + QStringLiteral("den Ländercode \"ZZ\" gibt es nicht).")},
        // The length of the country.
        {"AD48 0001 2030 2003 5910 01", u + QStringLiteral("eine IBAN mit dem Ländercode AD hat 24 Stellen, "
                                                           "diese hat 22).")},
        {"DE5137040044053201300", u + QStringLiteral("eine IBAN mit dem Ländercode DE hat 22 Stellen, "
                                                     "diese hat 21).")},
        {"AT3319043002345732011", u + QStringLiteral("eine IBAN mit dem Ländercode AT hat 20 Stellen, "
                                                     "diese hat 21).")},
        {"CH800076201162385295", u + QStringLiteral("eine IBAN mit dem Ländercode CH hat 21 Stellen, "
                                                    "diese hat 20).")},
        // Only a leading word IBAN is dropped.
        {"DE89 3704 0044 IBAN 0532 0130 00", u + QStringLiteral("eine IBAN mit dem Ländercode DE hat 22 "
                                                                "Stellen, diese hat 26).")},
        // The structure of the BBAN as the registry gives it (German and Austrian accounts hold digits
        // only, a Swiss bank code five digits).
        {"NL56 3003 0A17 1643 00",
         u + QStringLiteral("an Stelle 5 steht \"3\", dort gehört ein Buchstabe hin).")},
        {"DE89 3704 0044 0532 O130 00",
         u + QStringLiteral("an Stelle 17 steht \"O\", dort gehört eine Ziffer "
                            "hin).")},
        {"CH93 0076 2011 6238 5295 A", u + pruef},
        {"CH24 007A 2ABC 1234 5678 9", u + QStringLiteral("an Stelle 8 steht \"A\", dort gehört eine Ziffer "
                                                          "hin).")},
        {"AT61 1904 3002 3457 320A", u + QStringLiteral("an Stelle 20 steht \"A\", dort gehört eine Ziffer "
                                                        "hin).")},
        {"DEAB370400440532013000",
         u + QStringLiteral("an Stelle 3 steht \"A\", dort gehört eine Ziffer hin).")},
        // Check digits.
        {"DE88370400440532013000", u + pruef},
        {"GB28NWBK60161331926819", u + pruef},
        {"AT611904300234573202", u + pruef},
        // 01 and 00 would give the remainder 1 here (the right check digits are 98 and 97).
        {"DE01370400440000100049", u + QStringLiteral("Prüfsummencheck: die Prüfziffern 01 gibt es nicht).")},
        {"DE00370400440000100067", u + QStringLiteral("Prüfsummencheck: die Prüfziffern 00 gibt es nicht).")},
        // Characters other than letters, digits and blanks.
        {"DE89-3704-0044-0532-0130-00",
         u + QStringLiteral("das Zeichen \"-\" ist in einer IBAN nicht erlaubt).")},
        {"DE89.3704.0044.0532.0130.00",
         u + QStringLiteral("das Zeichen \".\" ist in einer IBAN nicht erlaubt).")},
        {"DE89/370400440532013000",
         u + QStringLiteral("das Zeichen \"/\" ist in einer IBAN nicht erlaubt).")},
        {"DE89\t370400440532013000",
         u + QStringLiteral("das Zeichen U+0009 ist in einer IBAN nicht erlaubt).")},
        {"", u + QStringLiteral("sie ist leer).")},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.iban);
        EXPECT_EQ(TU1_DM::mIBANFehler(QString::fromLatin1(f.iban)), f.meldung);
        EXPECT_NE(TU1_DM::mCalculateIBANPruefsumme(QString::fromLatin1(f.iban)), 1);
    }
    // A well-formed text gives its remainder, any other text 0.
    EXPECT_EQ(TU1_DM::mCalculateIBANPruefsumme(QStringLiteral("AT611904300234573202")), 28);
    EXPECT_EQ(TU1_DM::mCalculateIBANPruefsumme(QStringLiteral("DE88370400440532013000")), 0);
    EXPECT_EQ(TU1_DM::mCalculateIBANPruefsumme(QStringLiteral("DE89-3704-0044-0532-0130-00")), 0);
}

TEST(Iban, Grouping) {
    const char* const faelle[][2] = {
        {"DE89370400440532013000", "DE89 3704 0044 0532 0130 00"},
        {"de89 3704 0044 0532 0130 00", "DE89 3704 0044 0532 0130 00"},
        {"ab12", "AB12"},
        {"AB123", "AB12 3"},
        // Blanks are inserted only while the text is shorter than 34 characters.
        {"AAAABBBBCCCCDDDDEEEEFFFFGGGGHH", "AAAA BBBB CCCC DDDD EEEEFFFFGGGGHH"},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(TU1_DM::mFormatIBAN_mit_Blanks(QString::fromLatin1(f[0])), QString::fromLatin1(f[1]))
            << f[0];
}

TEST_F(Bank, IbanIsBuiltFromBankCodeAndAccount) {
    struct Fall {
        const char *blz, *bic, *konto, *iban;
    } faelle[] = {
        // A merged bank code is replaced by the code of the bank it went to.
        {"280 217 05", "", "123", "DE44 2802 0050 0000 0001 23"},
        {"37040044", "", "532013000", "DE89 3704 0044 0532 0130 00"},
        {"19043", "", "234573201", "AT61 1904 3002 3457 3201"},
        // The country comes from the BIC when it is known.
        {"20111", "GIBAATWWXXX", "2000123456", "AT66 2011 1020 0012 3456"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.iban);
        Setze("BLZ", QString::fromLatin1(f.blz));
        Setze("BIC", QString::fromLatin1(f.bic));
        Setze("KONTO", QString::fromLatin1(f.konto));
        Setze("IBAN", QString());
        EXPECT_TRUE(U1_DM->mGetFillIBAN(F("BLZ"), F("BIC"), F("KONTO"), F("IBAN")));
        EXPECT_EQ(Feld("IBAN"), QString::fromLatin1(f.iban));
        EXPECT_EQ(TU1_DM::mCalculateIBANPruefsumme(Feld("IBAN")), 1);
    }
    // Nothing is written when it cannot be built: no account, unknown code, wrong lengths, a Swiss bank.
    const char* const nicht[][2] = {{"37040044", ""}, {"99999999", "1"},
                                    {"3704004", "1"}, {"37040044", "12345678901"},
                                    {"700", "1"},     {"37O40044", "1"}};
    for (const auto& n : nicht) {
        SCOPED_TRACE(n[0]);
        Setze("BLZ", QString::fromLatin1(n[0]));
        Setze("BIC", QString());
        Setze("KONTO", QString::fromLatin1(n[1]));
        Setze("IBAN", QStringLiteral("bleibt"));
        EXPECT_FALSE(U1_DM->mGetFillIBAN(F("BLZ"), F("BIC"), F("KONTO"), F("IBAN")));
        EXPECT_EQ(Feld("IBAN"), QStringLiteral("bleibt"));
    }
    // The text variant keeps the merged code and takes the blanks out of the caller's text.
    QString blz = QStringLiteral("280 217 05"), bic, konto = QStringLiteral("123"), iban;
    EXPECT_TRUE(U1_DM->mGetFillIBANString(blz, bic, konto, iban));
    EXPECT_EQ(blz, QStringLiteral("28021705"));
    EXPECT_TRUE(iban.startsWith(QStringLiteral("DE")) && iban.contains(QStringLiteral("2802 1705")));
    EXPECT_EQ(TU1_DM::mCalculateIBANPruefsumme(iban), 1);
}

TEST_F(Bank, BankNameByCode) {
    QString bic = QStringLiteral("vorher");
    // Several rows without a choice: the bank's main entry.
    EXPECT_EQ(U1_DM->mGetBankName(QStringLiteral("370 400 44"), bic, false), QStringLiteral("Commerzbank"));
    EXPECT_EQ(bic, QStringLiteral("COBADEFFXXX"));
    EXPECT_TRUE(angeboten.isEmpty());
    // A deleted code gives its successor's bank.
    EXPECT_EQ(U1_DM->mGetBankName(QStringLiteral("10060198"), bic, false), QStringLiteral("Pax-Bank"));
    EXPECT_EQ(bic, QStringLiteral("GENODED1PAX"));
    // No digits: nothing, the BIC stays; unknown or too long codes: both empty.
    bic = QStringLiteral("vorher");
    EXPECT_EQ(U1_DM->mGetBankName(QStringLiteral("abc"), bic, true), QString());
    EXPECT_EQ(bic, QStringLiteral("vorher"));
    for (const char* code : {"99999999", "123456789012345"}) {
        bic = QStringLiteral("vorher");
        EXPECT_EQ(U1_DM->mGetBankName(QString::fromLatin1(code), bic, true), QString()) << code;
        EXPECT_EQ(bic, QString()) << code;
    }
    // With the choice: every branch is offered; the selected one counts, none gives nothing.
    const int filialen = Anzahl(QStringLiteral("select count(*) from onlbblz where blz = '37040044'"));
    ASSERT_GT(filialen, 3);
    antwort = 2;
    const QString name = U1_DM->mGetBankName(QStringLiteral("37040044"), bic, true);
    ASSERT_EQ(angeboten.size(), filialen);
    EXPECT_EQ(name, angeboten[2].BANK);
    EXPECT_EQ(bic, angeboten[2].BIC);
    EXPECT_EQ(angeboten[0].BIC, QStringLiteral("COBADEFFXXX"));
    EXPECT_FALSE(angeboten[2].ORT.isEmpty());
    antwort = -1;
    EXPECT_EQ(U1_DM->mGetBankName(QStringLiteral("37040044"), bic, true), QString());
    EXPECT_EQ(bic, QString());
}

TEST_F(Bank, RecordIsFilledFromCodeOrBic) {
    // From the BIC: an empty code field gets the code in the 3-3-2 form, an empty name the name.
    Setze("BIC", QStringLiteral("aacsde33xxx"));
    EXPECT_TRUE(U1_DM->mGetFillBankName(F("BLZ"), F("BANK"), F("BIC"), false));
    EXPECT_EQ(Feld("BIC"), QStringLiteral("AACSDE33XXX"));
    EXPECT_EQ(Feld("BLZ"), QStringLiteral("390 500 00"));
    EXPECT_EQ(Feld("BANK"), QStringLiteral("Sparkasse Aachen"));
    EXPECT_EQ(boxen.count(), 0);
    // A code already entered stays; a different name is replaced only when the user agrees.
    Setze("BLZ", QStringLiteral("390 500 00"));
    Setze("BANK", QStringLiteral("Meine Sparkasse"));
    boxen.answer({mrNo});
    U1_DM->mGetFillBankName(F("BLZ"), F("BANK"), F("BIC"), false);
    EXPECT_EQ(Feld("BANK"), QStringLiteral("Meine Sparkasse"));
    ASSERT_EQ(boxen.count(), 1);
    EXPECT_EQ(boxen.last().Text,
              QStringLiteral("Neue Bezeichnung \"Sparkasse Aachen\" aus BLZ-Datenbank übernehmen?"));
    boxen.answer({mrYes});
    U1_DM->mGetFillBankName(F("BLZ"), F("BANK"), F("BIC"), false);
    EXPECT_EQ(Feld("BANK"), QStringLiteral("Sparkasse Aachen"));
    // Outside Germany the code keeps its digits.
    iLand = TLand::Oesterreich;
    Setze("BLZ", QString());
    U1_DM->mGetFillBankName(F("BLZ"), F("BANK"), F("BIC"), false);
    EXPECT_EQ(Feld("BLZ"), QStringLiteral("39050000"));
    iLand = TLand::Deutschland;
    // A BIC of many banks: the choice decides, its code is written 3-3-2.
    Setze("BLZ", QString());
    Setze("BANK", QString());
    Setze("BIC", QStringLiteral("COBADEFFXXX"));
    antwort = 0;
    U1_DM->mGetFillBankName(F("BLZ"), F("BANK"), F("BIC"), false);
    ASSERT_GT(angeboten.size(), 100);
    EXPECT_EQ(Feld("BLZ").remove(' '), angeboten[0].BLZ);
    EXPECT_EQ(Feld("BLZ").size(), 10);
    // From the code: name and BIC of the bank.
    Setze("BLZ", QStringLiteral("700 202 70"));
    Setze("BANK", QString());
    Setze("BIC", QString());
    U1_DM->mGetFillBankName(F("BLZ"), F("BANK"), F("BIC"), true);
    EXPECT_EQ(Feld("BIC"), QStringLiteral("HYVEDEMMXXX"));
    EXPECT_TRUE(Feld("BANK").contains(QStringLiteral("HypoVereinsbank"))) << Feld("BANK").toStdString();
}

TEST_F(Bank, TheBundesbankFileReplacesTheGermanCodes) {
    QFile voll(QStringLiteral(TARVION_BLZ_FILE));
    ASSERT_TRUE(voll.open(QIODevice::ReadOnly));
    QList<QByteArray> zeilen;
    while (!voll.atEnd())
        zeilen << voll.readLine();
    // A slice: the first records, the merged code 28021705 and a name with an umlaut (ISO 8859-1).
    QList<QByteArray> scheibe = zeilen.mid(0, 12);
    for (const QByteArray& z : zeilen)
        if (z.startsWith("28021705") || z.startsWith("37050198")) scheibe << z;
    const QString datei = iniDir.path() + QStringLiteral("/blz.txt");
    auto schreiben = [&datei](const QList<QByteArray>& l) {
        QFile f(datei);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (const QByteArray& z : l)
            f.write(z);
    };
    const int oesterreich = Anzahl(QStringLiteral("select count(*) from onlbblz where land = '2'"));
    const int vorher = Anzahl(QStringLiteral("select count(*) from onlbblz where land = '1'"));

    // A line that is no record: nothing changes, the message names the line.
    QList<QByteArray> kaputt = scheibe;
    kaputt.insert(5, QByteArray("12345678 keine Bankleitzahl\r\n"));
    schreiben(kaputt);
    QString fehler;
    EXPECT_EQ(mBLZDateiImportieren(Main_DM->IBDatabase1, Main_DM->IBTransaction1, datei, fehler), -1);
    EXPECT_TRUE(fehler.contains(QStringLiteral("Zeile 6"))) << fehler.toStdString();
    EXPECT_EQ(Anzahl(QStringLiteral("select count(*) from onlbblz where land = '1'")), vorher);

    schreiben(scheibe);
    EXPECT_EQ(mBLZDateiImportieren(Main_DM->IBDatabase1, Main_DM->IBTransaction1, datei, fehler),
              scheibe.size());
    EXPECT_EQ(Anzahl(QStringLiteral("select count(*) from onlbblz where land = '1'")), scheibe.size());
    EXPECT_EQ(Anzahl(QStringLiteral("select count(*) from onlbblz where land = '2'")), oesterreich);
    EXPECT_EQ(Wert(QStringLiteral("select first 1 bank from onlbblz where blz = '37050198'")).toString(),
              QStringLiteral("Sparkasse KölnBonn"));
    EXPECT_EQ(Wert(QStringLiteral("select first 1 plz || ' ' || ort from onlbblz where blz = '37050198'"))
                  .toString(),
              QStringLiteral("50667 Köln"));
    // Branches have no BIC of their own.
    EXPECT_GT(Anzahl(QStringLiteral("select count(*) from onlbblz where blz = '28021705' and bic is null")),
              0);
    EXPECT_EQ(
        Wert(QStringLiteral("select bic from onlbblz where blz = '28021705' and bic is not null")).toString(),
        QStringLiteral("OLBODEH2XXX"));
}

// Name, BIC and town a bank code shows are those of the bank's main entry in the Bundesbank's file
// (Merkmal 1); a deleted code shows its successor's.
TEST_F(Bank, EveryBankCodeShowsItsMainEntry) {
    struct THaupt {
        QString BANK, BIC, ORT, NBLZ;
    };
    QMap<QString, THaupt> haupt;
    QFile datei(QStringLiteral(TARVION_BLZ_FILE));
    ASSERT_TRUE(datei.open(QIODevice::ReadOnly));
    while (!datei.atEnd()) {
        const QString z = QString::fromLatin1(datei.readLine());
        if (z.size() < 168 || z[8] != QLatin1Char('1')) continue;
        const QString nblz = z.mid(160, 8);
        haupt.insert(QString::number(z.left(8).toInt()),
                     {z.mid(9, 58).trimmed(), z.mid(139, 11).trimmed(), z.mid(72, 35).trimmed(),
                      z[159] == QLatin1Char('1') && nblz != QLatin1String("00000000")
                          ? QString::number(nblz.toInt())
                          : QString()});
    }
    ASSERT_GT(haupt.size(), 3000);

    // A branch of the bank code has a BIC of its own: the main entry still comes first.
    QString bic;
    antwort = 0;
    EXPECT_EQ(U1_DM->mGetBankName(QStringLiteral("267 700 95"), bic, true), QStringLiteral("Deutsche Bank"));
    EXPECT_EQ(bic, QStringLiteral("DEUTDE3B267"));
    ASSERT_FALSE(angeboten.isEmpty());
    EXPECT_EQ(angeboten.front().ORT, QStringLiteral("Nordhorn"));

    QStringList abweichend;
    for (auto it = haupt.cbegin(); it != haupt.cend(); ++it) {
        const THaupt& h = it->NBLZ.isEmpty() ? *it : haupt.value(it->NBLZ);
        QString name = U1_DM->mGetBankName(it.key(), bic, false);
        if (name != h.BANK || bic != h.BIC)
            abweichend << it.key() + QStringLiteral(": ") + name + QLatin1Char(' ') + bic;
        // The choice offers the main entry first.
        angeboten.clear();
        name = U1_DM->mGetBankName(it.key(), bic, true);
        const bool erste =
            angeboten.isEmpty() || (angeboten.front().ORT == it->ORT && angeboten.front().BIC == it->BIC);
        if (!erste || (!angeboten.isEmpty() && (name != it->BANK || bic != it->BIC)))
            abweichend << it.key() + QStringLiteral(" zur Wahl: ") + angeboten.front().BIC +
                              QLatin1Char(' ') + angeboten.front().ORT;
    }
    EXPECT_TRUE(abweichend.isEmpty())
        << abweichend.size() << ": " << abweichend.mid(0, 10).join(QStringLiteral("; ")).toStdString();
}

} // namespace
