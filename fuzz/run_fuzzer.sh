#!/bin/bash
# Runs one fuzzer for FUZZ_SECONDS seconds (default 20), as the ctest test
# fuzz_<target> does. It starts from what earlier runs found (WORK/corpus,
# where new inputs go), the inputs kept in the target's regressions folder
# and, when a seed command is given, the seeds it writes into WORK/seeds.
# Fails when the fuzzer finds a fault (the input is kept as WORK/crash-...)
# or ran no input at all.
# Usage: fuzz/run_fuzzer.sh FUZZER WORK REGRESSIONS [SEED-COMMAND...]
set -u
fuzzer=$1 work=$2 regressions=$3
shift 3
seconds=${FUZZ_SECONDS:-20}
mkdir -p "$work/corpus"
inputs=("$work/corpus" "$regressions")
if [ $# -gt 0 ]; then
    rm -rf "$work/seeds"
    if ! "$@" "$work/seeds" >/dev/null; then
        echo "FAILED: the seed command did not run: $* $work/seeds"
        exit 1
    fi
    inputs+=("$work/seeds")
fi
log=$work/fuzz.log
"$fuzzer" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$work/" "${inputs[@]}" >"$log" 2>&1
rc=$?
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
if [ $rc -ne 0 ] || [ "${runs:-0}" -eq 0 ]; then
    tail -n 40 "$log"
    if [ $rc -ne 0 ]; then
        echo "FAILED: $(basename "$fuzzer") exited with $rc; see $log"
    else
        echo "FAILED: $(basename "$fuzzer") ran no input; see $log"
    fi
    exit 1
fi
echo "$(basename "$fuzzer"): no fault in $runs runs over ${seconds} s"
