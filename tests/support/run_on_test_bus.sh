#!/bin/sh
# run_on_test_bus.sh PROGRAM [ARGS...]
#
# Runs a test program on a private D-Bus session bus that holds only what the test provides: the
# bus activates services from a folder of the test's own, named in ORVANE_TEST_BUS_SERVICES (empty
# at the start), and from none of the system's folders, so that a notification daemon or keyring
# installed on the machine never starts on it. HOME and the XDG folders are a fresh temporary
# folder, and no display is reachable. The run has namespaces of its own: its processes, which
# all end when the program ends or the run is killed; its X sockets, both the socket folder and the
# abstract sockets of its network, so an X server it starts never meets another test's; and its
# loopback network.
set -eu

if [ "${1:-}" != "--in-namespace" ]; then
    exec unshare --pid --fork --kill-child --mount-proc --net --map-root-user "$0" \
        --in-namespace "$@"
fi
shift

ip link set lo up
mkdir -p /tmp/.X11-unix
mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT INT TERM
export HOME="$root/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$root/runtime"
export ORVANE_TEST_BUS_SERVICES="$root/services"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" \
    "$ORVANE_TEST_BUS_SERVICES"
chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS XDG_CURRENT_DESKTOP

cat >"$root/session.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$XDG_RUNTIME_DIR</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$ORVANE_TEST_BUS_SERVICES</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF

status=0
dbus-run-session --config-file="$root/session.conf" -- "$@" || status=$?
exit $status
