#!/usr/bin/env bash
# keepdirs on a large tree: builds about 20,000 directories (inner
# directories, empty leaves and leaves holding a file), then times
#   keepdirs /A and /R with output to a file (no terminal),
#   keepdirs /A and /R on a terminal (tmux, 80 x 25),
#   find DIR -type d -empty plus creating the files, and the find that
#   removes them again,
# and prints one line per run. Each keepdirs /A is checked against find:
# the same directories must get a filler.
#
#   bench/keepdirs_tree.sh [path/to/keepdirs] [rounds]
set -euo pipefail

bin=${1:-build/bin/keepdirs}
rounds=${2:-3}
bin=$(realpath "$bin")
work=$(mktemp -d)
sock="kvxbench-$$"
trap 'tmux -L "$sock" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

tree="$work/vol"
export NW_VOLUMES="BENCH=$tree"

# 20 x 20 inner directories, 50 leaves under each: 20,420 directories, every
# third leaf holding a file.
build_tree() {
    rm -rf "$tree"
    mkdir -p "$tree"
    (
        cd "$tree"
        for a in $(seq -w 0 19); do
            for b in $(seq -w 0 19); do
                mkdir -p "t$a/m$b"
                (cd "t$a/m$b" && mkdir $(printf 'l%02d ' $(seq 0 49)))
                for l in $(seq 0 3 49); do
                    printf 'data\n' > "t$a/m$b/l$(printf %02d "$l")/file.txt"
                done
            done
        done
    )
}

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }

fillers() { find "$tree" -name filler.@@@ | sort; }

# Runs a command line in a fresh tmux pane of 80 x 25 and waits for it to end;
# prints the seconds it took, measured inside the pane.
on_tmux() {
    local out="$work/tmux.time"
    rm -f "$out"
    tmux -L "$sock" kill-server 2>/dev/null || true
    tmux -L "$sock" -f /dev/null new-session -d -x 80 -y 25 \
        "export NW_VOLUMES='$NW_VOLUMES'; s=\$(date +%s.%N); $*; e=\$(date +%s.%N); echo \"\$s \$e\" > '$out.tmp'; mv '$out.tmp' '$out'; sleep 60"
    while [ ! -f "$out" ]; do sleep 0.05; done
    read -r s e < "$out"
    tmux -L "$sock" kill-server 2>/dev/null || true
    elapsed "$s" "$e"
}

report() { printf '%-38s %8s s\n' "$1" "$2"; }

build_tree
echo "tree: $(find "$tree" -type d | wc -l) directories, $(find "$tree" -type f | wc -l) files"

for round in $(seq 1 "$rounds"); do
    echo "round $round"
    s=$(now); find "$tree" -type d -empty -exec sh -c 'for d; do : > "$d/filler.@@@"; done' sh {} +; e=$(now)
    report "find -type d -empty + create" "$(elapsed "$s" "$e")"
    expected=$(fillers)
    s=$(now); find "$tree" -name filler.@@@ -type f -size 0 -delete; e=$(now)
    report "find -size 0 -delete" "$(elapsed "$s" "$e")"

    s=$(now); "$bin" /A /D=BENCH: > "$work/add.log"; e=$(now)
    report "keepdirs /A, output to a file" "$(elapsed "$s" "$e")"
    [ "$(fillers)" = "$expected" ] || { echo "keepdirs /A and find disagree" >&2; exit 1; }
    s=$(now); "$bin" /R /D=BENCH: > "$work/remove.log"; e=$(now)
    report "keepdirs /R, output to a file" "$(elapsed "$s" "$e")"
    [ -z "$(fillers)" ] || { echo "keepdirs /R left fillers" >&2; exit 1; }

    report "keepdirs /A, on tmux" "$(on_tmux "'$bin' /A /D=BENCH:")"
    [ "$(fillers)" = "$expected" ] || { echo "keepdirs /A on tmux and find disagree" >&2; exit 1; }
    report "keepdirs /R, on tmux" "$(on_tmux "'$bin' /R /D=BENCH:")"
done
tail -n 3 "$work/add.log"
