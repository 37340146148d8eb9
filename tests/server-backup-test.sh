#!/usr/bin/env bash
# Backup and restore on a server PC set up by "tools/tarvion.sh server" (Firebird root and port of its
# own), through the dialogs as a user works them: the archive lands in a folder the server's user may not
# write, the restore of it brings the data of the backup back, and while a workstation is connected the
# restore is refused in German and changes nothing; an archive that holds a database file restores too.
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: server-backup-test.sh BUILD_DIR}
source "$here/server-pc.sh"
fails=0
check() { # description, command...
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what" >&2; fails=$((fails + 1)); fi
}
serverpc_needs_root
serverpc_start "$build" || exit 1
trap serverpc_stop EXIT
work=$SERVERPC_WORK

rows() { # the rows 90001 and 90002 there (1) or not (0)
  serverpc_sql TARVION "select (select count(*) from NACHWEIS where NR = 90001) || ',' ||
(select count(*) from NACHWEIS where NR = 90002) from rdb\$database;" | tr -d ' \n'
}
msgs() { grep '^MSG: ' <<<"$1"; }
english() { grep -E '^MSG: .*(Unable|permission|denied|error|ERROR|failed|deadlock|conflict|SYSDBA|owner)' <<<"$1"; }

# The user's folder: the server (user firebird) may neither enter nor write it.
stick=$work/server/home/stick
mkdir -p "$stick"
chmod 700 "$work/server/home" "$stick"
serverpc_sql TARVION "insert into NACHWEIS (NR, BETREFF) values (90001, 'vor der Sicherung'); commit;" >/dev/null

out=$(serverpc_drive server command "Hilfe / Service/Datensicherung" click DirButton file "$stick" click OKBtn close)
check "backup: the driver ran every step" test $? -eq 0 || echo "$out" >&2
archive=$(ls "$stick"/Tarvion26_*.zip 2>/dev/null)
check "backup: one archive in the chosen folder" test "$(wc -w <<<"$archive")" = 1 || echo "$out" >&2
check "backup: the German success message names it" \
  test "$(msgs "$out")" = "MSG: Information: Die Daten wurden erfolgreich gesichert in die Datei: $archive"
check "backup: no English text" test -z "$(english "$out")"
check "backup: the archive holds the backup" test "$(unzip -Z1 "$archive" 2>/dev/null | head -n1)" = TARVION26.bak

serverpc_sql TARVION "insert into NACHWEIS (NR, BETREFF) values (90002, 'nach der Sicherung'); commit;" >/dev/null

# A workstation holds the data open: the restore is refused in German, the data stay.
serverpc_workstation ap1 || exit 1
serverpc_drive ap1 signal "$work/ap1.da" wait "$work/ap1.ende" close >"$work/ap1.out" &
ap1=$!
out=$(serverpc_drive server --answer Ja wait "$work/ap1.da" command "Hilfe / Service/Datenwiederherstellung" \
  click DirButton file "$archive" click OKBtn close signal "$work/ap1.ende")
check "refused: the driver ran every step" test $? -eq 0 || echo "$out" >&2
wait $ap1
check "refused: the workstation ran its steps" test $? -eq 0 || cat "$work/ap1.out" >&2
refusal=$(msgs "$out" | sed -n 2p)
check "refused: asked first, naming the archive" \
  grep -q "^MSG: Bestätigen: Die Datensicherung $archive vom .* ersetzt alle aktuellen Daten" <<<"$(msgs "$out")"
check "refused: in German, the workstation named" \
  grep -q "^MSG: Warnung: Die Wiederherstellung ist fehlgeschlagen: Die Datenbank wird noch verwendet. Bitte schließen Sie Tarvion an allen anderen Arbeitsplätzen." <<<"$refusal"
check "refused: no English text" test -z "$(english "$out")"
check "refused: the data stay" test "$(rows)" = 1,1

# Alone on the server PC the restore succeeds: the row written after the backup is gone.
out=$(serverpc_drive server --answer Ja command "Hilfe / Service/Datenwiederherstellung" click DirButton \
  file "$archive" click OKBtn)
