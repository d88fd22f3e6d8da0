#!/usr/bin/env bash
# CI's browser part: builds the page as the README says and the Linux program, then converts a table of cases in Chromium, Firefox ESR and WebKitGTK and compares every byte with the program's.
#
#   tests/web/run.sh [NATIVE_BUILD_FOLDER]
#
# The page is built into build-web/ with web/build.sh; the reference is the
# corvalen of the given native build folder (CI passes the README's `build`),
# built here if it is missing. The test's screenshots of the page and of its
# plot with the example converted go to build-web/tests/. Installs Debian's
# packages when they are missing, as on a fresh machine: emscripten; Chromium,
# its driver and Selenium; Firefox ESR, which the tests drive with
# puppeteer-core (npm installs it into build-web/test-npm/ at the version
# that tests/web/package-lock.json pins); WebKitGTK's driver, whose
# MiniBrowser runs on the X server that xvfb-run starts (xauth, which
# xvfb-run needs, and Mesa's drivers, with which WebKit draws, are only
# recommended, so they are named here). npm only when there is none, since
# the machine's Node may come with its own. The browsers keep the language
# settings that they are given: the page must work under any.
set -euo pipefail
cd "$(dirname "$0")/../.."

packages=(cmake make g++ python3 emscripten chromium chromium-driver python3-selenium
          firefox-esr webkit2gtk-driver xvfb xauth libgl1-mesa-dri)
command -v npm > /dev/null || packages+=(npm)
. tests/install_missing.sh "${packages[@]}"

native=${1:-build-web-native}
if [[ ! -f "$native/CMakeCache.txt" ]]; then
  cmake -S . -B "$native" -DCORVALEN_TESTS=OFF
fi
cmake --build "$native" -j2 --target corvalen

web/build.sh build-web
mkdir -p build-web/test-npm
cp tests/web/package.json tests/web/package-lock.json build-web/test-npm/
(cd build-web/test-npm && npm ci --no-audit --no-fund --loglevel=error)
xvfb-run -a -s "-screen 0 1280x1024x24" /usr/bin/python3 tests/web/page_test.py --page build-web/corvalen.html \
  --program "$native/corvalen" --out build-web/tests --node-modules build-web/test-npm/node_modules
