#!/usr/bin/python3
"""Orca, with its debug log written to standard output line by line.

  orca_live_log.py [ORCA OPTIONS...]

Orca's own --debug-file opens a file whose buffer holds kilobytes of the log back while Orca waits
for the next event, so a test waiting to hear a line would wait for ever. Here the same log goes to
standard output as each line is written.
"""

import runpy
import sys

from orca import debug

debug.debugLevel = debug.LEVEL_ALL
debug.eventDebugLevel = debug.LEVEL_OFF
sys.stdout.reconfigure(line_buffering=True)
debug.debugFile = sys.stdout
sys.argv[0] = "/usr/bin/orca"
runpy.run_path("/usr/bin/orca", run_name="__main__")
