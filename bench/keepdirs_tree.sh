#!/usr/bin/env bash
# keepdirs against find on large trees, in one run: a tree of 20,421
# directories and one of 204,021 (20 top directories of 20 or 200 inner
# ones with 50 leaves each, 17 leaves of every 50 holding a file). Per tree
# and round it times
#   find DIR -type d -empty with a shell creating the files, and keepdirs /A;
#   find DIR -name filler.@@@ -type f -size 0 -delete, and keepdirs /R;
# keepdirs both with output to a file and on a terminal (a tmux pane of
# 80 x 25 of its own), on the volume (/D=BENCH:), and once more with output
# to a file on a drive mapped to it (/D=P:\, as IT staff type it). Every
# keepdirs /A must give the fillers find gave, every /R must leave none. It
# ends with the median of each run, the ratio keepdirs / find, the median
# of the rounds' own ratios (each keepdirs run against the find run of the
# same round, which a slow change in the machine's speed moves less), the
# most memory keepdirs used on each tree and the load average before and
# after.
#
#   bench/keepdirs_tree.sh [path/to/keepdirs] [rounds] [trees]
#   trees: "20k 200k" (the default), or one of them
set -euo pipefail

bin=${1:-build/bin/keepdirs}
rounds=${2:-3}
trees=${3:-20k 200k}
bin=$(realpath "$bin")
work=$(mktemp -d)
sock="kvxbench-$$"
trap 'tmux -L "$sock" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

tree="$work/vol"
export NW_VOLUMES="BENCH=$tree"
export NW_DRIVES="$work/drives"
echo 'P: BENCH:' > "$NW_DRIVES"
gnu_time=$(command -v /usr/bin/time || true)

# shellcheck source=bench/tree.sh
. "$(dirname "$0")/tree.sh"

