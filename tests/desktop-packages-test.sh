#!/usr/bin/env bash
# The packages of "tarvion.sh run" on a fresh machine: with dpkg-query, apt-get and cmake stand-ins first
# in PATH (every package missing, apt-get and cmake recording their calls) it installs what a desktop
# user needs beside the build packages: Writer in German, xdg-open, the embedded browser.
set -u
here=$(cd "$(dirname "$0")" && pwd)
fails=0
check() { # description, command...
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what" >&2; fails=$((fails + 1)); fi
}

work=$(mktemp -d "${TMPDIR:-/tmp}/tarvion-desktop.XXXXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/build"
cat >"$work/bin/dpkg-query" <<'EOS'
#!/bin/sh
exit 1
EOS
for tool in apt-get cmake; do
  cat >"$work/bin/$tool" <<EOS
#!/bin/sh
echo "\$*" >>"$work/$tool.log"
exit 0
EOS
done
chmod +x "$work/bin/"*

out=$(PATH="$work/bin:$PATH" TARVION_BUILD_DIR=$work/build TARVION_APT_WAIT=0 bash "$here/../tools/tarvion.sh" run 2>&1)
rc=$?
check "ends normally without a built program" test $rc -eq 0 || echo "$out" >&2
installs=$(grep ' install ' "$work/apt-get.log" | sed 's/.*--no-install-recommends //' | tr ' ' '\n')
for p in libreoffice-writer libreoffice-l10n-de xdg-utils qt6-webengine-dev desktop-file-utils qt6-svg-dev; do
  check "installs $p" grep -qx "$p" <<<"$installs"
done
check "builds with cmake" grep -q -- "--build $work/build" "$work/cmake.log"

[ $fails -eq 0 ] || { echo "$fails check(s) failed" >&2; exit 1; }
echo "all checks passed"
