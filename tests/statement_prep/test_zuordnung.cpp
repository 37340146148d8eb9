// Debit positions over advance-payment positions, payment allocation with VAT per part, open items.

#include "PrepEnv.h"

#include <gtest/gtest.h>

namespace {

// The open item of a debit position as the procedure returns it.
struct OffenerPosten {
    // The query stays open as long as the struct lives, because the tests hand its current row on
    // to mOffenePostenAusgleichen.
    TIBQuery q;
    // Runs on the main module's connection and transaction and leaves the cursor on the first row.
    // If the procedure returns no row, the query is empty, so callers test IsEmpty before they
    // read a field.
    explicit OffenerPosten(int iBNR) : q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1) {
        q.SetSQL(QStringLiteral("select * from OFFENE_SOLLSTELLUNGEN_DIREKT (:IBNR)"));
        q.ParamByName(QStringLiteral("IBNR")).SetAsInteger(iBNR);
        q.Open();
        q.First();
    }
};

// Condenses the open item to "amount|ISDEBITOR", or "nichts offen" if the procedure returns no
// row. Each call opens a fresh query, so the text shows the state at that moment: "180|1" while
// 180.00 is owed, "-50|2" once 50.00 too much has been paid.
QString bild(PrepEnv& e, int iBNR) {
    OffenerPosten op(iBNR);
    if (op.q.IsEmpty()) return QStringLiteral("nichts offen");
    return op.q.FieldByName(QStringLiteral("OPBETRAG")).AsString() + QLatin1Char('|') +
           op.q.FieldByName(QStringLiteral("ISDEBITOR")).AsString();
}

} // namespace

// All cases book on the same account in one database, so each is told apart by its own booking
// text, and the rows of earlier cases stay out of the comparison.
TEST(Sollstellung, PartsSplitAndOpenItemsByPosition) {
    struct Fall {
        const char* name;
        // Pairs of position and gross amount; the position is the index into the amounts array.
        // Position 3 is booked on account 60020, position 4 on 60030.
        std::vector<std::pair<int, double>> betraege;
        int iOhneArt; // position whose kind is not in use (0: none)
        // "N" books at 0 %, "J" takes the rate that iMwstIndex selects, and "E" followed by a
        // number gives the rate itself, so "E7" is 7 %.
        const char* mwstKz;
        int iMwstIndex;
        QStringList buchungen; // KHABEN|BETRAG|OPBETRAG|MWST|SPLITNR is head|OPNR is head
        QStringList split;     // SPLITBUCH BETRAG|OPBETRAG
    };
    const Fall faelle[] = {
        {"one position: own open item, no split", {{4, 50}}, 0, "N", 0, {"60030|50|50|0|N|J"}, {}},
        {"two positions: split over the first part",
         {{3, 100}, {4, 50}},
         0,
         "N",
         0,
         {"60020|100|100|0|J|J", "60030|50|50|0|J|J"},
         {"150|150"}},
        // A kind not in use is skipped, but its amount still makes the debit position a split of 150.
        {"kind not in use", {{3, 100}, {4, 50}}, 4, "N", 0, {"60020|100|100|0|J|J"}, {"150|150"}},
        {"VAT by rate index 1 (19 %)", {{3, 119}}, 0, "J", 1, {"60020|119|119|19|N|J"}, {}},
        {"VAT given as E7", {{3, 107}}, 0, "E7", 0, {"60020|107|107|7|N|J"}, {}},
    };
    PrepEnv e;
    int i = 0;
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        const QString sText = QStringLiteral("Soll Fall %1").arg(++i);
        // The case switches kinds off in its own copy, so the setting in Vars stays as it is for
        // the cases that follow.
        VZArten_Typ arten = Vars->BewVZArten;
        if (f.iOhneArt) arten.bSoll[f.iOhneArt] = false;
        rPosBetraege_Typ b{};
        // Sums every amount, including that of a kind switched off above. In the third case 100 +
        // 50 = 150 is passed as the total although only the 100 is booked.
        Currency rGesamt;
        for (auto [p, r] : f.betraege) {
            b[p] = Currency::FromDouble(r);
            rGesamt += b[p];
        }
        // The returned number identifies the head booking. The queries below use it to find the
        // split row and to recognise the parts that belong together.
        const int iBNR = mSollstellungBuchen(mAbrKontextAusVars(), 500, AbrFixture::KNR_A,
                                             QString::fromLatin1(f.mwstKz), QDate(2023, 2, 1), f.iMwstIndex,
                                             rGesamt, QStringLiteral("N"), sText, e.iBank, arten, b);
        Main_DM->mSpeichern();
        ASSERT_NE(iBNR, 0);
        // Booking numbers come from a generator, so the query compares SPLITNR and OPNR with the
        // head's number instead of listing them. A null SPLITNR also yields 'N', since iif treats
        // an unknown comparison as false.
        const QString sql =
            QStringLiteral("select KHABEN, BETRAG, OPBETRAG, MWST, iif(SPLITNR = %1, 'J', 'N'), "
                           "iif(OPNR = %1, 'J', 'N') from BUCHUNG where KSOLL = 100100 and TEXT = "
                           "'%2' order by KHABEN")
                .arg(iBNR)
                .arg(sText);
        EXPECT_EQ(e.rows(sql), f.buchungen);
        // One row with the sum of the parts is expected for a split, and an empty list for a
        // single position.
        EXPECT_EQ(e.rows(QStringLiteral("select BETRAG, OPBETRAG from SPLITBUCH where BNR = %1").arg(iBNR)),
                  f.split);
    }
}

