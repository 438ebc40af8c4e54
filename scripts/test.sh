#!/usr/bin/env bash
# Builds everything and runs the whole test suite: unit tests, the VST3 host checks and the factory bank audit
# (build/), then the bounded libFuzzer runs (build-fuzz/, a separate clang configure).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh
ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 900

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Release -DOSTREL_FUZZ=ON
cmake --build build-fuzz --parallel "$(nproc)"
ctest --test-dir build-fuzz --output-on-failure --parallel "$(nproc)" --timeout 900
