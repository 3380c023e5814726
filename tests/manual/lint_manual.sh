#!/usr/bin/env bash
# Lints a manual page: mandoc -T lint (every level down to style) and
# groff -man -ww -z (all warnings) must both print nothing.
#   usage: lint_manual.sh PAGE
set -uo pipefail
[ $# -eq 1 ] || { echo "usage: $0 PAGE" >&2; exit 2; }
page=$1
[ -f "$page" ] || { echo "FAIL: no manual page $page" >&2; exit 1; }

failed=0
for tool in mandoc groff; do
    if ! command -v "$tool" > /dev/null; then
        echo "FAIL: $tool is missing (scripts/install-deps.sh installs it)" >&2
        failed=1
    fi
done
[ "$failed" -eq 0 ] || exit 1

report=$(mandoc -T lint -W style "$page" 2>&1)
if [ -n "$report" ]; then
    printf 'FAIL: mandoc -T lint:\n%s\n' "$report" >&2
    failed=1
fi
report=$(groff -man -ww -z "$page" 2>&1)
if [ -n "$report" ]; then
    printf 'FAIL: groff -man -ww:\n%s\n' "$report" >&2
    failed=1
fi
[ "$failed" -eq 0 ] && echo "PASS: $page has no lint and no formatter warnings"
exit "$failed"
