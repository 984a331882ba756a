#!/bin/bash
# Builds everything and runs every test: the native unit tests, the same
# suite under AddressSanitizer and UndefinedBehaviorSanitizer, the fuzzers
# for a short time, and the Windows builds under Wine (64-bit, and the 32-bit
# product through qemu). A stage passes only when its tests ran: a build
# that fails, a suite with no tests, a fuzz target that did not run, or a
# Windows set-up that failed all fail the run.
#   FUZZ_SECONDS        seconds per fuzz target (default 20)
#   CORVANE_SKIP_WIN32  1: on a machine known to be unable to run 32-bit
#                       programs, let the run pass without the 32-bit tests
#                       (they still fail the run when they ran and failed)
set -u
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
FUZZ_SECONDS=${FUZZ_SECONDS:-20}
jobs=$(nproc)
summary=()
failed=0

step() { printf '\n== %s\n' "$*"; }
record() { # record LABEL EXIT-CODE SUMMARY-LINE
    summary+=("$(printf '%-22s %s' "$1" "$3")")
    [ "$2" -eq 0 ] || failed=1
}
# run_tests LABEL COMMAND...: runs a ctest command and records its result; a
# suite that ran no test fails.
run_tests() {
    local label=$1 log rc line
    shift
    log=$(mktemp)
    "$@" 2>&1 | tee "$log"
    rc=${PIPESTATUS[0]}
    line=$(grep -E '[0-9]+% tests passed' "$log" | tail -1)
    if [ -z "$line" ] || grep -q 'No tests were found' "$log"; then
        rc=1
        line="FAILED: no test ran${line:+ ($line)}"
    elif [ "$rc" -ne 0 ] && [[ $line == 100%* ]]; then
        line="FAILED after the tests ($line; see above)"
    fi
    record "$label" "$rc" "$line"
    rm -f "$log"
}

step "set-up (installs missing Debian packages, Wine and qemu)"
scripts/setup.sh native || exit 1
setup_log=$(mktemp)
if scripts/setup.sh windows >"$setup_log" 2>&1; then
    cat "$setup_log"
    wt32=$(tail -1 "$setup_log")
else
    cat "$setup_log"
    wt32="the Windows set-up failed: $(grep -v '^$' "$setup_log" | tail -1)"
    record "windows set-up" 1 "FAILED: $wt32 (see above)"
fi
rm -f "$setup_log"

step "native build and tests"
if scripts/build.sh native -j "$jobs"; then
    run_tests native ctest --test-dir build/native --output-on-failure -j "$jobs"
else
    record native 1 "build failed"
fi

step "sanitizer build (address, undefined) and tests"
if scripts/build.sh asan -j "$jobs"; then
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        run_tests sanitizers ctest --test-dir build/asan --output-on-failure -j "$jobs"
else
    record sanitizers 1 "build failed"
fi

step "fuzzers, ${FUZZ_SECONDS}s each"
# Every fuzz target the build defines runs: they are found in the build, so
# a new one cannot be left out, and one that did not build fails the stage.
# Seed generators: fuzz_seeds writes seeds/utf and seeds/vmesh; fuzz_NAME_seeds
# writes seeds/NAME, the seeds of fuzz_NAME.
fuzz_programs() {
    ninja -C build/fuzz -t targets all | sed -n 's/^\(fuzz_[A-Za-z0-9_]*\): .*/\1/p' | sort -u
}
if scripts/build.sh fuzz -j "$jobs" --target fuzz_seeds && programs=$(fuzz_programs) &&
    targets=$(echo "$programs" | grep -v '_seeds$') && [ -n "$targets" ] &&
    # shellcheck disable=SC2086
    scripts/build.sh fuzz -j "$jobs" --target $programs; then
    seeds=build/fuzz/seeds
    build/fuzz/fuzz_seeds "$seeds/utf" "$seeds/vmesh" >/dev/null || record fuzz_seeds 1 "FAILED to write the seeds"
    for generator in $(echo "$programs" | grep -E '^fuzz_.+_seeds$'); do
        name=${generator#fuzz_}
        build/fuzz/"$generator" "$seeds/${name%_seeds}" >/dev/null || record "$generator" 1 "FAILED to write the seeds"
    done
    for name in $targets; do
        case $name in
            fuzz_utf_file) seed_dir=$seeds/utf ;;
            fuzz_vmesh_stream) seed_dir=$seeds/vmesh ;;
            fuzz_import) seed_dir=$seeds/utf ;; # the whole import starts from model files
            *) seed_dir=$seeds/${name#fuzz_} ;;
        esac
        corpus=build/fuzz/corpus/${name#fuzz_}
        mkdir -p "$corpus"
        log=build/fuzz/$name.log
        if [ ! -x "build/fuzz/$name" ]; then
            record "$name" 1 "FAILED: not built"
            continue
        fi
        dirs=("$corpus")
        [ -d "$seed_dir" ] && dirs+=("$seed_dir")
        build/fuzz/"$name" -max_total_time="$FUZZ_SECONDS" -max_len=65536 -rss_limit_mb=4096 \
            -print_final_stats=1 "${dirs[@]}" >"$log" 2>&1
        rc=$?
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        if [ $rc -eq 0 ] && [ "${runs:-0}" -gt 0 ]; then
            record "$name" 0 "no crash in $runs runs"
        else
            tail -40 "$log"
            record "$name" 1 "FAILED ($([ $rc -eq 0 ] && echo "no input ran" || echo "exit $rc")), see $log"
        fi
    done
else
    record fuzzers 1 "build failed, or no fuzz target found"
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
        run_tests "windows 64-bit" "${wine64_run[@]}" build/win64
    else
        record "windows 64-bit" 1 "FAILED: not run: $wt32"
    fi
else
    record "windows 64-bit" 1 "build failed"
fi
if scripts/build.sh win32 -j "$jobs"; then
    if [ ${#wine_run[@]} -gt 0 ]; then
        run_tests "windows 32-bit" "${wine_run[@]}" build/win32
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
[ $failed -eq 0 ] && echo "all stages passed" || echo "SOME STAGES FAILED"
exit $failed
