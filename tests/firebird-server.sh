#!/usr/bin/env bash
# Starts a Firebird server on port 3060 (or TARVION_TEST_FB_PORT) for the tests that talk to a server,
# with a test user.
# Source it and call fbserver_start <state dir>; fbserver_stop ends the server.
# Exports TARVION_TEST_FB_HOST, _PORT, _USER, _PASSWORD and _DIR for the tests.

fbserver_start() {
  local dir=$1
  mkdir -p "$dir"
  chmod 700 "$dir"
  export TARVION_TEST_FB_HOST=localhost
  export TARVION_TEST_FB_PORT=${TARVION_TEST_FB_PORT:-3060}
  local port=$TARVION_TEST_FB_PORT
  export TARVION_TEST_FB_USER=TARVION_TEST
  export TARVION_TEST_FB_DIR=$dir
  TARVION_TEST_FB_PASSWORD=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n' | cut -c1-16)
  export TARVION_TEST_FB_PASSWORD

  # The user is made through the embedded engine before the server holds the security database.
  local scratch=$dir/usermaker.fdb
  rm -f "$scratch"
  isql-fb -q -user SYSDBA >/dev/null <<SQL
create database '$scratch';
create or alter user $TARVION_TEST_FB_USER password '$TARVION_TEST_FB_PASSWORD' using plugin Srp;
commit;
drop database;
SQL

  if (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null; then
    echo "Port $port is already in use" >&2
    return 1
  fi
  /usr/sbin/firebird -p "$port" </dev/null >"$dir/server.log" 2>&1 &
  FBSERVER_PID=$!
  export FBSERVER_PID
  for _ in $(seq 1 100); do
    if (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null; then
      echo "Firebird server runs on port $port (pid $FBSERVER_PID)"
      return 0
    fi
    sleep 0.1
  done
  echo "Firebird server did not answer on port $port" >&2
  cat "$dir/server.log" >&2
  return 1
}

fbserver_stop() {
  if [ -n "${FBSERVER_PID:-}" ]; then
    kill "$FBSERVER_PID" 2>/dev/null || true
    for _ in $(seq 1 30); do
      kill -0 "$FBSERVER_PID" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$FBSERVER_PID" 2>/dev/null || true
    wait "$FBSERVER_PID" 2>/dev/null || true
    unset FBSERVER_PID
  fi
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  case "${1:-}" in
    start) fbserver_start "${2:-/tmp/tarvion-fbserver}"; echo "PID $FBSERVER_PID" ;;
    stop) pkill -9 -f '/usr/sbin/firebird -p 3060' || true ;;
    *) echo "usage: $0 start [dir] | stop" >&2; exit 2 ;;
  esac
fi
