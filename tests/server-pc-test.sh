#!/usr/bin/env bash
# An office at work: a server PC set up by "tools/tarvion.sh server" and a workstation, each a real
# program through tarvion-drive, kept in step through files. Both start the statement of one house at
# once; while one PC makes it, the other is told in German and can make the statement of another house;
# the results equal a single run's. A resident save that meets a row another user's transaction holds
# keeps the input, and the second save stores it. An older build's procedure is renewed by the server
# PC's start while the workstation runs. No message holds English words.
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: server-pc-test.sh BUILD_DIR}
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
serverpc_workstation ap || exit 1
sig=$SERVERPC_WORK/sig
mkdir -p "$sig"
out=$SERVERPC_WORK/out
mkdir -p "$out"

belegt="wird gerade an einem anderen Arbeitsplatz erstellt"
englisch='\b(lock|conflict|deadlock|update|concurrent|transaction|violation|constraint|permission|unable|error|failed|database)\b'
meldungen() { grep -h '^MSG: ' "$@"; }
# signal_abwarten FILE PID: waits until FILE is there or the program PID has ended (at most ten minutes,
# which only keeps a hung program from holding the test).
signal_abwarten() {
  for _ in $(seq 1 3000); do
    [ -e "$1" ] && return 0
    kill -0 "$2" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}
deutsch() { ! meldungen "$@" | grep -Eiq "$englisch"; }
# The statement rows of a house: the statements and their lines, without run numbers.
ergebnis() {
  serverpc_sql TARVION "select KNR, NAME, BKANT, BKERG, BKVZ, HKANT, HKERG, HKVZ, GESERG from NKMASTER where ONR = $1
order by 1, 2, 3, 4, 5, 6, 7, 8, 9;
select KNR, KANRS, KNAME, KANTEIL, KGESAMT, SANTEIL, SGESAMT from NKDETAIL where ONR = $1
order by 1, 2, 3, 4, 5, 6, 7;"
}
abrechnung() { # PDF: into A the steps of the statement of the current house, all residents, exported and closed
  A=(command "Abrechnung/Abrechnung erstellen" click IncAllBtn click OKBtn export "$1" close)
}

# The statement templates: the server PC's first start stores them in the reports database.
cp -r "$SERVERPC_BUILD/Daten/SKRIPTE" "$SERVERPC_PROG/Daten/" || exit 1
o=$(serverpc_drive server close)
check "the server PC's first start" test $? -eq 0 || echo "$o" >&2
# House 1: a copy of the sample house 997, made on the server PC; the PCs start on house 1.
o=$(serverpc_drive server --answer Ja command "Objektdaten/Kopieren" click OKCloseBtn)
check "the server PC copies the sample house" test $? -eq 0 || echo "$o" >&2

# One statement of house 997 on its own: the rows to compare with.
abrechnung "$out/allein.pdf"
o=$(serverpc_drive server key HausCBox Down "${A[@]}")
check "a single run of house 997" test -s "$out/allein.pdf" || echo "$o" >&2
allein=$(ergebnis 997)
check "the single run wrote statements" test -n "$allein"

# The server PC holds the statement dialog of house 997 open; the workstation is told so in German,
# makes the statement of house 1 meanwhile, and that of house 997 once the server PC is through.
serverpc_drive server key HausCBox Down command "Abrechnung/Abrechnung erstellen" click IncAllBtn \
  signal "$sig/s-offen" wait "$sig/w-haus1" click OKBtn export "$out/s1.pdf" close signal "$sig/s-fertig" \
  >"$out/s1.out" &
s=$!
abrechnung "$out/w-haus1.pdf"
haus1=("${A[@]}")
abrechnung "$out/w1.pdf"
serverpc_drive ap wait "$sig/s-offen" key HausCBox Down command "Abrechnung/Abrechnung erstellen" \
  key HausCBox Up "${haus1[@]}" signal "$sig/w-haus1" wait "$sig/s-fertig" \
  key HausCBox Down "${A[@]}" >"$out/w1.out" &
