#!/usr/bin/env bash
# One wine server for a whole series of Windows programs run with
# scripts/wine.sh, as the windows phase of `make test` and the package checks
# run them:
#   scripts/wine-server.sh start PREFIX
#   scripts/wine-server.sh stop PREFIX
# start sets the prefix up (some seconds the first time, which must not count
# against the time of a test), then keeps one server running with wine's own
# processes started on the null device, so that no program's output pipe is
# held open by them and no program meets a server that is shutting down
# ("wine client error: recvmsg: Connection reset by peer"). stop ends the
# server and every wine process of the prefix.
set -euo pipefail
if [ $# -ne 2 ] || { [ "$1" != start ] && [ "$1" != stop ]; }; then
    echo "usage: scripts/wine-server.sh start|stop PREFIX" >&2
    exit 2
fi
here=$(dirname "$0")
prefix=$(realpath -m "$2")
if [ "$1" = stop ]; then
    WINEPREFIX=$prefix wineserver --kill || true
    exit 0
fi
"$here/wine.sh" "$prefix" wineboot --init < /dev/null
WINEPREFIX=$prefix wineserver --wait
WINEPREFIX=$prefix wineserver --persistent
"$here/wine.sh" "$prefix" wineboot < /dev/null > /dev/null 2>&1
