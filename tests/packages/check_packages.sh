#!/usr/bin/env bash
# Builds the Debian package (and, given a Windows build folder, the Windows zip) with CPack and checks them as a user would.
#
# Usage: check_packages.sh LINUX_BUILD_DIR [WINDOWS_BUILD_DIR]
#
# Both folders must be configured already (cmake -S . -B DIR, the Windows one
# with the mingw-w64 toolchain file); the script builds them and runs cpack
# there.
#
# Why it is shaped so: a package is right when what arrives on a user's
# machine is right, so each check looks at the finished artefact and not at
# the rules that made it. The file list, with owners and modes, is compared
# with an explicit list, so that a file that slips in or goes missing fails
# at once; lintian judges the package by Debian's rules (any error fails);
# the package is unpacked into a scratch root, not installed, so a
# developer's machine is left alone, and the unpacked program converts the
# unpacked example to the unpacked expected output, byte for byte, with no
# terminal, so that the final key wait ends at once. The version expected
# everywhere is the one CMake was configured with, read from its cache. The
# zip is checked only when a Windows build folder is given, and its program
# runs under Wine in a Wine prefix of the script's own. Both carry the browser
# page as web/build.sh built it (the build's CORVALEN_WEB_PAGE), which the
# tests of the page have checked.
set -euo pipefail

