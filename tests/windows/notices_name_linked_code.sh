#!/bin/sh
# Checks that the third-party notices name every library whose code the linker put into corvalen.exe: notices_name_linked_code.sh MAP NOTICES
#
# The program is linked statically, so the notices must follow what the
# linker actually took, which a newer compiler or a new use of the C++
# library can change. The linker's map lists every archive member it took
# and every object file it loaded; those given by a path from the root came
# with the compiler (the program's own come from the build folder), and each
# of their file names must stand in the notices.
set -eu
map=$1
notices=$2
[ -s "$map" ] || { echo "no linker map at $map"; exit 1; }
linked=$(
    {
        sed -n '/^Archive member included/,/^Discarded input sections/p' "$map" | sed -n 's|^\(/[^(]*\)(.*|\1|p'
        sed -n 's|^LOAD \(/.*\.o\)$|\1|p' "$map"
    } | sed 's|.*/||' | sort -u
)
[ -n "$linked" ] || { echo "the map names no library code: has its layout changed?"; exit 1; }
status=0
for name in $linked; do
    if grep -qF "$name" "$notices"; then
        echo "named: $name"
    else
        echo "linked into the program but not named in the notices: $name"
        status=1
    fi
done
exit $status
