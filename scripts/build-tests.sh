#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What a packager's plain configure gets: exactly their optimisation options,
# no GoogleTest needed without the tests, a dynamically linked PIE program,
# and manual pages that name the prefix installed to, also when it is given
# only at the install.
#   scripts/build-tests.sh [source folder]     (default: this tree)
set -euo pipefail
source=$(realpath "${1:-$(dirname "$0")/..}")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

# The -O options of every compile command, one set per line.
optimisations() {
    python3 - "$1/compile_commands.json" <<'PY'
import json, shlex, sys
for entry in json.load(open(sys.argv[1])):
    print(" ".join(word for word in shlex.split(entry["command"]) if word.startswith("-O")))
PY
}

echo "== packager flags: CMAKE_BUILD_TYPE=None with -O1 -g"
cmake -S "$source" -B "$scratch/none" -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS="-O1 -g" \
    -DBUILD_TESTING=OFF >/dev/null
others=$(optimisations "$scratch/none" | sort -u | grep -vx -- "-O1" || true)
[ -z "$others" ] || fail "a None build compiles with options beyond the packager's -O1: $others"

echo "== Release, without the tests and without GoogleTest, installed under a prefix"
release=$scratch/release prefix=$scratch/prefix
if cmake -S "$source" -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >"$scratch/configure.log" 2>&1 &&
    cmake --build "$release" >"$scratch/build.log" 2>&1; then
    others=$(optimisations "$release" | sort -u | grep -vx -- "-O3" || true)
    [ -z "$others" ] || fail "a Release build compiles with options beyond CMake's -O3: $others"
    readelf -lW "$release/tomepeek" | grep -q "Requesting program interpreter" ||
        fail "the program is not linked dynamically"
    readelf -dW "$release/tomepeek" | grep -q "FLAGS_1.*PIE" || fail "the program is not PIE"
    cmake --install "$release" --prefix "$prefix" >/dev/null
    page=$(man -l "$prefix/share/man/man1/tomepeek.1" 2>/dev/null || cat "$prefix/share/man/man1/tomepeek.1")
    grep -qF "$prefix/share/tomepeek/tomepeek.hlp" <<<"$page" ||
        fail "the manual page does not name the sample under $prefix"
    [ -f "$prefix/share/tomepeek/tomepeek.hlp" ] || fail "the sample is not installed under $prefix"
    [ -x "$prefix/bin/tomepeek-hlp" ] || fail "the help-file tool is not installed under $prefix"
else
    tail -n 20 "$scratch"/*.log >&2
    fail "the program does not build without the tests and GoogleTest"
fi

((failed == 0)) && echo "build tests passed"
