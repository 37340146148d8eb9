#pragma once
// The example house 500 "Beispielhaus" for the statement tests, written into a fresh database copy.
// Every figure below is small and round so that each result can be worked out by hand; the numbers
// the tests expect are derived in the comments of AbrFixture.cpp and collected here.
//
// Statement period 01.01.2023–31.12.2023 (365 days). Three flats, one tenant change:
//
// | Flat | Account | Resident          | Tenancy               | Own days | m² (S3) | Persons              |
// |------|---------|-------------------|-----------------------|----------|---------|----------------------|
// | 1    | 100100  | Anton Albers      | 01.01.2020–open       | 365      | 50      | 2 from 01.01.2023    |
// | 2    | 100201  | Berta Brandes     | 01.01.2018–31.03.2023 | 90       | (70)    | 1 from 01.01.2018    |
// | 2    | 100200  | Carl Claasen      | 01.04.2023–open       | 275      | 70      | 2 from 01.04., 3 from
// 01.07.2023 | | 3    | 100300  | Dora Dierks GmbH  | 01.01.2023–31.12.2023 | 365      | 80      | 1 from
// 01.01.2022    |
//
// The former resident's account 100201 holds S3 = 0 in ANTEILE: the per-account share step copies
// the flat's fixed shares (70) to it. Dora Dierks GmbH is a commercial tenant (VAT 19 %, rate 5).
//
// Keys: 2 "Personentage" (type 2), 3 "Wohnfläche" (type 1), 4 "Wohneinheiten" (type 1, used by no
// cost account), 7 "Verbrauch" (type 4, one cold-water meter per flat, meter of flat 3 with factor 2).
// Cost accounts: 40000 Gartenarbeiten by key 3 (1200.00), 40004 Müllbeseitigung by key 2 (1919.00),
// 40020 Wasser/Abwasser by key 7 (500.00), each booked as one invoice paid from the bank 1200.
//
// Advance payments (kinds 60020 operating costs = 11, 60030 heating = 12): a debit position on the
// first of each month of the tenancy and a payment on the third settling it (OPNR), as the sample
// house does it. Berta Brandes did not pay the heating advance of March (open item 40.00). Dora
// Dierks GmbH also paid 25.00 on 20.01.2023 for last year's arrears (a settlement, GN 1, kind 11),
// and Anton Albers has one rent debit position with its payment in January (kind 10, no advance).
// BEWOHNER.Z3/Z4 hold the yearly advance totals as the advance-payment preparation books them.

#include "tests/support/TestDb.h"

#include <QDate>

namespace testsupport {

class AbrFixture {
public:
    static constexpr int ONR = 500;
    static constexpr int KNR_A = 100100; // Anton Albers, flat 1
    static constexpr int KNR_B = 100201; // Berta Brandes, flat 2 until 31.03.
    static constexpr int KNR_C = 100200; // Carl Claasen, flat 2 from 01.04.
    static constexpr int KNR_D = 100300; // Dora Dierks GmbH, flat 3
    static QDate AbrVon() { return QDate(2023, 1, 1); }
    static QDate AbrBis() { return QDate(2023, 12, 31); }

    // Writes the house into `db` (through its own connection, committed).
    static void Build(TestDatabase& db);

    // Marks the four resident accounts as the statement dialog does: KABRECHNEN := iMark and
    // IHRABRVON/IHRABRBIS := the tenancy clipped to 2023 (A 01.01.–31.12., B 01.01.–31.03.,
    // C 01.04.–31.12., D 01.01.–31.12.).
    static void Mark(TestDatabase& db, int iMark);

    // The global state as the main window leaves it for the house: Vars->iAktObj := ONR, the key
    // list, the advance-payment kinds and the used marks of the keys. Needs the core (CoreEnv).
    static void SetContext();

    // ---- hand-computed results ------------------------------------------------------------------
    // House totals 2023 (key totals):
    //   key 3: 50 + 70 + 80 = 200 (base accounts only; 100201 never counts)
    //   key 2: A 2 × 365 = 730; B 1 × 90 = 90 (row of 2018 clipped to 01.01.–31.03.);
    //          C 2 × 91 (01.04.–30.06.) + 3 × 184 (01.07.–31.12.) = 182 + 552 = 734;
    //          D 1 × 365 = 365 (row of 2022 counts from 01.01.2023); 730 + 90 + 734 + 365 = 1919
    //   key 7: A 140 − 100 = 40; B 210 − 200 = 10; C 240 − 210 = 30; D (310 − 300) × 2 = 20; sum 100
    //   key 4: not used by a cost account: 0
    static constexpr double GES_S3 = 200;
    static constexpr double GES_S2 = 1919;
    static constexpr double GES_S7 = 100;

    // Heating amounts of ANTEILE.HEIZK, copied into ABRANTEILE: A 300, B 50, C 200, D 250 (sum 800).
    static constexpr double HEIZK_A = 300, HEIZK_B = 50, HEIZK_C = 200, HEIZK_D = 250;
};

} // namespace testsupport
