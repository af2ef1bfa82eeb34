#!/usr/bin/env bash
# The demo's pictures on a second OpenGL driver: one still per part (at the
# middle of the part, as --list-parts gives it) rendered by Mesa's llvmpipe
# and by zink, Mesa's OpenGL on Vulkan, over lavapipe. zink runs every shader
# through SPIR-V and a Vulkan back end, so undefined behaviour that llvmpipe
# happens to forgive (uninitialised values, NaN, reads outside a texture,
# derivatives in branches) shows up as a different picture.
# Both stills of a part must show something and lie within a root mean square
# difference (ImageMagick's normalised RMSE) of the part's tolerance; both are kept in
# BINARY_DIR/review/drivers/ as PART-llvmpipe.png and PART-zink.png, with the
# difference as PART-difference.png when the pair fails.
# Usage: stills.sh RUN_DIR BINARY_DIR
set -uo pipefail
run_dir=$(cd "$1" && pwd)
bin_dir=$(cd "$2" && pwd)
capture=$run_dir/quillmoor-capture
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/skip.sh"
started=$SECONDS

command -v compare >/dev/null || skip_or_fail "ImageMagick's compare is needed (scripts/install-deps.sh)"
ls /usr/share/vulkan/icd.d/lvp_icd*.json >/dev/null 2>&1 ||
  skip_or_fail "lavapipe (mesa-vulkan-drivers) is needed (scripts/install-deps.sh)"

# Tolerances from the measured differences (README.md, "A second OpenGL
# driver"): the parts agree to RMSE 0.00012 and less, except the Flow, whose
# ink integrates every frame of its lead-in (640 at this frame rate), so the
# drivers' own rounding of exp, sin and cos adds up (0.0015). Each tolerance
# is about twice to eight times that: dust motes hashed differently on the
# two drivers (a few hundred misplaced motes) cost 0.002 to 0.005 and fail.
# EMBER_STILL_TOLERANCE, when set, is used for every part.
tolerance_of() {
  if [ -n "${EMBER_STILL_TOLERANCE:-}" ]; then echo "$EMBER_STILL_TOLERANCE"; return; fi
  case $1 in
    Flow) echo 0.003 ;;
    *) echo 0.001 ;;
  esac
}
size=640x360
fps=10
review=$bin_dir/review/drivers
rm -rf "$review"
mkdir -p "$review"

# Runs the capture on driver $2 (llvmpipe or zink) in a fresh directory $1
# with the remaining arguments; fails on a non-zero exit or when the log
# names another renderer (Mesa falls back to llvmpipe when zink cannot start).
run_on() {
  local dir=$1 driver=$2
  shift 2
  if [ "$driver" = zink ]; then
    (cd "$dir" && LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=zink "$capture" --quiet "$@") \
      </dev/null >"$dir/out.txt" 2>"$dir/err.txt"
  else
    (cd "$dir" && env -u GALLIUM_DRIVER LIBGL_ALWAYS_SOFTWARE=1 "$capture" --quiet "$@") \
      </dev/null >"$dir/out.txt" 2>"$dir/err.txt"
  fi
  status=$?
  if [ "$status" != 0 ]; then
    fail "$driver: exit code $status for $*"
    tail -n 20 "$dir/err.txt" "$dir/log.txt" 2>/dev/null
    return 1
  fi
  local renderer
  renderer=$(sed -n 's/^[[:space:]]*GL_RENDERER: //p' "$dir/log.txt" | head -n 1)
  case "$driver:$renderer" in
    zink:zink*|llvmpipe:llvmpipe*) return 0 ;;
  esac
  fail "$driver: the capture ran on '${renderer:-no renderer}'"
  return 1
}

# Brightest pixel of an image as a grey level (0-255).
peak() { convert "$1" -colorspace gray -format '%[fx:int(maxima*255)]' info: 2>/dev/null; }

dir=$(make_dir list)
run_on "$dir" llvmpipe --size "$size" --list-parts || exit 1
parts=$dir/out.txt
[ -s "$parts" ] || { fail "the demo lists no parts"; exit 1; }

while IFS=$'\t' read -r name begin end; do
  tolerance=$(tolerance_of "$name")
  beat=$(awk -v b="$begin" -v e="$end" 'BEGIN { printf "%g", int((b + e) / 2) }')
  ok=1
  for driver in llvmpipe zink; do
    dir=$(make_dir "$name-$driver")
    run_on "$dir" "$driver" --size "$size" --fps "$fps" --beat "$beat" --output "$dir/still.png" || { ok=0; continue; }
    cp "$dir/still.png" "$review/$name-$driver.png"
    level=$(peak "$review/$name-$driver.png")
    [ "${level:-0}" -gt 16 ] || { fail "$name at beat $beat: the $driver still is black"; ok=0; }
  done
  [ "$ok" = 1 ] || continue
  a=$review/$name-llvmpipe.png
  b=$review/$name-zink.png
  # compare prints "ABSOLUTE (NORMALISED)" on stderr and exits 1 when the images differ at all.
  rmse=$(compare -metric RMSE "$a" "$b" "$work/difference.png" 2>&1 | sed -n 's/.*(\([0-9.e+-]*\)).*/\1/p')
  if [ -z "$rmse" ]; then
    fail "$name at beat $beat: the stills could not be compared"
  elif awk -v r="$rmse" -v t="$tolerance" 'BEGIN { exit !(r > t) }'; then
    cp "$work/difference.png" "$review/$name-difference.png"
    fail "$name at beat $beat: RMSE $rmse between the drivers, more than $tolerance: $a $b ($review/$name-difference.png)"
  else
    echo "$name at beat $beat: RMSE $rmse (tolerance $tolerance)"
  fi
done <"$parts"

echo "time: $((SECONDS - started)) s"
if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "stills: both drivers agree"
