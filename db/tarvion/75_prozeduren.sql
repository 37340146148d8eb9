-- Selectable procedures of the main database. Flags are 'J' or 'N'; periods are date-time values
-- of which the day counts, both ends included unless said otherwise.
--
-- Advance payments. A debit position ("Sollstellung") books the amount owed on the resident or
-- owner account (debit side) against the account of an advance-payment kind (credit side, the KNR
-- of a VORAUSZ row of the house). Its kind (VZPOS) is that row's KKLASSE: 10 rent, 11 operating
-- costs, 12 heating costs, 15 housing money, 17 special levy, 100 + 10 * n reserve position n.
-- Resident accounts (below 200000) use the kinds below 15, owner accounts the kinds from 15 on.
-- A payment books the amount paid on the account's credit side; it belongs to the debit position
-- named in its OPNR, or, for a split debit position, to the parts named in its BUCHZAHL rows, and
-- takes the kind and the VAT rate of what it settles. Net = gross * 100 / (100 + VAT rate).

SET TERM ^ ;

-- Kind (VORAUSZ.KKLASSE) of the advance-payment account IKNRKIND for account IKNR of house IONR;
-- NULL when the account is no advance-payment kind of the house.
CREATE PROCEDURE VZ_ART (IONR INTEGER, IKNR INTEGER, IKNRKIND INTEGER)
RETURNS (VZPOS INTEGER)
AS
BEGIN
  VZPOS = NULL;
  IF (IKNRKIND IS NOT NULL) THEN
    SELECT FIRST 1 KKLASSE FROM VORAUSZ
      WHERE ONR = :IONR AND KNR = :IKNRKIND
        AND ((:IKNR < 200000 AND KKLASSE < 15) OR (:IKNR >= 200000 AND KKLASSE >= 15))
      ORDER BY NR
      INTO :VZPOS;
  SUSPEND;
END^

-- Net part of a gross amount at a VAT rate in percent, four decimals.
CREATE PROCEDURE NETTO_BETRAG (BETRAG NUMERIC(18,2), MWST NUMERIC(18,4))
RETURNS (NETTO NUMERIC(18,4))
AS
BEGIN
  IF (BETRAG IS NULL) THEN
    NETTO = 0;
  ELSE IF (COALESCE(MWST, 0) = 0 OR MWST = -100) THEN
    NETTO = BETRAG;
  ELSE
    NETTO = CAST(BETRAG AS DOUBLE PRECISION) * 100 / (100 + CAST(MWST AS DOUBLE PRECISION));
  SUSPEND;
END^

-- The single advance-payment rows of the accounts VONKTO1..BISKTO1 of house IONR1 in the period:
-- one row per debit position part (owed: SUM_VZ_SOLL, SUM_VZ_NETTO_SOLL) and one per payment or
-- payment allocation (paid: SUM_VZ, SUM_VZ_NETTO). BWDATUM 'J': by value date (WDATUM, the booking
-- date where it is empty), 'N': by booking date. Rows of no advance-payment kind are left out.
CREATE PROCEDURE VZ_BE_DETAIL (IONR1 INTEGER, DTVON1 TIMESTAMP, DTBIS1 TIMESTAMP, VONKTO1 INTEGER,
                               BISKTO1 INTEGER, BWDATUM VARCHAR(1))
RETURNS (BNR INTEGER, KNR INTEGER, ENR INTEGER, VZPOS INTEGER, GN SMALLINT, DATUM DATE,
         WDATUM DATE, SUM_VZ NUMERIC(18,2), SUM_VZ_NETTO NUMERIC(18,4), SUM_VZ_SOLL NUMERIC(18,2),
         SUM_VZ_NETTO_SOLL NUMERIC(18,4))
