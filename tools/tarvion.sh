#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds Tarvion and either starts it or runs every test.
#   tools/tarvion.sh run    install, build, start the program
#   tools/tarvion.sh test   install, build, run all tests
#   tools/tarvion.sh server set this PC up as the server PC of workstations (as root; may run again):
#                           the system's Firebird 3 server on the program's port for every interface,
#                           the data folder for its user "firebird", a database user and a user that may
#                           only read (report templates), whose passwords go into the owner-only
#                           deployment.ini, and the program switched to server mode.
#     Overrides (for tests and other layouts): TARVION_PROGRAM_DIR (program folder, default the build
#     folder), TARVION_FB_PORT (default the Port of deployment.ini, else 3060), TARVION_FB_BIND (address
#     the server listens on, default all), TARVION_FB_ROOT (Firebird configuration root, default
#     /etc/firebird/3.0; another root is started with FIREBIRD pointing at it).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD=${TARVION_BUILD_DIR:-$ROOT/build}
MODE=${1:-run}

PACKAGES=(
  build-essential g++ cmake ninja-build ccache pkg-config googletest libgtest-dev libgmock-dev
  qt6-base-dev libqt6opengl6-dev qt6-translations-l10n
  firebird3.0-server firebird3.0-utils firebird-dev
  libxcb1-dev libzip-dev zlib1g-dev libpcre2-dev nlohmann-json3-dev libsqlite3-dev libxlsxwriter-dev mdbtools-dev mdbtools xlsx2csv
  libktoblzcheck1v5 python3-stdnum
  xvfb xauth openbox fonts-dejavu-core iproute2 fonts-liberation2 qpdf poppler-utils
  zip unzip
  odt2txt libsodium-dev libcurl4-openssl-dev
  qt6-webengine-dev qt6-svg-dev xdg-utils desktop-file-utils
)
# The letters open in LibreOffice Writer: for the program the Writer with its window, in German; the
# tests need it headless only, for which the variant without a window suffices (either one serves them).
RUN_PACKAGES=(libreoffice-writer libreoffice-gtk3 libreoffice-l10n-de)
TEST_PACKAGES=(libreoffice-writer-nogui)
# The server PC: the Firebird server and its tools (isql-fb, gfix, gbak); the build tool chain only when
# the program there is not built yet, never LibreOffice.
SERVER_PACKAGES=(firebird3.0-server firebird3.0-utils)

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

# apt-get with its output passed on; another package manager holding the lock ends the script with a
# message that says so (apt waits for the lock up to TARVION_APT_WAIT seconds first).
apt_run() {
  local log rc=0
  log=$(mktemp)
  apt-get -o DPkg::Lock::Timeout="${TARVION_APT_WAIT:-60}" "$@" 2>&1 | tee "$log" || rc=${PIPESTATUS[0]}
  if [ "$rc" -ne 0 ]; then
    if grep -qE 'Could not get lock|Unable to acquire the dpkg frontend lock|Unable to lock' "$log"; then
      local who
      who=$(grep -oE 'held by process [0-9]+( \([^)]*\))?' "$log" | head -n1 | sed 's/held by process/Prozess/')
      rm -f "$log"
      echo "tarvion.sh: die Paketverwaltung ist gerade beschäftigt${who:+ ($who)}: ein anderes Programm installiert oder aktualisiert Pakete. Bitte warten Sie, bis es fertig ist, und rufen Sie den Befehl dann erneut auf." >&2
      exit 1
    fi
    rm -f "$log"
    echo "tarvion.sh: apt-get $* ist fehlgeschlagen (Rückgabewert $rc)." >&2
    exit 1
  fi
  rm -f "$log"
}

install_packages() {
  local missing=()
  for p in "$@"; do
    installed "$p" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt_run update -q
    apt_run install -y -q --no-install-recommends "${missing[@]}"
    echo "Installiert: ${missing[*]}"
  else
    echo "Alle nötigen Pakete sind installiert: $*"
  fi
}

build() {
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build "$BUILD" -j "$(nproc)"
}