// A rate given as text that is no number books nothing and says which rate of which account it is; it
// is not taken as 0 %.
TEST(Sollstellung, AnUnreadableRateStopsWithItsCause) {
    PrepEnv e;
    rPosBetraege_Typ b{};
    b[3] = Currency::FromInt(119);
    // Only this test uses the text, so a count of 0 covers all three attempts.
    const QString kAnzahl = QStringLiteral("select count(*) from BUCHUNG where TEXT = 'Soll unlesbar'");
    // A word, nothing at all after the "E", and a number with a trailing sign: a readable
    // beginning such as the 19 in "E19%" is not enough.
    for (const char* kz : {"Eneunzehn", "E", "E19%"}) {
        SCOPED_TRACE(kz);
        try {
            mSollstellungBuchen(mAbrKontextAusVars(), 500, AbrFixture::KNR_A, QString::fromLatin1(kz),
                                QDate(2023, 2, 1), 0, b[3], QStringLiteral("N"),
                                QStringLiteral("Soll unlesbar"), e.iBank, Vars->BewVZArten, b);
            // Reached only if the call returns without an exception, which would mean the rate was
            // accepted.
            ADD_FAILURE() << "booked";
        } catch (const EDatabaseError& ex) {
            // The message quotes the rate without its leading "E", hence mid(1): "E19%" is
            // reported as "19%" and a bare "E" as an empty pair of quotes.
            EXPECT_EQ(ex.Message(), QStringLiteral("Die Sollstellung auf Konto B.001.00 wurde nicht gebucht: "
                                                   "Der Umsatzsteuersatz \"%1\" ist keine Zahl.")
                                        .arg(QString::fromLatin1(kz).mid(1)));
        }
        Main_DM->mSpeichern();
        EXPECT_EQ(e.count(kAnzahl), 0);
    }
}

TEST(Zahlungszuordnung, APaymentOverTwoPartsAt19And7PercentKeepsEachPartsRate) {
    PrepEnv e;
    // D owes 119.00 gross at 19 % operating costs (position 3) and 107.00 gross at 7 % heating
    // (position 4) as one split debit position of 226.00 dated 01.02.2023.
    const int iKopf = e.scalar(QStringLiteral("select gen_id(BUCHUNG_BNR_GEN, 1) from rdb$database")).toInt();
    // Both numbers are drawn before the inserts because each row has to carry the head's number.
    const int iTeil = e.scalar(QStringLiteral("select gen_id(BUCHUNG_BNR_GEN, 1) from rdb$database")).toInt();
    // SPLITNR and OPNR both receive iKopf through %5, so the head row refers to itself and the
    // second part refers to the head.
    for (auto [bnr, konto, betrag, mwst] :
         {std::tuple{iKopf, 60020, "119", 19}, std::tuple{iTeil, 60030, "107", 7}})
        e.exec(QStringLiteral(
                   "insert into BUCHUNG (BNR, ONRSOLL, KSOLL, ONRHABEN, KHABEN, BETRAG, OPBETRAG, MWST, "
                   "DATUM, WDATUM, TEXT, GN, SPLITNR, OPNR) values (%1, 500, 100300, 500, %2, %3, %3, %4, "
                   "'2023-02-01', '2023-02-01', 'Soll 02/2023', 0, %5, %5)")
                   .arg(bnr)
                   .arg(konto)
                   .arg(QLatin1String(betrag))
                   .arg(mwst)
                   .arg(iKopf));
    // The split row is keyed by the head's number and holds the sum of the parts, 119 + 107 = 226.
    e.exec(QStringLiteral("insert into SPLITBUCH (BNR, BETRAG, OPBETRAG) values (%1, 226, 226)").arg(iKopf));

    // Asked for a part, the procedure returns the split as a whole.
    OffenerPosten op(iTeil);
    ASSERT_FALSE(op.q.IsEmpty());
    EXPECT_EQ(op.q.FieldByName(QStringLiteral("BNR")).AsInteger(), iKopf);
    // mSplitLesen returns the split's total and fills OPPositionen, where each rate sits at the
    // index of its position: 19 at 3 and 7 at 4.
    EXPECT_DOUBLE_EQ(mSplitLesen(iKopf, OPPositionen).ToDouble(), 226.00);
    EXPECT_DOUBLE_EQ(OPPositionen.rMwst[3], 19);
    EXPECT_DOUBLE_EQ(OPPositionen.rMwst[4], 7);

    // Filled by the call below with the account number of the bank, 1200 here; the starting 0
    // shows that the value comes from there.
    int iBankKNR = 0;
    // The payment equals the whole split, so both parts are settled in full. The text goes in as
    // "Soll Zahlung" and is booked as "Zahlung".
    EXPECT_TRUE(mOffenePostenAusgleichen(mAbrKontextAusVars(), op.q, e.iBank, iBankKNR, QDate(2023, 2, 3),
                                         Currency::FromDouble(226.00), QStringLiteral("Soll Zahlung"), 2));
    Main_DM->mSpeichern();
    EXPECT_EQ(iBankKNR, 1200);

    // The payment itself carries no kind or rate; value date = the debit position's.
    EXPECT_EQ(
        e.rows(
            QStringLiteral("select KSOLL, KHABEN, BETRAG, ARTOP, KNROP, MWSTOP, BANKNRSOLL, DATUM, WDATUM, "
                           "TEXT from BUCHUNG where OPNR = %1 and KSOLL = 1200")
                .arg(iKopf)),
        QStringList{QStringLiteral("1200|100300|226|0|0|0|%1|03.02.2023|01.02.2023|Zahlung").arg(e.iBank)});
    // Its allocations: 119.00 at 19 % = net 100.00, 107.00 at 7 % = net 100.00.
    EXPECT_EQ(
        e.rows(QStringLiteral("select z.KNR, z.BETRAG, z.ARTOP, z.MWSTOP, cast(z.BETRAG * 100 / (100 + "
                              "z.MWSTOP) as numeric(18,2)), iif(z.OPNR = %1, 'Kopf', 'Teil') from BUCHZAHL z "
                              "order by z.KNR")
                   .arg(iKopf)),
        (QStringList{QStringLiteral("60020|119|11|19|100|Kopf"), QStringLiteral("60030|107|12|7|100|Teil")}));
    // Both parts are closed, 119 - 119 = 0 and 107 - 107 = 0, and each notes the paying bank in
    // LASTBANK.
    EXPECT_EQ(
        e.rows(QStringLiteral("select OPBETRAG, LASTBANK from BUCHUNG where SPLITNR = %1 order by KHABEN")
                   .arg(iKopf)),
        (QStringList{QStringLiteral("0|%1").arg(e.iBank), QStringLiteral("0|%1").arg(e.iBank)}));
    // The split row remains after full payment, with an open amount of 0.
    EXPECT_EQ(e.scalar(QStringLiteral("select OPBETRAG from SPLITBUCH where BNR = %1").arg(iKopf)).toDouble(),
              0.0);
    EXPECT_EQ(bild(e, iKopf), QStringLiteral("nichts offen"));
}

