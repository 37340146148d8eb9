#!/usr/bin/env bash
# "tarvion.sh server" on a Firebird root and a program folder of its own (port of its own, 127.0.0.1):
# run twice, it leaves a server that answers with the database user it wrote into the owner-only
# deployment.ini, the data folder open to the server's user, and the program in server mode.
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: server-setup-test.sh BUILD_DIR}
source "$here/server-pc.sh"
fails=0
check() { # description, command...
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what" >&2; fails=$((fails + 1)); fi
}
serverpc_needs_root
serverpc_prepare "$build" || exit 1
trap serverpc_stop EXIT
port=$SERVERPC_PORT root=$SERVERPC_ROOT prog=$SERVERPC_PROG

ini() { serverpc_ini "$1"; }
houses() { # the sample house through the server, as the user of deployment.ini
  ISC_USER=$(ini FirebirdUsername) ISC_PASSWORD=$(ini FirebirdPasswordBK) isql-fb -q \
    "127.0.0.1/$port:$prog/Daten/TARVION.FDB" <<<"set heading off; select count(*) from OBJEKTE where ONR = 997;" |
    tr -d ' \n'
}

reader() { # password, statement: what the reader gets through the server
  ISC_USER=TARVION_LESER ISC_PASSWORD=$1 isql-fb -q -bail "127.0.0.1/$port:$prog/Daten/TARVION.FDB" <<<"set heading off; $2" |
    tr -d ' \n'
}

for run in 1 2; do
  out=$(serverpc_setup)
  check "run $run ends well" test $? -eq 0 || echo "$out" >&2
  check "run $run says how a workstation connects" grep -q "Installationsordner $prog und den Port $port" <<<"$out"
  check "run $run: the user of deployment.ini reads the data through the server" test "$(houses)" = 1
  check "run $run: server mode and port" test "$(ini Betrieb)/$(ini Port)" = "Server/$port"
  check "run $run: deployment.ini for its owner only" test "$(stat -c %a "$prog/deployment.ini")" = 600
  check "run $run: the data folder belongs to the server's group" \
    runuser -u firebird -- test -w "$prog/Daten/TARVION.FDB" -a -w "$prog/Daten"
  check "run $run: port and address in the server's configuration" \
    test "$(grep -cE "^RemoteServicePort = $port$|^RemoteBindAddress = 127.0.0.1$" "$root/firebird.conf")" = 2
  check "run $run: the reader's password of its own in deployment.ini" \
    bash -c '[[ $1 =~ ^[0-9a-f]{24}$ ]] && [ "$1" != "$2" ]' _ "$(ini FirebirdReaderPassword)" "$(ini FirebirdPasswordBK)"
  check "run $run: the reader reads through the server with its password" test "$(reader "$(ini FirebirdReaderPassword)" \
    "select count(*) from OBJEKTE where ONR = 997;")" = 1
  [ $run = 1 ] && first_pw=$(ini FirebirdPasswordBK) first_reader_pw=$(ini FirebirdReaderPassword) \
    first_pid=$(cat "$root/tarvion-firebird.pid")
done
check "the second run keeps the reader's password" test "$(ini FirebirdReaderPassword)" = "$first_reader_pw"
for stmt in "update OBJEKTE set OBEZ = 'x' where ONR = 997; select count(*) from OBJEKTE where OBEZ = 'x';" \
  "select gen_id(BUCHUNG_BNR_GEN, 1) from rdb\$database;"; do
  check "the reader cannot: $stmt" test -z "$(reader "$(ini FirebirdReaderPassword)" "$stmt" 2>/dev/null)"
done
check "the reader does not get in without its password" test -z "$(reader "" "select 1 from rdb\$database;" 2>/dev/null)"
check "the second run keeps the user's password" test "$(ini FirebirdPasswordBK)" = "$first_pw"
check "the second run leaves the running server alone" test "$(cat "$root/tarvion-firebird.pid")" = "$first_pid"
check "the server runs as the user firebird" test "$(stat -c %U "/proc/$first_pid")" = firebird

# The program itself starts in server mode through that server.
out=$(serverpc_drive server close)
check "the program starts on the server PC through the server" test $? -eq 0 || echo "$out" >&2

