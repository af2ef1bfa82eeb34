#!/usr/bin/env bash
# Installs what is missing, builds the demo with its content in the same build
# tree and configuration as scripts/run-demo.sh and scripts/test.sh, and starts
# the rehearsal from the run directory. Arguments go to quillmoor-rehearse:
#   scripts/rehearse.sh --from 436 --to 448
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build
cd build/run
exec ./quillmoor-rehearse "$@"
