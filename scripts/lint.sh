#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The formatting and static checks: clang-format must change nothing and
# clang-tidy must find nothing, over the program, its tests and its fuzz
# targets. Needs a configured build folder (compile commands), by default
# build/; the fuzz targets' commands come from the fuzz preset, configured
# here if it is not yet.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
files=$(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'fuzz/*.cpp' 'fuzz/*.h' 'bench/*.cpp')
echo "== licence lines"
unlicensed=$(git ls-files '*.cpp' '*.h' '*.c' '*.py' '*.sh' '*.js' '*CMakeLists.txt' '*.h.in' 'docs/*.1.in' |
    while read -r file; do head -n 3 "$file" | grep -q 'SPDX-License-Identifier: MIT' || echo "$file"; done)
if [ -n "$unlicensed" ]; then
    echo "no SPDX-License-Identifier line near the top of:" $unlicensed >&2
    exit 1
fi
echo "== clang-format"
clang-format --dry-run -Werror $files
echo "== clang-tidy"
[ -f build-fuzz/compile_commands.json ] || cmake --preset build-fuzz >/dev/null
git ls-files 'src/*.cpp' 'tests/*.cpp' | xargs -P "$(nproc)" -n 2 clang-tidy-16 -p "$build" --quiet 2>/dev/null
git ls-files 'fuzz/*.cpp' | xargs -P "$(nproc)" -n 1 clang-tidy-16 -p build-fuzz --quiet 2>/dev/null
echo "lint clean"
