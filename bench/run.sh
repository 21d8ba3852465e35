#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Benchmarks the viewer beside less -X -S and cat in an 80x25 pseudo-terminal.
#   bash bench/run.sh [--quick] [--json FILE] [--clean] [--colours direct|256|16|none]
# Builds the tuned release program in build-bench/ and, beside it in build-bench/plain/, the
# plain dynamic program a distribution builds (its default flags where dpkg-buildflags is
# there); fixtures go to build-bench/fixtures
# (about 0.6 GB in the full run, a sparse 4 GiB file besides) and are reused;
# --clean removes them after the run. --quick (CI) takes under a minute and
# skips the 1,000,000 and 2,000,000 record files; no figure is asserted.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/build-bench
args=()
clean=0
while (($#)); do
    case $1 in
        --quick) args+=(--quick) ;;
        --json) args+=(--json "$(realpath -m "$2")"); shift ;;
        --colours) args+=(--colours "$2"); shift ;;
        --clean) clean=1 ;;
        *) echo "usage: bash bench/run.sh [--quick] [--json FILE] [--clean] [--colours FORM]" >&2
           exit 2 ;;
    esac
    shift
done
(cd "$root" && cmake --preset build-bench >/dev/null && cmake --build --preset build-bench >/dev/null)
if command -v dpkg-buildflags >/dev/null; then
    cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
    ldflags=$(dpkg-buildflags --get LDFLAGS)
else
    cxxflags="-O2 -g" ldflags=
fi
cmake -S "$root" -B "$out/plain" -G Ninja -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$out/plain" --target tomepeek >/dev/null
cc -O2 -o "$out/floor" "$root/bench/floor.c"
# The same floor made to load the shared C++ library, which it does not use.
c++ -x c++ -O2 -o "$out/floor-c++" "$root/bench/floor.c" -Wl,--no-as-needed -lstdc++
python3 "$root/bench/bench.py" --viewer "$out/tomepeek" --dynamic "$out/plain/tomepeek" --floor "$out/floor" \
    --cxx-floor "$out/floor-c++" \
    --work "$out/fixtures" "${args[@]}"
if ((clean)); then rm -rf "$out/fixtures"; fi
