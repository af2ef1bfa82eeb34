#!/usr/bin/env bash
# Installs what is missing, builds the demo with its content, and runs it from
# its run directory. On a desktop it opens the settings dialog first; without a
# display, run it as: xvfb-run -a scripts/run-demo.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# The same build tree and configuration as scripts/test.sh and scripts/rehearse.sh
# (the default build type): one after the other builds nothing twice.
scripts/build.sh build
cd build/run
exec ./quillmoor
