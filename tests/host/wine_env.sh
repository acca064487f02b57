#!/usr/bin/env bash
# The headless Wine used by the host tests: an X server of its own, a prefix booted once and kept
# in the state folder, and a warm wineserver.
#   wine_env.sh start STATE      stop what a previous run left, start Xvfb, boot the prefix if new
#   wine_env.sh run STATE CMD..  run a Windows program in it (exit status passed through)
#   wine_env.sh stop STATE       stop the wineserver and the X server
# Nothing started here outlives its bounds: Xvfb is killed after 30 minutes at the latest and the
# wineserver leaves 30 s after its last client, even when stop never runs.
set -uo pipefail

cmd=${1:?command}
state=${2:?state folder}
mkdir -p "$state"
state=$(cd "$state" && pwd)

export WINEPREFIX="$state/prefix"
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

stop_all() {
    # A server left from an earlier run may hold a dead display; it must not serve this one.
    if [[ -d "$WINEPREFIX" ]]; then
        timeout 20 wineserver -k >/dev/null 2>&1
    fi
    if [[ -f "$state/xvfb.pid" ]]; then
        local pid
        pid=$(cat "$state/xvfb.pid")
        # Only our own X server: the recorded pid is its time-out wrapper, which passes the
        # signal on to Xvfb.
        if [[ -n "$pid" ]] && ps -o comm= -p "$pid" 2>/dev/null | grep -qx timeout; then
            kill "$pid" 2>/dev/null
            for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
            kill -9 "$pid" 2>/dev/null
        fi
        rm -f "$state/xvfb.pid"
    fi
    rm -f "$state/display"
}

case "$cmd" in
start)
    stop_all
    # A large screen: windows scaled to 144 DPI must not be clamped to it.
    exec 3>"$state/display.fd"
    setsid timeout 1800 Xvfb -displayfd 3 -screen 0 2560x1440x24 -nolisten tcp \
        </dev/null >"$state/xvfb.log" 2>&1 &
    echo $! >"$state/xvfb.pid"
    exec 3>&-
    for _ in $(seq 100); do
        [[ -s "$state/display.fd" ]] && break
        sleep 0.1
    done
    if [[ ! -s "$state/display.fd" ]]; then
        echo "Xvfb did not start:" >&2
        cat "$state/xvfb.log" >&2
        exit 1
    fi
    echo ":$(head -n1 "$state/display.fd")" >"$state/display"
    export DISPLAY=$(cat "$state/display")

    if [[ ! -f "$WINEPREFIX/.korvani-booted" ]]; then
        rm -rf "$WINEPREFIX"
        timeout 180 wineboot --init </dev/null >"$state/wineboot.log" 2>&1 || {
            echo "wineboot failed" >&2; cat "$state/wineboot.log" >&2; stop_all; exit 1; }
        timeout 60 wineserver -w
        # Without a window manager, Wine waits 2 s on every window destruction unless it draws
        # the frames itself.
        timeout 60 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f \
            </dev/null >>"$state/wineboot.log" 2>&1
        if [[ -d /usr/share/wine/fonts ]]; then
            cp -n /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null
        fi
        timeout 60 wineserver -w
        touch "$WINEPREFIX/.korvani-booted"
    fi
    # A warm server for the test runs; it leaves by itself 30 s after its last client.
    wineserver -p30 </dev/null >>"$state/wineserver.log" 2>&1
    echo "wine ready: prefix $WINEPREFIX, display $DISPLAY"
    ;;
run)
    shift 2
    if [[ ! -f "$state/display" ]]; then
        echo "no X server: run the host_wine_start test first" >&2
        exit 1
    fi
    export DISPLAY=$(cat "$state/display")
    unset WINEDLLOVERRIDES
    # Output goes through a file: processes Wine leaves behind must not hold ctest's pipe.
    out=$(mktemp "$state/run.XXXXXX")
    timeout -k 10 150 wine "$@" </dev/null >"$out" 2>&1
    rc=$?
    cat "$out"
    rm -f "$out"
    exit $rc
    ;;
stop)
    stop_all
    echo "wine stopped"
    ;;
*)
    echo "unknown command $cmd" >&2
    exit 2
    ;;
esac