w=$!
wait $s
rs=$?
wait $w
rw=$?
check "one after the other: both PCs end well" test "$rs/$rw" = 0/0 || cat "$out/s1.out" "$out/w1.out" >&2
check "one after the other: the workstation is told once" test "$(meldungen "$out/w1.out" | grep -c "$belegt")" = 1
check "one after the other: no other message" bash -c '! grep "^MSG: " "$@" | grep -v "Der Bericht wurde als PDF-Datei gespeichert: " | grep -vq "$0"' "$belegt" \
  "$out/s1.out" "$out/w1.out"
check "one after the other: the messages are German" deutsch "$out/s1.out" "$out/w1.out"
check "one after the other: each PC has its statement of house 997" test -s "$out/s1.pdf" -a -s "$out/w1.pdf"
check "house 1 is made while house 997 is being made" test -s "$out/w-haus1.pdf"
check "house 1 has its statements" test "$(serverpc_sql TARVION "select count(*) from NKMASTER where ONR = 1;")" -gt 0
check "one after the other: the rows equal a single run's" test "$(ergebnis 997)" = "$allein"

# Both PCs start the statement of house 997 at the same moment, three times: each ends with its
# statement or with the German message, never with a mixed result.
for runde in 1 2 3; do
  rm -f "$sig/los"
  abrechnung "$out/s-$runde.pdf"
  serverpc_drive server key HausCBox Down signal "$sig/s-bereit-$runde" wait "$sig/los" "${A[@]}" \
    >"$out/s-$runde.out" &
  s=$!
  abrechnung "$out/w-$runde.pdf"
  serverpc_drive ap key HausCBox Down signal "$sig/w-bereit-$runde" wait "$sig/los" "${A[@]}" >"$out/w-$runde.out" &
  w=$!
  # Both wait at the step before the statement; then they go on together.
  signal_abwarten "$sig/s-bereit-$runde" $s
  signal_abwarten "$sig/w-bereit-$runde" $w
  touch "$sig/los"
  wait $s
  rs=$?
  wait $w
  rw=$?
  gemacht=0
  for pc in s w; do
    r=$rs
    [ $pc = w ] && r=$rw
    if [ -s "$out/$pc-$runde.pdf" ]; then
      check "at once, round $runde, $pc: its statement" test "$r" = 0 || cat "$out/$pc-$runde.out" >&2
      gemacht=$((gemacht + 1))
    else
      # told at the command, its next step finds no statement dialog
      check "at once, round $runde, $pc: the German message instead" grep -q "^MSG: .*$belegt" "$out/$pc-$runde.out" ||
        cat "$out/$pc-$runde.out" >&2
    fi
  done
  check "at once, round $runde: at least one statement" test $gemacht -ge 1
  check "at once, round $runde: the messages are German" deutsch "$out/s-$runde.out" "$out/w-$runde.out"
  check "at once, round $runde: the rows equal a single run's" test "$(ergebnis 997)" = "$allein"
done

# An older build's advance-payment procedure in the database while the workstation runs: the server
# PC's start renews it with the workstation attached, without a message, and the workstation's next
# statement of house 997 equals a single run's (the older body yields no advance payments).
quelle="select cast(rdb\$procedure_source as varchar(8000)) from rdb\$procedures
where rdb\$procedure_name = 'ABR_VZ_BE';"
geliefert=$(serverpc_sql TARVION "$quelle")
abrechnung "$out/w-vz.pdf"
serverpc_drive ap signal "$sig/ap-an" wait "$sig/erneuert" key HausCBox Down "${A[@]}" >"$out/w-vz.out" &
w=$!
signal_abwarten "$sig/ap-an" $w
check "the workstation runs" test -e "$sig/ap-an"
serverpc_sql TARVION "set term ^ ;
create or alter procedure ABR_VZ_BE (IONR INTEGER, DTVON TIMESTAMP, DTBIS TIMESTAMP, VONKTO INTEGER,
  BISKTO INTEGER, BWOHNEINHEIT VARCHAR(1), BWDATUM VARCHAR(1))