# ini_get FILE SECTION KEY: the value (trimmed), empty when missing.
ini_get() {
  awk -v s="[$2]" -v k="$3" '
    /^[[:space:]]*\[/ { cur = $0; gsub(/[[:space:]]/, "", cur); next }
    tolower(cur) == tolower(s) {
      i = index($0, "="); if (i == 0) next
      key = substr($0, 1, i - 1); gsub(/^[[:space:]]+|[[:space:]]+$/, "", key)
      if (tolower(key) == tolower(k)) { v = substr($0, i + 1); gsub(/^[[:space:]]+|[[:space:]]+$/, "", v); print v; exit }
    }' "$1"
}

# ini_set FILE SECTION KEY VALUE: sets the key in place (owner and mode of the file stay).
ini_set() {
  local tmp
  tmp=$(mktemp)
  awk -v s="[$2]" -v k="$3" -v v="$4" '
    function flush() { if (insec && !done) { print k "=" v; done = 1 } }
    /^[[:space:]]*\[/ { c = $0; gsub(/[[:space:]]/, "", c); if (insec) flush(); insec = (tolower(c) == tolower(s)); if (insec) seen = 1; print; next }
    insec && !done {
      i = index($0, "=")
      if (i > 0) { key = substr($0, 1, i - 1); gsub(/^[[:space:]]+|[[:space:]]+$/, "", key)
        if (tolower(key) == tolower(k)) { print k "=" v; done = 1; next } }
    }
    { print }
    END { if (insec) flush(); if (!seen) { print ""; print s; print k "=" v } }' "$1" >"$tmp"
  cat "$tmp" >"$1"
  rm -f "$tmp"
}

port_open() {
  (exec 3<>"/dev/tcp/$1/$2") 2>/dev/null
}

server_fail() {
  echo "tarvion.sh server: $*" >&2
  exit 1
}

server_setup() {
  local prog=${TARVION_PROGRAM_DIR:-$BUILD}
  local root=${TARVION_FB_ROOT:-/etc/firebird/3.0}
  local ini=$prog/deployment.ini
  [ "$(id -u)" -eq 0 ] || server_fail "bitte als root ausführen."
  [ -f "$prog/Daten/TARVION.FDB" ] && [ -f "$prog/Daten/BERICHTE.FDB" ] ||
    server_fail "im Programmordner $prog fehlen Daten/TARVION.FDB und Daten/BERICHTE.FDB."
  [ -f "$ini" ] || server_fail "die Datei $ini fehlt."
  [ -f "$root/firebird.conf" ] || server_fail "die Datei $root/firebird.conf fehlt (Paket firebird3.0-server)."
  local port=${TARVION_FB_PORT:-$(ini_get "$ini" Netzwerk Port)}
  port=${port:-3060}
  [[ $port =~ ^[0-9]+$ ]] && [ "$port" -ge 1 ] && [ "$port" -le 65535 ] || server_fail "ungültiger Port '$port'."
  local bind=${TARVION_FB_BIND-}
  local host=${bind:-127.0.0.1}
  [ "$host" = 0.0.0.0 ] && host=127.0.0.1

  # Port and address of the server; the rest of its configuration stays.
  local conf=$root/firebird.conf changed=0 wanted
  wanted=$(grep -vE '^[[:space:]]*(RemoteServicePort|RemoteBindAddress)[[:space:]]*=|^# Tarvion Server-PC$' "$conf"
    echo "# Tarvion Server-PC"
    echo "RemoteServicePort = $port"
    echo "RemoteBindAddress = $bind")
  if [ "$wanted" != "$(cat "$conf")" ]; then
    printf '%s\n' "$wanted" >"$conf"
    changed=1
  fi

  # The data folder belongs to the group of the server's user, new files too.
  chgrp -R firebird "$prog/Daten"
  chmod -R g+rwX "$prog/Daten"
  find "$prog/Daten" -type d -exec chmod g+s {} +
  runuser -u firebird -- test -r "$prog/Daten/TARVION.FDB" -a -w "$prog/Daten/TARVION.FDB" ||
    server_fail "der Benutzer firebird erreicht $prog/Daten nicht: jeder Ordner darüber muss für ihn durchsuchbar sein (z. B. chmod o+x), oder legen Sie den Programmordner z. B. nach /srv/tarvion."

  # Start the server, or restart it with a changed configuration.
  if [ "$root" = /etc/firebird/3.0 ] && [ -d /run/systemd/system ]; then
    systemctl enable firebird3.0 >/dev/null 2>&1 || true
    if [ $changed -eq 1 ]; then
      systemctl restart firebird3.0
      echo "Firebird-Server mit der neuen Konfiguration (Port $port) neu gestartet; er startet auch nach einem Neustart des PCs."
    else
      systemctl start firebird3.0
      echo "Firebird-Server läuft (Port $port); er startet auch nach einem Neustart des PCs."
    fi
  else
    # No systemd: the server as the user firebird, its id in a file of its own.
    local rundir=$root
    [ "$root" = /etc/firebird/3.0 ] && rundir=/run/firebird3.0
    mkdir -p "$rundir"
    local pidfile=$rundir/tarvion-firebird.pid
    local -a env=()
    [ "$root" != /etc/firebird/3.0 ] && env=(env "FIREBIRD=$root")
    if start-stop-daemon --status --pidfile "$pidfile" --exec /usr/sbin/firebird; then
      if [ $changed -eq 1 ]; then
        start-stop-daemon --stop --quiet --pidfile "$pidfile" --exec /usr/sbin/firebird --retry 15
      fi
    fi
    if ! start-stop-daemon --status --pidfile "$pidfile" --exec /usr/sbin/firebird; then
      port_open "$host" "$port" && server_fail "Port $port ist schon von einem anderen Programm belegt."
      "${env[@]}" start-stop-daemon --start --quiet --background --make-pidfile --pidfile "$pidfile" \
        --chuid firebird:firebird --exec /usr/sbin/firebird
      echo "Firebird-Server gestartet (Port $port, ohne systemd: nach einem Neustart des PCs den Befehl erneut aufrufen)."
    else
      echo "Firebird-Server läuft bereits (Port $port)."
    fi
  fi
  local up=0
  for _ in $(seq 1 300); do
    if port_open "$host" "$port"; then up=1; break; fi
    sleep 0.1
  done
  [ $up -eq 1 ] || server_fail "der Firebird-Server antwortet nicht auf Port $port."

  # The database user: kept when this set-up made it before, else a new one with a random password.
  local sysdba_pw user pw
  sysdba_pw=$(sed -n 's/^ISC_PASSWORD=//p' "$root/SYSDBA.password" 2>/dev/null | tr -d '"' | head -n1)
  [ -n "$sysdba_pw" ] || server_fail "das Kennwort von SYSDBA fehlt in $root/SYSDBA.password."
  user=$(ini_get "$ini" Zugang FirebirdUsername)
  pw=$(ini_get "$ini" Zugang FirebirdPasswordBK)
  if [ "$user" != TARVION ] || ! [[ $pw =~ ^[0-9a-f]{24}$ ]]; then
    user=TARVION
    pw=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
  fi
  # The user of the report templates' own queries, who may only read, with a password of its own.
  local reader=TARVION_LESER reader_pw
  reader_pw=$(ini_get "$ini" Zugang FirebirdReaderPassword)
  [[ $reader_pw =~ ^[0-9a-f]{24}$ ]] || reader_pw=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
  local db sql grants
  for db in TARVION BERICHTE; do
    local name="$host/$port:$prog/Daten/$db.FDB"
    sql="set heading off;
select 'grant all on ' || trim(rdb\$relation_name) || ' to user $user;' from rdb\$relations where coalesce(rdb\$system_flag, 0) = 0
union all select 'grant execute on procedure ' || trim(rdb\$procedure_name) || ' to user $user;' from rdb\$procedures where coalesce(rdb\$system_flag, 0) = 0
union all select 'grant usage on generator ' || trim(rdb\$generator_name) || ' to user $user;' from rdb\$generators where coalesce(rdb\$system_flag, 0) = 0"
    [ $db = TARVION ] && sql="$sql
union all select 'grant select on ' || trim(rdb\$relation_name) || ' to user $reader;' from rdb\$relations where coalesce(rdb\$system_flag, 0) = 0"
    sql="$sql;"
    grants=$(ISC_USER=SYSDBA ISC_PASSWORD=$sysdba_pw isql-fb -q -bail "$name" <<<"$sql" | grep '^grant ') ||
      server_fail "keine Verbindung als SYSDBA zu $name."
    {
      # Backup and restore through the server: the role RDB$ADMIN of this database (used by the
      # program's backup only) and the right to create the restored database file.
      [ $db = TARVION ] && echo "create or alter user $user password '$pw' using plugin Srp;
create or alter user $reader password '$reader_pw' using plugin Srp; commit;
grant RDB\$ADMIN to user $user;
grant create database to user $user;"
      printf '%s\n' "$grants"
      local kind
      for kind in TABLE VIEW PROCEDURE FUNCTION GENERATOR SEQUENCE DOMAIN EXCEPTION; do
        echo "grant create $kind to user $user;"
        echo "grant alter any $kind to user $user;"
        echo "grant drop any $kind to user $user;"
      done
      echo "commit;"
    } | ISC_USER=SYSDBA ISC_PASSWORD=$sysdba_pw isql-fb -q -bail "$name" >/dev/null ||
      server_fail "der Datenbankbenutzer konnte in $db.FDB nicht eingerichtet werden."
  done

  echo "Datenbankbenutzer $user und Leser $reader mit ihren Rechten in TARVION.FDB und BERICHTE.FDB eingerichtet."
  ini_set "$ini" Zugang FirebirdUsername "$user"
  ini_set "$ini" Zugang FirebirdPasswordBK "$pw"
  ini_set "$ini" Zugang FirebirdPassword "$pw"
  ini_set "$ini" Zugang FirebirdReaderPassword "$reader_pw"
  ini_set "$ini" Netzwerk Betrieb Server
  ini_set "$ini" Netzwerk Port "$port"
  chmod 600 "$ini"

  local ips
  ips=$(hostname -I 2>/dev/null | xargs || true)
  echo "Dieser PC ist als Server-PC eingerichtet: Firebird-Server auf Port $port, Daten in $prog/Daten."
  echo "Ein Arbeitsplatz verbindet sich so: in Tarvion unter Netzwerkeinstellungen die IP-Adresse dieses PCs"
  echo "(${ips:-siehe 'hostname -I'}), den Installationsordner $prog und den Port $port eintragen;"
  echo "Benutzer und Kennwörter stehen in $ini (Abschnitt [Zugang]) und gehören in die deployment.ini"
  echo "jedes Arbeitsplatzes. Die Firewall muss TCP-Port $port zulassen."
}

if [ "$MODE" = server ]; then
  [ "$(id -u)" -eq 0 ] || server_fail "bitte als root ausführen."
  install_packages "${SERVER_PACKAGES[@]}"
  if [ ! -f "${TARVION_PROGRAM_DIR:-$BUILD}/Daten/TARVION.FDB" ]; then
    echo "Das Programm ist hier noch nicht gebaut (${TARVION_PROGRAM_DIR:-$BUILD}/Daten/TARVION.FDB fehlt): es wird jetzt gebaut."
    install_packages "${PACKAGES[@]}"
    build
  fi
elif [ "$MODE" = run ]; then
  install_packages "${PACKAGES[@]}" "${RUN_PACKAGES[@]}"
elif installed libreoffice-writer; then
  install_packages "${PACKAGES[@]}"
else
  install_packages "${PACKAGES[@]}" "${TEST_PACKAGES[@]}"
fi
if [ "$MODE" != server ]; then
  build
fi

case "$MODE" in
  test)
    export QT_QPA_PLATFORM=offscreen
    # shellcheck source=/dev/null
    source "$ROOT/tests/firebird-server.sh"
    fbserver_start
    trap 'fbserver_stop' EXIT
    # The tests that need the server fail instead of skipping when they cannot reach it.
    export TARVION_TEST_FB_REQUIRED=1
    ctest --test-dir "$BUILD" -j "$(nproc)" --output-on-failure --timeout 900
    ;;
  run)
    prog="$BUILD/Tarvion26"
    if [ ! -x "$prog" ]; then
      echo "Build finished; the program block is not part of this build yet."
      exit 0
    fi
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
      exec xvfb-run -a -s "-screen 0 1600x1000x24" "$prog"
    fi
    exec "$prog"
    ;;
  server)
    server_setup
    ;;
  *)
    echo "usage: $0 run|test|server" >&2
    exit 2
    ;;
esac
