#!/usr/bin/env bash
# Builds everything and runs the whole test suite twice: in Release (build/: unit and editor tests, the VST3 host
# checks (audio and editor), the standalone app check, the factory bank audit and the generator checks), then
# under AddressSanitizer and UndefinedBehaviorSanitizer (build-san/, a separate clang configure: the same unit
# and editor tests, and the bounded libFuzzer runs, which first replay the fuzz corpora). Any sanitizer report
# fails its test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh
# Every test that needs an X display (the editor tests, the hosted editor, the standalone app) starts a virtual
# one of its own, 24-bit like a desktop's (scripts/own-display.sh). The editor pictures land in build/ui-snapshots.
ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 900

CC=clang CXX=clang++ cmake -S . -B build-san -DOSTREL_SANITIZE=ON
cmake --build build-san --parallel "$(nproc)"
# The sanitizers make the tests several times slower: the timeout is generous.
ctest --test-dir build-san --output-on-failure --parallel "$(nproc)" --timeout 1800