check "restore: the driver ran every step" test $? -eq 0 || echo "$out" >&2
check "restore: the German success message" grep -q "^MSG: Information: Die Daten wurden erfolgreich wiederhergestellt aus der Datei: $archive in die Datenbankdatei: $SERVERPC_PROG/Daten/TARVION.FDB$" <<<"$(msgs "$out")"
check "restore: no English text" test -z "$(english "$out")"
check "restore: the row written after the backup is gone" test "$(rows)" = 1,0
check "restore: no work file is left" test ! -e "$SERVERPC_PROG/Daten/TARVION.FDB.neu"
# The restored data serve the workstation and the reader of the report templates as before.
out=$(serverpc_drive ap1 close)
check "restore: a workstation starts on the restored data" test $? -eq 0 || echo "$out" >&2
check "restore: the reader still reads" test "$(ISC_USER=TARVION_LESER ISC_PASSWORD=$(serverpc_ini FirebirdReaderPassword) \
  isql-fb -q "127.0.0.1/$SERVERPC_PORT:$SERVERPC_PROG/Daten/TARVION.FDB" <<<"set heading off; select count(*) from NACHWEIS where NR = 90001;" | tr -d ' \n')" = 1

# A second backup from the restored database (whose owner the restore made the database user).
rm -f "$stick"/Tarvion26_*.zip
out=$(serverpc_drive server command "Hilfe / Service/Datensicherung" click DirButton file "$stick" click OKBtn close)
check "second backup: an archive again" test "$(ls "$stick"/Tarvion26_*.zip 2>/dev/null | wc -l)" = 1 || echo "$out" >&2

# An archive that holds a database file (a copy of the served data, as earlier versions wrote), restored
# under umask 022: the copy gets the group and the rights the server's user needs, the copy's data come
# back and a workstation works on them.
umask 022
serverpc_sql TARVION "insert into NACHWEIS (NR, BETREFF) values (90002, 'in der Kopie'); commit;" >/dev/null
mkdir -p "$work/fdb"
ISC_USER=SYSDBA ISC_PASSWORD=$SERVERPC_SYSDBA gbak -b "127.0.0.1/$SERVERPC_PORT:$SERVERPC_PROG/Daten/TARVION.FDB" \
  "$work/fdb/kopie.fbk" >/dev/null 2>&1 && gbak -c "$work/fdb/kopie.fbk" "$work/fdb/TARVION.FDB" -user SYSDBA >/dev/null 2>&1
check "fdb: a copy of the served data" test -s "$work/fdb/TARVION.FDB"
serverpc_sql TARVION "delete from NACHWEIS where NR = 90002; commit;" >/dev/null
fdbarchive=$stick/Tarvion26_01.01.2026_10.00.00.000.zip
(cd "$work/fdb" && zip -q -P "$(serverpc_ini PkStr)" "$fdbarchive" TARVION.FDB)
out=$(serverpc_drive server --answer Ja command "Hilfe / Service/Datenwiederherstellung" click DirButton \
  file "$fdbarchive" click OKBtn)
rc=$?
check "fdb: the driver ran every step" test $rc -eq 0
check "fdb: the German success message" grep -q "^MSG: Information: Die Daten wurden erfolgreich wiederhergestellt aus der Datei: $fdbarchive in die Datenbankdatei: $SERVERPC_PROG/Daten/TARVION.FDB$" <<<"$(msgs "$out")"
[ $rc -eq 0 ] || msgs "$out" >&2
check "fdb: no work file named" test -z "$(grep '\.neu' <<<"$out")"
check "fdb: the copy's rows are back" test "$(rows)" = 1,1
check "fdb: the restored file has the group of the server's user" test "$(stat -c %G "$SERVERPC_PROG/Daten/TARVION.FDB")" = firebird
check "fdb: which may read and write it" runuser -u firebird -- test -r "$SERVERPC_PROG/Daten/TARVION.FDB" -a -w "$SERVERPC_PROG/Daten/TARVION.FDB"
check "fdb: no work file is left" test ! -e "$SERVERPC_PROG/Daten/TARVION.FDB.neu"
out=$(serverpc_drive ap1 close)
check "fdb: a workstation starts on the restored data" test $? -eq 0 || echo "$out" >&2

[ $fails -eq 0 ] || { echo "$fails check(s) failed" >&2; exit 1; }
echo "all checks passed"
