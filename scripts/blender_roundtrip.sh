#!/bin/bash
# The Blender round trip: each real model converted to glb with all its
# levels, imported into Blender 3.4 headless and exported with Blender's
# glTF exporter, built back with `corvane build`, and compared with the
# original by the round-trip test (tests/scene_to_model/roundtrip_realdata_test.cpp,
# reading the built files from CORVANE_BUILT).
#
# Usage: scripts/blender_roundtrip.sh [MODEL...]   (default: the ships and a station)
# Each model goes round twice: with Blender's default export settings, and
# with "Custom Properties" (the conventions build reads) ticked. Blender
# 3.4's exporter writes no loose edges, so wireframes do not go round
# (CORVANE_NO_WIREFRAMES leaves them out of the comparison). Normals are
# compared to 1e-3 (CORVANE_NORMAL_TOLERANCE): Blender keeps custom normals
# in 16 bits. Needs the native build, Debian's blender and python3-numpy.
set -u -o pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${CORVANE_BUILD:-$root/build/native}
real=${CORVANE_REALDATA:-$root/../shared/realdata}
corvane=$build/corvane
tests=$build/corvane_convert_tests
command -v blender >/dev/null || { echo "blender_roundtrip: blender is not installed (apt-get install blender python3-numpy)"; exit 77; }
if [ ! -x "$corvane" ] || [ ! -x "$tests" ]; then
    echo "blender_roundtrip: build $build first (scripts/build.sh native)"
    exit 2
fi
[ -d "$real" ] || { echo "blender_roundtrip: no folder of real game files at $real"; exit 2; }

models=("$@")
[ ${#models[@]} -gt 0 ] || models=(li_elite.cmp rh_fighter.cmp br_fighter.cmp no_fighter.3db mining.cmp miningbase_small_ice.cmp)

work=$(mktemp -d "${TMPDIR:-/tmp}/corvane-blender-XXXXXX")
trap 'rm -rf "$work"' EXIT
status=0
for mode in default extras; do
    mkdir -p "$work/$mode/in" "$work/$mode/blender" "$work/$mode/game"
    filter=
    for m in "${models[@]}"; do
        stem=${m%.*}
        "$corvane" convert "$real/$m" --game-dir "$real" --all-levels-in-one -o "$work/$mode/in" >"$work/$mode/log" 2>&1 ||
            { echo "$mode $m: convert failed"; cat "$work/$mode/log"; status=1; continue; }
        blender -b --factory-startup --python "$here/blender_roundtrip.py" -- "$work/$mode/in/$stem.glb" \
            "$work/$mode/blender/$stem.glb" "$([ "$mode" = extras ] && echo extras)" >>"$work/$mode/log" 2>&1 ||
            { echo "$mode $m: Blender failed"; tail -20 "$work/$mode/log"; status=1; continue; }
        filter="$filter:Models/BuildRoundTripRealData.*/${m//./_}"
    done
    "$corvane" build "$work/$mode/blender" -o "$work/$mode/game" --overwrite | tail -1
    echo "== Blender, $mode export settings"
    export CORVANE_NORMAL_TOLERANCE=${CORVANE_NORMAL_TOLERANCE:-1e-3} CORVANE_NO_WIREFRAMES=1
    CORVANE_BUILT="$work/$mode/game" CORVANE_REALDATA="$real" "$tests" --gtest_filter="${filter#:}" 2>&1 |
        grep -E '^\[  (PASSED|FAILED) |Failure|^\.\./|Expected|Which is|became|^[a-zA-Z_]+.* of ' | head -60
    if ! CORVANE_BUILT="$work/$mode/game" CORVANE_REALDATA="$real" "$tests" --gtest_filter="${filter#:}" >/dev/null 2>&1; then
        [ "$mode" = extras ] && status=1
    fi
done
exit $status
