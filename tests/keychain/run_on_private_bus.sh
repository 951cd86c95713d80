#!/bin/sh
# run_on_private_bus.sh --keyring|--no-keyring PROGRAM [ARGS...]
#
# Runs a test program on a private D-Bus session bus, with HOME and the XDG folders in a fresh
# temporary folder. With --keyring, gnome-keyring-daemon serves the Secret Service on that bus, its
# login keyring created and unlocked with an empty password; with --no-keyring nothing on the bus
# offers it. The bus activates no services of the system, and no display is reachable, so that a
# keyring prompt fails at once instead of waiting for a person.
set -eu

if [ "${1:-}" = "--on-bus" ]; then
    shift
    mode=$1
    shift
    if [ "$mode" = "--keyring" ]; then
        # The password is the one empty line on standard input.
        echo | gnome-keyring-daemon --unlock --components=secrets >/dev/null
        # The daemon may take the Secret Service's name on the bus only after it returns; wait
        # for the name, or a busy machine starts the test before the service exists.
        tries=0
        until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
            grep -q "boolean true"; do
            tries=$((tries + 1))
            if [ "$tries" -ge 600 ]; then
                echo "gnome-keyring-daemon never took org.freedesktop.secrets on the bus" >&2
                exit 1
            fi
            sleep 0.05
        done
    fi
    exec "$@"
fi

case "${1:-}" in
--keyring | --no-keyring) ;;
*)
    echo "usage: $0 --keyring|--no-keyring PROGRAM [ARGS...]" >&2
    exit 2
    ;;
esac

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT INT TERM
export HOME="$root/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$root/runtime"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS XDG_CURRENT_DESKTOP

cat >"$root/session.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$XDG_RUNTIME_DIR</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF

status=0
dbus-run-session --config-file="$root/session.conf" -- "$0" --on-bus "$@" || status=$?
exit $status
