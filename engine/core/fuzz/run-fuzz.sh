#!/usr/bin/env bash
# Runs the scene loader's fuzz target (the main build makes it with clang)
# for a fixed number of inputs with a fixed seed (so a run is repeatable)
# over the seed corpus (hand-made fixtures, the regression files and the
# round-trip test's saved scenes). A crash input is left in the artifacts
# folder; copy it to engine/core/tests/regressions/ so the replay test keeps it.
#
# usage: run-fuzz.sh SOURCE_ROOT WORK_FOLDER FUZZER CORE_TESTS_BINARY RUNS
# KORVANTH_FUZZ_SEED picks another seed for exploring by hand.
set -euo pipefail
ROOT=$1
WORK=$2
FUZZER=$3
CORE_TESTS=$4
RUNS=${5:-100000}
SEED=${KORVANTH_FUZZ_SEED:-1}
HERE="$ROOT/engine/core/fuzz"

mkdir -p "$WORK"

# Seeds.
rm -rf "$WORK/corpus" "$WORK/artifacts"
mkdir -p "$WORK/corpus" "$WORK/artifacts"
cp "$HERE"/seeds/* "$WORK/corpus/"
find "$ROOT/engine/core/tests/regressions" -type f ! -name README -exec cp {} "$WORK/corpus/" \;
# (A failing round-trip test reports itself; fuzzing goes on with what was written.)
KORVANTH_WRITE_CORPUS="$WORK/corpus" "$CORE_TESTS" --gtest_filter=RoundTrip.SaveLoadSaveOverRandomGraphs >/dev/null 2>&1 \
  || echo "note: the round-trip test failed; its seeds may be incomplete"

# Dictionary of every registered type name.
KORVANTH_FUZZ_WRITE_DICT="$WORK/scene.dict" "$FUZZER" -runs=0 >/dev/null 2>&1 || true
test -s "$WORK/scene.dict"

# Loads and saves run in a scratch folder of their own: names inside fuzzed
# records are relative paths.
rm -rf "$WORK/run"
mkdir -p "$WORK/run"
cd "$WORK/run"

set +e
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=1" \
"$FUZZER" -runs="$RUNS" -seed="$SEED" -timeout=10 -rss_limit_mb=1024 -malloc_limit_mb=256 \
  -max_len=65536 -print_final_stats=1 -dict="$WORK/scene.dict" \
  -artifact_prefix="$WORK/artifacts/" "$WORK/corpus" > "$WORK/fuzz.log" 2>&1
status=$?
set -e
tail -n 20 "$WORK/fuzz.log"
if [ $status -ne 0 ] || [ -n "$(ls -A "$WORK/artifacts")" ]; then
  echo "scene loader fuzzing found a failing input: $(ls "$WORK/artifacts")"
  echo "keep it as a regression: cp $WORK/artifacts/<file> $ROOT/engine/core/tests/regressions/"
  exit 1
fi
