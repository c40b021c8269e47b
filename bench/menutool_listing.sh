#!/usr/bin/env bash
# menutool's listings against an awk program that writes the same bytes, in
# one run:
#   /S=  a class user file of 100,000 student records (70 bytes each, 7 MB),
#        listed to a file;
#   /P=  a class menu file of the largest size menutool lists (65,535 bytes,
#        about 1,800 program lines), listed to a file, 50 times per round
#        (one listing is too short to time alone).
# Every menutool output must equal awk's byte for byte. It ends with the
# median of each, the ratio menutool / awk, the median of the rounds' own
# ratios, the system calls of one run of each (strace -c, where strace is
# installed) and the load average before and after.
#
#   bench/menutool_listing.sh [path/to/menutool] [rounds] [records]
set -euo pipefail

bin=${1:-build/bin/menutool}
rounds=${2:-11}
records=${3:-100000}
bin=$(realpath "$bin")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export NW_VOLUMES="BENCH=$work/vol"
export NW_DRIVES="$work/drives"
: > "$NW_DRIVES"
mkdir -p "$work/vol"
export LC_ALL=C

# Student records: name (25 bytes) and user id (10 bytes), each NUL-padded,
# a NUL between, a text field, and CR LF as the last two bytes (so that awk
# can split the records at line ends; menutool reads them as 70 bytes).
python3 - "$work/vol/CLASS.USE" "$records" <<'EOF'
import sys
path, count = sys.argv[1], int(sys.argv[2])
with open(path, "wb") as out:
    for i in range(count):
        name = b"Student Name %06d" % i
        uid = b"U%07d" % i
        text = b"\\GENERICS" if i % 10 == 0 else b"class member"
        rec = name.ljust(25, b"\0") + b"\0" + uid.ljust(10, b"\0") + b"\0" + text.ljust(31, b"\0")
        rec += b"\r\n"
        assert len(rec) == 70
        out.write(rec)
EOF
# Program lines of the class menu: "\x81!" description "^%V%G^:" id, CR LF,
# up to 65,535 bytes.
python3 - "$work/vol/S.MNU" <<'EOF'
import sys
data = b""
i = 0
while True:
    line = b"\x81!Program number %05d^%%V%%G^:P%05d\r\n" % (i, i)
    if len(data) + len(line) > 65535:
        break
    data += line
    i += 1
open(sys.argv[1], "wb").write(data)
EOF
: > "$work/vol/EMPTY.MNU"

students_program='BEGIN { RS = "\r\n"; ORS = "" }
    { n = substr($0, 1, 25); c = index(n, "\0"); if (c) n = substr(n, 1, c - 1)
      u = substr($0, 27, 10); c = index(u, "\0"); if (c) u = substr(u, 1, c - 1)
      printf "NAME:%s USERID:%s \r\n", n, u }'
programs_program='BEGIN { RS = "\r\n"; ORS = "" }
    { d = substr($0, 3); c = index(d, "^"); if (c) d = substr(d, 1, c - 1)
      i = $0; sub(/.*\^:/, "", i)
      printf "ID: %-8.8s DESC: %-38.38s\r\n", i, d }'
students_awk() { awk "$students_program" "$work/vol/CLASS.USE"; }
programs_awk() { awk "$programs_program" "$work/vol/S.MNU"; }
students_menutool() { "$bin" '/S=BENCH:CLASS.USE' '/P=BENCH:EMPTY.MNU'; }
programs_menutool() { "$bin" '/P=BENCH:S.MNU'; }
programs_awk_50() { for _ in $(seq 50); do programs_awk; done; }
programs_menutool_50() { for _ in $(seq 50); do programs_menutool; done; }

students_awk > "$work/students.awk"
students_menutool > "$work/students.menutool"
cmp "$work/students.awk" "$work/students.menutool"
programs_awk > "$work/programs.awk"
programs_menutool > "$work/programs.menutool"
cmp "$work/programs.awk" "$work/programs.menutool"

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b - a) * 1000 }'; }
median() { tr ' ' '\n' | sed '/^$/d' | sort -n | awk '{ v[NR] = $1 } END { printf "%.2f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
round_ratios() { paste -d' ' <(tr ' ' '\n' <<<"$1" | sed '/^$/d') <(tr ' ' '\n' <<<"$2" | sed '/^$/d') | awk '{ print $1 / $2 }' | tr '\n' ' '; }

time_job() { # job output -> milliseconds
    local start end
    start=$(now)
    "$1" > "$2"
    end=$(now)
    elapsed "$start" "$end"
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)  ($(nproc) processors)"
declare -A times
for job in students programs_50; do
    for tool in awk menutool; do times[$job.$tool]=""; done
done
for _ in $(seq "$rounds"); do
    for job in students programs_50; do
        base=${job%_50}
        suffix=${job#"$base"}
        times[$job.awk]+="$(time_job "${base}_awk$suffix" "$work/out") "
        times[$job.menutool]+="$(time_job "${base}_menutool$suffix" "$work/out") "
    done
done
printf '%-40s %12s %12s %8s %14s\n' job "awk ms" "menutool ms" ratio "round ratios"
for job in students programs_50; do
    a=$(median <<<"${times[$job.awk]}")
    m=$(median <<<"${times[$job.menutool]}")
    rr=$(round_ratios "${times[$job.menutool]}" "${times[$job.awk]}" | median)
    case $job in
    students) label="/S= $records records" ;;
    programs_50) label="/P= 65,535-byte menu, 50 runs" ;;
    esac
    printf '%-40s %12s %12s %8s %14s\n' "$label" "$a" "$m" "$(ratio "$m" "$a")" "$rr"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

if command -v strace > /dev/null; then
    count_calls() { # label command... : the calls of one run, output to a file
        strace -f -c -o "$work/strace" "${@:2}" > "$work/out" || true
        echo "system calls, $1:"
        awk 'NR > 2 && $NF ~ /^(read|write|lseek|fstat|newfstatat|statx|openat|total)$/ { printf "  %-12s %s\n", $NF, $4 }' "$work/strace"
    }
    count_calls "awk, /S= listing" awk "$students_program" "$work/vol/CLASS.USE"
    count_calls "awk, /P= listing" awk "$programs_program" "$work/vol/S.MNU"
    count_calls "menutool, /S= listing" "$bin" '/S=BENCH:CLASS.USE' '/P=BENCH:EMPTY.MNU'
    count_calls "menutool, /P= listing" "$bin" '/P=BENCH:S.MNU'
fi
