#!/bin/bash
# Builds the third-party libraries that corvane.exe links, for 64-bit Windows
# with mingw-w64, from Debian's own source packages at pinned versions:
# static, and only the parts the converter uses. Prints the folder they are
# installed in (include/, lib/) as its last line.
#
# Usage: scripts/thirdparty-windows.sh
#
# The result is kept in a cache outside the clone (CORVANE_THIRDPARTY_CACHE,
# default ~/.cache/corvane-thirdparty), in a folder named by a hash of the
# pinned versions, the compiler's version and this script: a second run, or
# another checkout, finds it and returns at once. Sources are fetched with a
# private apt configuration (its own source list and state under the cache),
# so the system's sources stay as they are.
set -eu -o pipefail
cache=${CORVANE_THIRDPARTY_CACHE:-$HOME/.cache/corvane-thirdparty}
host=x86_64-w64-mingw32
cc=$host-gcc-posix
cxx=$host-g++-posix
jobs=${CORVANE_THIRDPARTY_JOBS:-2}

# Source package=version, as the configured Debian mirror serves them. zlib
# (with its minizip) is only for assimp's archive reader and decompressor,
# which its importers use and assimp cannot be built without: no importer is
# built, and none of zlib is linked into corvane.exe (its test checks the
# symbols). The mirror serves bookworm's 1.2.13.dfsg-1, not the security
# update 1.2.13.dfsg-1+deb12u1, whose one fix is in minizip's zip writer
# (zip.c), which is not compiled here.
packages=(
    libsquish=1.15-3
    libdeflate=1.14-1
    libjpeg-turbo=1:2.1.5-2
    libstb=0.0~git20220908.8b5f1f3+ds-1
    cli11=2.1.2+ds-1
    nlohmann-json3=3.11.2-2
    tinygltf=2.7.0+dfsg-2
    qhull=2020.2-5
    zlib=1:1.2.13.dfsg-1
    assimp=5.2.5~ds0-1
)
# Header-only packages whose source the mirror does not serve: their Debian
# package holds the very headers, unpacked without installing.
header_debs=(
    libutfcpp-dev=3.2.3-1
)

command -v "$cxx" >/dev/null || { echo "thirdparty: $cxx is missing (scripts/setup.sh windows installs it)" >&2; exit 1; }
key=$( { printf "%s\n" "${packages[@]}" "${header_debs[@]}"; "$cxx" --version | head -1; cmake --version | head -1; cat "$0"; } |
      sha256sum | cut -c1-16)
prefix=$cache/win64-$key
if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9 # one build at a time; a second caller then finds it done
if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi
started=$(date +%s)

# ---- sources, through a private apt configuration ----------------------------
apt_dir=$cache/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$cache/sources"
mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -1)
mirror=${mirror:-http://deb.debian.org/debian}
security=${mirror%/debian}/debian-security
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
cat >"$apt_dir/sources.list" <<EOF
deb-src [signed-by=$keyring] $mirror bookworm main
deb-src [signed-by=$keyring] $mirror bookworm-updates main
deb-src [signed-by=$keyring] $security bookworm-security main
EOF
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
          -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o APT::Sandbox::User=root -qq)
