#!/usr/bin/env python3
"""rostview's start-up over class folders of 10, 100 and 1,000 class directories.

Usage: bench/class_search.py ROSTVIEW [ROUNDS] [OTHER_ROSTVIEW]

Builds, in a fresh temporary directory, a volume SYS with one teacher's
class folder per size (every class directory holding its description file),
and times, per size and round, from the start of rostview on a pseudo-terminal
of 80 x 25 (which answers the cursor position query at once) to the moment
its class screen shows a class; the program is then ended. A second binary (OTHER_ROSTVIEW, e.g. a build of older code) is timed
in the same rounds, in turn with the first. It prints the medians, then the
system calls of one whole run per size and binary (strace -c -f: the
start-up, an Esc and the normal end), and the machine's load.
"""

import os
import pty
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

SIZES = (10, 100, 1000)


def make_tree(root, size):
    folder = os.path.join(root, "sys%d" % size, "CLASSES", "T1")
    for i in range(1, size + 1):
        name = "KVX%04d" % i
        os.makedirs(os.path.join(folder, name))
        with open(os.path.join(folder, name, name + ".ITM"), "wb") as f:
            f.write(b"1^Class %04d^\r\n" % i)
    return os.path.join(root, "sys%d" % size)


def time_start_up(rostview, volume):
    env = {"TERM": "xterm", "NW_VOLUMES": "SYS=" + volume, "NW_MOUSE": "0", "PATH": "/usr/bin:/bin"}
    start = time.perf_counter()
    pid, fd = pty.fork()
    if pid == 0:
        os.execve(rostview, [rostview, "T1"], env)
    seen = b""
    took = None
    give_up = start + 10
    while time.perf_counter() < give_up:
        ready, _, _ = select.select([fd], [], [], 0.5)
        if not ready:
            continue
        try:
            got = os.read(fd, 65536)
        except OSError:
            break
        # The terminal's answer to the cursor position query, as a terminal
        # gives it at once.
        if b"\x1b[6n" in got:
            os.write(fd, b"\x1b[1;1R")
        seen += got
        if b"Class " in seen:
            took = time.perf_counter() - start
            break
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    os.close(fd)
    if took is None:
        sys.exit("rostview showed no class within 10 s")
    return took


def syscall_counts(rostview, volume):
    if not shutil.which("strace"):
        return None
    with tempfile.NamedTemporaryFile() as out:
        subprocess.run(["strace", "-f", "-c", "-o", out.name, rostview, "T1"], input=b"\x1b",
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       env={"NW_VOLUMES": "SYS=" + volume, "TERM": "xterm"}, check=False)
        counts = {}
        for line in open(out.name).read().splitlines():
            parts = line.split()
            if (len(parts) >= 5 and parts[-1].isidentifier() and parts[-1] != "total"
                    and parts[3].isdigit()):
                counts[parts[-1]] = int(parts[3])
        return counts


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    binaries = [os.path.abspath(sys.argv[1])]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 21
    if len(sys.argv) > 3:
        binaries.append(os.path.abspath(sys.argv[3]))
    with tempfile.TemporaryDirectory() as root:
        volumes = {size: make_tree(root, size) for size in SIZES}
        times = {(b, s): [] for b in binaries for s in SIZES}
        for _ in range(rounds):
            for size in SIZES:
                for binary in binaries:
                    times[(binary, size)].append(time_start_up(binary, volumes[size]))
        print("start-up to the class screen, median of %d rounds (ms)" % rounds)
        for binary in binaries:
            row = ["%d classes: %.2f" % (s, 1000 * statistics.median(times[(binary, s)]))
                   for s in SIZES]
            print("  %s: %s" % (binary, ", ".join(row)))
        for binary in binaries:
            for size in SIZES:
                counts = syscall_counts(binary, volumes[size])
                if counts is None:
                    print("strace is not installed: no system call counts")
                    break
                total = sum(counts.values())
                shown = ", ".join("%s %d" % (k, counts.get(k, 0))
                                  for k in ("statx", "newfstatat", "openat", "openat2", "close", "read",
                                            "getdents64"))
                print("  %s, %d classes: %d calls (%s)" % (binary, size, total, shown))
    print("load: %s" % open("/proc/loadavg").read().strip())


if __name__ == "__main__":
    main()
