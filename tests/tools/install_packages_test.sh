#!/usr/bin/env bash
# tools/install-packages, run-tests and run-demo on a pretend machine: stubs
# of dpkg-query (answers from a list of installed packages), id (the user id),
# apt-get and sudo (record their command lines) are the only commands on PATH,
# so the real machine is never asked or changed. A small package list of its
# own stands in for tools/debian-packages.
#   install_packages_test.sh SOURCE_DIR
set -uo pipefail
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

mkdir -p "$work/bin" "$work/tree/tools"
cp "$src/tools/install-packages" "$src/run-tests" "$src/run-demo" "$work/tree/"
mv "$work/tree/install-packages" "$work/tree/tools/"
cat >"$work/tree/tools/debian-packages" <<'EOF'
# the packages, then what needs them
cmake      build
g++        build
gtest      test
lint       ci
EOF

cat >"$work/bin/dpkg-query" <<EOF
#!$BASH
# dpkg-query -W -f='\${Status}' PACKAGE
package=\${!#}
while read -r p; do
  [ "\$p" = "\$package" ] && { echo -n "install ok installed"; exit 0; }
done <"$work/installed"
echo "dpkg-query: no packages found matching \$package" >&2
exit 1
EOF
cat >"$work/bin/id" <<EOF
#!$BASH
echo "\$STUB_UID"
EOF
for tool in apt-get sudo cmake; do
  cat >"$work/bin/$tool" <<EOF
#!$BASH
echo "$tool \$*" >>"$work/calls"
exit \${STUB_STATUS:-0}
EOF
done
chmod +x "$work/bin/"*
# The scripts' own interpreter and helpers, but nothing else of the machine.
ln -s "$BASH" "$work/bin/bash"
ln -s "$(command -v dirname)" "$work/bin/dirname"

# check NAME EXPECTED ACTUAL
check() {
  if [ "$2" != "$3" ]; then
    printf 'FAILED: %s\n  expected: %q\n  actual:   %q\n' "$case" "$2" "$3"
    failures=$((failures + 1))
  fi
}

# run INSTALLED UID COMMAND...: the command on the pretend machine with the
# packages INSTALLED (space-separated) and the user id UID; sets status, out,
# err and calls.
run() {
  tr ' ' '\n' <<<"$1" >"$work/installed"
  : >"$work/calls"
  local uid=$2
  shift 2
  (cd "$work/tree" && PATH="$work/bin" STUB_UID=$uid "$@") >"$work/out" 2>"$work/err"
  status=$?
  out=$(<"$work/out") err=$(<"$work/err") calls=$(<"$work/calls")
}

install=(bash tools/install-packages)
apt_install="apt-get install -y -q --no-install-recommends"

case="root, one package missing: apt-get installs just that one"
run "g++ gtest lint" 0 "${install[@]}" build test
check "$case: status" 0 "$status"
check "$case: the line" "Installing cmake with apt-get: needed to build the programs and run the tests." "$out"
check "$case: calls" "apt-get update -qq
$apt_install cmake" "$calls"

case="not root, with sudo: apt-get through sudo"
run "g++ lint" 1000 "${install[@]}" build test
check "$case: status" 0 "$status"
check "$case: the line" "Installing cmake gtest with sudo apt-get: needed to build the programs and run the tests." "$out"
check "$case: calls" "sudo DEBIAN_FRONTEND=noninteractive apt-get update -qq
sudo DEBIAN_FRONTEND=noninteractive $apt_install cmake gtest" "$calls"

case="nothing missing: nothing said, nothing asked"
run "cmake g++ gtest lint" 1000 "${install[@]}" build test ci
check "$case: status" 0 "$status"
check "$case: output" "" "$out$err"
check "$case: calls" "" "$calls"

case="only the groups asked for"
run "" 0 "${install[@]}" build
check "$case: status" 0 "$status"
check "$case: calls" "apt-get update -qq
$apt_install cmake g++" "$calls"

case="not root and no sudo: the packages listed, nothing run"
rm "$work/bin/sudo"
run "g++" 1000 "${install[@]}" build test
check "$case: status" 1 "$status"
check "$case: stdout" "" "$out"
check "$case: the list" "  cmake gtest" "$(sed -n 2p "$work/err")"
check "$case: the way" "Install them (as root: apt-get install cmake gtest) and run this again." \
  "$(sed -n 3p "$work/err")"
check "$case: calls" "" "$calls"

case="run-tests with no way to install stops before any build"
run "" 1000 ./run-tests
check "$case: status" 1 "$status"
check "$case: the list" "  cmake g++ gtest" "$(sed -n 2p "$work/err")"
check "$case: calls" "" "$calls"

case="run-demo with no way to install stops before any build, asking only for the build"
run "" 1000 ./run-demo
check "$case: status" 1 "$status"
check "$case: the list" "  cmake g++" "$(sed -n 2p "$work/err")"
check "$case: calls" "" "$calls"

case="not Debian or Ubuntu: the packages listed"
mv "$work/bin/dpkg-query" "$work/dpkg-query"
run "" 0 "${install[@]}" build
check "$case: status" 1 "$status"
check "$case: the list" "  cmake g++" "$(sed -n 2p "$work/err")"
check "$case: calls" "" "$calls"
mv "$work/dpkg-query" "$work/bin/dpkg-query"

case="apt-get fails: the packages listed, status 1"
STUB_STATUS=100 run "g++" 0 "${install[@]}" build
check "$case: status" 1 "$status"
check "$case: the list" "  cmake" "$(sed -n 2p "$work/err")"
check "$case: calls" "apt-get update -qq" "$calls"

case="an unknown group"
run "" 0 "${install[@]}" build tests
check "$case: status" 2 "$status"
check "$case: calls" "" "$calls"

[ $failures = 0 ] && echo "all cases passed"
exit $((failures > 0))
