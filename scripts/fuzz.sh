#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan) in build-fuzz/ and runs
# each for a while, starting from its committed corpus, the generated content
# in the regular build tree's run/data and the hand-made seeds.
#   scripts/fuzz.sh [SECONDS] [TARGET...]     short run, SECONDS per target (default 20)
#   scripts/fuzz.sh --long [RUNS] [TARGET...]  local use: every target until it has run RUNS
#                                             inputs (default 1000000), new inputs merged into
#                                             the committed corpus; one figure line per target
#                                             (executions, coverage, corpus before and after) in
#                                             build-fuzz/long-runs.txt
# EMBER_BUILD_DIR names the regular build tree the seeds come from (default
# build/); it is only built into for the seed writer, never configured.
# Crashes, leaks and timeouts land in build-fuzz/artifacts/<target>/ and make
# the script fail; copy a reproducer into tests/fuzz/corpus/<target>/ once fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
SRC=$PWD
LONG=0
if [ "${1:-}" = "--long" ]; then LONG=1; shift; fi
if [ $LONG = 1 ]; then
  RUNS=${1:-1000000}
else
  SECONDS_PER=${1:-20}
fi
[ $# -gt 0 ] && shift
ALL=(manifest png jpeg gzstream mesh mesh_gz lightwave envelope blit shader_include song
     intro_params flow_params instances instances_anim pinhead_params house_params tunnel_params voxel_points
     pin_orientations)
TARGETS=("$@")
[ ${#TARGETS[@]} -eq 0 ] && TARGETS=("${ALL[@]}")

B=$SRC/build-fuzz
if [ ! -f "$B/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$SRC" -B "$B" -G Ninja -DEMBER_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    $(command -v ccache >/dev/null && echo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
nice -n 19 ninja -C "$B" $(printf 'fuzz_%s ' "${TARGETS[@]}")

# Seeds: the generated content by type, and the hand-made files (built by the
# regular build tree when there is one).
REGULAR=$(cd "$SRC" && realpath -m "${EMBER_BUILD_DIR:-build}")
# Seeds of this run only: two runs over different targets may go side by side.
SEEDS=$B/seeds.$$
rm -rf "$SEEDS"
mkdir -p "$SEEDS"
trap 'rm -rf "$SEEDS"' EXIT
if [ -f "$REGULAR/build.ninja" ] && nice -n 19 ninja -C "$REGULAR" ember-fuzz-seeds >/dev/null; then
  "$REGULAR/tests/ember-fuzz-seeds" "$SEEDS"
fi
DATA=$REGULAR/run/data
seed_from() {  # target, find expression
  local t=$1; shift
  mkdir -p "$SEEDS/$t"
  [ -d "$DATA" ] && find "$DATA" -type f -size -64k "$@" -exec cp {} "$SEEDS/$t/" \; || true
}
seed_from manifest -name '*.xml'
seed_from png -name '*.png'
seed_from jpeg -name '*.jpg'
seed_from song -name '*.ogg'
seed_from shader_include \( -name '*.frag' -o -name '*.vert' -o -name '*.glsl' \)
seed_from lightwave \( -name '*.lws' -o -name '*.lwz' \)
seed_from mesh -name '*.rmsh'
seed_from mesh_gz -name '*.rmzh'
seed_from intro_params -name intro.dat
seed_from flow_params -name flow.dat
seed_from pinhead_params -name pinhead.dat
seed_from house_params -name house.dat
seed_from tunnel_params -name tunnel.dat
# No instance files from the content: the generated ones are far larger than
# -max_len, so the seed writer makes small ones.

# ASan's quarantine of freed memory (256 MiB by default) alone would pass the
# RSS limit; a small one still catches use after free of recent blocks.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=16:detect_leaks=1}
# Known leaks inside system libraries (libsndfile's refused Ogg files) are
# the regular build's suppressions.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$SRC/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

status=0
for t in "${TARGETS[@]}"; do
  corpus=$SRC/tests/fuzz/corpus/$t
  work=$B/work/$t
  art=$B/artifacts/$t
  mkdir -p "$corpus" "$work" "$art" "$SEEDS/$t"
  dict=()
  [ -f "$SRC/tests/fuzz/dict/$t.dict" ] && dict=(-dict="$SRC/tests/fuzz/dict/$t.dict")
  if [ $LONG = 1 ]; then
    echo "== $t: $RUNS runs"
    # A long run shares the machine for hours, niced: an input the
    # scheduler held up for a second is no hang. Ten seconds still is.
    limit=(-runs="$RUNS" -timeout=10)
    before=$(find "$corpus" -type f | wc -l)
    started=$SECONDS
  else
    echo "== $t: ${SECONDS_PER}s"
    limit=(-max_total_time="$SECONDS_PER")
  fi
  # The working corpus starts from the committed one; new finds stay in
  # build-fuzz/work until a merge keeps the ones that add coverage.
  if ! nice -n 19 "$B/fuzz/fuzz_$t" "${dict[@]}" -rss_limit_mb=256 -malloc_limit_mb=128 -timeout=1 -max_len=4096 \
      "${limit[@]}" -print_final_stats=1 -artifact_prefix="$art/" \
      "$work" "$corpus" "$SEEDS/$t" 2>&1 | tee "$B/work/$t.log" | grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|ERROR|SUMMARY|stat::'; then
    :
  fi
  if grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error|SUMMARY: ' "$B/work/$t.log"; then
    echo "!! $t: failure, reproducer in $art"
    status=1
  fi
  if [ $LONG = 1 ]; then
    tmp=$B/merge/$t
    rm -rf "$tmp"
    mkdir -p "$tmp"
    # The committed corpus is replaced only by a merge that finished.
    # Its artifacts (an input the merge found slow on a busy machine) go with
    # the run's, never into the working directory.
    if nice -n 19 "$B/fuzz/fuzz_$t" -merge=1 -rss_limit_mb=256 -malloc_limit_mb=128 -timeout=10 \
        -artifact_prefix="$art/merge-" "$tmp" "$corpus" "$work" >"$B/work/$t.merge.log" 2>&1; then
      find "$corpus" -type f ! -name 'crash-*' ! -name 'leak-*' ! -name 'timeout-*' ! -name 'oom-*' -delete
      cp "$tmp"/* "$corpus"/ 2>/dev/null || true
    else
      echo "!! $t: the merge failed (build-fuzz/work/$t.merge.log); the corpus is left as it was"
      status=1
    fi
    # Figures of the run: inputs executed, the edges and features covered at
    # its end, and the committed corpus before and after the merge.
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$B/work/$t.log" | tail -n 1)
    done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$B/work/$t.log" | tail -n 1)
    cov=$(echo "$done_line" | sed -n 's/.* cov: \([0-9]*\).*/\1/p')
    ft=$(echo "$done_line" | sed -n 's/.* ft: \([0-9]*\).*/\1/p')
    after=$(find "$corpus" -type f | wc -l)
    printf '%s\texecutions %s\tcov %s\tft %s\tcorpus %s -> %s\t%s s\n' "$t" "${execs:-?}" "${cov:-?}" \
      "${ft:-?}" "$before" "$after" "$((SECONDS - started))" | tee -a "$B/long-runs.txt"
  fi
done
exit $status
