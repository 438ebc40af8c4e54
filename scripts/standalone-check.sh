#!/usr/bin/env bash
# Starts the standalone app under the X display it is given (no sound card needed), waits for its window,
# screenshots it, then asks it to quit as a desktop would and expects a clean exit. Arguments after the first
# three go to the app's command line.
#   standalone-check.sh <standalone executable> <test host executable> <screenshot.png> [argument...]
set -uo pipefail
app=$1 host=$2 shot=$3
shift 3
source "$(dirname "$0")/standalone-window.sh"

export HOME
HOME=$(mktemp -d /tmp/ostrel-standalone-home-XXXXXX)
trap 'rm -rf "$HOME"' EXIT

"$app" "$@" > "$HOME/app.log" 2>&1 &
pid=$!

status=0
wait_for_painted_window "$pid" "$host" "$shot" || status=1
[ "$status" -eq 0 ] && echo "window at $x,$y size ${w}x$h, screenshot $shot"

kill -INT "$pid"
for _ in $(seq 1 50); do kill -0 "$pid" 2> /dev/null || break; sleep 0.2; done
if kill -0 "$pid" 2> /dev/null; then
    echo "the standalone app did not quit when asked"; kill -9 "$pid"; exit 1
fi
wait "$pid"; code=$?
[ "$code" -eq 0 ] || { echo "the standalone app exited with $code"; cat "$HOME/app.log"; exit 1; }
exit $status
