-- The user of the report templates' own queries may read every table and view, and nothing else.
-- The schema upkeep runs the same block at every start: tables added later get the grant as well.

SET TERM ^ ;

EXECUTE BLOCK AS
  DECLARE N VARCHAR(63);
BEGIN
  FOR SELECT TRIM(r.RDB$RELATION_NAME) FROM RDB$RELATIONS r
      WHERE COALESCE(r.RDB$SYSTEM_FLAG, 0) = 0 AND NOT EXISTS (
        SELECT 1 FROM RDB$USER_PRIVILEGES p
        WHERE p.RDB$USER = 'TARVION_LESER' AND p.RDB$USER_TYPE = 8
          AND p.RDB$RELATION_NAME = r.RDB$RELATION_NAME AND p.RDB$PRIVILEGE = 'S')
      INTO N
  DO
    EXECUTE STATEMENT 'GRANT SELECT ON "' || N || '" TO USER TARVION_LESER';
END^

SET TERM ; ^
