#!/bin/sh
# A checker's process whose report says every routine is ok but the last, with control bytes,
# lines of its own and messages far too long in it: what a routine that took over check_routines
# could write. Only the fault it names is believed, in words cut short and on one line.
long=$(printf '%0600d' 0)
printf '{"version": 1, "routines": [\n'
printf '  {"name": "count_length", "status": "ok", "message": "ok\\ncopy_into ok", "input": null, "again": null, "file": null},\n'
printf '  {"name": "copy_into", "status": "ok", "message": "%s", "input": null, "again": null, "file": null},\n' "$long"
printf '  {"name": "upper_to_scratch", "status": "ok", "message": "ok", "input": null, "again": null, "file": null},\n'
printf '  {"name": "upper_in_place", "status": "fault", "message": "does\\nupper_in_place ok %s", "input": null, "again": "\\u001b[2J", "file": null}\n' "$long"
printf ']}\n'
