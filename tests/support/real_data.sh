# shellcheck shell=bash
# The rule for tests that read the real game files, for tests written in
# shell (the C++ tests follow it through real_data.h). Source this file and
# call require_real_data DEFAULT-FOLDER: it sets `realdata` to the folder
# ($CORVANE_REALDATA, or else DEFAULT-FOLDER); under CORVANE_SKIP_REALDATA=1
# it ends the test as skipped (exit 77, which ctest is told means skipped);
# when the folder is missing it ends the test as failed, naming the folder.
require_real_data() {
    if [ "${CORVANE_SKIP_REALDATA:-}" = 1 ]; then
        echo "the real game files are skipped on request (CORVANE_SKIP_REALDATA=1)"
        exit 77
    fi
    realdata=${CORVANE_REALDATA:-$1}
    if [ ! -d "$realdata" ]; then
        echo "no folder of real game files at $realdata: set CORVANE_REALDATA to a folder of the game's files" \
            "(a game's DATA folder will do), or CORVANE_SKIP_REALDATA=1 to skip the tests that read them"
        exit 1
    fi
}
