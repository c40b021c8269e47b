#!/usr/bin/env bash
# keepdirs against find on a file server's share, in one run: a Samba server
# of its own on 127.0.0.1 mounted through smbnetfs, and an sshd of its own
# mounted through sshfs (each on a free port, its configuration in a
# temporary directory, stopped by its pid at the end). The tree is made on
# the server's side: 20 top directories of `inner` directories with 50
# leaves each, every third leaf holding a file. Per mount it times, through
# the mount,
#   find DIR -type d -empty with a shell creating the files, and keepdirs /A;
#   find DIR -name filler.@@@ -type f -size 0 -delete, and keepdirs /R
#   (smbnetfs lists an "@" in a name as "%40": there find looks for that
#   spelling too, so that it removes the fillers keepdirs removes);
# each run once more under strace -c -w -f for its system call counts (and
# the wall-clock time spent in each call). Every
# keepdirs /A must give the fillers find gave, every /R must leave none.
#
#   bench/keepdirs_network.sh [path/to/keepdirs] [inner]    (inner: 20 is 20,421 directories)
# With KVX_CALLS_DIR set, the call tables and a full strace of keepdirs /A
# and /R on each mount are kept in that directory.
# Needs root (FUSE, sshd's privilege separation), samba, smbnetfs, sshfs,
# openssh-server, strace.
set -euo pipefail

