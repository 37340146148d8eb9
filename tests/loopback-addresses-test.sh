#!/bin/bash
# The tests, benches, tools and the driver connect only to loopback addresses (127.0.0.0/8): a line that
# hands an address to something that connects (the set-up dialog's address fields, the workstation
# without its server, sockets, the Firebird tools, curl, a database name) names no other IPv4 address.
# Addresses of other ranges stay allowed as text to parse.
#   loopback-addresses-test.sh               checks the project
#   loopback-addresses-test.sh --selbsttest  checks the check on planted lines
ziele='edIP[1-4]|arbeitsplatzOhneServer|connectToHost|isql-fb|gbak|gfix|nbackup|/dev/tcp/|curl|wget|TARVION_TEST_FB_HOST|DatabaseName'

# treffer ROOT: "file:line: address" for each line below ROOT's tests, bench, tools and app/drive that
# gives an address outside 127.0.0.0/8 to a connection (this script's planted lines aside).
treffer() {
  (cd "$1" && grep -rnE --include='*.cpp' --include='*.h' --include='*.sh' --include='*.py' \
    --exclude=loopback-addresses-test.sh "$ziele" \
    tests bench tools app/drive 2>/dev/null) |
    perl -ne 'my ($ort, $text) = /^([^:]+:\d+):(.*)$/ or next;
      for my $a ($text =~ /(?<![\d.])(\d{1,3}(?:\.\d{1,3}){3})(?![\d.])/g) {
        if ($a !~ /^127\./) { print "$ort: $a\n"; last }
      }'
}

if [ "${1:-}" = --selbsttest ]; then
  tmp=$(mktemp -d) || exit 2
  trap 'rm -rf "$tmp"' EXIT
  mkdir -p "$tmp/tests" "$tmp/bench" "$tmp/tools" "$tmp/app/drive"
  # Two lines that give other addresses to a connection, and lines that must pass.
  printf '%s\n' 'int x = 1;' '    s.connectToHost("10.20.30.40", 3060);' >"$tmp/tests/a.cpp"
  printf '%s\n' 'gbak -b 192.168.178.20/3050:/srv/TARVION.FDB x.fbk' >"$tmp/tools/b.sh"
  printf '%s\n' '    db.DatabaseName = "127.0.0.1/3060:/srv/TARVION.FDB";' >"$tmp/bench/c.cpp"
  printf '%s\n' '    const QHostAddress fremd("10.0.0.1"); // only parsed' >"$tmp/app/drive/d.cpp"
  printf '%s\n' 'curl -s http://127.0.0.2:8080/' >"$tmp/tests/e.py"
  printf '%s\n' 'connectToHost("10.9.9.9")' >"$tmp/tests/f.txt"
  soll=$'tests/a.cpp:2: 10.20.30.40\ntools/b.sh:1: 192.168.178.20'
  ist=$(treffer "$tmp" | sort)
  if [ "$ist" != "$soll" ]; then
    echo "FAILED: the check flags" >&2
    echo "${ist:-(nothing)}" >&2
    echo "instead of" >&2
    echo "$soll" >&2
    exit 1
  fi
  rm "$tmp/tests/a.cpp" "$tmp/tools/b.sh"
  ist=$(treffer "$tmp")
  [ -z "$ist" ] || { echo "FAILED: the check flags lines that pass: $ist" >&2; exit 1; }
  echo "ok: the check flags both planted lines and nothing else"
  exit 0
fi

gefunden=$(treffer "$(dirname "$0")/..")
if [ -n "$gefunden" ]; then
  echo "FAILED: addresses outside 127.0.0.0/8 given to a connection:" >&2
  echo "$gefunden" >&2
  exit 1
fi
echo "ok: every connection of the tests goes to 127.0.0.0/8"
