#!/usr/bin/env bash
# Runs one phase of `make test` and prints how long it took, pass or fail:
#   scripts/timed.sh NAME COMMAND...
# The exit status is the command's, so a failing phase fails the target.
set -uo pipefail
name=$1
shift
start=$(date +%s)
echo "=== $name: start"
"$@"
status=$?
elapsed=$(( $(date +%s) - start ))
if [ $status -eq 0 ]; then
    echo "=== $name: passed in ${elapsed} s"
else
    echo "=== $name: FAILED (status $status) after ${elapsed} s"
fi
[ -n "${KORVELAN_TIMINGS:-}" ] && echo "$name $elapsed $status" >> "$KORVELAN_TIMINGS"
exit $status
