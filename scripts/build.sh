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
if [ ! -f "build/$preset/CMakeCache.txt" ]; then
    cmake --preset "$preset" >/dev/null
fi
cmake --build --preset "$preset" "$@"
