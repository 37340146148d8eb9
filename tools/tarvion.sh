#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds Tarvion and either starts it or runs every test.
#   tools/tarvion.sh run    install, build, start the program
#   tools/tarvion.sh test   install, build, run all tests
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD=${TARVION_BUILD_DIR:-$ROOT/build}
MODE=${1:-run}

PACKAGES=(
  build-essential g++ cmake ninja-build ccache pkg-config googletest libgtest-dev libgmock-dev
  qt6-base-dev libqt6opengl6-dev
  firebird3.0-server firebird3.0-utils firebird-dev
  libzip-dev zlib1g-dev libpcre2-dev nlohmann-json3-dev libsqlite3-dev libxlsxwriter-dev mdbtools-dev mdbtools xlsx2csv
  libktoblzcheck1v5 python3-stdnum
  xvfb xauth openbox fonts-dejavu-core iproute2 fonts-liberation2 qpdf poppler-utils
  zip unzip
  libreoffice-writer-nogui odt2txt libsodium-dev libcurl4-openssl-dev
)

install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
}

build() {
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build "$BUILD" -j "$(nproc)"
}

install_packages
build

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
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