TEST(Zahlungszuordnung, OpenItemAfterPartialPaymentsAndARefund) {
    PrepEnv e;
    rPosBetraege_Typ b{};
    // A single position gives no split, so the open amount is kept on the booking itself.
    b[4] = Currency::FromDouble(300.00);
    const int iSoll =
        mSollstellungBuchen(mAbrKontextAusVars(), 500, AbrFixture::KNR_A, QStringLiteral("N"),
                            QDate(2023, 2, 1), 0, Currency::FromDouble(300.00), QStringLiteral("N"),
                            QStringLiteral("Soll 02/2023"), e.iBank, Vars->BewVZArten, b);
    Main_DM->mSpeichern();
    ASSERT_NE(iSoll, 0);

    // 300.00 - 120.00 = 180.00 still owed; - 230.00 = -50.00 overpaid (owed to the resident);
    // the refund of 50.00 closes the item.
    const struct {
        // Positive for the refund too: the direction follows from the open item. With -50 open,
        // the 50.00 is booked from the resident's account to the bank instead of the other way
        // round.
        double rZahlung;
        const char* offen;
    } schritte[] = {{120.00, "180|1"}, {230.00, "-50|2"}, {50.00, "nichts offen"}};
    // The steps build on each other and must run in this order. The open item is read anew each
    // time, because mOffenePostenAusgleichen works from the row it is given and the balance has
    // changed since the previous step.
    for (const auto& s : schritte) {
        OffenerPosten op(iSoll);
        int iBankKNR = 0;
        ASSERT_TRUE(mOffenePostenAusgleichen(mAbrKontextAusVars(), op.q, e.iBank, iBankKNR,
                                             QDate(2023, 2, 10), Currency::FromDouble(s.rZahlung),
                                             QStringLiteral("Zahlung"), 2));
        Main_DM->mSpeichern();
        EXPECT_EQ(bild(e, iSoll), QLatin1String(s.offen)) << s.rZahlung;
    }
    // Two payments into the bank and the refund out of it, all of kind 12 on the heating account.
    EXPECT_EQ(e.rows(QStringLiteral(
                         "select KSOLL, KHABEN, BETRAG, ARTOP, KNROP, coalesce(BANKNRSOLL, 0), "
                         "coalesce(BANKNRHABEN, 0) from BUCHUNG where OPNR = %1 and BNR <> %1 order by BNR")
                         .arg(iSoll)),
              (QStringList{QStringLiteral("1200|100100|120|12|60030|%1|0").arg(e.iBank),
                           QStringLiteral("1200|100100|230|12|60030|%1|0").arg(e.iBank),
                           QStringLiteral("100100|1200|50|12|60030|0|%1").arg(e.iBank)}));
}
