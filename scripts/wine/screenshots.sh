#!/bin/bash
# Takes screenshots of the import dialog at its three steps (and ready for
# OK) under Xvfb, with Wine's X11 driver, into docs/. It runs the 32-bit
# end-to-end import test, which pauses at each step while the picture is
# taken. Usage: scripts/wine/screenshots.sh [OUTPUT-FOLDER]
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-$top/docs}
mkdir -p "$out"
"$top/scripts/build.sh" win32 -j "$(nproc)" --target corvane_dialog_tests msCorvane DevIL msModelLib >/dev/null

# The checkout's own prefix (set before wt-env.sh, which has a default).
export WT_PREFIX=${WT_PREFIX:-$top/build/wine-prefix}
export WT_STATE=$WT_PREFIX.state WT_GUI=xvfb
. "$top/scripts/wine/wt-env.sh"
wt_prefix_init
wt_stop || true # a server left running for this prefix would keep the null driver
wt_start
shots=$(mktemp -d)
cleanup() {
    wt_set_gui null
    wt_stop
    rm -rf "$shots"
}
trap cleanup EXIT

(cd "$top/build/win32" && WT_SHOT_DIR=$(wt_winpath "$shots") wt_run32 corvane_dialog_tests.exe import \
    >"$shots/test.log" 2>&1) &
test_pid=$!
for name in step1 step2 step3 ready; do
    for _ in $(seq 600); do [ -e "$shots/$name.ready" ] && break; sleep 0.1; done
    if [ ! -e "$shots/$name.ready" ]; then
        echo "screenshots: the test never reached $name" >&2
        cat "$shots/test.log" >&2
        break
    fi
    import -display "$DISPLAY" -window root "$shots/$name-full.png"
    convert "$shots/$name-full.png" -trim +repage "$out/dialog-$name.png"
    touch "$shots/$name.done"
    echo "screenshots: $out/dialog-$name.png"
done
wait "$test_pid" || { cat "$shots/test.log" >&2; exit 1; }
