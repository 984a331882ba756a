#!/bin/bash
# Makes the release folder dist/: the 32-bit msCorvane.dll (stripped), the
# user README, and a zip of both.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh" windows >/dev/null
"$top/scripts/build.sh" win32 -j "$(nproc)" --target msCorvane
dist=$top/dist
rm -rf "$dist"
mkdir -p "$dist"
i686-w64-mingw32-strip -o "$dist/msCorvane.dll" "$top/build/win32/msCorvane.dll"
sed 's/$/\r/' "$top/docs/user-readme.txt" >"$dist/README.txt"
(cd "$dist" && cmake -E tar cf msCorvane.zip --format=zip msCorvane.dll README.txt)
echo "dist: $(cd "$dist" && printf '%s ' *)"
