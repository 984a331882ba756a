#!/bin/bash
# Configures (once) and builds one of the builds under build/.
# Usage: scripts/build.sh native|asan|fuzz|win32|win64 [cmake --build args...]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
kind=$1; shift
dir=$top/build/$kind
common=(-G Ninja -S "$top" -B "$dir" -DCORVANE_REALDATA="$top/../shared/realdata" -DCORVANE_WERROR=ON)
case $kind in
    native) args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
    asan)   args=(-DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=ON) ;;
    fuzz)   args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_FUZZ=ON
                  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
    win32)  args=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-i686.cmake"
                  "-DCMAKE_CROSSCOMPILING_EMULATOR=$top/scripts/wine/run.sh;32") ;;
    win64)  args=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-x86_64.cmake"
                  "-DCMAKE_CROSSCOMPILING_EMULATOR=$top/scripts/wine/run.sh;64") ;;
    *) echo "unknown build: $kind" >&2; exit 2 ;;
esac
# A compiler cache, when this machine has one, shared by every checkout that
# sits beside this one (paths below the parent folder are hashed relatively).
if command -v ccache >/dev/null; then
    common+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$top")}
fi
if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake "${common[@]}" "${args[@]}" >/dev/null
fi
cmake --build "$dir" "$@"
