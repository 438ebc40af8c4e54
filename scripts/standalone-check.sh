#!/usr/bin/env bash
# Starts the standalone app under the X display it is given (no sound card needed), waits for its window,
# screenshots it, then asks it to quit as a desktop would and expects a clean exit.
#   standalone-check.sh <standalone executable> <test host executable> <screenshot.png>
set -uo pipefail
app=$1 host=$2 shot=$3

export HOME
HOME=$(mktemp -d /tmp/ostrel-standalone-home-XXXXXX)
trap 'rm -rf "$HOME"' EXIT

"$app" > "$HOME/app.log" 2>&1 &
pid=$!

window=""
for _ in $(seq 1 100); do
    if ! kill -0 "$pid" 2> /dev/null; then
        echo "the standalone app ended before showing its window"; cat "$HOME/app.log"; exit 1
    fi
    window=$(xwininfo -root -tree 2> /dev/null | awk '/"Ostrel Wave": / {print $1; exit}')
    [ -n "$window" ] && break
    sleep 0.2
done
[ -n "$window" ] || { echo "no window named Ostrel Wave appeared"; kill -9 "$pid"; exit 1; }

# A busy machine can take seconds to size and paint the first frame: the window's place is read again and a
# flat screenshot retried before it counts.
status=1
for _ in $(seq 1 20); do
    sleep 1
    geometry=$(xwininfo -id "$window" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
                                                    /Width/{w=$2} /Height/{h=$2} END{print x, y, w, h}')
    read -r x y w h <<< "$geometry"
    [ "${w:-0}" -ge 1280 ] && [ "${h:-0}" -ge 760 ] && "$host" screenshot "$shot" "$x" "$y" "$w" "$h" > "$HOME/shot.log" 2>&1 && { status=0; break; }
done
[ "$status" -eq 0 ] || cat "$HOME/shot.log"
echo "window at $x,$y size ${w}x$h, screenshot $shot"

kill -INT "$pid"
for _ in $(seq 1 50); do kill -0 "$pid" 2> /dev/null || break; sleep 0.2; done
if kill -0 "$pid" 2> /dev/null; then
    echo "the standalone app did not quit when asked"; kill -9 "$pid"; exit 1
fi
wait "$pid"; code=$?
[ "$code" -eq 0 ] || { echo "the standalone app exited with $code"; cat "$HOME/app.log"; exit 1; }
exit $status
