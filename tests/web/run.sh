#!/usr/bin/env bash
# CI's browser part: builds the page as the README says and the Linux program, then converts a table of cases in headless Chromium and compares every byte with the program's.
#
#   tests/web/run.sh [NATIVE_BUILD_FOLDER]
#
# The page is built into build-web/ with web/build.sh; the reference is the
# corvalen of the given native build folder (CI passes the README's `build`),
# built here if it is missing. The test's screenshots of the page and of its
# plot with the example converted go to build-web/tests/. Installs Debian's
# emscripten, Chromium, its driver and Selenium when they are missing, as on
# a fresh machine; npm only when there is none, since the machine's Node may
# come with its own.
set -euo pipefail
cd "$(dirname "$0")/../.."

packages=(cmake make g++ python3 emscripten chromium chromium-driver python3-selenium)
command -v npm > /dev/null || packages+=(npm)
. tests/install_missing.sh "${packages[@]}"

native=${1:-build-web-native}
if [[ ! -f "$native/CMakeCache.txt" ]]; then
  cmake -S . -B "$native" -DCORVALEN_TESTS=OFF
fi
cmake --build "$native" -j2 --target corvalen

web/build.sh build-web
/usr/bin/python3 tests/web/page_test.py --page build-web/corvalen.html --program "$native/corvalen" --out build-web/tests
