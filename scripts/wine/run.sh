#!/bin/bash
# Runs a Windows test program under Wine: run.sh 32|64 PROGRAM [ARGS...].
# Expects the prefix (WT_PREFIX) and wineserver that scripts/wine/ctest.sh
# made ready; ctest calls it for every Windows test program.
bits=$1; shift
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=scripts/wine/wt-env.sh
. "$here/wt-env.sh"
if [ "$bits" = 32 ]; then
    wt_run32 "$@"
else
    wt_run64 "$@"
fi
