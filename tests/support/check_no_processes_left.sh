#!/bin/sh
# check_no_processes_left.sh BUILD_DIR
#
# Runs after the whole suite: lists every process a test left behind (an X server, a bus, a
# daemon, a program under test) and fails if there is one. A process counts as the suite's when it
# works in the build folder, where CTest starts every test, or carries the suite's mark in its
# environment (ORVANE_TEST_SUITE, which scripts/test hands every test). Left out are this check,
# the programs above it and their other children (such as the far end of a pipe from CTest): what
# a test leaves behind has lost its parent. A process that is still ending gets a few seconds.
set -u
build=$(cd "$1" && pwd -P)
mark="ORVANE_TEST_SUITE=${ORVANE_TEST_SUITE:-}"
# The programs this check starts work elsewhere.
cd /

parent_of() {
    sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f2
}

ancestors=" "
pid=$$
while [ -n "$pid" ] && [ "$pid" -gt 1 ]; do
    ancestors="$ancestors$pid "
    pid=$(parent_of "$pid")
done

left_behind() {
    for process in /proc/[0-9]*; do
        pid=${process#/proc/}
        cwd=$(readlink "$process/cwd" 2>/dev/null) || continue
        case "$cwd/" in
        "$build"/*) ;;
        *)
            [ "$mark" != "ORVANE_TEST_SUITE=" ] &&
                tr '\0' '\n' 2>/dev/null <"$process/environ" | grep -qxF "$mark" || continue
            ;;
        esac
        case "$ancestors" in *" $pid "* | *" $(parent_of "$pid") "*) continue ;; esac
        echo "  $pid $(tr '\0' ' ' 2>/dev/null <"$process/cmdline")"
    done
}

for _ in $(seq 20); do
    found=$(left_behind)
    [ -z "$found" ] && exit 0
    sleep 0.5
done
echo "Processes the tests left behind:" >&2
echo "$found" >&2
exit 1
