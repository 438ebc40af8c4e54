#!/usr/bin/env bash
# Loads the built VST3 bundle in Debian's Ardour, headless (ardour7-lua on its Dummy backend), in a home of its own:
# two instances, a preset saved from one through the host's preset API and recalled on the other, the parameters as
# the host's lists show them, and the session saved and reopened in a new process (tools/ArdourCheck/ardour-check.lua).
#   scripts/ardour-check.sh [bundle.vst3]      (default: the Release build's)
# A phase that does not finish within its time is a hang and fails at once. Ardour 7.3's headless tool may crash in
# its own teardown, after the phase has printed its success line: only then is the phase run again, up to 3 times.
set -euo pipefail
cd "$(dirname "$0")/.."
bundle="${1:-build/OstrelWave_artefacts/Release/VST3/Ostrel Wave.vst3}"
lua="$PWD/tools/ArdourCheck/ardour-check.lua"
phase_seconds=120
attempts=3

command -v ardour7-lua > /dev/null || { echo "ardour7-lua not found: install the package ardour (scripts/setup.sh)"; exit 1; }
scanner=$(ls /usr/lib/ardour*/ardour-vst3-scanner 2> /dev/null | head -n 1)
[ -x "$scanner" ] || { echo "Ardour's VST3 scanner not found"; exit 1; }
[ -d "$bundle" ] || { echo "no bundle at $bundle"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME/.vst3" "$HOME/.config/ardour7"
cp -r "$bundle" "$HOME/.vst3/"
# The host takes a scanner's cache only when it is newer than the bundle, to the second.
find "$HOME/.vst3" -exec touch -d '1 minute ago' {} +
# The Dummy backend is hidden from the host's list unless its settings say otherwise.
cat > "$HOME/.config/ardour7/config" << 'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour><Config><Option name="hide-dummy-backend" value="0"/></Config></Ardour>
XML
# The host finds a VST3 bundle through its scanner's cache.
LD_LIBRARY_PATH="$(dirname "$scanner")" "$scanner" -q -f "$HOME/.vst3/$(basename "$bundle")"

run_phase() {
    local phase=$1 attempt rc log
    for attempt in $(seq 1 "$attempts"); do
        log="$work/$phase-$attempt.log"
        [ "$phase" = save ] && rm -rf "$work/session" "$HOME/.vst3/presets"
        set +e
        timeout "$phase_seconds" ardour7-lua "$lua" "$phase" "$work/session" > "$log" 2>&1
        rc=$?
        set -e
        grep -E " steps$| ms$" "$log" || true
        if grep -q "^ARDOUR CHECK $phase PASSED" "$log"; then
            [ "$rc" -eq 0 ] && return 0
            echo "$phase: passed, then the host ended with status $rc in its teardown (attempt $attempt)"
            continue
        fi
        cat "$log"
        if [ "$rc" -eq 124 ]; then
            echo "FAIL $phase: the host did not finish within $phase_seconds s (a hang)"
        else
            echo "FAIL $phase: status $rc before the phase's success line"
        fi
        return 1
    done
    echo "FAIL $phase: every attempt ended in a crash of the host's teardown"
    return 1
}

start=$(date +%s)
run_phase save
run_phase reopen
echo "ardour check passed in $(( $(date +%s) - start )) s"
