#!/usr/bin/env bash
# A server PC and its workstations for the tests, on one machine: a Firebird root, a free port and a
# program folder of their own, set up by the project's own "tools/tarvion.sh server" (as root), and
# workstations that reach that server through 127.0.0.1. Each PC has its own documents folder,
# deployment.ini and XDG_RUNTIME_DIR for tarvion-drive.
#
#   source tests/server-pc.sh
#   serverpc_start BUILD_DIR || exit 1   # prepare + set-up; SERVERPC_* below are set
#   trap serverpc_stop EXIT
#   serverpc_workstation ap1
#   serverpc_drive server command "Hilfe / Service/Datensicherung" ...
#   serverpc_drive ap1 --answer Ja command ...
#
# SERVERPC_BUILD (build folder), SERVERPC_WORK (the test's folder), SERVERPC_ROOT (Firebird root),
# SERVERPC_PROG (the server PC's program folder with Daten/), SERVERPC_PORT, SERVERPC_SYSDBA (SYSDBA's
# password of that root).

serverpc__here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/firebird-server.sh
source "$serverpc__here/firebird-server.sh"

# serverpc_needs_root: ends the test script as skipped (exit 77, its SKIP_RETURN_CODE in CTest) unless
# it runs as root; with TARVION_ROOT_TESTS_REQUIRED set (CI runs as root) such a run fails instead.
serverpc_needs_root() {
  [ "$(id -u)" -eq 0 ] && return 0
  if [ -n "${TARVION_ROOT_TESTS_REQUIRED:-}" ]; then
    echo "FAILED: needs root" >&2
    exit 1
  fi
  echo "skipped: needs root"
  exit 77
}

serverpc__fail() {
  echo "server-pc.sh: $*" >&2
  return 1
}

# serverpc__ini_set FILE KEY VALUE: the line KEY=… of FILE (a key that occurs once) set to VALUE.
serverpc__ini_set() {
  local file=$1 key=$2 value=$3 tmp
  grep -q "^$key=" "$file" || { serverpc__fail "no key $key in $file"; return 1; }
  tmp=$(awk -v k="$key" -v v="$value" 'index($0, k "=") == 1 { print k "=" v; next } { print }' "$file") &&
    printf '%s\n' "$tmp" >"$file"
}

# serverpc_ini KEY [FILE]: the value of KEY in the server PC's deployment.ini (or FILE).
serverpc_ini() {
  sed -n "s/^$1=//p" "${2:-$SERVERPC_PROG/deployment.ini}" | head -n1
}

# serverpc_prepare BUILD_DIR: free port (TARVION_SERVERPC_PORT when that one is free), Firebird root with
# SYSDBA's password file, program folder with the build's databases and the template deployment.ini;
# the set-up itself is not run.
serverpc_prepare() {
  SERVERPC_BUILD=$(cd "${1:?usage: serverpc_prepare BUILD_DIR}" && pwd) || return 1
  [ "$(id -u)" -eq 0 ] || { serverpc__fail "needs root"; return 1; }
  id firebird >/dev/null 2>&1 || { serverpc__fail "no user firebird (firebird3.0-server)"; return 1; }
  local p
  SERVERPC_PORT=
  # A port named for the run (one person's runs beside others' keep to their own port), when free.
  if [ -n "${TARVION_SERVERPC_PORT:-}" ] && ! fbserver__port_open "$TARVION_SERVERPC_PORT"; then
    SERVERPC_PORT=$TARVION_SERVERPC_PORT
  fi
  for _ in $(seq 1 200); do
    [ -n "$SERVERPC_PORT" ] && break
    p=$((20000 + RANDOM % 20000))
    fbserver__port_open "$p" || { SERVERPC_PORT=$p; break; }
  done
  [ -n "$SERVERPC_PORT" ] || { serverpc__fail "no free port"; return 1; }
  SERVERPC_WORK=$(mktemp -d "${TMPDIR:-/tmp}/tarvion-serverpc.XXXXXXXX") || return 1
  # The server's user must reach the program folder below.
  chmod 755 "$SERVERPC_WORK"
  SERVERPC_ROOT=$SERVERPC_WORK/fb
  SERVERPC_PROG=$SERVERPC_WORK/server/prog
  mkdir -p "$SERVERPC_ROOT" "$SERVERPC_PROG/Daten" "$SERVERPC_WORK/server/home" "$SERVERPC_WORK/server/run"
  chmod 755 "$SERVERPC_ROOT" "$SERVERPC_WORK/server" "$SERVERPC_PROG"
  chmod 700 "$SERVERPC_WORK/server/run"
  SERVERPC_SYSDBA=$(fbserver__password) || return 1
  fbserver_make_root "$SERVERPC_ROOT" 3050 localhost SYSDBA "$SERVERPC_SYSDBA" || return 1
  printf 'ISC_USER=sysdba\nISC_PASSWORD=%s\n' "$SERVERPC_SYSDBA" >"$SERVERPC_ROOT/SYSDBA.password"
  chmod 600 "$SERVERPC_ROOT/SYSDBA.password"
  chown firebird:firebird "$SERVERPC_ROOT/security3.fdb"
  cp "$SERVERPC_BUILD/Daten/TARVION.FDB" "$SERVERPC_BUILD/Daten/BERICHTE.FDB" "$SERVERPC_PROG/Daten/" || return 1
  chmod 600 "$SERVERPC_PROG/Daten/"*.FDB
  cp "$serverpc__here/../Lib/deployment.ini.in" "$SERVERPC_PROG/deployment.ini" || return 1
  chmod 600 "$SERVERPC_PROG/deployment.ini"
  export SERVERPC_BUILD SERVERPC_WORK SERVERPC_ROOT SERVERPC_PROG SERVERPC_PORT SERVERPC_SYSDBA
}

