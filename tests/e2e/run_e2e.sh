#!/usr/bin/env bash
# End-to-end test of the built standalone application, run as a user runs it: its own X display
# and JACK server, live audio through the application, quit by closing the window, state saved in
# the wrapper's settings file and restored at the next start, then the editor driven with the
# mouse on a scaled window (window size, theme switch, next preset); last, starts on settings files
# it must not read (a FIFO, a deep nesting, a bad state size).
#
# Usage: run_e2e.sh APP PROBE STATE-TOOL ARTEFACT-DIR
#   APP          the standalone application
#   PROBE        rir_e2e_jack (plays, records and checks the audio)
#   STATE-TOOL   rir_e2e_state (encodes and decodes the settings file's filterState)
#   ARTEFACT-DIR recordings, screenshots and logs of the last run are left here
# Every service and program it starts is stopped by its process id when it ends; every wait is
# bounded. A failure names its step.
set -u

app="$1" probe="$2" statetool="$3" artefacts="$4"

readonly app_client="RIR-EVARE"          # the application's JACK client name
readonly source_client="rir-e2e-source"
readonly recorder_client="rir-e2e-recorder"
readonly threshold_db="-20"              # drives the input 20 dB into the limiter
readonly ceiling_db="-1"
readonly latency=79                      # look-ahead 72 + 7 samples at 48 kHz

step="0 (preparing)"
work="$(mktemp -d "${TMPDIR:-/tmp}/rir-e2e.XXXXXX")"
home="$work/home"
settings="$home/.config/RIR-EVARE.settings"
rm -rf "$artefacts"
mkdir -p "$artefacts" "$home/.config"

xvfb_pid="" jack_pid="" app_pid="" probe_pid=""

# Stops one process by its id: with the given signal, then for good after ten seconds.
stop_pid() {
    local pid="$1" signal="$2"
    [ -n "$pid" ] || return 0
    kill -0 "$pid" 2>/dev/null || return 0
    kill "-$signal" "$pid" 2>/dev/null
    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null; return 0; }
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
}

