#!/usr/bin/env bash
# A Firebird server of its own for the tests that talk to a server: configuration root and security
# database in a fresh folder, a test user known only there, listening on 127.0.0.1 only.
#
#   source tests/firebird-server.sh; fbserver_start; ...; fbserver_stop
#   tests/firebird-server.sh start        prints the server's folder; the server keeps running
#   tests/firebird-server.sh stop FOLDER  stops the server of that folder
#
# The port is TARVION_TEST_FB_PORT (default 3060), so that several runs can coexist.
# fbserver_start exports TARVION_TEST_FB_HOST, _PORT, _USER, _PASSWORD and _DIR for the tests.

FBSERVER_BIN=${FBSERVER_BIN:-/usr/sbin/firebird}
FBSERVER_ISQL=${FBSERVER_ISQL:-isql-fb}
FBSERVER_CONF_DIR=${FBSERVER_CONF_DIR:-/etc/firebird/3.0}
FBSERVER_LIB_DIR=${FBSERVER_LIB_DIR:-/usr/lib/$(uname -m)-linux-gnu/firebird/3.0}
FBSERVER_SECURITY_SQL=${FBSERVER_SECURITY_SQL:-/usr/share/firebird/3.0/security.sql}

fbserver__fail() {
  echo "firebird-server.sh: $*" >&2
  return 1
}

fbserver__port_open() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# True while the process runs (a zombie waiting for its parent has ended).
fbserver__alive() {
  kill -0 "$1" 2>/dev/null || return 1
  local state
  state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 1
  [ "$state" != Z ]
}

# The pid recorded in FOLDER, when that process still runs with FOLDER as its configuration root.
fbserver__own_pid() {
  local dir=$1 pid
  [ -r "$dir/server.pid" ] || return 1
  pid=$(cat "$dir/server.pid") || return 1
  [[ $pid =~ ^[0-9]+$ ]] || return 1
  [ -r "/proc/$pid/environ" ] || return 1
  tr '\0' '\n' <"/proc/$pid/environ" | grep -qxF "FIREBIRD=$dir" || return 1
  echo "$pid"
}

