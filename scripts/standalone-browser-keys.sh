#!/usr/bin/env bash
# Drives the standalone app's preset browser under the X display it is given, with no window manager: opens the
# browser, then Export User Presets, closes the chooser (Escape) or exports and closes the message (Return), and
# presses Down. Keys and clicks are made by the X server, so they go to whichever window has its input focus. Down
# must select the next patch at once, without a click into the window. Then runs of Tab and Shift-Tab: the keys
# stay in the browser (Down still moves its selection), Escape closes it, and the oscillator panels behind the veil
# look as they did before the browser opened.
#   standalone-browser-keys.sh <standalone executable> <test host executable>
set -uo pipefail
app=$1 host=$2
source "$(dirname "$0")/standalone-window.sh"

export HOME
HOME=$(mktemp -d /tmp/ostrel-browser-keys-home-XXXXXX)
pid=""
trap '[ -n "$pid" ] && kill -9 "$pid" 2> /dev/null && wait "$pid" 2> /dev/null; rm -rf "$HOME"' EXIT
mkdir -p "$HOME/Desktop"

"$app" > "$HOME/app.log" 2>&1 &
pid=$!

# Waits until a window of that name is there (or, with "gone", is not); at most 10 s.
wait_window() {
    for _ in $(seq 1 50); do
        if xwininfo -root -tree 2> /dev/null | grep -q "\"$1\": "; then [ "${2:-}" != gone ] && return 0
        else [ "${2:-}" = gone ] && return 0; fi
        sleep 0.2
    done
    echo "window \"$1\" ${2:-did not appear}"; exit 1
}

wait_for_painted_window "$pid" "$host" "$HOME/first-frame.png" || exit 1
# The 1280 x 760 editor sits at the bottom of the window, inside an even border, below the title bar.
border=$(( (w - 1280) / 2 ))
ex=$(( x + border )) ey=$(( y + h - 760 - border ))

# Patch row `row` of the browser is selected when the bar along its left edge is lit amber. Its inner pixel is
# read: once a key has moved the keys the list's outline covers the outer one.
expect_selected() {
    local colour=""
    for _ in $(seq 1 25); do
        colour=$("$host" pixel $(( ex + 271 )) $(( ey + 56 + 22 + 9 + 19 * $1 )))
        [ "$colour" = f5a623 ] && return 0
        sleep 0.2
    done
    echo "after $2, Down did not select patch row $1 (its edge is $colour)"; exit 1
}

# The oscillators' menus and table buttons (the controls there that take keys) as the keys must leave them; the
# pointer first goes to the top bar's art, off every control.
"$host" click $(( ex + 700 )) $(( ey + 50 ))
shoot_oscillators() { "$host" screenshot "$HOME/$1" "$ex" $(( ey + 56 )) 561 80 > /dev/null; }
shoot_oscillators oscillators-before.png

# The preset name opens the browser: wait until it has painted over the spot of its Export button.
export_button="$(( ex + 190 )) $(( ey + 393 ))"
before=$("$host" pixel $export_button)
"$host" click $(( ex + 640 )) $(( ey + 28 ))
for _ in $(seq 1 50); do
    [ "$("$host" pixel $export_button)" != "$before" ] && break
    sleep 0.2
done

"$host" click $(( ex + 190 )) $(( ey + 393 )) # Export User Presets
wait_window "Export User Presets"
"$host" key Escape
wait_window "Export User Presets" gone
"$host" key Down
expect_selected 0 "the chooser closed by Escape"

"$host" click $(( ex + 190 )) $(( ey + 393 ))
wait_window "Export User Presets"
"$host" key Return # exports into the folder it offers
wait_window "Export Complete"
"$host" key Return
wait_window "Export Complete" gone
"$host" key Down
expect_selected 1 "the message closed by Return"

"$host" key Tab 11
"$host" key Down
expect_selected 2 "11 Tabs"
"$host" key Shift+Tab 11
"$host" key Down
expect_selected 3 "11 Shift-Tabs"
"$host" key Tab 40
"$host" key Escape
closed=""
for _ in $(seq 1 25); do
    [ "$("$host" pixel $(( ex + 271 )) $(( ey + 56 + 22 + 9 + 19 * 3 )))" != f5a623 ] && { closed=yes; break; }
    sleep 0.2
done
[ -n "$closed" ] || { echo "Escape after a run of Tabs did not close the browser"; exit 1; }
"$host" key Down # with the browser closed, no control has the keys: nothing may change
sleep 1
shoot_oscillators oscillators-after.png
cmp -s "$HOME/oscillators-before.png" "$HOME/oscillators-after.png" \
    || { echo "the keys changed the oscillators' menus behind the browser"; exit 1; }

echo "the browser had the keys after its chooser and its message, and after runs of Tab and Shift-Tab"
kill -INT "$pid"
for _ in $(seq 1 50); do kill -0 "$pid" 2> /dev/null || break; sleep 0.2; done
kill -0 "$pid" 2> /dev/null && { echo "the standalone app did not quit when asked"; exit 1; }
pid=""
