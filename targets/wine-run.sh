#!/bin/sh
# Runs a Windows program under wine, in a prefix of its own that the first run creates.
# `wine-run.sh --start` makes the prefix ready and starts a wineserver for it that stays until
# `wine-run.sh --stop` ends it, so that the programs run in between share one wine session.
export WINEPREFIX="${WINEPREFIX:-${TMPDIR:-/tmp}/try-string-routines-wine-$(id -u)}"
export WINEDEBUG=-all
export LC_ALL=C.UTF-8

start_session() {
    # A new prefix is made by wineboot, which its first program waits for; the server of that
    # first session is then left to end.
    if [ ! -d "$WINEPREFIX" ]; then
        wine wineboot --init || return
        wineserver -w
    fi
    # Debian starts wineserver with -p0: it begins to shut down the moment its last program
    # ends, closing its socket and telling the prefix's services to quit. A program that starts
    # then must wait for it to go and start a new session, which boots the prefix again, and a
    # program caught in that hand-over can fail without a word. A server that persists (-p)
    # leaves no such moment. It exits with status 2 when a server runs already, which is kept.
    wineserver -p
    started=$?
    [ "$started" -eq 0 ] || [ "$started" -eq 2 ] || return "$started"
    # The session's first program waits for wineboot to start the prefix's services.
    wine wineboot --init
}

case $1 in
--start)
    # The server and the services outlive this command, and a test runner waits for the end of
    # all that holds the output of what it starts: they write to a file beside the prefix.
    log="$WINEPREFIX.start.log"
    start_session </dev/null >"$log" 2>&1
    status=$?
    cat "$log"
    exit "$status"
    ;;
--stop)
    wineserver -k 2>/dev/null # fails only when no server runs, which is as good
    # The next run then starts a server of its own instead of meeting this one as it goes.
    wineserver -w
    exit 0
    ;;
esac
exec wine "$@"
