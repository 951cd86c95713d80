#!/usr/bin/env bash
# Runs a command on a private X server (Xvfb) under a real window manager (Openbox), so that its
# windows get frames, title bars and placement as on a desktop. -noreset: by default the server
# resets whenever its last client leaves and refuses a client connecting meanwhile, which the
# readiness probe below (or a program relaunching itself) would race against.
#
#   run_under_window_manager.sh command [arguments...]
set -euo pipefail
exec xvfb-run -a -s "-screen 0 1600x1200x24 -noreset" bash -c '
    openbox --sm-disable >/dev/null 2>&1 &
    manager=$!
    # Ready once it announces itself on the root window.
    for _ in $(seq 400); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
        kill -0 "$manager" 2>/dev/null || { echo "openbox did not start" >&2; exit 1; }
        sleep 0.05
    done
    xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id" ||
        { echo "openbox never announced itself" >&2; exit 1; }
    status=0
    QT_QPA_PLATFORM=xcb "$@" || status=$?
    kill "$manager"
    exit "$status"' run_under_window_manager "$@"
