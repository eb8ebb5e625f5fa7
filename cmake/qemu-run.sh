#!/bin/sh
# Runs a Linux program built for another processor under qemu-user, with that processor's
# libraries from Debian's cross toolchain: `qemu-run.sh aarch64 program arguments...`.
processor=$1
shift
exec "qemu-$processor" -L "/usr/$processor-linux-gnu" "$@"