AS
DECLARE VON DATE;
DECLARE BIS DATE;
DECLARE WD VARCHAR(1);
DECLARE BETRAG NUMERIC(18,2);
DECLARE MWST NUMERIC(18,4);
DECLARE TEILKONTO INTEGER;
DECLARE TEILMWST NUMERIC(18,4);
DECLARE ZBETRAG NUMERIC(18,2);
DECLARE ZKNR INTEGER;
DECLARE ZMWST NUMERIC(18,4);
DECLARE ZOPNR INTEGER;
DECLARE AUFGETEILT SMALLINT;
DECLARE NETTO NUMERIC(18,4);
BEGIN
  -- The kind of an advance payment (VZ_ART) and the net amount (NETTO_BETRAG) are looked up within
  -- the selects: one statement per part, not several procedure calls per booking.
  VON = CAST(DTVON1 AS DATE);
  BIS = CAST(DTBIS1 AS DATE);
  WD = UPPER(COALESCE(BWDATUM, 'J'));

  -- owed: debit positions on the accounts
  FOR SELECT B.BNR, B.KSOLL, B.GN, B.DATUM, B.WDATUM, B.BETRAG,
             (SELECT FIRST 1 V.KKLASSE FROM VORAUSZ V
                WHERE V.ONR = :IONR1 AND V.KNR = B.KHABEN
                  AND ((B.KSOLL < 200000 AND V.KKLASSE < 15) OR (B.KSOLL >= 200000 AND V.KKLASSE >= 15))
                ORDER BY V.NR),
             IIF(B.BETRAG IS NULL, 0,
                 IIF(COALESCE(B.MWST, 0) = 0 OR B.MWST = -100, B.BETRAG,
                     CAST(B.BETRAG AS DOUBLE PRECISION) * 100 / (100 + CAST(B.MWST AS DOUBLE PRECISION))))
        FROM BUCHUNG B
        WHERE B.ONRSOLL = :IONR1 AND B.KSOLL BETWEEN :VONKTO1 AND :BISKTO1
          AND B.KHABEN IS NOT NULL
          AND IIF(:WD = 'N', B.DATUM, COALESCE(B.WDATUM, B.DATUM)) BETWEEN :VON AND :BIS
        ORDER BY B.KSOLL, B.BNR
        INTO :BNR, :KNR, :GN, :DATUM, :WDATUM, :SUM_VZ_SOLL, :VZPOS, :NETTO
  DO
  BEGIN
    IF (VZPOS IS NOT NULL) THEN
    BEGIN
      ENR = MOD(KNR, 100000) / 100;
      SUM_VZ = 0;
      SUM_VZ_NETTO = 0;
      SUM_VZ_NETTO_SOLL = NETTO;
      SUSPEND;
    END
  END

  -- paid: payments on the credit side of the accounts
  FOR SELECT B.BNR, B.KHABEN, B.GN, B.DATUM, B.WDATUM, B.BETRAG,
             IIF(EXISTS (SELECT 1 FROM BUCHZAHL Z WHERE Z.BNR = B.BNR), 1, 0),
             (SELECT FIRST 1 V.KKLASSE FROM VORAUSZ V
                WHERE V.ONR = :IONR1 AND V.KNR = COALESCE(OP.KHABEN, B.KNROP)
                  AND ((B.KHABEN < 200000 AND V.KKLASSE < 15) OR (B.KHABEN >= 200000 AND V.KKLASSE >= 15))
                ORDER BY V.NR),
             COALESCE(B.MWSTOP, OP.MWST)
        FROM BUCHUNG B
        LEFT JOIN BUCHUNG OP ON OP.BNR = B.OPNR AND OP.BNR <> B.BNR
        WHERE B.ONRHABEN = :IONR1 AND B.KHABEN BETWEEN :VONKTO1 AND :BISKTO1
          AND IIF(:WD = 'N', B.DATUM, COALESCE(B.WDATUM, B.DATUM)) BETWEEN :VON AND :BIS
        ORDER BY B.KHABEN, B.BNR
        INTO :BNR, :KNR, :GN, :DATUM, :WDATUM, :BETRAG, :AUFGETEILT, :VZPOS, :MWST
  DO
  BEGIN
    ENR = MOD(KNR, 100000) / 100;
    SUM_VZ_SOLL = 0;
    SUM_VZ_NETTO_SOLL = 0;
    IF (AUFGETEILT = 1) THEN
    BEGIN
      -- a payment on a split debit position: one row per allocated part
      FOR SELECT Z.BETRAG, Z.KNR, Z.MWSTOP, Z.OPNR FROM BUCHZAHL Z WHERE Z.BNR = :BNR
            INTO :ZBETRAG, :ZKNR, :ZMWST, :ZOPNR
      DO
      BEGIN
        TEILKONTO = NULL;
        TEILMWST = NULL;
        SELECT KHABEN, MWST FROM BUCHUNG WHERE BNR = :ZOPNR INTO :TEILKONTO, :TEILMWST;
        SELECT VZPOS FROM VZ_ART(:IONR1, :KNR, COALESCE(:TEILKONTO, :ZKNR)) INTO :VZPOS;
        IF (VZPOS IS NOT NULL) THEN
        BEGIN
          SUM_VZ = ZBETRAG;
          SELECT NETTO FROM NETTO_BETRAG(:ZBETRAG, COALESCE(:ZMWST, :TEILMWST)) INTO :SUM_VZ_NETTO;
          SUSPEND;
        END
      END
    END
    ELSE IF (VZPOS IS NOT NULL) THEN
    BEGIN
      SUM_VZ = BETRAG;
      SUM_VZ_NETTO = IIF(BETRAG IS NULL, 0,
                         IIF(COALESCE(MWST, 0) = 0 OR MWST = -100, BETRAG,
                             CAST(BETRAG AS DOUBLE PRECISION) * 100 / (100 + CAST(MWST AS DOUBLE PRECISION))));
      SUSPEND;
    END
  END
END^

-- Advance payments of the accounts VONKTO..BISKTO of house IONR in the period, summed per account,
-- kind (VZPOS) and settlement flag (GN): paid and owed, gross and net. BWOHNEINHEIT 'J' sums the
-- accounts of a unit under its base account (suffix 00). BWDATUM as in VZ_BE_DETAIL.
CREATE PROCEDURE ABR_VZ_BE (IONR INTEGER, DTVON TIMESTAMP, DTBIS TIMESTAMP, VONKTO INTEGER,
                            BISKTO INTEGER, BWOHNEINHEIT VARCHAR(1), BWDATUM VARCHAR(1))
RETURNS (KNR INTEGER, ENR INTEGER, VZPOS INTEGER, GN SMALLINT, SUM_VZ NUMERIC(18,2),
         SUM_VZ_NETTO NUMERIC(18,4), SUM_VZ_SOLL NUMERIC(18,2), SUM_VZ_NETTO_SOLL NUMERIC(18,4))
