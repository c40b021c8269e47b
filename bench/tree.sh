# The benches' tree, sourced by keepdirs_tree.sh and keepdirs_network.sh.
# build_tree DIR INNER makes DIR anew: 20 top directories of INNER
# directories with 50 leaves each; every third leaf holds a file.
build_tree() {
    local dir=$1 inner=$2
    rm -rf "${dir:?}"
    mkdir -p "$dir"
    (
        cd "$dir"
        for a in $(seq -w 0 19); do
            # shellcheck disable=SC2046
            mkdir -p $(for b in $(seq -w 0 $((inner - 1))); do printf "t$a/m$b/l%02d " $(seq 0 49); done)
            for leaf in t"$a"/m*/l{00..48..3}; do printf 'data\n' > "$leaf/file.txt"; done
        done
    )
}
