#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages a task needs, only those that are missing.
#   scripts/install-deps.sh build   what building the program and viewing the sample need
#   scripts/install-deps.sh [test]  that, and what the tests, lint, fuzzing, benchmark and package need
set -euo pipefail
build=(cmake ninja-build g++ pkgconf python3 libncurses-dev libicu-dev libansilove-dev)
test=(valgrind strace clang clang-16 libclang-rt-16-dev clang-format clang-tidy-16 libgtest-dev libpng-dev tmux
      screen less debhelper lintian devscripts man-db xvfb xterm x11-apps x11-utils xdotool ncurses-term ansilove
      chromium-headless-shell fonts-dejavu-core)
case ${1:-test} in
    build) packages=("${build[@]}") ;;
    test) packages=("${build[@]}" "${test[@]}") ;;
    *) echo "usage: scripts/install-deps.sh [build|test]" >&2; exit 2 ;;
esac
missing=()
for package in "${packages[@]}"; do
    dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
if [ "${1:-test}" = test ]; then
    # node and npm run xterm.js in the end-to-end tests; any install on PATH will do.
    command -v node >/dev/null || missing+=(nodejs)
    command -v npm >/dev/null || missing+=(npm)
fi
if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    if [ "$(id -u)" -ne 0 ]; then sudo=sudo; else sudo=; fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
