#!/usr/bin/env bash
# Builds everything and runs the whole test suite in Release (build/: unit and editor tests, the VST3 host checks
# (audio and editor), the standalone app checks, the factory bank audit and the generator checks) and the bundle in
# Debian's Ardour (scripts/ardour-check.sh), then the tests
# of outside input, files, folder names, presets and the editor's lifetime, keys and dialogs again under
# AddressSanitizer and UndefinedBehaviorSanitizer (build-san/, a separate clang configure), with the bounded
# libFuzzer runs, which first replay the fuzz corpora. Any sanitizer report fails its test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh
# Every test that needs an X display (the editor tests, the hosted editor, the standalone app) starts a virtual
# one of its own, 24-bit like a desktop's (scripts/own-display.sh). The editor pictures land in build/ui-snapshots.
ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 900
# The bundle in a real host nobody here wrote: Debian's Ardour, headless (about 10 s).
./scripts/ardour-check.sh

CC=clang CXX=clang++ cmake -S . -B build-san -DOSTREL_SANITIZE=ON
cmake --build build-san --parallel "$(nproc)"
# The whole suite under the sanitizers takes about 25 minutes of two cores, too long for CI; this part takes
# about 10. `ctest --test-dir build-san` runs all of it. The sanitizers make tests slower: the timeout is generous.
sanitized='^(Preset[A-Za-z]*Tests?|FactoryBankTest|SafeXmlReader|PluginState|UserFileTest|MidiLearnTests|MidiMappingTableRace'
sanitized+='|WavetableBankImport|WavetableImportHeaders|Editor(Lifetime|Robustness)Tests|DialogFocusTests|((EveryPanel|EveryKind)/)?KeyboardFocus[A-Za-z]*'
sanitized+='|FullVolumeTests|PipeFileTests|StrictUtf8|FrameworkStrings|FrameworkFolderListing|SafeFolderListingTest'
sanitized+='|CurrentPresetTests|TwoEditorsTests|(EveryPlace/)?EditorTeardownTable|(BothWays/)?BrowserKeysTable'
sanitized+='|(EveryChooser/)?RawNameChooserTable|(EveryPick/)?RawNameImportPickTable|Vst3WrapperStateTails|Vst3HostCalls'
sanitized+='|AudioThreadControllerTests|Vst3AudioThreadTests)\.|Fuzzer$'
ctest --test-dir build-san --output-on-failure --parallel "$(nproc)" --timeout 1800 -R "$sanitized"
