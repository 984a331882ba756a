#!/bin/bash
# Builds everything and runs every test: the native unit tests, the same
# suite under AddressSanitizer and UndefinedBehaviorSanitizer, the fuzzers
# for a short time, and the Windows builds under Wine (64-bit, and 32-bit
# through qemu when this machine can run 32-bit programs).
#   FUZZ_SECONDS   seconds per fuzz target (default 20)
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
run_ctest() { # run_ctest LABEL BUILD-DIR
    local log rc
    log=$(mktemp)
    ctest --test-dir "$2" --output-on-failure -j "$jobs" 2>&1 | tee "$log"
    rc=${PIPESTATUS[0]}
    record "$1" "$rc" "$(grep -E 'tests passed|tests failed' "$log" | tail -1)"
    rm -f "$log"
}

step "set-up (installs missing Debian packages, Wine and qemu)"
scripts/setup.sh native || exit 1
wt32=$(scripts/setup.sh windows | tail -1)
echo "$wt32"

step "native build and tests"
if scripts/build.sh native -j "$jobs"; then run_ctest native build/native; else record native 1 "build failed"; fi

step "sanitizer build (address, undefined) and tests"
if scripts/build.sh asan -j "$jobs"; then
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_ctest sanitizers build/asan
else
    record sanitizers 1 "build failed"
fi

step "fuzzers, ${FUZZ_SECONDS}s each"
if scripts/build.sh fuzz -j "$jobs" --target fuzz_utf_file fuzz_vmesh_stream fuzz_seeds; then
    seeds=build/fuzz/seeds
    build/fuzz/fuzz_seeds "$seeds/utf" "$seeds/vmesh" >/dev/null
    for target in fuzz_utf_file:utf fuzz_vmesh_stream:vmesh; do
        name=${target%%:*} corpus=build/fuzz/corpus/${target##*:}
        mkdir -p "$corpus"
        log=build/fuzz/$name.log
        build/fuzz/"$name" -max_total_time="$FUZZ_SECONDS" -max_len=65536 -rss_limit_mb=4096 \
            -print_final_stats=1 "$corpus" "$seeds/${target##*:}" >"$log" 2>&1
        rc=$?
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        [ $rc -eq 0 ] || tail -40 "$log"
        record "$name" $rc "$([ $rc -eq 0 ] && echo "no crash in ${runs:-?} runs" || echo "FAILED, see $log")"
    done
else
    record fuzzers 1 "build failed"
fi

step "Windows builds under Wine"
. scripts/wine/wt-env.sh
export WT_PREFIX=${WT_PREFIX:-$top/build/wine-prefix}
export WINEPREFIX=$WT_PREFIX WT_STATE=$WT_PREFIX.state
if wt_prefix_init && wt_start; then
    trap wt_stop EXIT
    if scripts/build.sh win64 -j "$jobs"; then run_ctest "windows 64-bit" build/win64; else record "windows 64-bit" 1 "build failed"; fi
    if [ "$wt32" = WT_32BIT=global ]; then
        if scripts/build.sh win32 -j "$jobs"; then run_ctest "windows 32-bit" build/win32; else record "windows 32-bit" 1 "build failed"; fi
    else
        scripts/build.sh win32 -j "$jobs" || record "windows 32-bit" 1 "build failed"
        record "windows 32-bit" 0 "built; not run: this machine cannot run 32-bit programs ($wt32)"
    fi
    wt_stop
    trap - EXIT
else
    record wine 1 "Wine prefix or server did not start"
fi

step "summary"
printf '%s\n' "${summary[@]}"
exit $failed
