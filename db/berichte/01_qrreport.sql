-- Reports database BERICHTE.FDB: the report templates.
-- A template is found by its number NR or by its type TYP (lowest NR of the type first);
-- REPORT holds the template text, DATUM the day of the template version.
CREATE TABLE QRREPORT (
  NR INTEGER NOT NULL,
  DATUM DATE,
  NAME VARCHAR(100),
  REPORT BLOB SUB_TYPE TEXT,
  TYP VARCHAR(50),
  CONSTRAINT PK_QRREPORT PRIMARY KEY (NR)
);

CREATE INDEX IX_QRREPORT_TYP ON QRREPORT (TYP, NR);

COMMIT;
