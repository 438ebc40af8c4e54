#!/usr/bin/env bash
# Runs a command on a virtual X server of its own: tests running side by side never share a pointer, a keyboard
# focus or a window stack. Xvfb picks a free display number itself (-displayfd), so parallel starts never collide.
set -uo pipefail
ready=$(mktemp -u) && mkfifo "$ready" || exit 1
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$ready" 2>/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$ready"' EXIT
read -r display <"$ready"
if [[ -z "${display:-}" ]]; then
    echo "own-display: the X server did not start" >&2
    exit 1
fi
DISPLAY=":$display" "$@"
