#!/bin/bash
# Draws every model of the real game files beside this checkout
# (../shared/realdata, or the folder given) at its game level 0, with the
# folder's libraries and mesh blocks, into one contact sheet:
# docs/realdata-preview.png, one row per model in name order.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
real=${1:-$top/../shared/realdata}
scripts/setup.sh native
scripts/build.sh native -j "$(nproc)" --target corvane >/dev/null
build/native/corvane preview "$real" --game-dir "$real" -o docs/realdata-preview.png --size 200 --overwrite --jobs 1
