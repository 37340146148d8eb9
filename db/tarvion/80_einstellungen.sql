-- The settings row (STATUS, NR 1) and the VAT rate set of the balance split (USTSAETZE).

-- Germany, Euro, two decimals in statements. VAT rates as fractions, numbered as residents
-- and advance-payment kinds store them: 1 = 19 %, 2 = 7 %, 3 = 16 % and 4 = 5 % (the rates of
-- 01.07.2020 to 31.12.2020), 5 = tax-free; the slots 6 to 10 are unused.
INSERT INTO STATUS (NR, LAND, GELDSYMBOL, ISTBUCHHALTUNG, ABRNACHKOMMASTELLEN, ALLEOBJEKTEZEIGEN,
                    IAKTOBJ, IAKTEINH,
                    MWSTSATZ1, MWSTSATZ2, MWSTSATZ3, MWSTSATZ4, MWSTSATZ5,
                    MWSTSATZ6, MWSTSATZ7, MWSTSATZ8, MWSTSATZ9, MWSTSATZ10,
                    MAHNGEB1, MAHNGEB2, MAHNGEB3, MAHNENAB, MAHNTAGE1, MAHNTAGE2, MAHNTAGE3,
                    MAHNZIEL_TAGE, SOLLTAG, VERZUGSZINSEN_JA)
  VALUES (1, 1, '€', 0, 2, 1,
          997, 1,
          0.19, 0.07, 0.16, 0.05, 0,
          0, 0, 0, 0, 0,
          5, 10, 15, 1, 7, 14, 21,
          10, 1, 'N');

-- Dunning texts of the settings row (the defaults that new houses get as well).
UPDATE STATUS SET
  BMAHNEINL_1 = '',
  BMAHNEINL_2 = 'trotz unserer ersten Mahnung zeigt Ihr Mietkonto per heute einen Rückstand auf.',
  BMAHNEINL_3 = 'trotz unserer ersten beiden Mahnungen zeigt Ihr Mietkonto per heute einen Rückstand auf.',
  BMAHNABSCHL_1 = 'Sollten Sie die Zahlung bereits vorgenommen haben, dann setzen Sie sich bitte mit uns in Verbindung, um den Sachverhalt zu klären.',
  BMAHNABSCHL_2 = 'Sollten Sie die Zahlung bereits vorgenommen haben, dann setzen Sie sich bitte mit uns in Verbindung, um den Sachverhalt zu klären.',
  BMAHNABSCHL_3 = 'Sollten Sie die Zahlung bereits vorgenommen haben, dann setzen Sie sich bitte mit uns in Verbindung, um den Sachverhalt zu klären.Sollten Sie den Betrag nicht innerhalb der nächsten drei Tagen entrichten, sehen wir uns gezwungen, Ihnen gemäß den Bedingungen unseres Mietvertrags zu kündigen.',
  EMAHNEINL_1 = 'Ihr Konto zeigt per heute einen Rückstand auf.',
  EMAHNEINL_2 = 'trotz unserer ersten Mahnung zeigt Ihr Konto per heute einen Rückstand auf.',
  EMAHNEINL_3 = 'trotz unserer ersten beiden Mahnungen zeigt Ihr Konto per heute einen Rückstand auf.',
  EMAHNABSCHL_1 = 'Sollten Sie die Zahlung bereits vorgenommen haben, dann setzen Sie sich bitte mit uns in Verbindung, um den Sachverhalt zu klären.',
  EMAHNABSCHL_2 = 'Sollten Sie die Zahlung bereits vorgenommen haben, dann setzen Sie sich bitte mit uns in Verbindung, um den Sachverhalt zu klären.',
  EMAHNABSCHL_3 = 'Sollten Sie die Zahlung bereits vorgenommen haben, dann setzen Sie sich bitte mit uns in Verbindung, um den Sachverhalt zu klären.Sollten Sie den Betrag nicht innerhalb der nächsten drei Tagen entrichten, sehen wir uns gezwungen, das gerichtliche Mahnverfahren einzuleiten.'
WHERE NR = 1;

-- VAT rates in percent of the balance split by rate; slot 6 takes every other rate.
INSERT INTO USTSAETZE (NR, SATZ1, SATZ2, SATZ3, SATZ4, SATZ5, SATZ6) VALUES (1, 0, 5, 7, 16, 19, 0);

COMMIT;
