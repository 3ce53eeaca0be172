#!/bin/sh
# A recording installer runner for the tests: writes what it was started with into
# $CORVANTA_INSTALL_RECORD (one line each: arguments, start time in nanoseconds since the epoch,
# session and process id, descriptors 0 to 9, the installer's SHA-256 and the modes of its folder
# and file), then "finished".
started=$(date +%s%N)
installer=$1
ARGS="$*"
fds=''
# Descriptors 0 to 9, tested one by one: listing the folder would open one of its own. The shell
# keeps its own at 10 and above.
for n in 0 1 2 3 4 5 6 7 8 9; do
    if [ -e /proc/$$/fd/$n ]; then fds="$fds $n:$(readlink /proc/$$/fd/$n)"; fi
done
read -r stat < /proc/$$/stat
set -- $stat
session=$6
set -- "$installer"
out=$CORVANTA_INSTALL_RECORD
{
    printf 'args %s\n' "$ARGS"
    printf 'started %s\n' "$started"
    printf 'sid %s pid %s\n' "$session" "$$"
    printf 'fds%s\n' "$fds"
    printf 'sha256 %s\n' "$(sha256sum "$installer" | cut -d' ' -f1)"
    printf 'modes %s %s\n' "$(stat -c %a "$(dirname "$installer")")" "$(stat -c %a "$installer")"
    echo finished
} > "$out.tmp"
mv "$out.tmp" "$out"
