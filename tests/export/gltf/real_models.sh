#!/bin/bash
# Converts every real model to glb and to gltf and validates what was written.
# Usage: tests/export/gltf/real_models.sh CORVANE DEFAULT-REALDATA-FOLDER BUILD-FOLDER
# (the real files follow tests/support/real_data.sh: CORVANE_REALDATA points
# elsewhere, CORVANE_SKIP_REALDATA=1 skips).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/support/real_data.sh
. "$here/../../support/real_data.sh"
corvane=$1 build=$3
require_real_data "$2"
out=$(mktemp -d "$build/gltf-real.XXXXXX")
trap 'rm -rf "$out"' EXIT
for format in glb gltf; do
    # Which models convert is the real-data test's business; here the run
    # must end normally, having converted some, and what it wrote must be
    # valid. Exit 1 means some models failed, 2 wrong usage; a crash or a
    # signal gives more.
    rc=0
    "$corvane" convert --format $format --game-dir "$realdata" --out "$out/$format" "$realdata" \
        >"$out/$format.log" 2>&1 || rc=$?
    summary=$(tail -n 1 "$out/$format.log")
    echo "$format: $summary (exit $rc)"
    if [ $rc -gt 1 ] || ! [[ $summary =~ ^converted\ [1-9][0-9]*\ of ]]; then
        cat "$out/$format.log"
        echo "real_models.sh: corvane convert --format $format ended with exit $rc"
        exit 1
    fi
done
# With hitboxes and wireframes too.
"$corvane" convert --hitboxes --wireframes --game-dir "$realdata" --out "$out/motion" "$realdata" >"$out/motion.log" 2>&1 || true
tail -n 1 "$out/motion.log"
"$here/validate.sh" "$build" "$out/glb" "$out/gltf" "$out/motion"