AS
DECLARE PROEINHEIT SMALLINT;
DECLARE VON DATE;
DECLARE BIS DATE;
DECLARE NACHBUCHUNGSDATUM SMALLINT;
BEGIN
  -- The rows of VZ_BE_DETAIL, summed per account, counter account and flag as booked first; the
  -- kinds are looked up once per advance-payment account of the house (K: the first kind by NR
  -- for resident and for owner accounts) and joined to the sums, which are then summed per
  -- account, kind and flag (no flag counts as 0). ENR follows from the summed account.
  PROEINHEIT = IIF(UPPER(COALESCE(BWOHNEINHEIT, 'N')) = 'J', 1, 0);
  VON = CAST(DTVON AS DATE);
  BIS = CAST(DTBIS AS DATE);
  NACHBUCHUNGSDATUM = IIF(UPPER(COALESCE(BWDATUM, 'J')) = 'N', 1, 0);
  FOR SELECT S.KNR, MOD(S.KNR, 100000) / 100, S.VZPOS, S.GN, S.SUM_VZ, S.SUM_VZ_NETTO, S.SUM_VZ_SOLL,
             S.SUM_VZ_NETTO_SOLL
        FROM (SELECT IIF(:PROEINHEIT = 1, U.KNR - MOD(U.KNR, 100), U.KNR) AS KNR,
                     IIF(U.KNR < 200000, K.VZ_M, K.VZ_E) AS VZPOS, COALESCE(U.GN, 0) AS GN,
                     SUM(U.SUM_VZ) AS SUM_VZ, SUM(U.SUM_VZ_NETTO) AS SUM_VZ_NETTO,
                     SUM(U.SUM_VZ_SOLL) AS SUM_VZ_SOLL, SUM(U.SUM_VZ_NETTO_SOLL) AS SUM_VZ_NETTO_SOLL
                FROM (SELECT V.KNR,
                             (SELECT FIRST 1 W.KKLASSE FROM VORAUSZ W
                                WHERE W.ONR = :IONR AND W.KNR = V.KNR AND W.KKLASSE < 15
                                ORDER BY W.NR) AS VZ_M,
                             (SELECT FIRST 1 W.KKLASSE FROM VORAUSZ W
                                WHERE W.ONR = :IONR AND W.KNR = V.KNR AND W.KKLASSE >= 15
                                ORDER BY W.NR) AS VZ_E
                        FROM VORAUSZ V WHERE V.ONR = :IONR GROUP BY V.KNR) K
                JOIN (
                  -- owed: debit positions on the accounts
                  SELECT B.KSOLL AS KNR, B.KHABEN AS GEGEN, B.GN,
                         CAST(0 AS NUMERIC(18,2)) AS SUM_VZ, CAST(0 AS NUMERIC(18,4)) AS SUM_VZ_NETTO,
                         SUM(B.BETRAG) AS SUM_VZ_SOLL,
                         SUM(CAST(IIF(B.BETRAG IS NULL, 0,
                                      IIF(COALESCE(B.MWST, 0) = 0 OR B.MWST = -100, B.BETRAG,
                                          CAST(B.BETRAG AS DOUBLE PRECISION) * 100 /
                                          (100 + CAST(B.MWST AS DOUBLE PRECISION)))) AS NUMERIC(18,4)))
                           AS SUM_VZ_NETTO_SOLL
                    FROM BUCHUNG B
                    WHERE B.ONRSOLL = :IONR AND B.KSOLL BETWEEN :VONKTO AND :BISKTO
                      AND IIF(:NACHBUCHUNGSDATUM = 1, B.DATUM, COALESCE(B.WDATUM, B.DATUM))
                          BETWEEN :VON AND :BIS
                    GROUP BY 1, 2, 3
                  UNION ALL
                  -- paid: payments on the credit side of the accounts; a payment on a split debit
                  -- position counts with its allocated parts
                  SELECT C.KNR, C.GEGEN, C.GN, SUM(C.BETRAG),
                         SUM(CAST(IIF(C.BETRAG IS NULL, 0,
                                      IIF(COALESCE(C.MWST, 0) = 0 OR C.MWST = -100, C.BETRAG,
                                          CAST(C.BETRAG AS DOUBLE PRECISION) * 100 /
                                          (100 + CAST(C.MWST AS DOUBLE PRECISION)))) AS NUMERIC(18,4))),
                         CAST(0 AS NUMERIC(18,2)), CAST(0 AS NUMERIC(18,4))
                    FROM (SELECT B.KHABEN AS KNR, B.GN,
                                 IIF(Z.BNR IS NULL, COALESCE(OP.KHABEN, B.KNROP),
                                     COALESCE((SELECT T.KHABEN FROM BUCHUNG T WHERE T.BNR = Z.OPNR), Z.KNR))
                                   AS GEGEN,
                                 IIF(Z.BNR IS NULL, B.BETRAG, Z.BETRAG) AS BETRAG,
                                 IIF(Z.BNR IS NULL, COALESCE(B.MWSTOP, OP.MWST),
                                     COALESCE(Z.MWSTOP, (SELECT T.MWST FROM BUCHUNG T WHERE T.BNR = Z.OPNR)))
                                   AS MWST
                            FROM BUCHUNG B
                            LEFT JOIN BUCHUNG OP ON OP.BNR = B.OPNR AND OP.BNR <> B.BNR
                            LEFT JOIN BUCHZAHL Z ON Z.BNR = B.BNR
                            WHERE B.ONRHABEN = :IONR AND B.KHABEN BETWEEN :VONKTO AND :BISKTO
                              AND IIF(:NACHBUCHUNGSDATUM = 1, B.DATUM, COALESCE(B.WDATUM, B.DATUM))
                                  BETWEEN :VON AND :BIS) C
                    GROUP BY 1, 2, 3) U ON U.GEGEN = K.KNR
                GROUP BY 1, 2, 3) S
        WHERE S.VZPOS IS NOT NULL
        ORDER BY 1, 3, 4
        INTO :KNR, :ENR, :VZPOS, :GN, :SUM_VZ, :SUM_VZ_NETTO, :SUM_VZ_SOLL, :SUM_VZ_NETTO_SOLL
  DO
    SUSPEND;
