#!/bin/bash
# The tests, benches, tools and the driver connect only to loopback addresses (127.0.0.0/8): a line that
# hands an address to something that connects (the set-up dialog's address fields, the workstation
# without its server, sockets, the Firebird tools, curl, a database name) names no other IPv4 address.
# Addresses of other ranges stay allowed as text to parse.
cd "$(dirname "$0")/.." || exit 2
ziele='edIP[1-4]|arbeitsplatzOhneServer|connectToHost|isql-fb|gbak|gfix|nbackup|/dev/tcp/|curl|wget|TARVION_TEST_FB_HOST|DatabaseName'
treffer=$(grep -rnE --include='*.cpp' --include='*.h' --include='*.sh' --include='*.py' "$ziele" \
  tests bench tools app/drive |
  perl -ne 'my ($ort, $text) = /^([^:]+:\d+):(.*)$/ or next;
    for my $a ($text =~ /(?<![\d.])(\d{1,3}(?:\.\d{1,3}){3})(?![\d.])/g) {
      if ($a !~ /^127\./) { print "$ort: $a\n"; last }
    }')
if [ -n "$treffer" ]; then
  echo "FAILED: addresses outside 127.0.0.0/8 given to a connection:" >&2
  echo "$treffer" >&2
  exit 1
fi
echo "ok: every connection of the tests goes to 127.0.0.0/8"
