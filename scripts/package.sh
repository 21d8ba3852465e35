#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package from a copy of the tree (dpkg-buildpackage writes
# beside the source, so never in the working tree itself) and checks it with
# lintian: no error and no warning. The package lands in build-deb/.
#   scripts/package.sh [dpkg-buildpackage options]     e.g. -Pnocheck
set -euo pipefail
cd "$(dirname "$0")/.."
out=$PWD/build-deb
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/tomepeek"
git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$scratch/tomepeek"
(cd "$scratch/tomepeek" && dpkg-buildpackage -us -uc -b "$@")
lintian --fail-on error,warning "$scratch"/*.changes
# The package's own files run: the viewer answers, the tool takes the sample
# apart and makes it again byte for byte.
root=$scratch/root
dpkg-deb -x "$scratch"/tomepeek_*.deb "$root"
status=0
"$root/usr/bin/tomepeek" </dev/null >/dev/null 2>&1 || status=$?
[ "$status" -eq 2 ] || { echo "package: the installed viewer did not show its usage (status $status)" >&2; exit 1; }
sample=$root/usr/share/tomepeek/tomepeek.hlp
"$root/usr/bin/tomepeek-hlp" text "$sample" "$scratch/sample.txt"
"$root/usr/bin/tomepeek-hlp" make "$scratch/sample.txt" "$scratch/sample.hlp"
cmp "$sample" "$scratch/sample.hlp"
mkdir -p "$out"
rm -f "$out"/*.deb
cp "$scratch"/*.deb "$out"/
ls "$out"/*.deb
