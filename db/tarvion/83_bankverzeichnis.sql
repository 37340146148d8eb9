-- Bank-code directory (ONLBBLZ, read only). The German codes (LAND 1) are loaded at build time
-- from the Bundesbank's bank-code file (tools: blzimport); here the Austrian (LAND 2) and Swiss
-- (LAND 3) codes with their BIC. NBLZ 0: the code is still in use. 19043 is the bank code of the
-- Austrian IBAN of the IBAN registry's example. Each of these rows is its bank's main entry (MERKMAL 1).
INSERT INTO ONLBBLZ (BLZ, NBLZ, BANK, BIC, LAND, PLZ, ORT, MERKMAL) VALUES ('12000', '0', 'UniCredit Bank Austria AG', 'BKAUATWWXXX', '2', NULL, 'Wien', 1);
INSERT INTO ONLBBLZ (BLZ, NBLZ, BANK, BIC, LAND, PLZ, ORT, MERKMAL) VALUES ('14000', '0', 'BAWAG P.S.K.', 'BAWAATWWXXX', '2', NULL, 'Wien', 1);
INSERT INTO ONLBBLZ (BLZ, NBLZ, BANK, BIC, LAND, PLZ, ORT, MERKMAL) VALUES ('20111', '0', 'Erste Bank der oesterreichischen Sparkassen AG', 'GIBAATWWXXX', '2', NULL, 'Wien', 1);
INSERT INTO ONLBBLZ (BLZ, NBLZ, BANK, BIC, LAND, PLZ, ORT, MERKMAL) VALUES ('32000', '0', 'Raiffeisenlandesbank Niederösterreich-Wien AG', 'RLNWATWWXXX', '2', NULL, 'Wien', 1);
INSERT INTO ONLBBLZ (BLZ, NBLZ, BANK, BIC, LAND, PLZ, ORT, MERKMAL) VALUES ('58000', '0', 'Hypo Vorarlberg Bank AG', 'HYPVAT2BXXX', '2', NULL, 'Bregenz', 1);
INSERT INTO ONLBBLZ (BLZ, NBLZ, BANK, BIC, LAND, PLZ, ORT, MERKMAL) VALUES ('19043', '0', 'Beispielbank des IBAN-Registers', NULL, '2', NULL, NULL, 1);
INSERT INTO ONLBBLZ (BLZ, NBLZ, BANK, BIC, LAND, PLZ, ORT, MERKMAL) VALUES ('230', '0', 'UBS Switzerland AG', 'UBSWCHZH80A', '3', '8001', 'Zürich', 1);
INSERT INTO ONLBBLZ (BLZ, NBLZ, BANK, BIC, LAND, PLZ, ORT, MERKMAL) VALUES ('700', '0', 'Zürcher Kantonalbank', 'ZKBKCHZZ80A', '3', '8001', 'Zürich', 1);
INSERT INTO ONLBBLZ (BLZ, NBLZ, BANK, BIC, LAND, PLZ, ORT, MERKMAL) VALUES ('9000', '0', 'PostFinance AG', 'POFICHBEXXX', '3', '3030', 'Bern', 1);

-- The user's own bank directory (BANKORT): banks (ART 0) with the German bank code in the
-- form 3-3-2 with blanks, as the entry dialog stores it, Austrian codes as entered; one cash
-- box (ART 1) and one asset account (ART 2).
INSERT INTO BANKORT (BANK, KURZBEZ, BLZ, ART, BIC) VALUES ('Deutsche Bundesbank Berlin', 'Bundesbank', '100 000 00', 0, 'MARKDEF1100');
INSERT INTO BANKORT (BANK, KURZBEZ, BLZ, ART, BIC) VALUES ('Postbank Berlin', 'Postbank', '100 100 10', 0, 'PBNKDEFFXXX');
INSERT INTO BANKORT (BANK, KURZBEZ, BLZ, ART, BIC) VALUES ('Deutsche Kreditbank Berlin', 'DKB', '120 300 00', 0, 'BYLADEM1001');
INSERT INTO BANKORT (BANK, KURZBEZ, BLZ, ART, BIC) VALUES ('Commerzbank Köln', 'Commerzb.', '370 400 44', 0, 'COBADEFFXXX');
INSERT INTO BANKORT (BANK, KURZBEZ, BLZ, ART, BIC) VALUES ('Sparkasse KölnBonn', 'Spk KölnBo', '370 501 98', 0, 'COLSDE33XXX');
INSERT INTO BANKORT (BANK, KURZBEZ, BLZ, ART, BIC) VALUES ('ING Frankfurt', 'ING', '500 105 17', 0, 'INGDDEFFXXX');
INSERT INTO BANKORT (BANK, KURZBEZ, BLZ, ART, BIC) VALUES ('UniCredit Bank München', 'HVB', '700 202 70', 0, 'HYVEDEMMXXX');
INSERT INTO BANKORT (BANK, KURZBEZ, BLZ, ART, BIC) VALUES ('Erste Bank Wien', 'Erste Bank', '20111', 0, 'GIBAATWWXXX');
INSERT INTO BANKORT (BANK, KURZBEZ, BLZ, ART, BIC) VALUES ('UniCredit Bank Austria', 'BA Wien', '12000', 0, 'BKAUATWWXXX');
INSERT INTO BANKORT (BANK, KURZBEZ, BLZ, ART, BIC) VALUES ('Hauskasse', 'Kasse', NULL, 1, NULL);
INSERT INTO BANKORT (BANK, KURZBEZ, BLZ, ART, BIC) VALUES ('Tagesgeldkonto', 'Tagesgeld', NULL, 2, NULL);

COMMIT;
