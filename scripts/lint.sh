#!/usr/bin/env bash
# The formatting and static checks: clang-format must change nothing and
# clang-tidy must find nothing. Needs a configured build folder (compile
# commands), by default build/.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
files=$(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'fuzz/*.cpp' 'bench/*.cpp')
echo "== clang-format"
clang-format --dry-run -Werror $files
echo "== clang-tidy"
git ls-files 'src/*.cpp' | xargs -P "$(nproc)" -n 2 clang-tidy-16 -p "$build" --quiet 2>/dev/null
echo "lint clean"
