#!/usr/bin/env bash
# korvelan.exe under wine in a terminal (script(1) gives it one), where wine
# makes the terminal the console: started straight from it, the console is
# the program's own, as in a window that Explorer opened, and after the
# success line korvelan must show "[Press Any Key]" and wait for a key. In the
# same terminal with the answers piped in, or started by cmd (which shares
# the console), it must end right after the success line, as it does with no
# console at all. Each case must write the default file.
#   usage: console_window.sh WINE_SH PREFIX KORVELAN_EXE DEFAULT_GOLDEN WORK_DIR
set -euo pipefail
[ $# -eq 5 ] || { echo "usage: $0 WINE_SH PREFIX KORVELAN_EXE DEFAULT_GOLDEN WORK_DIR" >&2; exit 2; }
wine_sh=$(realpath -- "$1")
prefix=$(realpath -m -- "$2")
program=$(realpath -- "$3")
golden=$(realpath -- "$4")
work=$5
rm -rf -- "$work"
mkdir -p -- "$work"
cd -- "$work"
windows_program="Z:${program//\//\\}"

fail() {
    echo "FAIL ($case): $*" >&2
    [ -f screen.txt ] && { echo "--- the terminal showed:" >&2; text >&2; }
    exit 1
}

# The terminal's text without wine's cursor and colour sequences; wine moves
# the cursor over blanks, so the blanks are left out on both sides of a match.
text() {
    sed -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' -e 's/\x1b[]][^\a]*\a//g' screen.txt | tr -d ' \r\n'
}
shows() {
    text | grep -qF -- "$(printf '%s' "$1" | tr -d ' ')"
}

# wait_for SECONDS CONDITION...: true once CONDITION holds, false after SECONDS.
wait_for() {
    local tenths=$(($1 * 10))
    shift
    while ! "$@"; do
        tenths=$((tenths - 1))
        [ "$tenths" -gt 0 ] || return 1
        sleep 0.1
    done
}
running() { kill -0 "$terminal" 2> /dev/null; }
ended() { ! running; }

# start COMMAND: runs COMMAND in a terminal of its own, its keys from the FIFO
# on descriptor 3, the terminal's text in screen.txt.
start() {
    rm -f twist.pov screen.txt keys
    mkfifo keys
    script -qfec "$1" /dev/null < keys > screen.txt 2>&1 &
    terminal=$!
    exec 3> keys
}

# finish: the terminal ended with status 0 and the default file was written.
finish() {
    local status=0
    wait "$terminal" || status=$?
    exec 3>&-
    [ "$status" -eq 0 ] || fail "ended with status $status"
    shows "POV data file twist.pov created." || fail "no success line"
    cmp -s twist.pov "$golden" || fail "twist.pov is missing or differs from $golden"
}

wine="'$wine_sh' '$prefix'"

# Its own console: the answers typed, then the wait after the success line.
case=own_console
start "$wine '$program'"
wait_for 60 shows "Vrillet filename?" || fail "no first question"
for _ in 1 2 3 4 5 6; do
    printf '\r' >&3
    sleep 0.3
done
wait_for 60 shows "POV data file twist.pov created. [Press Any Key]" ||
    fail "no [Press Any Key] after the success line"
sleep 1
running || fail "ended without waiting for a key"
printf 'x' >&3
wait_for 30 ended || fail "still waiting after a key"
finish
echo "ok: in a console of its own, korvelan waited for a key after the success line"

# The answers piped in, and a console shared with cmd: no wait.
for case in piped_answers under_cmd; do
    if [ "$case" = piped_answers ]; then
        start "printf '\\n\\n\\n\\n\\n\\n' | $wine '$program'"
    else
        start "$wine cmd /c '$windows_program'"
        wait_for 60 shows "Vrillet filename?" || fail "no first question"
        printf '\r\r\r\r\r\r' >&3
    fi
    wait_for 60 ended || fail "still running after the answers: it waits for a key"
    ! shows "[Press Any Key]" || fail "it asked for a key"
    finish
    echo "ok: $case: korvelan ended after the success line"
done
echo "PASS"