fbserver__password() {
  local password
  password=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n') || return 1
  [ ${#password} -eq 24 ] || return 1
  echo "$password"
}

# fbserver_make_root DIR PORT ADDRESS USER PASSWORD: a configuration root in DIR (the system's settings
# with that port and address, a security database of its own with USER) without starting a server.
fbserver_make_root() {
  local dir=$1 port=$2 address=$3 user=$4 password=$5
  {
    echo "RemoteServicePort = $port"
    echo "RemoteBindAddress = $address"
    echo "AuthServer = Srp"
    echo "UserManager = Srp"
    echo "WireCrypt = Enabled"
    echo "UdfAccess = None"
    echo "SecurityDatabase = $dir/security3.fdb"
  } >"$dir/firebird.conf" || { fbserver__fail "cannot write firebird.conf"; return 1; }
  echo "security.db = $dir/security3.fdb" >"$dir/databases.conf" ||
    { fbserver__fail "cannot write databases.conf"; return 1; }
  cp "$FBSERVER_CONF_DIR/plugins.conf" "$dir/plugins.conf" || { fbserver__fail "cannot copy plugins.conf"; return 1; }
  # Messages and plugins of the installation; the character sets are only found in a real folder.
  local part
  for part in plugins UDF firebird.msg; do
    ln -s "$FBSERVER_LIB_DIR/$part" "$dir/$part" || { fbserver__fail "cannot link $part"; return 1; }
  done
  cp -r "$FBSERVER_LIB_DIR/intl" "$dir/intl" || { fbserver__fail "cannot copy the character sets"; return 1; }
  # The security database and the user, made through the embedded engine under the new root.
  if ! FIREBIRD=$dir "$FBSERVER_ISQL" -q -bail -user SYSDBA >"$dir/setup.log" 2>&1 <<SQL; then
create database '$dir/security3.fdb' default character set UTF8;
input '$FBSERVER_SECURITY_SQL';
commit;
create user $user password '$password' using plugin Srp;
commit;
SQL
    cat "$dir/setup.log" >&2
    fbserver__fail "the security database could not be made"
    return 1
  fi
}

fbserver_start() {
  local port=${TARVION_TEST_FB_PORT:-3060}
  [[ $port =~ ^[0-9]+$ ]] || { fbserver__fail "invalid port '$port'"; return 1; }
  if fbserver__port_open "$port"; then
    fbserver__fail "port $port is already in use"
    return 1
  fi
  local dir
  dir=$(mktemp -d "${TMPDIR:-/tmp}/tarvion-fbserver.XXXXXXXX") || { fbserver__fail "mktemp failed"; return 1; }
  chmod 700 "$dir" || { fbserver__fail "chmod $dir failed"; return 1; }

  local user=TARVION_TEST password
  password=$(fbserver__password) || { fbserver__fail "no random password"; return 1; }
  fbserver_make_root "$dir" "$port" 127.0.0.1 "$user" "$password" || { rm -rf "$dir"; return 1; }

  FIREBIRD=$dir "$FBSERVER_BIN" </dev/null >"$dir/server.log" 2>&1 &
  local pid=$!
  echo "$pid" >"$dir/server.pid" || { kill "$pid"; fbserver__fail "cannot write server.pid"; return 1; }
  # However long the start takes on a busy machine (ten minutes only keep a hung server from holding on).
  local up=0
  for _ in $(seq 1 6000); do
    if ! kill -0 "$pid" 2>/dev/null; then break; fi
    if fbserver__port_open "$port"; then
      up=1
      break
    fi
    sleep 0.1
  done
  if [ $up -ne 1 ]; then
    cat "$dir/server.log" >&2
    FBSERVER_DIR=$dir fbserver_stop
    fbserver__fail "the server did not answer on port $port"
    return 1
  fi

  FBSERVER_PID=$pid
  FBSERVER_DIR=$dir
  export FBSERVER_PID FBSERVER_DIR
  export TARVION_TEST_FB_HOST=127.0.0.1
  export TARVION_TEST_FB_PORT=$port
  export TARVION_TEST_FB_USER=$user
  export TARVION_TEST_FB_PASSWORD=$password
  export TARVION_TEST_FB_DIR=$dir
  echo "Firebird server runs on 127.0.0.1:$port (pid $pid, folder $dir)"
}

# Stops the server started for FBSERVER_DIR (by its recorded id only) and removes that folder.
fbserver_stop() {
  local dir=${1:-${FBSERVER_DIR:-}}
  [ -n "$dir" ] || return 0
  case "$dir" in
    "${TMPDIR:-/tmp}"/tarvion-fbserver.*) ;;
    *) fbserver__fail "not a server folder: $dir"; return 1 ;;
  esac
  local pid rc=0
  if pid=$(fbserver__own_pid "$dir"); then
    kill -TERM "$pid" 2>/dev/null
    for _ in $(seq 1 100); do
      fbserver__alive "$pid" || break
      sleep 0.1
    done
    if fbserver__alive "$pid"; then
      kill -KILL "$pid" 2>/dev/null || rc=1
      for _ in $(seq 1 6000); do
        fbserver__alive "$pid" || break
        sleep 0.1
      done
    fi
    # Reaps the child when this shell started it.
    wait "$pid" 2>/dev/null || true
    if fbserver__alive "$pid"; then
      fbserver__fail "server $pid did not end"
      rc=1
    fi
  fi
  [ $rc -eq 0 ] && rm -rf "$dir"
  if [ "${FBSERVER_DIR:-}" = "$dir" ]; then
    unset FBSERVER_PID FBSERVER_DIR
  fi
  return $rc
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  case "${1:-}" in
    start)
      fbserver_start >&2 || exit 1
      echo "$FBSERVER_DIR"
      ;;
    stop)
      [ -n "${2:-}" ] || { echo "usage: $0 stop FOLDER" >&2; exit 2; }
      fbserver_stop "$2" || exit 1
      ;;
    *) echo "usage: $0 start | stop FOLDER" >&2; exit 2 ;;
  esac
fi
