-- Advance-payment kinds of residents. The rows of house -1 are the templates that every new
-- house receives (OBJEKTE_AI); position p of a kind is given by its account (60000 + 10 * (p - 1)).
-- KKLASSE is the kind: 10 rent, 11 operating costs, 12 heating costs. The automatic
-- advance-payment bookings use positions 3 and 4 (BEWOHNER.Z3 and Z4).
INSERT INTO VORAUSZ (ONR, BEZ, KKLASSE, KNR, MONAT, PRIOR, SOLL, MWSTSATZ, MWSTSATZ_G, MWSTSATZ_P)
  VALUES (-1, 'Miete', 10, 60000, 0, 1, 1, 0, 0, 0);
INSERT INTO VORAUSZ (ONR, BEZ, KKLASSE, KNR, MONAT, PRIOR, SOLL, MWSTSATZ, MWSTSATZ_G, MWSTSATZ_P)
  VALUES (-1, 'Garagenmiete', 10, 60010, 0, 2, 1, 0, 0, 0);
INSERT INTO VORAUSZ (ONR, BEZ, KKLASSE, KNR, MONAT, PRIOR, SOLL, MWSTSATZ, MWSTSATZ_G, MWSTSATZ_P)
  VALUES (-1, 'Betriebskostenvorauszahlung', 11, 60020, 0, 3, 1, 0, 0, 0);
INSERT INTO VORAUSZ (ONR, BEZ, KKLASSE, KNR, MONAT, PRIOR, SOLL, MWSTSATZ, MWSTSATZ_G, MWSTSATZ_P)
  VALUES (-1, 'Heizkostenvorauszahlung', 12, 60030, 0, 4, 1, 0, 0, 0);

-- The accounts of these kinds, common to all houses (house 0): the credit side of every debit
-- position of a resident. Not allocated (KKSTNR 3), income (EA 2).
INSERT INTO KONTEN (ONR, KNR, KBEZ, KNRSTR, KKLASSE, KKSTNR, KVERTEILUNG, EA, BEW, KUST, NEUTRAL)
  VALUES (0, 60000, 'Miete', '60000', 10, 3, 'N', 2, 1, 0, 0);
INSERT INTO KONTEN (ONR, KNR, KBEZ, KNRSTR, KKLASSE, KKSTNR, KVERTEILUNG, EA, BEW, KUST, NEUTRAL)
  VALUES (0, 60010, 'Garagenmiete', '60010', 10, 3, 'N', 2, 1, 0, 0);
INSERT INTO KONTEN (ONR, KNR, KBEZ, KNRSTR, KKLASSE, KKSTNR, KVERTEILUNG, EA, BEW, KUST, NEUTRAL)
  VALUES (0, 60020, 'Betriebskostenvorauszahlung', '60020', 11, 3, 'N', 2, 1, 0, 0);
INSERT INTO KONTEN (ONR, KNR, KBEZ, KNRSTR, KKLASSE, KKSTNR, KVERTEILUNG, EA, BEW, KUST, NEUTRAL)
  VALUES (0, 60030, 'Heizkostenvorauszahlung', '60030', 12, 3, 'N', 2, 1, 0, 0);

COMMIT;
