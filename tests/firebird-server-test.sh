#!/usr/bin/env bash
# The test server script: two servers on ports of their own coexist, each listens on 127.0.0.1 only and
# knows its own test user; stopping one leaves the other server and any other Firebird process running
# and removes its folder.
set -u
here=$(cd "$(dirname "$0")" && pwd)
fails=0
check() { # description, command...
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what" >&2; fails=$((fails + 1)); fi
}

free_port() {
  local p
  for _ in $(seq 1 200); do
    p=$((20000 + RANDOM % 20000))
    (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null || { echo "$p"; return 0; }
  done
  return 1
}

login_works() { # port password
  local out
  out=$(echo "select 1 from rdb\$database;" |
    isql-fb -q -user TARVION_TEST -password "$2" "127.0.0.1/$1:employee-does-not-exist" 2>&1)
  # An unknown database after a successful login is "I/O error"; a refused login names the user.
  ! grep -q "user name and password are not defined" <<<"$out"
}

login_refused() { ! login_works "$@"; }
ended() { ! fbserver__alive "$1"; }

# A process that looks like a Firebird server to a search by command line.
bash -c 'exec -a "/usr/sbin/firebird -p 3060" sleep 300' &
decoy=$!

port_b=$(free_port) || { echo "no free port" >&2; exit 1; }
dir_b=$(TARVION_TEST_FB_PORT=$port_b bash "$here/firebird-server.sh" start) || { kill "$decoy"; exit 1; }
pid_b=$(cat "$dir_b/server.pid")

# shellcheck source=/dev/null
source "$here/firebird-server.sh"
port_a=$(free_port)
while [ "$port_a" = "$port_b" ]; do port_a=$(free_port); done
TARVION_TEST_FB_PORT=$port_a fbserver_start >/dev/null || { kill "$decoy"; bash "$here/firebird-server.sh" stop "$dir_b"; exit 1; }
dir_a=$FBSERVER_DIR
pid_a=$FBSERVER_PID
password_a=$TARVION_TEST_FB_PASSWORD

check "server A listens on 127.0.0.1 only" bash -c "ss -Hltn 'sport = :$port_a' | awk '{print \$4}' | grep -qx '127.0.0.1:$port_a'"
check "the test user logs in to server A" login_works "$port_a" "$password_a"
check "a wrong password is refused" login_refused "$port_a" falsch
check "server A's user is unknown to server B" login_refused "$port_b" "$password_a"
check "the exported variables name server A" test "$TARVION_TEST_FB_HOST:$TARVION_TEST_FB_PORT" = "127.0.0.1:$port_a"

fbserver_stop
check "stop ends server A" ended "$pid_a"
check "stop removes server A's folder" test ! -e "$dir_a"
check "server B still runs" kill -0 "$pid_b"
check "server B still answers" bash -c "(exec 3<>/dev/tcp/127.0.0.1/$port_b) 2>/dev/null"
check "the other Firebird-looking process still runs" kill -0 "$decoy"
check "a folder that is not a server folder is refused" bash -c "! bash '$here/firebird-server.sh' stop /tmp 2>/dev/null"

bash "$here/firebird-server.sh" stop "$dir_b"
check "stop by folder ends server B" ended "$pid_b"
check "the decoy survived both stops" kill -0 "$decoy"
kill "$decoy"
wait "$decoy" 2>/dev/null

[ $fails -eq 0 ]
