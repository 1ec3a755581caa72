#!/usr/bin/env bash
# Builds the fuzz targets (the package reader, the XML reader, the whole opening of a
# design file, any document drawn, the checks on agents' layer data) with clang in build-fuzz/ and runs each for a while.
#   fuzz/run.sh            20 seconds per target (the test suite runs this)
#   fuzz/run.sh 1800       a longer run; new inputs land in build-fuzz/corpus/
#   VEXA_FUZZ_TARGETS="render_scene" fuzz/run.sh 1800   only the targets named
# Prints each target's executions; a crash leaves its input in build-fuzz/ and fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
build="${VEXA_FUZZ_BUILD:-build-fuzz}"

if [[ ! -f "$build/build.ninja" ]]; then
  CC=clang CXX=clang++ cmake -S fuzz -B "$build" -G Ninja -DVEXA_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
if ! ninja -C "$build" -j "${VEXA_FUZZ_JOBS:-2}" >"$build/build.log" 2>&1; then
  echo "fuzz targets do not build:"
  grep -E -A3 "error|FAILED" "$build/build.log" | head -n 40
  exit 1
fi

# What the libraries keep or leak whatever we do is suppressed while fuzzing
# (fuzz/lsan.supp says what and why); the inputs of fuzz/regressions/<reader>/
# are replayed first with only what is not a leak at all suppressed
# (fuzz/lsan-replay.supp), each one a fault that once leaked or crashed.
lsan_extra="${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
status=0
for target in ${VEXA_FUZZ_TARGETS:-zip_reader xml_reader vexa_open render_scene data_checks}; do
  # Cairo, Pango and the libraries below them are built without frame
  # pointers: the fast unwinder stops at their first frame, so a leak report
  # would show no frame of ours and no suppression could tell which Cairo call
  # made the object. The drawing target records deeper stacks, at some speed.
  asan="${ASAN_OPTIONS:-}"
  if [[ $target == render_scene ]]; then
    asan="fast_unwind_on_malloc=0:malloc_context_size=16${asan:+:$asan}"
  fi
  seeds="fuzz/corpus/${target%%_*}"
  regressions="fuzz/regressions/${target%%_*}"
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  log="$build/$target.log"
  if [[ -d "$regressions" ]] &&
    ! ASAN_OPTIONS="$asan" LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan-replay.supp$lsan_extra" \
      "$build/fuzz_$target" "$regressions"/* >"$log" 2>&1; then
    echo "fuzz_$target: a regression input of $regressions FAILED, see $log"
    tail -n 30 "$log"
    status=1
    continue
  fi
  if ASAN_OPTIONS="$asan" LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp$lsan_extra" \
    "$build/fuzz_$target" "$corpus" "$seeds" -max_total_time="$seconds" -max_len=65536 \
      -artifact_prefix="$build/$target-" -print_final_stats=1 >"$log" 2>&1; then
    runs=$(grep -m1 'stat::number_of_executed_units' "$log" | awk '{print $2}')
    rss=$(grep -m1 'stat::peak_rss_mb' "$log" | awk '{print $2}')
    echo "fuzz_$target: ${runs:-?} executions in ${seconds}s, peak RSS ${rss:-?} MB, no failure"
  else
    echo "fuzz_$target: FAILED, see $log"
    tail -n 30 "$log"
    status=1
  fi
done
exit $status