if (($# < 1 || $# > 2)); then
    echo "usage: $0 LINUX_BUILD_DIR [WINDOWS_BUILD_DIR]" >&2
    exit 2
fi
build=$(cd "$1" && pwd)
windows_build=
if (($# == 2)); then windows_build=$(cd "$2" && pwd); fi

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
pass() { echo "ok: $*"; }
# `pass_since N message`: passes when no check failed since the count was N.
pass_since() {
    if ((failures == $1)); then pass "$2"; fi
}

work=$(mktemp -d)
own_wine_prefix=
cleanup() {
    # The Wine server of this run's own prefix, and nothing else, is ended
    # before the prefix is removed under it.
    if [[ -n $own_wine_prefix ]]; then WINEPREFIX=$own_wine_prefix wineserver -k 2> /dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

# A value from a build folder's CMake cache, such as CMAKE_PROJECT_VERSION.
cache_value() {
    sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"
}

# `check_page BUILD PACKAGED WHERE`: the page in a package is the one that
# web/build.sh built (the build's CORVALEN_WEB_PAGE), byte for byte.
check_page() {
    local built
    built=$(cache_value "$1" CORVALEN_WEB_PAGE)
    if [[ ! -f $built ]]; then
        fail "no browser page at $built for $3: build it with web/build.sh first"
    elif cmp -s "$2" "$built"; then
        pass "$3 carries the browser page as built"
    else
        fail "$3's corvalen.html is missing or differs from $built"
    fi
}

needed=(cmake cpack dpkg dpkg-deb dpkg-parsechangelog lintian man file gzip setsid perl python3)
if [[ -n $windows_build ]]; then needed+=(wine); fi
for tool in "${needed[@]}"; do
    command -v "$tool" > /dev/null || { echo "$tool is needed and not installed" >&2; exit 2; }
done

version=$(cache_value "$build" CMAKE_PROJECT_VERSION)
[[ -n $version ]] || { echo "no CMAKE_PROJECT_VERSION in $build/CMakeCache.txt: is it configured?" >&2; exit 2; }
echo "version from CMake: $version"

# ---------------------------------------------------------------- Debian ----
cmake --build "$build" -j2 > "$work/build.log" 2>&1 || { cat "$work/build.log" >&2; exit 1; }
(cd "$build" && cpack -G DEB) > "$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; exit 1; }

arch=$(dpkg --print-architecture)
deb=$build/corvalen_${version}_${arch}.deb
[[ -f $deb ]] || { echo "no package at $deb (Debian's name for it)" >&2; exit 1; }
pass "package named $(basename "$deb")"

# Exactly these entries, owned by root, with these modes.
cat > "$work/expected_contents" <<LIST
drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/bin/
-rwxr-xr-x root/root ./usr/bin/corvalen
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/corvalen/
-rw-r--r-- root/root ./usr/share/corvalen/corvalen.html
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/corvalen/
-rw-r--r-- root/root ./usr/share/doc/corvalen/README.md
drwxr-xr-x root/root ./usr/share/doc/corvalen/bench/
-rw-r--r-- root/root ./usr/share/doc/corvalen/bench/README.md
-rw-r--r-- root/root ./usr/share/doc/corvalen/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/corvalen/copyright
drwxr-xr-x root/root ./usr/share/doc/corvalen/examples/
-rw-r--r-- root/root ./usr/share/doc/corvalen/examples/README.md
-rw-r--r-- root/root ./usr/share/doc/corvalen/examples/answers.txt
-rw-r--r-- root/root ./usr/share/doc/corvalen/examples/check_expected.py
-rw-r--r-- root/root ./usr/share/doc/corvalen/examples/example_plot.png
-rw-r--r-- root/root ./usr/share/doc/corvalen/examples/expected_machine_spectrum_10hz.txt
-rw-r--r-- root/root ./usr/share/doc/corvalen/examples/generate_example.py
-rw-r--r-- root/root ./usr/share/doc/corvalen/examples/machine_spectrum.txt
-rw-r--r-- root/root ./usr/share/doc/corvalen/examples/page_example.png
-rw-r--r-- root/root ./usr/share/doc/corvalen/examples/plot_example.gnuplot
-rw-r--r-- root/root ./usr/share/doc/corvalen/examples/tones.txt
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man1/
-rw-r--r-- root/root ./usr/share/man/man1/corvalen.1.gz
LIST
dpkg-deb --contents "$deb" | awk '{print $1, $2, $6}' | LC_ALL=C sort -k3,3 > "$work/contents"
if diff -u "$work/expected_contents" "$work/contents" > "$work/contents.diff"; then
    pass "contents: exactly the expected files, root-owned, 0755 folders and program, 0644 data"
else
    cat "$work/contents.diff" >&2
    fail "contents differ from the expected list (- expected, + in the package)"
fi

# The control data.
before=$failures
field() { dpkg-deb --field "$deb" "$1"; }
[[ $(field Package) == corvalen ]] || fail "Package is '$(field Package)'"
[[ $(field Version) == "$version" ]] || fail "Version is '$(field Version)', CMake says $version"
[[ $(field Architecture) == "$arch" ]] || fail "Architecture is '$(field Architecture)'"
[[ $(field Section) == science ]] || fail "Section is '$(field Section)'"
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer is '$(field Maintainer)'"
# The dependencies are computed from the binary: without dpkg-shlibdeps CPack
# quietly leaves them out.
[[ $(field Depends) == *libc6* && $(field Depends) == *libstdc++6* ]] ||
    fail "Depends is '$(field Depends)': not computed from the binary (is dpkg-dev installed?)"
description=$(field Description)
[[ $(head -n 1 <<< "$description") == *spectrum* ]] || fail "one-line description: $(head -n 1 <<< "$description")"
(($(wc -l <<< "$description") > 3)) || fail "no long description"
grep -q "vibration and acoustics engineers" <<< "$description" || fail "the description does not say for whom"
homepage=$(cache_value "$build" CORVALEN_HOMEPAGE)
[[ $(field Homepage) == "$homepage" ]] || fail "Homepage is '$(field Homepage)', the cache says '$homepage'"
pass_since "$before" "control data: $(field Package) $(field Version) $(field Architecture), section $(field Section), depends $(field Depends)"

# Debian's own verdict; every tag is shown, errors fail.
# lintian exits 2 when it finds an error (--fail-on), 1 when it could not run.
status=0
lintian --fail-on error --display-info --pedantic "$deb" > "$work/lintian.log" 2>&1 || status=$?
grep -v "running with root privileges" "$work/lintian.log" | sed 's/^/lintian: /' || true
if ((status != 0)) || grep -q '^E:' "$work/lintian.log"; then
    fail "lintian reports errors or could not check the package (status $status)"
else
    pass "lintian: no error"
fi

# Unpacked as it would be installed.
root=$work/root
dpkg-deb -x "$deb" "$root"
program=$root/usr/bin/corvalen
docs=$root/usr/share/doc/corvalen

[[ $(file -b "$program") == *", stripped"* ]] || fail "the program is not stripped: $(file -b "$program")"

check_page "$build" "$root/usr/share/corvalen/corvalen.html" "the package"

# gzip -9n: maximum compression (XFL 2), no name and no time stamp, so that
# the same sources always give the same bytes.
for gz in "$root/usr/share/man/man1/corvalen.1.gz" "$docs/changelog.gz"; do
    header=$(od -An -tx1 -N9 "$gz" | tr -d ' \n')
    [[ $header == 1f8b08000000000002 ]] ||
        fail "${gz#"$root"} is not gzip -9n (header $header)"
done

# The changelog's newest entry is this version: a version bump needs an entry.
gzip -dc "$docs/changelog.gz" > "$work/changelog"
changelog_version=$(dpkg-parsechangelog -l "$work/changelog" -S Version)
[[ $changelog_version == "$version" ]] ||
    fail "the changelog's newest entry is $changelog_version, the package is $version"

# Every file of the example that an installed document names, and every
# file it links to, the plot it shows included, is installed with it.
source_dir=$(cache_value "$build" corvalen_SOURCE_DIR)
if python3 "$source_dir/tests/packages/check_doc_references.py" --source-examples "$source_dir/examples" \
    --root "$docs" README.md bench/README.md examples/README.md > "$work/references.log" 2>&1; then
    pass "$(cat "$work/references.log")"
else
    cat "$work/references.log" >&2
    fail "an installed document names a file that the package does not install"
fi

head -n 1 "$docs/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "copyright is not in the machine-readable format"
# Its licence is the repository's LICENSE: the holder in the Copyright field,
# the text in the Expat paragraph, each line indented, " ." for an empty one.
{
    sed -n '1s/^Copyright /Copyright: /p' "$source_dir/LICENSE"
    sed '1,2d; s/^$/./; s/^/ /' "$source_dir/LICENSE"
} > "$work/licence_expected"
{
    grep -m 1 '^Copyright: ' "$docs/copyright"
    sed -n '/^License: Expat$/,$p' "$docs/copyright" | sed -n '/^ /p'
} > "$work/licence_packaged"
if diff -u "$work/licence_expected" "$work/licence_packaged" > "$work/licence.diff"; then
    pass "copyright: the holder and the text of LICENSE"
else
    cat "$work/licence.diff" >&2
    fail "copyright does not carry LICENSE (- LICENSE, + copyright)"
fi

# The manual page renders through man without a single warning, and its
# title line carries the version.
before=$failures
man_page=$root/usr/share/man/man1/corvalen.1.gz
MANWIDTH=80 man --warnings -l "$man_page" > "$work/man.txt" 2> "$work/man.err" || fail "man -l failed on the page"
if [[ -s $work/man.err ]]; then
    cat "$work/man.err" >&2
    fail "man -l warns about ${man_page#"$root"}"
fi
grep -q "Corvalen $version" "$work/man.txt" || fail "the rendered page does not name version $version"
grep -q '^NAME' "$work/man.txt" || fail "the rendered page has no NAME section"
pass_since "$before" "manual page renders with man -l, no warnings, version $version"

# The example, as a user runs it from a copy of the installed folder: with no
# controlling terminal the final key wait ends at once.
cp -r "$docs/examples" "$work/example"
output_name=$(sed -n 5p "$work/example/answers.txt")
status=0
(cd "$work/example" && setsid -w "$program" < answers.txt > console.txt) || status=$?
[[ $status -eq 0 ]] || fail "the example run ended with status $status"
if cmp "$work/example/$output_name" "$work/example/expected_machine_spectrum_10hz.txt"; then
    pass "the installed program converts the installed example to the expected bytes"
else
    fail "the example's output differs from expected_machine_spectrum_10hz.txt"
fi
grep -q "Calculation complete" "$work/example/console.txt" || fail "the example run did not complete"

# --------------------------------------------------------------- Windows ----
# `copy` is `original` with every line feed turned into CR-LF, nothing else.
is_crlf_copy_of() {
    perl -pe 's/\r?\n/\r\n/' "$2" | cmp -s - "$1"
}

if [[ -n $windows_build ]]; then
    windows_version=$(cache_value "$windows_build" CMAKE_PROJECT_VERSION)
    [[ $windows_version == "$version" ]] || fail "the Windows build has version $windows_version"
    cmake --build "$windows_build" -j2 > "$work/wbuild.log" 2>&1 || { cat "$work/wbuild.log" >&2; exit 1; }
    (cd "$windows_build" && cpack -G ZIP) > "$work/wcpack.log" 2>&1 || { cat "$work/wcpack.log" >&2; exit 1; }
    zips=("$windows_build"/corvalen-"$version"-*.zip)
    [[ ${#zips[@]} -eq 1 && -f ${zips[0]} ]] || { echo "not one zip for $version: ${zips[*]}" >&2; exit 1; }
    zip=${zips[0]}
    top=$(basename "$zip" .zip)
    pass "zip named $(basename "$zip")"

    cat > "$work/expected_zip" <<LIST
$top/LICENSE.txt
$top/README.txt
$top/THIRD-PARTY-NOTICES.txt
$top/corvalen.exe
$top/corvalen.html
$top/examples/answers.txt
$top/examples/expected_machine_spectrum_10hz.txt
$top/examples/machine_spectrum.txt
LIST
    # cmake's own archive tool reads zips, so no unzip is needed.
    cmake -E tar tf "$zip" | grep -v '/$' | LC_ALL=C sort > "$work/zip_contents"
    if diff -u "$work/expected_zip" "$work/zip_contents" > "$work/zip.diff"; then
        pass "zip: corvalen.exe, the browser page, README.txt, the licence, the third-party notices and the three example files"
    else
        cat "$work/zip.diff" >&2
        fail "the zip's files differ from the expected list (- expected, + in the zip)"
    fi

    mkdir "$work/unzipped"
    (cd "$work/unzipped" && cmake -E tar xf "$zip")
    unzipped=$work/unzipped/$top
    source_dir=$(cache_value "$windows_build" corvalen_SOURCE_DIR)
    check_page "$windows_build" "$unzipped/corvalen.html" "the zip"

    before=$failures
    # The zip's README is the one written for Windows users; beside it, the
    # licence and the notices of the code linked into corvalen.exe. All in
    # plain ASCII that Notepad and `type` show alike, in lines that fit a console.
    is_crlf_copy_of "$unzipped/README.txt" "$source_dir/packaging/windows/README.txt" ||
        fail "README.txt is not packaging/windows/README.txt with CR-LF"
    is_crlf_copy_of "$unzipped/LICENSE.txt" "$source_dir/LICENSE" || fail "LICENSE.txt is not LICENSE with CR-LF"
    is_crlf_copy_of "$unzipped/THIRD-PARTY-NOTICES.txt" "$source_dir/packaging/windows/THIRD-PARTY-NOTICES.txt" ||
        fail "THIRD-PARTY-NOTICES.txt is not packaging/windows/THIRD-PARTY-NOTICES.txt with CR-LF"
    for name in README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt; do
        [[ -f $unzipped/$name ]] || continue
        LC_ALL=C grep -n $'[^\r -~]' "$unzipped/$name" >&2 && fail "$name holds bytes outside printable ASCII"
        tr -d '\r' < "$unzipped/$name" | awk 'length > 79 { print "line " NR " is " length " characters"; bad = 1 }
            END { exit bad }' >&2 || fail "$name has lines too long for a console"
    done
    for name in answers.txt machine_spectrum.txt expected_machine_spectrum_10hz.txt; do
        is_crlf_copy_of "$unzipped/examples/$name" "$source_dir/examples/$name" ||
            fail "examples/$name is not the example with CR-LF"
    done
    pass_since "$before" "text files have CR-LF line ends and otherwise the example's bytes"

    # The program from the zip, under Wine in a prefix of this run's own,
    # set up as the Windows tests set up theirs.
    own_wine_prefix=$work/wine
    status=0
    (cd "$unzipped/examples" &&
        setsid -w sh "$source_dir/tests/windows/wine_run.sh" "$own_wine_prefix" ../corvalen.exe \
            < answers.txt > console.txt 2>> "$work/wine.err") || status=$?
    if ((status != 0)); then
        cat "$work/wine.err" >&2
        fail "corvalen.exe ended the example with status $status"
    fi
    output_name=$(tr -d '\r' < "$unzipped/examples/answers.txt" | sed -n 5p)
    if cmp "$unzipped/examples/$output_name" "$unzipped/examples/expected_machine_spectrum_10hz.txt"; then
        pass "corvalen.exe from the zip converts the example to the expected CR-LF bytes under Wine"
    else
        fail "corvalen.exe's output differs from the CR-LF expected output"
    fi

    # What README.txt tells a Windows user to open or compare is there.
    if python3 "$source_dir/tests/packages/check_doc_references.py" --source-examples "$source_dir/examples" \
        --root "$unzipped" README.txt > "$work/zip_references.log" 2>&1; then
        pass "$(cat "$work/zip_references.log")"
    else
        cat "$work/zip_references.log" >&2
        fail "README.txt names a file that the zip does not hold"
    fi
else
    echo "no Windows build folder given: the zip is not checked"
fi

if ((failures > 0)); then
    echo "$failures package check(s) failed" >&2
    exit 1
fi
echo "packages checked: $(basename "$deb")${windows_build:+, $(basename "$zip")}"
