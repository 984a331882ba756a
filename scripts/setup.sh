#!/bin/bash
# Installs what the builds and tests need on a fresh Debian machine, and
# only what is missing. Usage: scripts/setup.sh native|windows|all
#   native   compilers, CMake, ccache, GoogleTest, DevIL, libjpeg-turbo, libpng, libdeflate, libsquish, stb, assimp, CLI11, OSMesa, qhull,
#            xmllint, the shell script checker, and dpkg-dev (which unpacks the Debian sources of corvane.exe's libraries)
#   windows  mingw-w64, Wine (32- and 64-bit), qemu-user 10 from bookworm-backports
#            and its registration for 32-bit programs (see scripts/wine/)
set -eu -o pipefail
here=$(cd "$(dirname "$0")" && pwd)
what=${1:-all}
export DEBIAN_FRONTEND=noninteractive

native_pkgs="g++ clang libclang-rt-14-dev cmake ninja-build make ccache pkg-config googletest libgtest-dev libgmock-dev
 libbenchmark-dev libdevil-dev libturbojpeg0-dev libjpeg62-turbo-dev libassimp-dev libtinygltf-dev libcli11-dev libosmesa6-dev
 python3-pil libpng-dev libdeflate-dev libsquish-dev libstb-dev dpkg-dev xz-utils nlohmann-json3-dev shellcheck libxml2-utils libqhull-dev"
# Node.js and npm run the glTF validator; a machine whose Node.js comes from
# elsewhere (NodeSource's package holds npm itself, and conflicts with
# Debian's npm) keeps its own.
command -v node >/dev/null || native_pkgs="$native_pkgs nodejs"
command -v npm >/dev/null || native_pkgs="$native_pkgs npm"

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

missing_of() {
    local missing=
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing="$missing $p"
    done
    echo "$missing"
}

if [ "$what" = native ] || [ "$what" = all ]; then
    # shellcheck disable=SC2086
    missing=$(missing_of $native_pkgs)
    if [ -n "$missing" ]; then
        echo "setup: installing Debian packages:$missing"
        as_root "$here/apt-get-waiting.sh" update -qq
        # shellcheck disable=SC2086
        as_root "$here/apt-get-waiting.sh" install -y -qq --no-install-recommends $missing >/dev/null
    fi
fi

if [ "$what" = windows ] || [ "$what" = all ]; then
    # mingw-w64, Wine, qemu-user >= 8 and binfmt; prints WT_32BIT=global|private|none
    # last, and fails when a package could not be installed.
    as_root bash "$here/wine/ci-setup.sh" | tee "${TMPDIR:-/tmp}/corvane-wine-setup.log" | tail -1
fi
