#!/bin/sh
# run_on_private_bus.sh --keyring|--keepassxc|--keepassxc-confirming|--no-keyring PROGRAM [ARGS...]
#
# Runs a test program on a private D-Bus session bus (tests/support/run_on_test_bus.sh: HOME and
# the XDG folders in a fresh temporary folder, no service of the system, every process ended with
# the run). With --keyring, gnome-keyring-daemon serves the Secret Service on that bus, its login
# keyring created and unlocked with an empty password; with --keepassxc, KeePassXC does, on a
# display of its own (Xvfb), with a new database unlocked from standard input and its root group
# offered to the Secret Service, set up as a user who turned the confirmation of access off;
# --keepassxc-confirming is KeePassXC as it comes, asking before it hands a secret to a client,
# and names its display in ORVANE_TEST_KEEPASSXC_DISPLAY. With --no-keyring nothing on the bus
# offers the Secret Service. The program reaches no display, so that a gnome-keyring prompt fails
# at once instead of waiting for a person.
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

# An X server of its own for KeePassXC; its display goes into keepassxc_display.
start_display() {
    : >"$folder/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$folder/display" \
        >"$folder/xvfb.log" 2>&1 &
    xvfb_pid=$!
    tries=0
    until [ -s "$folder/display" ]; do
        tries=$((tries + 1))
        if [ "$tries" -ge 600 ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
            echo "Xvfb did not start" >&2
            cat "$folder/xvfb.log" >&2
            exit 1
        fi
        sleep 0.05
    done
    keepassxc_display=":$(cat "$folder/display")"
}

# KeePassXC with a database whose root group the Secret Service offers, unlocked with the password
# on standard input, as a person's would be after they opened it; `confirm` is its setting "Confirm
# when passwords are retrieved by clients".
start_keepassxc() {
    confirm=$1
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
ConfirmAccessItem=$confirm
ConfirmDeleteItem=false
ShowNotification=false
[GUI]
ShowTrayIcon=false
INI
    printf 'test password\ntest password\n' |
        keepassxc-cli import --set-password --decryption-time 100 "$folder/database.xml" \
            "$folder/test.kdbx" >/dev/null 2>&1
    start_display
    printf 'test password\n' |
        DISPLAY="$keepassxc_display" keepassxc --pw-stdin --config "$folder/keepassxc.ini" \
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

# Ends KeePassXC and its display, each awaited; the database is thrown away with HOME. KeePassXC
# is killed: while a question to its user is open it does not quit when asked.
stop_keepassxc() {
    for pid in $keepassxc_pid $xvfb_pid; do
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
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
    --keepassxc | --keepassxc-confirming)
        confirm=false
        [ "$mode" = --keepassxc-confirming ] && confirm=true
        keepassxc_pid='' xvfb_pid=''
        trap stop_keepassxc EXIT
        start_keepassxc "$confirm"
        [ "$confirm" = true ] && export ORVANE_TEST_KEEPASSXC_DISPLAY="$keepassxc_display"
        status=0
        "$@" || status=$?
        exit $status
        ;;
    esac
    exec "$@"
fi

case "${1:-}" in
--keyring | --keepassxc | --keepassxc-confirming | --no-keyring) ;;
*)
    echo "usage: $0 --keyring|--keepassxc|--keepassxc-confirming|--no-keyring PROGRAM [ARGS...]" >&2
    exit 2
    ;;
esac

exec "$(dirname "$0")/../support/run_on_test_bus.sh" "$0" --on-bus "$@"
