#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What a packager's plain configure gets: exactly their optimisation options,
# no GoogleTest needed without the tests, a dynamically linked PIE program,
# hardened as the distribution's flags ask through the README's recipe, and
# manual pages that name the prefix installed to, also when it is given only
# at the install. Besides: the tuned release program is hardened too, and
# Debian 12's default compiler, clang 14, builds everything and passes the
# unit tests.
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

echo "== the README's packager recipe with Debian's flags: it builds, passes and installs, and hardening-check finds nothing missing"
# The recipe as the README gives it, run in a scratch folder on this tree.
recipe=$(sed -n '/^### For packagers/,/^## /s/^    //p' "$source/README.md" | sed 's/-S \. /-S "$source" /')
grep -q 'cmake -S "$source"' <<<"$recipe" || fail "no packager's recipe found in the README"
mkdir "$scratch/recipe"
(
    cd "$scratch/recipe"
    eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
    eval "$recipe" >"$scratch/recipe.log" 2>&1 || { tail -n 20 "$scratch/recipe.log" >&2; exit 1; }
    # Only what the flags ask for: Debian 12's have no -fcf-protection.
    unasked=()
    [[ " $CXXFLAGS " == *" -fcf-protection "* ]] || unasked+=(--nocfprotection)
    hardening-check "${unasked[@]}" b/tomepeek >"$scratch/hardening.log" 2>&1 ||
        { cat "$scratch/hardening.log" >&2; exit 1; }
    [ -x root/usr/bin/tomepeek ] || { echo "the recipe installed no program" >&2; exit 1; }
) || fail "the README's packager recipe with dpkg-buildflags' flags does not give a hardened program"

# The program's own calls (in the tomepeek namespace) to a routine, counted.
own_calls() {
    objdump -d --no-show-raw-insn -C "$1" |
        awk -v routine="$2" '/^[0-9a-f]+ <.*>:$/ { own = index($0, "tomepeek::") > 0 }
                             own && $0 ~ "call.*<" routine ">" { n++ } END { print n + 0 }'
}

echo "== the tuned release program, hardened as far as static-pie allows"
tuned=$scratch/tuned
if (cd "$source" && cmake --preset build-release -B "$tuned" >/dev/null) &&
    cmake --build "$tuned" --parallel "$(nproc)" --target tomepeek >"$scratch/tuned.log" 2>&1; then
    # hardening-check reads only dynamic symbols, which a static program has none of.
    (($(own_calls "$tuned/tomepeek" __stack_chk_fail) > 0)) || fail "the release program has no stack protector"
    (($(own_calls "$tuned/tomepeek" "_+[a-z]+_chk") > 0)) || fail "the release program has no fortified calls"
    readelf -lW "$tuned/tomepeek" | grep -q GNU_RELRO || fail "the release program has no read-only relocations"
    readelf -dW "$tuned/tomepeek" | grep -q "FLAGS.*BIND_NOW" || fail "the release program does not bind at start"
else
    tail -n 20 "$scratch/tuned.log" >&2
    fail "the tuned release program does not build"
fi

echo "== clang 14, Debian 12's default: builds the program and its tests, and passes the unit tests"
oldest=$scratch/clang-14
if cmake -S "$source" -B "$oldest" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DTOMEPEEK_WERROR=ON >"$scratch/clang-14.log" 2>&1 &&
    cmake --build "$oldest" --parallel "$(nproc)" >>"$scratch/clang-14.log" 2>&1; then
    ctest --test-dir "$oldest" -L unit -j "$(nproc)" >"$scratch/clang-14-tests.log" 2>&1 ||
        { tail -n 30 "$scratch/clang-14-tests.log" >&2; fail "clang 14's build fails its unit tests"; }
else
    grep -m 10 "error:" "$scratch/clang-14.log" >&2 || tail -n 20 "$scratch/clang-14.log" >&2
    fail "clang 14 does not build the program and its tests"
fi

((failed == 0)) && echo "build tests passed"