END^

-- Advance payments of one account in the period: operating costs (kind 11) and heating costs
-- (kind 12). BISTVZ 'J': paid, ordinary payments only (GN 0); 'N': owed. BDATUM 'J': by booking
-- date, 'N': by value date. Always one row.
CREATE PROCEDURE ABRECHNUNG_VZ (IONR INTEGER, IKNR INTEGER, DTVON TIMESTAMP, DTBIS TIMESTAMP,
                                BISTVZ VARCHAR(1), BDATUM VARCHAR(1))
RETURNS (BKVZ NUMERIC(18,2), HKVZ NUMERIC(18,2), BKVZ_NETTO NUMERIC(18,4), HKVZ_NETTO NUMERIC(18,4))
AS
DECLARE IST SMALLINT;
DECLARE VZPOS INTEGER;
DECLARE GN SMALLINT;
DECLARE B NUMERIC(18,2);
DECLARE N NUMERIC(18,4);
BEGIN
  BKVZ = 0; HKVZ = 0; BKVZ_NETTO = 0; HKVZ_NETTO = 0;
  IST = IIF(UPPER(COALESCE(BISTVZ, 'J')) = 'J', 1, 0);
  FOR SELECT VZPOS, COALESCE(GN, 0), IIF(:IST = 1, SUM_VZ, SUM_VZ_SOLL),
             IIF(:IST = 1, SUM_VZ_NETTO, SUM_VZ_NETTO_SOLL)
        FROM VZ_BE_DETAIL(:IONR, :DTVON, :DTBIS, :IKNR, :IKNR,
                          IIF(UPPER(COALESCE(:BDATUM, 'N')) = 'J', 'N', 'J'))
        INTO :VZPOS, :GN, :B, :N
  DO
    IF (IST = 0 OR GN = 0) THEN
    BEGIN
      IF (VZPOS = 11) THEN BEGIN BKVZ = BKVZ + B; BKVZ_NETTO = BKVZ_NETTO + N; END
      IF (VZPOS = 12) THEN BEGIN HKVZ = HKVZ + B; HKVZ_NETTO = HKVZ_NETTO + N; END
    END
  SUSPEND;
END^

-- Balance of one account over the period: debits minus credits, gross and net (each booking at
-- its VAT rate MWST). BWDATUM 'J': by value date, 'N': by booking date. Always one row.
CREATE PROCEDURE KONTOSALDO (IONR INTEGER, IKNR INTEGER, DTVON TIMESTAMP, DTBIS TIMESTAMP,
                             BWDATUM VARCHAR(1))
RETURNS (SALDO NUMERIC(18,2), SALDONETTO NUMERIC(18,4))
AS
DECLARE VON DATE;
DECLARE BIS DATE;
DECLARE WD VARCHAR(1);
DECLARE BETRAG NUMERIC(18,2);
DECLARE MWST NUMERIC(18,4);
DECLARE VZ SMALLINT;
DECLARE N NUMERIC(18,4);
BEGIN
  VON = CAST(DTVON AS DATE);
  BIS = CAST(DTBIS AS DATE);
  WD = UPPER(COALESCE(BWDATUM, 'J'));
  SALDO = 0;
  SALDONETTO = 0;
  FOR SELECT BETRAG, MWST, 1 FROM BUCHUNG
        WHERE ONRSOLL = :IONR AND KSOLL = :IKNR
          AND IIF(:WD = 'N', DATUM, COALESCE(WDATUM, DATUM)) BETWEEN :VON AND :BIS
      UNION ALL
      SELECT BETRAG, MWST, -1 FROM BUCHUNG
        WHERE ONRHABEN = :IONR AND KHABEN = :IKNR
          AND IIF(:WD = 'N', DATUM, COALESCE(WDATUM, DATUM)) BETWEEN :VON AND :BIS
      INTO :BETRAG, :MWST, :VZ
  DO
  BEGIN
    SELECT NETTO FROM NETTO_BETRAG(:BETRAG, :MWST) INTO :N;
    SALDO = SALDO + VZ * BETRAG;
    SALDONETTO = SALDONETTO + VZ * N;
  END
  SUSPEND;
END^

