#!/usr/bin/env bash
# The README's commands (run-demo.sh, test.sh's regular half) and the rehearsal
# (rehearse.sh) build the same tree with the same configuration, so running one
# after the other builds nothing twice: each configures build/ through
# scripts/build.sh with no arguments of its own.
# Usage: one_build.sh RUN_DIR BINARY_DIR
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for script in run-demo.sh test.sh rehearse.sh; do
  lines=$(grep -E '^[^#]*scripts/build\.sh +build( |$)' "$root/scripts/$script" | sed 's/^ *//')
  if [ -z "$lines" ]; then
    fail "$script does not build build/ through scripts/build.sh"
    continue
  fi
  while IFS= read -r line; do
    [ "$line" = "scripts/build.sh build" ] || fail "$script configures build/ its own way: '$line'"
  done <<<"$lines"
done
[ "$failures" = 0 ] && echo "ok: run-demo.sh, test.sh and rehearse.sh share one build of build/"
exit "$failures"
