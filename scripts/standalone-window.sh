# Sourced by the standalone checks. wait_for_painted_window <pid> <host> <screenshot.png>: waits for the app's
# window named "Ostrel Wave", then until it has the editor's size and a screenshot of it is not one flat colour (a
# busy machine can take seconds to size and paint the first frame). Sets window, x, y, w and h; false on a timeout
# or when the app ends first, with the reason printed.
wait_for_painted_window() {
    local pid=$1 host=$2 shot=$3
    window=""
    for _ in $(seq 1 100); do
        if ! kill -0 "$pid" 2> /dev/null; then
            echo "the standalone app ended before showing its window"; cat "$HOME/app.log"; return 1
        fi
        window=$(xwininfo -root -tree 2> /dev/null | awk '/"Ostrel Wave": / {print $1; exit}')
        [ -n "$window" ] && break
        sleep 0.2
    done
    [ -n "$window" ] || { echo "no window named Ostrel Wave appeared"; return 1; }

    for _ in $(seq 1 20); do
        sleep 1
        read -r x y w h <<< "$(xwininfo -id "$window" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
                                                             /Width/{w=$2} /Height/{h=$2} END{print x, y, w, h}')"
        [ "${w:-0}" -ge 1280 ] && [ "${h:-0}" -ge 760 ] \
            && "$host" screenshot "$shot" "$x" "$y" "$w" "$h" > "$HOME/shot.log" 2>&1 && return 0
    done
    echo "the window at $x,$y size ${w}x$h was never painted at the editor's size"; cat "$HOME/shot.log" 2> /dev/null
    return 1
}
