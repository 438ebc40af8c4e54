#!/usr/bin/env bash
# Builds everything and runs the whole test suite (unit tests, the VST3 host check).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh
ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 900
