#!/bin/bash
# The main job on the bundled sample: generate a small compound model and
# its material library, show what the importer reads in it, convert it to
# glTF with its textures, draw its preview, and build the glTF back into the
# game's model and material library; all under out/.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/setup.sh native
scripts/build.sh native -j "$(nproc)" --target corvane corvane-sample >/dev/null
out=$top/out
corvane=build/native/corvane
build/native/corvane-sample "$out"

echo
echo "== corvane info: levels, groups, materials found, counts"
$corvane info "$out/corvane_sample.cmp" --lod-index 0 --mat "$out/corvane_sample.mat"

echo
echo "== corvane convert: glTF with PNG textures"
$corvane convert "$out/corvane_sample.cmp" --mat "$out/corvane_sample.mat" -o "$out" --format gltf --overwrite

echo
echo "== corvane preview: three views"
$corvane preview "$out/corvane_sample.cmp" --mat "$out/corvane_sample.mat" -o "$out/corvane_sample_preview.png" \
    --overwrite

echo
echo "== corvane build: the glTF back into the game's files"
$corvane build "$out/corvane_sample.gltf" -o "$out/built" --overwrite

echo
echo "== files written in out/"
(cd "$out" && ls -l corvane_sample.gltf corvane_sample.bin sample_hull_*.PNG sample_glass_*.PNG corvane_sample_preview.png \
    built/corvane_sample.cmp built/corvane_sample.mat)
echo
echo "Open out/corvane_sample.gltf in Blender: File > Import > glTF 2.0."
