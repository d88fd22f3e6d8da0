#!/bin/sh
# Checks that a Windows program imports only the system's own DLLs: system_dlls_only.sh OBJDUMP PROGRAM
#
# A program linked against the compiler's runtime DLLs (libstdc++, libgcc,
# winpthread) starts on the build machine, where Wine finds them beside the
# compiler, and nowhere else; so the imports are read from the file itself.
set -eu
imports=$("$1" -p "$2" | sed -n 's/^[[:space:]]*DLL Name: //p')
[ -n "$imports" ] || { echo "no imports found in $2"; exit 1; }
echo "$imports"
foreign=$(echo "$imports" | grep -viE '^(kernel32|msvcrt|ucrtbase|ntdll|advapi32|user32|api-ms-win-.*)\.dll$' || true)
if [ -n "$foreign" ]; then
    echo "needs DLLs that Windows does not have: $foreign"
    exit 1
fi