returns (KNR INTEGER, ENR INTEGER, VZPOS INTEGER, GN SMALLINT, SUM_VZ NUMERIC(18,2),
  SUM_VZ_NETTO NUMERIC(18,4), SUM_VZ_SOLL NUMERIC(18,2), SUM_VZ_NETTO_SOLL NUMERIC(18,4))
as begin if (IONR is null) then suspend; end^
set term ; ^
commit;" >"$out/alt.out" 2>&1
check "the older procedure is in the database" test "$(serverpc_sql TARVION "$quelle")" != "$geliefert" ||
  cat "$out/alt.out" >&2
o=$(serverpc_drive server close)
check "the server PC's start with the workstation attached ends well" test $? -eq 0 || echo "$o" >&2
check "the server PC's start shows no message" bash -c '! grep -q "^MSG: " <<<"$0"' "$o" || echo "$o" >&2
check "the server PC's start renewed the procedure" test "$(serverpc_sql TARVION "$quelle")" = "$geliefert"
touch "$sig/erneuert"
wait $w
rw=$?
check "the workstation's statement after the renewal ends well" test $rw = 0 || cat "$out/w-vz.out" >&2
check "the workstation's messages are German" deutsch "$out/w-vz.out"
check "the workstation's statement after the renewal equals a single run's" test "$(ergebnis 997)" = "$allein"

# Another user's transaction holds the account row of tenant 2 of house 997 while the workstation saves
# that tenant (the address is posted, then the account's name is refused): the save is refused in
# German, the dialog keeps the input, nothing is stored; once the row is free, the second "Speichern und
# Schließen" stores it.
name() { serverpc_sql TARVION "select a.BNAME from BEWADR a join BEWOHNER b on b.BEWNR = a.BEWNR
where b.ONR = 997 and b.KNR = 100200;"; }
vorher=$(name)
mkfifo "$SERVERPC_WORK/halter.sql"
ISC_USER=SYSDBA ISC_PASSWORD=$SERVERPC_SYSDBA isql-fb -q \
  "127.0.0.1/$SERVERPC_PORT:$SERVERPC_PROG/Daten/TARVION.FDB" <"$SERVERPC_WORK/halter.sql" >"$out/halter.out" 2>&1 &
halter=$!
exec 7>"$SERVERPC_WORK/halter.sql"
echo "update KONTEN set KBEZ = KBEZ where ONR = 997 and KNR = 100200;
select 'gehalten' from rdb\$database;" >&7
for _ in $(seq 1 3000); do
  grep -q gehalten "$out/halter.out" && break
  sleep 0.2
done
check "the other transaction holds the row" grep -q gehalten "$out/halter.out"
serverpc_drive ap key HausCBox Down command Mieter choose cxGridDBTableViewMieter 2 command "Mieter/Bearbeiten" \
  type DBEditBNAME "Paula Wagner" click OKCloseBtn signal "$sig/versucht" wait "$sig/frei" \
  click OKCloseBtn >"$out/mieter.out" 7>&- &
w=$!
signal_abwarten "$sig/versucht" $w
check "the refused save stores nothing" test "$(name)" = "$vorher"
echo "rollback;
select 'frei' || 'gegeben' from rdb\$database;" >&7
for _ in $(seq 1 3000); do
  grep -q freigegeben "$out/halter.out" && break
  sleep 0.2
done
touch "$sig/frei"
exec 7>&-
wait $halter
wait $w
rw=$?
check "the second save ends well" test $rw = 0 || cat "$out/mieter.out" >&2
check "the second save stores the kept input" test "$(name)" = "Paula Wagner"
check "the refusal says the input is kept" test "$(meldungen "$out/mieter.out" | grep -c "bleiben erhalten")" = 1
check "the refusal is the only message" test "$(meldungen "$out/mieter.out" | wc -l)" = 1
check "the refusal is German" deutsch "$out/mieter.out"

[ $fails -eq 0 ] || { echo "$fails check(s) failed" >&2; exit 1; }
echo "all checks passed"
