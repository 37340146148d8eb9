#!/usr/bin/env bash
# The packages of "tarvion.sh server": with dpkg-query and apt-get stand-ins first in PATH (every package
# missing, apt-get recording its calls) the set-up installs the server's packages only and says so, and a
# busy package manager ends it with a message that says so.
set -u
here=$(cd "$(dirname "$0")" && pwd)
fails=0
check() { # description, command...
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what" >&2; fails=$((fails + 1)); fi
}
# Skipped (77, its SKIP_RETURN_CODE) without root; a failure where a run as root is required (CI).
[ "$(id -u)" -eq 0 ] || { echo "skipped: needs root"; [ -z "${TARVION_ROOT_TESTS_REQUIRED:-}" ] || exit 1; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tarvion-pakete.XXXXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/prog/Daten" "$work/fb"
: >"$work/prog/Daten/TARVION.FDB"
: >"$work/prog/Daten/BERICHTE.FDB"
cp "$here/../Lib/deployment.ini.in" "$work/prog/deployment.ini"
cat >"$work/bin/dpkg-query" <<'EOF'
#!/bin/sh
exit 1
EOF
cat >"$work/bin/apt-get" <<EOF
#!/bin/sh
echo "\$*" >>"$work/apt.log"
if [ -f "$work/busy" ]; then
  echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt)" >&2
  exit 100
fi
exit 0
EOF
chmod +x "$work/bin/dpkg-query" "$work/bin/apt-get"

setup() {
  PATH="$work/bin:$PATH" TARVION_PROGRAM_DIR=$work/prog TARVION_FB_ROOT=$work/fb TARVION_APT_WAIT=0 \
    bash "$here/../tools/tarvion.sh" server 2>&1
}

out=$(setup)
installs=$(grep ' install ' "$work/apt.log")
check "one install call" test "$(grep -c . <<<"$installs")" = 1
check "the server's packages and nothing else" \
  test "$(sed 's/.*--no-install-recommends //' <<<"$installs" | tr ' ' '\n' | sort | xargs)" = \
  "firebird3.0-server firebird3.0-utils"
check "says what it installed" grep -q "^Installiert: firebird3.0-server firebird3.0-utils$" <<<"$out" ||
  echo "$out" >&2
check "apt waits for the lock as long as told" grep -q "DPkg::Lock::Timeout=0" "$work/apt.log"

: >"$work/busy"
: >"$work/apt.log"
out=$(setup)
rc=$?
check "a busy package manager ends the set-up" test $rc -ne 0
check "and says so, naming the process" \
  grep -q "die Paketverwaltung ist gerade beschäftigt (Prozess 4242 (apt))" <<<"$out" || echo "$out" >&2
check "nothing is installed after the refused update" test "$(grep -c ' install ' "$work/apt.log")" = 0

[ $fails -eq 0 ] || { echo "$fails check(s) failed" >&2; exit 1; }
echo "all checks passed"
