#pragma once
// Lines of owners' statements: the development of the reserve positions, the owner's open reserve
// payments, the reserve lines of the cost section, the heading of the bank accounts, and the
// reserve amounts of the owner's master row.

#include "statement/uAbrLauf.h"

#include <QDate>
#include <QString>

#include <functional>

struct TRuecklagen_Abrechnung;
class TDataSet;
class TIBQuery;

// One line of the cost section for a reserve (house amount, owner amount); written depending on the
// zero-line options.
void ReserveLine(AbrLauf_Typ& aLauf, const QString& sText, Currency rHaus, Currency rEigentuemer);
// One line of a reserve block (section 2); false when it was not written (all four values 0, except
// the opening and closing lines).
bool RLBlockLine(AbrLauf_Typ& aLauf, const QString& sText, int iPosNr, int iOrdnung, Currency rEigIst,
                 Currency rEigSoll, Currency rHausIst, Currency rHausSoll, const QString& sPosName);
// The development block of a reserve position (or, compressed, of all): house H, owner O. The names
// of the interest and tax positions come from the current row of pos (the reserve positions of
// mEigentuemerRuecklagen).
void RLBlock(AbrLauf_Typ& aLauf, const TRuecklagen_Abrechnung& H, const TRuecklagen_Abrechnung& O,
             TDataSet& pos);
// The owner's open reserve payments (section 3).
// Its ordering and position name come from pos as for RLBlock.
void OpenRLLine(AbrLauf_Typ& aLauf, Currency rBetrag, TDataSet& pos);
// The owner's reserves of the statement account iKNR with its own period: blocks, open reserve,
// the cost-section lines "Entnahmen" and "Zuführung lt. Wirtschaftsplan", and the reserve amounts
// and closing text of its NKMASTER row.
void OwnerReserves(AbrLauf_Typ& aLauf, int iKNR, const QDate& dtIhrVon, const QDate& dtIhrBis);
// The owner's figures of every reserve position that counts (a valid position with an owners' key
// and house figures not all 0), summed; aProPosition sees the house and owner figures of each while
// pos (the caller's query of the house's reserve positions) stands on its row. The query is left
// open at its end.
TRuecklagen_Abrechnung mEigentuemerRuecklagen(
    const AbrLauf_Typ& aLauf, int iKNR, const QDate& dtIhrVon, const QDate& dtIhrBis, TIBQuery& pos,
    const std::function<void(const TRuecklagen_Abrechnung&, const TRuecklagen_Abrechnung&)>& aProPosition =
        {});
// The heading "Entwicklung Geldkonten" (section 5).
void BankHeading(AbrLauf_Typ& aLauf, int iKNR);

// Unconsumed fuel on the owners' key chosen in the dialog (50 + its index), time-weighted; no line
// without a chosen key.
void FuelLine(AbrLauf_Typ& aLauf, const QString& sText, Currency rBetrag);
void FuelLines(AbrLauf_Typ& aLauf);
// Business-plan additions to the reserves: one cost-section line per reserve position on the key of
// its withdrawal account (52 when that is no owners' key).
void WiplAdditions(AbrLauf_Typ& aLauf);
// The owner's advance payments (section 4): owed by the business plan, the payments of the period
// (procedure EINZKAUS), their sum, what is still owed and the special levy paid. Needs the account's
// master row and its row in Main_DM->dxMemDataVZ.
void OwnerPayments(AbrLauf_Typ& aLauf, int iKNR);
