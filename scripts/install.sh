#!/usr/bin/env bash
# Builds the plug-in and copies the VST3 bundle to ~/.vst3.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh -DOSTREL_BUILD_TESTS=ON
cmake --install build
echo "Installed: $HOME/.vst3/Ostrel Wave.vst3"