-- The same balance split by VAT rate: MWSTi is a rate in percent, NETTOi the net balance of the
-- bookings at that rate, in rising order of the rates; from the sixth rate on all go to column 6.
-- Rates whose bookings balance to 0 take no column. Always one row.
CREATE PROCEDURE KONTOSALDO_UST (IONR INTEGER, IKNR INTEGER, DTVON TIMESTAMP, DTBIS TIMESTAMP,
                                 BWDATUM VARCHAR(1))
RETURNS (SALDO NUMERIC(18,2), SALDONETTO NUMERIC(18,4),
         NETTO1 NUMERIC(18,4), NETTO2 NUMERIC(18,4), NETTO3 NUMERIC(18,4),
         NETTO4 NUMERIC(18,4), NETTO5 NUMERIC(18,4), NETTO6 NUMERIC(18,4),
         MWST1 NUMERIC(18,4), MWST2 NUMERIC(18,4), MWST3 NUMERIC(18,4),
         MWST4 NUMERIC(18,4), MWST5 NUMERIC(18,4), MWST6 NUMERIC(18,4))
AS
DECLARE VON DATE;
DECLARE BIS DATE;
DECLARE WD VARCHAR(1);
DECLARE SATZ NUMERIC(18,4);
DECLARE B NUMERIC(18,2);
DECLARE N NUMERIC(18,4);
DECLARE I SMALLINT;
BEGIN
  VON = CAST(DTVON AS DATE);
  BIS = CAST(DTBIS AS DATE);
  WD = UPPER(COALESCE(BWDATUM, 'J'));
  SALDO = 0; SALDONETTO = 0;
  NETTO1 = 0; NETTO2 = 0; NETTO3 = 0; NETTO4 = 0; NETTO5 = 0; NETTO6 = 0;
  MWST1 = 0; MWST2 = 0; MWST3 = 0; MWST4 = 0; MWST5 = 0; MWST6 = 0;
  I = 0;
  FOR SELECT T.SATZ, SUM(T.BETRAG), SUM(T.NETTO)
        FROM (SELECT COALESCE(B.MWST, 0) AS SATZ, B.BETRAG AS BETRAG, N.NETTO AS NETTO
                FROM BUCHUNG B, NETTO_BETRAG(B.BETRAG, B.MWST) N
                WHERE B.ONRSOLL = :IONR AND B.KSOLL = :IKNR
                  AND IIF(:WD = 'N', B.DATUM, COALESCE(B.WDATUM, B.DATUM)) BETWEEN :VON AND :BIS
              UNION ALL
              SELECT COALESCE(B.MWST, 0), -B.BETRAG, -N.NETTO
                FROM BUCHUNG B, NETTO_BETRAG(B.BETRAG, B.MWST) N
                WHERE B.ONRHABEN = :IONR AND B.KHABEN = :IKNR
                  AND IIF(:WD = 'N', B.DATUM, COALESCE(B.WDATUM, B.DATUM)) BETWEEN :VON AND :BIS) T
        GROUP BY T.SATZ
        ORDER BY T.SATZ
        INTO :SATZ, :B, :N
  DO
  BEGIN
    SALDO = SALDO + B;
    SALDONETTO = SALDONETTO + N;
    IF (B <> 0 OR N <> 0) THEN
    BEGIN
      I = I + 1;
      IF (I = 1) THEN BEGIN MWST1 = SATZ; NETTO1 = N; END
      ELSE IF (I = 2) THEN BEGIN MWST2 = SATZ; NETTO2 = N; END
      ELSE IF (I = 3) THEN BEGIN MWST3 = SATZ; NETTO3 = N; END
      ELSE IF (I = 4) THEN BEGIN MWST4 = SATZ; NETTO4 = N; END
      ELSE IF (I = 5) THEN BEGIN MWST5 = SATZ; NETTO5 = N; END
      ELSE IF (I = 6) THEN BEGIN MWST6 = SATZ; NETTO6 = N; END
      ELSE NETTO6 = NETTO6 + N;
    END
  END
  SUSPEND;
END^

-- Balance of one account before the day DTBIS (the opening balance of a period that starts on
-- DTBIS): BSOLL 'J' the debit side alone, 'N' debits minus credits. BWDATUM as in KONTOSALDO.
CREATE PROCEDURE KONTOSALDO_ALT (ONR INTEGER, KNR INTEGER, DTBIS TIMESTAMP, BSOLL VARCHAR(1),
                                 BWDATUM VARCHAR(1))
RETURNS (SALDO NUMERIC(18,2))
AS
DECLARE BIS DATE;
DECLARE WD VARCHAR(1);
DECLARE HABEN NUMERIC(18,2);
BEGIN
  BIS = CAST(DTBIS AS DATE);
  WD = UPPER(COALESCE(BWDATUM, 'J'));
  SELECT COALESCE(SUM(BETRAG), 0) FROM BUCHUNG
    WHERE ONRSOLL = :ONR AND KSOLL = :KNR
      AND IIF(:WD = 'N', DATUM, COALESCE(WDATUM, DATUM)) < :BIS
    INTO :SALDO;
  IF (UPPER(COALESCE(BSOLL, 'N')) <> 'J') THEN
  BEGIN
    SELECT COALESCE(SUM(BETRAG), 0) FROM BUCHUNG
      WHERE ONRHABEN = :ONR AND KHABEN = :KNR
        AND IIF(:WD = 'N', DATUM, COALESCE(WDATUM, DATUM)) < :BIS
      INTO :HABEN;
    SALDO = SALDO - HABEN;
  END
  SUSPEND;
