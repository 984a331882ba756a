#!/bin/bash
# Runs the tests of one Windows build under Wine, in a session of its own:
# the test prefix made ready, a wineserver started for the run and stopped
# after it, whatever happens. The run fails when the tests left anything of
# theirs in the Wine user's temporary folder.
# Usage: scripts/wine/ctest.sh win32|win64 [CTEST-ARGS...] (a test preset)
# Run it through wt-private-binfmt.sh where 32-bit programs run only with a
# private binfmt_misc registration: the prefix and server then start inside.
set -u
top=$(cd "$(dirname "$0")/../.." && pwd)
preset=$1
shift
# The checkout's own prefix (set before wt-env.sh, which has a default).
export WT_PREFIX=${WT_PREFIX:-$top/build/wine-prefix}
export WT_STATE=$WT_PREFIX.state
# shellcheck source=scripts/wine/wt-env.sh
. "$top/scripts/wine/wt-env.sh"
if ! wt_prefix_init; then
    echo "the Wine prefix $WT_PREFIX could not be made ready" >&2
    exit 1
fi
if ! wt_start; then
    wt_stop
    echo "the wineserver for $WT_PREFIX did not start" >&2
    exit 1
fi
trap wt_stop EXIT
# What the tests put into the Wine user's temporary folder: their own
# folders, extraction's temporary files and the DevIL check's.
leftovers() {
    find "$WINEPREFIX"/drive_c/users/*/Temp -maxdepth 1 \( -name 'corvane-test-*' -o -name 'cvd*' -o -name '~*' \) \
        2>/dev/null | sort
}
before=$(leftovers)
(cd "$top" && ctest --preset "$preset" "$@")
rc=$?
left=$(comm -13 <(echo "$before") <(leftovers))
if [ -n "$left" ]; then
    echo "The tests left these in the Wine user's temporary folder:" >&2
    echo "$left" >&2
    [ $rc -ne 0 ] || rc=1
fi
exit $rc
