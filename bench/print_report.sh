#!/usr/bin/env bash
# The system calls of one printed report: rostview in a terminal of its own
# (a tmux pane of 80 x 25) prints the student report of a class of 100
# students (F10, F3, F10), once to a printer file (NW_PRINTER=FILE) and once
# to a command (NW_PRINTER='|cat > FILE'), under strace. For each it prints
# the report's size, the writes that carried it (writes to the printer's
# descriptor: anything but the terminal) with their largest size, and the
# whole run's rt_sigprocmask, rt_sigpending and wait4 calls. Needs strace
# and tmux.
#
#   bench/print_report.sh [path/to/rostview]
set -euo pipefail

bin=$(realpath "${1:-build/bin/rostview}")
command -v strace >/dev/null || { echo "print_report.sh: strace is not installed" >&2; exit 2; }
work=$(mktemp -d)
sock="kvxbench-$$"
trap 'tmux -L "$sock" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

# One class of 100 students: 70-byte records, the name at 0, the id at 26.
class="$work/sys/CLASSES/T1/KVX1"
mkdir -p "$class" "$work/home" "$work/run"
printf '1^Algebra I^\r\n' > "$class/KVX1.ITM"
for i in $(seq 1 100); do
    printf '%-26s%-42s\r\n' "Student $i" "ID$((1000 + i))"
done > "$class/KVX1.use"
printf '\x81!Fractions^R:\\FRAC.EXE^%%V%%G^:FRAC\r\n' > "$class/S.MNU"
echo "H: $work/home" > "$work/drives"

pane() { tmux -L "$sock" "$@"; }
wait_for() { # text: waits up to 20 s for the pane to show it
    for _ in $(seq 1 1000); do
        pane capture-pane -p -t main | grep -qF "$1" && return 0
        sleep 0.02
    done
    echo "print_report.sh: the pane never showed '$1'" >&2
    pane capture-pane -p -t main >&2
    exit 1
}
wait_gone() {
    for _ in $(seq 1 1000); do
        pane capture-pane -p -t main | grep -qF "$1" || return 0
        sleep 0.02
    done
    echo "print_report.sh: '$1' stayed up" >&2
    exit 1
}

# printer kind, NW_PRINTER value
run() {
    local kind=$1 printer=$2 trace="$work/trace.$1"
    rm -f "$work/printed"
    pane -f /dev/null new-session -d -x 80 -y 25 -s main \
        "cd '$work/run' && NW_VOLUMES='SYS=$work/sys' NW_DRIVES='$work/drives' \
         NW_PRINTER='$printer' strace -y -o '$trace' \
         -e trace=write,rt_sigprocmask,rt_sigpending,wait4 '$bin' T1; exec sleep 600"
    wait_for "Highlighted Item 1 of 1"
    pane send-keys -t main F10; wait_for "Students and Programs in Algebra I"
    pane send-keys -t main F3; wait_for "Print/Save Options"
    pane send-keys -t main F10; wait_for "being printed."
    wait_gone "being printed."
    for _ in 1 2 3; do pane send-keys -t main Escape; sleep 0.3; done
    for _ in $(seq 1 250); do grep -q '^+++ exited' "$trace" && break; sleep 0.02; done
    pane kill-server 2>/dev/null || true
    local bytes writes largest masks pendings waits
    bytes=$(stat -c %s "$work/printed")
    # Writes to the printer: every write but those to the terminal.
    writes=$(grep '^write(' "$trace" | grep -v -e '</dev/pts/' -e '</dev/tty' || true)
    largest=$(sed -n 's/.*) = \([0-9]*\)$/\1/p' <<< "$writes" | sort -n | tail -1)
    masks=$(grep -c '^rt_sigprocmask(' "$trace" || true)
    pendings=$(grep -c '^rt_sigpending(' "$trace" || true)
    waits=$(grep -c '^wait4(' "$trace" || true)
    printf '%-8s report %6d bytes  writes %5d (largest %5s)  rt_sigprocmask %5d  rt_sigpending %5d  wait4 %5d\n' \
        "$kind" "$bytes" "$(grep -c . <<< "$writes")" "${largest:-0}" "$masks" "$pendings" "$waits"
}

run file "$work/printed"
run command "|cat > '$work/printed'"