END^

-- The houses of the house selector, in its order (by number): every real house (ONR above 0);
-- IVERWNR above 0 keeps the houses of that manager, IGKONTO above 0 those that use that balance
-- account (BANKEN.NR) through OBJBANKEN or as direct-debit bank.
CREATE PROCEDURE GET_HAUSLIST (IGKONTO INTEGER, IVERWNR INTEGER)
RETURNS (ONR INTEGER, OBEZ VARCHAR(100), OSTRASSE VARCHAR(100), OPLZORT VARCHAR(35),
         VERWNR INTEGER, ARCHIVIERT VARCHAR(1))
AS
BEGIN
  FOR SELECT O.ONR, O.OBEZ, O.OSTRASSE, O.OPLZORT, O.VERWNR, O.ARCHIVIERT
        FROM OBJEKTE O
        WHERE O.ONR > 0
          AND (COALESCE(:IVERWNR, -1) <= 0 OR O.VERWNR = :IVERWNR)
          AND (COALESCE(:IGKONTO, -1) <= 0
               OR O.LEVBANKNR = :IGKONTO OR O.LEVBANKNR2 = :IGKONTO
               OR EXISTS (SELECT 1 FROM OBJBANKEN OB WHERE OB.ONR = O.ONR AND OB.BANKNR = :IGKONTO))
        ORDER BY O.ONR
        INTO :ONR, :OBEZ, :OSTRASSE, :OPLZORT, :VERWNR, :ARCHIVIERT
  DO
    SUSPEND;
END^

-- Booking properties of a debit account: ISLASTSCHR direct debit ('J'/'N'), ISGEWERBLICH the
-- account shows VAT ('J'/'N'), AUSTRIA 'J' for Austrian data (STATUS.LAND 2), MWSTSATZ the number
-- of its VAT rate (1 to 8, 0 none), GKONTO the house's direct-debit bank (BANKEN.NR). Resident
-- accounts read BEWOHNER, owner accounts EIGENTUEMER; other accounts give 'N', 'N' and 0.
CREATE PROCEDURE SOLLBUCH_GET_ART_MWST (IONR INTEGER, IKNR INTEGER)
RETURNS (ISLASTSCHR VARCHAR(1), ISGEWERBLICH VARCHAR(1), AUSTRIA VARCHAR(1), MWSTSATZ SMALLINT,
         GKONTO INTEGER)
AS
BEGIN
  ISLASTSCHR = NULL; ISGEWERBLICH = NULL; MWSTSATZ = NULL;
  IF (IKNR >= 100000 AND IKNR < 200000) THEN
    SELECT BLASTJA, BMWSTAUSW, BMWSTSATZ FROM BEWOHNER WHERE ONR = :IONR AND KNR = :IKNR
      INTO :ISLASTSCHR, :ISGEWERBLICH, :MWSTSATZ;
  ELSE IF (IKNR >= 200000 AND IKNR < 300000) THEN
    SELECT ELASTJA, EMWSTAUSW, EMWSTSATZ FROM EIGENTUEMER WHERE ONR = :IONR AND KNR = :IKNR
      INTO :ISLASTSCHR, :ISGEWERBLICH, :MWSTSATZ;
  ISLASTSCHR = IIF(UPPER(COALESCE(ISLASTSCHR, 'N')) = 'J', 'J', 'N');
  ISGEWERBLICH = IIF(UPPER(COALESCE(ISGEWERBLICH, 'N')) = 'J', 'J', 'N');
  MWSTSATZ = COALESCE(MWSTSATZ, 0);
  AUSTRIA = IIF(EXISTS (SELECT 1 FROM STATUS WHERE NR = 1 AND LAND = 2), 'J', 'N');
  GKONTO = (SELECT LEVBANKNR FROM OBJEKTE WHERE ONR = :IONR);
  SUSPEND;
END^

-- The open item of debit position IBNR: for a part of a split debit position the split as a whole
-- (BNR = SPLITNR = the split head, open amount from SPLITBUCH), else the booking itself; no row
-- when nothing is open. ISDEBITOR 1: the account owes the amount, 2: it is owed it (negative open
-- amount). ARTOP and KNROP are the kind and the account of what was owed, MWST its VAT rate.
CREATE PROCEDURE OFFENE_SOLLSTELLUNGEN_DIREKT (IBNR INTEGER)
RETURNS (BNR INTEGER, ONR INTEGER, KNR INTEGER, KKLASSE SMALLINT, GN SMALLINT, LBNR INTEGER,
         ISDEBITOR SMALLINT, ARTOP INTEGER, KNROP INTEGER, MWST NUMERIC(18,2), SPLITNR INTEGER,
         LASTBANK INTEGER, WDATUM DATE, DATUM DATE, BETRAG NUMERIC(18,2), OPBETRAG NUMERIC(18,2),
         TEXT VARCHAR(70))
