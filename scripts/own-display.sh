#!/usr/bin/env bash
# Runs a command on a virtual X server of its own: tests running side by side never share a pointer, a keyboard
# focus or a window stack. Display numbers start far above :0, which the framework falls back on when a program
# has no DISPLAY: a headless test must never find another test's short-lived server there. A number already taken
# makes Xvfb exit at once, and the next one is tried.
set -uo pipefail
ready=$(mktemp -u) && mkfifo "$ready" || exit 1
server=""
trap '[ -n "$server" ] && { kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; }; rm -f "$ready"' EXIT

first=$(( 100 + ($$ * 7919 + RANDOM) % 5000 ))
display=""
for attempt in $(seq 0 49); do
    number=$(( first + attempt ))
    Xvfb ":$number" -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$ready" 2>/dev/null &
    server=$!
    # Xvfb writes the number once it is ready; a server that cannot start closes the pipe without a word.
    read -r display <"$ready"
    [ -n "$display" ] && break
    wait "$server" 2>/dev/null
    server=""
done
if [[ -z "$display" ]]; then
    echo "own-display: no X server could be started" >&2
    exit 1
fi
DISPLAY=":$display" "$@"
