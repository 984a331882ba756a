#!/bin/bash
# The main job on the bundled sample: generate a small compound model and
# its material library, then show what corvane reads in them.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/setup.sh native
scripts/build.sh native -j "$(nproc)" --target corvane corvane-sample >/dev/null
out=$top/out
build/native/corvane-sample "$out"
echo
echo "== corvane tree out/corvane_sample.cmp   (index, parent, D/F, used, allocated, name)"
build/native/corvane tree "$out/corvane_sample.cmp"
echo
echo "== corvane lods out/corvane_sample.cmp   (level, node, meshes, triangles, vertices)"
build/native/corvane lods "$out/corvane_sample.cmp"