AS
DECLARE KOPF INTEGER;
BEGIN
  KOPF = (SELECT SPLITNR FROM BUCHUNG WHERE BNR = :IBNR);
  IF (KOPF IS NULL) THEN
    KOPF = IBNR;
  FOR SELECT B.BNR, B.ONRSOLL, B.KSOLL, B.GN, B.LBNR, B.KHABEN, B.MWST, B.SPLITNR, B.LASTBANK,
             B.WDATUM, B.DATUM, B.TEXT,
             IIF(B.SPLITNR IS NULL, B.BETRAG, S.BETRAG), IIF(B.SPLITNR IS NULL, B.OPBETRAG, S.OPBETRAG)
        FROM BUCHUNG B LEFT JOIN SPLITBUCH S ON S.BNR = B.SPLITNR
        WHERE B.BNR = :KOPF
        INTO :BNR, :ONR, :KNR, :GN, :LBNR, :KNROP, :MWST, :SPLITNR, :LASTBANK,
             :WDATUM, :DATUM, :TEXT, :BETRAG, :OPBETRAG
  DO
  BEGIN
    IF (COALESCE(OPBETRAG, 0) <> 0) THEN
    BEGIN
      KKLASSE = COALESCE((SELECT KKLASSE FROM KONTEN WHERE ONR = :ONR AND KNR = :KNR),
                         (SELECT KKLASSE FROM KONTEN WHERE ONR = 0 AND KNR = :KNR));
      SELECT VZPOS FROM VZ_ART(:ONR, :KNR, :KNROP) INTO :ARTOP;
      ARTOP = COALESCE(ARTOP, (SELECT KKLASSE FROM KONTEN WHERE ONR = :ONR AND KNR = :KNROP), 0);
      ISDEBITOR = IIF(OPBETRAG < 0, 2, 1);
      SUSPEND;
    END
  END
END^

-- Single-account statement of account KONTO of house IONR in the period, one row per booking in
-- the order of DATUM (value date, WDATUM 'J') or DATUM2 (booking date, WDATUM 'N') and BNR.
-- Amounts are seen from the account: payments received positive, debits negative. HAUSGELD is
-- the whole amount of the row; MIETE (kinds 10, 15), BK (11, reserve positions 110 to 590) and HK
-- (12, 17) hold its advance-payment parts. SALDO is the balance (credits minus debits) after the
-- row, from the balance before the period on. ISOP 'J' marks a debit position, ISGN 'J' a row of
-- a settlement (GN not 0). KEINESOLLSTELLUNGEN 'J' leaves the debit positions out (their amounts
-- still count in SALDO). BEMERKUNG is the name of the counter account.
CREATE PROCEDURE EINZKAUS (IONR INTEGER, KONTO INTEGER, DTVON TIMESTAMP, DTBIS TIMESTAMP,
                           WDATUM VARCHAR(1), KEINESOLLSTELLUNGEN VARCHAR(1))
RETURNS (DATUM DATE, DATUM2 DATE, BNR INTEGER, BELEGNR INTEGER, TEXT VARCHAR(70),
         MIETE NUMERIC(18,2), BK NUMERIC(18,2), HK NUMERIC(18,2), HAUSGELD NUMERIC(18,2),
         GN SMALLINT, UST NUMERIC(18,2), USTBETRAG NUMERIC(18,2), SALDO NUMERIC(18,2),
         ISOP VARCHAR(1), ISGN VARCHAR(1), BEMERKUNG VARCHAR(188))
