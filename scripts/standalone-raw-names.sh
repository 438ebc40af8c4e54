#!/usr/bin/env bash
# The standalone check with paths on the app's command line whose names are not UTF-8, as files from old
# archives and other systems carry them: a code page's euro sign and apostrophe, stray continuation bytes, an
# overlong "/" and a truncated sequence. The app must show its editor, stay up and quit cleanly.
#   standalone-raw-names.sh <standalone executable> <test host executable> <screenshot.png>
set -uo pipefail
folder=$(mktemp -d /tmp/ostrel-raw-names-XXXXXX)
trap 'rm -rf "$folder"' EXIT

arguments=()
for name in '\x80uro_bass.rqpreset' 'Don\x92t.rqpreset' 'a\xc0\xafb.rqpreset' 'cut\xe2\x82.wav' \
            "$(printf '\\x80\\xbf%.0s' $(seq 1 100)).rqpreset"; do
    printf -v path '%s/%b' "$folder" "$name"
    : > "$path" || exit 1
    arguments+=("$path")
done
"$(dirname "$0")/standalone-check.sh" "$@" "${arguments[@]}"
