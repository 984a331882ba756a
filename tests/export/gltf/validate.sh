#!/bin/bash
# Validates glTF files with the Khronos glTF validator, installing its pinned
# npm package below the given build folder on first use.
# Usage: tests/export/gltf/validate.sh BUILD-FOLDER FILE-OR-FOLDER...
# Fails (never skips) when node or npm is missing.
set -eu
version=2.0.0-dev.3.10
here=$(cd "$(dirname "$0")" && pwd)
build=$1; shift
prefix=$build/gltf-validator
for tool in node npm; do
    command -v $tool >/dev/null || { echo "validate.sh: $tool is missing (scripts/setup.sh native installs it)" >&2; exit 1; }
done
if [ ! -f "$prefix/node_modules/gltf-validator/package.json" ] ||
   ! grep -q "\"version\": \"$version\"" "$prefix/node_modules/gltf-validator/package.json"; then
    mkdir -p "$prefix"
    # A lock keeps two tests from installing at once; the system drops it
    # when its holder ends, however it ends.
    exec 9>"$prefix/.install.lock"
    flock 9
    if [ ! -f "$prefix/node_modules/gltf-validator/package.json" ] ||
       ! grep -q "\"version\": \"$version\"" "$prefix/node_modules/gltf-validator/package.json"; then
        npm install --silent --no-audit --no-fund --prefix "$prefix" "gltf-validator@$version" >&2
    fi
    exec 9>&-
fi
NODE_PATH=$prefix/node_modules exec node "$here/validate.js" "$@"
