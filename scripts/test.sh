#!/usr/bin/env bash
# Installs what is missing, builds everything, and runs every test headless:
# once on the regular build, then the unit and GL tests again under
# AddressSanitizer + UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/install-deps.sh

# Headless GL: Mesa's llvmpipe behind Xvfb gives a real core-profile context.
# -noreset: an X server resets whenever its last client leaves, and refuses
# the connections that arrive meanwhile; with the tests starting and ending
# side by side that happens many times a run, and a test whose connection
# fell into a reset got no display and no GL context.
export LIBGL_ALWAYS_SOFTWARE=1
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
jobs=$(nproc)
xvfb=(xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp -noreset")

echo "== regular build"
scripts/build.sh build
# drivers.stills belongs to the second driver's pass below.
"${xvfb[@]}" ctest --test-dir build --output-on-failure -j "$jobs" -LE '^stills$'

if [ "${EMBER_SKIP_ZINK:-0}" != 1 ]; then
  # The second OpenGL driver: zink (Mesa's OpenGL on Vulkan) over lavapipe
  # runs every shader through SPIR-V and a Vulkan back end. The renderer's
  # and the parts' GL tests, the parts check, and a still per part compared
  # with llvmpipe's. EMBER_GL_RENDERER makes every GL test fail on another
  # renderer: Mesa falls back to llvmpipe when zink cannot start.
  echo "== second driver (zink over lavapipe)"
  renderer=$("${xvfb[@]}" env GALLIUM_DRIVER=zink glxinfo -B 2>/dev/null | sed -n 's/^OpenGL renderer string: //p')
  case $renderer in
    zink*) echo "renderer: $renderer" ;;
    *) echo "FAIL: GALLIUM_DRIVER=zink gives the renderer '${renderer}'"; exit 1 ;;
  esac
  zink_started=$SECONDS
  "${xvfb[@]}" env GALLIUM_DRIVER=zink EMBER_GL_RENDERER=zink ctest --test-dir build --output-on-failure \
    -j "$jobs" -L '^(rend|lighting|post|scene|scene_anim|voxel|intro|flow|pinhead|house|tunnel|zink|stills)$'
  echo "second driver: $((SECONDS - zink_started)) s"
fi

if [ "${EMBER_SKIP_SANITIZERS:-0}" != 1 ]; then
  echo "== sanitizer build (ASan + UBSan)"
  scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DEMBER_SANITIZE=ON
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_init_order=1
  export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  # llvmpipe rasterizes on the calling thread: LeakSanitizer's exit-time
  # thread stop has then no driver worker threads to trip over.
  export LP_NUM_THREADS=0
  "${xvfb[@]}" ctest --test-dir build-asan --output-on-failure -j "$jobs" -LE '^(scripts|stills)$'
fi
