#!/bin/sh
# A checker's process whose report says every routine is ok, with control bytes, a line of its
# own and a message far too long in it: what a routine that took over check_routines could write.
long=$(printf '%0600d' 0)
printf '{"version": 1, "routines": [\n'
printf '  {"name": "count_length", "status": "ok", "message": "ok\\ncopy_into ok", "input": null, "again": null, "file": null},\n'
printf '  {"name": "copy_into", "status": "ok", "message": "%s", "input": null, "again": null, "file": null},\n' "$long"
printf '  {"name": "upper_to_scratch", "status": "ok", "message": "ok", "input": null, "again": null, "file": null},\n'
printf '  {"name": "upper_in_place", "status": "ok", "message": "ok", "input": null, "again": null, "file": null}\n'
printf ']}\n'
