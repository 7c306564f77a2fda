#!/usr/bin/env bash
# Runs a Windows program under Wine for ctest. Now and then the Wine loader
# gives up before the program has even started (an exit code, no output,
# a few milliseconds); that is no verdict on the program, so such a start is
# tried again, and said so. Whatever happens once the program runs counts.
started_too_soon_ms=30
for attempt in 1 2 3; do
  begin=$(date +%s%N)
  wine "$@"
  rc=$?
  elapsed_ms=$(( ($(date +%s%N) - begin) / 1000000 ))
  if [ "$rc" -eq 0 ] || [ "$elapsed_ms" -ge "$started_too_soon_ms" ] || [ "$attempt" -eq 3 ]; then
    exit "$rc"
  fi
  echo "wine-run: Wine ended with $rc after $elapsed_ms ms before the program started; starting it again" >&2
  sleep 0.5
done
