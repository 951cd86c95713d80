#!/bin/sh
# run_isolated.sh PROGRAM [ARGS...]
#
# Runs an end-to-end test program in a network namespace of its own, whose loopback no other
# program shares (so the demo site's fixed port is free), with a folder of X sockets of its own
# (Xvfb -displayfd takes no lock file, so xvfb-run -a in a test running beside it could pick the
# same display and replace its socket), on a private session bus with an unlocked keyring
# (tests/keychain/run_on_private_bus.sh).
set -eu

if [ "${1:-}" = "--in-namespace" ]; then
    shift
    ip link set lo up
    mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix
    exec "$(dirname "$0")/../keychain/run_on_private_bus.sh" --keyring "$@"
fi
exec unshare --net --mount --map-root-user "$0" --in-namespace "$@"