fetch=()
for p in "${packages[@]}"; do
    name=${p%%=*} version=${p#*=}
    ls "$cache/sources/${name}_${version#*:}.dsc" >/dev/null 2>&1 || fetch+=("$p")
done
for p in "${header_debs[@]}"; do
    name=${p%%=*} version=${p#*=}
    ls "$cache/sources/${name}_${version#*:}"_*.deb >/dev/null 2>&1 ||
        (cd "$cache/sources" && apt-get -o APT::Sandbox::User=root -qq download "$p" >&2)
done
if [ ${#fetch[@]} -gt 0 ]; then
    echo "thirdparty: fetching Debian sources: ${fetch[*]}" >&2
    apt-get "${apt_opts[@]}" update
    (cd "$cache/sources" && apt-get "${apt_opts[@]}" source --download-only "${fetch[@]}" >&2)
fi

work=$(mktemp -d "$cache/build.XXXXXX")
trap 'rm -rf "$work" "$prefix.part"' EXIT
stage=$prefix.part
rm -rf "$stage"
mkdir -p "$stage/include" "$stage/lib"
unpack() { # name version -> prints the unpacked folder
    local dsc=$cache/sources/${1}_${2#*:}.dsc
    (cd "$work" && dpkg-source -q -x "$dsc" "$1" >/dev/null 2>&1) || { echo "thirdparty: cannot unpack $dsc" >&2; exit 1; }
    echo "$work/$1"
}
version_of() { local p; for p in "${packages[@]}"; do [ "${p%%=*}" = "$1" ] && echo "${p#*=}"; done; }

toolchain=$work/toolchain.cmake
cat >"$toolchain" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $cc)
set(CMAKE_CXX_COMPILER $cxx)
set(CMAKE_RC_COMPILER $host-windres)
set(CMAKE_FIND_ROOT_PATH $stage /usr/$host)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
cmake_build() { # source-folder build-folder cmake-options...
    local src=$1 build=$2
    shift 2
    cmake -S "$src" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$stage" -DBUILD_SHARED_LIBS=OFF "$@" >"$build.log" 2>&1 ||
        { tail -30 "$build.log" >&2; exit 1; }
    if ! cmake --build "$build" -j "$jobs" >>"$build.log" 2>&1 || ! cmake --install "$build" >>"$build.log" 2>&1; then
        tail -30 "$build.log" >&2
        exit 1
    fi
}
archive() { # name objects...: a static library from objects
    local name=$1
    shift
    $host-ar rcs "$stage/lib/lib$name.a" "$@"
}

# ---- header-only: stb, CLI11, nlohmann-json ----------------------------------
src=$(unpack libstb "$(version_of libstb)")
mkdir -p "$stage/include/stb"
cp "$src/stb_image.h" "$src/stb_image_write.h" "$stage/include/stb/"
src=$(unpack cli11 "$(version_of cli11)")
cp -r "$src/include/CLI" "$stage/include/"
src=$(unpack nlohmann-json3 "$(version_of nlohmann-json3)")
cp -r "$src/single_include/nlohmann" "$stage/include/"

# ---- libsquish: SSE2 on as in Debian's build (it changes the encoder's
# arithmetic), no OpenMP (it only spreads blocks over threads) --------------
src=$(unpack libsquish "$(version_of libsquish)")
cmake_build "$src" "$work/squish" -DBUILD_SQUISH_WITH_OPENMP=OFF -DBUILD_SQUISH_WITH_SSE2=ON -DBUILD_SQUISH_EXTRA=OFF

# ---- libdeflate: the library only -------------------------------------------
src=$(unpack libdeflate "$(version_of libdeflate)")
objs=()
for c in "$src"/lib/*.c "$src"/lib/x86/*.c; do
    o=$work/deflate-$(basename "$c" .c).o
    $cc -O2 -std=c99 -I"$src" -c "$c" -o "$o"
    objs+=("$o")
done
archive deflate "${objs[@]}"
cp "$src/libdeflate.h" "$stage/include/"

# ---- libjpeg-turbo: the TurboJPEG library, static ----------------------------
src=$(unpack libjpeg-turbo "$(version_of libjpeg-turbo)")
simd=OFF
command -v nasm >/dev/null && simd=ON
cmake_build "$src" "$work/jpeg" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=ON -DWITH_SIMD=$simd \
    -DWITH_JAVA=OFF -DCMAKE_INSTALL_LIBDIR="$stage/lib" -DCMAKE_INSTALL_INCLUDEDIR="$stage/include"

# ---- tinygltf: Debian's header with its library part compiled here. stb's
# reader and writer are the program's own (textures/stb_image_impl.cpp), as
# they are natively, where the program's definitions take precedence over
# the copy inside Debian's libtinygltf.
src=$(unpack tinygltf "$(version_of tinygltf)")
cp "$src/tiny_gltf.h" "$stage/include/"
cat >"$work/tiny_gltf.cc" <<'EOF'
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_INCLUDE_STB_IMAGE
#define TINYGLTF_NO_INCLUDE_STB_IMAGE_WRITE
#include "tiny_gltf.h"
EOF
$cxx -O2 -std=c++17 -I"$stage/include" -c "$work/tiny_gltf.cc" -o "$work/tiny_gltf.o"
archive tinygltf "$work/tiny_gltf.o"

# ---- qhull: the reentrant C library only ------------------------------------
src=$(unpack qhull "$(version_of qhull)")
cmake -S "$src" -B "$work/qhull" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    >"$work/qhull.log" 2>&1 || { tail -30 "$work/qhull.log" >&2; exit 1; }
cmake --build "$work/qhull" -j "$jobs" --target qhullstatic_r >>"$work/qhull.log" 2>&1 ||
    { tail -30 "$work/qhull.log" >&2; exit 1; }
cp "$work/qhull/libqhullstatic_r.a" "$stage/lib/"
mkdir -p "$stage/include/libqhull_r"
cp "$src"/src/libqhull_r/*.h "$stage/include/libqhull_r/"

# ---- zlib and minizip, for assimp only --------------------------------------
src=$(unpack zlib "$(version_of zlib)")
objs=()
for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees uncompr zutil; do
    $cc -O2 -I"$src" -c "$src/$c.c" -o "$work/z-$c.o"
    objs+=("$work/z-$c.o")
done
archive z "${objs[@]}"
cp "$src/zlib.h" "$src/zconf.h" "$stage/include/"
mkdir -p "$stage/include/minizip"
objs=()
for c in ioapi unzip iowin32; do
    $cc -O2 -I"$src" -I"$src/contrib/minizip" -c "$src/contrib/minizip/$c.c" -o "$work/mz-$c.o"
    objs+=("$work/mz-$c.o")
done
archive minizip "${objs[@]}"
cp "$src"/contrib/minizip/{ioapi,unzip,iowin32,crypt}.h "$stage/include/minizip/"
mkdir -p "$stage/lib/pkgconfig"
cat >"$stage/lib/pkgconfig/minizip.pc" <<EOF
Name: minizip
Description: zip archive reading (zlib's contrib)
Version: 1.2.13
Libs: -L$stage/lib -lminizip -lz
Cflags: -I$stage/include/minizip -I$stage/include
EOF

# ---- assimp: the OBJ and Collada exporters, no importer ---------------------
dpkg-deb -x "$(ls "$cache"/sources/libutfcpp-dev_3.2.3-1_*.deb)" "$work/utfcpp"
cp -r "$work/utfcpp/usr/include/utf8cpp/"* "$stage/include/"
src=$(unpack assimp "$(version_of assimp)")
# Debian's build links its system Draco, for the glTF formats; none is built here.
sed -i '/find_package(draco/d; /DRACO_LIBRARIES/d' "$src/code/CMakeLists.txt" "$src/cmake-modules/assimp-plain-config.cmake.in"
PKG_CONFIG_LIBDIR=$stage/lib/pkgconfig PKG_CONFIG_SYSROOT_DIR='' \
cmake_build "$src" "$work/assimp" -DASSIMP_BUILD_ALL_IMPORTERS_BY_DEFAULT=OFF \
    -DASSIMP_BUILD_ALL_EXPORTERS_BY_DEFAULT=OFF -DASSIMP_BUILD_OBJ_EXPORTER=ON -DASSIMP_BUILD_COLLADA_EXPORTER=ON \
    -DASSIMP_BUILD_ASSIMP_TOOLS=OFF -DASSIMP_BUILD_TESTS=OFF -DASSIMP_BUILD_SAMPLES=OFF -DASSIMP_BUILD_ZLIB=OFF \
    -DASSIMP_NO_EXPORT=OFF -DASSIMP_WARNINGS_AS_ERRORS=OFF -DASSIMP_INSTALL_PDB=OFF -DASSIMP_BUILD_DRACO=OFF \
    -DZLIB_LIBRARY="$stage/lib/libz.a" -DZLIB_INCLUDE_DIR="$stage/include" -DCMAKE_INSTALL_LIBDIR=lib \
    -DCMAKE_CXX_FLAGS="-I$stage/include"

printf '%s\n' "${packages[@]}" >"$stage/VERSIONS"
touch "$stage/.complete"
rm -rf "$prefix"
mv "$stage" "$prefix"
echo "thirdparty: built in $(($(date +%s) - started)) s" >&2
echo "$prefix"
