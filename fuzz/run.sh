#!/usr/bin/env bash
# Runs each fuzz target for a given time and reports its executions and
# result. The seed corpus of a target is fuzz/corpus/<target>; what the
# fuzzer adds goes to <build>/fuzz-corpus/<target>, crashes to
# <build>/fuzz-artifacts/, the output to <build>/fuzz-logs/<target>.log.
#
#   fuzz/run.sh [-j jobs] <build dir> <seconds> [target...]
#
# The build dir is one configured with -DKAVRO_FUZZ=ON; without targets all
# of them run, at most `jobs` at a time (default 1). Exit status 1 when a
# target found a crash, a hang or a broken invariant.
set -euo pipefail

jobs=1
if [ "${1:-}" = "-j" ]; then
  jobs=$2
  shift 2
fi
if [ $# -lt 2 ]; then
  sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
build=$(cd "$1" && pwd)
seconds=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(keys macro search files ini editor batch lsp)

mkdir -p "$build/fuzz-logs" "$build/fuzz-artifacts"
run_one() {
  local t=$1
  local binary="$build/fuzz/fuzz_$t"
  [ -x "$binary" ] || { echo "no target $binary" >"$build/fuzz-logs/$t.log"; return 1; }
  mkdir -p "$build/fuzz-corpus/$t"
  local dict=()
  case $t in
  macro) dict=(-dict="$here/macro.dict") ;;
  editor | batch)
    cat "$here/macro.dict" "$here/editor.dict" >"$build/fuzz-logs/$t.dict"
    # Whole key sequences and long inputs from the start: a command's
    # faults often lie many keys in.
    dict=(-dict="$build/fuzz-logs/$t.dict" -len_control=0)
    ;;
  esac
  "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
    -print_final_stats=1 -artifact_prefix="$build/fuzz-artifacts/$t-" "${dict[@]}" \
    "$build/fuzz-corpus/$t" "$here/corpus/$t" >"$build/fuzz-logs/$t.log" 2>&1
}

pids=()
for t in "${targets[@]}"; do
  run_one "$t" &
  pids+=($!)
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
    wait -n || true
  done
done
status=0
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || true
done

printf '%-8s %14s  %s\n' target executions result
for t in "${targets[@]}"; do
  log="$build/fuzz-logs/$t.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1 | tr -cd '0-9')
  if grep -aqE '^==[0-9]+==.*ERROR|^SUMMARY: |libFuzzer: (deadly signal|timeout|out-of-memory)' "$log"; then
    result="FAILED: $(grep -m1 -aoE 'ERROR: [A-Za-z]+: [^ ]+( [^ ]+)?|libFuzzer: [a-z -]+' "$log")"
    result+=" ($(grep -m1 -aoE "$build/fuzz-artifacts/$t-(crash|leak|timeout|oom|slow-unit)-[0-9a-f]+" "$log" || true))"
    status=1
  elif [ -z "$runs" ]; then
    result="FAILED: did not run (see $log)"
    status=1
  else
    result="no fault found"
  fi
  printf '%-8s %14s  %s\n' "$t" "${runs:-0}" "$result"
done
exit $status