# serverpc_setup: runs "tools/tarvion.sh server" on the prepared folders (127.0.0.1 only); its output
# on stdout, its exit code.
serverpc_setup() {
  TARVION_PROGRAM_DIR=$SERVERPC_PROG TARVION_FB_ROOT=$SERVERPC_ROOT TARVION_FB_PORT=$SERVERPC_PORT \
    TARVION_FB_BIND=127.0.0.1 TARVION_BUILD_DIR=$SERVERPC_BUILD bash "$serverpc__here/../tools/tarvion.sh" server 2>&1
}

# serverpc_start BUILD_DIR: prepare and set up; the set-up's output on failure.
serverpc_start() {
  serverpc_prepare "$1" || return 1
  local out
  out=$(serverpc_setup) || {
    echo "$out" >&2
    serverpc__fail "tools/tarvion.sh server failed"
    return 1
  }
}

# serverpc_workstation NAME: a workstation's program folder without Daten/ (the driver's data folder is an
# empty one beside it), its deployment.ini with the server's [Zugang] keys and port, and its settings
# file naming the server (127.0.0.1) and the server PC's program folder.
serverpc_workstation() {
  local name=${1:?usage: serverpc_workstation NAME} key
  [ "$name" != server ] || { serverpc__fail "the name server is the server PC's"; return 1; }
  local dir=$SERVERPC_WORK/$name
  # The driver needs a data folder: an empty one outside the program folder.
  mkdir -p "$dir/prog" "$dir/leer" "$dir/home/Tarvion" "$dir/run" || return 1
  chmod 700 "$dir/run"
  cp "$serverpc__here/../Lib/deployment.ini.in" "$dir/prog/deployment.ini" || return 1
  chmod 600 "$dir/prog/deployment.ini"
  for key in FirebirdUsername FirebirdPasswordBK FirebirdPassword FirebirdReaderPassword; do
    serverpc__ini_set "$dir/prog/deployment.ini" "$key" "$(serverpc_ini "$key")" || return 1
  done
  serverpc__ini_set "$dir/prog/deployment.ini" Port "$SERVERPC_PORT" || return 1
  printf '[START]\nDBIP=127.0.0.1\nDBPath=%s\n' "$SERVERPC_PROG" >"$dir/home/Tarvion/TARVION.INI"
}

# serverpc_home PC: the documents folder of PC ("server" or a workstation's name); Tarvion/ lies below.
serverpc_home() {
  echo "$SERVERPC_WORK/${1:?usage: serverpc_home PC}/home"
}

# serverpc_drive PC [--answer TEXT]... STEP...: tarvion-drive as PC, offscreen unless QT_QPA_PLATFORM
# says otherwise; its output and exit code.
serverpc_drive() {
  local pc=${1:?usage: serverpc_drive PC STEP...} prog data
  shift
  if [ "$pc" = server ]; then
    prog=$SERVERPC_PROG data=$SERVERPC_PROG/Daten
  else
    prog=$SERVERPC_WORK/$pc/prog data=$SERVERPC_WORK/$pc/leer
  fi
  [ -f "$prog/deployment.ini" ] || { serverpc__fail "no PC $pc"; return 1; }
  QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} XDG_RUNTIME_DIR=$SERVERPC_WORK/$pc/run \
    "$SERVERPC_BUILD/tarvion-drive" --data "$data" --home "$SERVERPC_WORK/$pc/home" \
    --deployment "$prog/deployment.ini" "$@" 2>&1
}

# serverpc_sql DB STATEMENT...: the statements run by SYSDBA through the server on DB (TARVION or
# BERICHTE); the rows without headings, blanks around each row removed, empty lines dropped.
serverpc_sql() {
  local db=${1:?usage: serverpc_sql DB STATEMENT}
  shift
  ISC_USER=SYSDBA ISC_PASSWORD=$SERVERPC_SYSDBA isql-fb -q -bail \
    "127.0.0.1/$SERVERPC_PORT:$SERVERPC_PROG/Daten/$db.FDB" <<<"set heading off; $*" |
    sed -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//' -e '/^$/d'
}

# serverpc_stop: stops the server of SERVERPC_ROOT (by its pid file only) and removes SERVERPC_WORK.
serverpc_stop() {
  [ -n "${SERVERPC_WORK:-}" ] || return 0
  case "$SERVERPC_WORK" in
    "${TMPDIR:-/tmp}"/tarvion-serverpc.*) ;;
    *) serverpc__fail "not a server PC folder: $SERVERPC_WORK"; return 1 ;;
  esac
  if [ -f "$SERVERPC_ROOT/tarvion-firebird.pid" ]; then
    start-stop-daemon --stop --quiet --pidfile "$SERVERPC_ROOT/tarvion-firebird.pid" --exec /usr/sbin/firebird \
      --retry 15 >/dev/null 2>&1
  fi
  rm -rf "$SERVERPC_WORK"
  unset SERVERPC_WORK
}
