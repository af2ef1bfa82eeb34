#!/usr/bin/env bash
# Every part on the demo's timeline played through the real demo with
# quillmoor-capture: its first two beats, two beats around its middle and its
# last beat, small and at a few frames per second. The parts and their beats
# come from the program itself (--list-parts), so a part added to the timeline
# is played here without a change to this script.
# Each run must exit with 0, write the frames its range holds, play the part
# in all of them, show something (the middle in every frame; the edges, where
# a part may fade from or to black, in at least one; the demo's last beat,
# after its fade-out, nothing), and leave a log without GL errors or failures. In the sanitizer build any AddressSanitizer,
# UndefinedBehaviorSanitizer or LeakSanitizer report fails the run, whatever
# the exit code.
# Usage: parts.sh RUN_DIR BINARY_DIR
set -uo pipefail
run_dir=$(cd "$1" && pwd)
bin_dir=$(cd "$2" && pwd)
capture=$run_dir/quillmoor-capture
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
started=$SECONDS

size=320x180
fps=8

if grep -q '^EMBER_SANITIZE:BOOL=ON$' "$bin_dir/CMakeCache.txt" 2>/dev/null; then
  # Run on its own the script sets what scripts/test.sh sets for the
  # sanitizer build; an environment that already has them wins.
  source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_init_order=1}
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$source_dir/tests/lsan.supp:print_suppressions=0}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  export LP_NUM_THREADS=${LP_NUM_THREADS:-0}
fi

# Sanitizer reports on stderr; checked in every build, only the sanitizer
# build can print them.
sanitizer_report() {
  grep -E -m 3 'ERROR: AddressSanitizer|runtime error:|LeakSanitizer|SUMMARY: [A-Za-z]+Sanitizer' "$1"
}

# GL errors the device's checks log (" : GL_INVALID_OPERATION", incomplete
# framebuffers) and the lines a failed load or draw leaves. Samplers a shader
# does not use ("missing texture sampler") are expected; an unmapped sampler
# object is reported as harmless by the runtime itself.
log_failures() {
  grep -v -e 'missing texture sampler ' -e '(probably harmless)' "$1" |
    grep -E -m 5 ' : GL_[A-Z_]+$|UNKNOWN GL ERROR|UNKNOWN FRAMEBUFFER ERROR|[Uu]nable to|[Ff]ailed|ERROR|Error|Invalid|Unexpected end|: missing texture '
}

# Runs the capture in a fresh directory $1 with the remaining arguments;
# exit code in $status, stdout in $1/out.txt, stderr in $1/err.txt. Fails on
# a non-zero exit, a sanitizer report or a failure in the log.
run_capture() {
  local dir=$1 what=$2 report
  shift 2
  (cd "$dir" && "$capture" --quiet "$@") </dev/null >"$dir/out.txt" 2>"$dir/err.txt"
  status=$?
  [ "$status" = 0 ] || fail "$what: exit code $status"
  if report=$(sanitizer_report "$dir/err.txt"); then
    fail "$what: sanitizer report"
    echo "$report"
  fi
  if [ -f "$dir/log.txt" ]; then
    if report=$(log_failures "$dir/log.txt"); then
      fail "$what: failures in the log"
      echo "$report"
    fi
  else
    fail "$what: no log.txt"
  fi
  if [ "$status" != 0 ]; then
    tail -n 20 "$dir/err.txt"
    tail -n 20 "$dir/log.txt" 2>/dev/null
  fi
}

# Brightest pixel of an image as a grey level (0-255).
peak() {
  convert "$1" -colorspace gray -format '%[fx:int(maxima*255)]' info: 2>/dev/null
}

# 1. The registered parts, as the program lists them after loading.
dir=$(make_dir list)
run_capture "$dir" "--list-parts" --size "$size" --list-parts
parts=$dir/out.txt
awk -F '\t' 'NF != 3 || $1 == "" || !($2 + 0 == $2 && $3 + 0 == $3 && $2 >= 0 && $3 > $2) {exit 1}' "$parts" ||
  fail "--list-parts printed lines other than NAME<tab>BEGIN<tab>END: $(head -n 3 "$parts")"
[ -s "$parts" ] || fail "the demo lists no parts"
echo "parts:"
sed 's/^/  /' "$parts"

# 2. Three stretches of each part: [begin, begin + 2), [middle - 1,
#    middle + 1) and [end - 1, end), each clipped to the part.
index=0
count=$(wc -l <"$parts")
while IFS=$'\t' read -r name begin end; do
  index=$((index + 1))
  ranges=$(awk -v b="$begin" -v e="$end" '
    function lo(x) { return x < b ? b : x }
    function hi(x) { return x > e ? e : x }
    BEGIN { m = (b + e) / 2
            printf "first %g %g\nmiddle %g %g\nlast %g %g\n", b, hi(b + 2), lo(m - 1), hi(m + 1), lo(e - 1), e }')
  while read -r stretch from to; do
    what="$name $stretch (beats $from-$to)"
    dir=$(make_dir "part$index-$stretch")
    run_capture "$dir" "$what" --size "$size" --fps "$fps" --from "$from" --to "$to" --stats --output "$dir/frames/"
    [ "$status" = 0 ] || continue

    # The capture states how many frames the range holds; all of them are
    # written and every one of them played this part.
    frames=$(sed -n 's/^range: .*, \([0-9]*\) frames at .*/\1/p' "$dir/out.txt")
    written=$(find "$dir/frames" -name 'frame_*.png' | wc -l)
    if [ -z "$frames" ] || [ "$frames" -lt 1 ] || [ "$written" != "$frames" ]; then
      fail "$what: $written frame files for ${frames:-no} frames"
      continue
    fi
    awk -v n="$name" -v c="$frames" '
      index($0, n " ") == 1 { split(substr($0, length(n) + 1), f, " "); if (f[1] == c) found = 1 }
      END { exit !found }' "$dir/out.txt" ||
      fail "$what: the part did not play in all $frames frames"

    # Black: the brightest pixel at most 16 of 255.
    shown=0 black=""
    for frame in "$dir"/frames/frame_*.png; do
      level=$(peak "$frame")
      if [ "${level:-0}" -gt 16 ]; then shown=$((shown + 1)); else black="$black $(basename "$frame")"; fi
    done
    if [ "$index" = "$count" ] && [ "$stretch" = last ]; then
      [ "$shown" = 0 ] || fail "$what: the demo has not faded to black by its end ($shown frames show something)"
    elif [ "$stretch" = middle ] && [ -n "$black" ]; then
      fail "$what: black frames:$black"
    elif [ "$shown" = 0 ]; then
      fail "$what: every frame is black"
    fi
    echo "$what: $frames frames, $shown showing something"
  done <<<"$ranges"
done <"$parts"

echo "time: $((SECONDS - started)) s"
if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "parts: all checks passed"