bin=$(realpath "${1:-build/bin/keepdirs}")
inner=${2:-20}
work=$(mktemp -d)
smbd_pid="" sshd_pid="" smbnetfs_pid="" sshfs_pid=""
cleanup() {
    fusermount3 -u "$work/smbmnt" 2>/dev/null || fusermount3 -uz "$work/smbmnt" 2>/dev/null || true
    fusermount3 -u "$work/sshmnt" 2>/dev/null || fusermount3 -uz "$work/sshmnt" 2>/dev/null || true
    for p in $smbnetfs_pid $sshfs_pid; do wait "$p" 2>/dev/null || true; done
    # smbd's connection processes are in its process group; sshd's sessions are its children.
    [ -n "$smbd_pid" ] && { kill -- -"$smbd_pid" 2>/dev/null || true; wait "$smbd_pid" 2>/dev/null || true; }
    if [ -n "$sshd_pid" ]; then
        pkill -P "$sshd_pid" 2>/dev/null || true
        kill "$sshd_pid" 2>/dev/null || true
        wait "$sshd_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
wait_port() { for _ in $(seq 100); do (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0; sleep 0.1; done; return 1; }

# The Samba server and its smbnetfs mount.
mkdir -p "$work"/{smb/share,smb/private,smb/lock,smb/state,smb/cache,smb/pid,smb/ncalrpc,smb/binddns,smbhome/.smb,smbmnt}
smb_port=$(free_port)
cat > "$work/smb/smb.conf" <<CONF
[global]
  smb ports = $smb_port
  interfaces = 127.0.0.1
  bind interfaces only = yes
  disable netbios = yes
  server role = standalone server
  private dir = $work/smb/private
  lock directory = $work/smb/lock
  state directory = $work/smb/state
  cache directory = $work/smb/cache
  pid directory = $work/smb/pid
  ncalrpc dir = $work/smb/ncalrpc
  binddns dir = $work/smb/binddns
  log file = $work/smb/smbd.log
  map to guest = Bad User
  guest account = root
  load printers = no
  printing = bsd
  printcap name = /dev/null
  disable spoolss = yes
[vol]
  path = $work/smb/share
  read only = no
  guest ok = yes
  force user = root
CONF
setsid /usr/sbin/smbd --foreground --no-process-group -s "$work/smb/smb.conf" > "$work/smb/out" 2>&1 &
smbd_pid=$!
wait_port "$smb_port"
printf '[global]\n  client min protocol = SMB2\n' > "$work/smbhome/.smb/smb.conf"
printf 'smb_timeout 20000\nhost 127.0.0.1 visible=true\nauth "guest" ""\n' > "$work/smbhome/.smb/smbnetfs.conf"
chmod 600 "$work/smbhome/.smb/smbnetfs.conf"
HOME="$work/smbhome" smbnetfs -f "$work/smbmnt" > "$work/smbnetfs.log" 2>&1 &
smbnetfs_pid=$!
# A colon ends a volume's name in a workstation path: the share through a link.
ln -s "$work/smbmnt/127.0.0.1:$smb_port/vol" "$work/smbshare"
for _ in $(seq 100); do [ -d "$work/smbshare" ] && break; sleep 0.1; done

# The sshd and its sshfs mount.
mkdir -p "$work/ssh/share" "$work/sshmnt" /run/sshd
ssh_port=$(free_port)
ssh-keygen -q -t ed25519 -N '' -f "$work/ssh/host_key"
ssh-keygen -q -t ed25519 -N '' -f "$work/ssh/client_key"
cp "$work/ssh/client_key.pub" "$work/ssh/authorized_keys"
cat > "$work/ssh/sshd_config" <<CONF
ListenAddress 127.0.0.1:$ssh_port
HostKey $work/ssh/host_key
PidFile $work/ssh/sshd.pid
AuthorizedKeysFile $work/ssh/authorized_keys
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
UsePAM no
StrictModes no
Subsystem sftp internal-sftp
CONF
/usr/sbin/sshd -D -e -f "$work/ssh/sshd_config" > "$work/ssh/log" 2>&1 &
sshd_pid=$!
wait_port "$ssh_port"
sshfs -f "root@127.0.0.1:$work/ssh/share" "$work/sshmnt" -o port="$ssh_port" \
    -o IdentityFile="$work/ssh/client_key" -o IdentitiesOnly=yes -o StrictHostKeyChecking=no \
    -o UserKnownHostsFile=/dev/null -o BatchMode=yes -o LogLevel=ERROR > "$work/sshfs.log" 2>&1 &
sshfs_pid=$!
for _ in $(seq 100); do mountpoint -q "$work/sshmnt" && break; sleep 0.1; done

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", b - a }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
load() { cut -d' ' -f1-3 /proc/loadavg; }
# The total of calls and the three most made, from strace -c -f's table
# (calls are its fourth column, the call's name its last).
calls() {
    local total top
    total=$(awk '$NF == "total" { print $4 }' "$1")
    top=$(awk '/^-/ { n++; next } n == 1 && $4 ~ /^[0-9]+$/ { print $4, $NF }' "$1" | sort -rn | head -n 3 |
        awk '{ printf "%s%s %s", (NR > 1 ? ", " : ""), $1, $2 }')
    echo "$total ($top)"
}

# shellcheck source=bench/tree.sh
. "$(dirname "$0")/tree.sh"

fillers() { find "$1" -name filler.@@@ | sort; }

echo "keepdirs: $bin; load $(load)"
rows=""
for mount in samba sshfs; do
    if [ $mount = samba ]; then server=$work/smb/share; client=$work/smbshare; else server=$work/ssh/share; client=$work/sshmnt; fi
    build_tree "$server/tree" "$inner"
    dirs=$(find "$server/tree" -type d | wc -l)
    export NW_VOLUMES="BENCH=$client/tree"
    export NW_DRIVES="$work/drives"
    : > "$NW_DRIVES"
    echo "$mount: $dirs directories; load $(load)"
    declare -A t=() c=()
    s=$(now); find "$client/tree" -type d -empty -exec sh -c 'for d; do : > "$d/filler.@@@"; done' sh {} +; e=$(now)
    t[find_a]=$(elapsed "$s" "$e"); expected=$(fillers "$server/tree")
    s=$(now); find "$client/tree" \( -name filler.@@@ -o -name filler.%40%40%40 \) -type f -size 0 -delete; e=$(now)
    t[find_r]=$(elapsed "$s" "$e")
    [ -z "$(fillers "$server/tree")" ] || { echo "find left fillers on $mount" >&2; exit 1; }
    s=$(now); "$bin" /A /D=BENCH: > "$work/log"; e=$(now); t[keep_a]=$(elapsed "$s" "$e")
    [ "$(fillers "$server/tree")" = "$expected" ] || { echo "keepdirs /A and find disagree on $mount" >&2; exit 1; }
    s=$(now); "$bin" /R /D=BENCH: > "$work/log"; e=$(now); t[keep_r]=$(elapsed "$s" "$e")
    [ -z "$(fillers "$server/tree")" ] || { echo "keepdirs /R left fillers on $mount" >&2; exit 1; }
    # The same once more under strace, for the counts.
    strace -c -w -f -o "$work/find_a.calls" find "$client/tree" -type d -empty -exec sh -c 'for d; do : > "$d/filler.@@@"; done' sh {} + 
    strace -c -w -f -o "$work/find_r.calls" find "$client/tree" \( -name filler.@@@ -o -name filler.%40%40%40 \) -type f -size 0 -delete
    strace -c -w -f -o "$work/keep_a.calls" "$bin" /A /D=BENCH: > "$work/log"
    strace -c -w -f -o "$work/keep_r.calls" "$bin" /R /D=BENCH: > "$work/log"
    if [ -n "${KVX_CALLS_DIR:-}" ]; then
        strace -f -o "$KVX_CALLS_DIR/$mount.keep_a.trace" "$bin" /A /D=BENCH: > "$work/log"
        strace -f -o "$KVX_CALLS_DIR/$mount.keep_r.trace" "$bin" /R /D=BENCH: > "$work/log"
    fi
    for k in find_a find_r keep_a keep_r; do
        c[$k]=$(calls "$work/$k.calls")
        [ -z "${KVX_CALLS_DIR:-}" ] || cp "$work/$k.calls" "$KVX_CALLS_DIR/$mount.$k.calls"
    done
    for job in a r; do
        rows+=$(printf '\n| %s | /%s | %s s | %s s | %s | %s | %s |' "$mount" "$([ $job = a ] && echo A || echo R)" \
            "${t[find_$job]}" "${t[keep_$job]}" "$(ratio "${t[keep_$job]}" "${t[find_$job]}")" \
            "${c[find_$job]}" "${c[keep_$job]}")
    done
    unset t c
done
echo
echo "| mount | job | find | keepdirs | ratio | find's calls (most made) | keepdirs's calls (most made) |"
echo "|---|---|---|---|---|---|---|$rows"
echo "load at the end: $(load)"
