#!/usr/bin/env bash
# scripts/render-chunks.sh end to end: a range across the start of the Flow
# part rendered in three chunks by GNU parallel and joined gives the frames of
# one run, and its MP4 the same video and audio as one run's.
# Usage: chunks.sh RUN_DIR BINARY_DIR
set -uo pipefail
run_dir=$(cd "$1" && pwd)
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

range=(--from 95 --to 98 --fps 10 --size 160x90)
"$root/scripts/render-chunks.sh" "${range[@]}" --chunks 3 --jobs 2 --run-dir "$run_dir" \
  --output "$work/chunked.mp4" --frames "$work/chunked" >"$work/out.txt" 2>&1 ||
  { fail "render-chunks.sh failed"; cat "$work/out.txt"; }
(cd "$run_dir" && ./quillmoor-capture --quiet "${range[@]}" --output "$work/single/" &&
  ./quillmoor-capture --quiet "${range[@]}" --output "$work/single.mp4") || fail "the single run failed"
ls "$run_dir" | grep -q '^chunks\.' && fail "render-chunks.sh left its work directory behind"

count=$(find "$work/single" -name 'frame_*.png' | wc -l)
[ "$count" = 13 ] || fail "the single run wrote $count frames, not 13"
[ "$(find "$work/chunked" -name 'frame_*.png' | wc -l)" = "$count" ] || fail "the chunks wrote another number of frames"
for frame in "$work"/single/frame_*.png; do
  cmp -s "$frame" "$work/chunked/$(basename "$frame")" || fail "chunked $(basename "$frame") differs from the single run's"
done
# Decoded, stream by stream: the video's frames and the whole range's audio.
for stream in v a; do
  a=$(ffmpeg -v error -i "$work/chunked.mp4" -map "0:$stream" -f framemd5 - | grep -v '^#' | md5sum)
  b=$(ffmpeg -v error -i "$work/single.mp4" -map "0:$stream" -f framemd5 - | grep -v '^#' | md5sum)
  [ "$a" = "$b" ] || fail "the chunked video's $stream stream differs from the single run's"
done
echo "frames compared: $count"

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "chunks: all checks passed"
