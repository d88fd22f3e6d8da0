#!/usr/bin/env bash
# Builds the browser page, one self-contained file: build-web/corvalen.html (or FOLDER/corvalen.html).
#
#   web/build.sh [FOLDER]
#
# Needs Debian's emscripten, cmake, npm and python3. npm installs the
# plotting library at the version that web/package-lock.json pins, into the
# build folder; emscripten compiles the program to WebAssembly (its system
# libraries come precompiled with Debian's package); the page is then
# assembled from web/ around them. A second run rebuilds what changed.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-web}

for tool in emcmake cmake npm node python3; do
  command -v "$tool" > /dev/null || {
    echo "$tool is needed: on Debian, apt-get install emscripten cmake npm python3" >&2
    exit 2
  }
done

mkdir -p "$build/npm"
cp web/package.json web/package-lock.json "$build/npm/"
(cd "$build/npm" && npm ci --no-audit --no-fund --loglevel=error)

# Debian's emscripten runs its JavaScript optimiser with the system's node,
# which looks for Debian's JavaScript packages only where NODE_PATH says.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
emcmake cmake -S . -B "$build" -DCORVALEN_TESTS=OFF -DCORVALEN_UPLOT_DIR="$(cd "$build/npm/node_modules/uplot" && pwd)" > /dev/null
cmake --build "$build" -j2 --target corvalen_page
echo "The page: $build/corvalen.html"
