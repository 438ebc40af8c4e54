#!/usr/bin/env bash
# Builds the plug-in, copies the VST3 bundle to ~/.vst3, and renders a demo phrase from the built bundle.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh -DOSTREL_BUILD_TESTS=ON
cmake --install build
echo "Installed: $HOME/.vst3/Ostrel Wave.vst3"
build/tools/TestHost/OstrelWaveTestHost_artefacts/Release/OstrelWaveTestHost demo \
    "build/OstrelWave_artefacts/Release/VST3/Ostrel Wave.vst3" \
    Resources/Presets/factory/LEAD/Retro_Poly.rqpreset build/demo/ostrel-wave-demo.wav
