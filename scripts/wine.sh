#!/usr/bin/env bash
# Runs a Windows program under wine the way the windows phase of `make test`
# does, as the emulator of cmake/x86_64-w64-mingw32.cmake:
#   scripts/wine.sh PREFIX PROGRAM [ARGS...]
# PREFIX is wine's folder for its Windows files and registry (a folder of the
# build, never the home folder); wine creates it at its first start. No
# display is used, wine prints no debug output, and it never offers to
# install Mono or Gecko (mscoree and mshtml are turned off) nor adds menu
# entries to the home folder (winemenubuilder is turned off).
set -euo pipefail
if [ $# -lt 2 ]; then
    echo "usage: scripts/wine.sh PREFIX PROGRAM [ARGS...]" >&2
    exit 2
fi
export WINEPREFIX=$1
shift
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
exec wine "$@"
