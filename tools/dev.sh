#!/usr/bin/env bash
# Set-up, build and run on a fresh Debian 12 machine.
#   tools/dev.sh run    install what is missing, build, start the viewer through the controller
#   tools/dev.sh test   install what is missing, build, run every test
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES="cmake g++ make pkg-config qtbase5-dev libqt5webkit5-dev libsqlite3-dev sqlite3
  libgtest-dev libgmock-dev libbenchmark-dev libfreetype-dev libharfbuzz-dev fonts-hosny-amiri
  zlib1g-dev xvfb xauth libqt5sql5-sqlite poppler-utils libsodium-dev libx11-dev xdotool openbox"

install_missing() {
  local missing=""
  for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
  done
  [ -z "$missing" ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends $missing
}

build() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build -j"$(nproc)"
}

case "${1:-}" in
  run)
    install_missing
    build
    cd build/stage
    exec ./ZVNC
    ;;
  test)
    install_missing
    build
    ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 600
    ;;
  *)
    echo "usage: tools/dev.sh run|test" >&2
    exit 2
    ;;
esac
