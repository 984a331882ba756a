#!/bin/bash
# Makes the release folder dist/: the 32-bit msCorvane.dll (stripped), the
# user README, corvane.exe (64-bit, static, stripped) with its Windows
# readme, and a zip of all four.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh" windows >/dev/null
"$top/scripts/build.sh" win32 -j "$(nproc)" --target msCorvane
"$top/scripts/build.sh" win64 -j "$(nproc)" --target corvane
dist=$top/dist
rm -rf "$dist"
mkdir -p "$dist"
i686-w64-mingw32-strip -o "$dist/msCorvane.dll" "$top/build/win32/msCorvane.dll"
sed 's/$/\r/' "$top/docs/user-readme.txt" >"$dist/README.txt"
x86_64-w64-mingw32-strip -o "$dist/corvane.exe" "$top/build/win64/corvane.exe"
sed 's/$/\r/' "$top/docs/corvane-windows.txt" >"$dist/corvane-README.txt"
(cd "$dist" && cmake -E tar cf msCorvane.zip --format=zip msCorvane.dll README.txt corvane.exe corvane-README.txt)
echo "dist: $(cd "$dist" && printf '%s ' *)"
