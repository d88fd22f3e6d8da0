#!/bin/sh
# Runs one Windows program under Wine in a given prefix: wine_run.sh PREFIX PROGRAM [ARGUMENTS...]
#
# The prefix belongs to the build folder, so that no user's own Wine setup
# is touched and a fresh build starts from a fresh prefix.
#
# Wine's services (started with a prefix, and again with every new Wine
# server) inherit the pipes of the program that happened to start them, and
# keep them open as long as they run: ctest would then wait for an end of
# output that comes only when the server ends. So the prefix is made, and a
# new server's services are started, here, with no pipes, before the program
# runs; under a lock, because tests run in parallel, which the server and
# the services must not inherit either. The server is kept for
# half a minute after the last program, so that each test's program starts in
# a fraction of a second. No debugging output, and no prompts to install
# Mono or Gecko.
set -eu
prefix=$1
shift
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$(dirname "$prefix")"
(
    flock 9
    if [ ! -f "$prefix/.made" ]; then
        wine cmd /c exit </dev/null >"$prefix.log" 2>&1 9>&-
        touch "$prefix/.made"
    fi
    # Succeeds only when no server of this prefix was running yet.
    if wineserver -p30 </dev/null >/dev/null 2>&1 9>&-; then
        wine cmd /c exit </dev/null >/dev/null 2>&1 9>&-
    fi
) 9>"$prefix.lock"
exec wine "$@"
