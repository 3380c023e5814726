#!/usr/bin/env bash
# The reference's forms against its source: KORVELAN.doc, korvelan.1 and
# packaging/KORVELAN-windows.doc must be, byte for byte, what
# scripts/make-manual.sh makes from docs/korvelan.md now.
#   usage: forms_check.sh SOURCE_DIR WORK_DIR
set -uo pipefail
[ $# -eq 2 ] || { echo "usage: $0 SOURCE_DIR WORK_DIR" >&2; exit 2; }
source_dir=$1 work=$2
rm -rf -- "$work"
"$source_dir/scripts/make-manual.sh" "$work" || { echo "FAIL: make-manual.sh failed" >&2; exit 1; }
failed=0
for form in KORVELAN.doc korvelan.1 packaging/KORVELAN-windows.doc; do
    if cmp -s "$source_dir/$form" "$work/$(basename "$form")"; then
        echo "ok: $form is what docs/korvelan.md makes"
    else
        echo "FAIL: $form differs from what docs/korvelan.md makes (run scripts/make-manual.sh):" >&2
        diff -u "$source_dir/$form" "$work/$(basename "$form")" | head -40 >&2
        failed=1
    fi
done
# The Windows form says nothing that only Linux has: no manual page, make,
# Ctrl-D, ulimit, /dev, bash scripts, or the statuses of signals.
linux_only='\bman \|\bmake \|Ctrl-D\|ulimit\|/dev/\|\.sh\b\|\b139\b\|\b141\b'
if grep -n "$linux_only" "$source_dir/packaging/KORVELAN-windows.doc"; then
    echo "FAIL: the Windows form names what only Linux has (the lines above)" >&2
    failed=1
fi
[ "$failed" -eq 0 ] && echo "PASS: the reference's forms are made from its source"
exit "$failed"