AS
DECLARE VON DATE;
DECLARE BIS DATE;
DECLARE WD VARCHAR(1);
DECLARE OHNESOLL SMALLINT;
DECLARE ONRSOLL INTEGER;
DECLARE KSOLL INTEGER;
DECLARE ONRHABEN INTEGER;
DECLARE KHABEN INTEGER;
DECLARE BETRAG NUMERIC(18,2);
DECLARE MWST NUMERIC(18,4);
DECLARE MWSTOP NUMERIC(18,4);
DECLARE OPNR INTEGER;
DECLARE KNROP INTEGER;
DECLARE VZ SMALLINT;
DECLARE GEGEN INTEGER;
DECLARE GEGENONR INTEGER;
DECLARE VZPOS INTEGER;
DECLARE TEILKONTO INTEGER;
DECLARE TEILMWST NUMERIC(18,4);
DECLARE ZBETRAG NUMERIC(18,2);
DECLARE ZKNR INTEGER;
DECLARE ZOPNR INTEGER;
DECLARE AUFGETEILT SMALLINT;
DECLARE N NUMERIC(18,4);
BEGIN
  VON = CAST(DTVON AS DATE);
  BIS = CAST(DTBIS AS DATE);
  WD = UPPER(COALESCE(WDATUM, 'J'));
  OHNESOLL = IIF(UPPER(COALESCE(KEINESOLLSTELLUNGEN, 'N')) = 'J', 1, 0);

  -- balance before the period
  SELECT COALESCE(SUM(IIF(B.ONRHABEN = :IONR AND B.KHABEN = :KONTO, B.BETRAG, 0))
                  - SUM(IIF(B.ONRSOLL = :IONR AND B.KSOLL = :KONTO, B.BETRAG, 0)), 0)
    FROM BUCHUNG B
    WHERE ((B.ONRSOLL = :IONR AND B.KSOLL = :KONTO) OR (B.ONRHABEN = :IONR AND B.KHABEN = :KONTO))
      AND IIF(:WD = 'N', B.DATUM, COALESCE(B.WDATUM, B.DATUM)) < :VON
    INTO :SALDO;

  FOR SELECT COALESCE(B.WDATUM, B.DATUM), B.DATUM, B.BNR, B.BELEGNR, B.TEXT, B.ONRSOLL, B.KSOLL,
             B.ONRHABEN, B.KHABEN, B.BETRAG, B.MWST, B.MWSTOP, B.OPNR, B.KNROP, B.GN
        FROM BUCHUNG B
        WHERE ((B.ONRSOLL = :IONR AND B.KSOLL = :KONTO) OR (B.ONRHABEN = :IONR AND B.KHABEN = :KONTO))
          AND IIF(:WD = 'N', B.DATUM, COALESCE(B.WDATUM, B.DATUM)) BETWEEN :VON AND :BIS
        ORDER BY IIF(:WD = 'N', B.DATUM, COALESCE(B.WDATUM, B.DATUM)), B.BNR
        INTO :DATUM, :DATUM2, :BNR, :BELEGNR, :TEXT, :ONRSOLL, :KSOLL,
             :ONRHABEN, :KHABEN, :BETRAG, :MWST, :MWSTOP, :OPNR, :KNROP, :GN
  DO
  BEGIN
    IF (ONRSOLL = IONR AND KSOLL = KONTO AND ONRHABEN = IONR AND KHABEN = KONTO) THEN
      VZ = 0;
    ELSE IF (ONRHABEN = IONR AND KHABEN = KONTO) THEN
      VZ = 1;
    ELSE
      VZ = -1;
    IF (VZ = 1) THEN BEGIN GEGEN = KSOLL; GEGENONR = ONRSOLL; END
    ELSE BEGIN GEGEN = KHABEN; GEGENONR = ONRHABEN; END
    HAUSGELD = VZ * BETRAG;
    SALDO = SALDO + HAUSGELD;
    MIETE = 0; BK = 0; HK = 0;
    ISOP = 'N';
    UST = COALESCE(MWST, 0);
    IF (VZ = -1) THEN
    BEGIN
      -- debit side: a debit position when the counter account is an advance-payment kind
      SELECT VZPOS FROM VZ_ART(:IONR, :KONTO, :KHABEN) INTO :VZPOS;
      IF (VZPOS IS NOT NULL) THEN
      BEGIN
        ISOP = 'J';
        IF (VZPOS IN (10, 15)) THEN MIETE = HAUSGELD;
        ELSE IF (VZPOS = 11 OR (VZPOS >= 110 AND VZPOS <= 590)) THEN BK = HAUSGELD;
        ELSE IF (VZPOS IN (12, 17)) THEN HK = HAUSGELD;
      END
    END
    ELSE IF (VZ = 1) THEN
    BEGIN
      -- credit side: a payment takes the kinds of what it settles
      AUFGETEILT = 0;
      FOR SELECT Z.BETRAG, Z.KNR, Z.OPNR FROM BUCHZAHL Z WHERE Z.BNR = :BNR
            INTO :ZBETRAG, :ZKNR, :ZOPNR
      DO
      BEGIN
        AUFGETEILT = 1;
        TEILKONTO = NULL;
        SELECT KHABEN FROM BUCHUNG WHERE BNR = :ZOPNR INTO :TEILKONTO;
        SELECT VZPOS FROM VZ_ART(:IONR, :KONTO, COALESCE(:TEILKONTO, :ZKNR)) INTO :VZPOS;
        IF (VZPOS IN (10, 15)) THEN MIETE = MIETE + ZBETRAG;
        ELSE IF (VZPOS = 11 OR (VZPOS >= 110 AND VZPOS <= 590)) THEN BK = BK + ZBETRAG;
        ELSE IF (VZPOS IN (12, 17)) THEN HK = HK + ZBETRAG;
      END
      IF (AUFGETEILT = 0) THEN
      BEGIN
        TEILKONTO = NULL;
        TEILMWST = NULL;
        SELECT KHABEN, MWST FROM BUCHUNG WHERE BNR = :OPNR AND BNR <> :BNR INTO :TEILKONTO, :TEILMWST;
        SELECT VZPOS FROM VZ_ART(:IONR, :KONTO, COALESCE(:TEILKONTO, :KNROP)) INTO :VZPOS;
        IF (VZPOS IN (10, 15)) THEN MIETE = HAUSGELD;
        ELSE IF (VZPOS = 11 OR (VZPOS >= 110 AND VZPOS <= 590)) THEN BK = HAUSGELD;
        ELSE IF (VZPOS IN (12, 17)) THEN HK = HAUSGELD;
        IF (COALESCE(MWST, 0) = 0) THEN UST = COALESCE(MWSTOP, TEILMWST, 0);
      END
    END
    SELECT NETTO FROM NETTO_BETRAG(:HAUSGELD, :UST) INTO :N;
    USTBETRAG = HAUSGELD - N;
    ISGN = IIF(COALESCE(GN, 0) <> 0, 'J', 'N');
    BEMERKUNG = COALESCE((SELECT KBEZ FROM KONTEN WHERE ONR = :GEGENONR AND KNR = :GEGEN),
                         (SELECT KBEZ FROM KONTEN WHERE ONR = 0 AND KNR = :GEGEN));
    IF (NOT (OHNESOLL = 1 AND ISOP = 'J')) THEN
      SUSPEND;
  END
END^

SET TERM ; ^

COMMIT;
