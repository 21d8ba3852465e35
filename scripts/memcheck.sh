#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The unit tests and the program itself under valgrind memcheck: no invalid
# access, no use of uninitialised memory, no leak on the paths that end
# normally. Two groups stay with the sanitizer build instead: valgrind runs
# long double arithmetic in 64 bits, not the x87's 80 (StoreReal), and it
# does not know the terminal's session ioctl the pty tests rely on
# (TtyTerminal).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
memcheck=(valgrind --error-exitcode=9 --leak-check=full --errors-for-leak-kinds=definite,indirect
          --suppressions=tests/valgrind.supp -q)

echo "== memcheck: unit tests"
for suite in console terminal helpfile cmdline viewer hlp; do
    "${memcheck[@]}" "$build/tests/tomepeek_${suite}_tests" \
        --gtest_filter='-TtyTerminal.*:StoreReal.*' >/dev/null
done

echo "== memcheck: the program, headless, on each way it ends"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
run() {  # expected-status keys args...
    local expected=$1 keys=$2; shift 2
    local status=0
    printf "$keys" | setsid -w "${memcheck[@]}" "$build/tomepeek" "$@" >"$scratch/out" 2>"$scratch/err" ||
        status=$?
    if [ "$status" -ne "$expected" ]; then
        echo "memcheck: tomepeek $* ended with $status, not $expected" >&2
        cat "$scratch/err" >&2
        exit 1
    fi
}
run 0 ' \033[5~  \033' "$build/tomepeek.hlp" 20   # paging, then Esc
run 0 '          ' "$build/tomepeek.hlp" 23        # to the end of the file
run 2 '' "$build/tomepeek.hlp"                      # usage text
run 1 '' "$build/tomepeek.hlp" 1E39                 # run-time error report

echo "== memcheck: the help-file tool's picture"
"${memcheck[@]}" "$build/tomepeek-hlp" picture "$build/tomepeek.hlp" "$scratch/screen.png" --page 2
echo "memcheck clean"
