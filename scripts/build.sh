#!/bin/bash
# Configures (once) and builds one of the CMake presets of CMakePresets.json
# into build/PRESET. Usage: scripts/build.sh native|asan|tsan|fuzz|win32|win64 [cmake --build args...]
# (the fuzz preset builds the fuzzers and their seed program only, tsan the
# converter and the test programs).
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
preset=$1
shift
cd "$top"
configure=()
if [ "$preset" = win64 ]; then
    # corvane.exe's libraries, built once into a cache outside the clone.
    thirdparty=$("$top/scripts/thirdparty-windows.sh" | tail -1)
    configure=(-DCORVANE_THIRDPARTY="$thirdparty")
    grep -qxF "CORVANE_THIRDPARTY:PATH=$thirdparty" "build/$preset/CMakeCache.txt" 2>/dev/null ||
        rm -f "build/$preset/CMakeCache.txt"
fi
if [ ! -f "build/$preset/CMakeCache.txt" ]; then
    cmake --preset "$preset" "${configure[@]}" >/dev/null
fi
cmake --build --preset "$preset" "$@"
