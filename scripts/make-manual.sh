#!/usr/bin/env bash
# Makes the forms of korvelan's reference from its one source,
# docs/korvelan.md, with pandoc (Debian's package pandoc) and the filter
# docs/manual/forms.lua:
#   KORVELAN.doc                    plain text with CR LF line ends
#   korvelan.1                      the manual page
#   packaging/KORVELAN-windows.doc  the Windows zip's KORVELAN.doc (CR LF)
# The forms are committed, so that building and installing korvelan needs no
# pandoc; the documents check makes them again and fails when they differ.
#   usage: make-manual.sh [OUT]   (OUT: a folder for the three files instead
#                                  of their places in the source tree)
set -euo pipefail
top=$(cd -- "$(dirname -- "$0")/.." && pwd)
source=$top/docs/korvelan.md
tools=$top/docs/manual
command -v pandoc > /dev/null ||
    { echo "make-manual.sh: pandoc is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }

if [ $# -ge 1 ]; then
    out=$1
    mkdir -p -- "$out"
    doc=$out/KORVELAN.doc page=$out/korvelan.1 windows=$out/KORVELAN-windows.doc
else
    doc=$top/KORVELAN.doc page=$top/korvelan.1 windows=$top/packaging/KORVELAN-windows.doc
fi

# pandoc FORM WRITER TEMPLATE: the form on standard output. No smart quotes:
# the program's texts keep their ASCII apostrophes.
make_form() {
    pandoc --from markdown-smart --to "$2" --template "$tools/$3" --columns 72 \
        --lua-filter "$tools/forms.lua" --metadata form="$1" "$source"
}
# A manual page section starts with its text, without a paragraph macro.
make_form man man man.template | sed '/^\.SH /{n;/^\.PP$/d;}' > "$page"
make_form doc plain plain.template | sed 's/$/\r/' > "$doc"
make_form windows plain plain.template | sed 's/$/\r/' > "$windows"
