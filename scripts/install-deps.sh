#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages a task needs, only those that are missing.
#   scripts/install-deps.sh build   what building the program and viewing the sample need
#   scripts/install-deps.sh [test]  that, and what the tests, lint, fuzzing, benchmark and package need
# While another package manager holds its lock (a fresh machine's automatic
# updates), waits for it, at most TOMEPEEK_APT_LOCK_WAIT seconds (default 600).
# apt-get's own output is shown only when it fails.
set -euo pipefail
build=(cmake ninja-build g++ pkgconf python3 libncurses-dev libicu-dev libansilove-dev)
test=(valgrind strace clang clang-14 clang-16 libclang-rt-16-dev clang-format clang-tidy-16 libgtest-dev libpng-dev
      tmux screen less debhelper lintian devscripts man-db groff-base xvfb xterm x11-apps x11-utils xdotool
      ncurses-term ansilove chromium-headless-shell fonts-dejavu-core)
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
((${#missing[@]})) || exit 0

lock_wait=${TOMEPEEK_APT_LOCK_WAIT:-600}
if [ "$(id -u)" -ne 0 ]; then sudo=sudo; else sudo=; fi
log=$(mktemp)
watcher=
trap 'if [ -n "$watcher" ]; then kill "$watcher" 2>/dev/null || true; fi; rm -f "$log"' EXIT

# Says once, as soon as apt-get finds a lock held, that it waits for it.
say_when_waiting() {
    until grep -q "Could not get lock" "$log"; do sleep 0.2; done
    local holder
    holder=$(grep -o -m 1 "held by process [0-9]* ([^)]*)" "$log" || true)
    echo "another package manager holds its lock${holder:+ ($holder)}; waiting for it, at most $lock_wait s" >&2
}

# apt-get, its output into the log. apt-get waits for dpkg's lock itself but
# gives up at once on the package lists' lock, so that is tried again, until
# lock_wait seconds have passed since the first try.
deadline=$((SECONDS + lock_wait))
apt_get() {
    local status left
    while :; do
        status=0 left=$((deadline > SECONDS ? deadline - SECONDS : 0))
        $sudo env DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout="$left" "$@" >>"$log" 2>&1 ||
            status=$?
        if ((status == 0 || SECONDS >= deadline)) || ! tail -n 3 "$log" | grep -q "Could not get lock"; then
            return "$status"
        fi
        sleep 1
    done
}

echo "installing: ${missing[*]}"
say_when_waiting &
watcher=$!
status=0
apt_get update && apt_get install -y "${missing[@]}" || status=$?
if ((status != 0)); then
    cat "$log" >&2
    echo "install-deps: apt-get failed (status $status); its output is above" >&2
    exit "$status"
fi
