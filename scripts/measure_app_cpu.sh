#!/usr/bin/env bash
# Measures how much of a core the standalone application uses while its window is open, as a
# user leaves it: on its own X display, at a given editor width, either with no audio at all (no
# JACK server, meters at rest) or with a loud programme looping through it over a private JACK
# server (dummy backend, 48 kHz, 256 frames).
#
# Usage: measure_app_cpu.sh APP PLAYER WIDTH rest|audio [SECONDS] [dark|light]
#   APP      the standalone application
#   PLAYER   rir_programme_player (bench/ProgrammePlayer.cpp), used only for "audio"
#   WIDTH    the editor width in pixels (the window file the editor reads at start-up)
#   SECONDS  how long to measure (default 10)
# RIR_SETTLE_SECONDS: how long the window stays open before the measurement starts (default 10).
#   A newly opened editor's history fills from the right for 240 ticks (about 8 s) and repaints
#   all that time; "rest" is what follows, so the default waits that out.
# RIR_DRIVE_DB: the programme's gain in dB (default 6).
# Prints one line: the application's CPU time over the interval as a percentage of one core,
# and the X server's beside it. With RIR_SCREENSHOT=FILE set, a screenshot of the display at the
# end of the interval goes to FILE. Every process it starts is stopped when it ends.
set -u

app="$1" player="$2" width="$3" mode="$4" seconds="${5:-10}" theme="${6:-dark}"

work="$(mktemp -d "${TMPDIR:-/tmp}/rir-cpu.XXXXXX")"
home="$work/home"
zel="$home/Documents/KELDA-AUDIO/ZEL"
mkdir -p "$home/.config" "$zel"
printf '%s' "$width" >"$zel/window_RIR-EVARE.txt"
printf '%s' "$theme" >"$zel/theme.txt"

xvfb_pid="" jack_pid="" player_pid="" app_pid=""
stop() { [ -n "$1" ] && kill -"$2" "$1" 2>/dev/null && wait "$1" 2>/dev/null; }
cleanup() {
    stop "$app_pid" INT
    stop "$player_pid" TERM
    stop "$jack_pid" TERM
    stop "$xvfb_pid" TERM
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

wait_until() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}
fail() { echo "measure_app_cpu: $*" >&2; exit 1; }

Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
wait_until 15 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -n 1 "$work/display")"

if [ "$mode" = audio ]; then
    export JACK_NO_AUDIO_RESERVATION=1 JACK_DEFAULT_SERVER="rir-cpu-$$"
    jackd -n "$JACK_DEFAULT_SERVER" -t 5000 -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
    jack_pid=$!
    wait_until 15 bash -c "jack_lsp 2>/dev/null | grep -q '^system:playback_1$'" || fail "jackd did not start"
    "$player" rir-programme "${RIR_DRIVE_DB:-6}" >"$work/player.log" 2>&1 &
    player_pid=$!
    wait_until 15 grep -q '^ready' "$work/player.log" || fail "the player did not start"
    cat >"$home/.config/RIR-EVARE.settings" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioInputDeviceName="rir-programme" audioOutputDeviceName="system"
                 audioDeviceRate="48000" audioDeviceBufferSize="256" audioDeviceInChans="11" audioDeviceOutChans="11"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="0"/>
  <VALUE name="windowX" val="0"/>
  <VALUE name="windowY" val="0"/>
</PROPERTIES>
EOF
elif [ "$mode" != rest ]; then
    fail "mode must be rest or audio"
fi

env -u XDG_CONFIG_HOME HOME="$home" "$app" >"$work/app.log" 2>&1 &
app_pid=$!
wait_until 20 bash -c "xdotool search --onlyvisible --name '^RIR-EVARE$' >/dev/null 2>&1" \
    || fail "the application window did not appear"
if [ "$mode" = audio ]; then
    # The application connects its inputs to the player itself; check that audio flows.
    wait_until 10 bash -c "jack_lsp -c 2>/dev/null | grep -A1 '^rir-programme:out_1' | grep -q 'RIR-EVARE'" \
        || fail "the player is not connected to the application"
fi
sleep "${RIR_SETTLE_SECONDS:-10}"

# CPU time of all threads of a process, as the scheduler accounts it: exact, unlike the
# tick-sampled times of /proc/PID/stat, which charge a process that wakes briefly and often by
# whole ticks. One line per thread: thread id and nanoseconds.
thread_ns() { for t in /proc/"$1"/task/*; do printf '%s %s\n' "${t##*/}" "$(cut -d' ' -f1 "$t/schedstat" 2>/dev/null)"; done; }
# Nanoseconds the threads of the second list ran since the first (a thread started in between
# counts from zero; one that ended in between is lost).
delta_ns() { awk 'NR == FNR { start[$1] = $2; next } $2 != "" { s += $2 - start[$1] } END { printf "%d", s }' "$1" "$2"; }
thread_ns "$app_pid" >"$work/app0" ; thread_ns "$xvfb_pid" >"$work/x0"; t0="$(date +%s.%N)"
sleep "$seconds"
thread_ns "$app_pid" >"$work/app1" ; thread_ns "$xvfb_pid" >"$work/x1"; t1="$(date +%s.%N)"
a="$(delta_ns "$work/app0" "$work/app1")" x="$(delta_ns "$work/x0" "$work/x1")"
[ -n "${RIR_SCREENSHOT:-}" ] && import -window root "$RIR_SCREENSHOT"
geometry="$(xdotool search --onlyvisible --name '^RIR-EVARE$' getwindowgeometry 2>/dev/null | awk '/Geometry/ { print $2 }')"

awk -v a="$a" -v x="$x" -v t0="$t0" -v t1="$t1" -v w="$width" \
    -v m="$mode" -v th="$theme" -v g="$geometry" \
    'BEGIN { s = t1 - t0; printf "width %d (window %s), %s, %s: app %.2f %% of a core, X server %.2f %% (%.1f s)\n", w, g, th, m, 100 * a / 1e9 / s, 100 * x / 1e9 / s, s }'
