#!/bin/sh
# run_on_private_bus.sh --keyring|--keepassxc|--no-keyring PROGRAM [ARGS...]
#
# Runs a test program on a private D-Bus session bus, with HOME and the XDG folders in a fresh
# temporary folder. With --keyring, gnome-keyring-daemon serves the Secret Service on that bus, its
# login keyring created and unlocked with an empty password; with --keepassxc, KeePassXC does, on a
# display of its own (Xvfb), with a new database unlocked from standard input and its root group
# offered to the Secret Service; with --no-keyring nothing on the bus offers it. The bus activates
# no services of the system, and the program reaches no display, so that a gnome-keyring prompt
# fails at once instead of waiting for a person.
set -eu

# Waits until a program owns the Secret Service's name on the bus: a busy machine may start the
# test before the service exists.
wait_for_secret_service() {
    tries=0
    until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
        grep -q "boolean true"; do
        tries=$((tries + 1))
        if [ "$tries" -ge 600 ]; then
            echo "$1 never took org.freedesktop.secrets on the bus" >&2
            exit 1
        fi
        sleep 0.05
    done
}

# KeePassXC with a database whose root group the Secret Service offers, unlocked with the password
# on standard input, as a person's would be after they opened it; the settings of a user who turned
# the Secret Service integration on and the confirmation dialogs off.
start_keepassxc() {
    folder="$HOME/keepassxc"
    mkdir -p "$folder"
    cat >"$folder/database.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<KeePassFile>
  <Meta>
    <DatabaseName>Keychain test</DatabaseName>
    <CustomData><Item><Key>FDO_SECRETS_EXPOSED_GROUP</Key><Value>{00000000-0000-0000-0000-000000000001}</Value></Item></CustomData>
  </Meta>
  <Root><Group><UUID>AAAAAAAAAAAAAAAAAAAAAQ==</UUID><Name>Keychain test</Name></Group></Root>
</KeePassFile>
XML
    cat >"$folder/keepassxc.ini" <<INI
[General]
ConfigVersion=2
SingleInstance=false
OpenPreviousDatabasesOnStartup=false
[FdoSecrets]
Enabled=true
ConfirmAccessItem=false
ConfirmDeleteItem=false
ShowNotification=false
[GUI]
ShowTrayIcon=false
INI
    printf 'test password\ntest password\n' |
        keepassxc-cli import --set-password --decryption-time 100 "$folder/database.xml" \
            "$folder/test.kdbx" >/dev/null 2>&1
    printf 'test password\n' |
        xvfb-run -a keepassxc --pw-stdin --config "$folder/keepassxc.ini" \
            --localconfig "$folder/local.ini" "$folder/test.kdbx" >"$folder/keepassxc.log" 2>&1 &
    keepassxc_pid=$!
    wait_for_secret_service KeePassXC
    # KeePassXC takes the name before it has opened the database: wait for its collection, open.
    tries=0
    until collection=$(dbus-send --session --print-reply --dest=org.freedesktop.secrets \
        /org/freedesktop/secrets org.freedesktop.Secret.Service.ReadAlias string:default \
        2>/dev/null | sed -n 's|.*object path "\(/org/freedesktop/secrets/collection/[^"]*\)".*|\1|p') &&
        [ -n "$collection" ] &&
        dbus-send --session --print-reply --dest=org.freedesktop.secrets "$collection" \
            org.freedesktop.DBus.Properties.Get string:org.freedesktop.Secret.Collection \
            string:Locked 2>/dev/null | grep -q "boolean false"; do
        tries=$((tries + 1))
        if [ "$tries" -ge 600 ]; then
            echo "KeePassXC never offered its database as an open collection" >&2
            cat "$folder/keepassxc.log" >&2
            exit 1
        fi
        sleep 0.05
    done
}

if [ "${1:-}" = "--on-bus" ]; then
    shift
    mode=$1
    shift
    case "$mode" in
    --keyring)
        # The password is the one empty line on standard input.
        echo | gnome-keyring-daemon --unlock --components=secrets >/dev/null
        wait_for_secret_service gnome-keyring-daemon
        ;;
    --keepassxc)
        start_keepassxc
        status=0
        "$@" || status=$?
        # KeePassXC, a child of xvfb-run, which then stops its display and removes the display's
        # lock file; the database is thrown away.
        pkill -KILL -x -P "$keepassxc_pid" keepassxc 2>/dev/null || true
        wait "$keepassxc_pid" 2>/dev/null || true
        exit $status
        ;;
    esac
    exec "$@"
fi

case "${1:-}" in
--keyring | --keepassxc | --no-keyring) ;;
*)
    echo "usage: $0 --keyring|--keepassxc|--no-keyring PROGRAM [ARGS...]" >&2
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
