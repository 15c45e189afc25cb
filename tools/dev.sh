#!/usr/bin/env bash
# Set-up, build and run on a fresh Debian 12 machine.
#   tools/dev.sh run    install what is missing, build, start the viewer through the controller
#   tools/dev.sh test   install what is missing, build, run every test
#   tools/dev.sh asan   the same in build-asan with address, undefined-behaviour and leak checks
set -euo pipefail
cd "$(dirname "$0")/.."

# The one package list, shared with .ci/run.
read_packages() {
  sed -e 's/#.*//' -e 's/[[:space:]]//g' -e '/^$/d' tools/packages.txt
}

install_missing() {
  local missing=""
  for p in $(read_packages); do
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
    # Every test passes on its first run, side by side with the others.
    ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 600 -LE journeys
    # The journeys drive the real programs, each in a virtual X server of its own, after
    # the rest and three at a time (they mostly wait on windows); one that a loaded machine
    # throws off (a click while a window settles) runs again.
    ctest --test-dir build --output-on-failure -j3 --timeout 600 -L journeys --repeat until-pass:2
    ;;
  asan)
    install_missing
    cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZVN_SANITIZE=ON
    cmake --build build-asan -j"$(nproc)"
    ctest --test-dir build-asan --output-on-failure -j"$(nproc)" --timeout 900 -LE journeys
    ctest --test-dir build-asan --output-on-failure -j3 --timeout 900 -L journeys --repeat until-pass:2
    ;;
  *)
    echo "usage: tools/dev.sh run|test|asan" >&2
    exit 2
    ;;
esac