# The application quits through its message loop on SIGINT and so leaves the JACK graph
# properly; jackd shuts down on SIGTERM and then frees its entry in JACK's server registry.
cleanup() {
    stop_pid "$probe_pid" TERM
    stop_pid "$app_pid" INT
    stop_pid "$jack_pid" TERM
    stop_pid "$xvfb_pid" TERM
    cp -f "$work"/*.log "$artefacts"/ 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

fail() {
    echo "e2e: step $step FAILED: $*"
    for log in "$work"/*.log; do
        [ -s "$log" ] || continue
        echo "----- $(basename "$log") (last lines)"
        tail -n 40 "$log"
    done
    exit 1
}

# Waits up to $1 seconds for the command that follows to succeed.
wait_until() {
    local seconds="$1"
    shift
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

for tool in Xvfb jackd jack_lsp xdotool xwininfo import; do
    command -v "$tool" >/dev/null || { step="0 (tools)"; fail "$tool is missing: run scripts/setup.sh"; }
done

# ---------------------------------------------------------------------------------------------
step="1 (services: Xvfb and JACK)"

# Xvfb picks a free display itself and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
wait_until 15 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -n 1 "$work/display")"
wait_until 10 xdotool getdisplaygeometry >/dev/null 2>&1 || fail "display $DISPLAY does not answer"

# A private JACK server: every JACK client of this run (the application included) finds it
# through JACK_DEFAULT_SERVER, so a user's own server is never touched. JACK keeps at most eight
# servers in its registry and reclaims an entry left by a killed server only for the same name,
# so the names come from a small fixed set: the first one that no running server holds.
# Synchronous mode (-S): a period waits for the whole graph, so a loaded machine delays the
# graph instead of dropping periods from the recording.
export JACK_NO_AUDIO_RESERVATION=1
jack_ready() { jack_lsp 2>/dev/null | grep -q '^system:playback_1$'; }
for slot in 1 2 3 4; do
    export JACK_DEFAULT_SERVER="rir-e2e-$slot"
    jackd -S -n "$JACK_DEFAULT_SERVER" -t 5000 -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
    jack_pid=$!
    wait_until 15 bash -c "! kill -0 $jack_pid 2>/dev/null || jack_lsp 2>/dev/null | grep -q '^system:playback_1$'"
    kill -0 "$jack_pid" 2>/dev/null && break
    wait "$jack_pid" 2>/dev/null
    jack_pid=""
    grep -q 'already active' "$work/jackd.log" || break
done
[ -n "$jack_pid" ] && jack_ready || fail "jackd (dummy backend, 48000 Hz, 256 frames) did not start"
echo "e2e: display $DISPLAY, JACK server $JACK_DEFAULT_SERVER"

# ---------------------------------------------------------------------------------------------
step="2 (settings and start-up)"

state_xml="<RIREVARE preset=\"Default\" version=\"1.0.0\"><PARAM id=\"threshold\" value=\"$threshold_db\"/><PARAM id=\"ceiling\" value=\"$ceiling_db\"/></RIREVARE>"
filter_state="$(printf '%s' "$state_xml" | "$statetool" encode)" || fail "cannot encode the state"

# The wrapper's own keys: the JACK device (its input and output devices are the clients whose
# ports it connects to when it opens), input not muted, and a window position on the screen.
cat >"$settings" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioInputDeviceName="$source_client" audioOutputDeviceName="$recorder_client"
                 audioDeviceRate="48000" audioDeviceBufferSize="256" audioDeviceInChans="11" audioDeviceOutChans="11"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="0"/>
  <VALUE name="filterState" val="$filter_state"/>
  <VALUE name="windowX" val="40"/>
  <VALUE name="windowY" val="40"/>
</PROPERTIES>
EOF

# Starts the probe (before the application, whose device scan must find the probe's clients)
# and waits until its clients are up. $1: name of the take.
start_probe() {
    "$probe" --app "$app_client" --source "$source_client" --recorder "$recorder_client" \
             --ceiling-db "$ceiling_db" --drive-db "${threshold_db#-}" --latency "$latency" \
             --timeout 30 --out "$artefacts/$1" >"$work/probe-$1.log" 2>&1 &
    probe_pid=$!
    wait_until 15 grep -q '^ready' "$work/probe-$1.log" || fail "the JACK probe did not start"
}

app_window=""
find_window() {
    app_window="$(xdotool search --onlyvisible --name '^RIR-EVARE$' 2>/dev/null | head -n 1)"
    [ -n "$app_window" ]
}

# $1: name of the run (log file).
start_app() {
    env -u XDG_CONFIG_HOME HOME="$home" "$app" >"$work/app-$1.log" 2>&1 &
    app_pid=$!
    wait_until 20 find_window || fail "the application window did not appear"
    kill -0 "$app_pid" 2>/dev/null || fail "the application exited at start-up"
}

start_probe first
start_app first
echo "e2e: application running, window $app_window"

# ---------------------------------------------------------------------------------------------
step="3 (live audio through JACK)"

# Waits for the probe's verdict and prints its figures. $1: name of the take.
check_take() {
    local rc=0
    # A crashed application leaves the synchronous server waiting for it, so the probe stalls:
    # watch both and name the crash.
    wait_until 60 bash -c "! kill -0 $probe_pid 2>/dev/null || ! kill -0 $app_pid 2>/dev/null" \
        || fail "the JACK probe did not finish"
    if ! kill -0 "$app_pid" 2>/dev/null; then
        wait "$app_pid"
        fail "the application died during playback (exit status $?)"
    fi
    wait_until 60 bash -c "! kill -0 $probe_pid 2>/dev/null" || fail "the JACK probe did not finish"
    wait "$probe_pid" || rc=$?
    probe_pid=""
    sed 's/^/e2e:   /' "$work/probe-$1.log"
    [ "$rc" -eq 0 ] || fail "the recording '$1' does not meet the limiter's promises (probe exit $rc)"
}
check_take first

# ---------------------------------------------------------------------------------------------
step="4 (quit by closing the window, saved state, restart)"

# Closes the window as a user does: the window-close key Alt+F4 on the focused window, held for
# a moment as a hand holds it (the wrapper's close button checks that the key is still down when
# the message thread gets to the press); the wrapper saves the state and quits.
close_app() {
    find_window || fail "the application window is gone before closing"
    xdotool windowfocus --sync "$app_window" || fail "cannot focus the application window"
    xdotool keydown alt+F4 sleep 0.3 keyup alt+F4
    wait_until 20 bash -c "! kill -0 $app_pid 2>/dev/null" || fail "the application did not quit when its window was closed"
    local rc=0
    wait "$app_pid" || rc=$?
    app_pid=""
    [ "$rc" -eq 0 ] || fail "the application exited with status $rc on closing"
}

# Checks that the settings file holds a state with the values that were set.
check_saved_state() {
    "$statetool" decode "$settings" >"$work/state.txt" 2>"$work/state-decode.log" || fail "the settings file holds no readable filterState"
    sed 's/^/e2e:   saved /' "$work/state.txt"
    grep -qi '^root=RIREVARE$' "$work/state.txt" || fail "the saved state's root is not RIREVARE"
    awk -F= -v t="$threshold_db" -v c="$ceiling_db" '
        $1 == "threshold" { th = $2; seenT = 1 }
        $1 == "ceiling"   { ce = $2; seenC = 1 }
        END { exit !(seenT && seenC && th + 0 == t + 0 && ce + 0 == c + 0) }' "$work/state.txt" \
        || fail "the saved state does not carry threshold $threshold_db dB and ceiling $ceiling_db dB"
}

close_app
check_saved_state

# A second run from the saved settings: the second recording only passes with the threshold's
# drive and the ceiling restored.
start_probe restored
start_app restored
check_take restored

# ---------------------------------------------------------------------------------------------
step="5 (editor: window size, theme switch, next preset)"

zel="$home/Documents/KELDA-AUDIO/ZEL"
readonly design_width=1100 design_height=700

# X, Y, WIDTH and HEIGHT of the application's top-level window.
read_geometry() { eval "$(xdotool getwindowgeometry --shell "$app_window")"; }

# The window is the editor framed by the wrapper's border on the left, right and bottom and by
# its title bar on top; both are measured once, while the editor has its default 1100 x 700.
read_geometry
border=$(( (WIDTH - design_width) / 2 ))
title=$(( HEIGHT - design_height - 2 * border ))
if [ $(( WIDTH - 2 * border )) -ne "$design_width" ] || [ "$border" -lt 0 ] || [ "$border" -gt 16 ] \
   || [ "$title" -lt 0 ] || [ "$title" -gt 60 ]; then
    fail "the window (${WIDTH}x${HEIGHT}) does not frame a ${design_width} x ${design_height} editor"
fi

# Clicks the point (x, y) of the 1100 x 700 design surface, scaled by editor width / 1100.
click_design() {
    read_geometry
    local editor_width=$(( WIDTH - 2 * border ))
    local sx sy
    sx=$(awk -v o="$X" -v b="$border" -v w="$editor_width" -v d="$1" 'BEGIN { printf "%d", o + b + d * w / 1100 + 0.5 }')
    sy=$(awk -v o="$Y" -v b="$border" -v t="$title" -v w="$editor_width" -v d="$2" 'BEGIN { printf "%d", o + b + t + d * w / 1100 + 0.5 }')
    xdotool mousemove --sync "$sx" "$sy" click 1
}

# Mean brightness (0..1) of a screenshot.
brightness() { convert "$1" -colorspace Gray -format '%[fx:mean]' info:; }

file_holds() { [ -f "$1" ] && [ "$(cat "$1")" = "$2" ] && [ "$(stat -c %s "$1")" -eq "${#2}" ]; }

import -window "$app_window" "$artefacts/1-start.png" || fail "cannot take the start screenshot"

# Resize as a window manager does; the editor keeps 1100:700 and remembers its width about a
# second (30 ticks of 33 ms) after the last resize.
new_width=1320
xdotool windowsize "$app_window" $(( new_width + 2 * border )) $(( new_width * design_height / design_width + 2 * border + title ))
window_is_resized() { read_geometry; [ $(( WIDTH - 2 * border )) -eq "$new_width" ]; }
wait_until 5 window_is_resized || fail "the window did not take the width $new_width (now ${WIDTH}x${HEIGHT})"
wait_until 5 file_holds "$zel/window_RIR-EVARE.txt" "$new_width" \
    || fail "window_RIR-EVARE.txt does not hold the new width $new_width after the resize (holds: $(cat "$zel/window_RIR-EVARE.txt" 2>/dev/null || echo nothing))"
echo "e2e:   window width $new_width remembered"

# The theme switch, header (974, 28, 62, 34), clicked in its middle on the scaled editor.
click_design 1005 45
wait_until 5 file_holds "$zel/theme.txt" light \
    || fail "theme.txt does not hold \"light\" after a click on the theme switch (holds: $(cat "$zel/theme.txt" 2>/dev/null || echo nothing))"
sleep 0.5
import -window "$app_window" "$artefacts/2-light-theme.png" || fail "cannot take the light-theme screenshot"
dark_mean="$(brightness "$artefacts/1-start.png")" light_mean="$(brightness "$artefacts/2-light-theme.png")"
echo "e2e:   theme.txt holds light; mean brightness $dark_mean (dark) -> $light_mean (light)"
awk -v d="$dark_mean" -v l="$light_mean" 'BEGIN { exit !(l > d + 0.25) }' \
    || fail "the window did not turn light after the theme switch (brightness $dark_mean -> $light_mean)"

# The "next preset" button, header (932, 28, 34, 34): from "Default" to the next factory preset.
click_design 949 45
sleep 0.3
close_app
"$statetool" decode "$settings" >"$work/state.txt" 2>"$work/state-decode.log" || fail "the settings file holds no readable filterState"
sed 's/^/e2e:   saved /' "$work/state.txt"
grep -qx 'preset=Record Safe' "$work/state.txt" || fail "the saved state does not name the next preset \"Record Safe\""
grep -Eqx 'threshold=-2(\.0)?' "$work/state.txt" || fail "the saved state does not carry the next preset's threshold -2 dB"

# ---------------------------------------------------------------------------------------------
step="6 (settings files the application must not read)"

# Each kind of settings file that once kept the application from starting (a FIFO blocked it in
# open(), a deep nesting overflowed the parser's stack, a filterState size prefix of -1 threw
# from the allocation): the window appears all the same, and the file is kept whole beside the
# original as RIR-EVARE.settings.bad, of the same type and with the same content.
# $1: name, $2: "fifo" or "text", $3: the text (text files only).
check_refused_settings() {
    local name="$1" kind="$2"
    rm -rf "$settings" "$settings.bad"
    if [ "$kind" = fifo ]; then
        mkfifo "$settings" || fail "cannot make the FIFO"
    else
        printf '%s' "$3" >"$settings" || fail "cannot write the $name settings file"
    fi
    local before
    before="$(stat -c '%F %s %i' "$settings")"
    start_app "refused-$name"
    [ "$(stat -c '%F %s %i' "$settings.bad" 2>/dev/null)" = "$before" ] \
        || fail "the $name settings file was not kept whole as RIR-EVARE.settings.bad"
    grep -q 'RIR-EVARE.settings.bad' "$work/app-refused-$name.log" \
        || fail "the application did not say where the $name settings file went"
    close_app
    echo "e2e:   $name settings file: window shown, file kept as RIR-EVARE.settings.bad"
}

deep_open="$(printf '<a>%.0s' $(seq 30000))" deep_close="$(printf '</a>%.0s' $(seq 30000))"
check_refused_settings fifo fifo
check_refused_settings deep text "<PROPERTIES><VALUE name=\"x\">$deep_open$deep_close</VALUE></PROPERTIES>"
check_refused_settings bad-size text "<PROPERTIES><VALUE name=\"filterState\" val=\"-1.AAAA\"/></PROPERTIES>"

echo "e2e: all steps passed"
