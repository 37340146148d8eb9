#!/usr/bin/env bash
# The reports of workstations on a server PC set up by "tools/tarvion.sh server": with the reader's
# password of the server's deployment.ini a list report is made; with a wrong one the workstation starts
# and the report is refused with its cause in German (the reader's password in deployment.ini), and
# without a reader's password a template that locks rows is refused in German. The engine's own texts
# go to the service log only.
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: server-reports-test.sh BUILD_DIR}
source "$here/server-pc.sh"
fails=0
check() { # description, command...
  local what=$1
  shift
  if "$@"; then
    echo "ok: $what"
  else
    echo "FAILED: $what" >&2
    fails=$((fails + 1))
    return 1
  fi
}
serverpc_needs_root
serverpc_start "$build" || exit 1
trap serverpc_stop EXIT
out=$SERVERPC_WORK/out
mkdir -p "$out"

englisch='\b(user|password|defined|administrator|attempted|update|read-only|transaction|lock|permission|error|failed|database)\b'
meldungen() { grep -h '^MSG: ' "$@"; }
deutsch() { ! meldungen "$@" | grep -Eiq "$englisch"; }
dienstlog() { cat "$(serverpc_home "$1")/Tarvion/service_datei.log" 2>/dev/null; }

# The templates: the server PC's first start stores them in the reports database.
cp -r "$SERVERPC_BUILD/Daten/SKRIPTE" "$SERVERPC_PROG/Daten/" || exit 1
o=$(serverpc_drive server close)
check "the server PC's first start" test $? -eq 0 || echo "$o" >&2

# With the server's reader password: the list of houses is made and exported.
serverpc_workstation ap || exit 1
serverpc_drive ap command "Objektdaten/Objektliste" export "$out/liste.pdf" close >"$out/ap.out"
check "with the reader's password the list report ends well" test $? -eq 0 || cat "$out/ap.out" >&2
check "with the reader's password the list is written" test -s "$out/liste.pdf"
check "with the reader's password no other message than the export's" \
  bash -c '! grep "^MSG: " "$0" | grep -vq "Der Bericht wurde als PDF-Datei gespeichert: "' "$out/ap.out" ||
  cat "$out/ap.out" >&2

# A reader's password the server does not know: the start is normal, the report names the cause.
serverpc_workstation falsch || exit 1
serverpc__ini_set "$SERVERPC_WORK/falsch/prog/deployment.ini" FirebirdReaderPassword 0123456789abcdef01234567 ||
  exit 1
serverpc_drive falsch command "Objektdaten/Objektliste" >"$out/falsch.out"
check "a wrong reader's password: one message" test "$(meldungen "$out/falsch.out" | wc -l)" = 1 ||
  cat "$out/falsch.out" >&2
check "a wrong reader's password: the message names the entry in deployment.ini" \
  grep -q '^MSG: Fehler: Die Berichte können nicht gedruckt werden: das Kennwort des Berichtslesers TARVION_LESER (Eintrag "FirebirdReaderPassword" in der Datei ".*/falsch/prog/deployment.ini") passt nicht zum Firebird-Server des Server-PCs.' \
  "$out/falsch.out" || cat "$out/falsch.out" >&2
check "a wrong reader's password: the message is German" deutsch "$out/falsch.out" || cat "$out/falsch.out" >&2
check "a wrong reader's password: the engine's text is in the service log" \
  bash -c 'grep -q "Berichtsleser TARVION_LESER .*Your user name and password are not defined" <<<"$0"' "$(dienstlog falsch)"

# Without a reader's password the templates read as the program's user, in a read-only transaction:
# the list of houses from a template that locks the rows it reads is refused in German.
serverpc_workstation ohne || exit 1
serverpc__ini_set "$SERVERPC_WORK/ohne/prog/deployment.ini" FirebirdReaderPassword "" || exit 1
vorlage='<report title="Sperre"><dataset name="Q"><sql>select ONR from OBJEKTE with lock</sql></dataset><band kind="detail" name="D" height="10" dataset="Q"><field name="F" dataset="Q" field="ONR"/></band></report>'
serverpc_sql BERICHTE "update QRREPORT set REPORT = '$vorlage' where TYP = 'TObjList'; commit;" >"$out/vorlage.out" 2>&1
nr=$(serverpc_sql BERICHTE "select min(NR) from QRREPORT where TYP = 'TObjList';")
check "the locking template is stored" test -n "$nr" || cat "$out/vorlage.out" >&2
serverpc_drive ohne command "Objektdaten/Objektliste" >"$out/ohne.out"
check "a locking template: the refusal says a report may only read" \
  grep -q "^MSG: .*Bericht $nr ist fehlerhaft: Abfrage „Q“: Ein Bericht darf nur Daten lesen\." "$out/ohne.out" ||
  cat "$out/ohne.out" >&2
check "a locking template: the messages are German" deutsch "$out/ohne.out" || cat "$out/ohne.out" >&2
check "a locking template: the engine's text is in the service log" \
  bash -c 'grep -q "Bericht $1: .*(.*read-only transaction" <<<"$0"' "$(dienstlog ohne)" "$nr"

[ $fails -eq 0 ] || { echo "$fails check(s) failed" >&2; exit 1; }
echo "all checks passed"
