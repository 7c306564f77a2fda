#!/usr/bin/env bash
# scripts/install-deps.sh against stand-ins for dpkg-query, sudo and apt-get:
# while another installation holds the package lock it waits and then
# installs; when the lock is held past its time limit it ends with an error
# that says so; any other failure of apt-get ends it at once.
# Usage: install_deps_lock_test.sh <scripts/install-deps.sh>
set -u
script="$(readlink -f "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
# Every package is missing.
printf '#!/bin/sh\nexit 1\n' >"$work/bin/dpkg-query"
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
# apt-get: fails with the lock message while $work/locks holds a number
# above zero (counting it down), or with its own error in $work/broken.
cat >"$work/bin/apt-get" <<'STUB'
#!/bin/bash
echo "$*" >>"$STUB_DIR/calls"
if [ -f "$STUB_DIR/broken" ]; then echo "E: Unable to locate package nonesuch"; exit 100; fi
left="$(cat "$STUB_DIR/locks" 2>/dev/null || echo 0)"
if [ "$left" -gt 0 ]; then
  echo $((left - 1)) >"$STUB_DIR/locks"
  echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)"
  echo "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?"
  exit 100
fi
exit 0
STUB
chmod +x "$work/bin/"*
failed=0
# run <case> <locks held> <lock wait> <broken 0/1> <expected exit: 0 or 1>
#     <expected text in the output> <apt-get calls: fewest-most>
run() {
  local name="$1" locks="$2" wait="$3" broken="$4" expect_rc="$5" expect_text="$6" expect_calls="$7"
  rm -f "$work/calls" "$work/broken"
  echo "$locks" >"$work/locks"
  [ "$broken" = 1 ] && touch "$work/broken"
  local out rc=0
  out="$(PATH="$work/bin:$PATH" STUB_DIR="$work" INSTALL_DEPS_LOCK_WAIT="$wait" INSTALL_DEPS_LOCK_POLL=0.2 \
         timeout 60 bash "$script" 2>&1)" || rc=$?
  local calls
  calls="$(wc -l <"$work/calls" 2>/dev/null || echo 0)"
  local verdict=ok
  { [ "$expect_rc" = 0 ] && [ "$rc" != 0 ]; } && verdict="exit $rc"
  { [ "$expect_rc" != 0 ] && [ "$rc" = 0 ]; } && verdict="exit 0, not a failure"
  [ "$rc" = 124 ] && verdict="did not end"
  grep -qF -- "$expect_text" <<<"$out" || verdict="no '$expect_text' in the output"
  { [ "$calls" -ge "${expect_calls%-*}" ] && [ "$calls" -le "${expect_calls#*-}" ]; } ||
    verdict="$calls calls of apt-get, not $expect_calls"
  if [ "$verdict" = ok ]; then
    echo "ok: $name"
  else
    echo "FAIL: $name: $verdict"; echo "$out"; failed=1
  fi
}
# A lock released after three tries of update: waited for, then installed.
run "waits for the lock" 3 30 0 0 "waiting for it (at most 30 s)" 5-5
# A lock that stays: given up after the limit, saying why.
run "gives up after its time limit" 1000 1 0 1 "still holds the package lock after 1 s" 2-20
# Another error is not waited on.
run "other errors end it at once" 0 30 1 1 "Unable to locate package nonesuch" 1-1
exit $failed