# A template's query reads as the reader: it cannot move a generator of the data.
sysdba_sql() { serverpc_sql "$@" | tr -d ' \n'; } # database, statement
template() { # number, query
  sysdba_sql BERICHTE "insert into QRREPORT (NR, TYP, NAME, REPORT) values ($1, 'Probe', 'Probe', '<?xml version=\"1.0\" encoding=\"UTF-8\"?>
<report name=\"Probe$1\" title=\"Probe\"><page width=\"210\" height=\"297\" left=\"20\" top=\"15\" right=\"15\" bottom=\"15\"/>
<dataset name=\"Abfrage\"><sql>$2</sql></dataset><band kind=\"title\" name=\"Titel\" height=\"10\">
<label name=\"T\" left=\"0\" top=\"0\" width=\"50\" height=\"5\" caption=\"Probe\"/></band></report>'); commit;"
}
template 951 "select count(*) as N from OBJEKTE"
template 952 "select gen_id(BUCHUNG_BNR_GEN, -160) as G from rdb\$database"
generator() { sysdba_sql TARVION "select gen_id(BUCHUNG_BNR_GEN, 0) from rdb\$database;"; }
before=$(generator)
preview() { serverpc_drive server preview "$1" close; } # number
out=$(preview 951)
check "a template that reads is shown on the server PC" grep -q "WINDOW: Vorschau" <<<"$out" || echo "$out" >&2
out=$(preview 952)
check "a template that moves a generator is refused" grep -q "ließ sich nicht zeigen" <<<"$out" || echo "$out" >&2
check "the generator stays" test "$(generator)" = "$before"

# Two PCs start at once on the data as the set-up left them: the server PC and a workstation, both for
# the first time. One brings the schema and the data up to date, the other waits for it and skips what
# is done; neither shows a message.
fresh() { # the state of a database that no program has opened yet
  sysdba_sql TARVION "update STATUS set VERSION = null where NR = 1;
update ANTEILE set S47 = 0 where ONR > 0 and KNR between 100000 and 199999; commit;" >/dev/null
}
both() { # description
  rm -rf "$(serverpc_home server)/Tarvion" "$(serverpc_home ws)"
  serverpc_workstation ws || exit 1
  serverpc_drive server close >"$SERVERPC_WORK/server.out" &
  local a=$!
  serverpc_drive ws close >"$SERVERPC_WORK/ws.out" &
  local b=$!
  wait $a
  local ra=$?
  wait $b
  local rb=$?
  check "$1: both start" test "$ra/$rb" = 0/0 || cat "$SERVERPC_WORK/server.out" "$SERVERPC_WORK/ws.out" >&2
  check "$1: no message on either PC" \
    bash -c '! grep -h "^MSG: " "$@" >&2' _ "$SERVERPC_WORK/server.out" "$SERVERPC_WORK/ws.out"
  check "$1: the data are up to date" test "$(sysdba_sql TARVION "select (select VERSION from STATUS where NR = 1)
|| '/' || (select count(*) from ANTEILE where ONR > 0 and KNR between 100000 and 199999 and S47 is distinct from 1)
from rdb\$database;")" = 1/0
}
for round in 1 2 3; do
  fresh
  both "two starts at once, round $round"
done
# The same while another connection is in the middle of that update: both wait for it.
fresh
mkfifo "$SERVERPC_WORK/andere.sql"
ISC_USER=SYSDBA ISC_PASSWORD=$SERVERPC_SYSDBA isql-fb -q "127.0.0.1/$port:$prog/Daten/TARVION.FDB" \
  <"$SERVERPC_WORK/andere.sql" >/dev/null 2>&1 &
other=$!
exec 7>"$SERVERPC_WORK/andere.sql"
echo "update STATUS set VERSION = VERSION where NR = 1;" >&7
(
  sleep 4
  echo "update ANTEILE set S47 = 1 where ONR > 0 and KNR between 100000 and 199999;
update STATUS set VERSION = 1 where NR = 1; commit;" >&7
) &
both "two starts during another connection's update"
exec 7>&-
wait $other

[ $fails -eq 0 ] || { echo "$fails check(s) failed" >&2; exit 1; }
echo "all checks passed"