now() { date +%s.%N; }
# Every job before writes thousands of entries; the journal's commit of them
# is made before the next job is timed, not during it.
settle() { sync; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
median() { tr ' ' '\n' | sed '/^$/d' | sort -n | awk '{ v[NR] = $1 } END { printf "%.3f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# The median of the rounds' own ratios: each round's keepdirs time against the
# same round's find time ($1 and $2, lists in round order).
paired() { paste -d' ' <(echo "$1" | tr ' ' '\n' | sed '/^$/d') <(echo "$2" | tr ' ' '\n' | sed '/^$/d') | awk '{ printf "%f ", $1 / $2 }' | median | awk '{ printf "%.2f", $1 }'; }
load() { cut -d' ' -f1-3 /proc/loadavg; }

fillers() { find "$tree" -name filler.@@@ | sort; }

# Runs keepdirs with output to a file, under GNU time when there is one;
# prints the seconds and keeps the most memory it used (KiB) in $work/rss.
to_file() {
    local s e
    settle
    s=$(now)
    if [ -n "$gnu_time" ]; then
        "$gnu_time" -f %M -o "$work/rss.one" "$bin" "$@" > "$work/keepdirs.log"
        e=$(now)
        cat "$work/rss.one" >> "$work/rss"
    else
        "$bin" "$@" > "$work/keepdirs.log"
        e=$(now)
    fi
    elapsed "$s" "$e"
}

# Runs a command line in a fresh tmux pane of 80 x 25 and waits for it to end;
# prints the seconds it took, measured inside the pane.
on_tmux() {
    local out="$work/tmux.time"
    rm -f "$out"
    tmux -L "$sock" kill-server 2>/dev/null || true
    settle
    tmux -L "$sock" -f /dev/null new-session -d -x 80 -y 25 \
        "export NW_VOLUMES='$NW_VOLUMES'; s=\$(date +%s.%N); $*; e=\$(date +%s.%N); echo \"\$s \$e\" > '$out.tmp'; mv '$out.tmp' '$out'; sleep 60"
    while [ ! -f "$out" ]; do sleep 0.05; done
    read -r s e < "$out"
    tmux -L "$sock" kill-server 2>/dev/null || true
    elapsed "$s" "$e"
}

report() { printf '  %-34s %8s s\n' "$1" "$2"; }
check() { [ "$(fillers)" = "$1" ] || { echo "$2" >&2; exit 1; }; }

summary=""
declare -A m=()
for size in $trees; do
    case $size in
    20k) build_tree "$tree" 20 ;;
    200k) build_tree "$tree" 200 ;;
    *) echo "unknown tree: $size" >&2; exit 2 ;;
    esac
    # A server's tree was made long before its backup; keepdirs trusts a
    # directory's change time only once it is a few seconds old.
    sleep 5
    dirs=$(find "$tree" -type d | wc -l)
    echo "tree $size: $dirs directories, $(find "$tree" -type f | wc -l) files; load $(load)"
    : > "$work/rss"
    declare -A t=()
    for round in $(seq 1 "$rounds"); do
        echo " round $round"
        settle; s=$(now); find "$tree" -type d -empty -exec sh -c 'for d; do : > "$d/filler.@@@"; done' sh {} +; e=$(now)
        t[find_a]+="$(elapsed "$s" "$e") "; report "find -type d -empty + create" "$(elapsed "$s" "$e")"
        expected=$(fillers)
        settle; s=$(now); find "$tree" -name filler.@@@ -type f -size 0 -delete; e=$(now)
        t[find_r]+="$(elapsed "$s" "$e") "; report "find -size 0 -delete" "$(elapsed "$s" "$e")"

        x=$(to_file /A /D=BENCH:); t[file_a]+="$x "; report "keepdirs /A, output to a file" "$x"
        check "$expected" "keepdirs /A and find disagree"
        x=$(to_file /R /D=BENCH:); t[file_r]+="$x "; report "keepdirs /R, output to a file" "$x"
        check "" "keepdirs /R left fillers"
        x=$(to_file /A '/D=P:\'); t[drive_a]+="$x "; report "keepdirs /A /D=P:\, to a file" "$x"
        check "$expected" "keepdirs /A on P: and find disagree"
        x=$(to_file /R '/D=P:\'); t[drive_r]+="$x "; report "keepdirs /R /D=P:\, to a file" "$x"
        check "" "keepdirs /R on P: left fillers"
        x=$(on_tmux "'$bin' /A /D=BENCH:"); t[tmux_a]+="$x "; report "keepdirs /A, on tmux" "$x"
        check "$expected" "keepdirs /A on tmux and find disagree"
        x=$(on_tmux "'$bin' /R /D=BENCH:"); t[tmux_r]+="$x "; report "keepdirs /R, on tmux" "$x"
        check "" "keepdirs /R on tmux left fillers"
    done
    for k in find_a find_r file_a file_r drive_a drive_r tmux_a tmux_r; do m[$k]=$(echo "${t[$k]}" | median); done
    rss=$(sort -n "$work/rss" | tail -n 1)
    summary+=$(printf '\n%s (%s directories), medians of %s rounds; load %s at the end\n' "$size" "$dirs" "$rounds" "$(load)")
    summary+=$(printf '\n  %-22s %8s %14s %6s %14s %6s' job find "keepdirs file" ratio "keepdirs tmux" ratio)
    for job in a r; do
        name=$([ $job = a ] && echo "add fillers (/A)" || echo "remove fillers (/R)")
        summary+=$(printf '\n  %-22s %8s %14s %6s %14s %6s' "$name" "${m[find_$job]}" \
            "${m[file_$job]}" "$(ratio "${m[file_$job]}" "${m[find_$job]}")" \
            "${m[tmux_$job]}" "$(ratio "${m[tmux_$job]}" "${m[find_$job]}")")
    done
    for job in a r; do
        name=$([ $job = a ] && echo "/A on /D=P:\\" || echo "/R on /D=P:\\")
        summary+=$(printf '\n  %-22s %8s %14s %6s %14s %6s' "$name" "${m[find_$job]}" \
            "${m[drive_$job]}" "$(ratio "${m[drive_$job]}" "${m[find_$job]}")" - -)
    done
    summary+=$(printf '\n  median of the rounds'"'"' own ratios (each keepdirs run against the same round'"'"'s find):')
    for job in a r; do
        summary+=$(printf '\n  %-22s file %s, tmux %s' "$([ $job = a ] && echo "/A" || echo "/R")" \
            "$(paired "${t[file_$job]}" "${t[find_$job]}")" "$(paired "${t[tmux_$job]}" "${t[find_$job]}")")
    done
    summary+=$(printf '\n  keepdirs most memory: %s KiB\n' "${rss:-unknown (no /usr/bin/time)}")
    unset t
done
echo "$summary"
