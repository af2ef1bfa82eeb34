#!/usr/bin/env bash
# Renders a range of the demo in chunks, as separate quillmoor-capture
# processes run by GNU parallel (here, or on other machines through
# --sshlogin), and joins the frames with the song's audio of the whole range
# into one MP4. Every chunk first runs through the frames before it without
# writing them (--chunk), so the joined video has exactly one run's frames.
#
# Usage: scripts/render-chunks.sh --from A --to B --output FILE.mp4
#          [--fps N] [--size WxH] [--preset party] [--chunks N] [--jobs J]
#          [--sshlogin LOGINS] [--run-dir DIR] [--frames DIR]
#   --chunks N        slices of the range (default: 4 x the jobs)
#   --jobs J          chunks at a time on each machine (default: its cores)
#   --sshlogin LOGINS parallel's list of machines (":" is this one), e.g.
#                     ":,8/render1,render2"; each needs the same run
#                     directory (a build of the same commit) at the same path
#                     beneath the same home-relative place; the frames come
#                     back over rsync
#   --run-dir DIR     the run directory with quillmoor-capture and data/
#                     (default: build/run beside this script's tree)
#   --frames DIR      keep the joined frames in DIR/ (default: removed)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
run_dir=$root/build/run
from="" to="" output="" fps="" size="" preset="" chunks="" jobs="" sshlogin="" keep=""
usage() { sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2; }
while [ $# -gt 0 ]; do
  case $1 in
    --from) from=$2; shift 2 ;;
    --to) to=$2; shift 2 ;;
    --output) output=$2; shift 2 ;;
    --fps) fps=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    --preset) preset=$2; shift 2 ;;
    --chunks) chunks=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --sshlogin) sshlogin=$2; shift 2 ;;
    --run-dir) run_dir=$2; shift 2 ;;
    --frames) keep=$2; shift 2 ;;
    -h|--help) usage ;;
    *) echo "render-chunks: unknown argument '$1'" >&2; usage ;;
  esac
done
[ -n "$from" ] && [ -n "$to" ] && [ -n "$output" ] || usage
case $output in *.mp4) ;; *) echo "render-chunks: --output must be a .mp4 file" >&2; exit 2 ;; esac
command -v parallel >/dev/null || { echo "render-chunks: GNU parallel is missing (scripts/install-deps.sh)" >&2; exit 2; }
run_dir=$(cd "$run_dir" && pwd)
[ -x "$run_dir/quillmoor-capture" ] || { echo "render-chunks: no quillmoor-capture in $run_dir" >&2; exit 2; }
case $output in /*) ;; *) output=$(pwd)/$output ;; esac
[ -z "$keep" ] || case $keep in /*) ;; *) keep=$(pwd)/$keep ;; esac

jobs=${jobs:-$(nproc)}
chunks=${chunks:-$((4 * jobs))}
# The same frame options for every chunk and the join.
common=(--quiet --from "$from" --to "$to")
[ -n "$fps" ] && common+=(--fps "$fps")
[ -n "$size" ] && common+=(--size "$size")
[ -n "$preset" ] && common+=(--preset "$preset")

# The chunks write beneath the run directory, so that a remote machine's
# relative paths and the frames it returns line up with ours.
cd "$run_dir"
work=$(mktemp -d "chunks.XXXXXX")
trap 'rm -rf "$run_dir/$work"' EXIT

remote=()
if [ -n "$sshlogin" ]; then
  remote=(--sshlogin "$sshlogin" --workdir . --return "$work/c{}/" --cleanup)
fi
# A chunk that fails stops the rest: a gap would make the join fail anyway.
parallel --will-cite --halt now,fail=1 -j "$jobs" "${remote[@]}" \
  ./quillmoor-capture "${common[@]}" --chunk "{}/$chunks" --output "$work/c{}/" \
  ::: $(seq 0 $((chunks - 1)))

mkdir -p "$work/frames"
for dir in "$work"/c*/; do
  find "$dir" -maxdepth 1 -name 'frame_*.png' -exec mv -t "$work/frames" {} +
done
./quillmoor-capture "${common[@]}" --join "$work/frames/" --output "$output"
if [ -n "$keep" ]; then
  mkdir -p "$keep"
  find "$work/frames" -maxdepth 1 -name 'frame_*.png' -exec mv -t "$keep" {} +
fi
echo "render-chunks: $output ($chunks chunks)"
