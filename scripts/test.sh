#!/bin/bash
# Builds everything and runs every test, one stage per CMake preset
# (CMakePresets.json): the native unit tests, the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, each fuzzer for a short
# time, the tests that run work on several threads under ThreadSanitizer,
# and the Windows builds under Wine (64-bit, and the 32-bit product through
# qemu). A stage passes only when its tests ran: a build that fails,
# a stage without tests (ctest --no-tests=error), a fuzzer that ran no input
# or a Windows set-up that failed all fail the run.
#   FUZZ_SECONDS           seconds per fuzz target (default 20)
#   CORVANE_REALDATA       the folder of real game files the tests read
#                          (default ../shared/realdata; a game's DATA folder will do)
#   CORVANE_SKIP_REALDATA  1: skip the tests that read them (the summary says so);
#                          otherwise they fail when the folder is missing
#   CORVANE_SKIP_WIN32     1: on a machine known to be unable to run 32-bit
#                          programs, let the run pass without the 32-bit tests
#                          (they still fail the run when they ran and failed)
set -u
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top" || exit 1
export FUZZ_SECONDS=${FUZZ_SECONDS:-20}
jobs=$(nproc)
summary=()
failed=0

step() { printf '\n== %s\n' "$*"; }
record() { # record LABEL EXIT-CODE SUMMARY-LINE
    summary+=("$(printf '%-16s %s' "$1" "$3")")
    [ "$2" -eq 0 ] || failed=1
}
# run_tests LABEL COMMAND...: runs a ctest command and records its result,
# naming the tests it skipped.
run_tests() {
    local label=$1 log rc line skipped
    shift
    log=$(mktemp)
    "$@" 2>&1 | tee "$log"
    rc=${PIPESTATUS[0]}
    line=$(grep -E '[0-9]+% tests passed' "$log" | tail -n 1)
    skipped=$(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$log" | tr '\n' ' ')
    if [ -z "$line" ]; then
        [ "$rc" -ne 0 ] || rc=1
        line="FAILED: no test ran (see above)"
    elif [ "$rc" -ne 0 ] && [[ $line == 100%* ]]; then
        line="FAILED after the tests ($line; see above)"
    fi
    if [ -n "$skipped" ]; then
        line="$line; SKIPPED: ${skipped% }"
        [ "${CORVANE_SKIP_REALDATA:-}" != 1 ] || line="$line (on request: CORVANE_SKIP_REALDATA=1)"
    fi
    record "$label" "$rc" "$line"
    rm -f "$log"
}

step "set-up (installs missing Debian packages, Wine and qemu)"
scripts/setup.sh native || exit 1
setup_log=$(mktemp)
if scripts/setup.sh windows >"$setup_log" 2>&1; then
    cat "$setup_log"
    wt32=$(tail -n 1 "$setup_log")
else
    cat "$setup_log"
    wt32="the Windows set-up failed: $(grep -v '^$' "$setup_log" | tail -n 1)"
    record "windows set-up" 1 "FAILED: $wt32 (see above)"
fi
rm -f "$setup_log"

step "native build and tests"
if scripts/build.sh native -j "$jobs"; then
    run_tests native ctest --preset native -j "$jobs"
else
    record native 1 "build failed"
fi

step "sanitizer build (address, undefined) and tests"
if scripts/build.sh asan -j "$jobs"; then
    run_tests sanitizers ctest --preset asan -j "$jobs"
else
    record sanitizers 1 "build failed"
fi

step "thread sanitizer build and the tests labelled threads"
# The converter's runs with several jobs and the pieces its workers share;
# a race makes the program halt with ThreadSanitizer's report.
if scripts/build.sh tsan -j "$jobs"; then
    run_tests threads ctest --preset tsan -j "$jobs"
else
    record threads 1 "build failed"
fi

step "fuzzers, ${FUZZ_SECONDS}s each"
# Every fuzz target the build defines is a ctest test labelled fuzz.
if scripts/build.sh fuzz -j "$jobs"; then
    run_tests fuzzers ctest --preset fuzz -j "$jobs"
else
    record fuzzers 1 "build failed"
fi

step "Windows builds under Wine"
# The Windows tests run through qemu for the 32-bit parts (the product, and
# the 32-bit half of the Wine prefix), machine-wide or in a private binfmt
# registration; each build's run starts and stops its own wineserver.
qemu=${WT_QEMU_I386:-/usr/bin/qemu-i386}
case $wt32 in
    WT_32BIT=global) wine_run=(scripts/wine/ctest.sh) wine64_run=("${wine_run[@]}") ;;
    WT_32BIT=private) wine_run=(scripts/wine/wt-private-binfmt.sh "$qemu" scripts/wine/ctest.sh) wine64_run=("${wine_run[@]}") ;;
    WT_32BIT=none) wine_run=() wine64_run=(scripts/wine/ctest.sh) ;;
    *) wine_run=() wine64_run=() ;; # the set-up failed
esac
if scripts/build.sh win64 -j "$jobs"; then
    if [ ${#wine64_run[@]} -gt 0 ]; then
        run_tests "windows 64-bit" "${wine64_run[@]}" win64
    else
        record "windows 64-bit" 1 "FAILED: not run: $wt32"
    fi
else
    record "windows 64-bit" 1 "build failed"
fi
if scripts/build.sh win32 -j "$jobs"; then
    if [ ${#wine_run[@]} -gt 0 ]; then
        run_tests "windows 32-bit" "${wine_run[@]}" win32
    elif [ "${CORVANE_SKIP_WIN32:-}" = 1 ]; then
        record "windows 32-bit" 0 "built; NOT RUN, skipped on request (CORVANE_SKIP_WIN32=1): $wt32"
    else
        record "windows 32-bit" 1 "FAILED: not run: $wt32. On a machine known to lack 32-bit support, CORVANE_SKIP_WIN32=1 skips these tests"
    fi
else
    record "windows 32-bit" 1 "build failed"
fi

step "summary"
printf '%s\n' "${summary[@]}"
if [ $failed -eq 0 ]; then
    echo "all stages passed"
else
    echo "SOME STAGES FAILED"
fi
exit $failed
