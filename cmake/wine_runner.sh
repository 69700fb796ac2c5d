#!/bin/sh
# Runs a Windows program under Wine for the tests: wine_runner.sh PROGRAM
# ARGUMENT... with HALVETOR_WINE naming Wine's loader and WINEPREFIX its
# prefix.
#
# The first Wine program of a prefix starts Wine's server and its services
# (wineboot, winedevice, ...), which take over that program's standard
# streams and keep them open for as long as they run: a test reading the
# program's output to its end would wait for them. So a server is started
# here on its own, kept for a while after the last program ends, and its
# services are started by a first run whose streams lead nowhere; one
# program at a time does that, the others wait for it. The same first run
# makes a new prefix, which writes its chatter to standard error once.
#
# Wine's programs run without address space randomisation. Debian's Wine
# has no preloader, which elsewhere keeps the addresses Windows needs free
# before anything else is mapped: with randomisation, the loader's own heap
# (brk) starts anywhere in the gigabyte above the loader's fixed address,
# and about one start in several thousand finds it over 0x7ffe0000, where
# the page Windows shares with every process must go. Wine then ends with
# status 1 before the program runs, its one message ("failed to map the
# shared user data") hidden by WINEDEBUG=-all. Without randomisation the
# heap starts right after the loader, far below that page.
set -eu
wine=${HALVETOR_WINE:?HALVETOR_WINE names no Wine loader}
server=$(dirname "$wine")/wineserver
fixed=""
if setarch -R true 2>/dev/null; then
  fixed="setarch -R"
fi
mkdir -p "$WINEPREFIX"
(
  flock 9
  # Succeeds only where no server of this prefix was running. Neither the
  # server nor the services get the lock's descriptor, which would hold the
  # lock for as long as they run.
  if "$server" -p60 </dev/null >/dev/null 2>&1 9>&-; then
    $fixed "$wine" wineboot -i </dev/null >/dev/null 2>&1 9>&- || true
  fi
) 9>"$WINEPREFIX/.runner-lock"
exec $fixed "$wine" "$@"
