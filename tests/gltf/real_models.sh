#!/bin/bash
# Converts every real model to glb and to gltf and validates what was written.
# Usage: tests/gltf/real_models.sh CORVANE REALDATA-FOLDER BUILD-FOLDER
set -eu
here=$(cd "$(dirname "$0")" && pwd)
corvane=$1 realdata=$2 build=$3
[ -d "$realdata" ] || { echo "real_models.sh: no folder $realdata"; exit 1; }
out=$(mktemp -d "$build/gltf-real.XXXXXX")
trap 'rm -rf "$out"' EXIT
for format in glb gltf; do
    # Models that cannot be converted are the real-data test's business; what
    # is written must be valid.
    "$corvane" convert --format $format --game-dir "$realdata" --out "$out/$format" "$realdata" >"$out/$format.log" 2>&1 || true
    tail -n 1 "$out/$format.log"
done
"$here/validate.sh" "$build" "$out/glb" "$out/gltf"
